#!/usr/bin/env python3
"""Draws the font of the start-up notice from the engine's own pixel font.

    tools/fontbake/draw_notice_font.py data/fonts/Font_Tahoma_8_256.uv.txt <out folder>

reads the engine's font (drawn for this project) and writes
vor_notice_font.uv.txt for the data build's fontbake (the build runs it): the glyphs twice the
size and not thickened, so long paragraphs stay light; proportional, line
height 16. The notice scales it to fit the window.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from draw_game_fonts import (  # noqa: E402
    commit_outputs, end_if_standard_error_holds_an_output, header, read, refuse_inputs, scale, write_output)
from usage import take_arguments  # noqa: E402

K = 2


def write_notice_font(glyphs, height, path):
    lines = []
    header(lines, height * K, (256, 256), ["The start-up notice's font, made by tools/fontbake/draw_notice_font.py",
                                          "from Font_Tahoma_8_256.uv.txt: its glyphs twice the size."])
    for name, before, after, rows in glyphs:
        if rows is None:
            lines += ["space %s %d" % (name, after * K), ""]
            continue
        lines.append("glyph %s %d %d" % (name, before * K, after * K))
        lines += scale(rows, K) + [""]
    write_output(path, "\n".join(lines).encode("utf-8"))


if __name__ == "__main__":
    source, folder = take_arguments("usage: draw_notice_font.py <Font_Tahoma_8_256.uv.txt> <out folder>", [2])
    notice = os.path.join(folder, "vor_notice_font.uv.txt")
    end_if_standard_error_holds_an_output([notice])
    height, _, glyphs = read(source)
    refuse_inputs("draw_notice_font.py", [notice])
    write_notice_font(glyphs, height, notice)
    commit_outputs()
