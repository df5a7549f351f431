#include "engine/core/NFileIO.h"

#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr int kReadLimit = 1024;  // a read string keeps at most 1023 bytes

bool Empty(const char* path) { return !path || !path[0]; }

// The reader's line for a file it does not read: what stands there when that
// is no plain file, else the system's reason; nothing for a missing file or
// a null `what`. errno stays as it was.
void LogUnread(const char* what, const char* path, const char* refused, int error) {
  if (!what || (!refused && error == ENOENT)) return;
  const std::string shown = PrintablePath(path ? path : "");
  if (refused) {
    NLog("%s %s: not read (it is %s, not a plain file)", what, shown.c_str(), refused);
  } else {
    NLog("%s %s: not read (%s)", what, shown.c_str(), std::strerror(error));
  }
  errno = error;
}

// Whether path holds a plain file this user may read, a link followed.
// Judged through an O_PATH descriptor, which opens nothing: a check made
// before a read costs no open of its own, and no device is touched.
bool Readable(const char* path, const char* what = nullptr) {
  if (Empty(path)) return false;
  const int at = ::open(path, O_PATH | O_CLOEXEC);
  if (at < 0) {
    LogUnread(what, path, nullptr, errno);
    return false;
  }
  struct stat seen;
  const char* refused = nullptr;
  int error = 0;
  if (::fstat(at, &seen) != 0) {
    error = errno;
  } else if (!S_ISREG(seen.st_mode)) {
    refused = FileKindName(seen.st_mode);
    error = EINVAL;
  } else if (::faccessat(AT_FDCWD, DescriptorProcEntry(at).c_str(), R_OK, AT_EACCESS) != 0) {
    error = errno;
    // Without /proc the name is asked, which at worst answers for a file swapped in.
    if (error == ENOENT) error = ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  ::close(at);
  if (error == 0) return true;
  LogUnread(what, path, refused, error);
  errno = error;
  return false;
}

// What stands at path, a link followed, when that is no plain file: no copy
// or move puts a file in its place. Null for a plain file or nothing.
const char* OtherThanPlainFile(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && !S_ISREG(info.st_mode) ? FileKindName(info.st_mode) : nullptr;
}

// Closes fd leaving errno as it stood.
void CloseKeepingError(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

int FailClosing(int fd) {
  CloseKeepingError(fd);
  return -1;
}

// The one way a file is opened here. What stands at the path is judged
// before anything is opened, through an O_PATH descriptor (which opens
// nothing: no tape rewinds, no terminal is taken, no fifo waits), and only a
// plain file is then opened: that very object, through the descriptor's
// /proc entry, without blocking, and back to blocking once checked to be the
// object judged. A file missing where O_CREAT is asked for is made new
// (O_EXCL), so nothing planted there is opened either. Otherwise -1 with
// errno set and, when something else stood there, refused naming what it was.
int OpenPlainDescriptor(const char* path, int flags, const char*& refused) {
  refused = nullptr;
  if (Empty(path)) {
    errno = ENOENT;
    return -1;
  }
  // Truncation waits until the object is known; the reopen goes by the
  // object, so the flags that concern the name are dropped from it.
  const int openFlags = (flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW)) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = -1;
  struct stat seen;
  // A file made at the name between the look and the making is looked at again.
  for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
    const int at = ::open(path, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW));
    if (at < 0) {
      if (errno != ENOENT || !(flags & O_CREAT)) return -1;
      fd = ::open(path, (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return -1;
      if (::fstat(fd, &seen) != 0) return FailClosing(fd);
      break;
    }
    if (::fstat(at, &seen) != 0) return FailClosing(at);
    if (!S_ISREG(seen.st_mode)) {
      ::close(at);
      // A link is seen only under O_NOFOLLOW, and is not followed.
      refused = S_ISLNK(seen.st_mode) ? nullptr : FileKindName(seen.st_mode);
      errno = refused ? EINVAL : ELOOP;
      return -1;
    }
    fd = ::open(DescriptorProcEntry(at).c_str(), openFlags);
    // Without /proc the name is opened again, never blocking or taking a
    // terminal, and what it gave is checked below against what was judged.
    if (fd < 0 && errno == ENOENT) fd = ::open(path, openFlags | (flags & O_NOFOLLOW));
    CloseKeepingError(at);
    if (fd < 0) return -1;
  }
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0) return FailClosing(fd);
  if (!S_ISREG(opened.st_mode) || !SameFileObject(opened, seen)) {
    // Swapped between the looks, which only the name's reopen can meet.
    ::close(fd);
    refused = S_ISREG(opened.st_mode) ? nullptr : FileKindName(opened.st_mode);
    errno = refused ? EINVAL : EAGAIN;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) return FailClosing(fd);
  return fd;
}

// Both names lead to one file: copying or moving it onto itself would delete it.
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && SameFileObject(sa, sb);
}

uint32_t ReadU32(const unsigned char (&b)[4]) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Moves the position on by count bytes, also on streams that cannot seek.
void Skip(FILE* file, uint64_t count) {
  if (count <= static_cast<uint64_t>(LONG_MAX) &&
      std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0) {
    return;
  }
  char scratch[4096];
  while (count > 0) {
    size_t chunk = count < sizeof(scratch) ? static_cast<size_t>(count) : sizeof(scratch);
    size_t got = std::fread(scratch, 1, chunk, file);
    if (got == 0) {
      return;
    }
    count -= got;
  }
}

// Applies the overwrite rule; true when the move or copy may go ahead. An
// existing destination is not removed first: the rename or the copy's
// output writer replaces it only once the new file is whole, and a folder
// there is refused rather than removed.
bool ClearDestination(const char* source, const char* destination, bool overwrite) {
  if (!Readable(source)) {
    return false;
  }
  if (Readable(destination) && (!overwrite || SameFile(source, destination))) {
    return false;
  }
  if (const char* kind = OtherThanPlainFile(destination)) {
    NLog("File %s: not replaced (it is %s, not a plain file)", PrintablePath(destination).c_str(), kind);
    return false;
  }
  return true;
}

// A glob pattern matching exactly this text.
std::string GlobEscape(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '*' || *c == '?' || *c == '[' || *c == '\\') {
      out += '\\';
    }
    out += *c;
  }
  return out;
}

void ListAll(const char* folder, const char* pattern, NUtilVector<NString>& names, bool recurse,
             const char* subFolder, bool wantFolders) {
  if (!folder || !pattern) {
    return;
  }
  std::string search = GlobEscape(folder) + GlobEscape(subFolder ? subFolder : "") + pattern;
  glob_t found;
  if (glob(search.c_str(), 0, nullptr, &found) != 0) {
    globfree(&found);
    return;
  }
  const size_t prefix = std::strlen(folder);
  for (size_t i = 0; i < found.gl_pathc; ++i) {
    const char* match = found.gl_pathv[i];
    if (std::strlen(match) < prefix) {
      continue;
    }
    const char* name = match + prefix;
    struct stat info;
    if (stat(match, &info) != 0) {
      continue;
    }
    bool isFolder = S_ISDIR(info.st_mode);
    if (isFolder == wantFolders) {
      names.push(NString(name));
    }
    if (isFolder && recurse) {
      std::string nested = std::string(name) + "/";
      ListAll(folder, pattern, names, recurse, nested.c_str(), wantFolders);
    }
  }
  globfree(&found);
}
}  // namespace

int GetFileSize(FILE* file) {
  if (!file || std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size < 0 || size > INT_MAX - 1) {
    return -1;
  }
  return static_cast<int>(size);
}

int ReadFileToBuffer(FILE* file, char*& buffer, bool noTerminator) {
  buffer = nullptr;
  int size = GetFileSize(file);
  if (size < 0) {
    NLog("ReadFileToBuffer: cannot take the size of the file (missing, unseekable or over 2 GiB)");
    return -1;
  }
  buffer = new char[static_cast<size_t>(size) + (noTerminator ? 0 : 1)];
  size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
  if (!noTerminator) {
    buffer[got] = '\0';
  }
  if (got < static_cast<size_t>(size)) {
    NLog("ReadFileToBuffer: read %zu of %d bytes", got, size);
  }
  return static_cast<int>(got);
}

bool FileExists(const char* path, const char* what) { return Readable(path, what); }

bool FolderExists(const char*) { return false; }

bool FileCopy(const char* source, const char* destination) {
  if (Empty(source) || Empty(destination)) {
    return false;
  }
  FILE* in = OpenPlainFileForReading(source, "File");
  if (!in) {
    return false;
  }
  // The copy lands whole through the output writer: the destination keeps
  // its old bytes until then, and a link there is replaced, not followed.
  NOutputFile out;
  bool ok = out.Open(destination, "FileCopy");
  char buffer[8192];
  while (ok) {
    size_t got = std::fread(buffer, 1, sizeof(buffer), in);
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    ok = out.Write(buffer, got);
  }
  std::fclose(in);
  ok = ok && out.Commit();
  if (!ok) {
    NLog("FileCopy: copying \"%s\" to \"%s\" failed", PrintablePath(source).c_str(),
         PrintablePath(destination).c_str());
  }
  return ok;
}

bool XCopyFile(const char* source, const char* destination, bool overwrite) {
  if (Empty(destination) || !ClearDestination(source, destination, overwrite)) {
    return false;
  }
  return FileCopy(source, destination);
}

bool XMoveFile(const char* source, const char* destination, bool overwrite) {
  if (Empty(destination) || !ClearDestination(source, destination, overwrite)) {
    return false;
  }
  return RenameReplacing(source, destination, "XMoveFile");
}

bool XRenameFile(const char* source, const char* destination, bool overwrite) {
  return XMoveFile(source, destination, overwrite);
}

bool XDeleteFile(const char* path) {
  return Readable(path) && std::remove(path) == 0;
}

namespace {

FILE* AsFile(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

}  // namespace

FILE* OpenPlainFile(const char* path, int flags, const char* mode) {
  const char* refused = nullptr;
  return AsFile(OpenPlainDescriptor(path, flags | O_NOFOLLOW, refused), mode);
}

int OpenPlainFileDescriptorForReading(const char* path, const char* what) {
  const char* refused = nullptr;
  const int fd = OpenPlainDescriptor(path, O_RDONLY, refused);
  // The caller goes by errno; the log line does not change it.
  if (fd < 0) LogUnread(what, path, refused, errno);
  return fd;
}

FILE* OpenPlainFileForReading(const char* path, const char* what) {
  return AsFile(OpenPlainFileDescriptorForReading(path, what), "rb");
}

int XCreateFolder(const char* path) {
  if (Empty(path)) {
    return -1;
  }
  return mkdir(path, 0777);
}

bool GetChecksum(const char* path, uint32_t& checksum) {
  checksum = 0;
  if (Empty(path)) {
    return false;
  }
  FILE* f = OpenPlainFileForReading(path, "File");
  if (!f) {
    return false;
  }
  for (;;) {
    unsigned char word[4] = {0, 0, 0, 0};
    size_t got = std::fread(word, 1, 4, f);
    if (got == 0) {
      break;
    }
    checksum ^= ReadU32(word);
    if (got < 4) {
      break;
    }
  }
  std::fclose(f);
  return true;
}

bool IsVersion(int major, int minor, int requiredMajor, int requiredMinor) {
  return major > requiredMajor || (major == requiredMajor && minor >= requiredMinor);
}

bool WriteString(FILE* file, const char* text, int length) {
  if (!file) {
    return false;
  }
  if (!text || length < 0) {
    length = 0;
  }
  const uint32_t n = static_cast<uint32_t>(length);
  const unsigned char prefix[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16),
                                   static_cast<unsigned char>(n >> 24)};
  if (std::fwrite(prefix, 1, 4, file) != 4) {
    return false;
  }
  return n == 0 || std::fwrite(text, 1, n, file) == n;
}

bool WriteString(FILE* file, const NString& text) {
  return WriteString(file, text.text, text.text ? text.length : 0);
}

bool WriteString(FILE* file, const NHashedString& text) {
  const char* s = text.getString();
  return WriteString(file, s, s ? static_cast<int>(std::strlen(s)) : 0);
}

int ReadCharArray(FILE* file, char* buffer, int bufferSize) {
  if (!file) {
    if (buffer && bufferSize > 0) {
      buffer[0] = '\0';
    }
    return 0;
  }
  const long start = std::ftell(file);
  unsigned char prefix[4];
  uint32_t length = 0;
  if (std::fread(prefix, 1, 4, file) == 4) {
    length = ReadU32(prefix);
  }
  if (!buffer || bufferSize <= 0) {
    Skip(file, length);
    return 0;
  }
  const uint32_t room = static_cast<uint32_t>(bufferSize - 1);
  const uint32_t keep = length < room ? length : room;
  size_t got = std::fread(buffer, 1, keep, file);
  buffer[got] = '\0';
  if (got < keep) {
    NLog("ReadCharArray: string at offset %ld announces %u bytes, file ends after %zu", start,
         length, got);
    return static_cast<int>(got);
  }
  if (length > keep) {
    NLog("ReadCharArray: string at offset %ld of %u bytes cut to %u", start, length, keep);
    Skip(file, length - keep);
  }
  return static_cast<int>(got);
}

NString ReadString(FILE* file) {
  // One buffer per call, safe from any thread. The zeroed tail lets length
  // measurement step over an image escape cut by the end without leaving it.
  char buffer[kReadLimit + 16] = {};
  int n = ReadCharArray(file, buffer, kReadLimit);
  return NString(buffer, n);
}

NHashedString ReadHashedString(FILE* file, bool caseSensitive) {
  char buffer[kReadLimit + 16] = {};
  ReadCharArray(file, buffer, kReadLimit);
  return NHashedString(buffer, caseSensitive);
}

namespace {

// SDL's preference path: "<data home>/<publisher>/<application>/", every
// folder on the way made. SDL takes XDG_DATA_HOME as it stands whenever it is
// set; the XDG rule takes an empty or relative one for unset, so the folder
// lands under $HOME/.local/share and never at the file system's root or in
// the working folder. Null, with the reason in SDL's error, when there is no
// home to go by.
char* PreferencePath(const char* publisher, const char* application) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (!dataHome || dataHome[0] == '/') return SDL_GetPrefPath(publisher, application);
  const char* home = std::getenv("HOME");
  if (!application) {
    SDL_SetError("no application name");
    return nullptr;
  }
  if (!home || !home[0]) {
    SDL_SetError("XDG_DATA_HOME is %s and HOME is not set", dataHome[0] ? "relative" : "empty");
    return nullptr;
  }
  std::string path = std::string(home) + "/.local/share/";
  if (publisher && publisher[0]) path += std::string(publisher) + "/";
  path += std::string(application) + "/";
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      SDL_SetError("cannot make %s: %s", folder.c_str(), std::strerror(errno));
      return nullptr;
    }
  }
  return SDL_strdup(path.c_str());
}

}  // namespace

NString GetLocalAppDataPath(const char* applicationName, const char* subFolder, bool create) {
  NCore* core = NCore::GetInstance();
  if (!core) {
    return NString();  // the game is quitting: no names to go by
  }
  char* pref = PreferencePath(core->GetPublisherName(), applicationName);
  if (!pref) {
    NLog("GetLocalAppDataPath: no per-user folder for \"%s\": %s",
         applicationName ? applicationName : "(null)", SDL_GetError());
    return NString();
  }
  NString path(pref);
  SDL_free(pref);
  if (!Empty(subFolder)) {
    path += subFolder;
    if (create) {
      mkdir(path.text, 0777);
    }
  }
  return path;
}

NString GetGameDataPath(const NString& relative, EPathTarget target) {
  NCore* core = NCore::GetInstance();
  if (!core) {
    return NString();
  }
  NString base = GetLocalAppDataPath(core->GetLocalAppDataPathName(), nullptr, false);
  if (base.length == 0) {
    return NString();
  }
  return NPath::ConcatPaths(base, relative, target, true);
}

void ListAllFolders(const char* folder, const char* pattern, NUtilVector<NString>& names,
                    bool recurse, const char* subFolder) {
  ListAll(folder, pattern, names, recurse, subFolder, true);
}

void ListAllFiles(const char* folder, const char* pattern, NUtilVector<NString>& names,
                  bool recurse, const char* subFolder) {
  ListAll(folder, pattern, names, recurse, subFolder, false);
}
