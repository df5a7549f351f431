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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from outputfile import commit_outputs, end_if_standard_error_holds_an_output, write_output  # noqa: E402
from printabletext import printable_path, printable_text, say  # noqa: E402
from readsource import read_source, refuse_source  # noqa: E402
from runinputs import refuse_inputs  # noqa: E402
from usage import take_arguments  # noqa: E402

CELL = 8


def number(path, at, word, least=None):
    """A whole number (of at least `least`) from line `at`, or the run ends."""
    try:
        value = int(word)
    except ValueError:
        refuse_source(path, at, "\"%s\" is not a whole number" % printable_text(word.encode("utf-8")))
    if least is not None and value < least:
        refuse_source(path, at, "%d where at least %d is wanted" % (value, least))
    return value


def read(path):
    """The font's height, its line (height and the clear rows above the drawn
    ones, None when not given) and its glyphs."""
    glyphs = []  # (name, before, after, rows); rows None for a space
    height = 0
    line = None
    lines = read_source(path, encoding="utf-8").split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        at = i + 1
        if not words or lines[i].startswith(";"):
            i += 1
            continue
        if words[0] == "height":
            if len(words) != 2:
                refuse_source(path, at, "height <pixels>")
            height = number(path, at, words[1], 1)
        elif words[0] == "line":
            if len(words) != 3:
                refuse_source(path, at, "line <pixels> <clear rows above>")
            line = (number(path, at, words[1], 1), number(path, at, words[2], 0))
        elif words[0] == "space":
            if len(words) != 3:
                refuse_source(path, at, "space <character code> <advance>")
            glyphs.append((words[1], None, number(path, at, words[2]), None))
        elif words[0] == "glyph":
            if height < 1:
                refuse_source(path, at, "height comes before the first glyph")
            name = lines[i][len("glyph "):].split(" ")[0] if not lines[i].startswith("glyph  ") else " "
            rest = lines[i][len("glyph ") + len(name):].split()
            if not name or len(rest) not in (0, 2):
                refuse_source(path, at, "glyph <character> [before after]")
            before, after = (number(path, at, rest[0]), number(path, at, rest[1])) if rest else (0, 1)
            rows = lines[i + 1:i + 1 + height]
            if len(rows) < height:
                refuse_source(path, at, "glyph cut short: %d rows each" % height)
            for k, row in enumerate(rows):
                # Rows are taken as they stand, so a blank or the next
                # glyph's line here means the glyph has too few rows.
                if not row or set(row) - set("#."):
                    refuse_source(path, at + 1 + k, "a glyph has %d rows of only '#' and '.'" % height)
                if len(row) != len(rows[0]):
                    refuse_source(path, at + 1 + k, "rows of one glyph are equally wide")
            glyphs.append((name, before, after, rows))
            i += height
        i += 1
    return height, line, glyphs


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
    write_output(path, "\n".join(lines).encode("utf-8"))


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
    write_output(path, "\n".join(lines).encode("utf-8"))


if __name__ == "__main__":
    source, folder = take_arguments("usage: draw_game_fonts.py <Font_Tahoma_8_256.uv.txt> <out folder>", [2])
    game, menu = os.path.join(folder, "vor_game_font.uv.txt"), os.path.join(folder, "vor_menu_font.uv.txt")
    end_if_standard_error_holds_an_output([game, menu])
    height, line, glyphs = read(source)
    refuse_inputs("draw_game_fonts.py", [game, menu])
    if height != CELL:
        say("%s: the engine font is not 8 pixels high" % printable_path(source))
        sys.exit(1)
    write_game_font(glyphs, game)
    line = line or (height, 0)
    write_menu_font(glyphs, height, line, menu)
    commit_outputs()
