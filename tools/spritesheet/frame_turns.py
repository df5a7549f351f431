"""Turns and mirrors of 16 x 16 frames drawn as rows of palette codes, for the
campaign's sheets: frames that only differ by a turn or a mirror are made
from one drawing."""


def rotate(frame):
    """A quarter turn clockwise on the screen."""
    return ["".join(frame[15 - x][y] for x in range(16)) for y in range(16)]


def mirror(frame):
    return [line[::-1] for line in frame]
