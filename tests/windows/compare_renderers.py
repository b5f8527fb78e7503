#!/usr/bin/python3
"""The Windows renderer, under Wine, against the Linux renderer on the same
arguments: every WAV within 1e-5, every other output (MIDI files, pattern
images, presets, lists) byte for byte, line ends aside. Output paths are
given to the Windows renderer as Linux paths, as Windows paths and relative
to its working folder."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wavfile  # noqa: E402

TOLERANCE = 1e-5
NOTES = ["--note", "45:110:0:1.5", "--note", "52:90:1:1", "--note", "57:120:1.5:2", "--note", "40:100:2:1.75"]
# The hosting tests' scene: two notes over the default preset's sequence.
HOST_SCENE = ["--seconds", "2", "--block", "512", "--bpm", "120", "--set", "grit=0",
              "--note", "60:110:0.5:1", "--note", "64:110:2.5:0.41666666666666667"]

# name, arguments (a WAV is written as OUT/name.wav by both renderers).
SCENES = [
    ("default_sequence", ["--beats", "8"]),
    ("default_sequence_44k_odd_blocks", ["--beats", "4", "--sample-rate", "44100", "--block", "37"]),
    ("default_sequence_96k_random_blocks", ["--beats", "4", "--sample-rate", "96000", "--block", "random"]),
    ("effects_on", ["--beats", "4", "--set", "fx_on=1", "--set", "del_mix=5", "--set", "rev_mix=4", "--set", "satch=6"]),
    ("host_scene", HOST_SCENE),
    ("host_scene_keys_only", HOST_SCENE + ["--set", "seq_on=0"]),
    ("generated_patterns", ["--beats", "8", "--regenerate", "3", "--block", "333"]),
]
for model in ("MC-202", "Vazarov", "TB-303"):
    key = model.lower().replace("-", "")
    SCENES.append((f"{key}_mono", ["--seconds", "3", "--set", f"model={model}", "--set", "seq_on=0",
                                   "--set", "poly=0", "--set", "vcf_res=7"] + NOTES))
    SCENES.append((f"{key}_poly_96k", ["--seconds", "3", "--sample-rate", "96000", "--block", "129",
                                       "--set", f"model={model}", "--set", "seq_on=0", "--set", "poly=1"] + NOTES))
    SCENES.append((f"{key}_poly_44k_fx", ["--seconds", "3", "--sample-rate", "44100", "--block", "61",
                                          "--set", f"model={model}", "--set", "seq_on=0", "--set", "poly=1",
                                          "--set", "fx_on=1"] + NOTES))

# Options whose printed output must match (line ends aside).
PRINTED = [
    ("list_params", ["--list-params"]),
    ("list_presets", ["--list-presets"]),
    ("dump_banks", ["-o", "{out}/dump.wav", "--beats", "1", "--seed", "5", "--regenerate", "2", "--dump-banks"]),
]


class Renderers:
    def __init__(self, args, work):
        self.linux = args.linux
        self.windows = [*args.wine_run, args.windows]
        self.work = work
        # The Linux renderer gets a home of its own: both see only the
        # factory presets, as the Windows one does in its test prefix.
        self.env = dict(os.environ, HOME=os.path.join(work, "linux-home"))
        os.makedirs(self.env["HOME"], exist_ok=True)

    def run(self, which, args, cwd=None):
        command = [self.linux] if which == "linux" else list(self.windows)
        result = subprocess.run(command + args, env=self.env, cwd=cwd or self.work,
                                capture_output=True, timeout=900)
        if result.returncode != 0:
            raise AssertionError(f"{which} renderer failed ({result.returncode}) on {' '.join(args)}:\n"
                                 + result.stderr.decode(errors="replace")[-2000:])
        return result.stdout


def windows_path(path):
    """A Linux path as a Windows program under Wine names it."""
    return "Z:" + path.replace("/", "\\")


def text(data):
    return data.replace(b"\r\n", b"\n")


def printed(data, out_dir):
    """The printed output with the run's own folder and the timing left out."""
    lines = []
    for line in text(data).decode(errors="replace").splitlines():
        if line.startswith("wrote "):
            continue
        lines.append(line.replace(out_dir, "OUT"))
    return "\n".join(lines)


def largest_difference(a_path, b_path):
    rate_a, a = wavfile.read_wav(a_path)
    rate_b, b = wavfile.read_wav(b_path)
    a, b = np.array(a, dtype=np.float64), np.array(b, dtype=np.float64)
    if rate_a != rate_b or a.shape != b.shape:
        return float("inf"), f"shape {a.shape} at {rate_a} Hz vs {b.shape} at {rate_b} Hz"
    if a.size == 0 or np.max(np.abs(a)) == 0.0:
        return float("inf"), "silent"
    return float(np.max(np.abs(a - b))), f"peak {np.max(np.abs(a)):.3f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--wine-run", nargs=2, required=True, metavar=("SCRIPT", "PREFIX"))
    args = parser.parse_args()

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    work = tempfile.mkdtemp(prefix="compare-", dir=args.out)
    renderers = Renderers(args, work)
    failures = []

    def check(ok, message):
        print(("ok    " if ok else "FAIL  ") + message, flush=True)
        if not ok:
            failures.append(message)

    for name, scene in SCENES:
        outputs = {}
        for which in ("linux", "windows"):
            folder = os.path.join(args.out, which)
            os.makedirs(folder, exist_ok=True)
            wav = os.path.join(folder, name + ".wav")
            mid = os.path.join(folder, name + ".mid")
            preset = os.path.join(folder, name + ".quorvexpreset")
            # The Windows renderer writes through Windows paths here, through
            # Linux paths in the scenes below.
            if which == "windows":
                wav, mid, preset = map(windows_path, (wav, mid, preset))
            renderers.run(which, ["-o", wav, "--seed", "7", "--export-midi", mid, "--save-preset", preset] + scene)
            outputs[which] = folder
        difference, detail = largest_difference(os.path.join(outputs["linux"], name + ".wav"),
                                                os.path.join(outputs["windows"], name + ".wav"))
        check(difference <= TOLERANCE, f"{name}: largest difference {difference:.3g} ({detail})")
        for suffix in (".mid", ".quorvexpreset"):
            with open(os.path.join(outputs["linux"], name + suffix), "rb") as a, \
                 open(os.path.join(outputs["windows"], name + suffix), "rb") as b:
                check(text(a.read()) == text(b.read()), f"{name}{suffix} identical")

    for name, options in PRINTED:
        results = {}
        for which in ("linux", "windows"):
            out_dir = os.path.join(args.out, "printed-" + which)
            os.makedirs(out_dir, exist_ok=True)
            results[which] = printed(renderers.run(which, [o.format(out=out_dir) for o in options]), out_dir)
        check(results["linux"] == results["windows"] and results["linux"] != "",
              f"--{name.replace('_', '-')} prints the same ({len(results['linux'].splitlines())} lines)")

    # Every preset of the list, its WAV and (for sequences) its MIDI file.
    for which in ("linux", "windows"):
        renderers.run(which, ["--all-presets", os.path.join(args.out, "all-" + which), "--beats", "4",
                              "--seed", "3"])
    linux_all, windows_all = os.path.join(args.out, "all-linux"), os.path.join(args.out, "all-windows")
    files = sorted(os.path.relpath(os.path.join(d, f), linux_all)
                   for d, _, names in os.walk(linux_all) for f in names)
    windows_files = sorted(os.path.relpath(os.path.join(d, f), windows_all)
                           for d, _, names in os.walk(windows_all) for f in names)
    check(files == windows_files and len([f for f in files if f.endswith(".wav")]) == 42,
          f"--all-presets writes the same {len(files)} files")
    worst = 0.0
    for f in files:
        if f.endswith(".wav") and f in windows_files:
            difference, _ = largest_difference(os.path.join(linux_all, f), os.path.join(windows_all, f))
            worst = max(worst, difference)
        elif f in windows_files:
            with open(os.path.join(linux_all, f), "rb") as a, open(os.path.join(windows_all, f), "rb") as b:
                check(a.read() == b.read(), f"all presets: {f} identical")
    check(worst <= TOLERANCE, f"--all-presets: largest difference {worst:.3g} over 42 presets")

    # One render, its output named three ways: a Linux path, a Windows path
    # and a path relative to the working folder.
    paths = os.path.join(args.out, "paths")
    os.makedirs(paths)
    scene = ["--seconds", "1", "--seed", "1", "--note", "36:110:0:1"]
    renderers.run("windows", ["-o", os.path.join(paths, "linux.wav")] + scene)
    renderers.run("windows", ["-o", windows_path(os.path.join(paths, "windows.wav"))] + scene)
    renderers.run("windows", ["-o", "relative.wav"] + scene, cwd=paths)
    with open(os.path.join(paths, "linux.wav"), "rb") as f:
        first = f.read()
    for other in ("windows.wav", "relative.wav"):
        with open(os.path.join(paths, other), "rb") as f:
            check(f.read() == first and len(first) > 1000, f"output path as {other[:-4]} path writes the same file")

    shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
