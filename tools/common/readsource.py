"""A script's source read whole, or the run ended saying why as the C++ tools
say it (tools/common/ReadSource.h): '<tool>: cannot read "<path>": <reason>'
on standard error, with status 1. The reason is the system's, or where in
the file the text would not decode; the path is named once, escaped once.

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from readsource import read_source
"""
import sys

from outputfile import say, tool_name
from runinputs import read_input, shown


def read_source(path, **options):
    """The whole file at path, opened with the options open() takes and
    noted as an input of the run (runinputs.read_input)."""
    try:
        return read_input(path, **options)
    except OSError as e:
        # str(e) would name the path again, in Python's own quoting.
        reason = e.strerror or type(e).__name__
    except UnicodeDecodeError as e:
        reason = "byte %d is not %s (%s)" % (e.start, e.encoding, e.reason)
    say('%s: cannot read "%s": %s' % (tool_name(), shown(path), shown(reason)))
    sys.exit(1)
