"""Reading what the standalone app leaves in its settings file.

The app keeps its properties in an XML file; the plug-in state sits in it
under "filterState" as a memory block in the framework's own text form:
"<byte count>." followed by six bits per character from the alphabet below,
least significant bit first. That is not RFC 4648 base64, so it is decoded
here by hand. The block itself is the framework's binary XML wrapper, which
the renderer reads with --state.
"""

import xml.etree.ElementTree as ET

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
_INDEX = {c: i for i, c in enumerate(ALPHABET)}


def decode_memory_block(text):
    """Bytes of a memory block written as "<size>.<6-bit characters>"."""
    size_text, dot, body = text.partition(".")
    if not dot or not size_text.isdigit():
        raise ValueError("not a memory block: no '<size>.' prefix")
    size = int(size_text)
    out = bytearray(size)
    bit = 0
    for ch in body:
        value = _INDEX.get(ch)
        if value is None:
            continue  # the framework skips characters outside its alphabet too
        for k in range(6):
            if value >> k & 1 and (bit + k) // 8 < size:
                out[(bit + k) // 8] |= 1 << ((bit + k) % 8)
        bit += 6
    if bit < size * 8:
        raise ValueError("memory block text too short: %d of %d bits" % (bit, size * 8))
    return bytes(out)


def encode_memory_block(data):
    """The inverse of decode_memory_block, as the framework writes it."""
    chars = []
    total_bits = len(data) * 8
    for start in range(0, total_bits, 6):
        value = 0
        for k in range(6):
            b = start + k
            if b < total_bits and data[b // 8] >> (b % 8) & 1:
                value |= 1 << k
        chars.append(ALPHABET[value])
    return "%d.%s" % (len(data), "".join(chars))


def read_properties(path):
    """name -> value of a properties file, as the app writes it."""
    root = ET.parse(path).getroot()
    return {v.get("name"): v.get("val") for v in root.iter("VALUE")}


def read_params(path):
    """(parameter id -> value or None, root attributes) of a saved state or preset document."""
    root = ET.parse(path).getroot()
    params = {}
    for p in root.iter("PARAM"):
        v = p.get("value")
        params[p.get("id")] = float(v) if v is not None else None
    return params, dict(root.attrib)
