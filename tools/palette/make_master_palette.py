#!/usr/bin/env python3
"""Writes the engine's master palette as a RIFF palette file, and the game's
five palette-fade tables from the same colours.

The data build runs this, copies nes_palette_w_trans.pal into the runtime
folder and converts the tables; edit the colours here and build:

    tools/palette/make_master_palette.py <out>/nes_palette_w_trans.pal [<out folder>]

With a folder, it also writes FadePal0.dds.tga .. FadePal4.dds.tga there:
colour cubes of 32 steps per axis laid out 1024 x 32 (pixel (x, y) stands
for red level x mod 32, blue level x div 32, green level y, a level k being
the 8-bit value trunc(k 255 / 31)), 24-bit run-length TGA, top row first.
Table 0 leaves every colour as it is; table n takes each cell to its nearest
visible palette colour and moves that n rows towards row 0, past row 0 to
black (row 0, column 13), as sprite sub-palettes fade; so table 4 is black.

56 colours in 4 rows of 14 columns, stored as the first 14 entries of each
row of 16 in a 256-entry table. Row 0 is the darkest and row 3 the palest,
so fading a colour moves it towards row 0. Column 0 holds the greys, columns
1 to 12 a wheel of twelve hues, column 13 black (what every colour fades to),
a near black, a skin tone and the one see-through colour (alpha 0), which
hides a sprite's slot recoloured with it. Channel values are multiples of 4,
as a small console's colour generator would give, and no two colours share
their red, green and blue.

Entry 255, outside the 56, is the magenta mask (alpha 0) that tile sheets
draw their empty pixels with: the world effect leaves out texels of that
colour. Being no palette colour, it takes no part in the fades or in the
CRT chain's nearest-colour cube.

The twelve hues are those the CRT picture chain's palette generator gives
the same columns at its default tint (blue first, round through purple, red,
orange, yellow and green), so a colour snapped to this palette shows with
the hue it was drawn in. HUES below is computed from the generator's
formulas; change them together.
"""
import colorsys
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from outputfile import commit_outputs, write_output  # noqa: E402
from usage import take_arguments  # noqa: E402

COLUMNS, ROWS, STRIDE, ENTRIES = 14, 4, 16, 256

# The generator's default tint, I and Q scalars and its YIQ to RGB matrix.
GENERATOR_TINT = 2 * math.pi - 1.1
GENERATOR_I, GENERATOR_Q = 1.75, 1.0
YIQ_TO_RGB = [(0.9563, 0.621), (-0.2721, -0.6474), (-1.107, 1.7046)]


def generator_hue(column):
    """HSV hue in degrees of the generator's column 1..12: the hue of its
    chroma direction (adding grey or scaling keeps the hue)."""
    theta = GENERATOR_TINT + (column - 1) * math.pi / 6
    i, q = GENERATOR_I * math.sin(theta), GENERATOR_Q * math.cos(theta)
    m = math.hypot(i, q)
    chroma = [a * i / m + b * q / m for a, b in YIQ_TO_RGB]
    low = min(chroma)
    span = max(chroma) - low
    rgb = [(c - low) / span for c in chroma]
    return colorsys.rgb_to_hsv(*rgb)[0] * 360.0


# Twelve hues in whole degrees, column 1 first: blues, purples, reds,
# oranges, yellows, greens and back to cyan.
HUES = [round(generator_hue(k)) % 360 for k in range(1, 13)]
# (saturation, value) per row, darkest first.
ROW_TONES = [(1.0, 0.42), (0.92, 0.68), (0.72, 0.94), (0.34, 1.0)]
GREYS = [84, 140, 196, 252]
SPECIALS = [(0, 0, 0, 255), (24, 24, 32, 255), (252, 208, 168, 255), (0, 64, 64, 0)]
MASK_ENTRY, MASK = 255, (255, 0, 255, 0)


def quantise(v):
    return min(252, int(round(v * 255 / 4.0)) * 4)


def colours():
    rows = []
    for r in range(ROWS):
        row = [(GREYS[r], GREYS[r], GREYS[r], 255)]
        s, v = ROW_TONES[r]
        for hue in HUES:
            red, green, blue = colorsys.hsv_to_rgb(hue / 360.0, s, v)
            row.append((quantise(red), quantise(green), quantise(blue), 255))
        row.append(SPECIALS[r])
        rows.append(row)
    flat = [c[:3] for row in rows for c in row]
    if len(set(flat)) != len(flat):
        raise SystemExit("two palette colours share red, green and blue")
    return rows


def write(path):
    table = [(0, 0, 0, 0)] * ENTRIES
    for r, row in enumerate(colours()):
        for c, colour in enumerate(row):
            table[r * STRIDE + c] = colour
    table[MASK_ENTRY] = MASK
    data = struct.pack("<Hh", 0x0300, ENTRIES) + b"".join(struct.pack("4B", *e) for e in table)
    chunk = b"data" + struct.pack("<I", len(data)) + data
    body = b"PAL " + chunk
    write_output(path, b"RIFF" + struct.pack("<I", len(body)) + body)


CUBE = 32
FADE_TABLES = 5


def level(k):
    return k * 255 // (CUBE - 1)


def nearest_visible(rows):
    """For every cell of the cube, the (row, column) of its nearest visible
    palette colour by squared distance, the first in row order on a tie;
    keyed by (red level, green level, blue level)."""
    visible = [(r, c) for r in range(ROWS) for c in range(COLUMNS) if rows[r][c][3] != 0]
    levels = [level(k) for k in range(CUBE)]
    # Per colour and channel, the squared distance to every level: a cell's
    # distance is then three lookups.
    square = [[[(rows[r][c][ch] - v) ** 2 for v in levels] for ch in range(3)] for r, c in visible]
    nearest = {}
    for g in range(CUBE):
        for b in range(CUBE):
            partial = [sq[1][g] + sq[2][b] for sq in square]
            for r in range(CUBE):
                best, best_distance = 0, None
                for i, sq in enumerate(square):
                    d = sq[0][r] + partial[i]
                    if best_distance is None or d < best_distance:
                        best, best_distance = i, d
                nearest[(r, g, b)] = visible[best]
    return nearest


def fade_table(rows, shift, nearest):
    def shifted(r, c):
        if r - shift < 0:
            return rows[0][COLUMNS - 1][:3]
        return rows[r - shift][c][:3]

    pixels = []
    for g in range(CUBE):
        row = []
        for x in range(CUBE * CUBE):
            if shift == 0:
                row.append((level(x % CUBE), level(g), level(x // CUBE)))
            else:
                row.append(shifted(*nearest[(x % CUBE, g, x // CUBE)]))
        pixels.append(row)
    return pixels


def write_rle_tga(path, pixels):
    width, height = len(pixels[0]), len(pixels)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    body = bytearray()
    for row in pixels:  # packets never cross a row
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 128 and row[x + run] == row[x]:
                run += 1
            if run > 1:
                r, g, b = row[x]
                body += bytes((0x80 | (run - 1), b, g, r))
                x += run
                continue
            start = x
            while x < width and x - start < 128 and (x + 1 >= width or row[x + 1] != row[x]):
                x += 1
            body.append(x - start - 1)
            for r, g, b in row[start:x]:
                body += bytes((b, g, r))
    write_output(path, header + bytes(body))


if __name__ == "__main__":
    words = take_arguments("usage: make_master_palette.py <output.pal> [<out folder>]", [1, 2])
    write(words[0])
    if len(words) == 2:
        rows = colours()
        nearest = nearest_visible(rows)
        for n in range(FADE_TABLES):
            write_rle_tga(os.path.join(words[1], "FadePal%d.dds.tga" % n), fade_table(rows, n, nearest))
    commit_outputs()
