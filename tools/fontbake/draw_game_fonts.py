#!/usr/bin/env python3
"""Draws the game's two fonts from the engine's own pixel font.

    tools/fontbake/draw_game_fonts.py data/fonts/Font_Tahoma_8_256.uv.txt <out folder>

reads the engine's font (drawn for this project) and writes, for the data
build's fontbake (the build runs it),

- vor_game_font.uv.txt: the in-game font of the HUD and status texts, a
  console's 8 x 8 type: every glyph set in the middle of a fixed cell 8
  pixels wide, so text lines up with the 8-pixel HUD glyphs and the game
  frame's tile grid. Line height 8.
- vor_menu_font.uv.txt: the menu font (also the demo watermark's), the
  glyphs blown up three times and inked one pixel bolder, proportional;
  its line, like the engine font's, is three times as high: 42 pixels,
  the drawn rows 9 below its top.
"""
import os
import sys

CELL = 8


def read(path):
    glyphs = []  # (name, before, after, rows); rows None for a space
    height = 0
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if not words or lines[i].startswith(";"):
            i += 1
            continue
        if words[0] == "height":
            height = int(words[1])
        elif words[0] == "space":
            glyphs.append((words[1], None, int(words[2]), None))
        elif words[0] == "glyph":
            name = lines[i][len("glyph "):].split(" ")[0] if not lines[i].startswith("glyph  ") else " "
            rest = lines[i][len("glyph ") + len(name):].split()
            before, after = (int(rest[0]), int(rest[1])) if rest else (0, 1)
            rows = lines[i + 1:i + 1 + height]
            glyphs.append((name, before, after, rows))
            i += height
        i += 1
    return height, glyphs


def read_line(path):
    """The font's line: its height and the clear rows above the drawn ones."""
    for text in open(path, encoding="utf-8").read().split("\n"):
        words = text.split()
        if len(words) == 3 and words[0] == "line":
            return int(words[1]), int(words[2])
    return None


def bold(rows):
    width = len(rows[0]) + 1
    out = []
    for row in rows:
        cells = ["."] * width
        for x, ch in enumerate(row):
            if ch == "#":
                cells[x] = cells[x + 1] = "#"
        out.append("".join(cells))
    return out


def scale(rows, k):
    return ["".join(ch * k for ch in row) for row in rows for _ in range(k)]


def header(lines, height, sheet, comment, line=None):
    lines += ["; " + c for c in comment] + ["", "height %d" % height]
    if line:
        lines.append("line %d %d" % line)
    lines += ["sheet %d %d" % sheet, ""]


def write_game_font(glyphs, path):
    lines = []
    header(lines, CELL, (128, 128), ["The game's 8 x 8 font, made by tools/fontbake/draw_game_fonts.py from",
                                    "Font_Tahoma_8_256.uv.txt: its glyphs in fixed 8-pixel cells."])
    for name, before, after, rows in glyphs:
        if rows is None:
            lines += ["space %s %d" % (name, CELL), ""]
            continue
        ink = rows
        width = len(ink[0])
        left = max(0, (CELL - 1 - width) // 2)
        right = CELL - left - width
        lines.append("glyph %s %d %d" % (name, left, right))
        lines += ink + [""]
    open(path, "w", encoding="utf-8").write("\n".join(lines))


def write_menu_font(glyphs, height, line, path, k=3):
    lines = []
    header(lines, height * k, (512, 512), ["The game's menu font, made by tools/fontbake/draw_game_fonts.py from",
                                          "Font_Tahoma_8_256.uv.txt: its glyphs three times the size, bolder,",
                                          "on a line three times as high."],
           (line[0] * k, line[1] * k))
    for name, before, after, rows in glyphs:
        if rows is None:
            lines += ["space %s %d" % (name, after * k), ""]
            continue
        lines.append("glyph %s %d %d" % (name, before * k, after * k - 1))
        lines += bold(scale(rows, k)) + [""]
    open(path, "w", encoding="utf-8").write("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: draw_game_fonts.py <Font_Tahoma_8_256.uv.txt> <out folder>")
    source, folder = sys.argv[1], sys.argv[2]
    height, glyphs = read(source)
    if height != CELL:
        sys.exit("the engine font is not 8 pixels high")
    write_game_font(glyphs, os.path.join(folder, "vor_game_font.uv.txt"))
    line = read_line(source) or (height, 0)
    write_menu_font(glyphs, height, line, os.path.join(folder, "vor_menu_font.uv.txt"))
