#!/usr/bin/env python3
"""The renderer plays pitch bends from a MIDI file: a held A2 on "TB-303",
bent fully up with the default range of two semitones, sounds at B2 (123.5 Hz;
the note itself is 110.1 Hz, the stretched tuning below C3 makes it 0.13 %
sharp). A dark patch (a low-passed saw, no envelope sweep, no effects) makes
the output close to a sine, whose period the rising zero crossings give.
usage: bend_pitch.py RENDERER WORK_DIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import smf  # noqa: E402
import wavfile  # noqa: E402

TICKS = 960
# Over the default preset: the keys play, its envelope section open, held at
# full level.
PATCH = ["model=TB-303", "seq_on=0", "fx_on=0", "grit=0", "mix_sqr=0", "mix_saw=10", "vcf_freq=2", "vcf_env=0",
         "vcf_res=0", "sec_env=1", "env_s=10"]


def frequency(samples, rate, skip):
    crossings = [i - 1 + samples[i - 1] / (samples[i - 1] - samples[i])
                 for i in range(skip + 1, len(samples)) if samples[i - 1] < 0.0 <= samples[i]]
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def pitch_of(renderer, work, name, wheel):
    midi = os.path.join(work, name + ".mid")
    events = smf.note_events([(45, 100, 0.0, 4.0)], TICKS)
    if wheel is not None:
        events += smf.controller_events([(0.01, [0xE0, wheel & 0x7F, wheel >> 7])], TICKS)
    smf.write_smf(midi, events, TICKS)
    wav = os.path.join(work, name + ".wav")
    cmd = [renderer, "--midi", midi, "--seconds", "1.5", "-o", wav]
    for setting in PATCH:
        cmd += ["--set", setting]
    # A home of its own: the renderer unpacks the factory presets on first use.
    subprocess.run(cmd, check=True, capture_output=True, env=dict(os.environ, HOME=os.path.join(work, "home")))
    rate, channels = wavfile.read_wav(wav)
    return frequency(channels[0], rate, rate // 4)


def main():
    renderer, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failures = 0
    for name, wheel, expected in (("held", None, 110.14), ("bent_up", 16383, 123.5), ("bent_down", 0, 98.1)):
        hz = pitch_of(renderer, work, name, wheel)
        ok = abs(hz - expected) <= 0.25
        failures += not ok
        print(f"{name}: {hz:.2f} Hz, expected {expected} Hz within 0.25: {'ok' if ok else 'WRONG'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
