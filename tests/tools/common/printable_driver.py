"""Shows names as the scripts' messages show them
(tools/common/printabletext.py):

    printable_driver.py <hex>...

For each name, given as its bytes in hex, one line on standard output of
four fields split by tabs: the name as a text and as a path shows it, given
as bytes; then the same given as the text the system hands a script for a
name (os.fsdecode, as in sys.argv).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "common"))
from printabletext import printable_path, printable_text  # noqa: E402


def main(words):
    lines = []
    for word in words:
        name = bytes.fromhex(word)
        given = os.fsdecode(name)
        shown = (printable_text(name), printable_path(name), printable_text(given), printable_path(given))
        lines.append("\t".join(shown))
    # Whatever came out, byte for byte, for the test to compare.
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("utf-8", "surrogateescape"))


main(sys.argv[1:])
