"""A name or a word as a script's message shows it: byte for byte as the C++
tools show it (engine/core/NPrintableText.h), so that a garbage name puts
no control bytes, broken UTF-8 or turned text on a terminal.

Printable ASCII and whole UTF-8 characters stay as they are, except the
characters a terminal obeys or that hide or turn text: C1 controls (U+0080
to U+009F), direction marks, embeddings, overrides and isolates, zero-width
characters, line and paragraph separators and the byte order mark. These,
broken UTF-8 (overlong forms, surrogates, characters cut short, bytes that
start none) and every other byte outside printable ASCII become "\\xNN"
byte by byte, in capitals.

A name is given as the bytes it is, or as the str the system handed the
script for it (sys.argv, os.listdir, os.fsdecode: a byte that is no UTF-8
stands there as a lone surrogate), which is turned back into those bytes.
A word read from a file's text is given as its bytes.

A line said on standard error goes through say(), which writes the shown
text's own bytes whatever the locale.

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from printabletext import printable_path, printable_text
"""
import os

# The characters shown as their bytes though they are whole UTF-8: those a
# terminal obeys, and those that show nothing and so hide or turn the text
# around them. First and last code point of each range.
_HIDDEN = (
    (0x0080, 0x009F),  # C1 controls
    (0x061C, 0x061C),  # Arabic letter mark
    (0x180E, 0x180E),  # Mongolian vowel separator
    (0x200B, 0x200F),  # zero-width space, joiners, direction marks
    (0x2028, 0x202E),  # line and paragraph separators, embeddings, overrides
    (0x2060, 0x206F),  # word joiner, invisible operators, isolates
    (0xFEFF, 0xFEFF),  # byte order mark
    (0xFFF9, 0xFFFB),  # interlinear annotation marks
)

# A byte that is no UTF-8, as the decoder below hands it on.
_ESCAPED_BYTES = (0xDC80, 0xDCFF)


def _shown_alone(character):
    code = ord(character)
    if code < 0x80:
        return 0x20 <= code < 0x7F
    if _ESCAPED_BYTES[0] <= code <= _ESCAPED_BYTES[1]:
        return False
    return not any(first <= code <= last for first, last in _HIDDEN)


def printable_text(name, limit=64, backslash_kept=False):
    """name (bytes, or a str from the system) as a message shows it; past
    limit bytes (None: no limit) the rest is left out and "..." stands for
    it. A backslash is doubled, so that "\\xNN" always stands for one
    escaped byte, unless backslash_kept."""
    data = os.fsencode(name) if isinstance(name, str) else bytes(name)
    cut = limit is not None and len(data) > limit
    if cut:
        data = data[:limit]
    shown = []
    # The strict decoder takes only well-formed characters, as the C++ does;
    # each byte of anything else comes out alone, as a lone surrogate.
    for character in data.decode("utf-8", "surrogateescape"):
        if character == "\\":
            shown.append("\\" if backslash_kept else "\\\\")
        elif _shown_alone(character):
            shown.append(character)
        else:
            shown.extend("\\x%02X" % byte for byte in character.encode("utf-8", "surrogateescape"))
    if cut:
        shown.append("...")
    return "".join(shown)


def printable_path(path):
    """A file's name or path as a message names it: whole, escaped as
    printable_text does, a backslash (an ordinary byte of a name here) left
    as it is."""
    return printable_text(path, None, backslash_kept=True)


def say(line):
    """A line on standard error, written whole at once, its characters as
    UTF-8 (a name shown with printable_path writes its own bytes); where
    standard error takes none of it, the run's status still tells."""
    data = (line + "\n").encode("utf-8", "surrogateescape")
    try:
        while data:
            data = data[os.write(2, data):]
    except OSError:
        pass  # standard error lost: the status still tells
