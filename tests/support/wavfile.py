"""Reads the 32-bit float WAV files the renderer and the hosts write."""
import struct


def read_wav(path):
    """(sample rate, one tuple of floats per channel) of a 32-bit float WAV;
    ValueError for anything else."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    fmt, frames, pos = None, None, 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None or fmt[0] != 3 or fmt[3] != 32:
        raise ValueError(f"{path} is not a 32-bit float WAV (format {fmt})")
    channels = fmt[1]
    values = struct.unpack(f"<{len(frames) // 4}f", frames[:len(frames) // 4 * 4])
    return fmt[2], [values[c::channels] for c in range(channels)]
