#!/usr/bin/env python3
"""Writes data/strings/Input.txt, the engine's English names of inputs.

Keys are the names the input code gives a binding: "VELM_Key<scancode>" for
keys, "MB<n>" for mouse buttons, "JB<n>" for joystick buttons, "VELM_XB<n>"
for game-controller buttons and "<axis>(+)" / "<axis>(-)" for axis halves,
grouped by device section, and, before any section, "Bad axis 0", the name of
the empty input that a control without bindings shows. Every number a binding
can hold has a name: all 256 scancodes, the 32 mouse buttons of SDL's button
mask and 128 joystick buttons. Keyboard names are SDL's own (read from the
SDL2 library at hand); scancodes SDL leaves unnamed get their SDL constant's
name, or "Key <n>" where SDL defines none. Controller inputs are written as
glyph markup so they show as button images.

Usage: write_input_strings.py [output]   (default: data/strings/Input.txt beside tools/)
"""

import ctypes
import ctypes.util
import os
import sys

# Scancodes below 256 that SDL defines but gives no name.
UNNAMED_KEYS = {
    100: "Non-US Backslash",
    130: "Locking Caps Lock",
    131: "Locking Num Lock",
    132: "Locking Scroll Lock",
    **{135 + i: "International %d" % (i + 1) for i in range(9)},
    **{144 + i: "Lang %d" % (i + 1) for i in range(9)},
}

# Index 3 and above is SDL's button index + 1: "Mouse Button 4" is SDL's X1.
MOUSE_BUTTONS = ["Left Mouse Button", "Right Mouse Button", "Middle Mouse Button"] + [
    "Mouse Button %d" % (i + 1) for i in range(3, 32)]

JOYSTICK_BUTTON_COUNT = 128

MOUSE_AXES = [
    ("MouseX", "Mouse Right", "Mouse Left"),
    ("MouseY", "Mouse Down", "Mouse Up"),
    ("MouseZ", "Mouse Wheel Up", "Mouse Wheel Down"),
]


def glyph(name):
    # The generic pad's set; the input code swaps in the selected device's.
    return "<img>gen:%s<img>" % name


def xglyph(name):
    return "<img>xbox:%s<img>" % name


# A raw joystick in the usual layout of generic pads.
JOYSTICK_BUTTON_GLYPHS = ["x", "a", "b", "y", "lb", "rb", "lt", "rt", "back", "start", "lsb", "rsb"]

# Raw joystick axes in code order (codes 4 to 33), with the glyphs of the two
# halves where the usual layout makes the meaning plain. Position axis y and
# the hat's y grow downwards and upwards respectively.
JOYSTICK_AXES = [
    ("JoyPosX", glyph("lsx+"), glyph("lsx-")),
    ("JoyPosY", glyph("lsy-"), glyph("lsy+")),
    ("JoyPosZ", "Axis 3 (+)", "Axis 3 (-)"),
    ("JoyPosRotX", "Axis 4 (+)", "Axis 4 (-)"),
    ("JoyPosRotY", "Axis 5 (+)", "Axis 5 (-)"),
    ("JoyPosRotZ", "Axis 6 (+)", "Axis 6 (-)"),
    ("JoyPosSlider", "Slider (+)", "Slider (-)"),
]
for group, first in (("Vel", 7), ("Acc", 13), ("Force", 19)):
    for i, axis in enumerate(("X", "Y", "Z", "RotX", "RotY", "RotZ")):
        n = first + i
        JOYSTICK_AXES.append(("Joy%s%s" % (group, axis), "Axis %d (+)" % n, "Axis %d (-)" % n))
    JOYSTICK_AXES.append(("Joy%sSlider" % group, "%s Slider (+)" % group, "%s Slider (-)" % group))
JOYSTICK_AXES += [
    ("JoyPOVHatX", glyph("dp_right"), glyph("dp_left")),
    ("JoyPOVHatY", glyph("dp_up"), glyph("dp_down")),
]

# SDL game-controller buttons 0 to 14.
CONTROLLER_BUTTONS = [xglyph("a"), xglyph("b"), xglyph("x"), xglyph("y"), xglyph("back"), "Guide",
                      xglyph("start"), xglyph("lsb"), xglyph("rsb"), xglyph("lb"), xglyph("rb"),
                      xglyph("dp_up"), xglyph("dp_down"), xglyph("dp_left"), xglyph("dp_right")]

# Codes 34 to 39; the stick y axes are read with up positive, triggers have
# only a positive half.
CONTROLLER_AXES = [
    ("XboxLSX", xglyph("lsx+"), xglyph("lsx-")),
    ("XboxLSY", xglyph("lsy+"), xglyph("lsy-")),
    ("XboxRSX", xglyph("rsx+"), xglyph("rsx-")),
    ("XboxRSY", xglyph("rsy+"), xglyph("rsy-")),
    ("XboxLT", xglyph("lt"), xglyph("lt")),
    ("XboxRT", xglyph("rt"), xglyph("rt")),
]

DEVICES = [
    ("DualShock3", "DualShock 3 Controller"),
    ("DualShock4", "DualShock 4 Controller"),
    ("Xbox360", "Xbox 360 Controller"),
    ("XboxOne", "Xbox One Controller"),
    ("XboxUnk", "Xbox Controller"),
]


def keyboard_names():
    library = ctypes.util.find_library("SDL2") or "libSDL2-2.0.so.0"
    sdl = ctypes.CDLL(library)
    sdl.SDL_GetScancodeName.restype = ctypes.c_char_p
    sdl.SDL_GetScancodeName.argtypes = [ctypes.c_int]
    names = {}
    for code in range(256):
        name = sdl.SDL_GetScancodeName(code).decode("utf-8")
        if not name:
            name = UNNAMED_KEYS.get(code, "Key %d" % code)
        names[code] = name
    return names


def halves(table):
    for name, plus, minus in table:
        yield "%s(+)" % name, plus
        yield "%s(-)" % name, minus


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "strings", "Input.txt")
    lines = ["; Names of inputs, by device section. Made by tools/strings/write_input_strings.py.",
             "; Controller inputs are glyph markup: <img>set:glyph<img>.", "",
             "; The input of a control that has lost its last binding.",
             "Bad axis 0 = Unbound", "", "[Keyboard]"]
    for code, name in sorted(keyboard_names().items()):
        lines.append("VELM_Key%d = %s" % (code, name))
    lines += ["", "[Mouse]"]
    lines += ["MB%d = %s" % (i, name) for i, name in enumerate(MOUSE_BUTTONS)]
    lines += ["%s = %s" % pair for pair in halves(MOUSE_AXES)]
    lines += ["", "[Joystick]"]
    for i in range(JOYSTICK_BUTTON_COUNT):
        name = glyph(JOYSTICK_BUTTON_GLYPHS[i]) if i < len(JOYSTICK_BUTTON_GLYPHS) else "Button %d" % (i + 1)
        lines.append("JB%d = %s" % (i, name))
    lines += ["%s = %s" % pair for pair in halves(JOYSTICK_AXES)]
    lines += ["", "[Xbox]"]
    lines += ["VELM_XB%d = %s" % (i, name) for i, name in enumerate(CONTROLLER_BUTTONS)]
    lines += ["%s = %s" % pair for pair in halves(CONTROLLER_AXES)]
    lines += ["", "[Devices]"]
    lines += ["%s = %s" % pair for pair in DEVICES]
    with open(out, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
