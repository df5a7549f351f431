#!/usr/bin/env python3
"""Writes the engine's master palette as a RIFF palette file.

The data build copies data/nes_palette_w_trans.pal into the runtime folder.
Run this again after changing the colours:

    tools/palette/make_master_palette.py data/nes_palette_w_trans.pal

56 colours in 4 rows of 14 columns, stored as the first 14 entries of each
row of 16 in a 256-entry table. Row 0 is the darkest and row 3 the palest,
so fading a colour moves it towards row 0. Column 0 holds the greys, columns
1 to 12 a wheel of twelve hues, column 13 black (what every colour fades to),
a near black, a skin tone and the one see-through colour (alpha 0). Channel
values are multiples of 4, as a small console's colour generator would give,
and no two colours share their red, green and blue.
"""
import colorsys
import struct
import sys

COLUMNS, ROWS, STRIDE, ENTRIES = 14, 4, 16, 256

# Twelve hues in degrees: reds through yellows, greens, blues and purples.
HUES = [0, 20, 38, 55, 80, 120, 155, 185, 205, 230, 265, 305]
# (saturation, value) per row, darkest first.
ROW_TONES = [(1.0, 0.42), (0.92, 0.68), (0.72, 0.94), (0.34, 1.0)]
GREYS = [84, 140, 196, 252]
SPECIALS = [(0, 0, 0, 255), (24, 24, 32, 255), (252, 208, 168, 255), (0, 64, 64, 0)]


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
    data = struct.pack("<Hh", 0x0300, ENTRIES) + b"".join(struct.pack("4B", *e) for e in table)
    chunk = b"data" + struct.pack("<I", len(data)) + data
    body = b"PAL " + chunk
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_master_palette.py <output.pal>")
    write(sys.argv[1])
