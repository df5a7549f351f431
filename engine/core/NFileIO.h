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

// True when path is a plain file (a link to one counts) this user may read.
// Nothing is opened to find out: no fifo is waited on, no device touched.
// With `what` given, something else standing there is logged as
// OpenPlainFileForReading logs it.
bool FileExists(const char* path, const char* what = nullptr);
// Folder existence is not tested: always false.
bool FolderExists(const char* path);

// Raw copy in 8 KiB chunks through NOutputFile (below); true when every
// byte was written.
bool FileCopy(const char* source, const char* destination);
// Nothing happens when the source cannot be read, or the destination exists and
// overwrite is clear; with overwrite set an existing destination is replaced
// once the copy is whole (a move renames over it). A file copied or moved
// onto itself is left alone, and so is a folder, fifo or device in the
// destination's place.
// True when done.
bool XCopyFile(const char* source, const char* destination, bool overwrite);
bool XMoveFile(const char* source, const char* destination, bool overwrite);
bool XRenameFile(const char* source, const char* destination, bool overwrite);
bool XDeleteFile(const char* path);

// Opens path with open(2)'s flags (O_NOFOLLOW and O_CLOEXEC added) as a FILE
// with fopen's mode, only when it is a plain file: a link planted at the
// name is not followed, and a fifo or device there is never opened (a fifo
// with no reader would hold the caller, a tape would rewind). A missing file
// is made new under O_CREAT. Null with errno set otherwise; nothing is
// logged, so the logger can use it too.
FILE* OpenPlainFile(const char* path, int flags, const char* mode);

// Opens path for reading, a link followed to what it names, only when that
// is a plain file. What stands there is judged before it is opened, so a
// device is never opened for its side effects (a terminal hung up, a tape
// rewound) and a fifo never waited on; a fifo, device, socket or folder is
// refused and one line logged
// that starts with `what`: "Config file /x/Config.ini: not read (it is a
// fifo, not a plain file)". A file that cannot be opened is logged the same
// way with the system's reason, but for one that is missing; a null `what`
// logs nothing. -1 with errno set otherwise: ENOENT only when nothing stands
// at the path, so that a caller creating the file when it is missing never
// replaces anything; EINVAL for a refused kind.
int OpenPlainFileDescriptorForReading(const char* path, const char* what);
// The same as a FILE with mode "rb".
FILE* OpenPlainFileForReading(const char* path, const char* what);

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
