#include "engine/renderer/NImageFile.h"

#include <cstdio>
#include <string>

#include "engine/core/NLogger.h"
#include "engine/core/NStreamMgr.h"

bool NReadImageFile(const char* name, std::unique_ptr<uint8_t[]>& data, size_t& size) {
  data.reset();
  size = 0;
  if (!name || !*name) {
    NLog("Image file: no name given");
    return false;
  }
  uint8_t* bytes = nullptr;
  int length = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(name, bytes, length, SourceFlag_Packs | SourceFlag_Folders);
  if (!bytes || length < 0) {
    delete[] bytes;
    NLog("Image file %s: no pack or folder source holds it", name);
    return false;
  }
  data.reset(bytes);
  size = size_t(length);
  return true;
}

bool NWriteImageFile(const char* path, const std::vector<uint8_t>& bytes) {
  if (!path || !*path) {
    NLog("Image file: no path given to write");
    return false;
  }
  const std::string temp = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    NLog("Image file %s: cannot be created", path);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    NLog("Image file %s: could not be written", path);
  }
  return ok;
}
