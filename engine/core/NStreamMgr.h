#pragma once
// Every data file is opened by name through the stream manager: an ordered list
// of loose folders and pack files, searched in order, the first holder winning.
//
// Names use the game's '\' separators. Pack entries are matched ignoring ASCII
// case with '\' and '/' taken as the same character; wherever a name reaches the
// file system (a loose folder, the plain-path fallback) every '\' becomes '/'
// and the case is kept as written.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/NPack.h"

class NStream;
class NString;

enum : uint8_t {
  SourceFlag_Packs = 1,
  SourceFlag_Folders = 2,
  // When no source holds the name, sopen opens the name itself.
  SourceFlag_PlainPath = 4,
};

class NStreamMgr {
public:
  struct StreamSource {
    // Exactly one of the two is set.
    std::unique_ptr<NPackFile> pack;
    std::unique_ptr<char[]> folder;
  };

  static NStreamMgr* Instance;
  static NStreamMgr* GetInstance();
  // Shut-down: closes every source and frees the manager.
  static void DestroyInstance();

  // Full path of the last loose file a search found (folder + name).
  static char FolderFileAppendedName[256];

  NStreamMgr() = default;
  ~NStreamMgr();
  NStreamMgr(const NStreamMgr&) = delete;
  NStreamMgr& operator=(const NStreamMgr&) = delete;

  // "" stands for the working folder; any other name gets a trailing '/'.
  void AddSourceFolder(const char* name);
  // A pack that cannot be read is logged and left out of the list.
  void AddSourcePack(const char* path);
  void RemoveSourcePack(const char* path);
  void RemoveSourceFolder(const char* name);
  void CloseAllSources();

  int FindSource(const char* name, bool unused = false, uint8_t flags = SourceFlag_Packs | SourceFlag_Folders);
  bool FileExistsS(const char* name, uint8_t flags = SourceFlag_Packs | SourceFlag_Folders);
  int GetFileSizeS(const char* name, uint8_t flags = SourceFlag_Packs | SourceFlag_Folders);
  // data null and size -1 when not found; the caller frees data with delete[].
  void ReadContentsAlloc(const char* name, uint8_t*& data, int& size,
                         uint8_t flags = SourceFlag_Packs | SourceFlag_Folders, bool terminate = false);
  void ReadContentsAllocChar(const char* name, char*& data, int& size,
                             uint8_t flags = SourceFlag_Packs | SourceFlag_Folders, bool terminate = false);
  // 0 when opened (or the plain-path fallback was tried), 2 when nothing holds the name.
  int sopen(FILE** out, const char* name, uint8_t flags = SourceFlag_Packs | SourceFlag_Folders);
  int sopen(NStream& stream, const char* name);
  // Sizes and offsets are 64-bit: a pack entry may start past 2 GiB and a
  // loose file may be larger.
  void GetFileInfo(const char* name, int64_t& size, int64_t& offset, const char*& packPath,
                   uint8_t flags = SourceFlag_Packs | SourceFlag_Folders);
  void ListFiles(NUtilVector<NString>& names, const char* pattern, bool recurse);

  int GetSourceCount() const { return int(sources.size()); }
  const StreamSource& GetSource(int index) const { return sources[size_t(index)]; }

private:
  std::vector<StreamSource> sources;
};
