#include "engine/renderer/NImageFile.h"

#include <cstdio>
#include <string>

#include "engine/core/NLogger.h"

bool NReadImageFile(const char* name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!name || !*name) {
    NLog("Image file: no name given");
    return false;
  }
  std::FILE* f = std::fopen(name, "rb");
  if (!f) {
    NLog("Image file %s: not found", name);
    return false;
  }
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(f) : -1;
  ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(size_t(length));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) {
    bytes.clear();
    NLog("Image file %s: could not be read", name);
  }
  return ok;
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
