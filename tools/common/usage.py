"""A script's words, read the way the C++ tools read theirs
(tools/common/Usage.h).

The scripts take no options: a word that begins with "-" (but "-" alone,
standard output where an output goes) ends the run before anything is read
or written, saying 'unknown option "<word>"' and the usage on standard error
with the usage error's status, so that a slip of the keyboard never becomes
a file's or a folder's name. "--" ends the options: every word after it is
an operand, so a file named "-x" is reached as "-- -x" (or "./-x"). An empty
word names nothing, wherever it stands (after "--" too): it is refused the
same way, saying 'an empty word "" names nothing'.
"--help" or "-h" before "--" prints the usage on standard output and ends
the run with status 0, as a user asking for it expects (1, said, where
standard output takes none of it). A number of words the script cannot take
prints the usage on standard error and ends the run with status 1 (or the
one given).

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from usage import take_arguments
"""
import sys

from outputfile import tool_name, write_standard_output
from printabletext import printable_text, say


# An empty word would reach a file only after work had begun, or stand for
# the working folder it never named.
_EMPTY = 'an empty word "" names nothing'


def _refuse(usage, status, reason=None):
    say(("%s: %s\n" % (tool_name(), reason) if reason else "") + usage)
    sys.exit(status)


def take_arguments(usage, counts, status=1):
    """The operands among the words after the script's name, when their
    number is one of counts."""
    words = sys.argv[1:]
    ended = words.index("--") if "--" in words else len(words)
    options = words[:ended]
    operands = [word for word in options if not word.startswith("-") or word == "-"] + words[ended + 1:]
    if "--help" in options or "-h" in options:
        write_standard_output("the usage", (usage + "\n").encode("utf-8"))
        sys.exit(0)
    # The first word refused, in the order given, as the C++ tools say it.
    for word in options:
        if word.startswith("-") and word != "-":
            _refuse(usage, status, 'unknown option "%s"' % printable_text(word))
        if not word:
            _refuse(usage, status, _EMPTY)
    if "" in words[ended + 1:]:
        _refuse(usage, status, _EMPTY)
    if len(operands) not in counts:
        _refuse(usage, status)
    return operands
