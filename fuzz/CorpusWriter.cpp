/*
 * Writes the seed files and builds their bytes in memory. A failed write is reported and recorded
 * in gOk, and the run goes on, so one run shows all the failures.
 */
#include "fuzz/CorpusWriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace corpus {

std::string gRoot;
bool gOk = true;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  // The result of mkdir is not examined: it fails whenever an earlier seed made the folder, and a
  // folder that is truly missing shows up when fopen fails.
  const std::string folder = gRoot + "/" + target;
  ::mkdir(folder.c_str(), 0777);
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  // An empty seed skips fwrite, and opening the file has already created it with no bytes.
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    gOk = false;
  }
  if (f) std::fclose(f);
}

void PutText(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

void U16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Lowest byte first: 0x100 becomes 00 01 00 00.
void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void BE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void Text(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

}  // namespace corpus
