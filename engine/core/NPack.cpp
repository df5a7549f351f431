#include "engine/core/NPack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/core/NString.h"
#include "engine/core/NText.h"

namespace {

// Reads a window of a pack (or of the staging file) through a FILE of the
// caller's own, so that reads stop at the entry's end and seeks stay inside it.
struct EntryWindow {
  int fd = -1;
  uint64_t base = 0;
  uint64_t size = 0;
  uint64_t pos = 0;
};

ssize_t WindowRead(void* cookie, char* buffer, size_t count) {
  auto* w = static_cast<EntryWindow*>(cookie);
  if (w->pos >= w->size) return 0;
  const size_t want = size_t(std::min<uint64_t>(count, w->size - w->pos));
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(w->fd, buffer + got, want - got, off_t(w->base + w->pos + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return got ? ssize_t(got) : -1;
    if (n == 0) break;
    got += size_t(n);
  }
  w->pos += got;
  return ssize_t(got);
}

int WindowSeek(void* cookie, off64_t* offset, int whence) {
  auto* w = static_cast<EntryWindow*>(cookie);
  int64_t from = 0;
  if (whence == SEEK_CUR) from = int64_t(w->pos);
  else if (whence == SEEK_END) from = int64_t(w->size);
  else if (whence != SEEK_SET) return -1;
  const int64_t target = from + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  w->pos = uint64_t(target);
  *offset = target;
  return 0;
}

int WindowClose(void* cookie) {
  auto* w = static_cast<EntryWindow*>(cookie);
  const int fd = w->fd;
  delete w;
  return fd >= 0 ? ::close(fd) : 0;
}

FILE* OpenWindow(EntryWindow* w) {
  cookie_io_functions_t io = {WindowRead, nullptr, WindowSeek, WindowClose};
  FILE* f = fopencookie(w, "r", io);
  if (!f) WindowClose(w);
  return f;
}

bool FileSize(FILE* f, uint64_t& size) {
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(f);
  if (end < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;
  size = uint64_t(end);
  return true;
}

bool ReadAt(FILE* f, uint64_t offset, void* out, size_t count) {
  if (count == 0) return true;
  if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, f) == count;
}

bool PReadAll(int fd, uint64_t offset, void* out, size_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(fd, bytes, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

bool PWriteAll(int fd, uint64_t offset, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, bytes, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

// Entries are copied in bounded chunks, so no entry needs its whole size in memory.
constexpr size_t kCopyChunk = size_t(1) << 20;

// Names match without regard to case or to which slash separates folders.
char FoldChar(char c) {
  if (c >= 'A' && c <= 'Z') return char(c + 32);
  return c == '/' ? '\\' : c;
}

// Why a file the reader would not open did not open: a kind it refuses is
// named as its log line names it, anything else by the system's reason.
std::string UnopenedReason(const char* path, int error) {
  struct stat standing;
  if (error == EINVAL && ::stat(path, &standing) == 0 && !S_ISREG(standing.st_mode))
    return std::string("it is ") + FileKindName(standing.st_mode) + ", not a plain file";
  return std::strerror(error);
}

// Why the record cannot be trusted; empty when it can.
std::string RecordFault(const NPackFileContent& c, size_t i, uint64_t fileSize, uint32_t headerSize,
                        uint64_t dirStart, uint64_t dirEnd) {
  const uint64_t recordAt = dirStart + i * kPackRecordSize;
  if (std::memchr(c.name, 0, kPackNameSize) == nullptr)
    return Text("record %zu at %llu has a name without a terminator", i, (unsigned long long)recordAt);
  const uint64_t start = c.offset;
  const uint64_t end = start + c.size;
  if (end > fileSize || c.size > 0x7FFFFFFFu)
    return Text("entry \"%s\" at %u, %u bytes, runs past the end of the file (%llu bytes)",
                PrintablePath(c.name).c_str(), c.offset, c.size, (unsigned long long)fileSize);
  if (c.size > 0 && (start < headerSize || (start < dirEnd && end > dirStart)))
    return Text("entry \"%s\" at %u, %u bytes, overlaps the header or the directory",
                PrintablePath(c.name).c_str(), c.offset, c.size);
  return std::string();
}

}  // namespace

NPackFile::NPackFile() = default;

NPackFile::~NPackFile() {
  // Edits not closed out are dropped; the file handle is not leaked.
  if (file) std::fclose(file);
  DropStaging();
}

std::string NPackFile::FoldName(std::string_view name) {
  std::string folded(name.substr(0, name.find('\0')));
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

void NPackFile::SetPath(const char* newPath) { path.assign(newPath ? newPath : ""); }

void NPackFile::Reset() {
  isOpen = false;
  isWritable = false;
  knownFormOnly = false;
  file = nullptr;
  header = NPackFileHeader();
  entries.free();
  sources.clear();
  index.clear();
  writeEnd = kPackHeaderSize;
  toStandardOutput = false;
  DropStaging();
}

void NPackFile::DropStaging() {
  staging.reset();  // its temporary file goes with it
  stagingEnd = kPackHeaderSize;
}

bool NPackFile::EnsureStaging(const char* what) {
  if (staging) return true;
  auto made = std::make_unique<NOutputFile>();
  if (!OpenOutput(*made, what)) return false;
  staging = std::move(made);
  stagingEnd = kPackHeaderSize;
  return true;
}

bool NPackFile::OpenOutput(NOutputFile& out, const char* what) {
  if (outputFailureToCaller) out.LeaveFailureToCaller();
  outputReason.clear();
  if (toStandardOutput ? out.OpenStandardOutput(what) : out.Open(path.c_str(), what)) return true;
  outputReason = out.Reason();
  return false;
}

void NPackFile::RecomputeWriteEnd() {
  writeEnd = kPackHeaderSize;
  for (const NPackFileContent& c : entries) writeEnd = std::max<uint64_t>(writeEnd, uint64_t(c.offset) + c.size);
}

void NPackFile::RebuildIndex() {
  index.clear();
  index.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) index.emplace(FoldName(entries[i].name), int(i));
}

bool NPackFile::Unread(const std::string& reason) const {
  return Unread(reason, "NPackFile: \"" + PrintablePath(path) + "\": " + reason);
}

bool NPackFile::Unread(const std::string& reason, const std::string& line) const {
  if (readFailureToCaller) readReason = reason;
  else NLog("%s", line.c_str());
  return false;
}

bool NPackFile::Unwritten(int error, const std::string& line) {
  if (outputFailureToCaller) outputReason = std::string("writing it failed (") + std::strerror(error) + ")";
  else NLog("%s", line.c_str());
  return false;
}

bool NPackFile::OpenExisting(const char* newPath, bool writable, bool knownForm, const char* what) {
  if (isOpen) return false;
  readReason.clear();
  if (!newPath || !*newPath) {
    readReason = "no path given";
    return false;
  }
  SetPath(newPath);
  // Only read from: edits land through a new output, never in this file.
  const std::string refusal = std::string(what) + ": pack";
  file = OpenPlainFileForReading(newPath, readFailureToCaller ? nullptr : refusal.c_str());
  if (!file) {
    const int error = errno;
    if (readFailureToCaller) {
      readReason = UnopenedReason(newPath, error);
    } else if (error == ENOENT) {
      NLog("%s: cannot open pack \"%s\": %s", what, PrintablePath(newPath).c_str(), std::strerror(error));
    }
    return false;
  }
  // Judged before a byte is read, so that no line said about it reaches it
  // through a standard error that holds it (NRunInputs).
  NRunInputs::Reading(fileno(file));
  if (NRunInputs::StandardErrorTaken()) {
    std::fclose(file);
    Reset();
    return false;
  }
  isOpen = true;
  isWritable = writable;
  knownFormOnly = knownForm;
  if (!ReadInFile()) {
    std::fclose(file);
    Reset();
    return false;
  }
  // The pack being edited is replaced by name, never written into through
  // a stream that holds it (NRunInputs).
  if (writable) NRunInputs::NoteReplaced(fileno(file), newPath);
  return true;
}

bool NPackFile::OpenForRead(const char* newPath) {
  return OpenExisting(newPath, false, false, "NPackFile::OpenForRead");
}

bool NPackFile::OpenForReadKnownForm(const char* newPath) {
  return OpenExisting(newPath, false, true, "NPackFile::OpenForReadKnownForm");
}

bool NPackFile::OpenForEdit(const char* newPath) {
  return OpenExisting(newPath, true, true, "NPackFile::OpenForEdit");
}

bool NPackFile::OpenForWriteToStandardOutput() {
  if (isOpen) return false;
  SetPath("-");
  toStandardOutput = true;
  if (!EnsureStaging("NPackFile::OpenForWriteToStandardOutput")) {
    toStandardOutput = false;
    return false;
  }
  isOpen = true;
  isWritable = true;
  return true;
}

bool NPackFile::OpenForWrite(const char* newPath) {
  if (isOpen || !newPath || !*newPath) return false;
  SetPath(newPath);
  // Nothing is written to the target until Close; the staging file is made
  // now, so the caller hears of a bad folder at once.
  if (!EnsureStaging("NPackFile::OpenForWrite")) return false;
  isOpen = true;
  isWritable = true;
  return true;
}

bool NPackFile::ReadInFile() {
  // The pack as every line below names it.
  const std::string shown = PrintablePath(path);
  const char* name = shown.c_str();
  header = NPackFileHeader();
  entries.free();
  sources.clear();
  index.clear();
  if (!file) return false;

  uint64_t fileSize = 0;
  if (!FileSize(file, fileSize))
    return Unread("its size cannot be taken", Text("NPackFile: \"%s\": cannot take the file size", name));
  uint8_t head[kPackHeaderSize] = {};
  const size_t headBytes = size_t(std::min<uint64_t>(fileSize, kPackHeaderSize));
  if (!ReadAt(file, 0, head, headBytes))
    return Unread("its header does not read", Text("NPackFile: \"%s\": cannot read the header", name));
  NByteReader r(head, headBytes);
  uint32_t magic = 0;
  r.read(magic);
  NPackFileHeader h;
  h.magic = magic;
  uint32_t headerSize;
  if (magic == kPackMagic) {
    headerSize = kPackHeaderSize;
    r.read(h.major);
    r.read(h.minor);
    h.minor = 0;  // only the major version is kept
  } else if (magic == kPackMagicLegacy || !knownFormOnly) {
    // The older form, also taken for any unknown magic: offset and size follow at once.
    headerSize = kPackHeaderSizeLegacy;
    h.major = 0;
  } else {
    const std::string why =
        headBytes < sizeof(magic)
            ? Text("it is %llu bytes long, too short to hold a magic", (unsigned long long)fileSize)
            : Text("its magic is %02X %02X %02X %02X, neither \".npk\" nor the older \"npk.\"", head[0],
                   head[1], head[2], head[3]);
    return Unread("it is no pack: " + why, "NPackFile: \"" + shown + "\" is no pack: " + why);
  }
  r.read(h.directoryOffset);
  r.read(h.directorySize);
  if (r.failed())
    return Unread(Text("file of %llu bytes is shorter than its %u-byte header", (unsigned long long)fileSize,
                       headerSize));

  const uint64_t dirStart = h.directoryOffset;
  const uint64_t dirEnd = dirStart + h.directorySize;
  if (h.directorySize % kPackRecordSize != 0)
    return Unread(Text("directory size %u is not a whole number of %u-byte records", h.directorySize,
                       kPackRecordSize));
  if (dirEnd > fileSize)
    return Unread(Text("directory at %u, %u bytes, runs past the end of the file (%llu bytes)",
                       h.directoryOffset, h.directorySize, (unsigned long long)fileSize));
  if (h.directorySize > 0 && dirStart < headerSize)
    return Unread(Text("directory at %u overlaps the %u-byte header", h.directoryOffset, headerSize));

  // Records are read a block at a time and checked as they arrive; the
  // directory goes straight into its final storage.
  const size_t count = h.directorySize / kPackRecordSize;
  entries.setMinCapacity(unsigned(count));
  constexpr size_t kBlock = 64;
  uint8_t block[kBlock * kPackRecordSize];
  bool ok = true;
  for (size_t first = 0; ok && first < count; first += kBlock) {
    const size_t n = std::min(kBlock, count - first);
    if (!ReadAt(file, dirStart + first * kPackRecordSize, block, n * kPackRecordSize)) {
      ok = Unread(Text("its directory at %u does not read", h.directoryOffset),
                  Text("NPackFile: \"%s\": cannot read the directory at %u", name, h.directoryOffset));
      break;
    }
    NByteReader d(block, n * kPackRecordSize);
    for (size_t i = first; ok && i < first + n; ++i) {
      NPackFileContent c;
      d.readBytes(c.name, kPackNameSize);
      d.read(c.offset);
      d.read(c.size);
      const std::string fault = RecordFault(c, i, fileSize, headerSize, dirStart, dirEnd);
      ok = fault.empty() || Unread(fault);
      c.name[kPackNameSize - 1] = '\0';
      if (ok) entries.push(c);
    }
  }
  entries.setMinCapacity(0);
  if (!ok) {
    entries.free();
    return false;
  }

  header = h;
  sources.resize(count);
  for (size_t i = 0; i < count; ++i) sources[i].fileOffset = entries[unsigned(i)].offset;
  RebuildIndex();
  RecomputeWriteEnd();
  return true;
}

int NPackFile::Find(const char* name) const {
  if (!name) return -1;
  const size_t length = strnlen(name, kPackNameSize);
  if (length >= kPackNameSize) return -1;  // longer than any stored name
  char folded[kPackNameSize];
  for (size_t i = 0; i < length; ++i) folded[i] = FoldChar(name[i]);
  const auto it = index.find(std::string_view(folded, length));
  return it == index.end() ? -1 : it->second;
}

bool NPackFile::FileExistsP(const char* name) const { return isOpen && Find(name) >= 0; }

int NPackFile::GetFileSizeP(const char* name) const {
  if (!isOpen) return -1;
  const int i = Find(name);
  return i < 0 ? -1 : int(entries[unsigned(i)].size);
}

bool NPackFile::ReadSource(size_t i, uint64_t from, uint8_t* out, size_t count) const {
  if (count == 0) return true;
  const uint64_t at = sources[i].fileOffset + from;
  if (sources[i].staged) return StagingFd() >= 0 && PReadAll(StagingFd(), at, out, count);
  return file && ReadAt(file, at, out, count);
}

bool NPackFile::ReadRecordBytes(size_t i, uint8_t* out) const {
  const NPackFileContent& c = entries[i];
  if (ReadSource(i, 0, out, c.size)) return true;
  const std::string where = Text("\"%s\" (%u bytes at %llu)", PrintablePath(c.name).c_str(), c.size,
                                 (unsigned long long)sources[i].fileOffset);
  return Unread("its entry " + where + " does not read",
                "NPackFile: \"" + PrintablePath(path) + "\": cannot read entry " + where);
}

bool NPackFile::GetEntry(const char* name, uint8_t*& data, int& size) const {
  data = nullptr;
  size = -1;
  if (!isOpen) return false;
  const int i = Find(name);
  if (i < 0) return false;
  GetEntry(i, data, size);
  return data != nullptr;
}

int NPackFile::GetEntry(int i, uint8_t*& data, int& size) const {
  data = nullptr;
  size = -1;
  if (!isOpen || i < 0 || size_t(i) >= entries.size()) return 0;
  const uint32_t n = entries[unsigned(i)].size;
  auto* bytes = new uint8_t[size_t(n) + 1];
  if (!ReadRecordBytes(size_t(i), bytes)) {
    delete[] bytes;
  } else {
    bytes[n] = 0;
    data = bytes;
    size = int(n);
  }
  return size_t(i) + 1 < entries.size() ? i + 1 : 0;
}

int NPackFile::GetEntryDetails(int i, char*& name, int& size) const {
  name = nullptr;
  size = -1;
  if (i < 0 || size_t(i) >= entries.size()) return 0;
  name = new char[kPackNameSize];
  std::memcpy(name, entries[unsigned(i)].name, kPackNameSize);
  size = int(entries[unsigned(i)].size);
  return size_t(i) + 1 < entries.size() ? i + 1 : 0;
}

bool NPackFile::GetFileInfo(const char* name, int64_t& size, int64_t& offset, const char*& outPath) const {
  size = -1;
  offset = -1;
  outPath = nullptr;
  if (!isOpen) return false;
  const int i = Find(name);
  if (i < 0) return false;
  size = int64_t(entries[unsigned(i)].size);
  offset = int64_t(entries[unsigned(i)].offset);
  outPath = path.c_str();
  return true;
}

int NPackFile::popen(FILE** out, const char* name) const {
  if (!isOpen) return 0;
  const int i = entries.empty() ? -1 : Find(name);
  if (i < 0) return 2;
  FILE* f = nullptr;
  auto* w = new EntryWindow;
  w->size = entries[unsigned(i)].size;
  // A staged entry reads from the staging file, through a descriptor of its own.
  const bool staged = sources[size_t(i)].staged;
  const std::string holder = staged ? "the staging file" : PrintablePath(path);
  w->fd = staged ? ::fcntl(StagingFd(), F_DUPFD_CLOEXEC, 0)
                  : OpenPlainFileDescriptorForReading(path.c_str(), "NPackFile::popen: pack");
  w->base = sources[size_t(i)].fileOffset;
  if (w->fd < 0) {
    // What stands at the pack's name now is no plain file, or is gone.
    if (staged || errno == ENOENT)
      NLog("NPackFile::popen: cannot reopen \"%s\" for \"%s\": %s", holder.c_str(),
           PrintablePath(name).c_str(), std::strerror(errno));
    delete w;
  } else {
    f = OpenWindow(w);
  }
  if (out) *out = f;
  else if (f) std::fclose(f);
  return 0;
}

void NPackFile::ListFiles(NUtilVector<NString>& names, const char* pattern) const {
  // "*" followed by a suffix filters by ending, ignoring case; anything else lists all.
  const bool filter = pattern && std::strlen(pattern) >= 2 && pattern[0] == '*';
  const size_t suffixLength = filter ? std::strlen(pattern + 1) : 0;
  for (const NPackFileContent& c : entries) {
    if (filter) {
      const size_t length = std::strlen(c.name);
      if (length < suffixLength || strcasecmp(c.name + length - suffixLength, pattern + 1) != 0) continue;
    }
    // A byte count bounds the walk over image escapes in names from the file.
    names.push(NString(c.name, int(strnlen(c.name, kPackNameSize))));
  }
}

bool NPackFile::BeginEntry(const char* name, uint64_t size, const char* what, uint64_t& at) {
  // An entry the pack cannot hold is a pack that cannot be written.
  std::string why;
  at = writeEnd;
  if (std::strlen(name) >= kPackNameSize)
    why = Text("the entry \"%s\" has a name longer than %u characters", PrintablePath(name).c_str(),
               kPackNameSize - 1);
  else if (at + size > 0xFFFFFFFFu || size > 0x7FFFFFFFu)
    why = Text("the entry \"%s\", %llu bytes at %llu, does not fit a pack", PrintablePath(name).c_str(),
               (unsigned long long)size, (unsigned long long)at);
  if (!why.empty()) {
    if (outputFailureToCaller)
      outputReason = why;
    else
      NLog("%s: %s", what, why.c_str());
    return false;
  }
  return EnsureStaging(what);
}

void NPackFile::CommitEntry(const char* name, uint64_t at, uint32_t size, uint64_t stagedAt) {
  NPackFileContent c;
  std::memcpy(c.name, name, std::strlen(name));
  c.offset = uint32_t(at);
  c.size = size;
  entries.push(c);
  sources.push_back(Source{stagedAt, true});
  stagingEnd = stagedAt + size;
  writeEnd = at + size;
  header.directorySize += kPackRecordSize;
  header.directoryOffset = uint32_t(at + size);
  index.emplace(FoldName(c.name), int(entries.size() - 1));  // a repeated name keeps the first
}

bool NPackFile::AddEntryFromData(const char* name, const void* data, uint32_t size) {
  const char* what = "NPackFile::AddEntryFromData";
  if (!isOpen || !isWritable || !name || (size > 0 && !data)) return false;
  uint64_t at = 0;
  if (!BeginEntry(name, size, what, at)) return false;
  // The bytes go to the staging file at once; nothing of them is kept here.
  const uint64_t stagedAt = stagingEnd;
  if (!PWriteAll(StagingFd(), stagedAt, data, size)) {
    const int error = errno;
    return Unwritten(error, Text("%s: \"%s\": cannot write %u bytes to the staging file of \"%s\": %s", what,
                                 PrintablePath(name).c_str(), size, PrintablePath(path).c_str(),
                                 std::strerror(error)));
  }
  CommitEntry(name, at, size, stagedAt);
  return true;
}

bool NPackFile::AddEntryFromFile(const char* sourcePath, const char* name) {
  const char* what = "NPackFile::AddEntryFromFile";
  if (!isOpen || !isWritable || !sourcePath || !name) return false;
  readReason.clear();
  const int in = OpenPlainFileDescriptorForReading(sourcePath, readFailureToCaller ? nullptr : what);
  // A file packed is never replaced by the pack (NRunInputs); none is read
  // once standard error held one.
  NRunInputs::Note(in, sourcePath);
  struct stat st;
  if (in < 0 || NRunInputs::StandardErrorTaken() || ::fstat(in, &st) != 0) {
    const int error = errno;
    if (in >= 0 && NRunInputs::StandardErrorTaken()) {
      // Nothing to say: standard error takes no line now.
    } else if (readFailureToCaller) {
      readReason = UnopenedReason(sourcePath, error);
    } else if (in < 0 && error == ENOENT) {
      NLog("%s: cannot open \"%s\": %s", what, PrintablePath(sourcePath).c_str(), std::strerror(error));
    }
    if (in >= 0) ::close(in);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  uint64_t at = 0;
  if (!BeginEntry(name, size, what, at)) {
    ::close(in);
    return false;
  }
  // Copied through in chunks: a file of any size costs one chunk of memory.
  const uint64_t stagedAt = stagingEnd;
  std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(size, kCopyChunk)));
  bool ok = true;
  for (uint64_t done = 0; ok && done < size; done += chunk.size()) {
    const size_t n = size_t(std::min<uint64_t>(chunk.size(), size - done));
    if (!PReadAll(in, done, chunk.data(), n)) {
      ok = Unread(Text("it does not read at byte %llu", (unsigned long long)done),
                  Text("%s: cannot read \"%s\" at %llu", what, PrintablePath(sourcePath).c_str(),
                       (unsigned long long)done));
    } else if (!PWriteAll(StagingFd(), stagedAt + done, chunk.data(), n)) {
      const int error = errno;
      ok = Unwritten(error, Text("%s: cannot write \"%s\" to the staging file of \"%s\": %s", what,
                                 PrintablePath(sourcePath).c_str(), PrintablePath(path).c_str(),
                                 std::strerror(error)));
    }
  }
  ::close(in);
  if (ok) CommitEntry(name, at, uint32_t(size), stagedAt);
  return ok;
}

bool NPackFile::DeleteEntry(const char* name) {
  if (!isOpen || !isWritable) return false;
  const int i = Find(name);
  if (i < 0) return false;
  entries.erase(unsigned(i), 1);
  sources.erase(sources.begin() + i);
  header.directorySize -= kPackRecordSize;
  RebuildIndex();
  RecomputeWriteEnd();
  return true;
}

int NPackFile::DeleteEntries(const char* name) {
  if (!isOpen || !isWritable || Find(name) < 0) return 0;
  const std::string folded = FoldName(name);
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (FoldName(entries[i].name) == folded) continue;
    entries[kept] = entries[i];
    sources[kept] = sources[i];
    ++kept;
  }
  const int removed = int(entries.size() - kept);
  entries.erase(unsigned(kept), unsigned(removed));
  sources.resize(kept);
  header.directorySize -= uint32_t(removed) * kPackRecordSize;
  RebuildIndex();
  RecomputeWriteEnd();
  return removed;
}

void NPackFile::OptimizeContents() {
  // Blocks close up from offset 16 in their order of offsets: every offset
  // drops by the uncovered space below it, which is what moving each gap's
  // bytes down one gap at a time would give. Only offsets change here; the
  // bytes are copied into place when the pack is written out.
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const NPackFileContent& c : entries)
    if (c.size > 0) spans.emplace_back(c.offset, uint64_t(c.offset) + c.size);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
    else merged.push_back(s);
  }
  auto coveredBelow = [&merged](uint64_t at) {
    uint64_t covered = 0;
    for (const auto& m : merged) {
      if (m.first >= at) break;
      covered += std::min(at, m.second) - m.first;
    }
    return covered;
  };
  for (NPackFileContent& c : entries) c.offset = uint32_t(kPackHeaderSize + coveredBelow(c.offset));
  header.directoryOffset = uint32_t(kPackHeaderSize + coveredBelow(UINT64_MAX));
  header.directorySize = uint32_t(entries.size() * kPackRecordSize);
  RecomputeWriteEnd();
}

int NPackFile::StagingFd() const { return staging ? staging->Descriptor() : -1; }

bool NPackFile::StagingIsThePack() const {
  if (!staging || staging->Path() != path) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].size > 0 && (!sources[i].staged || sources[i].fileOffset != entries[i].offset)) return false;
  }
  return true;
}

bool NPackFile::WriteOutFileHeaderAndDirectory() {
  if (!isOpen || path.empty()) return false;
  // Whatever form the pack was read in, it is written in the current one.
  header.magic = kPackMagic;
  header.major = 2;
  header.minor = 0;
  NByteWriter head;
  head.write(header.magic);
  head.write(header.major);
  head.write(header.minor);
  head.write(header.directoryOffset);
  head.write(header.directorySize);
  NByteWriter dir;
  for (const NPackFileContent& c : entries) {
    dir.writeBytes(c.name, kPackNameSize);
    dir.write(c.offset);
    dir.write(c.size);
  }
  const uint64_t end = uint64_t(header.directoryOffset) + dir.size();

  // Built by adds alone, the staging file already holds every block in place.
  const bool inPlace = StagingIsThePack();
  NOutputFile fresh;
  NOutputFile* target = inPlace ? staging.get() : &fresh;
  if (!inPlace && !OpenOutput(fresh, "NPackFile")) return false;
  const int out = target->Descriptor();
  bool ok = PWriteAll(out, 0, head.bytes().data(), head.size());
  // An entry whose bytes no longer read is the pack's failure, not the output's.
  const NPackFileContent* unread = nullptr;
  std::vector<uint8_t> chunk;
  for (size_t i = 0; ok && !inPlace && i < entries.size(); ++i) {
    const NPackFileContent& c = entries[i];
    for (uint64_t done = 0; ok && done < c.size; done += kCopyChunk) {
      const size_t n = size_t(std::min<uint64_t>(kCopyChunk, c.size - done));
      chunk.resize(n);
      if (!ReadSource(i, done, chunk.data(), n)) unread = &c;
      ok = !unread && PWriteAll(out, c.offset + done, chunk.data(), n);
    }
  }
  if (ok) ok = dir.size() == 0 || PWriteAll(out, header.directoryOffset, dir.bytes().data(), dir.size());
  // The pack ends with its directory, whatever the staging file held past it.
  if (ok) ok = ::ftruncate(out, off_t(end)) == 0;
  if (!ok) {
    const int error = errno;
    if (unread && readFailureToCaller)
      return Unread(Text("its entry \"%s\" does not read", PrintablePath(unread->name).c_str()));
    return Unwritten(error, Text("NPackFile: writing pack \"%s\" failed: %s", PrintablePath(path).c_str(),
                                 std::strerror(error)));
  }
  // A failed commit is logged and leaves the staging output whole for another try.
  if (!target->Commit()) {
    outputReason = target->Reason();
    return false;
  }
  // The staging file is the pack now, or no longer needed.
  DropStaging();
  return true;
}

bool NPackFile::Close() {
  if (!isOpen) return false;
  if (isWritable) {
    OptimizeContents();
    if (!WriteOutFileHeaderAndDirectory()) return false;  // still open, edits kept
  }
  bool ok = true;
  if (file && std::fclose(file) != 0) {
    const int error = errno;
    ok = Unread(std::string("closing it failed (") + std::strerror(error) + ")",
                Text("NPackFile::Close: closing \"%s\" failed: %s", PrintablePath(path).c_str(),
                     std::strerror(error)));
  }
  Reset();
  return ok;
}

bool NPackFile::SaveAs(const char* newPath) {
  if (!isOpen || !newPath || !*newPath) return false;
  const std::string previous = path;
  const bool previousToStandardOutput = toStandardOutput;
  SetPath(newPath);
  toStandardOutput = false;
  if (!Close()) {
    if (isOpen) {
      path = previous;  // the source is still what the records read from
      toStandardOutput = previousToStandardOutput;
    }
    return false;
  }
  return true;
}
