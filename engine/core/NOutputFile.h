#pragma once
// The one way the engine and the tools write a file: whole, through a
// temporary file renamed over the target, or straight into a device; and the
// renames and leftover clean-up that go with it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The steps of a replacing write at which a test can make it fail.
enum ESafeWriteStep {
  SafeWriteStep_Write = 0,   // before each byte (with a hook) of the temporary file
  SafeWriteStep_Sync = 1,    // before the temporary file is synced to disk
  SafeWriteStep_Rename = 2,  // before the temporary file replaces the target
};
// Asked before each step; false makes the step fail as an I/O error would.
// While a hook is given the data goes one byte per call, so every byte count
// is reached.
using SafeWriteHook = bool (*)(ESafeWriteStep step, size_t bytesDone);

// What an output may be written into besides a file replaced whole.
enum EOutputTargets {
  OutputTargets_Any = 0,         // also a device, fifo or standard stream, as asked
  OutputTargets_PlainFiles = 1,  // a plain file only: the program's own files
};

// One output file written whole: the one way the engine and the tools write
// a file. The bytes go to a new file without a name in the target's folder,
// which is synced, given a fresh short name beside the target only at the
// commit (never replacing, following or opening anything planted at a name)
// and renamed over the target, and the folder synced: a crash or kill
// before the commit leaves nothing behind, one during it the old file or the
// whole new one at the target (and, before the rename, the new one's
// temporary name beside it), and a failure leaves the target as it was.
// Where the file system has no files without a name (or no hard links to
// name one), the temporary file is named from the start, or the bytes
// copied into one at the commit; EndOutputsCleanlyOnInterrupt has every
// such name removed when a tool is interrupted.
// What stands at the target is judged by the descriptor opened on it, never
// by a second look-up of the name:
// - A missing target is made with 0666 less the umask, as fopen makes it; a
//   replaced one keeps its permission bits (and owner, where allowed).
// - A target this user may not write (a read-only file) is refused, as
//   opening it for writing would be; so is a folder, and a file in a folder
//   this user may not write (the reason names the folder).
// - The program's own standard output or error (/dev/stdout, /dev/fd/2,
//   /proc/self/fd/1, or the file they hold named directly) is written into
//   that open descriptor as it stands: appended where it appends, never
//   reopened, truncated or replaced; but never where that is a file the run
//   reads, even one it replaces by name (NRunInputs::NoteReplaced). The file
//   standard error holds, reached by its own name, a second hard name or a
//   link to it rather than as the stream, refuses the run whole while an
//   NRunInputs is alive (below): what the run says would land in the output.
// - A link that leads into the program's own descriptors (/proc/self/fd/N,
//   /proc/<own id>/fd/N, /dev/fd/N, /dev/stdin, or a chain through one) is
//   never replaced: but for standard output or error open for writing it is
//   refused, with the descriptor in the reason ("open only for reading" for
//   a standard stream that is, "which is closed" for one closed, or opened
//   by OpenStandardDescriptors in a closed one's place). /proc/…/fd/N (or
//   /dev/fd/N) where nothing is open is refused as a descriptor not open;
//   any other missing name in /proc as missing, and one standing there as
//   in /proc: no file is ever made there.
// - A file the run reads (noted in NRunInputs), or what the program's
//   standard input reads from (a pipe, fifo or plain file), is never written
//   into or replaced, by whatever name it is reached (directly, through
//   links, a second hard name or /proc), even where standard output or
//   error holds the same file: judged on the object the writer opened,
//   against the inputs' and descriptor 0's. A character device read from
//   (a terminal) is no such thing. The bytes go only into the object judged,
//   so no swap of the name leads them into an input; but a replacing write
//   renames its new file over the name as it stands at the commit, so a
//   swap that puts an input's file at the name between the opening and the
//   commit has that file lose this name to the new one (its contents stay
//   whole, under its other names and open descriptors), as any rename would.
// - Once standard error was found holding a file the run reads, or an
//   output's target as above (NRunInputs::StandardErrorTaken), every output
//   is refused, when it opens and at the commit, whatever its target: the
//   run is refused whole.
// - Another program's descriptor (/proc/<its id>/fd/N, named or through a
//   link) is refused, never looked into; so is a pipe without a name that a
//   name swapped between the looks leads to, which only descriptors reach.
// - A device or fifo, or a link ending at one, is never replaced: the whole
//   output is staged in an unnamed file in TMPDIR (else /tmp) and written
//   into the very object judged, at the commit. A socket is written into
//   only as a standard stream.
// - Any other link, whatever it ends at (a file, a folder, nothing), is
//   replaced by the new file, never written through.
// With OutputTargets_PlainFiles only a plain file is replaced, or a link
// that ends at one or at nothing (a dangling link is a name like a missing
// file's: the new file takes it, nothing is made where it pointed); anything
// else at the name, a link to a folder among them, is refused and left as it
// is, so that nothing waits on a fifo.
class NOutputFile {
 public:
  explicit NOutputFile(SafeWriteHook hook = nullptr, EOutputTargets targets = OutputTargets_Any)
      : hook(hook ? hook : StepHook), targets(targets) {}
  // An output neither committed nor abandoned is abandoned.
  ~NOutputFile();
  NOutputFile(const NOutputFile&) = delete;
  NOutputFile& operator=(const NOutputFile&) = delete;

  // Gets ready to write path. False, with one line logged that starts with
  // `what` and names path, when path is refused or no temporary file can be
  // made beside it.
  bool Open(const char* path, const char* what = "File");
  // The same for name inside an open folder (which stays the caller's);
  // shownPath names the file in messages.
  bool OpenAt(int folder, const char* name, const char* shownPath, const char* what = "File");
  // Gets ready to write the program's standard output itself, as a tool
  // does for an output named "-" or given no name: written whole at the
  // commit into the stream where it stands, as /dev/stdout is. Messages name
  // it "-". Refused with the reason "it is closed" or "it is open only for
  // reading", where it holds what standard input reads from, and where it
  // holds a file the run reads, even one it replaces by name.
  bool OpenStandardOutput(const char* what = "File");
  // Whether the output is standard output itself (OpenStandardOutput).
  bool ToStandardOutput() const { return toStandardOutput; }
  // Appends the bytes. A failure is logged, the temporary file removed and
  // the output spoilt: Commit then fails too.
  bool Write(const void* bytes, size_t size);
  // The temporary file, open for reading and writing, for a writer that
  // places its bytes with pwrite; -1 when not open.
  int Descriptor() const { return body; }
  // Makes the bytes written the target's. False, logged, with the target as
  // it was when any step fails; the output stays open with its bytes for
  // another try (but for a device written in part), until Abandon or the
  // destructor removes the temporary file.
  bool Commit();
  // Commits outputs that belong together, all or none. Two of them that
  // name one file (by any spelling, a link to it or to its folder, a hard
  // link; or one device twice) are refused before anything is written, the
  // first naming the second, and what stands there stays; but a device that
  // keeps nothing (/dev/null) may take any number of them. An output whose
  // target is a file the run has read since it was opened is refused too.
  // Every temporary file is synced and every replaced target but the last
  // keeps its previous file, under a second name (a hard link) made before
  // the first rename, or where the file system has no hard links renamed
  // aside just before its new file takes the name; when a later rename
  // fails the earlier new files go back to their temporary names and the
  // previous files (or none) to the targets' names. Devices and fifos among
  // them are written before the renames and cannot be taken back. A crash
  // between the renames can leave some renamed, the kept names beside them;
  // one between a renaming aside and its rename leaves that previous file
  // only under its kept name. A kept name, linked or renamed, is
  // ".trov-<12>.kept", never cleared as a leftover. A previous file that
  // cannot be put back is logged with its kept name's whole path.
  static bool CommitTogether(NOutputFile* const* outputs, size_t count);
  // The first check of CommitTogether alone, for a writer that opens its
  // outputs long before it has their bytes and would refuse at once what
  // the commit would: false when two of the outputs (each opened) name one
  // file, the first refused naming the second and left open, its target
  // untouched.
  static bool NameApart(NOutputFile* const* outputs, size_t count);
  // Drops the temporary file; the target stays as it was.
  void Abandon();

  // Why the output could not be written, for a message after the path; empty
  // while nothing failed.
  const std::string& Reason() const { return reason; }
  // For a caller that says a failure itself, from Reason() (a tool on
  // standard error): no line of the writer's own is logged for it. What else
  // the writer logs (a previous file it could not put back) still is.
  void LeaveFailureToCaller() { failureToCaller = true; }
  const std::string& Path() const { return path; }

  // A test's hand on the temporary file's name: asked for each attempt, a
  // null answer takes the random name.
  static const char* (*TemporaryNameHook)(int attempt);
  // A test's hand on every writer made without a hook of its own, for a
  // program whose writers the test cannot reach (a tool run whole).
  static SafeWriteHook StepHook;
  // The reason of every output refused since standard error was found
  // holding a file the run reads or writes.
  static const char* const kStandardErrorTaken;

 private:
  enum class Target { None, Replace, Straight };
  // How a target replaced among outputs committed together keeps its
  // previous file until all are in place.
  enum class Keep { None, Linked, ToPutAside, PutAside };
  // Forgets what the last target was.
  void ClearTarget();
  bool Prepare(const char* name);
  bool PrepareReplacing();
  bool PrepareStraight(int into);
  // Standard output or error (1 or 2) as the target, written where it stands.
  bool PrepareStandardStream(int standard);
  // A replaced file's permission bits (and owner, where allowed) to fd.
  void GivePreviousMode(int fd) const;
  // Logs the failure and keeps its reason (with the step in it when
  // stepInReason); Fail also abandons the output.
  bool Note(const std::string& step, int error, const char* about = nullptr, bool stepInReason = false);
  bool Fail(const std::string& step, int error, const char* about = nullptr, bool stepInReason = false);
  bool Refuse(int error, const char* about = nullptr);
  // Keeps why as the reason and logs the refusal, unless the caller says it.
  void TellRefused(const std::string& why);
  bool RefuseDescriptor(int descriptor);
  // A descriptor of the program's that a name leads into and that is not open.
  bool RefuseNotOpen(int descriptor);
  // Whether the target is one of the run's inputs (written through a
  // standard stream, one it replaces too); then the refusal is told (the
  // output stays open: the caller abandons it or not).
  bool RefusedAsInput();
  bool Sync();
  // Gives an unnamed body its temporary name beside the target, or copies it
  // into a named one where it cannot be named.
  bool NameBody();
  bool CopyBodyToNamed(int error);
  void ForgetKept();
  // Whether this output and other name one file, by whatever spelling or
  // link; then the first is refused, naming the second.
  bool SharesTarget(const NOutputFile& other) const;
  bool RefuseAsShared(const NOutputFile& other);
  bool WriteIntoTarget();
  bool KeepPrevious();
  bool PutPreviousAside();
  bool PutPreviousBack();

  SafeWriteHook hook = nullptr;
  EOutputTargets targets = OutputTargets_Any;
  bool failureToCaller = false;
  bool toStandardOutput = false;
  std::string what;
  std::string path;
  std::string name;        // the target's name in its folder
  std::string temporary;   // the temporary file's name there; empty when unnamed
  std::string kept;        // the previous target's second name while outputs commit together
  Keep keep = Keep::None;
  // Where the names above are remembered for removal when a tool is
  // interrupted (RememberLeftover); -1 while not.
  int temporarySlot = -1;
  int keptSlot = -1;
  std::string reason;
  int folder = -1;
  int body = -1;           // where the bytes go
  int straight = -1;       // a device, fifo or standard stream, open for writing
  int standardStream = -1;  // 1 or 2 when straight is the program's own
  Target target = Target::None;
  // Where the target is, to tell two outputs that name one file: its name in
  // its folder, the name a chain of links from it ends at, and the object
  // standing there (links followed).
  struct Place {
    uint64_t folderDevice = 0, folderInode = 0;
    std::string name;  // empty: no such place
    bool operator==(const Place& o) const {
      return !name.empty() && folderDevice == o.folderDevice && folderInode == o.folderInode && name == o.name;
    }
  };
  Place named, linkEnd;
  bool standing = false;
  uint64_t objectDevice = 0, objectInode = 0;
  bool discards = false;    // the object is a device that keeps nothing
  bool keepsOwner = false;  // a replaced regular file: its mode and owner go to the new one
  uint32_t previousMode = 0, previousOwner = 0, previousGroup = 0;
  size_t written = 0;
};

// Every output of a simple writer: the bytes through an NOutputFile, with one
// line logged that starts with `what` when they cannot be written. Nothing
// to write still replaces the file.
bool WriteFileReplacing(const char* path, const void* bytes, size_t size, const char* what = "File",
                        SafeWriteHook hook = nullptr, EOutputTargets targets = OutputTargets_Any);
// Puts the whole file `from` in the place of `to` (in the same file system)
// and syncs the folder: the one replacing rename for a file already whole,
// such as a finished download. Only a file or a link at `to` is replaced,
// never written through; a folder, device or fifo there is refused, and so
// is a link into the program's own descriptors (/dev/stdout). False,
// with one line logged that starts with `what`, and both names as they were.
bool RenameReplacing(const char* from, const char* to, const char* what = "File");
// Renames from to the name `to`, which must be free: nothing there is ever
// replaced (EEXIST). The folder is synced after.
bool RenameNoReplace(const char* from, const char* to);

// The folder that holds path's last name, without a trailing '/': "a/b"
// gives "a", "b" gives ".", "/b" gives "/".
std::string FolderOfPath(const std::string& path);

// The program's standard output or error (1 or 2) that an output named path
// is written into as the stream itself, as the writer and
// NRunInputs::WritingAt judge the name: one that leads into that
// descriptor (/dev/stdout, /dev/fd/2, /proc/self/fd/1, a link through
// one); -1 for any other name, the file a stream holds named by its own
// name among them. For a tool that treats such an output as "-" (nothing
// to lock, nothing to replace).
int StandardStreamNamed(const char* path);

// What a file of the given mode is, for a refusal: "a fifo", "a socket"...
const char* FileKindName(mode_t mode);
// The entry of an open descriptor under /proc: opening it opens the very
// object the descriptor holds, not whatever a name leads to by then.
std::string DescriptorProcEntry(int fd);
// Whether two looks saw one object (device and inode), whatever names led there.
bool SameFileObject(const struct stat& a, const struct stat& b);

// The temporary files of NOutputFile are named ".trov-", twelve random
// letters and digits, ".tmp": short enough for any folder whatever the
// target's name. True only for a name of exactly that shape.
bool IsReplacingWriteTemporary(const char* name);
// Removes from folder the regular files of this user named as NOutputFile
// names its temporary files: what a writer killed before it finished left.
// Links, folders and every other name stay. The paths removed.
std::vector<std::string> RemoveReplacingWriteLeftovers(const char* folder);

// For a tool, first thing in its main: SIGINT, SIGTERM and SIGHUP end the
// program by that signal, as they would, after removing every name its
// writers gave files that are not yet their outputs (a new file's temporary
// name, a previous file's second name, a staging file's name) and every
// folder MakeOwnFolder made. One that arrives while such a name is given
// waits until the name is noted for removal (or gone again), and one that
// arrives while outputs are renamed into place waits until they all are, so
// each is as it was or whole and new; in any thread, and a writer that
// would begin naming or renaming after the signal was taken either ends
// that first, as one that began before, or never begins, its thread
// waiting for the end. A signal the program was started with ignored stays
// ignored. The game leaves these to SDL.
void EndOutputsCleanlyOnInterrupt();
// The handler of SIGINT, SIGTERM and SIGHUP from here on (the three held
// while it runs), for a program that ends them its own way; but a signal
// the program was started with ignored stays ignored.
void HandleEndingSignals(void (*handler)(int));
// EndOutputsCleanlyOnInterrupt's handler, for a handler of
// HandleEndingSignals that ends the program on a signal (a second one,
// say): it makes only calls a handler may make, and returns where a name
// is being given or outputs renamed, which then end the program as they
// finish.
void EndOutputsAtOnce(int signal);
// A new folder (mode 0700) in parent named prefix and six random
// characters, as mkdtemp makes it, for flat files of the program's own:
// until RemoveOwnFolder, a signal that ends the program through
// EndOutputsAtOnce removes it first, with whatever files it holds then;
// one that arrives as it is made waits until it is noted. Its path, or ""
// with errno.
std::string MakeOwnFolder(const std::string& parent, const char* prefix);
// Removes the files in such a folder, then the folder; a signal that
// arrives meanwhile waits until it is gone.
void RemoveOwnFolder(const std::string& path);
