#!/usr/bin/env python3
"""Builds the editor's two pixel fonts into resources/fonts/.

lcdfont.ttf  the LCD line font (the editor uses it at height 20 in a 426 x 38 box)
d808.ttf     the small display font (height 16 in 50 x 16 cells, the version badge
             at height 16 in a 142 x 18 box)

The editor renders text at four times its size and turns every 4 x 4 block into
one pixel when more than half of it is covered.  Outlines that fall between
pixels lose or double strokes in that reduction, so both fonts are rebuilt here
as true pixel fonts: each printable ASCII glyph of the source font is sampled on
its own dot grid and written back as whole-pixel rectangles, 64 font units per
pixel.  The vertical metrics are chosen so that the height the editor asks for
maps one font pixel onto one screen pixel and the capitals sit centred in the
box.

Only U+0020..U+007E is kept.  Sources are Debian font packages; their licence
texts are copied next to the fonts.

Run from anywhere: python3 tools/artwork/make_fonts.py
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT_DIR = os.path.join(ROOT, "resources", "fonts")

UNITS_PER_PIXEL = 64
UPEM = 1024            # 16 pixels per em

# Each font: where its dots are in the source outlines, and what it becomes.
#   grid_x0 / grid_y0  font units where dot cell 0 starts (x from the glyph
#                      origin, y from the baseline); grid_step  dot pitch in units
#   advance            advance width in pixels in the new font
#   ascent / descent   pixels; ascent + descent is the height the editor asks for
FONTS = [
    {
        "out": "lcdfont.ttf",
        "licence": "LICENSE-lcdfont.txt",
        "source": "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf",
        "package": "fonts-dotgothic16",
        "source_name": "DotGothic16 Regular",
        "family": "Quorvex LCD",
        "grid_x0": 34.0, "grid_y0": -22.0, "grid_step": 61.75,
        "cells_x": range(-1, 9), "cells_y": range(-4, 17),
        "search_phase": True,
        "advance": 8,
        "ascent": 17, "descent": 3,
        "copyright": "Copyright 2020 The DotGothic16 Project Authors "
                     "(https://github.com/fontworks-fonts/DotGothic16/). "
                     "Modified: ASCII subset, redrawn on a whole-pixel grid.",
        "licence_note": "SIL Open Font License 1.1",
    },
    {
        "out": "d808.ttf",
        "licence": "LICENSE-d808.txt",
        "source": "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf",
        "package": "fonts-proggy",
        "source_name": "ProggyTinyTT",
        "family": "Quorvex D808",
        "grid_x0": 0.0, "grid_y0": 0.0, "grid_step": 128.0,
        "cells_x": range(-1, 7), "cells_y": range(-3, 9),
        "advance": 6,
        "ascent": 12, "descent": 4,
        "copyright": "Copyright 2004, 2005 Tristan Grimmer. "
                     "Modified: ASCII subset, redrawn on a whole-pixel grid.",
        "licence_note": "MIT",
    },
]

CHARS = [chr(c) for c in range(0x20, 0x7F)]

# Texts the editor shows; the self-check makes sure they fit their boxes.
LCD_SAMPLES = [
    "303 - Subtle Acc", "POLY  ON  -  6 VOICES", "POLY  OFF  -  MONO",
    "(  GENERATED  )", "LFO RATE  1/32", "DEL TIME  0.35 s", "LFO DELAY  10.0",
    "LOADED  202 - CLASSIC JUNO CHORDS", "NO PRESETS SAVED", "DRAG MIDI OUT",
    "MIXER  EXPANDED", "REV SIZE  100%", "PC  303 - DELAY LEADER",
]
SMALL_SAMPLES = ["1/32t", "1/16t", "100%", "C#", "16", "3/16", "1/1", "G#"]
BADGE_SAMPLES = ["Quorvex  V1.4"]


def _coverage(img, ox, oy, x0, y0, step, units_per_px):
    """Mean coverage (0..1) of the cell whose lower left corner is (x0, y0) in
    font units."""
    ix0 = int(round(ox + x0 / units_per_px))
    ix1 = int(round(ox + (x0 + step) / units_per_px))
    iy0 = int(round(oy - (y0 + step) / units_per_px))
    iy1 = int(round(oy - y0 / units_per_px))
    box = img.crop((ix0, iy0, ix1, iy1))
    hist = box.histogram()
    total = sum(i * n for i, n in enumerate(hist))
    return total / (255.0 * max(1, (ix1 - ix0) * (iy1 - iy0)))


def glyph_bitmap(font_pil, ch, fdef, units_per_px):
    """Samples one source glyph on its dot grid.  Returns {(col, row)} of lit
    dots, row 0 being the first row above the baseline.

    Some source glyphs sit on a grid shifted by a fraction of a dot, so the
    phase of the grid is searched per glyph: the one whose cells come out most
    clearly full or empty wins."""
    size = font_pil.size
    img = Image.new("L", (size * 3, size * 3), 0)
    ox, oy = size, size * 2          # glyph origin (baseline) in the image
    ImageDraw.Draw(img).text((ox, oy), ch, font=font_pil, fill=255, anchor="ls")
    step = fdef["grid_step"]
    phases = [0.0]
    if fdef.get("search_phase"):
        phases = [step * k / 16.0 - step / 2.0 for k in range(16)]
    def score(px_off, py_off):
        cells = {}
        blur = 0.0
        for cx in fdef["cells_x"]:
            for cy in fdef["cells_y"]:
                c = _coverage(img, ox, oy, fdef["grid_x0"] + px_off + step * cx,
                              fdef["grid_y0"] + py_off + step * cy, step, units_per_px)
                cells[(cx, cy)] = c
                blur += min(c, 1.0 - c)
        # prefer the unshifted grid when it is as good
        blur += 0.01 * (abs(px_off) + abs(py_off)) / step
        return blur, cells

    # x phase first, then y phase with the best x
    best_x = min(phases, key=lambda p: score(p, 0.0)[0])
    best = min((score(best_x, p) for p in phases), key=lambda r: r[0])
    return {k for k, c in best[1].items() if c >= 0.5}


def extract(fdef):
    from fontTools.ttLib import TTFont
    src = TTFont(fdef["source"])
    upem = src["head"].unitsPerEm
    units_per_px = 4.0 if upem <= 1000 else 8.0
    font_pil = ImageFont.truetype(fdef["source"], size=int(round(upem / units_per_px)),
                                  layout_engine=ImageFont.Layout.BASIC)
    bitmaps = {}
    for ch in CHARS:
        dots = glyph_bitmap(font_pil, ch, fdef, units_per_px) if ch != " " else set()
        if dots and min(c for c, _ in dots) < 0:
            # keep every glyph inside its cell
            shift = -min(c for c, _ in dots)
            dots = {(c + shift, r) for c, r in dots}
        bitmaps[ch] = dots
    return bitmaps


def draw_dots(dots):
    """Row runs of dots as rectangles, in font units."""
    pen = TTGlyphPen(None)
    rows = {}
    for c, r in dots:
        rows.setdefault(r, []).append(c)
    for r in sorted(rows):
        cols = sorted(rows[r])
        start = prev = cols[0]
        runs = []
        for c in cols[1:]:
            if c == prev + 1:
                prev = c
                continue
            runs.append((start, prev))
            start = prev = c
        runs.append((start, prev))
        for a, b in runs:
            x0, x1 = a * UNITS_PER_PIXEL, (b + 1) * UNITS_PER_PIXEL
            y0, y1 = r * UNITS_PER_PIXEL, (r + 1) * UNITS_PER_PIXEL
            pen.moveTo((x0, y0))      # clockwise, as TrueType fills
            pen.lineTo((x0, y1))
            pen.lineTo((x1, y1))
            pen.lineTo((x1, y0))
            pen.closePath()
    return pen.glyph()


def glyph_name(ch):
    return "space" if ch == " " else "uni%04X" % ord(ch)


def build(fdef, bitmaps):
    names = [".notdef"] + [glyph_name(ch) for ch in CHARS]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord(ch): glyph_name(ch) for ch in CHARS})
    adv = fdef["advance"] * UNITS_PER_PIXEL
    glyphs = {}
    metrics = {}
    # .notdef: a hollow box
    box = set()
    for r in range(0, 9):
        for c in range(0, fdef["advance"] - 2):
            if r in (0, 8) or c in (0, fdef["advance"] - 3):
                box.add((c, r))
    glyphs[".notdef"] = draw_dots(box)
    for ch in CHARS:
        glyphs[glyph_name(ch)] = draw_dots(bitmaps[ch])
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    for name in names:
        g = glyf[name]
        lsb = g.xMin if g.numberOfContours else 0
        metrics[name] = (adv, lsb)
    fb.setupHorizontalMetrics(metrics)
    asc = fdef["ascent"] * UNITS_PER_PIXEL
    desc = -fdef["descent"] * UNITS_PER_PIXEL
    fb.setupHorizontalHeader(ascent=asc, descent=desc, lineGap=0)
    fb.setupNameTable({
        "copyright": fdef["copyright"],
        "familyName": fdef["family"],
        "styleName": "Regular",
        "uniqueFontIdentifier": fdef["family"].replace(" ", "") + "-Regular-1.0",
        "fullName": fdef["family"] + " Regular",
        "psName": fdef["family"].replace(" ", "") + "-Regular",
        "version": "Version 1.000",
        "licenseDescription": "Licensed under the " + fdef["licence_note"]
                              + "; see " + fdef["licence"] + ".",
    })
    fb.setupOS2(sTypoAscender=asc, sTypoDescender=desc, sTypoLineGap=0,
                usWinAscent=asc, usWinDescent=-desc, fsType=0,
                achVendID="QRVX", xAvgCharWidth=adv,
                sxHeight=7 * UNITS_PER_PIXEL, sCapHeight=13 * UNITS_PER_PIXEL)
    fb.setupPost(isFixedPitch=1)
    fb.setupHead(unitsPerEm=UPEM, created=0, modified=0)
    fb.font["head"].created = 0x7C259DC0       # fixed date, keeps the build repeatable
    fb.font["head"].modified = 0x7C259DC0
    path = os.path.join(OUT_DIR, fdef["out"])
    fb.save(path)
    return path


def write_licence(fdef):
    with open("/usr/share/doc/%s/copyright" % fdef["package"], encoding="utf-8") as f:
        text = f.read()
    head = (
        "%s is built from the font \"%s\" (%s) of the Debian package %s.\n"
        "It was subset to printable ASCII (U+0020..U+007E) and its glyphs were\n"
        "redrawn on a whole-pixel grid under the family name \"%s\".\n"
        "Licence of the font: %s. The Debian copyright file of the package\n"
        "follows unchanged.\n\n" % (fdef["out"], fdef["source_name"],
                                    os.path.basename(fdef["source"]), fdef["package"],
                                    fdef["family"], fdef["licence_note"]))
    with open(os.path.join(OUT_DIR, fdef["licence"]), "w", encoding="utf-8") as f:
        f.write(head + text)


# ---------------------------------------------------------------------------
# Self-check: lays text out as the editor does (4x size, glyph origins on whole
# pixels, baseline on a whole pixel, 4 x 4 blocks kept when their alpha sum
# reaches 2041) and checks that it fits its box and keeps every stroke.

def pixel_text(path, height, text, w, h):
    pil_font = ImageFont.truetype(path, size=int(round(4 * height * UPEM / _line_units(path))))
    from fontTools.ttLib import TTFont
    tt = TTFont(path)
    scale = 4.0 * height / _line_units(path)
    asc = tt["hhea"].ascent * scale
    desc = -tt["hhea"].descent * scale
    cmap = tt.getBestCmap()
    hmtx = tt["hmtx"]
    glyf = tt["glyf"]
    # layout and ink box
    x = 0.0
    placed = []
    bx0, bx1 = None, None
    for ch in text:
        name = cmap[ord(ch)]
        g = glyf[name]
        if g.numberOfContours:
            gx0, gx1 = x + g.xMin * scale, x + g.xMax * scale
            bx0 = gx0 if bx0 is None else min(bx0, gx0)
            bx1 = gx1 if bx1 is None else max(bx1, gx1)
        placed.append((ch, x))
        x += hmtx[name][0] * scale
    if bx0 is None:
        return Image.new("L", (w, h), 0), 0
    bw = bx1 - bx0
    dx = (4 * w - bw) * 0.5 - bx0
    dy = int(_round_half_away((asc + 4 * h - desc) * 0.125)) * 4
    big = Image.new("L", (4 * w, 4 * h), 0)
    d = ImageDraw.Draw(big)
    for ch, gx in placed:
        ox = int(_round_half_away((dx + gx) * 0.25)) * 4
        d.text((ox, dy), ch, font=pil_font, fill=255, anchor="ls")
    small = Image.new("L", (w, h), 0)
    bp, sp = big.load(), small.load()
    for py in range(h):
        for px in range(w):
            s = 0
            for j in range(4):
                for i in range(4):
                    s += bp[4 * px + i, 4 * py + j]
            if s >= 2041:
                sp[px, py] = 255
    return small, bw / 4.0


def _round_half_away(v):
    return float(int(v + 0.5)) if v >= 0 else -float(int(-v + 0.5))


_line_cache = {}


def _line_units(path):
    if path not in _line_cache:
        from fontTools.ttLib import TTFont
        hh = TTFont(path)["hhea"]
        _line_cache[path] = hh.ascent - hh.descent
    return _line_cache[path]


def check(paths, bitmaps_by_font):
    ok = True
    lcd, small = paths
    for path, height, samples, w, h in (
            (lcd, 20, LCD_SAMPLES, 426, 38),
            (small, 16, SMALL_SAMPLES, 50, 16),
            (small, 16, BADGE_SAMPLES, 142, 18)):
        from fontTools.ttLib import TTFont
        cmap = TTFont(path).getBestCmap()
        missing = [ch for ch in CHARS if ord(ch) not in cmap
                   or (ch != " " and not bitmaps_by_font[path][ch])]
        if missing:
            print("FAIL %s lacks %r" % (os.path.basename(path), missing))
            ok = False
        for text in samples:
            img, ink_w = pixel_text(path, height, text, w, h)
            lit = sum(1 for v in img.getdata() if v)
            bbox = img.getbbox()
            fits = ink_w <= w and bbox is not None and bbox[0] > 0 and bbox[2] < w \
                and bbox[1] > 0 and bbox[3] < h
            want = sum(len(bitmaps_by_font[path][ch]) for ch in text)
            sharp = lit == want
            print("%-4s %-10s %-36r ink %6.1f px of %3d, rows %s, dots %d/%d" % (
                "ok" if fits and sharp else "FAIL", os.path.basename(path), text,
                ink_w, w, (bbox[1], bbox[3]) if bbox else None, lit, want))
            ok = ok and fits and sharp
    return ok


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    paths = []
    bitmaps_by_font = {}
    for fdef in FONTS:
        bitmaps = extract(fdef)
        path = build(fdef, bitmaps)
        write_licence(fdef)
        paths.append(path)
        bitmaps_by_font[path] = bitmaps
        print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))
    if "--no-check" not in sys.argv and not check(paths, bitmaps_by_font):
        sys.exit(1)


if __name__ == "__main__":
    main()
