"""A script's source read whole, or the run ended saying why as the C++ tools
say it (tools/common/ReadSource.h): '<tool>: cannot read "<path>": <reason>'
on standard error, with status 1. The reason is the system's, or where in
the file the text would not decode; the path is named once, escaped once.
What is wrong inside a source that read is said by refuse_source, as
'<path>:<line>: <message>', the path escaped the same way.

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from readsource import read_source, refuse_source
"""
import sys

from outputfile import tool_name
from printabletext import printable_path, say
from runinputs import read_input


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
    say('%s: cannot read "%s": %s' % (tool_name(), printable_path(path), printable_path(reason)))
    sys.exit(1)


def refuse_source(path, line, message):
    """Ends the run with status 1, saying what is wrong in the source at
    path and where: '<path>:<line>: <message>'."""
    say("%s:%d: %s" % (printable_path(path), line, message))
    sys.exit(1)
