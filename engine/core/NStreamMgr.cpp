/*
 * Finds a file by name in an ordered list of folders and packs, and hands out its contents, size,
 * place or an open FILE. Lookups go through FindSource, which returns the index of the first
 * source that has the name and that the flags allow, so the order of adding sets the priority. For
 * a folder it also leaves the full path in the static FolderFileAppendedName, which the caller
 * must use before another lookup overwrites it; lookups therefore cannot run on two threads at
 * once. Only sopen can fall back to the name as a plain path.
 */
#include "engine/core/NStreamMgr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStream.h"
#include "engine/core/NString.h"

NStreamMgr* NStreamMgr::Instance = nullptr;
char NStreamMgr::FolderFileAppendedName[256] = {};

namespace {

// The file system sees '/' where the game wrote '\'.
void CopyAsFileSystemName(char* out, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
  out[length] = '\0';
}

std::string FileSystemName(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Loose files are read only when they are plain files: a fifo or device
// planted in a data folder is refused at once.
constexpr const char* kLooseWhat = "Data file";

// A loose file counts only where FileExists finds one: a fifo, device or
// folder at the name is missing (named in the log), so a pack further down
// the list serves the name. A name missing everywhere costs one system call.
bool LooseFileReadable(const char* path) { return FileExists(path, kLooseWhat); }

// The whole size, past 2 GiB too; -1 when the file cannot be read.
int64_t SizeOfLooseFile64(const char* path) {
  const int fd = OpenPlainFileDescriptorForReading(path, kLooseWhat);
  if (fd < 0) return -1;
  struct stat info;
  // Measured on the open descriptor, so the size belongs to the file that was opened even if the
  // name is given to another meanwhile.
  const int64_t size = ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : -1;
  ::close(fd);
  return size;
}

// The size as the int callers take it: -1 past what GetFileSize reports.
int SizeOfLooseFile(const char* path) {
  const int64_t size = SizeOfLooseFile64(path);
  // 2147483646 is the largest size returned; from 2147483647 on the result is -1, as for a file
  // that cannot be read.
  return size < 0 || size > INT_MAX - 1 ? -1 : int(size);
}

}  // namespace

NStreamMgr* NStreamMgr::GetInstance() {
  if (!Instance) Instance = new NStreamMgr;
  return Instance;
}

void NStreamMgr::DestroyInstance() {
  // The next GetInstance makes a new manager with no sources; pointers kept from before are dead.
  delete Instance;
  Instance = nullptr;
}

NStreamMgr::~NStreamMgr() { CloseAllSources(); }

void NStreamMgr::AddSourceFolder(const char* name) {
  if (!name) return;
  size_t length = std::strlen(name);
  const bool addSlash = length > 0 && name[length - 1] != '/';
  StreamSource s;
  // Room for a slash and the NUL: "data" takes 6 bytes as "data/". An empty name gets no slash, so
  // its files are looked up from the working directory.
  s.folder.reset(new char[length + 2]);
  std::memcpy(s.folder.get(), name, length);
  if (addSlash) s.folder[length++] = '/';
  s.folder[length] = '\0';
  sources.push_back(std::move(s));
}

void NStreamMgr::AddSourcePack(const char* path) {
  if (!path || !*path || !FileExists(path, "Pack file")) return;
  StreamSource s;
  s.pack = std::make_unique<NPackFile>();
  if (!s.pack->OpenForRead(path)) {
    NLog("NStreamMgr::AddSourcePack: \"%s\" could not be read as a pack; skipped",
         PrintablePath(path).c_str());
    return;
  }
  sources.push_back(std::move(s));
}

void NStreamMgr::RemoveSourcePack(const char* path) {
  if (!path) return;
  for (size_t i = 0; i < sources.size();) {
    NPackFile* pack = sources[i].pack.get();
    if (pack && pack->GetPath() && std::strcmp(pack->GetPath(), path) == 0) {
      pack->Close();
      // erase moves the next source to index i, so i stays. The loop goes on to the end, so a pack
      // added twice is removed twice.
      sources.erase(sources.begin() + long(i));
    } else {
      ++i;
    }
  }
}

void NStreamMgr::RemoveSourceFolder(const char* name) {
  if (!name) return;
  for (size_t i = 0; i < sources.size();) {
    if (sources[i].folder && std::strcmp(sources[i].folder.get(), name) == 0) sources.erase(sources.begin() + long(i));
    else ++i;
  }
}

void NStreamMgr::CloseAllSources() {
  for (StreamSource& s : sources) {
    if (s.pack) s.pack->Close();
    s.pack.reset();
    s.folder.reset();
  }
  sources.clear();
}

int NStreamMgr::FindSource(const char* name, bool, uint8_t flags) {
  if (!name) return -1;
  const size_t nameLength = std::strlen(name);
  for (size_t i = 0; i < sources.size(); ++i) {
    const StreamSource& s = sources[i];
    if (s.pack) {
      if ((flags & SourceFlag_Packs) && s.pack->FileExistsP(name)) return int(i);
    } else if (s.folder && (flags & SourceFlag_Folders)) {
      const size_t folderLength = std::strlen(s.folder.get());
      // The buffer holds 255 characters and the NUL: a folder of 200 and a name of 56 make 256, so
      // this folder is skipped and the search goes on with the next source.
      if (folderLength + nameLength > sizeof(FolderFileAppendedName) - 1) continue;
      std::memcpy(FolderFileAppendedName, s.folder.get(), folderLength);
      CopyAsFileSystemName(FolderFileAppendedName + folderLength, name, nameLength);
      if (LooseFileReadable(FolderFileAppendedName)) return int(i);
    }
  }
  return -1;
}

bool NStreamMgr::FileExistsS(const char* name, uint8_t flags) { return FindSource(name, false, flags) >= 0; }

int NStreamMgr::GetFileSizeS(const char* name, uint8_t flags) {
  const int i = FindSource(name, false, flags);
  if (i < 0) return -1;
  // When a pack has the name, the buffer may still hold the path of a folder tried before it, so
  // the pack test has to come first.
  if (sources[size_t(i)].pack) return sources[size_t(i)].pack->GetFileSizeP(name);
  return SizeOfLooseFile(FolderFileAppendedName);
}

void NStreamMgr::ReadContentsAlloc(const char* name, uint8_t*& data, int& size, uint8_t flags, bool terminate) {
  // Set before the lookup, so that the early returns below leave null and -1.
  data = nullptr;
  size = -1;
  const int i = FindSource(name, false, flags);
  if (i < 0) return;
  if (sources[size_t(i)].pack) {
    sources[size_t(i)].pack->GetEntry(name, data, size);
    return;
  }
  FILE* f = OpenPlainFileForReading(FolderFileAppendedName, kLooseWhat);
  if (!f) return;
  char* buffer = nullptr;
  const int n = ReadFileToBuffer(f, buffer, !terminate);
  std::fclose(f);
  if (n < 0 || !buffer) {
    delete[] buffer;
    return;
  }
  // From here the caller owns the array; on the failing path above it is freed instead.
  data = reinterpret_cast<uint8_t*>(buffer);
  size = n;
}

void NStreamMgr::ReadContentsAllocChar(const char* name, char*& data, int& size, uint8_t flags, bool terminate) {
  uint8_t* bytes = nullptr;
  ReadContentsAlloc(name, bytes, size, flags, terminate);
  data = reinterpret_cast<char*>(bytes);
}

int NStreamMgr::sopen(FILE** out, const char* name, uint8_t flags) {
  const int i = FindSource(name, false, flags);
  if (i >= 0) {
    if (sources[size_t(i)].pack) return sources[size_t(i)].pack->popen(out, name);
    FILE* f = OpenPlainFileForReading(FolderFileAppendedName, kLooseWhat);
    if (out) *out = f;
    else if (f) std::fclose(f);
    return 0;
  }
  // 2 means that no source had the name and that the plain path is not allowed or the name is
  // null; *out is then untouched. 0 does not promise a file: *out is null when the opening failed.
  if (!(flags & SourceFlag_PlainPath) || !name) return 2;
  FILE* f = OpenPlainFileForReading(FileSystemName(name).c_str(), kLooseWhat);
  if (out) *out = f;
  else if (f) std::fclose(f);
  return 0;
}

int NStreamMgr::sopen(NStream& stream, const char* name) { return stream.Open(name, StreamMode_Read); }

void NStreamMgr::GetFileInfo(const char* name, int64_t& size, int64_t& offset, const char*& packPath,
                             uint8_t flags) {
  size = -1;
  offset = -1;
  const int i = FindSource(name, false, flags);
  if (i < 0) return;
  if (sources[size_t(i)].pack) {
    sources[size_t(i)].pack->GetFileInfo(name, size, offset, packPath);
    return;
  }
  size = SizeOfLooseFile64(FolderFileAppendedName);
  // A loose file begins at its own offset 0. packPath is left as the caller set it, since no pack
  // is involved.
  offset = size < 0 ? -1 : 0;
}

void NStreamMgr::ListFiles(NUtilVector<NString>& names, const char* pattern, bool recurse) {
  // Unlike a lookup, this does not stop at the first match but asks each source in turn; recurse
  // is passed on to folders only.
  for (const StreamSource& s : sources) {
    if (s.pack) s.pack->ListFiles(names, pattern);
    else if (s.folder) ::ListAllFiles(s.folder.get(), pattern, names, recurse, nullptr);
  }
}
