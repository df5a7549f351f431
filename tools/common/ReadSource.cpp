#include "tools/common/ReadSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"

namespace tools {

bool ReadSource(const char* tool, const std::string& path, std::string& text) {
  text.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  int error = file ? 0 : errno;
  if (file) {
    // What the tool reads it never writes over (NOutputFile refuses it).
    NRunInputs::Note(fileno(file), path.c_str());
    // Standard error held a file the run reads: the run is refused, nothing
    // read and nothing said.
    if (NRunInputs::StandardErrorTaken()) {
      std::fclose(file);
      return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      if (uint64_t(info.st_size) > kMaxSourceBytes)
        error = EFBIG;
      else
        text.reserve(size_t(info.st_size));
    }
    char chunk[65536];
    for (size_t n; !error && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
      if (text.size() + n > kMaxSourceBytes)
        error = EFBIG;
      else
        text.append(chunk, n);
    }
    if (!error && std::ferror(file)) error = errno ? errno : EIO;
    std::fclose(file);
  }
  if (error)
    std::fprintf(stderr, "%s: cannot read \"%s\": %s\n", tool, PrintablePath(path).c_str(),
                 std::strerror(error));
  return !error;
}

}  // namespace tools
