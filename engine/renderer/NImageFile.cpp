#include "engine/renderer/NImageFile.h"

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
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
    NLog("Image file %s: no pack or folder source holds it", PrintablePath(name).c_str());
    return false;
  }
  data.reset(bytes);
  size = size_t(length);
  return true;
}

bool NOpenImageFile(const char* name, FILE*& file, size_t& size) {
  file = nullptr;
  size = 0;
  if (!name || !*name) {
    NLog("Image file: no name given");
    return false;
  }
  FILE* f = nullptr;
  NStreamMgr::GetInstance()->sopen(&f, name, SourceFlag_Packs | SourceFlag_Folders);
  if (!f) {
    NLog("Image file %s: no pack or folder source holds it", PrintablePath(name).c_str());
    return false;
  }
  // The reader has a buffer of its own and reads the bulk straight into place.
  std::setvbuf(f, nullptr, _IONBF, 0);
  const int length = GetFileSize(f);
  if (length < 0) {
    NLog("Image file %s: its size cannot be taken", PrintablePath(name).c_str());
    std::fclose(f);
    return false;
  }
  file = f;
  size = size_t(length);
  return true;
}

bool NWriteImageFile(const char* path, const std::vector<uint8_t>& bytes) {
  // The program's own files, a render-target dump among them: a fifo at
  // the name would hold the render thread.
  return WriteFileReplacing(path, bytes.data(), bytes.size(), "Image file", nullptr, OutputTargets_PlainFiles);
}
