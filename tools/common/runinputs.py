"""The files a drawing tool reads, which none of its outputs may be written
over: one slip of the keyboard would otherwise replace the only readable copy
of someone's work. A file is known by the object opened (device and inode),
so any spelling of it, a link to it or a second hard name of it is known too;
a character device read from (a terminal) is no such file.

A run whose standard error holds a file it reads ("script a.txt out
2>>a.txt") would append what it says to that file: as the file is opened,
before a byte of it is read, standard error is given /dev/null and the run
ends with status 1, having said nothing, as with a closed standard error.
Nothing is written: the outputs are put in place only at the run's end.
One whose standard error holds an output ends the same way as the output is
judged (outputfile.py).

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from runinputs import read_input, refuse_inputs
"""
import fcntl
import os
import stat
import sys

from printabletext import printable_path, say

# (device, inode) of each file read: the path it was read as.
_inputs = {}


def _standard_error_holds(object_stat):
    """Whether standard error, open for writing, holds the object."""
    try:
        flags = fcntl.fcntl(2, fcntl.F_GETFL)
        held = os.fstat(2)
    except OSError:
        return False
    if flags & os.O_PATH or flags & os.O_ACCMODE == os.O_RDONLY:
        return False  # closed at start-up, or no way to write there
    return (held.st_dev, held.st_ino) == (object_stat.st_dev, object_stat.st_ino)


def _refuse_for_standard_error():
    """Ends the run with status 1, standard error given /dev/null first so
    that nothing still waiting to be said reaches the file it held; without
    /dev/null, a bare handle, which takes no line either."""
    for where, flags in ((os.devnull, os.O_WRONLY), ("/", os.O_PATH | os.O_DIRECTORY)):
        try:
            nowhere = os.open(where, flags)
        except OSError:
            continue
        os.dup2(nowhere, 2)
        os.close(nowhere)
        break
    raise SystemExit(1)


def end_if_standard_error_holds(object_stat):
    """Ends the run at once with status 1, nothing said, where standard
    error, open for writing, holds the object (a file the run reads or
    writes); a character device (a terminal, /dev/null) is no such file."""
    if not stat.S_ISCHR(object_stat.st_mode) and _standard_error_holds(object_stat):
        _refuse_for_standard_error()


def read_input(path, **options):
    """The whole file at path, opened with the options open() takes, noted
    as an input of the run. OSError or UnicodeDecodeError for the caller to
    say. Where standard error holds the file, the run ends at once with
    status 1, nothing read and nothing said."""
    with open(path, **options) as f:
        read = os.fstat(f.fileno())
        end_if_standard_error_holds(read)
        if not stat.S_ISCHR(read.st_mode):
            _inputs.setdefault((read.st_dev, read.st_ino), path)
        return f.read()


def input_refusal(device, inode):
    """Why an output whose target is the object (device, inode) may not be
    written: 'it is the input "<path>"'; None when it is no input."""
    read = _inputs.get((device, inode))
    return None if read is None else 'it is the input "%s"' % printable_path(read)


def refuse_inputs(tool, outputs):
    """Ends the run at once, before the work that leads to the outputs, when
    one of the output paths leads to a file the run read: '<tool>: cannot
    write "<output>": it is the input "<input>"'. The writer (outputfile.py)
    judges again on the object it opens."""
    for output in outputs:
        try:
            standing = os.stat(output)
        except OSError:
            continue  # nothing there yet, or nothing a link reaches
        refusal = input_refusal(standing.st_dev, standing.st_ino)
        if refusal:
            say('%s: cannot write "%s": %s' % (tool, printable_path(output), refusal))
            sys.exit(1)
