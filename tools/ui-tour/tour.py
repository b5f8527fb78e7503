"""A user's tour of the standalone editor, driven with real X mouse events.

  tour.py tour        faders, knobs, switches, sections, the keyboard, the size
                      and preset menus; then the state the app saves on closing
  tour.py screenshots the editor of every model, sections open and closed, at
                      100 % and 200 %, for the README

Started by scripts/ui-tour.sh, which owns the X server and the throwaway HOME.
Prints one PASS/FAIL line per check; the exit status is 1 if any failed.
"""

import argparse
import glob
import os
import sys
import time
import traceback

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import jucecodec  # noqa: E402
import xui  # noqa: E402
from layout import LAYOUT  # noqa: E402
from xui import LCD, LFO_LED, MODELS, poll, same, changed  # noqa: E402

# Layout facts of the editor (800 x 540 space) that the tour relies on.
FADER = LAYOUT["fader"]
FADER_X = {f["param"]: f["x"] for f in LAYOUT["faders"]}
FADER_HIT_TOP, FADER_HIT_BOTTOM = FADER["hitTop"], FADER["hitBottom"]
FADER_CAP_W, FADER_CAP_H = FADER["capW"], FADER["capH"]
FADER_TOP_Y, FADER_TRAVEL, FADER_GRAB_Y = FADER["topY"], FADER["travel"], FADER["grabY"]
KNOBS = {k["param"]: (k["cx"], k["cy"]) for k in LAYOUT["knobs"]}
KNOB_SIZE = LAYOUT["knob"]["size"]
KNOB_STEPS, KNOB_PIXELS_PER_STEP = LAYOUT["knob"]["frames"], LAYOUT["knob"]["pixelsPerStep"]
MODEL_SWITCH = next(sw for sw in LAYOUT["switches"] if sw["param"] == "model")
MODEL_CAP_Y = tuple(MODEL_SWITCH["capY"])  # MC-202, Vazarov, TB-303
MODEL_SWITCH_X = MODEL_SWITCH["capX"] + MODEL_SWITCH["cap"][2] // 2
SECTIONS = [(sec["param"], tuple(sec["toggle"]), tuple(sec["area"])) for sec in LAYOUT["sections"]]
SECTION_SPLIT_Y = LAYOUT["sectionSplitY"]  # section headers above, fader tracks below
PRESETS_BUTTON = tuple(LAYOUT["buttons"]["presets"])
GRAB_MIDI_BUTTON = tuple(LAYOUT["buttons"]["grabMidi"])
CONTROL_PANELS = (0, 100, 800, 335)  # the faders, the sequencer and the effects
SIZE_MENU_ZOOMS = (50, 100, 150, 200)
MODEL_SLUG = ("mc202", "vazarov", "tb303")


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def has_toggle(section, model):
    """Section toggles exist on the sectioned skins; the Vazarov has none on the mixer and the VCF."""
    return model > 0 and (model != 1 or LAYOUT["sections"][section]["vazarovHasToggle"])


def section_header(section):
    """The header strip of a section, a few pixels in from its sides (neighbouring areas touch)."""
    x, y, w, _ = SECTIONS[section][2]
    return (x + 3, y, w - 6, SECTION_SPLIT_Y - y)


def knob_rect(knob):
    cx, cy = KNOBS[knob]
    return (cx - KNOB_SIZE // 2, cy - KNOB_SIZE // 2, KNOB_SIZE, KNOB_SIZE)


def white_key_x(model, index):
    keyboard = LAYOUT["keyboard"]
    return keyboard["mc202" if model == 0 else "sectioned"]["left"] + keyboard["whiteKeyPitch"] * index


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def __call__(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("PASS  %s" % name, flush=True)
        else:
            self.failed += 1
            print("FAIL  %s%s" % (name, "  (%s)" % detail if detail else ""), flush=True)
        return ok


class Session:
    """The app with its editor, the renderer and the checks: the user's actions and what they must show."""

    def __init__(self, args, checks):
        self.display = xui.Display(args.display)
        self.renderer = xui.Renderer(args.renderer, os.path.join(args.work, "refs"))
        self.app = xui.App(self.display, args.app, args.home, os.path.join(args.work, "app.log"),
                           os.path.join(args.work, "app.pids"))
        self.home = args.home
        self.work = args.work
        self.out = args.out
        self.check = checks
        self.ed = None
        self.shots = 0

    # -- the app ----------------------------------------------------------

    def start(self, label="start"):
        if not self.check("%s: the app's window shows" % label, self.app.start()):
            raise RuntimeError("no window")
        self.ed = poll(lambda: xui.locate_editor(self.display, self.app.window(), self.renderer), timeout=60,
                       interval=0.5)
        if not self.check("%s: the editor is found in the window" % label, self.ed is not None):
            raise RuntimeError("no editor")
        window = self.app.window()
        print("      window %r, editor at +%d+%d in it, %d %%, %s" % (
            window, self.ed.x - window.x, self.ed.y - window.y, self.ed.zoom, MODELS[self.ed.model]), flush=True)
        self.ed.park()

    def relocate(self, zoom):
        """Finds the editor again after the window changed size; None unless at the zoom wanted."""
        def found():
            ed = xui.locate_editor(self.display, self.app.window(), self.renderer)
            return ed if ed is not None and ed.zoom == zoom else None

        ed = poll(found, timeout=20, interval=0.3)
        if ed is not None:
            self.ed = ed
        return ed

    def close(self):
        """Closes the app with the title bar's close button; returns the saved filterState text or None."""
        button = self.app.close_button(self.ed)
        if not self.check("the title bar has a close button", button is not None):
            return None
        path = os.path.join(self.home, ".config", "Quorvex Tonalith.settings")
        written_before = os.stat(path).st_mtime_ns if os.path.exists(path) else None
        self.display.click(*button)
        status = self.app.wait_exit(30)
        if not self.check("the close button quits the app", status == 0, "exit status %r" % status):
            self.app.stop()
            return None
        written = os.stat(path).st_mtime_ns if os.path.exists(path) else None
        props = jucecodec.read_properties(path) if written is not None else {}
        text = props.get("filterState")
        self.check("the app saves its settings with filterState on closing",
                   bool(text) and written != written_before, path)
        return text

    def saved_state(self, text, name):
        """Decodes a filterState text into a blob and the renderer's document of it: (blob path, params, attrs)."""
        blob = jucecodec.decode_memory_block(text)
        self.check("filterState decodes and encodes back to the same text",
                   jucecodec.encode_memory_block(blob) == text)
        blob_path = os.path.join(self.work, name + ".bin")
        xml_path = os.path.join(self.work, name + ".xml")
        with open(blob_path, "wb") as f:
            f.write(blob)
        try:
            self.renderer.state_document(blob_path, xml_path)
            params, attrs = jucecodec.read_params(xml_path)
        except Exception as e:  # noqa: BLE001 - reported as a failed check
            self.check("the renderer reads the saved state", False, str(e))
            return blob_path, {}, {}
        self.check("the renderer reads the saved state", len(params) > 40, "%d parameters" % len(params))
        return blob_path, params, attrs

    # -- pictures ---------------------------------------------------------

    def shot(self, name, extra=None):
        """Saves the window (and any menus) as out/ui-tour/NN-name.png."""
        rect = self.app.window()
        for wid in extra or []:
            rect = rect.union(self.display.geometry(wid))
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        xui.save_png(self.display.grab(rect), path)

    def ref(self, sets=None, preset=None, state=None, zoom=None):
        return self.renderer.editor(zoom or self.ed.zoom, sets, preset, state)

    def part(self, pixels, rect):
        return self.ed.part(pixels, rect)

    def wait_part(self, rect, test, timeout=15):
        """Polls the screen until test(part of the editor picture) holds; returns the last part."""
        last = [None]

        def probe():
            last[0] = self.part(self.ed.grab(), rect)
            return test(last[0])

        return poll(probe, timeout=timeout), last[0]

    def wait_steady(self, rect, seconds=1.5, timeout=20):
        """The part once it has not changed for some seconds, or None."""
        state = {"part": None, "since": 0.0}

        def probe():
            part = self.part(self.ed.grab(), rect)
            now = time.monotonic()
            if state["part"] is None or changed(part, state["part"], at_least=1):
                state["part"], state["since"] = part, now
            return now - state["since"] >= seconds

        return state["part"] if poll(probe, timeout=timeout, interval=0.1) else None

    def wait_part_like(self, rect, reference, timeout=15):
        want = self.part(reference, rect)
        return self.wait_part(rect, lambda p: same(p, want), timeout)[0]

    def wait_part_changes(self, rect, before, timeout=15):
        return self.wait_part(rect, lambda p: changed(p, before), timeout)

    # -- actions ----------------------------------------------------------

    def set_model(self, model):
        """Clicks the model switch at the model's position; true once the editor shows that skin."""
        self.ed.click(MODEL_SWITCH_X, MODEL_CAP_Y[model] + 6)
        self.ed.park()
        return self.wait_part_like(xui.MODEL_BADGE, self.ref({"model": model}))

    def section_shows(self, model, section, expanded, pixels=None):
        """The section's header is drawn expanded (or collapsed) on the model's skin."""
        ref = self.ref({"model": model, SECTIONS[section][0]: 1 if expanded else 0})
        pixels = self.ed.grab() if pixels is None else pixels
        rect = section_header(section)
        # The LFO's LED blinks in its header.
        return same(self.part(self.ed.masked(pixels, [LFO_LED]), rect), self.part(self.ed.masked(ref, [LFO_LED]), rect))

    def toggle_section(self, model, section, expanded):
        """Clicks a section's toggle; true once its header shows the state wanted."""
        self.ed.click(*centre(SECTIONS[section][1]))
        self.ed.park()
        return poll(lambda: self.section_shows(model, section, expanded), timeout=15)

    def set_zoom(self, zoom, screenshot=None):
        """Right-click, pick the size from the UI SIZE menu; the editor found again at that zoom or None."""
        known = self.display.windows(xui.MENU_NAME)
        self.ed.click(*xui.PARK, button=3)
        menu = xui.wait_menu(self.display, known)
        if menu is None:
            return None
        rows = xui.settled_menu_rows(self.display, menu)
        if screenshot:
            # After the sizes: "Pitch bend range" and "Reset MIDI map".
            self.check("the menu shows the UI SIZE title, four sizes and the two MIDI items",
                       len(rows) == 1 + len(SIZE_MENU_ZOOMS) + 2, "%d rows" % len(rows))
            self.shot(screenshot, [menu])
        xui.pick_menu_row(self.display, menu, 1 + SIZE_MENU_ZOOMS.index(zoom))
        gone = poll(lambda: menu not in self.display.windows(xui.MENU_NAME), timeout=10)
        if not gone:
            self.display.key("Escape")
        ed = self.relocate(zoom)
        if ed is not None:
            ed.park()
        return ed

    def wait_lcd_idle(self, model):
        """Waits for the status message to go: the LCD then shows the preset name the editor
        starts with, as the renderer's picture does."""
        return self.wait_part_like(LCD, self.ref({"model": model}), timeout=20)


# -- the tour ------------------------------------------------------------------

def fader_cap_y(session, pixels, fader, model):
    """Top of a fader's cap found in the picture by sliding the cap image along the track."""
    fader_x = FADER_X[fader]
    ref = session.ref({"model": model, fader: 10})
    cap = session.part(ref, (fader_x, FADER_TOP_Y, FADER_CAP_W, FADER_CAP_H))
    best = None
    for y in range(FADER_TOP_Y, FADER_TOP_Y + FADER_TRAVEL + 1):
        d = xui.differing(session.part(pixels, (fader_x, y, FADER_CAP_W, FADER_CAP_H)), cap)
        if best is None or d < best[0]:
            best = (d, y)
    return best[1] if best[0] <= 0.1 * cap.shape[0] * cap.shape[1] else None


def knob_step(session, pixels, knob, model):
    """Which of the knob's 16 pictures the editor shows, or None."""
    rect = knob_rect(knob)
    part = session.part(pixels, rect)
    for step in range(KNOB_STEPS):
        value = 10.0 * step / (KNOB_STEPS - 1)
        if same(part, session.part(session.ref({"model": model, knob: "%.6f" % value}), rect)):
            return step
    return None


def tour_first_run(s, check):
    """Controls, switches, sections, a key and the size menu; then the state saved on closing."""
    s.start()
    s.shot("start")
    model = s.ed.model

    # A fader: grab vcf_freq's cap and drag it to the top.
    fx = FADER_X["vcf_freq"]
    column = (fx - 4, FADER_HIT_TOP, 18, FADER_HIT_BOTTOM - FADER_HIT_TOP + 1)
    before = s.ed.grab()
    cap_y = fader_cap_y(s, before, "vcf_freq", model)
    check("vcf_freq: the cap is found on its track", cap_y is not None)
    # On the cap, or mid-track (where the fader jumps to) if it was not found.
    grab_y = cap_y + FADER_GRAB_Y - FADER_TOP_Y if cap_y is not None else FADER_GRAB_Y + FADER_TRAVEL // 2
    s.ed.move(fx + 5, grab_y)
    s.display.down()
    for y in np.linspace(grab_y, FADER_TOP_Y + 2, 6)[1:]:
        s.ed.move(fx + 5, int(y))
    lcd_moved, _ = s.wait_part_changes(LCD, s.part(before, LCD))
    s.display.up()
    check("vcf_freq: the LCD shows the value while dragging", lcd_moved)
    s.ed.park()
    check("vcf_freq: the cap sits at the top", s.wait_part_like(column, s.ref({"model": model, "vcf_freq": 10})))
    s.shot("fader-vcf-freq-top")

    # A knob: del_mix up by 35 pixels, five steps.
    cx, cy = KNOBS["del_mix"]
    before = s.ed.grab()
    start_step = knob_step(s, before, "del_mix", model)
    check("del_mix: the knob's position is recognised", start_step is not None)
    start_step = start_step or 0
    end_step = min(KNOB_STEPS - 1, start_step + 5)
    s.ed.move(cx, cy)
    s.display.down()
    for dy in range(KNOB_PIXELS_PER_STEP, 5 * KNOB_PIXELS_PER_STEP + 1, KNOB_PIXELS_PER_STEP):
        s.ed.move(cx, cy - dy)
    lcd_moved, _ = s.wait_part_changes(LCD, s.part(before, LCD))
    s.display.up()
    s.ed.park()
    check("del_mix: the LCD shows the value while dragging", lcd_moved)
    end_value = 10.0 * end_step / (KNOB_STEPS - 1)
    check("del_mix: the knob turned from step %d to %d" % (start_step, end_step),
          s.wait_part_like(knob_rect("del_mix"), s.ref({"model": model, "del_mix": "%.6f" % end_value})))
    s.shot("knob-del-mix")

    # The model switch: MC-202, Vazarov, back to TB-303.
    for target in (0, 1, 2):
        check("model switch: %s shows its skin" % MODELS[target], s.set_model(target))
        s.shot("model-%s" % MODEL_SLUG[target])
    model = 2

    # A section: open the VCO on the TB-303.
    before = s.ed.grab()
    check("VCO section: collapsed before the click", s.section_shows(model, 1, False, before))
    s.ed.click(*centre(SECTIONS[1][1]))
    s.ed.park()
    lcd_moved, _ = s.wait_part_changes(LCD, s.part(before, LCD))
    check("VCO section: the LCD reports it", lcd_moved)
    check("VCO section: expanded", poll(lambda: s.section_shows(model, 1, True)))
    s.shot("section-vco-open")

    # A key: hold C3 (note 48, the eighth white key from C2) and let go.
    key_rect = (white_key_x(model, 7), 450, 30, 72)
    s.wait_lcd_idle(model)
    before = s.part(s.ed.grab(), key_rect)
    s.ed.move(white_key_x(model, 7) + 15, 505)
    s.display.down()
    lit, _ = s.wait_part_changes(key_rect, before)
    check("key C3: lit while held", lit)
    s.shot("key-c3-held")
    s.display.up()
    s.ed.park()
    check("key C3: unlit after release", s.wait_part(key_rect, lambda p: same(p, before))[0])

    # The size menu: 200 %, then back to 100 %.
    ed = s.set_zoom(200, screenshot="size-menu")
    check("UI SIZE 200%: the window and the editor are twice the size", ed is not None)
    if ed is not None:
        window = s.app.window()
        print("      window %r, editor at +%d+%d" % (window, ed.x - window.x, ed.y - window.y), flush=True)
        check("UI SIZE 200%: the editor shows the TB-303 with the VCO open",
              s.wait_part_like(xui.MODEL_BADGE, s.ref({"model": 2})) and s.section_shows(2, 1, True))
        s.shot("zoom-200")
    ed = s.set_zoom(100)
    check("UI SIZE 100%: back to the normal size", ed is not None)
    s.shot("zoom-100")

    text = s.close()
    if not text:
        return None
    blob, params, attrs = s.saved_state(text, "state-1")
    expect = {"vcf_freq": 10.0, "del_mix": end_value, "model": 2.0, "sec_vco": 1.0}
    for pid, want in expect.items():
        have = params.get(pid)
        check("saved state: %s = %g" % (pid, want), have is not None and abs(have - want) < 1e-3,
              "got %r" % have)
    check("saved state: ui_scale = 100", attrs.get("ui_scale") == "100", "got %r" % attrs.get("ui_scale"))
    return blob


def factory_presets(home):
    """The PRESETS menu as the editor builds it from the preset folder: (the folder, the submenu
    names in order, {submenu name: its preset files in order}, the presets outside any submenu)."""
    roots = glob.glob(os.path.join(home, "**", "Quorvex Presets"), recursive=True)
    if not roots:
        return None, [], {}, []
    root = roots[0]
    key = lambda p: p.lower()  # noqa: E731 - the editor sorts full paths ignoring case
    folders = sorted((p for p in glob.glob(os.path.join(root, "*")) if os.path.isdir(p)), key=key)
    subs = {}
    for folder in folders:
        files = sorted(glob.glob(os.path.join(folder, "*.quorvexpreset")), key=key)
        if files:
            subs[os.path.basename(folder)] = files
    loose = sorted(glob.glob(os.path.join(root, "*.quorvexpreset")), key=key)
    return root, list(subs), subs, loose


def tour_second_run(s, check, blob, folder="Monosynth", name="202 - Bazz"):
    """The saved state comes back on the next start; then a factory preset from the PRESETS menu."""
    s.start("restart")
    if blob:
        want = s.ed.masked(s.ref(state=blob), [LCD, LFO_LED])
        check("restart: the editor shows the saved state",
              poll(lambda: same(s.ed.masked(s.ed.grab(), [LCD, LFO_LED]), want), timeout=15))
    s.shot("restart")

    root, folders, subs, loose = factory_presets(s.home)
    if not check("factory presets unpacked in the new HOME", folder in subs, "folders %r" % folders):
        return
    preset = next((p for p in subs[folder] if os.path.basename(p) == name + ".quorvexpreset"), None)
    if not check("factory preset %s/%s exists" % (folder, name), preset is not None):
        return

    s.wait_lcd_idle(s.ed.model)
    before = s.ed.grab()
    known = s.display.windows(xui.MENU_NAME)
    s.ed.click(*centre(PRESETS_BUTTON))
    menu = xui.wait_menu(s.display, known)
    if not check("PRESETS: the menu opens", menu is not None):
        return
    rows = xui.settled_menu_rows(s.display, menu)
    check("PRESETS: Save preset..., %d submenus and %d presets" % (len(folders), len(loose)),
          len(rows) == 1 + len(folders) + len(loose), "%d rows" % len(rows))
    s.shot("presets-menu", [menu])

    # Onto the folder's row: its submenu opens on hover, or on a click.
    menu_rect = s.display.geometry(menu)
    row_y = menu_rect.y + rows[1 + folders.index(folder)]
    s.display.move(menu_rect.x + menu_rect.w // 2, row_y)
    sub = xui.wait_menu(s.display, known + [menu], timeout=3)
    if sub is None:
        s.display.down()
        s.display.up()
        sub = xui.wait_menu(s.display, known + [menu], timeout=5)
    if not check("PRESETS: the %s submenu opens" % folder, sub is not None):
        s.display.key("Escape")
        return
    sub_rows = xui.settled_menu_rows(s.display, sub)
    check("PRESETS: %s lists its %d presets" % (folder, len(subs[folder])), len(sub_rows) == len(subs[folder]),
          "%d rows" % len(sub_rows))
    s.shot("presets-submenu", [menu, sub])
    # Straight across into the submenu, then onto the preset.
    sub_rect = s.display.geometry(sub)
    s.display.move(sub_rect.x + sub_rect.w // 2, row_y)
    xui.pick_menu_row(s.display, sub, subs[folder].index(preset))
    closed = poll(lambda: not set(s.display.windows(xui.MENU_NAME)) - set(known), timeout=10)
    if not check("PRESETS: the menus close after the pick", closed):
        s.display.key("Escape")
    s.ed.park()

    status, _ = s.wait_part_changes(LCD, s.part(before, LCD))
    check("PRESETS: the LCD changes", status)
    # The status message goes after a second; what stays is the new name.
    steady = s.wait_steady(LCD)
    check("PRESETS: the LCD keeps a new name", steady is not None and changed(steady, s.part(before, LCD)))
    want = s.ed.masked(s.ref(preset=preset), [LFO_LED])
    check("PRESETS: faders, knobs and displays show %s" % name,
          poll(lambda: same(s.part(s.ed.masked(s.ed.grab(), [LFO_LED]), CONTROL_PANELS),
                            s.part(want, CONTROL_PANELS)), timeout=15))
    s.shot("preset-loaded")

    grab_midi(s, check)
    save_preset(s, check, root)

    text = s.close()
    if not text:
        return
    _, params, attrs = s.saved_state(text, "state-2")
    preset_params, preset_attrs = jucecodec.read_params(preset)
    wrong = [pid for pid, v in preset_params.items()
             if params.get(pid, "missing") != v
             and not (v is not None and params.get(pid) is not None and abs(params[pid] - v) < 1e-3)]
    check("saved state: all %d parameters as in %s" % (len(preset_params), name), not wrong,
          ", ".join("%s=%r (preset %r)" % (p, params.get(p), preset_params[p]) for p in wrong[:6]))
    check("saved state: the preset's sequencer patterns", attrs.get("banks") == preset_attrs.get("banks"))
    check("saved state: ui_scale = 100", attrs.get("ui_scale") == "100", "got %r" % attrs.get("ui_scale"))


def grab_midi(s, check):
    """Drags the pattern out of the GRAB MIDI handle: the file is written in
    a folder only this user can reach, and the LCD says so."""
    s.wait_lcd_idle(s.ed.model)
    before = s.part(s.ed.grab(), LCD)
    x, y = centre(GRAB_MIDI_BUTTON)
    s.ed.move(x, y)
    s.display.down()
    s.ed.move(x, y + 12)
    s.ed.move(x + 40, y - 60)
    status, _ = s.wait_part_changes(LCD, before)
    s.shot("grab-midi")
    s.display.up()
    s.ed.park()
    check("GRAB MIDI: the LCD reports the drag", status)
    folders = glob.glob(os.path.join(s.home, "tmp", "quorvex-*"))
    midi = [os.path.join(f, "quorvex_pattern.mid") for f in folders]
    ok = len(midi) == 1 and os.path.isfile(midi[0])
    check("GRAB MIDI: the pattern file is written", ok, "%r" % midi)
    if ok:
        with open(midi[0], "rb") as f:
            check("GRAB MIDI: it is a Standard MIDI File", f.read(4) == b"MThd")
        mode = os.stat(folders[0]).st_mode & 0o777
        check("GRAB MIDI: its folder is the user's alone", mode == 0o700, "mode %o" % mode)


def save_preset(s, check, root):
    """PRESETS > Save preset..., accepting the dialog's suggested name."""
    target = os.path.join(root, "MyPatch.quorvexpreset")
    known = s.display.windows(xui.MENU_NAME)
    s.ed.click(*centre(PRESETS_BUTTON))
    menu = xui.wait_menu(s.display, known)
    if not check("Save preset: the PRESETS menu opens", menu is not None):
        return
    xui.pick_menu_row(s.display, menu, 0)
    dialog = poll(lambda: s.display.windows("^Save preset$"), timeout=15)
    if not check("Save preset: the save dialog opens", bool(dialog)):
        s.display.key("Escape")
        return
    s.shot("save-dialog", dialog)
    s.display.key("Return")
    saved = poll(lambda: os.path.isfile(target), timeout=15)
    check("Save preset: MyPatch.quorvexpreset is written in the preset folder", saved)
    closed = poll(lambda: not s.display.windows("^Save preset$"), timeout=10)
    check("Save preset: the dialog closes", closed)
    if saved:
        params, _ = jucecodec.read_params(target)
        check("Save preset: the file holds the editor's state", len(params) > 40, "%d parameters" % len(params))


def run_tour(s, check):
    os.makedirs(s.out, exist_ok=True)
    for old in glob.glob(os.path.join(s.out, "*.png")):
        os.remove(old)
    blob = tour_first_run(s, check)
    tour_second_run(s, check, blob)


# -- README screenshots --------------------------------------------------------

def set_sections(s, model, expanded):
    for section in range(len(SECTIONS)):
        if has_toggle(section, model) and not s.section_shows(model, section, expanded):
            s.check("%s: %s %s" % (MODELS[model], SECTIONS[section][0], "expanded" if expanded else "collapsed"),
                    s.toggle_section(model, section, expanded))


def run_screenshots(s, check):
    os.makedirs(s.out, exist_ok=True)
    s.start()
    zoom_order = [100, 200]
    for model in range(len(MODELS)):
        if not check("%s selected" % MODELS[model], s.set_model(model)):
            continue
        for state in ("closed", "open"):
            set_sections(s, model, state == "open")
            for zoom in zoom_order:
                if s.ed.zoom != zoom and not check("%s at %d%%" % (MODELS[model], zoom), s.set_zoom(zoom)):
                    continue
                check("%s %s %d%%: the LCD is back to the preset name" % (MODELS[model], state, zoom),
                      s.wait_lcd_idle(model))
                path = os.path.join(s.out, "editor-%s-%s-%d.png" % (MODEL_SLUG[model], state, zoom))
                xui.save_png(s.ed.grab(), path)
                print("      wrote %s" % path, flush=True)
            zoom_order.reverse()  # stay at the zoom reached


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("tour", "screenshots"))
    parser.add_argument("--display", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--renderer", required=True)
    args = parser.parse_args()

    check = Checks()
    s = Session(args, check)
    began = time.monotonic()
    try:
        (run_tour if args.mode == "tour" else run_screenshots)(s, check)
    except Exception as e:  # noqa: BLE001 - any breakdown is a failure of the tour
        traceback.print_exc()
        check("the %s ran to its end" % args.mode, False, repr(e))
    finally:
        s.app.stop()
    print("%d passed, %d failed in %.0f s" % (check.passed, check.failed, time.monotonic() - began), flush=True)
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
