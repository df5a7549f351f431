"""A script's words, checked against its usage: "--help" or "-h" among them
prints the usage on standard output and ends the run with status 0, as a
user asking for it expects; a number of words the script cannot take prints
it on standard error and ends the run with status 1 (or the one given). A
file named "--help" or "-h" is reached as "./--help".

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from usage import take_arguments
"""
import os
import sys


def _say_asked(usage):
    """The usage on standard output as the run's whole result: status 0, or
    1 with the reason on standard error where standard output takes none of
    it (closed, full, open only for reading, its reader gone)."""
    data = (usage + "\n").encode("utf-8")
    try:
        while data:
            data = data[os.write(1, data):]
    except OSError as e:
        script = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else "python3"
        line = "%s: cannot write to standard output: %s\n" % (script, os.strerror(e.errno))
        try:
            os.write(2, line.encode("utf-8", "surrogateescape"))
        except OSError:
            pass  # standard error lost too: the status still tells
        sys.exit(1)
    sys.exit(0)


def take_arguments(usage, counts, status=1):
    """The words after the script's name, when their number is one of counts."""
    words = sys.argv[1:]
    if "--help" in words or "-h" in words:
        _say_asked(usage)
    if len(words) not in counts:
        sys.stderr.write(usage + "\n")
        sys.exit(status)
    return words
