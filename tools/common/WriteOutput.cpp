#include "tools/common/WriteOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/NFileIO.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/PrintableText.h"

namespace tools {

bool WriteReplacing(const char* tool, const char* path, const void* bytes, size_t size) {
  const EngineLogEcho echo(tool);
  if (WriteFileReplacing(path, bytes, size, (std::string(tool) + " output").c_str())) return true;
  std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, PrintablePath(path ? path : "").c_str());
  return false;
}

bool WriteWhole(const char* tool, const char* path, const std::vector<uint8_t>& bytes) {
  errno = 0;
  std::FILE* f = std::fopen(path, "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok) return true;
  std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", tool, PrintablePath(path).c_str(),
               std::strerror(errno ? errno : EIO));
  std::remove(path);
  return false;
}

}  // namespace tools
