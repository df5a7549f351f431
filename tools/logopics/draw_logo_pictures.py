#!/usr/bin/env python3
"""Draws the pictures of the engine's logo splashes as PNG files.

The data build runs this and turns each <name>.dds.png into <name>.dds with
ddsconv. The letters come from the pieces of the logo mesh's description
(data/meshes/hbr.m3d.txt), so the flat logo and the mesh agree; the build
draws them again after a change to either:

    tools/logopics/draw_logo_pictures.py data/meshes/hbr.m3d.txt <out folder>

Pictures:
  hbr                  the flat logo: gold letters with a dark rim on clear
  hbr_grid             a cyan grid the logo mesh shows through its mask
  hbr_grid_mask        a soft diagonal band that sweeps the grid across
  mottled, starfield   the laser-grid backdrop's two layers
  lasergrid            one cell of the floor's laser grid
  laserline            the horizon's glowing line
  lgi_glow             the glow behind the layered logo
  lgi_logo_fill        the layered logo's letters, magenta
  lgi_logo_outline     a bright rim around them
  lgi_crt1..3          scanlines, phosphor stripes and a coarse dither the
                       layered logo cross-fades through
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_png  # noqa: E402
from outputfile import end_if_standard_error_holds_an_output  # noqa: E402
from readsource import read_source, refuse_source  # noqa: E402
from runinputs import refuse_inputs  # noqa: E402
from usage import take_arguments  # noqa: E402

SUPERSAMPLE = 4


def read_pieces(path):
    """The logo's pieces, four corners each; a bad description ends the run
    with the file and line."""
    pieces = []
    text = read_source(path)
    for number, line in enumerate(text.split("\n"), 1):
        line = line.split(";")[0].strip()
        if line.startswith("Piece"):
            words = line.split("=", 1)[1].split() if "=" in line else []
            try:
                v = [float(t) for t in words]
            except ValueError:
                v = []
            # The outline test and the scale need four real corners.
            if len(v) != 8 or not all(math.isfinite(t) for t in v):
                refuse_source(path, number, "a piece is \"PieceN = x y\" four times, in numbers")
            pieces.append([(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])])
    if not pieces:
        refuse_source(path, 1, "the logo has no pieces")
    if min(p[0] for piece in pieces for p in piece) == max(p[0] for piece in pieces for p in piece):
        refuse_source(path, 1, "the pieces span no width")
    return pieces


def inside(piece, x, y):
    # Counterclockwise convex outline: left of every edge (repeated corners skipped).
    for k in range(4):
        (ax, ay), (bx, by) = piece[k], piece[(k + 1) % 4]
        if ax == bx and ay == by:
            continue
        if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
            return False
    return True


def coverage(pieces, width, height, fill_share):
    """Share of each pixel the letters cover; the logo fills fill_share of
    the width, centred."""
    xs = [p[0] for piece in pieces for p in piece]
    ys = [p[1] for piece in pieces for p in piece]
    lo_x, hi_x, lo_y, hi_y = min(xs), max(xs), min(ys), max(ys)
    scale = fill_share * width / (hi_x - lo_x)
    mid_x, mid_y = (lo_x + hi_x) / 2, (lo_y + hi_y) / 2
    # A sample outside a piece's bounds (widened well past any rounding) is
    # outside the piece: only the pieces whose bounds hold it are tested.
    margin = 1e-6 * (hi_x - lo_x + hi_y - lo_y)
    bounds = [(min(p[0] for p in piece) - margin, max(p[0] for p in piece) + margin,
               min(p[1] for p in piece) - margin, max(p[1] for p in piece) + margin) for piece in pieces]
    out = [[0.0] * width for _ in range(height)]
    n = SUPERSAMPLE
    for py in range(height):
        for sy in range(n):
            y = mid_y - ((py + (sy + 0.5) / n) - height / 2) / scale
            near = [(piece, box) for piece, box in zip(pieces, bounds) if box[2] <= y <= box[3]]
            if not near:
                continue
            row = out[py]
            for px in range(width):
                for sx in range(n):
                    x = mid_x + ((px + (sx + 0.5) / n) - width / 2) / scale
                    if any(box[0] <= x <= box[1] and inside(piece, x, y) for piece, box in near):
                        row[px] += 1
    return [[hits / (n * n) for hits in row] for row in out]


def grow(cover, radius):
    """The coverage widened by radius pixels (a round rim)."""
    h, w = len(cover), len(cover[0])
    out = [[0.0] * w for _ in range(h)]
    r = int(math.ceil(radius))
    reach = [(dx, dy) for dy in range(-r, r + 1) for dx in range(-r, r + 1) if dx * dx + dy * dy <= radius * radius]
    # Each covered pixel raises its round neighbourhood: the same maximum as
    # looking round every pixel, at the cost of the covered ones only.
    for y in range(h):
        for x in range(w):
            c = cover[y][x]
            if c <= 0.0:
                continue
            for dx, dy in reach:
                yy, xx = y + dy, x + dx
                if 0 <= yy < h and 0 <= xx < w and out[yy][xx] < c:
                    out[yy][xx] = c
    return out


def clamp8(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def flat_logo(pieces):
    w, h = 256, 128
    letters = coverage(pieces, w, h, 0.85)
    rim = grow(letters, 2.0)
    top, bottom, dark = (255, 224, 96), (240, 150, 32), (24, 16, 48)
    rows = []
    for y in range(h):
        face = mix(top, bottom, y / (h - 1))
        row = []
        for x in range(w):
            c, r = letters[y][x], rim[y][x]
            colour = mix(dark, face, c) if r > 0 else dark
            row.append(tuple(clamp8(v) for v in colour) + (clamp8(255 * r),))
        rows.append(row)
    return rows


def layered_logo(pieces):
    w = h = 256
    letters = coverage(pieces, w, h, 0.85)
    rim = grow(letters, 3.0)
    top, bottom = (255, 96, 224), (200, 40, 180)
    fill, outline = [], []
    for y in range(h):
        face = mix(top, bottom, y / (h - 1))
        fill.append([tuple(clamp8(v) for v in face) + (clamp8(255 * letters[y][x]),) for x in range(w)])
        outline.append([(160, 255, 255, clamp8(255 * max(0.0, rim[y][x] - letters[y][x]))) for x in range(w)])
    return fill, outline


def grid(size, line, colour, width):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = min(x % line, line - x % line, y % line, line - y % line)
            t = max(0.0, 1.0 - d / width)
            row.append(tuple(clamp8(c * t) for c in colour) + (255,))
        rows.append(row)
    return rows


def grid_mask(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = abs((x + y) / (2 * (size - 1)) - 0.5)
            v = clamp8(255 * max(0.0, 1.0 - d / 0.2))
            row.append((v, v, v, 255))
        rows.append(row)
    return rows


def value_noise(size, cells, seed):
    rnd = random.Random(seed)
    lattice = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        gx, gy = x * cells / size, y * cells / size
        x0, y0 = int(gx) % cells, int(gy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        fx, fy = gx - int(gx), gy - int(gy)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = lattice[y0][x0] + (lattice[y0][x1] - lattice[y0][x0]) * fx
        b = lattice[y1][x0] + (lattice[y1][x1] - lattice[y1][x0]) * fx
        return a + (b - a) * fy

    return at


def mottled(size):
    coarse, fine = value_noise(size, 4, 7), value_noise(size, 16, 11)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 0.65 * coarse(x, y) + 0.35 * fine(x, y)
            row.append((clamp8(40 + 60 * v), clamp8(8 + 24 * v), clamp8(64 + 90 * v), 255))
        rows.append(row)
    return rows


def starfield(size):
    rnd = random.Random(3)
    rows = [[(0, 0, 0, 255)] * size for _ in range(size)]
    for _ in range(size * size // 90):
        x, y = rnd.randrange(size), rnd.randrange(size)
        v = clamp8(120 + 135 * rnd.random())
        rows[y][x] = (v, v, clamp8(v * 1.1), 255)
    return rows


def laserline(width, height):
    rows = []
    for y in range(height):
        d = abs(y - (height - 1) / 2) / ((height - 1) / 2)
        glow = max(0.0, 1.0 - d) ** 2
        core = 1.0 if d < 0.15 else 0.0
        rows.append([(clamp8(255 * max(glow, core)), clamp8(120 * glow + 255 * core), clamp8(220 * glow + 255 * core),
                      255)] * width)
    return rows


def glow(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - (size - 1) / 2, y - (size - 1) / 2) / (size / 2)
            t = max(0.0, 1.0 - d) ** 2
            row.append((clamp8(40 * t), clamp8(200 * t), clamp8(255 * t), clamp8(255 * t)))
        rows.append(row)
    return rows


def crt_layers(size):
    scan = [[(v, v, v, 255) for _ in range(size)] for v in [255 if y % 4 < 2 else 150 for y in range(size)]]
    stripes = []
    for _ in range(size):
        row = []
        for x in range(size):
            k = x % 3
            row.append((255 if k == 0 else 170, 255 if k == 1 else 170, 255 if k == 2 else 170, 255))
        stripes.append(row)
    rnd = random.Random(5)
    dither = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 160 + (95 if (x // 4 + y // 4) % 2 == 0 else 0) - rnd.randrange(30)
            row.append((v, v, v, 255))
        dither.append(row)
    return scan, stripes, dither


PICTURES = ("hbr", "hbr_grid", "hbr_grid_mask", "mottled", "starfield", "lasergrid", "laserline", "lgi_glow",
            "lgi_logo_fill", "lgi_logo_outline", "lgi_crt1", "lgi_crt2", "lgi_crt3")


def main():
    source, out = take_arguments("usage: draw_logo_pictures.py <hbr.m3d.txt> <out folder>", [2])
    paths = {name: os.path.join(out, name + ".dds.png") for name in PICTURES}
    end_if_standard_error_holds_an_output(paths.values())
    pieces = read_pieces(source)
    refuse_inputs("draw_logo_pictures.py", paths.values())
    fill, outline = layered_logo(pieces)
    scan, stripes, dither = crt_layers(64)
    pictures = {
        "hbr": flat_logo(pieces),
        "hbr_grid": grid(64, 16, (80, 220, 255), 1.5),
        "hbr_grid_mask": grid_mask(64),
        "mottled": mottled(128),
        "starfield": starfield(128),
        "lasergrid": grid(64, 64, (255, 60, 220), 3.0),
        "laserline": laserline(128, 16),
        "lgi_glow": glow(128),
        "lgi_logo_fill": fill,
        "lgi_logo_outline": outline,
        "lgi_crt1": scan,
        "lgi_crt2": stripes,
        "lgi_crt3": dither,
    }
    for name in PICTURES:
        write_png(paths[name], pictures[name])
    commit_outputs()


if __name__ == "__main__":
    main()
