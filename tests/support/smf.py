"""Writes the Standard MIDI Files the Python tests play."""
import struct


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def note_events(notes, ticks_per_quarter):
    """(tick, order, bytes) of (note, velocity, start, length) notes in
    quarter notes; at equal ticks note-offs come first."""
    events = []
    for note, velocity, start, length in notes:
        events.append((round((start + length) * ticks_per_quarter), 0, bytes([0x80, note, 0])))
        events.append((round(start * ticks_per_quarter), 2, bytes([0x90, note, velocity])))
    return events


def controller_events(messages, ticks_per_quarter):
    """(tick, order, bytes) of (time in quarter notes, raw message bytes);
    at equal ticks they come between note-offs and note-ons."""
    return [(round(time * ticks_per_quarter), 1, bytes(message)) for time, message in messages]


def write_smf(path, events, ticks_per_quarter):
    """One-track (format 0) file of (tick, order, bytes) events."""
    track, now = b"", 0
    for tick, _, message in sorted(events):
        track += vlq(tick - now) + message
        now = tick
    track += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_quarter))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
