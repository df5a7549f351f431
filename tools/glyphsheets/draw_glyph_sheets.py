#!/usr/bin/env python3
"""Draws the engine's interface sheets as 32-bit TGA pictures.

The data build runs this and turns each <name>.dds.tga into <name>.dds with
ddsconv; edit a drawing here and build:

    tools/glyphsheets/draw_glyph_sheets.py <out folder>

It writes:
  xbox_dxt5.dds.tga, ps_dxt5.dds.tga, gen_dxt5.dds.tga
      controller buttons, 4 cells across and 8 down, 16 x 16 pixels a cell, in
      the cells the engine's glyph sets name (face buttons, d-pad, both
      sticks' directions and clicks, back and start, bumpers and triggers;
      the PlayStation sheet adds its two-cell back and start buttons, the
      touch pad and the home button on its last two rows)
  uiglyphs.dds.tga   the slider track's ends and middle, its handle, and two
                     check boxes (4 x 4 cells of 16 pixels)
  menu_quad.dds.tga  the glow behind a menu widget, white, graded by alpha
  menu_underlay.dds.tga  the panel behind a menu: 16-pixel corners and edges
                     around a plain middle (64 x 64)
  mod_white.dds.tga  plain opaque white: a modulation texture that changes
                     nothing

and the game's sheets:
  xbox_pixel.dds.tga, ps_pixel.dds.tga, gen_pixel.dds.tga
      the three controller sheets at half size, 8 x 8 pixels a cell, in the
      same cells, for text in the game's 8-pixel font
  hud_glyphs.dds.tga  the HUD's icons on an 8 x 8 grid of 8-pixel cells
      (64 x 64): hearts full, empty and half, coin, ammo, bomb, key, the two
      halves of the tall brace around the secondary weapon, the enemy bar
      from full (bar_8) to empty (bar_0) with its two ends (drawn over the
      first and last segments), the axe and the knife (2 x 2 cells), the
      lives icon (2 x 1) and a gem
  vor_underlay.dds.tga  the game's panel behind a menu (256 x 256): the
      corners and edges a quarter of the picture each, a plain middle
  vor_font_overlay.dds.tga  the menu font's modulation: white at the top of
      a line fading to a light blue-grey at its foot (4 x 64)

Everything is flat colours on a transparent ground, drawn in whole pixels
the way an old console's sprites are. Rows are written top row first.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_tga  # noqa: E402
from usage import take_arguments  # noqa: E402

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (188, 188, 188, 255)
DARK = (84, 84, 84, 255)
SHADE = (40, 40, 40, 255)

# 3 x 5 letters for the small labels, 5 x 7 for the face buttons.
SMALL = {
    "L": ["#..", "#..", "#..", "#..", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "N": ["#.#", "###", "###", "###", "#.#"],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
}
BIG = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
}


class Sheet:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[CLEAR] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def fill(self, x0, y0, w, h, colour):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, colour)

    def disc(self, cx, cy, r2, colour):
        """Pixels whose centres lie within sqrt(r2) of (cx, cy)."""
        for y in range(self.h):
            for x in range(self.w):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                if dx * dx + dy * dy <= r2:
                    self.put(x, y, colour)

    def rounded(self, x0, y0, w, h, colour):
        """A rectangle with its corner pixels cut."""
        self.fill(x0 + 1, y0, w - 2, h, colour)
        self.fill(x0, y0 + 1, 1, h - 2, colour)
        self.fill(x0 + w - 1, y0 + 1, 1, h - 2, colour)

    def text(self, font, word, x0, y0, colour, gap=1):
        x = x0
        for ch in word:
            rows = font[ch]
            for r, row in enumerate(rows):
                for c, on in enumerate(row):
                    if on == "#":
                        self.put(x + c, y0 + r, colour)
            x += len(rows[0]) + gap

    def text_width(self, font, word, gap=1):
        return sum(len(font[ch][0]) for ch in word) + gap * (len(word) - 1)

    def centred_text(self, font, word, cx, cy, colour):
        w = self.text_width(font, word)
        h = len(font[word[0]])
        self.text(font, word, cx - w // 2, cy - h // 2, colour)

    def write(self, path):
        write_tga(path, self.px)


CELL = 16


def cell_origin(u, v, sheet):
    return int(round(u * sheet.w)), int(round(v * sheet.h))


# ---- Pieces shared by the controller families ----

def face_button(s, ox, oy, fill, mark, ink=BLACK):
    """A round button with a dark rim and a letter or shape on it."""
    s.disc(ox + 8, oy + 8, 7.6 ** 2, SHADE)
    s.disc(ox + 8, oy + 8, 6.4 ** 2, fill)
    mark(s, ox, oy, ink)


def big_letter(letter):
    def mark(s, ox, oy, ink):
        s.text(BIG, letter, ox + 6, oy + 5, ink)
    return mark


def dpad(s, ox, oy, lit):
    """A cross; the pressed arm is white, the others grey."""
    arms = {"up": (6, 1, 4, 5), "down": (6, 10, 4, 5), "left": (1, 6, 5, 4), "right": (10, 6, 5, 4)}
    s.fill(ox + 5, oy, 6, 16, SHADE)
    s.fill(ox, oy + 5, 16, 6, SHADE)
    s.fill(ox + 6, oy + 6, 4, 4, DARK)
    for name, (x, y, w, h) in arms.items():
        s.fill(ox + x, oy + y, w, h, WHITE if name == lit else DARK)


def arrow(s, cx, cy, direction, colour):
    """A 5-pixel wide arrow head on the stick's ring, pointing one way, its
    tip 6 pixels from the centre pixel."""
    for i in range(3):
        for j in range(-i, i + 1):
            if direction == "up":
                s.put(cx + j, cy - 6 + i, colour)
            elif direction == "down":
                s.put(cx + j, cy + 5 - i, colour)
            elif direction == "left":
                s.put(cx - 6 + i, cy + j, colour)
            else:
                s.put(cx + 5 - i, cy + j, colour)


def stick(s, ox, oy, label, direction=None, pressed=False, fill=GREY):
    """A stick seen from above: rim, cap and its side's letter; an arrow
    for a direction, a white cap when it is clicked."""
    s.disc(ox + 8, oy + 8, 7.6 ** 2, SHADE)
    s.disc(ox + 8, oy + 8, 6.4 ** 2, WHITE if pressed else fill)
    s.disc(ox + 8, oy + 8, 3.6 ** 2, DARK)
    s.text(SMALL, label, ox + 7, oy + 6, WHITE)
    if direction:
        arrow(s, ox + 8, oy + 8, direction, BLACK if fill == GREY else WHITE)


def shoulder(s, ox, oy, label, trigger, fill=GREY):
    """A bumper (flat) or a trigger (tall, rounded top) with its label."""
    if trigger:
        s.rounded(ox + 2, oy + 1, 12, 14, SHADE)
        s.rounded(ox + 3, oy + 2, 10, 12, fill)
    else:
        s.rounded(ox + 1, oy + 4, 14, 9, SHADE)
        s.rounded(ox + 2, oy + 5, 12, 7, fill)
    s.centred_text(SMALL, label, ox + 8, oy + 9 if not trigger else oy + 8, BLACK)


def pill(s, ox, oy, w, mark):
    s.rounded(ox + 1, oy + 4, w - 2, 8, SHADE)
    s.rounded(ox + 2, oy + 5, w - 4, 6, GREY)
    mark(s, ox, oy)


def back_mark(s, ox, oy):
    s.fill(ox + 5, oy + 6, 3, 3, BLACK)
    s.fill(ox + 8, oy + 7, 3, 3, BLACK)


def start_mark(s, ox, oy):
    for y in (6, 8, 10):
        s.fill(ox + 5, oy + y - 1 if y == 10 else oy + y, 6, 1, BLACK)


def common_rows(s, faces, sticks_fill=GREY, shoulders=("LB", "RB", "LT", "RT"), clicks=("L", "R")):
    for (name, u, v), draw in zip(
            [("a", 0, 0), ("b", 0.25, 0), ("x", 0.5, 0), ("y", 0.75, 0)], faces):
        ox, oy = cell_origin(u, v, s)
        draw(s, ox, oy)
    for name, u in (("up", 0), ("down", 0.25), ("left", 0.5), ("right", 0.75)):
        dpad(s, *cell_origin(u, 0.125, s), name)
    for side, v in (("L", 0.25), ("R", 0.375)):
        for direction, u in (("up", 0), ("down", 0.25), ("left", 0.5), ("right", 0.75)):
            stick(s, *cell_origin(u, v, s), side, direction, fill=sticks_fill)
    stick(s, *cell_origin(0, 0.5, s), clicks[0], pressed=True, fill=sticks_fill)
    stick(s, *cell_origin(0.25, 0.5, s), clicks[1], pressed=True, fill=sticks_fill)
    for (label, u), trigger in zip(zip(shoulders, (0, 0.25, 0.5, 0.75)), (False, False, True, True)):
        shoulder(s, *cell_origin(u, 0.625, s), label, trigger)


def small_back_start(s):
    pill(s, *cell_origin(0.5, 0.5, s), CELL, back_mark)
    pill(s, *cell_origin(0.75, 0.5, s), CELL, start_mark)


# ---- The three families ----

def xbox_sheet():
    s = Sheet(4 * CELL, 8 * CELL)
    colours = [(56, 184, 56, 255), (216, 40, 40, 255), (48, 96, 232, 255), (248, 200, 32, 255)]
    faces = [lambda s, x, y, c=c, l=l: face_button(s, x, y, c, big_letter(l))
             for c, l in zip(colours, "ABXY")]
    common_rows(s, faces)
    small_back_start(s)
    return s


def gen_sheet():
    """A plain pad: grey buttons numbered 1 to 4, grey everything."""
    s = Sheet(4 * CELL, 8 * CELL)
    faces = [lambda s, x, y, l=l: face_button(s, x, y, GREY, big_letter(l)) for l in "1234"]
    common_rows(s, faces, shoulders=("L1", "R1", "L2", "R2"))
    small_back_start(s)
    return s


def ps_shape(kind):
    def mark(s, ox, oy, _ink):
        if kind == "cross":
            for i in range(7):
                s.put(ox + 5 + i, oy + 5 + i, (120, 168, 248, 255))
                s.put(ox + 11 - i, oy + 5 + i, (120, 168, 248, 255))
        elif kind == "circle":
            s.disc(ox + 8, oy + 8, 3.6 ** 2, (248, 96, 96, 255))
            s.disc(ox + 8, oy + 8, 2.2 ** 2, SHADE)
        elif kind == "square":
            s.fill(ox + 5, oy + 5, 6, 6, (248, 120, 200, 255))
            s.fill(ox + 6, oy + 6, 4, 4, SHADE)
        else:  # triangle
            for r in range(6):
                for c in range(-r, r + 1):
                    if r == 5 or abs(c) == r:
                        s.put(ox + 8 + c // 1, oy + 5 + r, (88, 216, 152, 255))
    return mark


def ps_sheet():
    s = Sheet(4 * CELL, 8 * CELL)
    faces = [lambda s, x, y, k=k: face_button(s, x, y, SHADE, ps_shape(k))
             for k in ("cross", "circle", "square", "triangle")]
    common_rows(s, faces, sticks_fill=DARK, shoulders=("L1", "R1", "L2", "R2"), clicks=("L", "R"))
    # The touch pad and the home button on row 6; back (share) and start
    # (options) two cells wide on row 7.
    ox, oy = cell_origin(0, 0.75, s)
    s.rounded(ox + 1, oy + 2, 30, 12, SHADE)
    s.rounded(ox + 2, oy + 3, 28, 10, DARK)
    s.fill(ox + 15, oy + 3, 2, 10, SHADE)
    ox, oy = cell_origin(0.5, 0.75, s)
    s.disc(ox + 8, oy + 8, 6.6 ** 2, SHADE)
    s.disc(ox + 8, oy + 8, 5.4 ** 2, GREY)
    s.text(SMALL, "P", ox + 5, oy + 6, BLACK)
    s.text(SMALL, "S", ox + 9, oy + 6, BLACK)
    for u, word in ((0, "SHARE"), (0.5, "OPTN")):
        ox, oy = cell_origin(u, 0.875, s)
        s.rounded(ox + 1, oy + 3, 30, 10, SHADE)
        s.rounded(ox + 2, oy + 4, 28, 8, GREY)
        s.centred_text(SMALL, word, ox + 16, oy + 8, BLACK)
    return s


# ---- Interface pieces ----

def ui_sheet():
    s = Sheet(4 * CELL, 4 * CELL)
    # Track: a groove 4 pixels high across the middle of the cell, closed at
    # the two ends.
    for u in (0, 16, 32):
        s.fill(u, 6, 16, 4, SHADE)
        s.fill(u, 7, 16, 2, DARK)
    s.fill(0, 5, 2, 6, SHADE)
    s.fill(46, 5, 2, 6, SHADE)
    # Handle: 8 pixels wide from u = 0.8125.
    s.rounded(52, 1, 8, 14, SHADE)
    s.rounded(53, 2, 6, 12, WHITE)
    s.fill(55, 4, 2, 8, GREY)
    # Check boxes: empty and ticked.
    for ox in (0, 16):
        s.fill(ox + 2, 18, 12, 12, SHADE)
        s.fill(ox + 3, 19, 10, 10, DARK)
    for i, (x, y) in enumerate([(4, 23), (5, 24), (6, 25), (7, 24), (8, 23), (9, 22), (10, 21), (11, 20)]):
        s.fill(16 + x, y, 1, 2, WHITE)
    return s


def menu_quad_sheet():
    """A faint glow: bands of rising opacity towards the middle, light
    enough that the widget's text stays clear over it."""
    s = Sheet(32, 32)
    for y in range(32):
        for x in range(32):
            edge = min(x, y, 31 - x, 31 - y)
            alpha = (0, 12, 24, 40, 56, 64)[min(edge, 5)]
            s.px[y][x] = (255, 255, 255, alpha)
    return s


def menu_underlay_sheet():
    """The panel's frame: a light rim and a dark inner line on 16-pixel
    corners and edges, a plain dark middle."""
    s = Sheet(64, 64)
    s.fill(0, 0, 64, 64, (24, 24, 56, 224))
    for i, colour in ((0, CLEAR), (1, (200, 200, 248, 255)), (2, (120, 120, 200, 255)), (4, (8, 8, 24, 255))):
        for x in range(i, 64 - i):
            s.put(x, i, colour)
            s.put(x, 63 - i, colour)
        for y in range(i, 64 - i):
            s.put(i, y, colour)
            s.put(63 - i, y, colour)
    # Cut corners, as a console's text boxes have them.
    for x, y in ((1, 1), (62, 1), (1, 62), (62, 62)):
        s.put(x, y, CLEAR)
    return s


def mod_white_sheet():
    s = Sheet(4, 4)
    s.fill(0, 0, 4, 4, WHITE)
    return s


# ---- The game's sheets ----

def half_size(sheet):
    """Every other pixel of every other row: an 8-pixel cell from a 16."""
    s = Sheet(sheet.w // 2, sheet.h // 2)
    for y in range(s.h):
        for x in range(s.w):
            s.put(x, y, sheet.px[2 * y + 1][2 * x + 1])
    return s


HUD_COLOURS = {
    ".": CLEAR, "K": BLACK, "W": WHITE, "G": GREY, "g": DARK,
    "R": (228, 40, 40, 255), "r": (136, 20, 20, 255), "Y": (252, 212, 60, 255), "y": (184, 120, 16, 255),
    "B": (80, 140, 252, 255), "b": (180, 212, 252, 255), "O": (160, 96, 40, 255), "E": (60, 200, 120, 255),
}

HEART_FULL = ["........", ".RR.RR..", "RWRRRRR.", "RRRRRRR.", "RRRRRRR.", ".RRRRR..", "..RRR...", "...R...."]
HEART_EMPTY = ["........", ".gg.gg..", "g..g..g.", "g.....g.", "g.....g.", ".g...g..", "..g.g...", "...g...."]
HEART_HALF = ["........", ".RR.gg..", "RWRg..g.", "RRRR..g.", "RRRR..g.", ".RRR.g..", "..RRg...", "...R...."]
COIN = ["..YYY...", ".YyyyY..", "YyYYYyY.", "YyYyYyY.", "YyYyYyY.", "YyYYYyY.", ".YyyyY..", "..YYY..."]
AMMO = ["........", "..G.....", ".GWG.G..", ".GWGGWG.", ".ggGGWG.", ".gg.ggg.", ".gg.gg..", "........"]
BOMB = [".....Y..", "....y...", "...gg...", ".gKKKg..", "gKWKKKg.", "gKKKKKg.", "gKKKKKg.", ".gKKKg.."]
KEY = ["........", ".YYY....", "Y...Y...", "Y...YYYY", "Y...Y.Y.", ".YYY..YY", "........", "........"]
BRACE_LEFT = ["...WW...", "..W.....", "..W.....", "..W.....", "..W.....", "..W.....", "..W.....", "WW......",
              "..W.....", "..W.....", "..W.....", "..W.....", "..W.....", "..W.....", "..W.....", "...WW..."]
BRACE_RIGHT = [row[::-1] for row in BRACE_LEFT]
# The bar's ends, drawn over its first and last segments: a line closing
# the segment's frame (rows 0 to 5).
BAR_LEFT = ["W......."] * 6 + ["........"] * 2
BAR_RIGHT = [row[::-1] for row in BAR_LEFT]
AXE = ["................", "......GGGG......", ".....GWWWWG.....", "....GWWGGWWG....",
       "....GWG..GWG....", ".....G.OO.G.....", ".......OO.......", ".......OO.......",
       ".......OO.......", ".......OO.......", ".......OO.......", ".......OO.......",
       ".......OO.......", ".......OO.......", "......OOOO......", "................"]
KNIFE = ["................", "..............G.", ".............GW.", "............GWG.",
         "...........GWG..", "..........GWG...", ".........GWG....", "........GWG.....",
         ".......GWG......", "....O.GWG.......", ".....OGG........", "......OO........",
         ".....O.OO.......", "....OO..........", "...OO...........", "................"]
LIVES = ["................", ".bbbb...........", "bBBBBb..W...W...", "bBWBWb...W.W....",
         "bBBBBb....W.....", ".bBBb....W.W....", ".b..b...W...W...", "................"]
GEM = ["........", "..EEEE..", ".EWEEEE.", "EWEEEEEE", ".EEEEEE.", "..EEEE..", "...EE...", "........"]


def bar(n):
    """A segment of the enemy bar filled n eighths from the left."""
    rows = ["........"]
    for _ in range(4):
        rows.append("".join("R" if x < n else "g" for x in range(8)))
    rows.append("WWWWWWWW")
    rows[0] = "WWWWWWWW"
    rows += ["........", "........"]
    return rows


def hud_sheet():
    s = Sheet(64, 64)

    def draw(u, v, picture):
        ox, oy = cell_origin(u, v, s)
        for y, row in enumerate(picture):
            for x, ch in enumerate(row):
                if ch != ".":
                    s.put(ox + x, oy + y, HUD_COLOURS[ch])

    for u, v, picture in ((0.125, 0, HEART_FULL), (0.25, 0, HEART_EMPTY), (0.375, 0, HEART_HALF),
                          (0.5, 0, COIN), (0.625, 0, AMMO), (0.5, 0.125, BOMB), (0.625, 0.125, KEY),
                          (0.75, 0, BRACE_LEFT), (0.875, 0, BRACE_RIGHT), (0.5, 0.25, BAR_LEFT),
                          (0.75, 0.25, BAR_RIGHT), (0, 0.375, AXE), (0.25, 0.375, KNIFE),
                          (0.5, 0.375, LIVES), (0.875, 0.25, GEM)):
        draw(u, v, picture)
    # bar_8 to bar_5 on the second row, bar_4 to bar_1 on the third, bar_0
    # between the ends.
    for i, n in enumerate((8, 7, 6, 5)):
        draw(0.125 * i, 0.125, bar(n))
    for i, n in enumerate((4, 3, 2, 1)):
        draw(0.125 * i, 0.25, bar(n))
    draw(0.625, 0.25, bar(0))
    return s


def vor_underlay_sheet():
    """The game's menu panel: a console text box's double frame on quarter-
    size corners and edges, a near-black middle."""
    s = Sheet(256, 256)
    s.fill(0, 0, 256, 256, (8, 8, 16, 232))
    for i, colour in ((0, CLEAR), (4, (252, 252, 252, 255)), (5, (252, 252, 252, 255)),
                      (10, (140, 140, 160, 255)), (11, (140, 140, 160, 255))):
        for x in range(i, 256 - i):
            s.put(x, i, colour)
            s.put(x, 255 - i, colour)
        for y in range(i, 256 - i):
            s.put(i, y, colour)
            s.put(255 - i, y, colour)
    for i in range(4):
        for x, y in ((i, i), (255 - i, i), (i, 255 - i), (255 - i, 255 - i)):
            s.put(x, y, CLEAR)
    return s


def vor_font_overlay_sheet():
    s = Sheet(4, 64)
    for y in range(64):
        t = y / 63.0
        colour = (int(round(255 - 67 * t)), int(round(255 - 55 * t)), int(round(255 - 23 * t)), 255)
        s.fill(0, y, 4, 1, colour)
    return s


SHEETS = {
    "xbox_dxt5.dds.tga": xbox_sheet,
    "ps_dxt5.dds.tga": ps_sheet,
    "gen_dxt5.dds.tga": gen_sheet,
    "uiglyphs.dds.tga": ui_sheet,
    "menu_quad.dds.tga": menu_quad_sheet,
    "menu_underlay.dds.tga": menu_underlay_sheet,
    "mod_white.dds.tga": mod_white_sheet,
    "xbox_pixel.dds.tga": lambda: half_size(xbox_sheet()),
    "ps_pixel.dds.tga": lambda: half_size(ps_sheet()),
    "gen_pixel.dds.tga": lambda: half_size(gen_sheet()),
    "hud_glyphs.dds.tga": hud_sheet,
    "vor_underlay.dds.tga": vor_underlay_sheet,
    "vor_font_overlay.dds.tga": vor_font_overlay_sheet,
}

if __name__ == "__main__":
    (folder,) = take_arguments("usage: draw_glyph_sheets.py <out folder>", [1])
    for name, draw in SHEETS.items():
        draw().write(os.path.join(folder, name))
    commit_outputs()
