#!/usr/bin/env python3
"""Draws the intro's three pictures as 256 x 240 24-bit BMPs.

    tools/intropics/draw_intro_pictures.py <out folder>

(run by the data build) writes intro_1.bmp (a village under a night sky), intro_2.bmp (a tower
on a hill struck by a red comet) and intro_3.bmp (a road leading to far
mountains at dawn). Flat colours from a small console-like palette, the
lower 88 rows kept dark so the typed caption reads over them.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_bmp  # noqa: E402
from usage import take_arguments  # noqa: E402

W, H = 256, 240
CAPTION_TOP = 148

BLACK = (0, 0, 0)
NIGHT = (0, 24, 88)
DEEP = (0, 0, 40)
STAR = (252, 252, 252)
MOON = (252, 228, 160)
HILL = (0, 88, 0)
HILL_DARK = (0, 56, 0)
WALL = (136, 112, 0)
ROOF = (168, 16, 0)
WINDOW = (248, 184, 0)
STONE = (116, 116, 116)
STONE_DARK = (60, 60, 60)
COMET = (248, 56, 0)
COMET_TAIL = (248, 164, 64)
DAWN = (228, 92, 16)
DAWN_HIGH = (168, 0, 32)
SUN = (248, 216, 120)
MOUNTAIN = (68, 40, 100)
SNOW = (188, 188, 252)
ROAD = (172, 124, 0)
GRASS = (0, 120, 0)


def canvas(color):
    return [[color] * W for _ in range(H)]


def rect(img, x0, y0, x1, y1, color):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            img[y][x] = color


def stars(img, seed, top, bottom, count):
    rng = random.Random(seed)
    for _ in range(count):
        img[rng.randrange(top, bottom)][rng.randrange(0, W)] = STAR


def disc(img, cx, cy, r, color):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if 0 <= x < W and 0 <= y < H and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = color


def ground(img, base, amp, period, phase, color):
    for x in range(W):
        top = int(base + amp * math.sin(x / period + phase))
        for y in range(top, CAPTION_TOP):
            img[y][x] = color


def house(img, x, y, w, h):
    rect(img, x, y, x + w, y + h, WALL)
    for i in range(w // 2 + 2):
        rect(img, x - 2 + i, y - i // 1 if i < w // 2 + 2 else y, x + w + 2 - i, y - i + 1, ROOF)
    rect(img, x + w // 2 - 2, y + h // 3, x + w // 2 + 2, y + h // 3 + 4, WINDOW)


def caption_band(img):
    rect(img, 0, CAPTION_TOP, W, H, BLACK)


def village():
    img = canvas(NIGHT)
    rect(img, 0, 0, W, 56, DEEP)
    stars(img, 1, 0, 90, 60)
    disc(img, 200, 36, 14, MOON)
    disc(img, 206, 32, 12, DEEP)
    ground(img, 112, 6, 30, 0.0, HILL_DARK)
    ground(img, 124, 4, 18, 1.3, HILL)
    for x, w, h in ((40, 20, 16), (76, 24, 20), (120, 18, 14), (160, 26, 18)):
        house(img, x, 126 - h, w, h)
    caption_band(img)
    return img


def tower():
    img = canvas(DEEP)
    stars(img, 2, 0, 110, 80)
    # The comet falls from the upper left toward the tower.
    for i in range(60):
        x, y = 20 + i * 2, 10 + i
        disc(img, x, y, 1 + i // 20, COMET_TAIL)
    disc(img, 142, 72, 6, COMET)
    ground(img, 118, 10, 40, 2.0, HILL_DARK)
    rect(img, 150, 64, 172, 130, STONE)
    rect(img, 146, 58, 176, 66, STONE_DARK)
    for x in range(146, 176, 6):
        rect(img, x, 52, x + 3, 58, STONE_DARK)
    rect(img, 158, 80, 164, 88, WINDOW)
    rect(img, 158, 100, 164, 108, WINDOW)
    caption_band(img)
    return img


def road():
    img = canvas(DAWN_HIGH)
    for y in range(40, 96):
        for x in range(W):
            img[y][x] = DAWN if (y + x // 8) % 12 < 8 or y > 70 else DAWN_HIGH
    disc(img, 128, 96, 16, SUN)
    for peak, height in ((40, 40), (110, 56), (190, 48), (250, 36)):
        for y in range(96 - height, 100):
            half = (y - (96 - height)) * 3 // 2
            for x in range(peak - half, peak + half + 1):
                if 0 <= x < W:
                    img[y][x] = SNOW if y < 96 - height + 8 else MOUNTAIN
    rect(img, 0, 100, W, CAPTION_TOP, GRASS)
    for y in range(100, CAPTION_TOP):
        half = 2 + (y - 100) * 40 // (CAPTION_TOP - 100)
        rect(img, 128 - half, y, 128 + half, y + 1, ROAD)
    caption_band(img)
    return img


def main():
    out = (take_arguments("usage: draw_intro_pictures.py [<out folder>]", [0, 1]) or ["."])[0]
    for name, draw in (("intro_1.bmp", village), ("intro_2.bmp", tower), ("intro_3.bmp", road)):
        rows = draw()
        assert len(rows) == H and all(len(r) == W for r in rows)
        write_bmp(os.path.join(out, name), rows)
    commit_outputs()


if __name__ == "__main__":
    main()
