#pragma once
// Files for entry points whose readers and writers take paths. Everything
// stays in memory: an input becomes an anonymous memory file, and what a
// writer lands by rename goes to one folder on a memory file system, made
// once per process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes as an anonymous in-memory file, named by a /proc/self/fd path.
class FuzzMemoryFile {
 public:
  FuzzMemoryFile(const uint8_t* data, size_t size);
  ~FuzzMemoryFile();
  FuzzMemoryFile(const FuzzMemoryFile&) = delete;
  FuzzMemoryFile& operator=(const FuzzMemoryFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const char* path() const { return path_; }

 private:
  int fd_ = -1;
  char path_[64] = {};
};

// The scratch folder, removed at exit; entries delete the files they make.
const std::string& FuzzScratchFolder();

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> FuzzReadFile(const std::string& path);
// False when the file cannot be written whole.
bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
