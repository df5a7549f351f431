#include "engine/renderer/NImageFile.h"

#include "engine/core/NFileIO.h"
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
  return WriteFileReplacing(path, bytes.data(), bytes.size(), "Image file");
}
