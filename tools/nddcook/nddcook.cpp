// Cooks readable definition sources into ".ndd" files and dumps them back.
//
//   nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>
//   nddcook dump <in.ndd> [out.xml]
//
// XML sources hold the definition's top-level nodes as a sequence of
// elements; INI sources become one node per section.
//
// A top-level <Include File="Entities/X.ndd.xml"/> in an XML source is
// replaced by the top-level elements of that file (relative to the data
// folder: --root, else the source's own folder). The including file's own
// elements replace every included element of the same name and are appended
// otherwise, so an instance file can pull in a definition and override its
// GUID, Name or Spatial. --depfile writes the sources read, for the build. The tree goes through the
// engine's own builders and cooked writer, so the data build and the runtime
// reader cannot drift apart.
//
// A source is refused, with its line and the reason, when it holds a NUL
// byte, leaves an XML element, comment or section open, nests elements past
// the reader's depth, or opens an INI section header without closing it.

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "tools/common/PrintableText.h"
#include "tools/nddcook/nddcook.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>\n"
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

// The line of a source that holds the byte at offset, counting CR LF, LF and
// a lone CR as one line end each.
size_t LineAt(const std::vector<char>& bytes, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

// One line on standard error naming the source, the line and the reason, the
// way a compiler does; the reason may quote the source, so it is escaped.
bool Refuse(const std::string& path, const std::vector<char>& bytes, size_t offset, const std::string& why) {
  std::fprintf(stderr, "nddcook: %s:%zu: %s\n", path.c_str(), LineAt(bytes, offset),
               tools::PrintableText(why, 256).c_str());
  return false;
}

// The readers stop at a NUL byte and would cook what came before it: a
// source is text, and one holding a NUL is damaged.
bool RefuseNUL(const std::string& path, const std::vector<char>& bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (!nul) return true;
  const size_t at = size_t(static_cast<const char*>(nul) - bytes.data());
  return Refuse(path, bytes, at, "a NUL byte at offset " + std::to_string(at) + "; a source is text");
}

// The INI reader takes a "[" without its "]" for a section named by the rest
// of the line; in a source that is a slip, refused with its line.
bool CheckINISource(const std::string& path, const std::vector<char>& bytes) {
  if (!RefuseNUL(path, bytes)) return false;
  size_t at = bytes.size() > 2 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    size_t first = at;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
    if (first < end && bytes[first] == '[' && !std::memchr(bytes.data() + first, ']', end - first))
      return Refuse(
          path, bytes, first,
          "section header \"" + std::string(bytes.data() + first, end - first) + "\" has no closing ']'");
    at = end + 1;
  }
  return true;
}

bool EndsWithIgnoringCase(const char* text, const char* suffix) {
  const size_t t = std::strlen(text), s = std::strlen(suffix);
  return t >= s && strcasecmp(text + t - s, suffix) == 0;
}

// Includes may nest this deep; deeper is taken for a runaway chain.
constexpr int kMaxIncludeDepth = 8;

// Parsed sources stay alive here until the cook is written, since the
// merged element list points into them.
struct IncludeState {
  std::string root;
  std::vector<std::unique_ptr<NXMLFile>> files;
  std::vector<std::string> chain;  // files being expanded, outermost first
  std::vector<std::string> read;   // every source read, for the depfile
};

bool ParseSource(const std::string& path, IncludeState& state, NXMLFile*& parsed) {
  std::vector<char> bytes;
  if (!ReadWhole(path.c_str(), bytes)) {
    std::fprintf(stderr, "nddcook: cannot read \"%s\"\n", path.c_str());
    return false;
  }
  if (bytes.size() > 0x7FFFFFFF) {
    std::fprintf(stderr, "nddcook: \"%s\" is too large\n", path.c_str());
    return false;
  }
  state.read.push_back(path);
  if (!RefuseNUL(path, bytes)) return false;
  state.files.push_back(std::make_unique<NXMLFile>());
  parsed = state.files.back().get();
  // Parsed here rather than through BuildFromXMLFile so that a malformed
  // source fails the build instead of cooking half a tree.
  NString problem;
  int problemAt = 0;
  if (!NXMLFile::ParseTreesFromText(parsed->trees, bytes.data(), int(bytes.size()), nullptr, &problem,
                                    &problemAt))
    return Refuse(path, bytes, size_t(problemAt), problem.text ? problem.text : "not well formed");
  // A source with nothing in it was cut or emptied; cooking it would
  // replace a definition with an empty one.
  if (parsed->trees.count == 0) {
    std::fprintf(stderr, "nddcook: \"%s\" holds no elements\n", path.c_str());
    return false;
  }
  return true;
}

// A data-folder path: relative, '/' or '\\' separated, no ".." step.
bool CheckIncludePath(const std::string& file, std::string& normal) {
  if (file.empty() || file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':')) return false;
  normal.clear();
  size_t start = 0;
  while (start <= file.size()) {
    size_t end = file.find_first_of("/\\", start);
    if (end == std::string::npos) end = file.size();
    const std::string part = file.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!normal.empty()) normal += '/';
      normal += part;
    }
    start = end + 1;
  }
  return !normal.empty();
}

// The top-level elements of `path` with its includes expanded, into `out`.
bool Expand(const std::string& path, IncludeState& state, std::vector<NXMLTree*>& out) {
  for (const std::string& open : state.chain) {
    if (open == path) {
      std::fprintf(stderr, "nddcook: \"%s\" includes itself\n", path.c_str());
      return false;
    }
  }
  if (int(state.chain.size()) > kMaxIncludeDepth) {
    std::fprintf(stderr, "nddcook: includes nest deeper than %d at \"%s\"\n", kMaxIncludeDepth, path.c_str());
    return false;
  }
  NXMLFile* parsed = nullptr;
  if (!ParseSource(path, state, parsed)) return false;
  state.chain.push_back(path);

  std::vector<NXMLTree*> included;
  std::vector<NXMLTree*> own;
  for (unsigned i = 0; i < parsed->trees.count; ++i) {
    NXMLTree* tree = parsed->trees[i];
    if (std::strcmp(tree->name.text ? tree->name.text : "", "Include") != 0) {
      own.push_back(tree);
      continue;
    }
    NString file;
    std::string normal;
    if (!tree->GetAttribute("File", file) || !CheckIncludePath(file.text ? file.text : "", normal)) {
      std::fprintf(stderr, "nddcook: \"%s\": <Include> needs a File inside the data folder (no \"..\", not absolute)\n",
                   path.c_str());
      return false;
    }
    if (!Expand(state.root + "/" + normal, state, included)) {
      std::fprintf(stderr, "nddcook: included from \"%s\"\n", path.c_str());
      return false;
    }
  }
  state.chain.pop_back();

  // Own elements take the place of every included one of their name.
  std::set<std::string> overridden;
  for (NXMLTree* tree : own) overridden.insert(tree->name.text ? tree->name.text : "");
  std::set<std::string> placed;
  for (NXMLTree* tree : included) {
    const std::string name = tree->name.text ? tree->name.text : "";
    if (!overridden.count(name)) {
      out.push_back(tree);
    } else if (placed.insert(name).second) {
      for (NXMLTree* mine : own)
        if (name == (mine->name.text ? mine->name.text : "")) out.push_back(mine);
    }
  }
  for (NXMLTree* mine : own)
    if (!placed.count(mine->name.text ? mine->name.text : "")) out.push_back(mine);
  return true;
}

std::string EscapeForDepfile(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') escaped += '\\';
    if (c == '$') escaped += '$';
    escaped += c;
  }
  return escaped;
}

bool WriteDepfile(const char* depfile, const char* out, const std::vector<std::string>& read) {
  std::string text = EscapeForDepfile(out) + ":";
  for (const std::string& path : read) text += " \\\n  " + EscapeForDepfile(path);
  text += "\n";
  return WriteFileReplacing(depfile, text.data(), text.size(), "nddcook depfile");
}

std::string FolderOf(const char* path) {
  const std::string text(path);
  const size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

int Cook(const char* source, const char* out, const char* root, const char* depfile) {
  NDefFile def;
  IncludeState state;
  state.root = root ? root : FolderOf(source);
  if (EndsWithIgnoringCase(source, ".ini")) {
    std::vector<char> bytes;
    if (!ReadWhole(source, bytes)) {
      std::fprintf(stderr, "nddcook: cannot read \"%s\"\n", source);
      return 1;
    }
    state.read.push_back(source);
    if (!CheckINISource(source, bytes)) return 1;
    def.BuildFromINIFile(source, true);
    if (def.Root.Children.count == 0) {
      std::fprintf(stderr, "nddcook: \"%s\" holds no entries\n", source);
      return 1;
    }
  } else {
    std::vector<NXMLTree*> merged;
    if (!Expand(source, state, merged)) return 1;
    NUtilVector<NXMLTree*> trees;
    for (NXMLTree* tree : merged) trees.push(tree);
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, trees);
  }
  if (!def.SaveCooked(out)) {
    std::fprintf(stderr, "nddcook: cannot write \"%s\"\n", out);
    return 1;
  }
  if (depfile && !WriteDepfile(depfile, out, state.read)) {
    std::fprintf(stderr, "nddcook: cannot write \"%s\"\n", depfile);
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

int nddcook::Run(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cook") == 0) {
    const char* root = nullptr;
    const char* depfile = nullptr;
    int i = 2;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
      if (std::strcmp(argv[i], "--root") == 0) root = argv[i + 1];
      else if (std::strcmp(argv[i], "--depfile") == 0) depfile = argv[i + 1];
      else return Usage();
    }
    if (argc - i != 2) return Usage();
    return Cook(argv[i], argv[i + 1], root, depfile);
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
  return Usage();
}
