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
// GUID, Name or Spatial. --depfile writes the sources read, for the build.
//
// Elements go through the engine's own XML reader, node builder and record
// writer, so the data build and the runtime reader cannot drift apart; they
// are cooked as the reader meets them, so a source costs a few times its own
// size however many elements it holds.
//
// A source is refused, with its line and the reason, when it holds a NUL
// byte, leaves an XML element, comment or section open, nests elements past
// the reader's depth, names an element or attribute with something that is
// not an XML name of at most 255 bytes, or opens an INI section header
// without closing it. A dump refuses a cooked file whose names would not
// make XML.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NUTF8.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "tools/common/EngineLogEcho.h"
#include "tools/common/PrintableText.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/nddcook.h"

namespace {

using tools::PrintablePath;

int Usage() {
  std::fprintf(stderr,
               "usage: nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>\n"
               "       nddcook dump <in.ndd> [out.xml]\n");
  return 2;
}

// The line of a source that holds the byte at offset, counting CR LF, LF and
// a lone CR as one line end each.
size_t LineAt(const std::string& bytes, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

// One line on standard error naming the source, the line and the reason, the
// way a compiler does. The reason is given printable, and whole: only the
// source bytes it quotes are escaped and cut.
bool Refuse(const std::string& path, const std::string& bytes, size_t offset, const std::string& why) {
  std::fprintf(stderr, "nddcook: %s:%zu: %s\n", PrintablePath(path).c_str(), LineAt(bytes, offset),
               why.c_str());
  return false;
}

// Source bytes as a reason quotes them.
std::string Quoted(std::string_view bytes) { return "\"" + tools::PrintableText(bytes) + "\""; }

// The readers stop at a NUL byte and would cook what came before it: a
// source is text, and one holding a NUL is damaged.
bool RefuseNUL(const std::string& path, const std::string& bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (!nul) return true;
  const size_t at = size_t(static_cast<const char*>(nul) - bytes.data());
  return Refuse(path, bytes, at, "a NUL byte at offset " + std::to_string(at) + "; a source is text");
}

// The INI reader takes a "[" without its "]" for a section named by the rest
// of the line; in a source that is a slip, refused with its line.
bool CheckINISource(const std::string& path, const std::string& bytes) {
  if (!RefuseNUL(path, bytes)) return false;
  size_t at = bytes.size() > 2 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    size_t first = at;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
    if (first < end && bytes[first] == '[' && !std::memchr(bytes.data() + first, ']', end - first))
      return Refuse(path, bytes, first,
                    "section header " + Quoted(std::string_view(bytes.data() + first, end - first)) +
                        " has no closing ']'");
    at = end + 1;
  }
  return true;
}

bool EndsWithIgnoringCase(const char* text, const char* suffix) {
  const size_t t = std::strlen(text), s = std::strlen(suffix);
  return t >= s && strcasecmp(text + t - s, suffix) == 0;
}

// XML's name characters: letters of every script, digits and ". - _ :", no
// digit, '.' or '-' first.
bool IsNameStart(int c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCharacter(int c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Why an element or attribute name of a source names nothing the game can
// look up, or empty when it is a name: an XML name that the interned-name
// table keeps whole.
std::string NameProblem(const NString& name) {
  const int length = name.length > 0 ? name.length : 0;
  if (length == 0) return "a name is empty";
  if (length > NHashedStringTable::kMaxLength)
    return "it is " + std::to_string(length) + " bytes long; a name holds at most " +
           std::to_string(NHashedStringTable::kMaxLength);
  for (int at = 0; at < length;) {
    int size = 0;
    const int c = NUTF8Helper::GetCodePoint(name.text + at, length - at, &size);
    const std::string_view character(name.text + at, size_t(size));
    if (c == NUTF8Helper::ReplacementCharacter && size != 3)
      return "byte " + tools::PrintableText(character) + " at " + std::to_string(at) + " is not UTF-8";
    if (at == 0 && !IsNameStart(c)) return "a name cannot start with " + Quoted(character);
    if (!IsNameCharacter(c)) return "a name cannot hold " + Quoted(character);
    at += size;
  }
  return std::string();
}

// Includes may nest this deep; deeper is taken for a runaway chain.
constexpr int kMaxIncludeDepth = 8;

// A source's top-level elements cooked as node records one after another,
// behind the header and root record head that they would have if cooked
// alone. Each element's name is kept for the include merge, a name once
// however many elements carry it; where each record begins is found only
// when a merge needs it.
struct CookedSource {
  struct Include {
    bool hasFile = false;
    std::string file;
  };
  NByteWriter bytes;
  size_t rootCountAt = 0;
  size_t recordsAt = 0;
  std::vector<uint32_t> elementNames;  // indices into names
  std::vector<std::string> names;
  // Every top-level <Include>, in order; they are cooked into nothing.
  std::vector<Include> includes;
  // Filled by FindRecords.
  std::vector<size_t> begins;

  const std::string& NameOf(uint32_t element) const { return names[elementNames[element]]; }
  size_t BeginOf(uint32_t element) const { return begins[element]; }
  size_t EndOf(uint32_t element) const {
    return element + 1 < begins.size() ? begins[element + 1] : bytes.size();
  }
};

// Cooks a source's elements as the XML reader meets them, so the tree is
// never held whole: the output grows node record by node record and each
// record's child count is patched in once its element closes. Elements and
// attributes go through the same node builder and record writer as a
// loaded tree.
class Cooker : public NXMLWalker {
 public:
  Cooker(const std::string& path, const std::string& text, CookedSource& out)
      : path_(path), text_(text), out_(out) {
    NDefFile::SaveCooked_Header(out_.bytes);
    NDefFile::SaveCooked_NodeHead(out_.bytes, NDefFileNode(), 0, &out_.rootCountAt);
    out_.recordsAt = out_.bytes.size();
  }

  void ElementOpened(const NXMLTree& element, int depth, int nameOffset,
                     const int* attributeOffsets) override {
    if (depth == 1) ++topLevel_;
    if (failed_) return;
    if (const std::string why = NameProblem(element.name); !why.empty()) {
      Fail(size_t(nameOffset),
           "element <" + tools::PrintableText(element.name.text ? element.name.text : "") + ">: " + why);
      return;
    }
    for (unsigned i = 0; i < element.attributes.count; ++i) {
      const NString& name = element.attributes[i]->name;
      if (const std::string why = NameProblem(name); !why.empty()) {
        Fail(size_t(attributeOffsets[i]),
             "attribute " + Quoted(std::string_view(name.text, size_t(name.length))) + " of element <" +
                 tools::PrintableText(element.name.text) + ">: " + why);
        return;
      }
    }
    if (skipping_) return;
    if (depth == 1 && std::strcmp(element.name.text, "Include") == 0) {
      CookedSource::Include include;
      NString file;
      include.hasFile = element.GetAttribute("File", file);
      if (include.hasFile && file.length > 0) include.file.assign(file.text, size_t(file.length));
      out_.includes.push_back(std::move(include));
      skipping_ = true;
      return;
    }
    NDefFileNode node;
    node.Name = NHashedString(element.name.text, false);
    for (const NXMLAttribute* attribute : element.attributes)
      node.SetKeyValue(NHashedString(attribute->name.text, false), attribute->value);
    if (depth == 1) {
      const auto [known, added] = nameIndex_.emplace(element.name.text, uint32_t(out_.names.size()));
      if (added) out_.names.push_back(known->first);
      out_.elementNames.push_back(known->second);
    } else {
      ++open_.back().children;
    }
    size_t countAt = 0;
    if (!NDefFile::SaveCooked_NodeHead(out_.bytes, node, 0, &countAt)) {
      Fail(size_t(nameOffset), "element <" + tools::PrintableText(element.name.text) +
                                   "> holds a value past the " + std::to_string(NDefFile::kMaxCookedString) +
                                   " bytes a cooked value may hold");
      return;
    }
    open_.push_back({countAt, 0});
  }

  void ElementClosed(const NXMLTree&, int depth) override {
    if (failed_) return;
    if (skipping_) {
      skipping_ = depth != 1;
      return;
    }
    out_.bytes.patchU32(open_.back().countAt, open_.back().children);
    open_.pop_back();
  }

  // The first element or attribute that could not be cooked, and why; said
  // only when the reader took the text whole, since its own problem comes first.
  bool failed() const { return failed_; }
  bool Report() const { return Refuse(path_, text_, failedAt_, why_); }
  int topLevel() const { return topLevel_; }

 private:
  void Fail(size_t offset, const std::string& why) {
    failed_ = true;
    failedAt_ = offset;
    why_ = why;
  }

  struct Open {
    size_t countAt;
    uint32_t children;
  };
  const std::string& path_;
  const std::string& text_;
  CookedSource& out_;
  std::vector<Open> open_;
  std::unordered_map<std::string, uint32_t> nameIndex_;
  bool skipping_ = false;  // inside a top-level <Include>
  bool failed_ = false;
  size_t failedAt_ = 0;
  std::string why_;
  int topLevel_ = 0;
};

struct IncludeState {
  std::string root;
  // Every source cooked, kept until the output is written: the merged list
  // points into them.
  std::vector<std::unique_ptr<CookedSource>> sources;
  std::vector<std::string> chain;  // files being expanded, outermost first
  std::vector<std::string> read;   // every source read, for the depfile
};

bool CookSource(const std::string& path, IncludeState& state, CookedSource*& cooked) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", path, bytes)) return false;
  state.read.push_back(path);
  if (!RefuseNUL(path, bytes)) return false;
  state.sources.push_back(std::make_unique<CookedSource>());
  cooked = state.sources.back().get();
  // Room for the records at once: no record costs more than 4.5 times the
  // source bytes that make it (a two-byte attribute " b" cooks to nine), and
  // room never written stays out of memory, where growing by copies would
  // hold two copies at once.
  cooked->bytes.bytes().reserve(std::min<size_t>(bytes.size() * 5, size_t(1) << 30) + 64);
  Cooker cooker(path, bytes, *cooked);
  // Read here rather than through BuildFromXMLFile so that a malformed
  // source fails the build instead of cooking half a tree.
  NString problem;
  int problemAt = 0;
  if (!NXMLFile::WalkTreesInText(bytes.data(), int(bytes.size()), cooker, &problem, &problemAt))
    return Refuse(path, bytes, size_t(problemAt),
                  problem.text ? tools::PrintableText(problem.text, tools::kWholeText) : "not well formed");
  if (cooker.failed()) return cooker.Report();
  // A source with nothing in it was cut or emptied; cooking it would
  // replace a definition with an empty one.
  if (cooker.topLevel() == 0) {
    std::fprintf(stderr, "nddcook: \"%s\" holds no elements\n", PrintablePath(path).c_str());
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

// Where each top-level record of a cooked source begins: a merge moves whole
// records. The cooker wrote them itself, so they read back whole unless the
// cook is broken.
bool FindRecords(const std::string& path, CookedSource& cooked) {
  if (!cooked.begins.empty()) return true;
  NByteReader reader(cooked.bytes.bytes().data(), cooked.bytes.size());
  reader.seek(cooked.recordsAt);
  for (size_t i = 0; i < cooked.elementNames.size(); ++i) {
    cooked.begins.push_back(reader.offset());
    // Read through the engine's own reader, which checks every size.
    NDefFileNode record;
    if (NDefFile::LoadCooked_Node(reader, record, path.c_str())) continue;
    std::fprintf(stderr, "nddcook: \"%s\": the cooked record of element %zu does not read back\n",
                 PrintablePath(path).c_str(), i + 1);
    return false;
  }
  return true;
}

// One top-level element of a cooked source.
struct Placed {
  const CookedSource* source;
  uint32_t element;
};

bool Expand(const std::string& path, IncludeState& state, std::vector<Placed>& out);

// The top-level elements of a cooked source with its includes expanded, into
// `out`: the included ones in order, each name the source's own elements
// carry taken by all of those in the first one's place, the source's other
// elements after them.
bool Merge(const std::string& path, CookedSource& cooked, IncludeState& state, std::vector<Placed>& out) {
  state.chain.push_back(path);
  std::vector<Placed> included;
  for (const CookedSource::Include& include : cooked.includes) {
    std::string normal;
    if (!include.hasFile || !CheckIncludePath(include.file, normal)) {
      std::fprintf(
          stderr,
          "nddcook: \"%s\": <Include> needs a File inside the data folder (no \"..\", not absolute)\n",
          PrintablePath(path).c_str());
      return false;
    }
    if (!Expand(state.root + "/" + normal, state, included)) {
      std::fprintf(stderr, "nddcook: included from \"%s\"\n", PrintablePath(path).c_str());
      return false;
    }
  }
  state.chain.pop_back();

  if (!FindRecords(path, cooked)) return false;
  const std::set<std::string> overridden(cooked.names.begin(), cooked.names.end());
  const uint32_t own = uint32_t(cooked.elementNames.size());
  std::set<std::string> placed;
  for (const Placed& element : included) {
    const std::string& name = element.source->NameOf(element.element);
    if (!overridden.count(name)) {
      out.push_back(element);
    } else if (placed.insert(name).second) {
      for (uint32_t mine = 0; mine < own; ++mine)
        if (name == cooked.NameOf(mine)) out.push_back({&cooked, mine});
    }
  }
  for (uint32_t mine = 0; mine < own; ++mine)
    if (!placed.count(cooked.NameOf(mine))) out.push_back({&cooked, mine});
  return true;
}

// The top-level elements of `path` with its includes expanded, into `out`.
bool Expand(const std::string& path, IncludeState& state, std::vector<Placed>& out) {
  for (const std::string& open : state.chain) {
    if (open == path) {
      std::fprintf(stderr, "nddcook: \"%s\" includes itself\n", PrintablePath(path).c_str());
      return false;
    }
  }
  if (int(state.chain.size()) > kMaxIncludeDepth) {
    std::fprintf(stderr, "nddcook: includes nest deeper than %d at \"%s\"\n", kMaxIncludeDepth,
                 PrintablePath(path).c_str());
    return false;
  }
  CookedSource* cooked = nullptr;
  return CookSource(path, state, cooked) && Merge(path, *cooked, state, out);
}

// The cooked file of a source: its own bytes as they stand when it includes
// nothing, else its merged elements put together afresh.
bool CookXML(const char* source, const char* out, IncludeState& state) {
  CookedSource* first = nullptr;
  if (!CookSource(source, state, first)) return false;
  NByteWriter joined;
  NByteWriter* bytes = &first->bytes;
  if (first->includes.empty()) {
    first->bytes.patchU32(first->rootCountAt, uint32_t(first->elementNames.size()));
  } else {
    std::vector<Placed> merged;
    if (!Merge(source, *first, state, merged)) return false;
    size_t size = first->recordsAt;
    for (const Placed& element : merged)
      size += element.source->EndOf(element.element) - element.source->BeginOf(element.element);
    joined.bytes().reserve(size);
    NDefFile::SaveCooked_Header(joined);
    NDefFile::SaveCooked_NodeHead(joined, NDefFileNode(), uint32_t(merged.size()));
    for (const Placed& element : merged) {
      const size_t begin = element.source->BeginOf(element.element);
      joined.writeBytes(element.source->bytes.bytes().data() + begin,
                        element.source->EndOf(element.element) - begin);
    }
    bytes = &joined;
  }
  return tools::WriteReplacing("nddcook", out, bytes->bytes().data(), bytes->size());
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
  return tools::WriteReplacing("nddcook", depfile, text.data(), text.size());
}

std::string FolderOf(const char* path) {
  const std::string text(path);
  const size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

int Cook(const char* source, const char* out, const char* root, const char* depfile) {
  IncludeState state;
  state.root = root ? root : FolderOf(source);
  if (EndsWithIgnoringCase(source, ".ini")) {
    std::string bytes;
    if (!tools::ReadSource("nddcook", source, bytes)) return 1;
    state.read.push_back(source);
    if (!CheckINISource(source, bytes)) return 1;
    NDefFile def;
    def.BuildFromINIFile(source, true);
    if (def.Root.Children.count == 0) {
      std::fprintf(stderr, "nddcook: \"%s\" holds no entries\n", PrintablePath(source).c_str());
      return 1;
    }
    NByteWriter cooked;
    {
      const tools::EngineLogEcho echo("nddcook");
      if (!def.SaveCookedToMemory(cooked)) {
        std::fprintf(stderr, "nddcook: cannot write \"%s\": the tree cannot be stored\n", PrintablePath(out).c_str());
        return 1;
      }
    }
    if (!tools::WriteReplacing("nddcook", out, cooked.bytes().data(), cooked.size())) return 1;
  } else if (!CookXML(source, out, state)) {
    return 1;
  }
  if (depfile && !WriteDepfile(depfile, out, state.read)) return 1;
  return 0;
}

// A node or key whose name is no XML name would make a dump that is no XML.
bool CheckDumpNames(const char* in, const NDefFileNode& node, bool root) {
  const char* name = node.Name.getString();
  if (!root) {
    const std::string why = NameProblem(NString(name ? name : ""));
    if (!why.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\": node <%s>: %s; its dump would not be XML\n",
                   PrintablePath(in).c_str(), tools::PrintableText(name ? name : "").c_str(), why.c_str());
      return false;
    }
  }
  for (const auto& pair : node.Keys) {
    const char* key = pair.key.getString();
    const std::string why = NameProblem(NString(key ? key : ""));
    if (!why.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\": key %s of node <%s>: %s; its dump would not be XML\n",
                   PrintablePath(in).c_str(), Quoted(key ? key : "").c_str(),
                   tools::PrintableText(name ? name : "").c_str(), why.c_str());
      return false;
    }
  }
  for (const NDefFileNode& child : node.Children)
    if (!CheckDumpNames(in, child, false)) return false;
  return true;
}

int Dump(const char* in, const char* out) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", in, bytes)) return 1;
  NDefFile def;
  if (!def.LoadCookedFromMemory(bytes.data(), bytes.size(), in)) {
    std::fprintf(stderr, "nddcook: \"%s\" is damaged\n", PrintablePath(in).c_str());
    return 1;
  }
  if (!CheckDumpNames(in, def.Root, true)) return 1;
  NString text;
  def.OutputXMLText(text, 0);
  if (!out) {
    std::fwrite(text.text, 1, size_t(text.length), stdout);
    if (std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "nddcook: cannot write the dump: %s\n", std::strerror(errno));
    return 1;
  }
  if (!tools::WriteReplacing("nddcook", out, text.text, size_t(text.length > 0 ? text.length : 0))) return 1;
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
