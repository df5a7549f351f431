"""Runs the scripts' writer (tools/common/outputfile.py) with a test's hand on
its steps:

    outputfile_driver.py <what> <step> <nth> [--named] [--read <file>]...
                         (--write <path>=<text>... | <script> <arguments>...)

At the nth time the writer reaches <step> ("write", "sync", "link" or
"rename"), <what> happens there: INT, TERM, HUP or KILL, the signal sent to
the driver itself as a user's key or another program would send it; or EIO,
the step failing as an I/O error would. "-" for <what> runs undisturbed.

--named: the file system makes no file without a name (O_TMPFILE answers
EOPNOTSUPP, as on some), so the writer names its temporary files at once.
--read: a file read as an input of the run first.
--write: the driver stages each <path> with <text> and commits them, as a
script would; otherwise <script> runs as its own main with <arguments>.
"""
import errno
import os
import runpy
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "common"))
import outputfile  # noqa: E402
import runinputs  # noqa: E402


def main(argv):
    what, step, nth = argv[1], argv[2], int(argv[3])
    words = argv[4:]
    reached = [0]

    def hook(at, path):
        if at != step:
            return
        reached[0] += 1
        if reached[0] != nth or what == "-":
            return
        if what == "EIO":
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        os.kill(os.getpid(), getattr(signal, "SIG" + what))

    outputfile.step_hook = hook
    if words and words[0] == "--named":
        words = words[1:]
        real_open = os.open

        def no_unnamed_files(path, flags, *rest, **options):
            if flags & os.O_TMPFILE == os.O_TMPFILE:
                raise OSError(errno.EOPNOTSUPP, os.strerror(errno.EOPNOTSUPP))
            return real_open(path, flags, *rest, **options)

        os.open = no_unnamed_files
    while words and words[0] == "--read":
        runinputs.read_input(words[1], mode="rb")
        words = words[2:]
    if words and words[0] == "--write":
        for word in words[1:]:
            path, text = word.split("=", 1)
            outputfile.write_output(path, text.encode("utf-8"))
        outputfile.commit_outputs()
        return
    # As "python3 <script>" would have it: the script's folder first.
    sys.argv = words
    sys.path.insert(0, os.path.dirname(os.path.abspath(words[0])))
    runpy.run_path(words[0], run_name="__main__")


main(sys.argv)
