"""The one way the drawing and writing scripts write a file, with the rules
the C++ tools' writer keeps (engine/core/NOutputFile.h).

A script stages each output whole with write_output(path, data) while it
works, and puts them all in place with commit_outputs() at its end; an
output that cannot be written ends the run with status 1 and the line
'<tool>: cannot write "<path>": <reason>' on standard error ('<tool>: cannot
write to standard output: <reason>' for "-"), and a run that ends before its
commit leaves every target as it was.

- The bytes go into a file without a name in the target's folder
  (O_TMPFILE), written whole and synced. Only at the commit is it linked
  under a fresh name beside the target (".trov-" twelve random letters
  ".tmp"), renamed over the target, and the folder synced: a crash leaves
  the old file or the whole new one, and a full disk or a failed write
  leaves the old one and no name behind. A new file gets 0666 less the
  umask, as open() would give it; a replaced one keeps its permission bits
  (and owner, where allowed). Where the file system makes no unnamed file,
  the temporary file is made new under a fresh name (O_EXCL, O_NOFOLLOW)
  and removed on every failure and interruption.
- What stands at the name is judged by a descriptor opened on it, never by
  a second look-up: a link is replaced by the new file, never written
  through (but one that ends at a device or fifo is written into); a folder
  is refused; a device or fifo is written into, at the commit, and never
  replaced; a read-only file or a folder this user may not write is refused.
- The program's own standard output or error, named (/dev/stdout) or as the
  file it holds, is written into as it stands; "-" as an output file is
  standard output (an output folder named "-" is only a folder's name).
  Another descriptor of the program's, what standard input reads and
  another program's descriptor are refused, and no file is made in /proc.
- An output that is one of the run's inputs (runinputs.py), by whatever
  name, is refused before anything is written; so is one file named as two
  outputs of one run (but /dev/null takes any number). A run whose standard
  error holds an input ends as the input is opened, with status 1 and
  nothing written (runinputs.py); one whose standard error holds the file an
  output names (by its name, a second hard name or a link to it, but not as
  the stream itself: /dev/stderr) ends the same way as the output is staged,
  or at once where the script names its outputs early
  (end_if_standard_error_holds_an_output), since what it says would land in
  the output.
- SIGINT, SIGTERM and SIGHUP end the run with the signal's own status and
  leave nothing beside the outputs that was not there before; they wait
  while an output's new file takes its name, so each output is either as
  it was or whole and new. Even SIGKILL leaves no name behind while the
  bytes are in an unnamed file.
- Writing into a pipe whose reader has left is said as such ("its reader
  has left") and ends the run with status 1.

Outputs are committed one after another: a failure while committing leaves
those before it new and those after it as they were.

A tool in a sibling folder imports it with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
    from outputfile import commit_outputs, write_output
"""
import atexit
import errno
import fcntl
import os
import select
import signal
import stat
import sys

from printabletext import printable_path, say
from runinputs import end_if_standard_error_holds, input_refusal

# A test's hand on the steps of a write: called as step_hook(step, path)
# before "write" (the bytes into the staged file), "sync", "link" (the
# unnamed file given its temporary name) and "rename" (the temporary file
# over the target); an OSError it raises fails the step as an I/O error
# would.
step_hook = None

_LETTERS = "abcdefghijklmnopqrstuvwxyz234567"
_READER_LEFT = "its reader has left"
_INTERRUPTIONS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

_staged = []  # outputs written and not yet committed, in order
_named = {}  # id(output): (folder, name) of each temporary file that has a name now
_closed_streams = set()  # standard descriptors that were closed when the run began


class _Refused(Exception):
    """An output that cannot be written, with the reason to say."""


class _Output:
    def __init__(self, path):
        self.path = path
        self.folder = -1
        self.name = ""
        self.body = -1  # the staged file of a replacing write
        self.temporary = None  # its name beside the target while it has one
        self.straight = -1  # a device, fifo or standard stream, open for writing
        self.stream = None  # 1 or 2 when straight is the program's own
        self.data = b""  # what goes into straight at the commit
        self.named = None  # (folder device, folder inode, name) of the target
        self.link_end = None  # the same for the name a chain of links from it ends at
        self.object = None  # (device, inode) of what stands there, links followed
        self.discards = False  # the object is a device that keeps nothing
        self.keep = None  # (mode, owner, group) of the replaced file


# --- Standard descriptors and signals, set up when a script imports this.

def _open_closed_streams():
    # A closed standard descriptor takes a bare handle, so that no file the
    # run opens gets its number and "-" is told to be closed, not written
    # into whatever took it.
    for fd in (0, 1, 2):
        try:
            fcntl.fcntl(fd, fcntl.F_GETFD)
            continue
        except OSError as e:
            if e.errno != errno.EBADF:
                continue
        try:
            opened = os.open("/dev/null", os.O_PATH)
        except OSError:
            continue
        if opened != fd:
            os.dup2(opened, fd)
            os.close(opened)
        _closed_streams.add(fd)


def _remove_named():
    for folder, name in list(_named.values()):
        try:
            os.unlink(name, dir_fd=folder)
        except OSError:
            pass
    _named.clear()


def _interrupted(number, frame):
    # Ends the run as the signal would have, with nothing left beside the
    # outputs; an output's commit holds the signal until it is done.
    _remove_named()
    signal.signal(number, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [number])
    os.kill(os.getpid(), number)
    os._exit(128 + number)


class _Held:
    """The interruptions held off while an output takes its name."""

    def __enter__(self):
        self.previous = signal.pthread_sigmask(signal.SIG_BLOCK, _INTERRUPTIONS)

    def __exit__(self, *_):
        signal.pthread_sigmask(signal.SIG_SETMASK, self.previous)


def _abandon_all():
    for out in _staged:
        _abandon(out)
    del _staged[:]
    _remove_named()


_open_closed_streams()
for _number in _INTERRUPTIONS:
    # A run started with the signal ignored (nohup) goes on ignoring it.
    if signal.getsignal(_number) != signal.SIG_IGN:
        signal.signal(_number, _interrupted)
atexit.register(_abandon_all)


# --- Looking at what stands at a name.

def tool_name():
    """The script's name as its messages begin with it."""
    return printable_path(os.path.basename(sys.argv[0])) if sys.argv and sys.argv[0] else "python3"


def _fail(out, reason):
    """Says why out cannot be written, drops every staged output and ends
    the run with status 1. An output named "-" is said as the stream itself,
    as the C++ tools say it."""
    if out.path == "-":
        say("%s: cannot write to standard output: %s" % (tool_name(), reason))
    else:
        say('%s: cannot write "%s": %s' % (tool_name(), printable_path(out.path), reason))
    _abandon(out)
    _abandon_all()
    sys.exit(1)


def _close(fd):
    if fd >= 0:
        try:
            os.close(fd)
        except OSError:
            pass
    return -1


def _abandon(out):
    out.body = _close(out.body)
    out.straight = _close(out.straight)
    if out.temporary is not None:
        try:
            os.unlink(out.temporary, dir_fd=out.folder)
        except OSError:
            pass
        _named.pop(id(out), None)
        out.temporary = None
    out.folder = _close(out.folder)


def _place(fd, name):
    try:
        st = os.fstat(fd)
    except OSError:
        return None
    return (st.st_dev, st.st_ino, name)


def _same_object(a, b):
    return a.st_dev == b.st_dev and a.st_ino == b.st_ino


def _proc_device():
    try:
        proc, root = os.stat("/proc"), os.stat("/")
    except OSError:
        return None
    # Without /proc mounted the folder is the root file system's.
    return proc.st_dev if proc.st_dev != root.st_dev else None


def _is_proc_folder(fd):
    device = _proc_device()
    try:
        return device is not None and os.fstat(fd).st_dev == device
    except OSError:
        return False


def _is_number(name):
    return 0 < len(name) < 10 and name.isascii() and name.isdigit()


def _descriptor_folder(fd):
    """"own" or "another" for a folder of a process's descriptors
    (/proc/<id>/fd), else None."""
    if not _is_proc_folder(fd):
        return None
    try:
        text = os.readlink("/proc/self/fd/%d" % fd)
    except OSError:
        return None
    steps = [step for step in text.split("/") if step]
    if len(steps) < 2 or steps[-1] != "fd" or not _is_number(steps[-2]):
        return None
    # A thread's folder belongs to its process.
    process = steps[-4] if len(steps) >= 4 and steps[-3] == "task" and _is_number(steps[-4]) else steps[-2]
    if process == str(os.getpid()) or os.path.exists("/proc/self/task/" + process):
        return "own"
    return "another"


class _Chain:
    through_proc = False
    descriptor = None  # the program's descriptor a link leads into
    descriptors = None  # whose that descriptor folder is
    end = None  # the place the chain ends at


def _follow_chain(folder, name):
    chain = _Chain()
    try:
        at = os.open(".", os.O_PATH | os.O_DIRECTORY, dir_fd=folder)
    except OSError:
        return chain
    step = name
    try:
        for _ in range(40):
            # A name in /proc reached by a link counts even when nothing
            # stands there: a descriptor closed meanwhile.
            if _is_proc_folder(at):
                chain.through_proc = True
                whose = _descriptor_folder(at)
                if whose and _is_number(step):
                    chain.descriptor, chain.descriptors = int(step), whose
            try:
                text = os.readlink(step, dir_fd=at)
            except OSError:
                if step not in ("", ".", ".."):
                    chain.end = _place(at, step)
                break
            folder_name, step = os.path.split(text)
            try:
                following = os.open(folder_name or ".", os.O_PATH | os.O_DIRECTORY, dir_fd=at)
            except OSError:
                break
            os.close(at)
            at = following
    finally:
        os.close(at)
    return chain


def _holds(fd, object_stat):
    try:
        return _same_object(os.fstat(fd), object_stat)
    except OSError:
        return False


def _open_for_writing(fd):
    if fd in _closed_streams:
        return False
    try:
        flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    except OSError:
        return False
    return not flags & os.O_PATH and flags & os.O_ACCMODE != os.O_RDONLY


def _stream_closed(fd):
    try:
        flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    except OSError:
        return True
    return fd in _closed_streams or bool(flags & os.O_PATH)


def _own_descriptor_holding(object_stat, named, besides):
    if named is not None and named != besides and _holds(named, object_stat):
        return named
    try:
        numbers = sorted(int(n) for n in os.listdir("/proc/self/fd") if _is_number(n))
    except OSError:
        numbers = range(1024)
    for fd in numbers:
        if fd != besides and _holds(fd, object_stat):
            return fd
    return None


def _is_standard_input(object_stat):
    try:
        held = os.fstat(0)
    except OSError:
        return False
    return _same_object(held, object_stat) and (stat.S_ISFIFO(held.st_mode) or stat.S_ISREG(held.st_mode))


def _discards(object_stat):
    # Linux numbers its memory devices 1: null is 3, zero 5.
    return (stat.S_ISCHR(object_stat.st_mode) and os.major(object_stat.st_rdev) == 1 and
            os.minor(object_stat.st_rdev) in (3, 5))


def _descriptor_refusal(fd):
    if fd == 0:
        return "it is the program's standard input"
    if fd in (1, 2):
        stream = "it is the program's standard output" if fd == 1 else "it is the program's standard error"
        if _stream_closed(fd):
            return stream + ", which is closed"
        return stream + (", not a plain file" if _open_for_writing(fd) else ", open only for reading")
    return "it is the program's descriptor %d, not its standard output or error" % fd


def _not_open_refusal(fd):
    if fd in (1, 2):
        return _descriptor_refusal(fd)
    return "it leads into a descriptor that is not open"


def _random_name():
    return ".trov-" + "".join(_LETTERS[b & 31] for b in os.urandom(12)) + ".tmp"


# --- Staging.

def _step(step, out):
    if step_hook is not None:
        step_hook(step, out.path)


def _prepare(out):
    """Judges what stands at out.path and gets the output ready: a staged
    file for a replacing write, or the object to write into. _Refused when
    it may not be written."""
    if out.path == "-":
        return _prepare_standard_output(out)
    folder_name, out.name = os.path.split(out.path)
    try:
        out.folder = os.open(folder_name or ".", os.O_RDONLY | os.O_DIRECTORY)
    except PermissionError:
        try:
            out.folder = os.open(folder_name or ".", os.O_PATH | os.O_DIRECTORY)
        except OSError as e:
            raise _Refused(os.strerror(e.errno))
    except OSError as e:
        raise _Refused(os.strerror(e.errno))
    if out.name in ("", ".", ".."):
        raise _Refused("it is a folder")
    out.named = _place(out.folder, out.name)
    descriptors = _descriptor_folder(out.folder)
    # Another program's descriptors are never looked into, let alone written.
    if descriptors == "another":
        raise _Refused("it is another program's descriptor")
    # The name itself, never followed; for a link, then, what it ends at.
    try:
        at = os.open(out.name, os.O_PATH | os.O_NOFOLLOW, dir_fd=out.folder)
    except FileNotFoundError:
        if descriptors and _is_number(out.name):
            raise _Refused(_not_open_refusal(int(out.name)))
        if _is_proc_folder(out.folder):
            raise _Refused(os.strerror(errno.ENOENT))
        return _prepare_replacing(out)
    except OSError as e:
        raise _Refused(os.strerror(e.errno))
    try:
        st = os.fstat(at)
        via_link = stat.S_ISLNK(st.st_mode)
        descriptor = None  # the program's own that a link leads into
        if via_link:
            chain = _follow_chain(out.folder, out.name)
            out.link_end = chain.end
            if chain.descriptors == "another":
                raise _Refused("it is another program's descriptor")
            at = _close(at)
            try:
                at = os.open(out.name, os.O_PATH, dir_fd=out.folder)
            except OSError:
                if chain.descriptor is not None:
                    raise _Refused(_not_open_refusal(chain.descriptor))
                # A link that leads nowhere this user can reach is a name to replace.
                return _prepare_replacing(out)
            st = os.fstat(at)
            if chain.through_proc:
                descriptor = _own_descriptor_holding(st, chain.descriptor, at)
        return _judge(out, at, st, via_link, descriptor)
    finally:
        _close(at)


def _look_at(path):
    """What an output at path would be written into, as _prepare judges it:
    the object standing there, links followed, and the program's own
    descriptor its name leads into (None for none); None where nothing
    stands there."""
    folder_name, name = os.path.split(path)
    if name in ("", ".", ".."):
        return None
    try:
        folder = os.open(folder_name or ".", os.O_PATH | os.O_DIRECTORY)
    except OSError:
        return None
    at = -1
    try:
        at = os.open(name, os.O_PATH, dir_fd=folder)
        st = os.fstat(at)
        if not stat.S_ISLNK(os.stat(name, dir_fd=folder, follow_symlinks=False).st_mode):
            return st, None
        # As _prepare follows a link: one through /proc names a descriptor.
        chain = _follow_chain(folder, name)
        return st, _own_descriptor_holding(st, chain.descriptor, at) if chain.through_proc else None
    except OSError:
        return None
    finally:
        _close(at)
        _close(folder)


def end_if_standard_error_holds_an_output(paths):
    """Ends the run at once with status 1, saying nothing, where standard
    error holds the file one of the output paths names (by its name, a
    second hard name, a link to it): what the run says would land in the
    output. For a script, as soon as its outputs are named, before it reads
    or says anything; write_output judges each again. "-" and an output
    named as standard error itself (/dev/stderr) are the streams chosen."""
    for path in paths:
        look = None if path == "-" else _look_at(path)
        if look is not None and look[1] is None:
            end_if_standard_error_holds(look[0])


def _judge(out, at, st, via_link, descriptor):
    # A file standard error holds, named as a file rather than as the
    # stream, would take what the run says along with the output.
    if descriptor is None:
        end_if_standard_error_holds(st)
    out.object = (st.st_dev, st.st_ino)
    out.discards = _discards(st)
    refusal = input_refusal(st.st_dev, st.st_ino)
    if refusal:
        raise _Refused(refusal)
    # A link into the program's descriptors (/dev/stdin, /dev/fd/N) means the
    # descriptor, not a name to replace: written only as standard output or
    # error.
    if descriptor is not None and (descriptor not in (1, 2) or not _open_for_writing(descriptor)):
        raise _Refused(_descriptor_refusal(descriptor))
    # What the program reads is never written, whatever else holds it.
    if _is_standard_input(st):
        raise _Refused(_descriptor_refusal(0))
    standard = descriptor
    if standard is None:
        standard = next((fd for fd in (1, 2) if _open_for_writing(fd) and _holds(fd, st)), None)
    if standard is not None:
        return _prepare_stream(out, standard)
    if _is_proc_folder(out.folder):
        raise _Refused("it is in /proc, where no file can be made or replaced")
    if stat.S_ISREG(st.st_mode):
        if via_link:
            return _prepare_replacing(out)
        # A file this user may not write stays as it is, as it would for open().
        try:
            writable = os.access("/proc/self/fd/%d" % at, os.W_OK, effective_ids=True)
        except OSError:
            writable = os.access(out.name, os.W_OK, dir_fd=out.folder, effective_ids=True)
        if not writable:
            raise _Refused(os.strerror(errno.EACCES))
        out.keep = (stat.S_IMODE(st.st_mode) & 0o777, st.st_uid, st.st_gid)
        return _prepare_replacing(out)
    if stat.S_ISDIR(st.st_mode):
        if not via_link:
            raise _Refused("it is a folder")
        return _prepare_replacing(out)
    if not (stat.S_ISCHR(st.st_mode) or stat.S_ISBLK(st.st_mode) or stat.S_ISFIFO(st.st_mode)):
        raise _Refused("it is neither a file nor a device")
    # A pipe without a name is some process's descriptor, reached only when
    # the name changed after its chain was read.
    try:
        unnamed_pipe = os.readlink("/proc/self/fd/%d" % at).startswith("pipe:[")
    except OSError:
        unnamed_pipe = False
    if unnamed_pipe:
        own = _own_descriptor_holding(st, None, at)
        raise _Refused(_descriptor_refusal(own) if own is not None else "it is another program's descriptor")
    # The object judged, opened through its own descriptor; without waiting,
    # so that a fifo with no reader fails at once.
    try:
        out.straight = os.open("/proc/self/fd/%d" % at, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError as e:
        if e.errno == errno.ENXIO and stat.S_ISFIFO(st.st_mode):
            raise _Refused("it is a fifo with no reader")
        raise _Refused(os.strerror(e.errno))
    os.set_blocking(out.straight, True)


def _standard_output_refusal():
    """Why standard output itself cannot take an output or a result, in the
    C++ tools' words; None where it is open for writing."""
    if _stream_closed(1):
        return "it is closed"
    if not _open_for_writing(1):
        return "it is open only for reading"
    return None


def _prepare_standard_output(out):
    refusal = _standard_output_refusal()
    if refusal:
        raise _Refused(refusal)
    # Its bytes would come back to the program as its input.
    if _is_standard_input(os.fstat(1)):
        raise _Refused("it holds what standard input reads")
    _prepare_stream(out, 1)


def _prepare_stream(out, fd):
    stream = "it is the program's standard output" if fd == 1 else "it is the program's standard error"
    if _stream_closed(fd):
        raise _Refused(stream + ", which is closed")
    if not _open_for_writing(fd):
        raise _Refused(stream + ", open only for reading")
    held = os.fstat(fd)
    out.object = (held.st_dev, held.st_ino)
    out.discards = _discards(held)
    refusal = input_refusal(held.st_dev, held.st_ino)
    if refusal:
        raise _Refused(refusal)
    if _is_standard_input(held):
        raise _Refused(_descriptor_refusal(0))
    # Shares the stream's position and its appending: written where the
    # stream stands, never reopened or truncated.
    out.stream = fd
    out.straight = os.dup(fd)


def _prepare_replacing(out):
    try:
        out.body = _make_unnamed(out.folder)
    except OSError as e:
        if e.errno not in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
            _refuse_making(out, e)
        _make_named(out)
    _keep_mode(out)


def _keep_mode(out):
    if out.keep:
        mode, owner, group = out.keep
        if (owner, group) != (os.geteuid(), os.getegid()):
            try:
                os.fchown(out.body, owner, group)
            except OSError:
                pass
        os.fchmod(out.body, mode)


def _make_unnamed(folder):
    if not os.path.isdir("/proc/self/fd"):
        # Without /proc an unnamed file could not be given its name.
        raise OSError(errno.EOPNOTSUPP, os.strerror(errno.EOPNOTSUPP))
    return os.open(".", os.O_TMPFILE | os.O_RDWR, 0o666, dir_fd=folder)


def _make_named(out):
    for _ in range(64):
        name = _random_name()
        with _Held():
            try:
                out.body = os.open(name, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o666, dir_fd=out.folder)
            except FileExistsError:
                continue
            except OSError as e:
                _refuse_making(out, e)
            out.temporary = name
            _named[id(out)] = (out.folder, name)
        return
    _refuse_making(out, OSError(errno.EEXIST, os.strerror(errno.EEXIST)))


def _refuse_making(out, error):
    if error.errno in (errno.EACCES, errno.EPERM, errno.EROFS):
        folder = os.path.dirname(out.path) or "."
        raise _Refused('the folder "%s" is not writable: %s' % (printable_path(folder), os.strerror(error.errno)))
    raise _Refused(os.strerror(error.errno))


def _shares_target(a, b):
    # What a discarding device takes loses nothing, however often it is named.
    if a.discards and b.discards:
        return False
    if a.object is not None and a.object == b.object:
        return True
    places_a = [p for p in (a.named, a.link_end) if p is not None]
    return any(p in places_a for p in (b.named, b.link_end) if p is not None)


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        try:
            wrote = os.write(fd, view)
        except BlockingIOError:
            # A standard stream left without blocking by whoever holds it too.
            select.select([], [fd], [])
            continue
        if wrote == 0:
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        view = view[wrote:]


def write_output(path, data):
    """Stages data (bytes) as the whole of the output at path, to be put in
    place by commit_outputs(). When the output may not or cannot be written,
    says why and ends the run with status 1, every target as it was."""
    out = _Output(path)
    try:
        _prepare(out)
        for earlier in _staged:
            if _shares_target(earlier, out):
                _abandon(out)
                _fail(earlier, 'it is the same file as the output "%s"' % printable_path(path))
        if out.body >= 0:
            _step("write", out)
            _write_all(out.body, data)
            _step("sync", out)
            os.fsync(out.body)
        else:
            out.data = bytes(data)
    except _Refused as refused:
        _fail(out, str(refused))
    except OSError as e:
        _fail(out, os.strerror(e.errno) if e.errno else str(e))
    _staged.append(out)


def _commit_straight(out):
    if out.stream is not None:
        # What the program printed before lands before the output.
        for stream in (sys.stdout, sys.stderr):
            try:
                if stream is not None:
                    stream.flush()
            except (OSError, ValueError):
                pass
    try:
        _write_all(out.straight, out.data)
    except BrokenPipeError:
        _fail(out, _READER_LEFT)
    fd, out.straight = out.straight, -1
    os.close(fd)


def _give_name(out):
    """The unnamed staged file linked under a fresh name beside the target."""
    for _ in range(64):
        name = _random_name()
        try:
            os.link("/proc/self/fd/%d" % out.body, name, dst_dir_fd=out.folder, follow_symlinks=True)
        except FileExistsError:
            continue
        except OSError as e:
            # A file system without hard links (EPERM on vfat or exfat): the
            # bytes are copied into a file made under the name instead.
            if e.errno not in (errno.EPERM, errno.EOPNOTSUPP, errno.EMLINK):
                raise
            return _copy_into_named(out)
        out.temporary = name
        _named[id(out)] = (out.folder, name)
        return
    raise OSError(errno.EEXIST, os.strerror(errno.EEXIST))


def _copy_into_named(out):
    unnamed, out.body = out.body, -1
    try:
        _make_named(out)
        _keep_mode(out)
        at = 0
        while True:
            chunk = os.pread(unnamed, 1 << 16, at)
            if not chunk:
                break
            _write_all(out.body, chunk)
            at += len(chunk)
        os.fsync(out.body)
    finally:
        _close(unnamed)


def _commit_replacing(out):
    with _Held():
        try:
            if out.temporary is None:
                _step("link", out)
                _give_name(out)
            _step("rename", out)
            os.rename(out.temporary, out.name, src_dir_fd=out.folder, dst_dir_fd=out.folder)
            _named.pop(id(out), None)
            out.temporary = None  # it is the target now
        except (OSError, _Refused):
            # The temporary file goes before the signals are let through.
            _abandon(out)
            raise
    try:
        os.fsync(out.folder)
    except OSError:
        pass  # the rename is done; only its durability is at risk
    _abandon(out)


def commit_outputs():
    """Puts every staged output in place, one after another: devices, fifos
    and standard streams first, then the files. A failure is said and ends
    the run with status 1."""
    # A file the run went on to read after an output was staged is judged now.
    for out in _staged:
        refusal = input_refusal(*out.object) if out.object else None
        if refusal:
            _fail(out, refusal)
    outputs = sorted(_staged, key=lambda o: o.body >= 0)
    for out in outputs:
        try:
            if out.body >= 0:
                _commit_replacing(out)
            else:
                _commit_straight(out)
        except _Refused as refused:
            _fail(out, str(refused))
        except OSError as e:
            _fail(out, os.strerror(e.errno) if e.errno else str(e))
        _staged.remove(out)


def write_standard_output(what, data):
    """data (bytes) written whole into standard output as the run's result,
    as the C++ tools write a list or a usage. Where standard output takes
    none of it (closed, open only for reading, full, its reader gone), says
    '<tool>: cannot write <what> to standard output: <reason>' and ends the
    run with status 1."""
    reason = _standard_output_refusal()
    if not reason:
        try:
            _write_all(1, data)
            return
        except BrokenPipeError:
            reason = _READER_LEFT
        except OSError as e:
            reason = os.strerror(e.errno) if e.errno else str(e)
    say("%s: cannot write %s to standard output: %s" % (tool_name(), what, reason))
    _abandon_all()
    sys.exit(1)
