#pragma once
// File-system helpers over C FILE streams and POSIX calls: sizes and whole-file
// reads, existence, copy/move/delete under an overwrite rule, a XOR checksum,
// length-prefixed strings (u32 little-endian byte count, then the bytes, no
// terminator), folder listing, and the per-user folder (SDL's preference path
// for the core object's publisher and application names).
// A null or empty path is never an error: the operation does nothing or answers false.

#include "engine/core/NHashedString.h"
#include "engine/core/NPath.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Size in bytes, leaving the position at the start; -1 when it cannot be taken
// (or does not fit an int).
int GetFileSize(FILE* file);
// Reads the whole file into a new[] buffer the caller frees, with a NUL after
// the bytes unless noTerminator. Returns the bytes read (terminator not
// counted); -1 and a null buffer on failure.
int ReadFileToBuffer(FILE* file, char*& buffer, bool noTerminator = false);

bool FileExists(const char* path);
// Folder existence is not tested: always false.
bool FolderExists(const char* path);

// Raw copy in 8 KiB chunks through NOutputFile (below); true when every
// byte was written.
bool FileCopy(const char* source, const char* destination);
// Nothing happens when the source cannot be read, or the destination exists and
// overwrite is clear; with overwrite set an existing destination is replaced
// once the copy is whole (a move renames over it). A file copied or moved
// onto itself is left alone, and so is a folder in the destination's place.
// True when done.
bool XCopyFile(const char* source, const char* destination, bool overwrite);
bool XMoveFile(const char* source, const char* destination, bool overwrite);
bool XRenameFile(const char* source, const char* destination, bool overwrite);
bool XDeleteFile(const char* path);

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

// One output file written whole: the one way the engine and the tools write
// a file. The bytes go to a temporary file made new beside the target under
// a fresh short name (never following a link or opening anything planted
// there), which is synced and renamed over the target, and the folder
// synced: a crash leaves the old file or the whole new one, and a failure
// leaves the target as it was and removes only the temporary file.
// - A missing target is made with 0666 less the umask, as fopen makes it; a
//   replaced one keeps its permission bits (and owner, where allowed).
// - A target this user may not write (a read-only file) is refused, as
//   opening it for writing would be; so is a folder.
// - A device or fifo, or a link to one or to an open descriptor
//   (/dev/stdout), is never replaced: the whole output is staged in an
//   unnamed temporary file and written straight into it at the commit.
// - Any other link is replaced by the new file, never written through.
class NOutputFile {
 public:
  explicit NOutputFile(SafeWriteHook hook = nullptr) : hook(hook) {}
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
  // Commits outputs that belong together, all or none: every temporary file
  // is synced and every replaced target but the last kept under a second
  // name (a hard link) before the first rename; when a later rename fails
  // the earlier new files go back to their temporary names and the previous
  // files (or none) to the targets' names. Devices and fifos among them are
  // written before the renames and cannot be taken back; a crash between
  // the renames can leave some renamed, the kept names beside them.
  static bool CommitTogether(NOutputFile* const* outputs, size_t count);
  // Drops the temporary file; the target stays as it was.
  void Abandon();

  // Why the output could not be written, for a message after the path; empty
  // while nothing failed.
  const std::string& Reason() const { return reason; }
  const std::string& Path() const { return path; }

  // A test's hand on the temporary file's name: asked for each attempt, a
  // null answer takes the random name.
  static const char* (*TemporaryNameHook)(int attempt);

 private:
  enum class Target { None, Replace, Straight };
  bool Prepare(const char* name);
  // Logs the failure and keeps its reason; Fail also abandons the output.
  bool Note(const char* step, int error, const char* about = nullptr);
  bool Fail(const char* step, int error, const char* about = nullptr);
  bool Refuse(int error, const char* about = nullptr);
  bool Sync();
  bool WriteIntoTarget();

  SafeWriteHook hook = nullptr;
  std::string what;
  std::string path;
  std::string name;        // the target's name in its folder
  std::string temporary;   // the temporary file's name there; empty when unnamed
  std::string kept;        // the previous target's second name while outputs commit together
  std::string reason;
  int folder = -1;
  int body = -1;           // where the bytes go
  int straight = -1;       // a device or fifo target, opened for writing
  bool truncateStraight = false;
  Target target = Target::None;
  bool keepsOwner = false;  // a replaced regular file: its mode and owner go to the new one
  uint32_t previousMode = 0, previousOwner = 0, previousGroup = 0;
  size_t written = 0;
};

// Every output of a simple writer: the bytes through an NOutputFile, with one
// line logged that starts with `what` when they cannot be written. Nothing
// to write still replaces the file.
bool WriteFileReplacing(const char* path, const void* bytes, size_t size, const char* what = "File",
                        SafeWriteHook hook = nullptr);
// Renames temp over path and syncs the folder; for files that are already
// whole. False, with errno set and path untouched, when the rename fails.
bool RenameReplacing(const char* temp, const char* path);
// Renames from to the name `to`, which must be free: nothing there is ever
// replaced (EEXIST). The folder is synced after.
bool RenameNoReplace(const char* from, const char* to);

// The temporary files of NOutputFile are named ".trov-", twelve random
// letters and digits, ".tmp": short enough for any folder whatever the
// target's name. True only for a name of exactly that shape.
bool IsReplacingWriteTemporary(const char* name);
// Removes from folder the regular files of this user named as NOutputFile
// names its temporary files: what a writer killed before it finished left.
// Links, folders and every other name stay. The paths removed.
std::vector<std::string> RemoveReplacingWriteLeftovers(const char* folder);

// Opens path with open(2)'s flags (O_NOFOLLOW and O_CLOEXEC added) as a FILE
// with fopen's mode, only when it is a plain file: a link planted at the
// name is not followed, and a fifo or device there is not kept open (a fifo
// with no reader would hold the caller). Null with errno set otherwise;
// nothing is logged, so the logger can use it too.
FILE* OpenPlainFile(const char* path, int flags, const char* mode);

// mkdir with mode 0777; the system call's result (an existing folder is no error to callers).
int XCreateFolder(const char* path);

// XOR of the file taken as little-endian 32-bit words, the last one padded with zeros.
bool GetChecksum(const char* path, uint32_t& checksum);
// (major, minor) is at least (requiredMajor, requiredMinor).
bool IsVersion(int major, int minor, int requiredMajor, int requiredMinor);

// Length-prefixed strings. True when every byte was written.
bool WriteString(FILE* file, const char* text, int length);
bool WriteString(FILE* file, const NString& text);
bool WriteString(FILE* file, const NHashedString& text);

// Reads a length-prefixed string into buffer (bufferSize bytes, terminator
// included). A longer string keeps what fits and the rest is skipped, so the
// file position always ends after the whole string. A failed length read counts
// as 0. Returns the bytes stored.
int ReadCharArray(FILE* file, char* buffer, int bufferSize);
// At most 1023 bytes are kept; the file position still moves past the whole string.
NString ReadString(FILE* file);
NHashedString ReadHashedString(FILE* file, bool caseSensitive = false);

// The per-user folder for (publisher, applicationName) followed by subFolder
// (which ends in '/'); with create set that folder is made. Empty when there is
// no core object or SDL cannot supply the folder.
NString GetLocalAppDataPath(const char* applicationName, const char* subFolder, bool create);
// The per-user folder joined with a relative path ('\' allowed), every folder on
// the way created. Empty when the relative path would leave the per-user folder
// (absolute, home, drive, or ".." above it) or there is no per-user folder.
NString GetGameDataPath(const NString& relative, EPathTarget target);

// Append the names matching folder + subFolder + pattern (glob rules, sorted),
// relative to folder. With recurse set, matched folders are searched in turn.
void ListAllFolders(const char* folder, const char* pattern, NUtilVector<NString>& names,
                    bool recurse, const char* subFolder = nullptr);
void ListAllFiles(const char* folder, const char* pattern, NUtilVector<NString>& names,
                  bool recurse, const char* subFolder = nullptr);
