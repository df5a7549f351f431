// Cooks readable definition sources into ".ndd" files and dumps them back.
//
//   nddcook cook <source.xml|source.ini> <out.ndd>
//   nddcook dump <in.ndd> [out.xml]
//
// XML sources hold the definition's top-level nodes as a sequence of
// elements; INI sources become one node per section. The tree goes through the
// engine's own builders and cooked writer, so the data build and the runtime
// reader cannot drift apart.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: nddcook cook <source.xml|source.ini> <out.ndd>\n"
               "       nddcook dump <in.ndd> [out.xml]\n");
  return 2;
}

bool ReadWhole(const char* path, std::vector<char>& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bytes.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool EndsWithIgnoringCase(const char* text, const char* suffix) {
  const size_t t = std::strlen(text), s = std::strlen(suffix);
  return t >= s && strcasecmp(text + t - s, suffix) == 0;
}

int Cook(const char* source, const char* out) {
  std::vector<char> bytes;
  if (!ReadWhole(source, bytes)) {
    std::fprintf(stderr, "nddcook: cannot read \"%s\"\n", source);
    return 1;
  }
  NDefFile def;
  if (EndsWithIgnoringCase(source, ".ini")) {
    def.BuildFromINIFile(source, true);
  } else {
    if (bytes.size() > 0x7FFFFFFF) {
      std::fprintf(stderr, "nddcook: \"%s\" is too large\n", source);
      return 1;
    }
    // Parsed here rather than through BuildFromXMLFile so that a malformed
    // source fails the build instead of cooking half a tree.
    NXMLFile xml;
    if (!NXMLFile::ParseTreesFromText(xml.trees, bytes.data(), int(bytes.size()), nullptr)) {
      std::fprintf(stderr, "nddcook: \"%s\" is not well formed\n", source);
      return 1;
    }
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, xml.trees);
  }
  if (!def.SaveCooked(out)) {
    std::fprintf(stderr, "nddcook: cannot write \"%s\"\n", out);
    return 1;
  }
  return 0;
}

int Dump(const char* in, const char* out) {
  std::vector<char> bytes;
  if (!ReadWhole(in, bytes)) {
    std::fprintf(stderr, "nddcook: cannot read \"%s\"\n", in);
    return 1;
  }
  NDefFile def;
  if (!def.LoadCookedFromMemory(bytes.data(), bytes.size(), in)) {
    std::fprintf(stderr, "nddcook: \"%s\" is damaged\n", in);
    return 1;
  }
  NString text;
  def.OutputXMLText(text, 0);
  if (!out) {
    std::fwrite(text.text, 1, size_t(text.length), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!WriteFileReplacing(out, text.text, size_t(text.length > 0 ? text.length : 0), "nddcook output")) {
    std::fprintf(stderr, "nddcook: cannot write \"%s\"\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "cook") == 0) return Cook(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
  return Usage();
}
