#!/usr/bin/env python3
"""Draws the Standalone's desktop icon into resources/icons/quorvex-tonalith.png.

A 256 x 256 panel in the editor's silver with a lit LCD window showing a
resonant acid saw wave, and a red LED: recognisable at 48 px in a menu.
Drawn at four times the size and reduced, so edges are smooth; the output
is the same on every run.

Run from anywhere: python3 tools/artwork/make_icon.py [--out FILE]
"""

import math
import os
import sys

from PIL import Image, ImageDraw

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT_FILE = os.path.join(ROOT, "resources", "icons", "quorvex-tonalith.png")

SIZE = 256
SCALE = 4                                  # supersampling factor

PANEL_TOP = (214, 216, 220)
PANEL_BOTTOM = (150, 153, 160)
PANEL_EDGE = (60, 62, 68)
LCD_FACE = (26, 44, 40)
LCD_EDGE = (12, 18, 16)
WAVE = (120, 255, 214)
WAVE_GLOW = (40, 130, 108)
LED_ON = (255, 40, 28)
LED_HI = (255, 200, 180)
LED_BEZEL = (22, 12, 12)


def s(v):
    return int(round(v * SCALE))


def box(x0, y0, x1, y1):
    return (s(x0), s(y0), s(x1), s(y1))


def acid_wave(t):
    """One period of a falling saw with a decaying resonant ring after the reset."""
    saw = 1.0 - 2.0 * t
    ring = 0.55 * math.exp(-6.0 * t) * math.sin(2.0 * math.pi * 4.5 * t)
    return 0.72 * saw + ring


def draw():
    w = SIZE * SCALE
    img = Image.new("RGBA", (w, w), (0, 0, 0, 0))

    # The panel: a vertical silver gradient inside a rounded square.
    gradient = Image.new("RGBA", (w, w))
    gd = ImageDraw.Draw(gradient)
    for y in range(w):
        t = y / (w - 1)
        c = tuple(int(round(a + (b - a) * t)) for a, b in zip(PANEL_TOP, PANEL_BOTTOM))
        gd.line([(0, y), (w, y)], fill=c + (255,))
    mask = Image.new("L", (w, w), 0)
    ImageDraw.Draw(mask).rounded_rectangle(box(8, 8, 248, 248), radius=s(40), fill=255)
    img.paste(gradient, (0, 0), mask)

    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box(8, 8, 248, 248), radius=s(40), outline=PANEL_EDGE + (255,), width=s(4))

    # The LCD window with the wave.
    d.rounded_rectangle(box(30, 58, 226, 178), radius=s(12), fill=LCD_FACE + (255,),
                        outline=LCD_EDGE + (255,), width=s(4))
    left, right, mid, amp = 42, 214, 118, 44
    periods = 2
    points = []
    steps = 400
    for i in range(steps + 1):
        x = left + (right - left) * i / steps
        t = (i / steps * periods) % 1.0
        points.append((s(x), s(mid - amp * acid_wave(t))))
    d.line(points, fill=WAVE_GLOW + (255,), width=s(11), joint="curve")
    d.line(points, fill=WAVE + (255,), width=s(5), joint="curve")

    # The LED, lit, bottom right; two fader slots, bottom left.
    d.ellipse(box(186, 194, 218, 226), fill=LED_BEZEL + (255,))
    d.ellipse(box(191, 199, 213, 221), fill=LED_ON + (255,))
    d.ellipse(box(195, 202, 203, 210), fill=LED_HI + (255,))
    for x in (44, 76, 108):
        d.rounded_rectangle(box(x, 194, x + 20, 226), radius=s(4), fill=(48, 50, 56, 255))
        d.rectangle(box(x + 3, 206, x + 17, 214), fill=(230, 232, 236, 255))

    return img.resize((SIZE, SIZE), Image.LANCZOS)


def main(argv):
    out = OUT_FILE
    if len(argv) == 3 and argv[1] == "--out":
        out = argv[2]
    elif len(argv) != 1:
        print("usage: make_icon.py [--out FILE]", file=sys.stderr)
        return 2
    os.makedirs(os.path.dirname(out), exist_ok=True)
    draw().save(out, optimize=True)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
