#!/usr/bin/python3
"""Generates the engine's two built-in faces.

  vexlor-core/src/raster/glyphs_data.cpp  the outline font (GLYPHS, CONTOUR_ENDS, POINTS)
  vexlor-core/src/raster/bitmap_5x7.cpp   the 5 x 7 bitmap face (BITMAP_5X7, BITMAP_DESCENDERS)
  vexlor-core/data/DejaVu-LICENSE  the licence of the font the outlines come from

The outlines are converted from DejaVu Sans Mono (Debian package
fonts-dejavu-core). TrueType outlines are quadratic with on/off-curve points,
the same form the engine stores, so the conversion is a change of units:

  * y grows upward with the baseline at 0 in both;
  * the cap height (1493 of 2048 units) becomes 800 units and the glyph is
    centred in the 700-unit advance;
  * glyphs wider than x 23..677 are narrowed about the centre, and descenders
    deeper than -216 are shortened (only the part below the baseline moves);
  * strokes are thickened slightly (EMBOLDEN below);
  * the hyphen, minus, en dash, bar, low line, 'H' and full stop use fixed
    shapes, and the colon, semicolon and middle dot reuse the full stop's
    round dot.

The bitmap face is drawn below as 7 rows of 5 pixels per character, and two
rows more under the baseline for the letters with descenders.

Run with Debian's python3 (needs python3-fonttools):
    /usr/bin/python3 tools/gen_glyphs.py
or, for the bitmap face alone (no fontTools needed):
    /usr/bin/python3 tools/gen_glyphs.py --bitmap
"""

import os
import shutil
import sys

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
LICENSE = "/usr/share/doc/fonts-dejavu-core/copyright"

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_OUTLINE = os.path.join(ROOT, "vexlor-core", "src", "raster", "glyphs_data.cpp")
OUT_BITMAP = os.path.join(ROOT, "vexlor-core", "src", "raster", "bitmap_5x7.cpp")
OUT_LICENSE = os.path.join(ROOT, "vexlor-core", "data", "DejaVu-LICENSE")

CAP = 800
ADVANCE = 700
X_MIN, X_MAX = 23, 677
Y_MIN, Y_MAX = -216, 920

# Glyph order: U+0020..U+007E, then the four extra characters.
CHARS = [chr(c) for c in range(0x20, 0x7F)] + ["\u2013", "\u00b7", "\u00d7", "\u2212"]


def box(x0, y0, x1, y1):
    """A rectangle as one contour of four on-curve points, clockwise (y up)."""
    return [[(x0, y0, 1), (x0, y1, 1), (x1, y1, 1), (x1, y0, 1)]]


def round_dot(cx, cy):
    """The full stop's dot centred at (cx, cy): four on-curve points, two
    control points between each pair, clockwise (y up)."""
    pts = [(0, -96, 1), (-44, -96, 0), (-92, -46, 0),
           (-92, 0, 1), (-92, 49, 0), (-44, 95, 0),
           (0, 95, 1), (44, 95, 0), (92, 49, 0),
           (92, 0, 1), (92, -46, 0), (44, -96, 0)]
    return [[(cx + x, cy + y, on) for (x, y, on) in pts]]


FULL_STOP = round_dot(350, 88)
assert FULL_STOP[0][:3] == [(350, -8, 1), (306, -8, 0), (258, 42, 0)]
assert [p[:2] for p in FULL_STOP[0] if p[2]] == [(350, -8), (258, 88), (350, 183), (442, 88)]

HYPHEN = box(67, 300, 633, 400)

FIXED = {
    "-": HYPHEN,
    "\u2212": HYPHEN,
    "\u2013": box(68, 300, 632, 400),
    "|": [[(303, -60, 1), (303, 860, 1), (397, 860, 1), (397, -60, 1)]],
    "H": [[(93, 0, 1), (93, 800, 1), (207, 800, 1), (207, 457, 1), (493, 457, 1),
           (493, 800, 1), (607, 800, 1), (607, 0, 1), (493, 0, 1), (493, 349, 1),
           (207, 349, 1), (207, 0, 1)]],
    ".": FULL_STOP,
    # DejaVu's low line is too thin to survive at small sizes.
    "_": box(23, -206, 677, -110),
    ":": round_dot(350, 488) + FULL_STOP,
    "\u00b7": round_dot(350, 381),
}


# Extra stroke weight per side, in font units. DejaVu's lower-case stems are
# about 98 units; a little more weight keeps them two pixels wide at text scale
# 2, where pixels are written only when at least half covered, and matches the
# 114-unit stems of the fixed 'H'.
EMBOLDEN = 7.0


def embolden(pts, ends, strength):
    """Moves every point outward from the ink by `strength` along the bisector
    of its two neighbouring edges' normals (control points included). TrueType
    draws outer contours clockwise and holes counter-clockwise (y up), so the
    left normal of the walking direction always points away from the ink."""
    out = []
    start = 0
    for end in ends:
        contour = pts[start:end + 1]
        start = end + 1
        n = len(contour)
        for i, (x, y, on) in enumerate(contour):
            def direction(step):
                for j in range(1, n):
                    qx, qy, _ = contour[(i + step * j) % n]
                    dx, dy = (x - qx, y - qy) if step < 0 else (qx - x, qy - y)
                    length = (dx * dx + dy * dy) ** 0.5
                    if length > 1e-9:
                        return dx / length, dy / length
                return None
            d1, d2 = direction(-1), direction(1)
            if d1 is None or d2 is None:
                out.append((x, y, on))
                continue
            n1 = (-d1[1], d1[0])
            n2 = (-d2[1], d2[0])
            denom = 1.0 + n1[0] * n2[0] + n1[1] * n2[1]
            if denom < 0.25:  # a sharp spike: do not shoot the point far away
                denom = 0.25
            out.append((x + strength * (n1[0] + n2[0]) / denom, y + strength * (n1[1] + n2[1]) / denom, on))
    return out


def convert(font, ch):
    """Contours of one character in engine units, fitted to the bounds."""
    glyf = font["glyf"]
    name = font.getBestCmap()[ord(ch)]
    g = glyf[name]
    if g.numberOfContours == 0:
        return []
    coords, ends, flags = g.getCoordinates(glyf)
    upm_cap = 1493.0  # DejaVu Sans Mono's cap height ('H' top)
    adv = font["hmtx"][name][0]
    k = CAP / upm_cap
    off = (ADVANCE - adv * k) / 2.0
    pts = [(x * k + off, y * k, fl & 1) for (x, y), fl in zip(coords, flags)]
    pts = embolden(pts, ends, EMBOLDEN)

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    c = ADVANCE / 2.0
    sx = 1.0
    if min(xs) < X_MIN:
        sx = min(sx, (c - X_MIN) / (c - min(xs)))
    if max(xs) > X_MAX:
        sx = min(sx, (X_MAX - c) / (max(xs) - c))
    below = 1.0 if min(ys) >= Y_MIN else Y_MIN / min(ys)
    above = 1.0 if max(ys) <= Y_MAX else Y_MAX / max(ys)

    def fit(p):
        x, y, on = p
        x = c + (x - c) * sx
        y = y * (below if y < 0 else above)
        x = min(max(round(x), X_MIN), X_MAX)
        y = min(max(round(y), Y_MIN), Y_MAX)
        return (x, y, on)

    contours = []
    start = 0
    for end in ends:
        contour = [fit(p) for p in pts[start:end + 1]]
        start = end + 1
        # Rounding can make neighbours coincide; a repeated point adds nothing.
        dedup = []
        for p in contour:
            if dedup and dedup[-1] == p:
                continue
            dedup.append(p)
        while len(dedup) > 1 and dedup[0] == dedup[-1]:
            dedup.pop()
        if dedup:
            contours.append(dedup)
    return contours


def semicolon(font):
    """';': the colon's upper round dot over DejaVu's comma."""
    return round_dot(350, 488) + convert(font, ",")


# ---------------------------------------------------------------------------
# The 5 x 7 bitmap face: 7 rows of 5 pixels, '#' set. Rows 0-6 from the top;
# capitals and digits fill all 7 rows. Lower case letters start at row 2 (the
# x-height; ascenders and the dots of i and j reach up to row 0) and stand on
# row 6, the baseline. g, j, p, q and y have bodies as tall as the other lower
# case letters and descenders in rows 7 and 8, below the baseline (text rows
# leave at least three free rows under a line): hanging below the line is
# what tells p from P and g and q from 9 at this size. l ends in a foot to the
# right, unlike 1 and I.

BITMAP = {
    " ": ".....|.....|.....|.....|.....|.....|.....",
    "!": "..#..|..#..|..#..|..#..|..#..|.....|..#..",
    '"': ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....",
    "#": ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.",
    "$": "..#..|.####|#.#..|.###.|..#.#|####.|..#..",
    "%": "##...|##..#|...#.|..#..|.#...|#..##|...##",
    "&": ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#",
    "'": "..#..|..#..|..#..|.....|.....|.....|.....",
    "(": "...#.|..#..|.#...|.#...|.#...|..#..|...#.",
    ")": ".#...|..#..|...#.|...#.|...#.|..#..|.#...",
    "*": ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....",
    "+": ".....|..#..|..#..|#####|..#..|..#..|.....",
    ",": ".....|.....|.....|.....|.##..|..#..|.#...",
    "-": ".....|.....|.....|#####|.....|.....|.....",
    ".": ".....|.....|.....|.....|.....|.##..|.##..",
    "/": ".....|....#|...#.|..#..|.#...|#....|.....",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",
    "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####",
    "3": ".###.|#...#|....#|..##.|....#|#...#|.###.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",
    "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": "..##.|.#...|#....|####.|#...#|#...#|.###.",
    "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.",
    "9": ".###.|#...#|#...#|.####|....#|...#.|.##..",
    ":": ".....|.##..|.##..|.....|.##..|.##..|.....",
    ";": ".....|.##..|.##..|.....|.##..|..#..|.#...",
    "<": "...#.|..#..|.#...|#....|.#...|..#..|...#.",
    "=": ".....|.....|#####|.....|#####|.....|.....",
    ">": ".#...|..#..|...#.|....#|...#.|..#..|.#...",
    "?": ".###.|#...#|....#|...#.|..#..|.....|..#..",
    "@": ".###.|#...#|#.###|#.#.#|#.###|#....|.###.",
    "A": ".###.|#...#|#...#|#...#|#####|#...#|#...#",
    "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.",
    "D": "####.|#...#|#...#|#...#|#...#|#...#|####.",
    "E": "#####|#....|#....|####.|#....|#....|#####",
    "F": "#####|#....|#....|####.|#....|#....|#....",
    "G": ".###.|#...#|#....|#.###|#...#|#...#|.####",
    "H": "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    "I": ".###.|..#..|..#..|..#..|..#..|..#..|.###.",
    "J": "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    "K": "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",
    "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    "N": "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    "P": "####.|#...#|#...#|####.|#....|#....|#....",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "S": ".####|#....|#....|.###.|....#|....#|####.",
    "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    "V": "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    "W": "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",
    "X": "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    "Y": "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",
    "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "[": ".###.|.#...|.#...|.#...|.#...|.#...|.###.",
    "\\": ".....|#....|.#...|..#..|...#.|....#|.....",
    "]": ".###.|...#.|...#.|...#.|...#.|...#.|.###.",
    "^": "..#..|.#.#.|#...#|.....|.....|.....|.....",
    "_": ".....|.....|.....|.....|.....|.....|#####",
    "`": ".#...|..#..|...#.|.....|.....|.....|.....",
    "a": ".....|.....|.###.|....#|.####|#...#|.####",
    "b": "#....|#....|#.##.|##..#|#...#|#...#|####.",
    "c": ".....|.....|.###.|#....|#....|#...#|.###.",
    "d": "....#|....#|.##.#|#..##|#...#|#...#|.####",
    "e": ".....|.....|.###.|#...#|#####|#....|.###.",
    "f": "..##.|.#..#|.#...|###..|.#...|.#...|.#...",
    "g": ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###.",
    "h": "#....|#....|#.##.|##..#|#...#|#...#|#...#",
    "i": "..#..|.....|.##..|..#..|..#..|..#..|.###.",
    "j": "...#.|.....|..##.|...#.|...#.|...#.|...#.|#..#.|.##..",
    "k": "#....|#....|#..#.|#.#..|##...|#.#..|#..#.",
    "l": ".##..|..#..|..#..|..#..|..#..|..#..|...##",
    "m": ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#",
    "n": ".....|.....|#.##.|##..#|#...#|#...#|#...#",
    "o": ".....|.....|.###.|#...#|#...#|#...#|.###.",
    "p": ".....|.....|####.|#...#|#...#|#...#|####.|#....|#....",
    "q": ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#",
    "r": ".....|.....|#.##.|##..#|#....|#....|#....",
    "s": ".....|.....|.####|#....|.###.|....#|####.",
    "t": ".#...|.#...|###..|.#...|.#...|.#..#|..##.",
    "u": ".....|.....|#...#|#...#|#...#|#..##|.##.#",
    "v": ".....|.....|#...#|#...#|#...#|.#.#.|..#..",
    "w": ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.",
    "x": ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#",
    "y": ".....|.....|#...#|#...#|#...#|#...#|.####|....#|.###.",
    "z": ".....|.....|#####|...#.|..#..|.#...|#####",
    "{": "...#.|..#..|..#..|.#...|..#..|..#..|...#.",
    "|": "..#..|..#..|..#..|..#..|..#..|..#..|..#..",
    "}": ".#...|..#..|..#..|...#.|..#..|..#..|.#...",
    "~": ".....|.....|.#...|#.#.#|...#.|.....|.....",
}

# Fixed column bytes that the bitmap face must keep.
BITMAP_FIXED = {
    " ": [0x00, 0x00, 0x00, 0x00, 0x00],
    "A": [0x7E, 0x11, 0x11, 0x11, 0x7E],
    "a": [0x20, 0x54, 0x54, 0x54, 0x78],
    "0": [0x3E, 0x51, 0x49, 0x45, 0x3E],
    ":": [0x00, 0x36, 0x36, 0x00, 0x00],
    "-": [0x08, 0x08, 0x08, 0x08, 0x08],
    "_": [0x40, 0x40, 0x40, 0x40, 0x40],
    "|": [0x00, 0x00, 0x7F, 0x00, 0x00],
}


# The letters drawn with two more rows, under the baseline.
DESCENDERS = "gjpqy"


def bitmap_rows(ch):
    rows = BITMAP[ch].split("|")
    height = 9 if ch in DESCENDERS else 7
    if len(rows) != height or any(len(r) != 5 or set(r) - set(".#") for r in rows):
        sys.exit(f"bitmap for {ch!r} is not {height} rows of 5 pixels")
    if ch in DESCENDERS and "#" not in rows[7] + rows[8]:
        sys.exit(f"bitmap for {ch!r} has no descender")
    return rows


def column_bytes(rows, first, count):
    """Bit k of column c's byte is row first + k."""
    cols = []
    for c in range(5):
        byte = 0
        for k in range(count):
            if first + k < len(rows) and rows[first + k][c] == "#":
                byte |= 1 << k
        cols.append(byte)
    return cols


def bitmap_columns(ch):
    return column_bytes(bitmap_rows(ch), 0, 7)


def descender_columns(ch):
    return column_bytes(bitmap_rows(ch), 7, 2)


def c_char_comment(ch):
    cp = ord(ch)
    if 0x20 < cp < 0x7F and ch not in "\\":
        return f"'{ch}'"
    return f"U+{cp:04X}"


def write_outline(font):
    glyphs = []
    contour_ends = []
    points = []
    rows = []
    for ch in CHARS:
        if ch in FIXED:
            contours = FIXED[ch]
        elif ch == ";":
            contours = semicolon(font)
        else:
            contours = convert(font, ch)
        first_point = len(points)
        first_contour = len(contour_ends)
        n = 0
        for contour in contours:
            n += len(contour)
            contour_ends.append(n)
            points.extend(contour)
        glyphs.append((first_point, first_contour, len(contours)))
        rows.append((ch, first_point, len(points)))
        for x, y, _ in points[first_point:]:
            assert X_MIN <= x <= X_MAX and Y_MIN <= y <= Y_MAX, ch
    assert len(glyphs) == 99
    assert len(points) < 65536 and len(contour_ends) < 65536

    out = []
    out.append("// Generated by tools/gen_glyphs.py from DejaVu Sans Mono; do not edit by hand.")
    out.append("// The outlines are derived from the DejaVu fonts (Bitstream Vera licence with")
    out.append("// public-domain DejaVu changes): see vexlor-core/data/DejaVu-LICENSE.")
    out.append("// Units: cap height 800, advance 700, y up from the baseline.")
    out.append(f"// {len(glyphs)} glyphs, {len(contour_ends)} contours, {len(points)} points, "
               f"{sum(1 for p in points if not p[2])} control points.")
    out.append('#include "vexlor_core/glyphs.hpp"')
    out.append("")
    out.append("namespace vexlor_core::glyphs {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append(f"constexpr std::uint16_t CONTOUR_ENDS_DATA[{len(contour_ends)}] = {{")
    for i, (first_point, first_contour, n) in enumerate(glyphs):
        if n == 0:
            continue
        ends = ", ".join(str(e) for e in contour_ends[first_contour:first_contour + n])
        out.append(f"    {ends},  // {c_char_comment(CHARS[i])}")
    out.append("};")
    out.append("")
    out.append(f"constexpr GlyphPoint POINTS_DATA[{len(points)}] = {{")
    for ch, a, b in rows:
        if a == b:
            continue
        out.append(f"    // {c_char_comment(ch)}")
        line = "   "
        for x, y, on in points[a:b]:
            item = f" {{{x}, {y}, {on}}},"
            if len(line) + len(item) > 100:
                out.append(line)
                line = "   "
            line += item
        out.append(line)
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("constinit const std::array<Glyph, GLYPH_COUNT> GLYPHS = {{")
    for i, (fp, fc, n) in enumerate(glyphs):
        out.append(f"    {{{fp}, {fc}, {n}}},  // {i}: {c_char_comment(CHARS[i])}")
    out.append("}};")
    out.append("")
    out.append("constinit const std::span<const std::uint16_t> CONTOUR_ENDS{CONTOUR_ENDS_DATA};")
    out.append("constinit const std::span<const GlyphPoint> POINTS{POINTS_DATA};")
    out.append("")
    out.append("}  // namespace vexlor_core::glyphs")
    with open(OUT_OUTLINE, "w") as f:
        f.write("\n".join(out) + "\n")
    return len(contour_ends), len(points)


def write_bitmap():
    out = []
    out.append("// Generated by tools/gen_glyphs.py (the pictures are drawn there); do not edit by hand.")
    out.append("// One entry per character U+0020..U+007E: five column bytes, left to right;")
    out.append("// bit k of a byte is row k from the top (BITMAP_5X7), or row 7 + k, under the")
    out.append("// baseline (BITMAP_DESCENDERS).")
    out.append('#include "vexlor_core/font.hpp"')
    out.append("")
    out.append("namespace vexlor_core::font {")
    out.append("")
    out.append("constinit const std::array<std::array<std::uint8_t, 5>, 95> BITMAP_5X7 = {{")
    for cp in range(0x20, 0x7F):
        ch = chr(cp)
        cols = bitmap_columns(ch)
        if ch in BITMAP_FIXED and cols != BITMAP_FIXED[ch]:
            sys.exit(f"bitmap for {ch!r} must be {BITMAP_FIXED[ch]}, drawn as {cols}")
        body = ", ".join(f"0x{c:02X}" for c in cols)
        out.append(f"    {{{body}}},  // {c_char_comment(ch)}")
    out.append("}};")
    out.append("")
    out.append("constinit const std::array<std::array<std::uint8_t, 5>, 95> BITMAP_DESCENDERS = {{")
    for cp in range(0x20, 0x7F):
        ch = chr(cp)
        body = ", ".join(f"0x{c:02X}" for c in descender_columns(ch))
        out.append(f"    {{{body}}},  // {c_char_comment(ch)}")
    out.append("}};")
    out.append("")
    out.append("}  // namespace vexlor_core::font")
    with open(OUT_BITMAP, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_bitmap()
    if sys.argv[1:] == ["--bitmap"]:
        print(f"wrote {OUT_BITMAP}")
        return
    from fontTools.ttLib import TTFont

    font = TTFont(FONT)
    contours, points = write_outline(font)
    os.makedirs(os.path.dirname(OUT_LICENSE), exist_ok=True)
    shutil.copyfile(LICENSE, OUT_LICENSE)
    print(f"wrote {OUT_OUTLINE} ({contours} contours, {points} points), {OUT_BITMAP}, {OUT_LICENSE}")


if __name__ == "__main__":
    main()
