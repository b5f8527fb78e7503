#!/usr/bin/env python3
"""Draws the editor's skin images into resources/skins/.

Everything is drawn at the places the editor's own control tables give
(sections, faders, knobs, switches, buttons, fixed areas and the two keyboard
geometries), read from resources/editor-layout.json.  Change a table or a colour and run the script
again; the output is the same on every run.

Three panels share one layout:
  MC-202   light brushed silver-grey, dark print, no collapsible sections
  TB-303   silver, collapsible sections drawn dimmed at rest
  Vazarov  graphite with light print and a teal accent, four collapsible sections

Run from anywhere: python3 tools/artwork/make_skins.py [--out DIR]
"""

import json
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT_DIR = os.path.join(ROOT, "resources", "skins")

# ---------------------------------------------------------------------------
# Layout (editor pixel space, rectangles are (x, y, w, h)): the editor's own
# control tables, as `quorvex-render --layout-json` writes them.

with open(os.path.join(ROOT, "resources", "editor-layout.json"), encoding="utf-8") as f:
    LAYOUT = json.load(f)

W, H = LAYOUT["width"], LAYOUT["height"]

# What only the artwork needs: section titles, switch position labels and
# where they go.
SECTION_TITLES = {"sec_lfo": "LFO", "sec_vco": "VCO", "sec_mixer": "MIXER", "sec_vcf": "VCF",
                  "sec_vca": "VCA", "sec_env": "ENV"}
SWITCH_LABELS = {                          # parameter: (position labels, label side)
    "pwm_src": (("LFO", "MAN", "ENV"), "right"),
    "vca_mode": (("ENV", "GATE"), "above_below"),
    "seq_on": (("ON", "OFF"), "left"),
    "fx_on": (("ON", "OFF"), "left"),
    "fx_sync": (("SYNC", "FREE"), "left"),
    "seq_minor": (("MAJ", "MIN"), "above_below"),
    "model": (("202", "VAZ", "303"), "model"),
}
BUTTON_KINDS = {"presets": "presets", "previousPreset": "up", "nextPreset": "down",
                "randomize": "randomize", "grabMidi": "grab"}

# index: (parameter, toggle rect, area rect, has a toggle on the Vazarov, title)
SECTIONS = [(s["param"], tuple(s["toggle"]), tuple(s["area"]), s["vazarovHasToggle"], SECTION_TITLES[s["param"]])
            for s in LAYOUT["sections"]]
SPLIT_Y = LAYOUT["sectionSplitY"]         # open sections: header rows above, fader rows from here

# (x, label, section or -1, Vazarov label); two-word labels print on two lines
FADERS = [(f["x"], f["label"].replace(" ", "\n"), f["section"], f["vazarovLabel"]) for f in LAYOUT["faders"]]
VAZAROV_ALWAYS_LIVE = {i for i, f in enumerate(LAYOUT["faders"]) if f["vazarovParam"]}
CAP_W, CAP_H = LAYOUT["fader"]["capW"], LAYOUT["fader"]["capH"]
CAP_TOP = LAYOUT["fader"]["topY"]          # cap y at value 10
CAP_BOTTOM = CAP_TOP + LAYOUT["fader"]["travel"]  # and at value 0
CAP_SAMPLE_Y = 218                       # cap sprite y in the active / control sheets
FADER_HIT_Y = (LAYOUT["fader"]["hitTop"], LAYOUT["fader"]["hitBottom"])

# (centre x, centre y, label)
KNOBS = [(k["cx"], k["cy"], k["label"]) for k in LAYOUT["knobs"]]
KNOB_SIZE = LAYOUT["knob"]["size"]
KNOB_FRAMES = LAYOUT["knob"]["frames"]
KNOB_SWEEP = 135.0                       # degrees either side of straight up

# (id, cap rect, cap y per position, section, position labels, label side)
SWITCHES = [(s["param"], tuple(s["cap"]), tuple(s["capY"]), s["section"]) + SWITCH_LABELS[s["param"]]
            for s in LAYOUT["switches"]]

# (rect, kind)
BUTTONS = [(tuple(rect), BUTTON_KINDS[name]) for name, rect in LAYOUT["buttons"].items()]

LEDS = [tuple(LAYOUT["leds"][name]) for name in ("lfo", "seqOn", "fxOn", "fxSync")]

LCD_RECT = tuple(LAYOUT["lcd"])
POLY_X, POLY_Y, POLY_W, POLY_H = LAYOUT["polyBadge"]
POLY_POS = {"mc": (POLY_X, POLY_Y), "tb": (POLY_X, POLY_Y), "bb": (POLY_X + 1, POLY_Y)}  # the Vazarov's sits 1 px right
POLY_SIZE = (POLY_W, POLY_H)
POLY_COLUMN = {"bb": 0, "tb": 33, "mc": 66}
EMOTICON_RECT = tuple(LAYOUT["modeEmoticon"])
DISPLAY_CELLS = [tuple(c) for c in LAYOUT["seqDisplayCells"]]
DISPLAY_LABELS = ["NOTES", "LENGTH", "GATE", "DIV", "ACCENT", "SLIDE", "KEY"]
VERSION_BADGE = tuple(LAYOUT["versionBadge"])
LOGO_ZONE = tuple(LAYOUT["logo"])

# Keyboard: three octaves, 21 white and 15 black keys.
KEYBOARD = LAYOUT["keyboard"]
OCTAVES = (KEYBOARD["highestKey"] - KEYBOARD["lowestKey"] + 1) // 12
OCTAVE_W = KEYBOARD["octaveWidth"]
BLACK_REL = KEYBOARD["blackRel"]
WHITE_SLOT_W = KEYBOARD["whiteKeyHitWidth"]


def key_geometry(g):
    """left, top, (y, w, h) of black and white keys, and the LEDs above them."""
    def led(y):
        return (KEYBOARD["ledInset"], y, KEYBOARD["ledSize"], KEYBOARD["ledSize"]) if g["hasLeds"] else None
    return {"left": g["left"], "top": g["top"],
            "black": tuple(g["blackKey"][1:]), "white": tuple(g["whiteKey"][1:]),
            "black_led": led(KEYBOARD["blackLedY"]), "white_led": led(KEYBOARD["whiteLedY"])}


KEYS = {
    "mc": key_geometry(KEYBOARD["mc202"]),      # MC-202: square rubber buttons, no LEDs
    "sect": key_geometry(KEYBOARD["sectioned"]),  # sectioned skins: narrow keys with an LED above each
}

# Print and frames that are not controls
HEADER_H = 26
GROUPS = [                                 # (title, rect)
    ("SEQUENCER", (8, 276, 518, 158)),
    ("EFFECTS",   (528, 276, 264, 158)),
]
KEYBOARD_FRAME = (52, 446, 690, 88)     # wide enough for the last key's 30-px slot
SCREWS = [(7, 533), (792, 533), (7, 92), (792, 92)]
FADER_LABEL_Y = (139, 150)                 # centre y of two-line labels; one line uses the 2nd
KNOB_LABEL_DY = -27                        # knob label centre above the knob centre
DISPLAY_LABEL_DY = -8                      # display labels above the display strip
# Free print: (text, centre-left or centre point, size, face, anchor, colour key)
PRINT = [
    ("Quorvex", (14, HEADER_H // 2), 15, "DejaVuSans-Bold", "lm", "band_text"),
    ("Tonalith", (91, HEADER_H // 2), 15, "DejaVuSans", "lm", "band_sub"),
    ("BASS SYNTHESIZER", (W - 14, HEADER_H // 2), 9, "DejaVuSans-Bold", "rm", "band_sub"),
    ("{model}", (16, 58), 24, "DejaVuSans-Bold", "lm", "print"),
    ("ANALOG-STYLE MONO / POLY", (16, 87), 7, "DejaVuSansCondensed-Bold", "lm", "print"),
    ("POLY", (604, 87), 8, "DejaVuSansCondensed-Bold", "mm", "print"),
    ("PRESET", (658, 87), 8, "DejaVuSansCondensed-Bold", "mm", "print"),
    ("GRAB MIDI", (28, 451), 8, "DejaVuSansCondensed-Bold", "mm", "print"),
]
MODEL_RULE = (16, 76, 188, 76)             # accent line under the model name
POLY_POINTER = (604, 78)                   # little triangle pointing up at the badge

# ---------------------------------------------------------------------------
# Colours per panel

THEMES = {
    "mc": {
        "name": "MC-202",
        "panel": (182, 186, 191), "panel_dim": (182, 186, 191), "grain": 5,
        "band": (58, 61, 66), "band_text": (226, 228, 230), "band_sub": (150, 154, 160),
        "print": (40, 44, 52), "print_dim": (40, 44, 52), "accent": (44, 104, 184),
        "line": (132, 136, 142), "line_hi": (226, 228, 231),
        "slot": (30, 31, 33), "slot_dim": (30, 31, 33), "tick": (70, 72, 76),
        "glass": (30, 42, 46), "glass_edge": (14, 18, 20),
        "cap": (38, 40, 44), "cap_line": (235, 235, 235), "cap_hi": (92, 95, 100),
        "scap": (214, 217, 221), "scap_line": (40, 44, 52),
        "btn": (70, 73, 78), "btn_text": (232, 233, 235), "btn_hi": (120, 124, 130),
        "key_black": (46, 47, 50), "key_white": (226, 226, 222),
        "key_lit": (226, 92, 48),
        "knob": "mc",
        "strip": (74, 79, 87), "strip_dim": (74, 79, 87),
        "strip_text": (236, 238, 241), "strip_text_dim": (236, 238, 241),
        "poly_edge": (96, 156, 232), "poly_face": (14, 30, 52), "poly_ink": (230, 242, 255),
    },
    "tb": {
        "name": "TB-303",
        "panel": (220, 221, 222), "panel_dim": (146, 147, 149), "grain": 4,
        "band": (36, 37, 40), "band_text": (236, 236, 236), "band_sub": (150, 152, 156),
        "print": (30, 31, 34), "print_dim": (104, 106, 110), "accent": (214, 96, 30),
        "line": (140, 142, 146), "line_hi": (238, 239, 240),
        "slot": (28, 28, 30), "slot_dim": (104, 105, 108), "tick": (60, 61, 64),
        "tick_dim": (118, 120, 123),
        "glass": (28, 38, 48), "glass_edge": (12, 16, 20),
        "cap": (26, 26, 28), "cap_line": (226, 226, 226), "cap_hi": (80, 80, 84),
        "scap": (232, 232, 230), "scap_line": (30, 30, 32),
        "btn": (44, 45, 48), "btn_text": (236, 236, 236), "btn_hi": (100, 101, 105),
        "key_black": (40, 40, 42), "key_white": (236, 236, 232),
        "key_lit": (214, 96, 30),
        "knob": "tb",
        "strip": (38, 38, 40), "strip_dim": (92, 93, 95),
        "strip_text": (238, 238, 238), "strip_text_dim": (150, 151, 153),
        "poly_edge": (240, 120, 40), "poly_face": (44, 24, 10), "poly_ink": (255, 240, 220),
    },
    "bb": {
        "name": "Vazarov",
        "panel": (40, 41, 44), "panel_dim": (24, 24, 26), "grain": 3,
        "band": (16, 16, 18), "band_text": (230, 230, 226), "band_sub": (40, 190, 180),
        "print": (222, 222, 216), "print_dim": (92, 93, 94), "accent": (40, 196, 184),
        "line": (70, 72, 76), "line_hi": (64, 66, 70),
        "slot": (8, 8, 9), "slot_dim": (34, 34, 36), "tick": (150, 152, 150),
        "tick_dim": (58, 58, 60),
        "glass": (18, 30, 32), "glass_edge": (4, 6, 7),
        "cap": (200, 202, 204), "cap_line": (20, 150, 140), "cap_hi": (240, 240, 240),
        "scap": (196, 198, 200), "scap_line": (30, 30, 30),
        "btn": (26, 27, 29), "btn_text": (222, 222, 216), "btn_hi": (74, 76, 80),
        "key_black": (18, 18, 20), "key_white": (120, 122, 124),
        "key_lit": (40, 196, 184),
        "knob": "bb",
        "strip": (14, 14, 16), "strip_dim": (12, 12, 13),
        "strip_text": (226, 226, 220), "strip_text_dim": (78, 79, 80),
        "poly_edge": (40, 196, 184), "poly_face": (8, 40, 40), "poly_ink": (220, 255, 250),
    },
}
LED_OFF = (84, 18, 16)
LED_OFF_HI = (122, 40, 36)
LED_ON = (255, 40, 28)
LED_ON_HI = (255, 200, 180)
LED_BEZEL = (22, 12, 12)

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
_fonts = {}


def font(size, face="DejaVuSansCondensed-Bold"):
    key = (face, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(os.path.join(FONT_DIR, face + ".ttf"), size)
    return _fonts[key]


# ---------------------------------------------------------------------------
# Drawing helpers

def rect_xyxy(r):
    x, y, w, h = r
    return (x, y, x + w - 1, y + h - 1)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(c, d):
    return tuple(max(0, min(255, v + d)) for v in c[:3])


def grain_row(y):
    """Brushed-metal streaks: brightness offset per row.  Repeats every 59 rows,
    the distance between the two knob rows, so every knob sits on the same
    background."""
    p = y % 59
    v = (math.sin(p * 2 * math.pi / 59 * 3) * 0.35 + math.sin(p * 2 * math.pi / 59 * 7 + 1.3) * 0.3
         + math.sin(p * 2 * math.pi / 59 * 17 + 0.4) * 0.2 + ((p * 37) % 11 - 5) / 5.0 * 0.35)
    return v


def fill_panel(img, box, colour, grain):
    """Fills box (x0, y0, x1, y1 inclusive) with brushed metal."""
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    for y in range(y0, y1 + 1):
        d.line((x0, y, x1, y), fill=shade(colour, int(round(grain_row(y) * grain))))


def text(d, xy, s, fill, size=8, face="DejaVuSansCondensed-Bold", anchor="mm"):
    d.text(xy, s, font=font(size, face), fill=fill, anchor=anchor)


def bevel_box(d, box, face, hi, lo, radius=0):
    x0, y0, x1, y1 = box
    if radius:
        d.rounded_rectangle(box, radius, fill=lo)
        d.rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius, fill=hi)
        d.rounded_rectangle((x0 + 1, y0 + 1, x1 - 1, y1 - 1), radius, fill=face)
    else:
        d.rectangle(box, fill=lo)
        d.rectangle((x0, y0, x1 - 1, y1 - 1), fill=hi)
        d.rectangle((x0 + 1, y0 + 1, x1 - 1, y1 - 1), fill=face)


def recess(d, box, face, dark, light):
    """A box sunk into the panel: dark top-left edge, light bottom-right edge."""
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=light)
    d.rectangle((x0, y0, x1 - 1, y1 - 1), fill=dark)
    d.rectangle((x0 + 1, y0 + 1, x1 - 1, y1 - 1), fill=face)


# ---------------------------------------------------------------------------
# Panel pieces

def fader_live_collapsed(i, family):
    """Whether fader i stays live while its section is collapsed."""
    x, label, sec, vlabel = FADERS[i]
    if sec < 0:
        return True
    return family == "bb" and i in VAZAROV_ALWAYS_LIVE


def has_toggle(family, s):
    if family == "mc":
        return False
    if family == "bb":
        return SECTIONS[s][3]
    return True


def inner_box(area):
    x, y, w, h = area
    return (x + 2, y + 2, x + w - 3, y + h - 3)


def draw_section_frames(img, th, family, dim):
    d = ImageDraw.Draw(img)
    for s, (param, toggle, area, _, title) in enumerate(SECTIONS):
        box = inner_box(area)
        dimmed = s in dim
        fill_panel(img, box, th["panel_dim"] if dimmed else th["panel"], th["grain"])
        x0, y0, x1, y1 = box
        # engraved frame: dark line, light line inside along the top and left
        d.rectangle(box, outline=th["line"])
        d.line((x0 + 1, y1 - 1, x0 + 1, y0 + 1), fill=th["line_hi"])
        # title strip
        strip = th["strip_dim"] if dimmed else th["strip"]
        d.rectangle((x0 + 1, y0 + 1, x1 - 1, y0 + 25), fill=strip)
        d.line((x0 + 1, y0 + 1, x1 - 1, y0 + 1), fill=shade(strip, 24))
        d.line((x0 + 1, y0 + 26, x1 - 1, y0 + 26),
               fill=mix(th["accent"], strip, 0.6) if dimmed else th["accent"])
        col = th["strip_text_dim"] if dimmed else th["strip_text"]
        if s == 4:
            text(d, ((x0 + x1) // 2, y0 + 13), title, col, 11, "DejaVuSans-Bold")
        elif s == 0:
            text(d, (x0 + 26, y0 + 13), title, col, 11, "DejaVuSans-Bold", "lm")
        else:
            text(d, (x0 + 7, y0 + 13), title, col, 11, "DejaVuSans-Bold", "lm")


def draw_fader_slot(img, th, i, family, dimmed):
    d = ImageDraw.Draw(img)
    x, label, sec, vlabel = FADERS[i]
    if family == "bb" and vlabel:
        label = vlabel
    col = th["print_dim"] if dimmed else th["print"]
    slot = th["slot_dim"] if dimmed else th["slot"]
    tick = th.get("tick_dim", th["tick"]) if dimmed else th["tick"]
    cx = x + 5
    # groove: 2 px dark slot with a light lower lip
    y0, y1 = CAP_TOP + 2, CAP_BOTTOM + CAP_H - 3
    d.rectangle((cx - 2, y0 - 1, cx + 1, y1 + 1), fill=shade(slot, 40 if not dimmed else 20))
    d.rectangle((cx - 2, y0 - 1, cx + 1, y1), fill=shade(slot, 10))
    d.rectangle((cx - 1, y0, cx, y1), fill=slot)
    # scale: eleven ticks at the cap centre positions, longer at 0, 5 and 10
    for k in range(11):
        ty = CAP_TOP + 9 + 8 * k
        ln = 3 if k in (0, 5, 10) else 2
        d.line((x - 1 - ln, ty, x - 2, ty), fill=tick)
        d.line((x + CAP_W + 1, ty, x + CAP_W + ln, ty), fill=tick)
    lines = label.split("\n")
    if len(lines) == 1:
        text(d, (cx, FADER_LABEL_Y[1]), lines[0], col, 9)
    else:
        text(d, (cx, FADER_LABEL_Y[0]), lines[0], col, 9)
        text(d, (cx, FADER_LABEL_Y[1]), lines[1], col, 9)


def draw_switch_slot(img, th, k, family, dimmed):
    d = ImageDraw.Draw(img)
    sid, (x, y, w, h), ys, sec, labels, side = SWITCHES[k]
    col = th["print_dim"] if dimmed else th["print"]
    slot = th["slot_dim"] if dimmed else th["slot"]
    box = (x - 1, ys[0] - 1, x + w, ys[-1] + h)
    recess(d, box, slot, shade(slot, -10), shade(th["panel_dim"] if dimmed else th["panel"], 30))
    d.line((x + w // 2 - 1, ys[0] + 2, x + w // 2 - 1, ys[-1] + h - 3), fill=shade(slot, -20))
    f = 8
    if side in ("left", "right"):
        for p, lab in enumerate(labels):
            cy = ys[p] + h // 2
            if side == "left":
                text(d, (x - 5, cy), lab, col, f, anchor="rm")
                d.point((x - 3, cy), fill=col)
            else:
                text(d, (x + w + 5, cy), lab, col, f, anchor="lm")
                d.point((x + w + 2, cy), fill=col)
    elif side == "above_below":
        text(d, (x + w // 2, ys[0] - 6), labels[0], col, f)
        text(d, (x + w // 2, ys[-1] + h + 6), labels[1], col, f)
    elif side == "model":
        text(d, (x + w // 2, ys[0] - 6), labels[0], col, f)
        # right-aligned to the panel edge: the slot leaves only 21 px
        text(d, (W - 2, ys[1] + h // 2), labels[1], col, f, anchor="rm")
        text(d, (x + w // 2, ys[2] + h + 6), labels[2], col, f)


def draw_switch_cap(img, th, k, y=None):
    d = ImageDraw.Draw(img)
    sid, (x, y0, w, h), ys, sec, labels, side = SWITCHES[k]
    y = y0 if y is None else y
    c = th["scap"]
    d.rectangle((x, y, x + w - 1, y + h - 1), fill=shade(c, -30))
    d.rectangle((x, y, x + w - 2, y + h - 2), fill=shade(c, 50))
    d.rectangle((x + 1, y + 1, x + w - 2, y + h - 2), fill=c)
    for gy in range(y + 3, y + h - 3, 2):
        d.line((x + 2, gy, x + w - 3, gy), fill=shade(c, -18))
    d.line((x + 1, y + h // 2, x + w - 2, y + h // 2), fill=th["scap_line"])


def draw_fader_cap(img, th, x, y):
    d = ImageDraw.Draw(img)
    c = th["cap"]
    d.rectangle((x, y, x + CAP_W - 1, y + CAP_H - 1), fill=shade(c, -20))
    d.rectangle((x, y, x + CAP_W - 2, y + CAP_H - 2), fill=th["cap_hi"])
    d.rectangle((x + 1, y + 1, x + CAP_W - 2, y + CAP_H - 2), fill=c)
    for gy in (y + 4, y + 6, y + 12, y + 14):
        d.line((x + 2, gy, x + CAP_W - 3, gy), fill=shade(c, 18 if sum(c) < 380 else -24))
    d.line((x + 1, y + 9, x + CAP_W - 2, y + 9), fill=th["cap_line"])


def toggle_art_rect(s):
    """Where a section toggle is drawn: its click rectangle, moved left where
    that would cover the header frame's right edge (VCF and ENV)."""
    tx, ty, tw, th_ = SECTIONS[s][1]
    ax, _, aw, _ = SECTIONS[s][2]
    right = ax + aw - 3  # the frame's inner right edge
    return (min(tx, right - tw), ty, tw, th_)


def draw_toggle(img, th, rect, down):
    """Section toggle, the same outer ring up and down."""
    d = ImageDraw.Draw(img)
    x, y, w, h = rect
    ring = shade(th["btn"], -45)
    d.rectangle(rect_xyxy(rect), fill=ring)
    if down:
        d.rectangle((x + 1, y + 1, x + w - 2, y + h - 2), fill=shade(th["btn"], -25))
        d.line((x + 1, y + 1, x + w - 2, y + 1), fill=shade(th["btn"], -45))
        d.rectangle((x + 4, y + 5, x + w - 5, y + h - 4), fill=th["accent"])
        d.line((x + 4, y + 5, x + w - 5, y + 5), fill=shade(th["accent"], 60))
    else:
        d.rectangle((x + 1, y + 1, x + w - 2, y + h - 2), fill=th["btn_hi"])
        d.rectangle((x + 2, y + 2, x + w - 2, y + h - 2), fill=shade(th["btn"], -20))
        d.rectangle((x + 2, y + 2, x + w - 3, y + h - 3), fill=th["btn"])
        d.rectangle((x + 4, y + 4, x + w - 6, y + h - 6), fill=shade(th["accent"], -110)
                    if sum(th["accent"]) > 200 else shade(th["btn"], -12))


def draw_led(img, rect, lit):
    """A round lens in a dark bezel that fills the whole LED rectangle, so the
    rectangle can be copied between images whatever panel lies around it."""
    x, y, w, h = rect
    S = 8
    big = Image.new("RGB", (w * S, h * S), LED_BEZEL)
    d = ImageDraw.Draw(big)
    base = LED_ON if lit else LED_OFF
    hi = LED_ON_HI if lit else LED_OFF_HI
    m = 0.6 * S
    d.ellipse((m, m, w * S - m, h * S - m), fill=shade(base, -60))
    m2 = 1.2 * S
    d.ellipse((m2, m2, w * S - m2, h * S - m2), fill=base)
    d.ellipse((2.0 * S, 1.8 * S, 4.4 * S, 3.8 * S), fill=mix(hi, base, 0.25))
    img.paste(big.resize((w, h), Image.LANCZOS), (x, y))


def draw_lcd(img, th):
    d = ImageDraw.Draw(img)
    x, y, w, h = LCD_RECT
    d.rectangle((x - 4, y - 4, x + w + 3, y + h + 3), fill=th["glass_edge"])
    d.rectangle((x - 3, y - 3, x + w + 2, y + h + 2), fill=shade(th["glass_edge"], 8))
    g = th["glass"]
    for yy in range(y, y + h):
        t = (yy - y) / float(h - 1)
        d.line((x, yy, x + w - 1, yy), fill=mix(shade(g, 10), shade(g, -6), t))


def draw_display_strip(img, th):
    d = ImageDraw.Draw(img)
    x0, y0 = EMOTICON_RECT[0] - 3, EMOTICON_RECT[1] - 3
    x1 = DISPLAY_CELLS[-1][0] + DISPLAY_CELLS[-1][2] + 2
    y1 = EMOTICON_RECT[1] + EMOTICON_RECT[3] + 2
    d.rectangle((x0 - 1, y0 - 1, x1 + 1, y1 + 1), fill=th["glass_edge"])
    g = th["glass"]
    for yy in range(y0, y1 + 1):
        t = (yy - y0) / float(y1 - y0)
        d.line((x0, yy, x1, yy), fill=mix(shade(g, 8), shade(g, -6), t))
    col = th["print"]
    text(d, (EMOTICON_RECT[0] + EMOTICON_RECT[2] // 2, y0 + DISPLAY_LABEL_DY), "MODE", col, 8)
    for k, (cx, cy, cw, ch) in enumerate(DISPLAY_CELLS):
        text(d, (cx + cw // 2, y0 + DISPLAY_LABEL_DY), DISPLAY_LABELS[k], col, 8)


def draw_button(img, th, rect, kind, pressed):
    d = ImageDraw.Draw(img)
    x, y, w, h = rect
    box = rect_xyxy(rect)
    face = shade(th["btn"], -16) if pressed else th["btn"]
    d.rectangle(box, fill=shade(th["btn"], -45))
    if pressed:
        d.rectangle((x + 1, y + 1, x + w - 1, y + h - 1), fill=face)
    else:
        d.rectangle((x, y, x + w - 2, y + h - 2), fill=th["btn_hi"])
        d.rectangle((x + 1, y + 1, x + w - 2, y + h - 2), fill=face)
    o = 1 if pressed else 0
    tc = shade(th["btn_text"], -30) if pressed else th["btn_text"]
    cx, cy = x + w // 2 + o, y + h // 2 + o
    if kind == "presets":
        text(d, (cx, cy), "PRESETS", tc, 10, "DejaVuSansCondensed-Bold")
    elif kind == "randomize":
        text(d, (cx, cy), "RANDOMIZE", tc, 9, "DejaVuSansCondensed-Bold")
    elif kind in ("up", "down"):
        s = -1 if kind == "up" else 1
        pts = [(cx - 4, cy - 2 * s), (cx + 4, cy - 2 * s), (cx, cy + 2 * s)]
        d.polygon(pts, fill=tc)
    elif kind == "grab":
        # grip ridges and a small document with a note
        for gy in range(y + 5 + o, y + 14 + o, 3):
            d.line((x + 8 + o, gy, x + w - 9 + o, gy), fill=shade(tc, -60))
        fx0, fy0 = x + 9 + o, y + 19 + o
        d.polygon([(fx0, fy0), (fx0 + 11, fy0), (fx0 + 15, fy0 + 4), (fx0 + 15, fy0 + 22),
                   (fx0, fy0 + 22)], fill=tc)
        d.line((fx0 + 11, fy0, fx0 + 11, fy0 + 4), fill=face)
        d.line((fx0 + 11, fy0 + 4, fx0 + 15, fy0 + 4), fill=face)
        d.ellipse((fx0 + 3, fy0 + 13, fx0 + 7, fy0 + 17), fill=face)
        d.line((fx0 + 7, fy0 + 6, fx0 + 7, fy0 + 15), fill=face)
        d.line((fx0 + 7, fy0 + 6, fx0 + 10, fy0 + 8), fill=face)
        text(d, (cx, y + h - 8 + o), "MIDI", tc, 7)


def knob_frame(th, f, bg):
    """One 40 x 40 knob frame on the background bg (a 40 x 40 image)."""
    S = 4
    big = bg.resize((KNOB_SIZE * S, KNOB_SIZE * S), Image.NEAREST).convert("RGB")
    d = ImageDraw.Draw(big)
    c = KNOB_SIZE * S / 2.0 - S / 2.0
    style = th["knob"]
    # scale dots on the arc
    for k in range(KNOB_FRAMES):
        a = math.radians(-KNOB_SWEEP + 2 * KNOB_SWEEP * k / (KNOB_FRAMES - 1))
        r = 17.5 * S
        px, py = c + r * math.sin(a), c - r * math.cos(a)
        rr = (1.1 if k in (0, KNOB_FRAMES - 1) else 0.75) * S
        d.ellipse((px - rr, py - rr, px + rr, py + rr), fill=th["tick"])
    ang = math.radians(-KNOB_SWEEP + 2 * KNOB_SWEEP * f / (KNOB_FRAMES - 1))
    sx, sy = math.sin(ang), -math.cos(ang)

    def disc(r, col):
        d.ellipse((c - r * S, c - r * S, c + r * S, c + r * S), fill=col)

    # shadow
    d.ellipse((c - 14.5 * S + S, c - 14.5 * S + 2 * S, c + 14.5 * S + S, c + 14.5 * S + 2 * S),
              fill=shade(bg.getpixel((20, 20))[:3], -50))
    if style == "mc":
        disc(14.5, (28, 29, 31))
        disc(13.5, (52, 54, 57))
        disc(11.0, (40, 41, 44))
        disc(10.0, (58, 60, 64))
        ptr = (245, 245, 245)
        r0, r1, wdt = 3.0, 12.5, 1.4
    elif style == "tb":
        disc(14.5, (120, 122, 126))
        disc(14.0, (198, 200, 204))
        disc(12.5, (160, 162, 166))
        disc(10.5, (22, 22, 24))
        disc(9.5, (40, 40, 43))
        ptr = (240, 240, 240)
        r0, r1, wdt = 2.5, 10.0, 1.3
    else:
        disc(14.5, (8, 8, 9))
        disc(13.5, (44, 45, 48))
        disc(11.5, (24, 24, 26))
        disc(10.5, (34, 35, 38))
        ptr = th["accent"]
        r0, r1, wdt = 3.0, 12.5, 1.5
    # pointer line
    nx, ny = -sy, sx
    p0 = (c + sx * r0 * S, c + sy * r0 * S)
    p1 = (c + sx * r1 * S, c + sy * r1 * S)
    hw = wdt * S
    d.polygon([(p0[0] + nx * hw, p0[1] + ny * hw), (p1[0] + nx * hw, p1[1] + ny * hw),
               (p1[0] - nx * hw, p1[1] - ny * hw), (p0[0] - nx * hw, p0[1] - ny * hw)], fill=ptr)
    return big.resize((KNOB_SIZE, KNOB_SIZE), Image.LANCZOS)


def knob_sheet(th, bg):
    sheet = Image.new("RGB", (8 * KNOB_SIZE, 2 * KNOB_SIZE))
    for f in range(KNOB_FRAMES):
        sheet.paste(knob_frame(th, f, bg), ((f % 8) * KNOB_SIZE, (f // 8) * KNOB_SIZE))
    return sheet


def key_rects(fam):
    g = KEYS["mc" if fam == "mc" else "sect"]
    L = g["left"]
    blacks, whites = [], []
    for o in range(OCTAVES):
        for rel in BLACK_REL:
            bx = L + rel + OCTAVE_W * o
            by, bw, bh = g["black"]
            led = None
            if g["black_led"]:
                dx, ly, lw, lh = g["black_led"]
                led = (bx + dx, ly, lw, lh)
            blacks.append(((bx, by, bw, bh), led))
    for w in range(7 * OCTAVES):
        wx = L + 32 * w
        wy, ww, wh = g["white"]
        led = None
        if g["white_led"]:
            dx, ly, lw, lh = g["white_led"]
            led = (wx + dx, ly, lw, lh)
        whites.append(((wx, wy, ww, wh), led))
    return blacks, whites


def draw_key(img, th, rect, black, pressed, fam):
    d = ImageDraw.Draw(img)
    x, y, w, h = rect
    face = th["key_black"] if black else th["key_white"]
    if pressed:
        face = mix(face, th["key_lit"], 0.45)
    d.rectangle(rect_xyxy(rect), fill=shade(face, -60))
    o = 1 if pressed else 0
    r = 3 if fam == "mc" else 2
    d.rounded_rectangle((x + o, y + o, x + w - 2 + o, y + h - 2 + o), r, fill=shade(face, 25))
    d.rounded_rectangle((x + 1 + o, y + 1 + o, x + w - 2, y + h - 2), r, fill=face)


def draw_keyboard(img, th, fam, lit):
    d = ImageDraw.Draw(img)
    g = KEYS["mc" if fam == "mc" else "sect"]
    L = g["left"]
    blacks, whites = key_rects(fam)
    # white key slots (30 px wide, 2 px apart): a faint step between slots
    # along the bottom edge, and the octave name beside each C key
    wy, ww, wh = g["white"]
    for w in range(7 * OCTAVES):
        x0 = L + 32 * w
        d.line((x0, 520, x0 + WHITE_SLOT_W - 1, 520), fill=shade(th["panel"], -22))
        d.line((x0, 521, x0 + WHITE_SLOT_W - 1, 521), fill=shade(th["panel"], 18))
    for rect, led in blacks + whites:
        black = rect[2] == g["black"][1] and rect[1] == g["black"][0]
        draw_key(img, th, rect, black, lit, fam)
        if led:
            draw_led(img, led, lit)
    for o in range(OCTAVES):
        x0 = L + 32 * 7 * o
        if fam == "mc":
            text(d, (x0 + ww // 2, 514), "C%d" % (2 + o), th["print"], 7)
        else:
            text(d, (x0 + ww + 3, wy + wh - 4), "C%d" % (2 + o), th["print"], 7, anchor="lm")


def draw_logo(img, th):
    """An abstract Q: a ring broken by a diagonal bar, on a small plate."""
    x, y, w, h = LOGO_ZONE
    S = 4
    big = img.crop((x, y, x + w, y + h)).resize((w * S, h * S), Image.NEAREST)
    d = ImageDraw.Draw(big)
    cx, cy = w * S / 2, h * S / 2
    r0, r1 = 22 * S, 14 * S
    col = th["print"]
    d.ellipse((cx - r0, cy - r0, cx + r0, cy + r0), fill=col)
    d.ellipse((cx - r1, cy - r1, cx + r1, cy + r1), fill=shade(th["panel"], 0))
    d.line((cx + 4 * S, cy + 4 * S, cx + 24 * S, cy + 24 * S), fill=th["accent"], width=6 * S)
    d.ellipse((cx - 5 * S, cy - 5 * S, cx + 5 * S, cy + 5 * S), fill=th["accent"])
    img.paste(big.resize((w, h), Image.LANCZOS), (x, y))


def draw_screw(img, th, cx, cy):
    d = ImageDraw.Draw(img)
    d.ellipse((cx - 3, cy - 3, cx + 3, cy + 3), fill=shade(th["panel"], -70))
    d.ellipse((cx - 3, cy - 3, cx + 2, cy + 2), fill=shade(th["panel"], 30))
    d.ellipse((cx - 2, cy - 2, cx + 2, cy + 2), fill=mix(th["panel"], (150, 152, 156), 0.6))
    d.line((cx - 2, cy + 1, cx + 1, cy - 2), fill=shade(th["panel"], -80))


# ---------------------------------------------------------------------------
# Whole panels

def draw_panel(fam, dim=(), toggles_down=False, lit=False, caps=False, pressed=False):
    """One panel.  dim: sections drawn collapsed.  lit: LEDs lit.  pressed:
    buttons and keys pressed.  caps: draw fader cap at CAP_SAMPLE_Y and switch
    caps in their first position."""
    th = THEMES[fam]
    img = Image.new("RGB", (W, H))
    fill_panel(img, (0, 0, W - 1, H - 1), th["panel"], th["grain"])
    d = ImageDraw.Draw(img)

    # header band
    d.rectangle((0, 0, W - 1, HEADER_H - 1), fill=th["band"])
    d.line((0, HEADER_H, W - 1, HEADER_H), fill=th["accent"])
    d.line((0, HEADER_H + 1, W - 1, HEADER_H + 1), fill=shade(th["band"], 30))
    for s_, xy, size, face, anchor, colour in PRINT:
        text(d, xy, s_.replace("{model}", th["name"]), th[colour], size, face, anchor)
    d.line(MODEL_RULE, fill=th["accent"], width=2)
    draw_lcd(img, th)
    px, py = POLY_POINTER
    d.polygon([(px - 3, py + 3), (px + 3, py + 3), (px, py)], fill=th["print"])

    # sections
    draw_section_frames(img, th, fam, dim)
    for i in range(len(FADERS)):
        sec = FADERS[i][2]
        dimmed = sec in dim and not fader_live_collapsed(i, fam)
        draw_fader_slot(img, th, i, fam, dimmed)
    for k in range(len(SWITCHES)):
        sec = SWITCHES[k][3]
        draw_switch_slot(img, th, k, fam, sec in dim)
    for s in range(len(SECTIONS)):
        if has_toggle(fam, s):
            draw_toggle(img, th, toggle_art_rect(s), toggles_down)

    # groups
    for title, (gx, gy, gw, gh) in GROUPS:
        d.rectangle((gx, gy, gx + gw - 1, gy + gh - 1), outline=th["line"])
        d.line((gx + 1, gy + gh, gx + gw, gy + gh), fill=th["line_hi"])
        tw = d.textlength(title, font=font(10, "DejaVuSans-Bold"))
        d.rectangle((gx + 8, gy - 5, gx + 14 + tw, gy + 5), fill=th["panel"])
        text(d, (gx + 11, gy), title, th["print"], 10, "DejaVuSans-Bold", "lm")
    draw_display_strip(img, th)
    # knob labels
    for (cx, cy, label) in KNOBS:
        text(d, (cx, cy + KNOB_LABEL_DY), label, th["print"], 8)

    # keyboard frame
    kx, ky, kw, kh = KEYBOARD_FRAME
    d.rectangle((kx, ky, kx + kw - 1, ky + kh - 1), outline=th["line"])
    draw_keyboard(img, th, fam, pressed)
    # GRAB MIDI label and the logo
    draw_logo(img, th)
    for (sx, sy) in SCREWS:
        draw_screw(img, th, sx, sy)

    # buttons and LEDs
    for rect, kind in BUTTONS:
        draw_button(img, th, rect, kind, pressed)
    for r in LEDS:
        draw_led(img, r, lit)

    if caps:
        draw_fader_cap(img, th, FADERS[0][0], CAP_SAMPLE_Y)
        for k in range(len(SWITCHES)):
            draw_switch_cap(img, th, k)
    return img


def knob_background(fam, panel):
    x, y = KNOBS[0][0] - KNOB_SIZE // 2, KNOBS[0][1] - KNOB_SIZE // 2
    return panel.crop((x, y, x + KNOB_SIZE, y + KNOB_SIZE))


def with_knobs(img, sheet):
    out = img.copy()
    for (cx, cy, label) in KNOBS:
        out.paste(sheet.crop((0, 0, KNOB_SIZE, KNOB_SIZE)), (cx - KNOB_SIZE // 2, cy - KNOB_SIZE // 2))
    return out


def transparent_sheet():
    return Image.new("RGBA", (W, H), (0, 0, 0, 0))


def cut(src, rects):
    """Transparent sheet holding src only inside rects."""
    out = transparent_sheet()
    for r in rects:
        box = (r[0], r[1], r[0] + r[2], r[1] + r[3])
        out.paste(src.crop(box).convert("RGBA"), box[:2])
    return out


# ---------------------------------------------------------------------------
# Small sprites

KAOMOJI = ["(^_^)", "(o_o)", "(>_<)", "(-_-)", "(^o^)", "(*_*)", "(._.)", "(O_O)",
           "(=_=)", "(^-^)", "(x_x)", "(-.-)", "(>.<)", "(;_;)", "(@_@)", "(T_T)"]
KAOMOJI_INK = (214, 255, 222, 255)
KAOMOJI_SHADOW = (0x60, 0x6E, 0x6E, 255)


def pixel_font_mask(path, size_px, s, w, h, baseline):
    """Text in one of our pixel fonts at its native size (one font pixel per
    image pixel), centred across w, as a hard 0/255 mask."""
    f = ImageFont.truetype(path, size_px)
    mask = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(mask)
    d.fontmode = "1"
    ink = f.getbbox(s, anchor="ls")
    x = (w - (ink[2] - ink[0])) // 2 - ink[0]
    d.text((x, baseline), s, font=f, fill=255, anchor="ls")
    return mask


def kaomoji_sheet():
    """Sixteen 47 x 25 emoticon frames, drawn with the LCD pixel font at 1x
    (16 px em) with a one-pixel shadow like the rest of the display text."""
    path = os.path.join(ROOT, "resources", "fonts", "lcdfont.ttf")
    sheet = Image.new("RGBA", (47, 25 * 16), (0, 0, 0, 0))
    for k, s in enumerate(KAOMOJI):
        mask = pixel_font_mask(path, 16, s, 46, 24, 18)
        tile = Image.new("RGBA", (47, 25), (0, 0, 0, 0))
        tile.paste(Image.new("RGBA", (46, 24), KAOMOJI_SHADOW), (1, 1), mask)
        tile.paste(Image.new("RGBA", (46, 24), KAOMOJI_INK), (0, 0), mask)
        sheet.paste(tile, (0, 25 * k))
    return sheet


def poly_sheet():
    """POLY badges, 33 x 15: columns Vazarov, TB-303, MC-202; lit row on top."""
    sheet = Image.new("RGBA", (99, 30), (0, 0, 0, 0))
    path = os.path.join(ROOT, "resources", "fonts", "d808.ttf")
    for fam, col in POLY_COLUMN.items():
        th = THEMES[fam]
        for row, lit in ((0, True), (15, False)):
            tile = Image.new("RGBA", POLY_SIZE, (0, 0, 0, 0))
            d = ImageDraw.Draw(tile)
            edge = th["poly_edge"] if lit else (54, 62, 66)
            face = th["poly_face"] if lit else (16, 20, 23)
            d.rounded_rectangle((0, 0, 32, 14), 2, fill=edge + (255,))
            d.rounded_rectangle((1, 1, 31, 13), 2, fill=face + (255,))
            led = LED_ON if lit else LED_OFF
            d.rectangle((3, 5, 4, 9), fill=shade(led, -40) + (255,))
            d.rectangle((3, 5, 4, 8), fill=led + (255,))
            mask = pixel_font_mask(path, 16, "POLY", 24, 15, 11)
            ink = th["poly_ink"] if lit else (74, 86, 90)
            if lit:
                tile.paste(Image.new("RGBA", (24, 15), shade(face, -30) + (255,)), (8, 1), mask)
            tile.paste(Image.new("RGBA", (24, 15), ink + (255,)), (7, 0), mask)
            sheet.paste(tile, (col, row))
    return sheet


# ---------------------------------------------------------------------------

def save(img, name, out_dir):
    path = os.path.join(out_dir, name)
    if img.mode == "RGBA":
        img.save(path, optimize=True)
    else:
        img.save(path, optimize=True)
    return path


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    written = []
    all_sec = set(range(len(SECTIONS)))

    # MC-202
    plain = draw_panel("mc")
    sheet = knob_sheet(THEMES["mc"], knob_background("mc", plain))
    base = with_knobs(plain, sheet)
    active = with_knobs(draw_panel("mc", lit=True, pressed=True), sheet)
    capped = draw_panel("mc")
    for k in range(len(SWITCHES)):
        draw_switch_cap(capped, THEMES["mc"], k)
    for x, *_ in FADERS:
        draw_fader_cap(capped, THEMES["mc"], x, CAP_TOP)
    written += [save(base, "base202.png", out_dir),
                save(active.convert("RGBA"), "active202.png", out_dir),
                save(cut(capped, [s[1] for s in SWITCHES]), "caps.png", out_dir),
                save(cut(capped, [(x, CAP_TOP, CAP_W, CAP_H) for x, *_ in FADERS]),
                     "capstop.png", out_dir),
                save(sheet, "knobs202.png", out_dir)]

    # TB-303
    plain = draw_panel("tb")
    sheet = knob_sheet(THEMES["tb"], knob_background("tb", plain))
    base = with_knobs(draw_panel("tb", dim=all_sec), sheet)
    active = with_knobs(draw_panel("tb", toggles_down=True, lit=True, pressed=True, caps=True), sheet)
    overlay = with_knobs(draw_panel("tb", toggles_down=True), sheet)
    written += [save(base, "base303.png", out_dir),
                save(active, "active303.png", out_dir),
                save(overlay, "overlay303.png", out_dir),
                save(sheet, "knobs303.png", out_dir)]

    # Vazarov
    bb_dim = {s for s in all_sec if SECTIONS[s][3]}
    plain = draw_panel("bb")
    sheet = knob_sheet(THEMES["bb"], knob_background("bb", plain))
    base = with_knobs(draw_panel("bb", dim=bb_dim), sheet)
    active = with_knobs(draw_panel("bb", dim=bb_dim, lit=True, pressed=True), sheet)
    opened = with_knobs(draw_panel("bb", toggles_down=True), sheet)
    capped = draw_panel("bb", caps=True)
    ctrl_rects = [(FADERS[0][0], CAP_SAMPLE_Y, CAP_W, CAP_H)] + [s[1] for s in SWITCHES]
    written += [save(base.convert("RGBA"), "bbskin.png", out_dir),
                save(active.convert("RGBA"), "bbstates.png", out_dir),
                save(opened, "bbopen.png", out_dir),
                save(cut(capped, ctrl_rects), "bbctrl.png", out_dir),
                save(sheet, "bbknob.png", out_dir)]

    written += [save(kaomoji_sheet(), "kaomoji.png", out_dir),
                save(poly_sheet(), "pbv2.png", out_dir)]
    return written


# ---------------------------------------------------------------------------
# Self-check of the written files

IMAGES = {   # name: (width, height, "opaque" or "alpha")
    "base202": (W, H, "opaque"), "active202": (W, H, "alpha"), "caps": (W, H, "alpha"),
    "capstop": (W, H, "alpha"), "base303": (W, H, "opaque"), "active303": (W, H, "opaque"),
    "overlay303": (W, H, "opaque"), "knobs202": (320, 80, "opaque"),
    "knobs303": (320, 80, "opaque"), "kaomoji": (47, 400, "alpha"), "pbv2": (99, 30, "alpha"),
    "bbskin": (W, H, "alpha"), "bbstates": (W, H, "alpha"), "bbopen": (W, H, "opaque"),
    "bbctrl": (W, H, "alpha"), "bbknob": (320, 80, "opaque"),
}
# Sheets that hold nothing but caps: (name, rects that must be opaque)
CAP_SHEETS = {
    "caps": [sw[1] for sw in SWITCHES],
    "capstop": [(x, CAP_TOP, CAP_W, CAP_H) for x, *_ in FADERS],
    "bbctrl": [(FADERS[0][0], CAP_SAMPLE_Y, CAP_W, CAP_H)] + [sw[1] for sw in SWITCHES],
}


def _rows_uniform(img, rect):
    x, y, w, h = rect
    for yy in range(y, y + h):
        row = img.crop((x, yy, x + w, yy + 1))
        if len(row.getcolors(w + 1) or []) != 1:
            return False
    return True


def check(out_dir):
    problems = []
    ims = {}
    for name, (w, h, kind) in IMAGES.items():
        im = Image.open(os.path.join(out_dir, name + ".png"))
        ims[name] = im
        if im.size != (w, h):
            problems.append("%s is %dx%d" % (name, im.width, im.height))
        alpha = im.convert("RGBA").getchannel("A")
        lo, hi = alpha.getextrema()
        if kind == "opaque" and lo != 255:
            problems.append("%s is not opaque" % name)
        if kind == "alpha" and im.mode != "RGBA":
            problems.append("%s has no alpha channel" % name)
    for name, rects in CAP_SHEETS.items():
        alpha = ims[name].convert("RGBA").getchannel("A")
        mask = Image.new("L", (W, H), 0)
        for r in rects:
            mask.paste(255, rect_xyxy(r)[:2] + (r[0] + r[2], r[1] + r[3]))
            if alpha.crop((r[0], r[1], r[0] + r[2], r[1] + r[3])).getextrema()[0] != 255:
                problems.append("%s: cap at %r not opaque" % (name, r))
        if ImageChops.multiply(alpha, ImageChops.invert(mask)).getbbox():
            problems.append("%s holds pixels outside its caps" % name)
    # dynamic areas stay plain: every row of the LCD window, the emoticon cell
    # and the value cells is one colour (the POLY badge sits on plain glass)
    for name in ("base202", "active202", "base303", "active303", "overlay303",
                 "bbskin", "bbstates", "bbopen"):
        im = ims[name].convert("RGB")
        for r in [LCD_RECT, EMOTICON_RECT] + DISPLAY_CELLS:
            if not _rows_uniform(im, r):
                problems.append("%s: something is printed in %r" % (name, r))
    # every knob square of every panel variant has the sprite's background
    for fam, variants in (("mc", [{}]), ("tb", [{"dim": set(range(6))}, {}]),
                          ("bb", [{"dim": {0, 1, 4, 5}}, {}])):
        ref = knob_background(fam, draw_panel(fam))
        for kw in variants:
            panel = draw_panel(fam, **kw)
            for cx, cy, label in KNOBS:
                sq = panel.crop((cx - 20, cy - 20, cx + 20, cy + 20))
                if ImageChops.difference(sq, ref).getbbox():
                    problems.append("%s: knob %s background differs" % (fam, label))
    for p in problems:
        print("CHECK FAILED: " + p)
    return not problems


def main():
    out_dir = OUT_DIR
    if "--out" in sys.argv:
        out_dir = sys.argv[sys.argv.index("--out") + 1]
    for path in build(out_dir):
        im = Image.open(path)
        print("%-14s %3d x %3d %-4s %7d bytes" % (os.path.basename(path), im.width, im.height,
                                                 im.mode, os.path.getsize(path)))
    if "--no-check" not in sys.argv and not check(out_dir):
        sys.exit(1)


if __name__ == "__main__":
    main()
