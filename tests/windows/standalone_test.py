#!/usr/bin/python3
"""The Windows Standalone under Wine on an X display (Xvfb): it is a GUI
program (no console window), opens a window that shows the whole editor as
the renderer draws it, and quits cleanly within 10 s of a close request,
keeping its settings."""
import argparse
import glob
import os
import subprocess
import sys
import time

import numpy as np

WINDOW_TITLE = "Quorvex Tonalith"
EDITOR_SIZE = (800, 540)


def run(command, timeout=120):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout)


def read_png(path):
    """RGB pixels of a picture, through ImageMagick (no Python imaging here)."""
    size = run(["/usr/bin/identify", "-format", "%w %h", path]).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=120).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3).astype(np.int16)


def find_editor(shot, editor):
    """The offset of the editor's picture inside the window's, and the share
    of its pixels that differ there by more than a little."""
    eh, ew, _ = editor.shape
    sh, sw, _ = shot.shape
    best = (None, 1.0)
    for y in range(0, max(0, sh - eh) + 1):
        for x in range(0, max(0, sw - ew) + 1):
            # A cheap look at one row first, then the whole picture.
            if np.mean(np.abs(shot[y + eh // 2, x:x + ew] - editor[eh // 2])) > 8:
                continue
            differing = np.mean(np.max(np.abs(shot[y:y + eh, x:x + ew] - editor), axis=2) > 24)
            if differing < best[1]:
                best = ((x, y), differing)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--standalone", required=True)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--wine-run", nargs=2, required=True, metavar=("SCRIPT", "PREFIX"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("needs an X display (run under xvfb-run)")
        return 1
    os.makedirs(args.out, exist_ok=True)
    failures = []

    def check(ok, message):
        print(("ok    " if ok else "FAIL  ") + message, flush=True)
        if not ok:
            failures.append(message)

    header = run(["x86_64-w64-mingw32-objdump", "-p", args.standalone]).stdout
    check("(Windows GUI)" in header, "the Standalone is a GUI program: no console window")

    # What the editor shows in its first state, drawn by the same paint code.
    expected = os.path.join(args.out, "expected-editor.png")
    subprocess.run([*args.wine_run, args.renderer, "--editor-png", "Z:" + expected.replace("/", "\\")],
                   check=True, capture_output=True, timeout=300)

    app = subprocess.Popen([*args.wine_run, args.standalone], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", WINDOW_TITLE], timeout=90)
        windows = found.stdout.split()
        check(bool(windows), "the window opens")
        if windows:
            time.sleep(3)  # let the first paint land
            shot_path = os.path.join(args.out, "standalone.png")
            run(["/usr/bin/import", "-window", windows[0], shot_path])
            shot = read_png(shot_path)
            check(shot.shape[1] >= EDITOR_SIZE[0] and shot.shape[0] >= EDITOR_SIZE[1],
                  f"the window ({shot.shape[1]} x {shot.shape[0]}) holds the whole editor")
            offset, differing = find_editor(shot, read_png(expected))
            check(offset is not None and differing < 0.01,
                  f"the window shows the editor as the renderer draws it (at {offset}, {differing:.2%} differ)")

        started = time.monotonic()
        run([*args.wine_run, "taskkill", "/im", os.path.basename(args.standalone)])
        try:
            code = app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"it quits on a close request with status {code} after {time.monotonic() - started:.1f} s")
    finally:
        if app.poll() is None:
            app.kill()

    prefix = args.wine_run[1]
    settings = glob.glob(os.path.join(prefix, "drive_c/users/*/AppData/Roaming/Quorvex Tonalith/Quorvex Tonalith.settings"))
    check(bool(settings), "its settings are kept in the user's application data")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
