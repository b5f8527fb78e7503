#!/usr/bin/env python3
"""Composes the skins the way the editor paints them, for checking by eye.

Writes /tmp/artwork-preview/<model>-collapsed.png and <model>-open.png (and a
2x enlargement of each) from the images in resources/skins/: base, expanded
sections (header rows from the open-section top image, fader rows from the
open-section bottom image), fader caps at a few positions, knobs at several
frames, switch caps, lit LEDs, a pressed button, one held key, the POLY badge
and sample texts in the two pixel fonts.

Run from anywhere: python3 tools/artwork/preview.py
"""

import os
import sys

from PIL import Image

sys.dont_write_bytecode = True      # keep tools/artwork free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_skins as L        # noqa: E402  (layout tables)
import make_fonts as F        # noqa: E402  (text rendering as the editor does it)

SKINS = os.path.join(L.ROOT, "resources", "skins")
FONTS = os.path.join(L.ROOT, "resources", "fonts")
OUT = "/tmp/artwork-preview"

MODELS = {
    # m: (family, base, active, knobs, cap source, cap y, switch caps, open top, open bottom)
    0: ("mc", "base202", "active202", "knobs202", "capstop", 160, "caps", None, None),
    1: ("bb", "bbskin", "bbstates", "bbknob", "bbctrl", 218, "bbctrl", "bbopen", "bbopen"),
    2: ("tb", "base303", "active303", "knobs303", "active303", 218, "active303",
        "active303", "overlay303"),
}


def img(name):
    return Image.open(os.path.join(SKINS, name + ".png")).convert("RGBA")


def copy(dst, src, rect, at=None):
    x, y, w, h = rect
    if w <= 0 or h <= 0:
        return
    patch = src.crop((x, y, x + w, y + h))
    dst.alpha_composite(patch, at if at else (x, y))


def text(dst, font, size, s, rect, ink, shadow):
    x, y, w, h = rect
    mask, _ = F.pixel_text(font, size, s, w, h)
    if shadow[3]:
        dst.alpha_composite(Image.new("RGBA", (w, h), shadow), (x + 1, y + 1),
                            ) if False else None
        sh = Image.new("RGBA", (w, h), shadow)
        tmp = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        tmp.paste(sh, (0, 0), mask)
        dst.alpha_composite(tmp, (x + 1, y + 1))
    tmp = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    tmp.paste(Image.new("RGBA", (w, h), ink), (0, 0), mask)
    dst.alpha_composite(tmp, (x, y))


def compose(m, expanded):
    fam, base_n, act_n, knob_n, cap_n, cap_y, sw_n, top_n, bot_n = MODELS[m]
    base, active, knobs = img(base_n), img(act_n), img(knob_n)
    capsrc, swsrc = img(cap_n), img(sw_n)
    out = base.copy()
    sectioned = m > 0
    # expanded: True (all sections), False (none) or a set of section indexes
    sec_on = {s: (s in expanded) if isinstance(expanded, set) else expanded for s in range(6)}
    if sectioned:
        top, bot = img(top_n), img(bot_n)
        for s, (param, toggle, area, vaz_toggle, title) in enumerate(L.SECTIONS):
            if m == 1 and s in (2, 3):
                continue
            if sec_on[s]:
                ax, ay, aw, ah = area
                copy(out, top, (ax, ay, aw, L.SPLIT_Y - ay))
                copy(out, bot, (ax, L.SPLIT_Y, aw, ay + ah - L.SPLIT_Y))
                if s == 0:
                    copy(out, base, (23, 112, 8, 9))
    # faders at assorted values
    for i, (x, label, sec, vlabel) in enumerate(L.FADERS):
        alive = (m == 1 and i in L.VAZAROV_ALWAYS_LIVE) or sec < 0 or m == 0 or sec_on[sec]
        if not alive:
            continue
        v = [10, 0, 5, 2.5, 7.5, 8, 3][i % 7]
        cy = 160 + int(round((1 - v / 10.0) * 80))
        copy(out, capsrc, (32, cap_y, 10, 19), (x, cy))
    # knobs: frames 0..15 spread over the sixteen knobs
    for j, (cx, cy, label) in enumerate(L.KNOBS):
        f = j
        copy(out, knobs, ((f % 8) * 40, (f // 8) * 40, 40, 40), (cx - 20, cy - 20))
    # switches: first position on even indexes, last position on odd ones
    for k, (sid, rect, ys, sec, labels, side) in enumerate(L.SWITCHES):
        if sec >= 0 and sectioned and not sec_on[sec]:
            continue
        p = 0 if k % 2 == 0 else len(ys) - 1
        if sid == "model":
            p = m
        copy(out, swsrc, rect, (rect[0], ys[p]))
    # LEDs lit, the RANDOMIZE button pressed
    for r in L.LEDS:
        if r == L.LEDS[0] and sectioned and not sec_on[0]:
            continue
        copy(out, active, r)
    copy(out, active, L.BUTTONS[3][0])
    # keys: white key 0 held, notes E2 (white 2) and F#3 (black 7) sounding
    blacks, whites = L.key_rects(fam)
    for rect, led in (whites[0], whites[2], blacks[7]):
        copy(out, active, rect)
        if led:
            copy(out, active, led)
    # POLY badge lit
    col = L.POLY_COLUMN[fam]
    copy(out, img("pbv2"), (col, 0, 33, 15), L.POLY_POS[fam])
    # LCD and display row
    lcd = os.path.join(FONTS, "lcdfont.ttf")
    small = os.path.join(FONTS, "d808.ttf")
    text(out, lcd, 20, "POLY  ON  -  6 VOICES" if expanded is True else "303 - Subtle Acc",
         L.LCD_RECT, (255, 255, 255, 255), (0x60, 0x6E, 0x6E, 255))
    copy(out, img("kaomoji"), (0, 25 * (m + 4), 47, 25), L.EMOTICON_RECT[:2])
    for k, s in enumerate(["16", "12", "100%", "1/32t", "5", "3", "C#"]):
        text(out, small, 16, s, L.DISPLAY_CELLS[k], (255, 255, 255, 255), (0x60, 0x6E, 0x6E, 255))
    if expanded is True:
        out.alpha_composite(Image.new("RGBA", (150, 22), (0x0E, 0x0E, 0x10, 255)), (628, 442))
        from PIL import ImageDraw
        ImageDraw.Draw(out).rectangle((628, 442, 777, 463), outline=(0xF5, 0xD9, 0x0A, 255))
        text(out, small, 16, "Quorvex  V1.4", (632, 444, 142, 18), (0xF5, 0xD9, 0x0A, 255),
             (0, 0, 0, 0))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    names = {0: "mc202", 1: "vazarov", 2: "tb303"}
    for m in (0, 1, 2):
        for expanded, name in ((False, "collapsed"), (True, "open"), ({0, 3, 5}, "mixed")):
            if m == 0 and expanded is not True:
                continue
            im = compose(m, expanded)
            tag = "%s-%s" % (names[m], name)
            im.save(os.path.join(OUT, tag + ".png"))
            im.resize((1600, 1080), Image.NEAREST).save(os.path.join(OUT, tag + "-2x.png"))
            print(os.path.join(OUT, tag + ".png"))


if __name__ == "__main__":
    main()
