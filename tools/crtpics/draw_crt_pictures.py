#!/usr/bin/env python3
"""Draws the fixed pictures of the CRT simulation and the camera effects.

    tools/crtpics/draw_crt_pictures.py <out folder>

writes into that folder (the data build runs it; edit the drawings here)

- ntschack.bmp: the colour subcarrier's phase at the pixels of the game
  frame, as the composite pass encodes and decodes the signal. A console
  pixel lasts two thirds of a subcarrier cycle and each line starts a third
  of a cycle later, so the phase steps through three values, (2x + y) mod 3,
  in a diagonal pattern that repeats every 3 pixels and 3 lines: the picture
  is that 3 x 3 tile, which the pass repeats over the frame. Red holds the
  phase of one field and green that of the next, which starts a third of a
  cycle on ((2x + y + 1) mod 3); the pass blends the two fields. A phase p
  is stored as 85 p (0, 85 or 170); blue is 0. A 24-bit BMP.

- scanlines_tall_crt_wide.mips.dds.tga: one tile of the tube's mask, which
  the screen repeats once per game line and once per two game pixels (the
  data build makes a mipmapped .dds of it). Its alpha is the beam's profile
  down a line: lit in the upper half, dark in the lower half, so any
  sampling of a line meets both. Its colour is an aperture grille: three
  stripes per game pixel, each a little stronger in red, green or blue.
  6 x 8 pixels, 32-bit TGA, top row first.

- filmgrain.dds.tga: the film grain the camera effects tile over the screen,
  one texel a screen pixel. Grey noise about mid-grey (the effect takes 0.5
  away), each texel the sum of four draws of a seeded xorshift generator so
  the grain clusters about the middle like real grain; the same seed always
  draws the same picture. 128 x 128 pixels, 32-bit TGA, opaque.

- crttuner_back.bmp: the tuner's plate, shown on the game frame while the
  CRT options are tuned: a dark panel in a light frame with a grid of thin
  lines every 8 pixels and a cross through the middle, over which the ball
  runs. 64 x 128 pixels, 24-bit BMP.

- crttuner_ball.bmp: the ball, a light disc with a darker rim on magenta,
  the palette's see-through colour, which the tuner effect does not draw.
  16 x 16 pixels, 24-bit BMP.

- blank.bmp: what the world's tile atlas and sub-palette atlas show until a
  map and a campaign are loaded: one opaque black pixel, 24-bit BMP.

- crtref.bmp: the test card the CRT reference shows over the whole frame
  while the simulation is tuned: the 256 x 240 game frame with a one-pixel
  white border, a grid every 16 pixels, a circle touching the top and
  bottom (round only at the right pixel aspect), a row of eight colour
  bars and a grey ramp of sixteen steps, so geometry, overscan, bleed and
  levels can be judged at once. 24-bit BMP.

- ntsc.pal: the master palette as the reference compares it: its 4 rows of
  14 colours as swatches of 18 x 60 pixels on the 256 x 240 frame, row 0 at
  the top, black around them. A 24-bit BMP despite its name; the reference
  shows it instead of the test card whenever it is there.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_bmp, write_tga  # noqa: E402
from usage import take_arguments  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "palette"))
import make_master_palette  # noqa: E402

TILE = 3
MASK_W, MASK_H = 6, 8
# Each stripe passes its own primary whole and the other two a little dimmed.
STRIPE_OTHER = 224


def phase(x, y, field):
    return (2 * x + y + field) % 3


def ntsc_hack():
    rows = []
    for y in range(TILE):
        rows.append([(85 * phase(x, y, 0), 85 * phase(x, y, 1), 0) for x in range(TILE)])
    return rows


def scanline_mask():
    rows = []
    for y in range(MASK_H):
        beam = 255 if y < MASK_H // 2 else 0
        row = []
        for x in range(MASK_W):
            stripe = x % 3
            colour = [STRIPE_OTHER] * 3
            colour[stripe] = 255
            row.append((colour[0], colour[1], colour[2], beam))
        rows.append(row)
    return rows


GRAIN_SIZE = 128
GRAIN_SEED = 0x5EED1E55


def film_grain():
    state = GRAIN_SEED

    def draw():
        nonlocal state
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        return state & 0xFF

    rows = []
    for _ in range(GRAIN_SIZE):
        row = []
        for _ in range(GRAIN_SIZE):
            grey = (draw() + draw() + draw() + draw() + 2) // 4
            row.append((grey, grey, grey, 255))
        rows.append(row)
    return rows


TUNER_W, TUNER_H = 64, 128
BALL = 16
PANEL, FRAME, GRID = (24, 24, 32), (196, 196, 196), (84, 84, 96)
BALL_FACE, BALL_RIM, SEE_THROUGH = (252, 252, 252), (140, 140, 140), (255, 0, 255)


def tuner_back():
    rows = []
    for y in range(TUNER_H):
        row = []
        for x in range(TUNER_W):
            edge = x < 2 or y < 2 or x >= TUNER_W - 2 or y >= TUNER_H - 2
            middle = x in (TUNER_W // 2 - 1, TUNER_W // 2) or y in (TUNER_H // 2 - 1, TUNER_H // 2)
            grid = x % 8 == 0 or y % 8 == 0
            row.append(FRAME if edge or middle else GRID if grid else PANEL)
        rows.append(row)
    return rows


def tuner_ball():
    rows = []
    centre = (BALL - 1) / 2.0
    for y in range(BALL):
        row = []
        for x in range(BALL):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            row.append(BALL_FACE if d < 5.5 else BALL_RIM if d < 7.5 else SEE_THROUGH)
        rows.append(row)
    return rows


FRAME_W, FRAME_H = 256, 240
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0), (0, 0, 255),
        (0, 0, 0)]


def test_card():
    rows = []
    cx, cy, radius = FRAME_W / 2.0 - 0.5, FRAME_H / 2.0 - 0.5, FRAME_H / 2.0 - 1
    for y in range(FRAME_H):
        row = []
        for x in range(FRAME_W):
            border = x == 0 or y == 0 or x == FRAME_W - 1 or y == FRAME_H - 1
            grid = x % 16 == 0 or y % 16 == 0
            ring = abs(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - radius) < 0.75
            colour = (40, 40, 48)
            if 96 <= y < 128:
                colour = BARS[x * len(BARS) // FRAME_W]
            elif 128 <= y < 144:
                level = (x * 16 // FRAME_W) * 17
                colour = (level, level, level)
            elif grid:
                colour = (120, 120, 128)
            if ring:
                colour = WHITE
            if border:
                colour = WHITE
            row.append(colour)
        rows.append(row)
    return rows


SWATCH_W, SWATCH_H = 18, 60


def palette_card():
    palette = make_master_palette.colours()
    left = (FRAME_W - SWATCH_W * len(palette[0])) // 2
    rows = []
    for y in range(FRAME_H):
        row = []
        for x in range(FRAME_W):
            column, line = (x - left) // SWATCH_W, y // SWATCH_H
            inside = x >= left and 0 <= column < len(palette[0]) and line < len(palette)
            row.append(palette[line][column][:3] if inside else BLACK)
        rows.append(row)
    return rows


if __name__ == "__main__":
    (folder,) = take_arguments("usage: draw_crt_pictures.py <out folder>", [1])
    write_bmp(os.path.join(folder, "ntschack.bmp"), ntsc_hack())
    write_tga(os.path.join(folder, "scanlines_tall_crt_wide.mips.dds.tga"), scanline_mask())
    write_tga(os.path.join(folder, "filmgrain.dds.tga"), film_grain())
    write_bmp(os.path.join(folder, "crttuner_back.bmp"), tuner_back())
    write_bmp(os.path.join(folder, "crttuner_ball.bmp"), tuner_ball())
    write_bmp(os.path.join(folder, "blank.bmp"), [[BLACK]])
    write_bmp(os.path.join(folder, "crtref.bmp"), test_card())
    write_bmp(os.path.join(folder, "ntsc.pal"), palette_card())
    commit_outputs()
