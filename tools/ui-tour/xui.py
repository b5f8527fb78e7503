"""The standalone app on a virtual X display: its window, the editor inside
it, real mouse input through xdotool, popup menus, pictures of the screen and
reference pictures from the renderer.

Editor coordinates are those of the 800 x 540 layout; the editor may be
zoomed, so every point and rectangle goes through Editor before it meets the
screen.
"""

import os
import subprocess
import time

import numpy as np
from PIL import Image, ImageGrab

from layout import LAYOUT

WIDTH, HEIGHT = LAYOUT["width"], LAYOUT["height"]
ZOOMS = (50, 100, 150, 200)
MODELS = ("MC-202", "Vazarov", "TB-303")
WINDOW_NAME = "^Quorvex Tonalith$"
MENU_NAME = "^menu$"

# Pause after each synthetic input event: the editor repaints on a 33 ms timer.
PAUSE = 0.06

# The header and the big model name at the top left: drawn from the model's
# skin only, whatever the parameters, the status text or the mouse.
MODEL_BADGE = (0, 0, 190, 95)
LCD = tuple(LAYOUT["lcd"])
LFO_LED = tuple(LAYOUT["leds"]["lfo"])
# Nothing to hover or press here: the pointer rests here between actions.
PARK = (470, 300)


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = int(x), int(y), int(w), int(h)

    def union(self, other):
        x0, y0 = min(self.x, other.x), min(self.y, other.y)
        x1 = max(self.x + self.w, other.x + other.w)
        y1 = max(self.y + self.h, other.y + other.h)
        return Rect(x0, y0, x1 - x0, y1 - y0)

    def __repr__(self):
        return "%dx%d+%d+%d" % (self.w, self.h, self.x, self.y)


def poll(probe, timeout=15.0, interval=0.1):
    """Calls probe() until it returns something truthy or time runs out; returns its last result."""
    end = time.monotonic() + timeout
    while True:
        result = probe()
        if result or time.monotonic() > end:
            return result
        time.sleep(interval)


def differing(a, b, tol=40):
    """Number of pixels whose channels differ by more than tol (shape mismatch: all of them)."""
    if a.shape != b.shape:
        return max(a.size, b.size) // 3
    return int((np.abs(a.astype(np.int16) - b.astype(np.int16)).max(axis=2) > tol).sum())


def same(a, b):
    """The pictures agree but for a few pixels (the app and the renderer draw alike, so
    normally none): 0.2 % of the area, at least 3 and at most 20 pixels."""
    allowed = min(20.0, max(3.0, 0.002 * a.shape[0] * a.shape[1]))
    return a.shape == b.shape and differing(a, b) <= allowed


def changed(a, b, at_least=12):
    return differing(a, b) >= at_least


def save_png(pixels, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    Image.fromarray(pixels).save(path)


class Display:
    """One X display, reached through xdotool and screen grabs."""

    def __init__(self, name):
        self.name = name
        self.env = dict(os.environ, DISPLAY=name)

    def xdo(self, *args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), result.stderr.strip()))
        return result.stdout

    def windows(self, name_pattern):
        # xdotool exits with 1 when nothing matches.
        return [int(w) for w in self.xdo("search", "--onlyvisible", "--name", name_pattern, check=False).split()]

    def geometry(self, wid):
        fields = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", wid).split())
        return Rect(fields["X"], fields["Y"], fields["WIDTH"], fields["HEIGHT"])

    def grab(self, rect):
        image = ImageGrab.grab(bbox=(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h), xdisplay=self.name)
        return np.asarray(image.convert("RGB"))

    def move(self, x, y):
        self.xdo("mousemove", int(x), int(y))
        time.sleep(PAUSE)

    def down(self, button=1):
        self.xdo("mousedown", button)
        time.sleep(PAUSE)

    def up(self, button=1):
        self.xdo("mouseup", button)
        time.sleep(PAUSE)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.down(button)
        self.up(button)

    def key(self, name):
        self.xdo("key", name)
        time.sleep(PAUSE)


class Renderer:
    """Editor pictures and state documents from the headless renderer, cached by arguments."""

    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder
        self.cache = {}
        os.makedirs(folder, exist_ok=True)

    def run(self, args):
        # The binary may be replaced by a rebuild for a moment.
        poll(lambda: os.access(self.binary, os.X_OK), timeout=300, interval=1)
        for attempt in range(3):
            result = subprocess.run([self.binary, *args], capture_output=True, text=True, timeout=120)
            if result.returncode == 0:
                return result
            time.sleep(2)
        raise RuntimeError("renderer %s failed: %s" % (" ".join(args), result.stderr.strip()))

    def editor(self, zoom, sets=None, preset=None, state=None):
        """The editor at zoom percent, from the renderer's default state, a preset or a state blob, with --set values."""
        args = []
        if state:
            args += ["--state", state]
        if preset:
            args += ["--preset", preset]
        for key, value in sorted((sets or {}).items()):
            args += ["--set", "%s=%s" % (key, value)]
        args += ["--ui-scale", str(zoom)]
        key = tuple(args)
        if key not in self.cache:
            path = os.path.join(self.folder, "ref-%03d.png" % len(self.cache))
            self.run(args + ["--editor-png", path])
            self.cache[key] = np.asarray(Image.open(path).convert("RGB"))
        return self.cache[key]

    def state_document(self, blob_path, xml_path):
        self.run(["--state", blob_path, "--save-preset", xml_path])


class Editor:
    """Where the editor is on the screen, and at what zoom."""

    def __init__(self, display, origin_x, origin_y, zoom, model):
        self.display = display
        self.x, self.y = origin_x, origin_y
        self.zoom = zoom
        self.scale = zoom / 100.0
        self.model = model  # the skin seen when it was found

    def screen_rect(self):
        return Rect(self.x, self.y, round(WIDTH * self.scale), round(HEIGHT * self.scale))

    def point(self, ex, ey):
        """Screen position of the middle of the editor pixel (ex, ey)."""
        return self.x + int((ex + 0.5) * self.scale), self.y + int((ey + 0.5) * self.scale)

    def grab(self):
        return self.display.grab(self.screen_rect())

    def part(self, pixels, rect):
        """The part of an editor-sized picture covering the editor rectangle (x, y, w, h)."""
        s = self.scale
        x, y, w, h = rect
        return pixels[round(y * s):round((y + h) * s), round(x * s):round((x + w) * s)]

    def masked(self, pixels, masks):
        out = pixels.copy()
        for rect in masks:
            self.part(out, rect)[...] = 0
        return out

    def move(self, ex, ey):
        self.display.move(*self.point(ex, ey))

    def click(self, ex, ey, button=1):
        self.display.click(*self.point(ex, ey), button=button)

    def park(self):
        """Rest the pointer where it hovers over nothing, so no hover shade stays on a control."""
        self.move(*PARK)


def badge_model(editor_pixels, refs, scale):
    """Index of the model whose badge the picture shows, or None."""
    x, y, w, h = MODEL_BADGE
    part = editor_pixels[round(y * scale):round((y + h) * scale), round(x * scale):round((x + w) * scale)]
    for model, ref in enumerate(refs):
        if same(part, ref):
            return model
    return None


def locate_editor(display, window, renderer):
    """Finds the editor inside the window by matching the model badge against the
    renderer's pictures: the zoom from the window's size, the offset (the title bar
    and the border) from the match. Returns an Editor or None."""
    win = display.grab(window)
    x, y, w, h = MODEL_BADGE
    for zoom in sorted(ZOOMS, key=lambda z: abs(window.w - WIDTH * z / 100.0)):
        s = zoom / 100.0
        ew, eh = round(WIDTH * s), round(HEIGHT * s)
        if ew > window.w or eh > window.h:
            continue
        refs = [renderer.editor(zoom, {"model": m})[round(y * s):round((y + h) * s), round(x * s):round((x + w) * s)]
                for m in range(len(MODELS))]
        # The framework's window has the same border on the left, right and
        # bottom and its title bar on top: try that first, then everything.
        border = (window.w - ew) // 2
        offsets = [(border, window.h - eh - border)]
        offsets += [(dx, dy) for dy in range(window.h - eh + 1) for dx in range(window.w - ew + 1)]
        for dx, dy in offsets:
            if dy + eh > window.h or dx + ew > window.w or dy < 0:
                continue
            model = badge_model(win[dy:dy + eh, dx:dx + ew], refs, s)
            if model is not None:
                return Editor(display, window.x + dx, window.y + dy, zoom, model)
    return None


class App:
    """One run of the standalone app with its own HOME."""

    def __init__(self, display, binary, home, log_path, pid_file):
        self.display = display
        self.binary = binary
        self.home = home
        self.log_path = log_path
        self.pid_file = pid_file
        self.proc = None
        self.wid = None

    def start(self, timeout=60):
        poll(lambda: os.access(self.binary, os.X_OK), timeout=300, interval=1)
        # A temporary folder of its own too: the MIDI drag file goes there.
        tmp = os.path.join(self.home, "tmp")
        os.makedirs(tmp, exist_ok=True)
        env = dict(self.display.env, HOME=self.home, TMPDIR=tmp)
        for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
            env.pop(var, None)
        log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([self.binary], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     start_new_session=True)
        log.close()
        # The calling script ends whatever is listed here if this program dies first.
        with open(self.pid_file, "a") as f:
            f.write("%d\n" % self.proc.pid)

        def window():
            if self.proc.poll() is not None:
                raise RuntimeError("the app exited with status %d while starting" % self.proc.returncode)
            found = [w for w in self.display.windows(WINDOW_NAME) if self.display.geometry(w).w >= WIDTH // 2]
            return found[0] if found else None

        self.wid = poll(window, timeout=timeout, interval=0.25)
        return self.wid is not None

    def window(self):
        return self.display.geometry(self.wid)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if not self.running():
            return
        self.proc.terminate()
        if self.wait_exit(10) is None:
            self.proc.kill()
            self.proc.wait()

    def close_button(self, editor):
        """Screen position of the title bar's close button: the rightmost red mark above the editor."""
        window = self.window()
        title_h = editor.y - window.y
        if title_h < 4:
            return None
        bar = self.display.grab(Rect(window.x, window.y, window.w, title_h)).astype(np.int16)
        red = (bar[:, :, 0] > bar[:, :, 1] + 60) & (bar[:, :, 0] > bar[:, :, 2] + 60)
        red[:, :window.w // 2] = False
        ys, xs = np.nonzero(red)
        if len(xs) < 4:
            return None
        return window.x + int(round(xs.mean())), window.y + int(round(ys.mean()))


def menu_rows(pixels):
    """Vertical middles of the rows of text in a popup menu picture, top to bottom.
    A row is a run of lines with ink on them; separators are too thin to count."""
    inner = pixels[1:-1, 1:-1].astype(np.int16)
    colours, counts = np.unique(inner.reshape(-1, 3), axis=0, return_counts=True)
    background = colours[counts.argmax()]
    ink = (np.abs(inner - background).max(axis=2) > 60).sum(axis=1) >= 3
    rows, start = [], None
    for i, on in enumerate(list(ink) + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            if i - start >= 4:
                rows.append(1 + (start + i) // 2)
            start = None
    return rows


def wait_menu(display, known, timeout=10):
    """The first popup menu window that is not among known, once it shows."""
    found = poll(lambda: [w for w in display.windows(MENU_NAME) if w not in known], timeout=timeout)
    return found[0] if found else None


def settled_menu_rows(display, wid, timeout=10):
    """The rows of a menu once it is drawn: the same, and some, in two pictures in a row."""
    seen = {"rows": None}

    def probe():
        rows = menu_rows(display.grab(display.geometry(wid)))
        settled = bool(rows) and rows == seen["rows"]
        seen["rows"] = rows
        return settled

    poll(probe, timeout=timeout, interval=0.15)
    return seen["rows"] or []


def pick_menu_row(display, wid, row):
    """Moves onto a row of a menu and clicks it. The menu takes a click only some
    time after it opened and once the item under the pointer is highlighted."""
    rect = display.geometry(wid)
    rows = settled_menu_rows(display, wid)
    if row >= len(rows):
        return False
    display.move(rect.x + rect.w // 2, rect.y + rows[row])
    time.sleep(0.4)
    display.down()
    display.up()
    return True
