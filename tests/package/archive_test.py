#!/usr/bin/python3
"""install.sh of the portable Linux archive, run for real in scratch homes.

Every home lies in a temporary folder, its name has a space in it, and it
already holds other things (another LV2 bundle, another program, a file in
~/.local/share); install.sh runs with HOME set to it, no XDG_* variables and
another folder as the current one. Nothing outside the temporary folder is
written.

1. A fresh install puts every file of the archive in its place, unchanged
   and as executable as in the archive, rewrites the menu entry's Exec= to
   the installed program and adds nothing else; lv2ls finds the plug-in in
   ~/.lv2 and the installed renderer writes a WAV.
2. Installing again over it leaves the home as it was.
3. --uninstall gives back the home as it was before the install, except the
   factory presets the renderer unpacked on its first run; a file changed
   after installing is kept and named, the rest removed.
4. Refusals and options, each leaving the home as it was: a foreign bundle
   in the way; a reinstall over an installed program changed since; a
   library missing (a copy of the archive whose VST3 binary needs one more
   library, added with patchelf); --uninstall with nothing installed;
   --help; an unknown option.

usage: archive_test.py --archive QuorvexTonalith-VERSION-linux-x86_64.tar.gz
"""

import argparse
import hashlib
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wavfile  # noqa: E402

PLUGIN_URI = "https://quorvex.audio/plugins/tonalith"
MISSING_LIBRARY = "libquorvex-missing.so.1"
VST3_BINARY = "Quorvex Tonalith.vst3/Contents/x86_64-linux/Quorvex Tonalith.so"
NOT_INSTALLED = {"install.sh", "README.txt", "copyright", "licenses"}
# Libraries the archive carries; each installed binary must load its own copies.
BUNDLED = ("libhwy.so.1", "libjpeg.so.62")
DESKTOP_ENTRY = "quorvex-tonalith.desktop"
# Where each top-level entry of the archive is installed, relative to the home.
DESTINATIONS = {
    "Quorvex Tonalith.lv2": ".lv2/Quorvex Tonalith.lv2",
    "Quorvex Tonalith.vst3": ".vst3/Quorvex Tonalith.vst3",
    "lib": ".local/lib/quorvex-tonalith",
    "quorvex-tonalith": ".local/bin/quorvex-tonalith",
    "quorvex-render": ".local/bin/quorvex-render",
    DESKTOP_ENTRY: ".local/share/applications/quorvex-tonalith.desktop",
    "quorvex-tonalith.png": ".local/share/icons/hicolor/256x256/apps/quorvex-tonalith.png",
}
MANIFEST = ".local/share/quorvex-tonalith/installed-files"
PRESETS = "Documents/Quorvex Presets"
# What every scratch home holds before the install: none of it may change.
UNRELATED = {
    ".lv2/Other Synth.lv2/manifest.ttl": "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n",
    ".local/bin/other-tool": "#!/bin/sh\necho other\n",
    ".local/share/notes.txt": "the user's notes\n",
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def snapshot(root):
    """Every path under root, relative, with its kind, mode and contents."""
    paths = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            rel = os.path.relpath(path, root)
            if stat.S_ISLNK(info.st_mode):
                paths[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                paths[rel] = ("dir", stat.S_IMODE(info.st_mode))
            else:
                paths[rel] = ("file", stat.S_IMODE(info.st_mode), sha256(path))
    return paths


def check_same(expected, actual, what):
    lines = [f"  missing: {p}" for p in sorted(expected.keys() - actual.keys())]
    lines += [f"  extra: {p}" for p in sorted(actual.keys() - expected.keys())]
    lines += [f"  different: {p}" for p in sorted(expected.keys() & actual.keys()) if expected[p] != actual[p]]
    check(not lines, what + ":\n" + "\n".join(lines))


def ancestors(rel):
    """The folders leading to rel, relative to the same root."""
    parts = rel.split("/")
    return {"/".join(parts[:i]) for i in range(1, len(parts))}


def make_home(root, name):
    home = os.path.join(root, name + " home")
    for rel, text in UNRELATED.items():
        path = os.path.join(home, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    os.chmod(os.path.join(home, ".local/bin/other-tool"), 0o755)
    return home


def child_env(home, **extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=home, LC_ALL="C", **extra)
    return env


def run(command, home, root, **extra_env):
    return subprocess.run(command, cwd=root, env=child_env(home, **extra_env),
                          capture_output=True, text=True)


def run_install(folder, home, root, *args, expect=0):
    result = run([os.path.join(folder, "install.sh"), *args], home, root)
    check(result.returncode == expect,
          f"install.sh {' '.join(args)} exited {result.returncode}, not {expect}:\n"
          f"{result.stdout}{result.stderr}")
    return result


def archive_files(folder):
    for dirpath, _, files in os.walk(folder):
        for name in files:
            yield os.path.relpath(os.path.join(dirpath, name), folder)


def check_installed(folder, home, before, installed):
    """Every archive file in its place and nothing else new in the home."""
    expected_new = {MANIFEST}
    for rel in archive_files(folder):
        top = rel.split("/")[0]
        if top in NOT_INSTALLED:
            continue
        check(top in DESTINATIONS, f"the archive's {rel} has no destination this test knows")
        dest = DESTINATIONS[top] + rel[len(top):]
        expected_new.add(dest)
        check(dest in installed, f"{dest} was not installed")
        if top != DESKTOP_ENTRY:
            check(installed[dest][2] == sha256(os.path.join(folder, rel)),
                  f"{dest} differs from the archive's {rel}")
        if os.access(os.path.join(folder, rel), os.X_OK):
            check(installed[dest][1] & 0o100, f"{dest} is not executable")
    for rel in list(expected_new):
        expected_new |= ancestors(rel) - before.keys()
    expected = dict(before)
    expected.update({p: installed.get(p) for p in expected_new})
    check_same(expected, installed, "the install changed the home otherwise than expected")
    check_desktop_entry(folder, home)


def check_desktop_entry(folder, home):
    """The installed entry is the archive's but for Exec=, which names the
    installed program by its full path (quoted as the desktop entry
    format asks for Exec=)."""
    with open(os.path.join(folder, DESKTOP_ENTRY)) as f:
        original = f.read().splitlines()
    with open(os.path.join(home, DESTINATIONS[DESKTOP_ENTRY])) as f:
        installed = f.read().splitlines()
    check(len(original) == len(installed), "the installed desktop entry has other lines than the archive's")
    for was, now in zip(original, installed):
        if was.startswith("Exec="):
            command = shlex.split(now[len("Exec="):].replace("\\\\", "\\"))
            check(command[:1] == [os.path.join(home, DESTINATIONS["quorvex-tonalith"])]
                  and command[1:] == shlex.split(was[len("Exec="):])[1:],
                  f"the installed desktop entry's {now!r} does not run the installed program")
        else:
            check(was == now, f"the installed desktop entry changed {was!r} into {now!r}")


def check_bundled_libraries(home, root):
    """Each installed binary loads the archive's copies of the libraries it
    carries (its run path comes before the system's), so a system without
    them, or with other versions, still runs it."""
    for binary in (DESTINATIONS["quorvex-tonalith"], DESTINATIONS["quorvex-render"],
                   DESTINATIONS["Quorvex Tonalith.lv2"] + "/libQuorvex Tonalith.so",
                   DESTINATIONS["Quorvex Tonalith.vst3"] + VST3_BINARY[len("Quorvex Tonalith.vst3"):]):
        listing = run(["ldd", os.path.join(home, binary)], home, root).stdout
        for soname in BUNDLED:
            found = [line.split("=>")[1].split("(")[0].strip()
                     for line in listing.splitlines() if line.strip().startswith(soname + " =>")]
            check(len(found) == 1 and found[0].startswith(home + os.sep),
                  f"the installed {binary} loads {soname} from {found}, not from its own copy")


def check_plugin_and_renderer(home, root):
    check_bundled_libraries(home, root)
    found = run(["lv2ls"], home, root, LV2_PATH=os.path.join(home, ".lv2"))
    check(PLUGIN_URI in found.stdout.split(), f"lv2ls does not list {PLUGIN_URI}:\n{found.stdout}{found.stderr}")
    wav = os.path.join(root, "installed-render.wav")
    rendered = run([os.path.join(home, DESTINATIONS["quorvex-render"]), "-o", wav, "--seconds", "1"], home, root)
    check(rendered.returncode == 0, f"the installed quorvex-render failed:\n{rendered.stdout}{rendered.stderr}")
    rate, channels = wavfile.read_wav(wav)
    check(rate == 48000 and len(channels) == 2 and len(channels[0]) == 48000
          and max(abs(v) for v in channels[0]) > 0,
          "the installed quorvex-render wrote no second of sound")


def test_install_reinstall_uninstall(folder, root):
    home = make_home(root, "fresh")
    before = snapshot(home)
    run_install(folder, home, root)
    installed = snapshot(home)
    check_installed(folder, home, before, installed)
    check_plugin_and_renderer(home, root)
    rendered = snapshot(home)
    presets = rendered.keys() - installed.keys()
    check(PRESETS in presets and all(p in ("Documents", PRESETS) or p.startswith(PRESETS + "/") for p in presets),
          f"the renderer's first run wrote other than {PRESETS}: {sorted(presets)}")

    run_install(folder, home, root)
    check_same(rendered, snapshot(home), "installing again changed the home")

    run_install(folder, home, root, "--uninstall")
    expected = dict(before)
    expected.update({p: rendered[p] for p in presets})
    check_same(expected, snapshot(home), "after --uninstall the home is not as before the install (plus the presets)")


def test_changed_file_kept(folder, root):
    home = make_home(root, "edited")
    before = snapshot(home)
    run_install(folder, home, root)
    edited_rel = DESTINATIONS[DESKTOP_ENTRY]
    with open(os.path.join(home, edited_rel), "a") as f:
        f.write("NoDisplay=true\n")
    edited = snapshot(home)
    result = run_install(folder, home, root, "--uninstall")
    check(os.path.join(home, edited_rel) in result.stdout,
          f"--uninstall did not name the changed {edited_rel}:\n{result.stdout}")
    expected = dict(before)
    expected.update({p: edited[p] for p in ancestors(edited_rel) | {edited_rel} if p not in before})
    check_same(expected, snapshot(home), "--uninstall after a changed file did not remove exactly the rest")


def foreign_bundle(folder, home, root):
    bundle = os.path.join(home, ".lv2", "Quorvex Tonalith.lv2")
    os.makedirs(bundle)
    with open(os.path.join(bundle, "manifest.ttl"), "w") as f:
        f.write("# a copy made by hand\n")
    return folder, [bundle]


def changed_program(folder, home, root):
    run_install(folder, home, root)
    program = os.path.join(home, DESTINATIONS["quorvex-render"])
    with open(program, "ab") as f:
        f.write(b"\0")
    return folder, [program]


def missing_library(folder, home, root):
    check(shutil.which("patchelf"), "patchelf is needed to make a binary with a missing library (Debian package patchelf)")
    broken = os.path.join(root, "archive needing a missing library")
    shutil.copytree(folder, broken, symlinks=True)
    subprocess.run(["patchelf", "--add-needed", MISSING_LIBRARY, os.path.join(broken, VST3_BINARY)], check=True)
    return broken, [MISSING_LIBRARY, VST3_BINARY]


def no_change(folder, home, root):
    return folder, []


USAGE = "usage: ./install.sh"
# name, setup (gives the archive folder to run and what the output must name),
# arguments, exit status, the stream that names it, and what else it names.
UNCHANGING_RUNS = [
    ("a foreign bundle in the way", foreign_bundle, [], 1, "stderr", []),
    ("reinstall over an installed program changed since", changed_program, [], 1, "stderr", []),
    ("a library missing", missing_library, [], 1, "stderr", []),
    ("--uninstall with nothing installed", no_change, ["--uninstall"], 0, "stdout", ["not installed"]),
    ("--help", no_change, ["--help"], 0, "stdout", [USAGE]),
    ("an unknown option", no_change, ["--bogus"], 2, "stderr", [USAGE]),
]


def test_unchanging_runs(folder, root):
    for number, (name, setup, args, status, stream, named) in enumerate(UNCHANGING_RUNS):
        home = make_home(root, f"case {number}")
        used_folder, texts = setup(folder, home, root)
        before = snapshot(home)
        result = run_install(used_folder, home, root, *args, expect=status)
        output = getattr(result, stream)
        for text in texts + named:
            check(text in output, f"{name}: the {stream} does not name {text!r}:\n{output}")
        check_same(before, snapshot(home), f"{name}: the home changed")
        print(f"ok: {name}")


def extract(archive, root):
    unpacked = os.path.join(root, "unpacked")
    os.mkdir(unpacked)
    unpacking = subprocess.run(["tar", "-xzf", os.path.abspath(archive), "-C", unpacked], capture_output=True, text=True)
    check(unpacking.returncode == 0, f"cannot unpack {archive}: {unpacking.stderr}")
    tops = os.listdir(unpacked)
    check(len(tops) == 1 and os.path.isdir(os.path.join(unpacked, tops[0])),
          f"the archive should hold one top folder, not {tops}")
    return os.path.join(unpacked, tops[0])


def main():
    parser = argparse.ArgumentParser(description="Tests install.sh of the portable Linux archive.")
    parser.add_argument("--archive", required=True, help="QuorvexTonalith-VERSION-linux-x86_64.tar.gz")
    archive = parser.parse_args().archive
    root = tempfile.mkdtemp(prefix="quorvex archive test ")
    try:
        folder = extract(archive, root)
        test_install_reinstall_uninstall(folder, root)
        print("ok: install, reinstall, uninstall")
        test_changed_file_kept(folder, root)
        print("ok: a changed file is kept on uninstall")
        test_unchanging_runs(folder, root)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root)
    print(f"PASS: install.sh of {os.path.basename(archive)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
