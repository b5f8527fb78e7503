#!/usr/bin/env python3
"""Checks the Debian package the way a user's machine meets it.

The package is unpacked (dpkg-deb -x) into a scratch root, never installed:
the test changes nothing on the machine it runs on.

  deb_test.py --deb FILE.deb --version V --root DIR --renderer BUILT_RENDERER

  - the control fields, and dependencies that cover every library the
    binaries link and open;
  - the Debian layout: plug-in bundles under /usr/lib/lv2 and /usr/lib/vst3,
    both programs in /usr/bin, desktop entry, icon, manual pages, copyright
    and changelog, nothing outside /usr;
  - lintian reports no error and no warning;
  - the desktop entry is valid and points at what the package has;
  - the manual pages format without warnings, the renderer's lists every
    option of its --help;
  - lv2ls finds the plug-in on the unpacked LV2 path, lv2info lists its
    factory presets;
  - the unpacked renderer renders the default preset exactly as the built one.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

LV2_URI = "https://quorvex.audio/plugins/tonalith"
FACTORY_PRESETS = 42
DEFAULT_PRESET = "303 - Subtle Acc"

LV2_BUNDLE = "usr/lib/lv2/Quorvex Tonalith.lv2"
VST3_BUNDLE = "usr/lib/vst3/Quorvex Tonalith.vst3"
PLUGIN_BINARIES = [f"{LV2_BUNDLE}/libQuorvex Tonalith.so",
                   f"{VST3_BUNDLE}/Contents/x86_64-linux/Quorvex Tonalith.so"]
PROGRAMS = ["usr/bin/quorvex-tonalith", "usr/bin/quorvex-render"]
# path: mode
EXPECTED_FILES = {
    f"{LV2_BUNDLE}/manifest.ttl": 0o644,
    f"{LV2_BUNDLE}/dsp.ttl": 0o644,
    f"{LV2_BUNDLE}/presets.ttl": 0o644,
    PLUGIN_BINARIES[0]: 0o644,
    PLUGIN_BINARIES[1]: 0o644,
    PROGRAMS[0]: 0o755,
    PROGRAMS[1]: 0o755,
    "usr/share/applications/quorvex-tonalith.desktop": 0o644,
    "usr/share/icons/hicolor/256x256/apps/quorvex-tonalith.png": 0o644,
    "usr/share/man/man1/quorvex-render.1.gz": 0o644,
    "usr/share/man/man1/quorvex-tonalith.1.gz": 0o644,
    "usr/share/doc/quorvex-tonalith/copyright": 0o644,
    "usr/share/doc/quorvex-tonalith/changelog.gz": 0o644,
}


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)
        return ok


def run(cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, text=True, **kwargs)


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


def package_names(relation_field):
    """The package names of a Depends-style field, alternatives included."""
    return {re.split(r"[\s(:]", alt.strip())[0]
            for part in relation_field.split(",") if part.strip()
            for alt in part.split("|")}


def owner_of_soname(soname):
    """The installed package that has a library, by its soname."""
    listing = run(["ldconfig", "-p"]).stdout
    for line in listing.splitlines():
        parts = line.split()
        if parts and parts[0] == soname and "x86-64" in line:
            path = parts[-1]
            for candidate in (path, "/usr" + path.removeprefix("/usr"), path.removeprefix("/usr")):
                found = run(["dpkg-query", "-S", candidate])
                if found.returncode == 0:
                    return found.stdout.split(":")[0]
    return None


def check_fields(deb, version, root, failures):
    failures.check(field(deb, "Package") == "quorvex-tonalith", "Package is not quorvex-tonalith")
    failures.check(field(deb, "Version") == version, f"Version is {field(deb, 'Version')!r}, the project's is {version}")
    failures.check(field(deb, "Architecture") == "amd64", "Architecture is not amd64")
    depends = package_names(field(deb, "Depends"))
    recommends = package_names(field(deb, "Recommends"))
    binaries = [os.path.join(root, b) for b in PLUGIN_BINARIES + PROGRAMS]
    headers = run(["objdump", "-p", *binaries]).stdout
    linked = set(re.findall(r"^\s+NEEDED\s+(\S+)", headers, re.M))
    strings = run(["strings", "-a", *binaries]).stdout
    opened = set(re.findall(r"^(lib[\w+-]+\.so\.\d+)$", strings, re.M)) - linked
    failures.check("libX11.so.6" in opened, "the binaries name no libX11.so.6: the opened-library scan finds nothing")
    for sonames, relation, name in ((linked, depends, "Depends"), (opened, recommends, "Recommends")):
        for soname in sorted(sonames):
            owner = owner_of_soname(soname)
            if failures.check(owner is not None, f"no package on this machine has {soname}"):
                failures.check(owner in relation, f"{soname} comes from {owner}, which {name} lacks: {sorted(relation)}")


def check_layout(root, failures):
    for path, mode in EXPECTED_FILES.items():
        full = os.path.join(root, path)
        if failures.check(os.path.isfile(full), f"/{path} is missing"):
            actual = os.stat(full).st_mode & 0o777
            failures.check(actual == mode, f"/{path} has mode {actual:o}, expected {mode:o}")
    failures.check(sorted(os.listdir(root)) == ["usr"], f"the package installs outside /usr: {sorted(os.listdir(root))}")
    for binary in PLUGIN_BINARIES + PROGRAMS:
        sections = run(["objdump", "-h", os.path.join(root, binary)]).stdout
        failures.check(".symtab" not in sections and ".debug_info" not in sections, f"/{binary} is not stripped")


def check_lintian(deb, failures):
    result = run(["lintian", "--fail-on", "error,warning", deb])
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
    failures.check(result.returncode == 0 and not tags,
                   f"lintian (exit {result.returncode}):\n" + (result.stdout + result.stderr).strip())


def check_desktop_entry(root, failures):
    path = os.path.join(root, "usr/share/applications/quorvex-tonalith.desktop")
    result = run(["desktop-file-validate", path])
    failures.check(result.returncode == 0 and not result.stdout.strip(),
                   f"desktop-file-validate: {result.stdout}{result.stderr}")
    entry = dict(line.split("=", 1) for line in open(path, encoding="utf-8").read().splitlines() if "=" in line)
    failures.check(os.path.isfile(os.path.join(root, "usr/bin", entry.get("Exec", "").split(" ")[0])),
                   f"the desktop entry runs {entry.get('Exec')!r}, which the package does not have in /usr/bin")
    failures.check(os.path.isfile(os.path.join(root, "usr/share/icons/hicolor/256x256/apps", entry.get("Icon", "") + ".png")),
                   f"the desktop entry's icon {entry.get('Icon')!r} is not in the package")


def check_manual_pages(root, renderer, failures):
    for page in ("quorvex-render", "quorvex-tonalith"):
        path = os.path.join(root, f"usr/share/man/man1/{page}.1.gz")
        result = run(["man", "--warnings", "-l", path], env=dict(os.environ, MANWIDTH="80"))
        failures.check(result.returncode == 0 and not result.stderr.strip() and page in result.stdout,
                       f"man {page}: exit {result.returncode}, {result.stderr.strip()}")
    text = gzip.open(os.path.join(root, "usr/share/man/man1/quorvex-render.1.gz"), "rt", encoding="utf-8").read()
    text = text.replace("\\-", "-")
    options = set(re.findall(r"^\s+(--[a-z-]+|-o)\b", run([renderer, "--help"]).stdout, re.M))
    failures.check(len(options) > 20, f"the renderer's --help lists only {sorted(options)}")
    for option in sorted(options):
        failures.check(option in text, f"the renderer's manual page lacks {option}")


def check_lv2(root, failures):
    env = dict(os.environ, LV2_PATH=os.path.join(root, "usr/lib/lv2"))
    found = run(["lv2ls"], env=env).stdout.split()
    if not failures.check(found == [LV2_URI], f"lv2ls on the unpacked LV2 path lists {found}"):
        return
    info = run(["lv2info", LV2_URI], env=env).stdout
    presets = []
    lines = iter(info.splitlines())
    for line in lines:
        if line.strip() == "Presets:":
            presets = [line.strip() for line in lines if re.match(r"^\t {9}\S", line)]
            break
    failures.check(len(presets) == FACTORY_PRESETS and DEFAULT_PRESET in presets,
                   f"lv2info lists {len(presets)} presets, expected the {FACTORY_PRESETS} factory presets: {presets[:5]}...")


def check_renderer(root, built_renderer, failures):
    with tempfile.TemporaryDirectory(prefix="quorvex-deb-render-") as scratch:
        outputs = []
        for name, renderer in (("unpacked", os.path.join(root, "usr/bin/quorvex-render")), ("built", built_renderer)):
            home = os.path.join(scratch, name)
            os.makedirs(home)
            wav = os.path.join(scratch, f"{name}.wav")
            result = run([renderer, "--beats", "8", "--seed", "7", "-o", wav], env=dict(os.environ, HOME=home))
            if not failures.check(result.returncode == 0 and os.path.isfile(wav),
                                  f"the {name} renderer failed (exit {result.returncode}): {result.stderr.strip()}"):
                return
            outputs.append(open(wav, "rb").read())
        failures.check(len(outputs[0]) > 48000 * 4 and outputs[0] == outputs[1],
                       "the unpacked renderer's default preset differs from the built renderer's")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--root", required=True, help="the package unpacked with dpkg-deb -x")
    parser.add_argument("--renderer", required=True, help="the built quorvex-render, to compare with")
    args = parser.parse_args()

    failures = Failures()
    check_fields(args.deb, args.version, args.root, failures)
    check_layout(args.root, failures)
    check_lintian(args.deb, failures)
    check_desktop_entry(args.root, failures)
    check_manual_pages(args.root, args.renderer, failures)
    check_lv2(args.root, failures)
    check_renderer(args.root, args.renderer, failures)
    for item in failures.items:
        print("FAIL:", item)
    print("package checks:", "failed" if failures.items else "passed")
    return 1 if failures.items else 0


if __name__ == "__main__":
    sys.exit(main())
