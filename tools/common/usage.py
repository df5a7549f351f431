"""A script's words, checked against its usage: "--help" or "-h" among them
prints the usage on standard output and ends the run with status 0, as a
user asking for it expects; a number of words the script cannot take prints
it on standard error and ends the run with status 1 (or the one given). A
file named "--help" or "-h" is reached as "./--help".

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from usage import take_arguments
"""
import sys


def take_arguments(usage, counts, status=1):
    """The words after the script's name, when their number is one of counts."""
    words = sys.argv[1:]
    if "--help" in words or "-h" in words:
        sys.stdout.write(usage + "\n")
        sys.exit(0)
    if len(words) not in counts:
        sys.stderr.write(usage + "\n")
        sys.exit(status)
    return words
