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
// Elements go through the engine's own XML reader and INI entries through
// its INI parser; each record comes out as the engine would write the tree,
// its names spelled and its keys ordered as the engine's name table has
// them. Nothing is held as a tree: records are written as the reader meets
// their elements, so a source costs a few times its own size whatever its
// shape.
//
// A source is refused, with its line and the reason, when it holds a NUL
// byte, leaves an XML element, comment or section open, closes an element
// with another element's name or closes none, nests elements past the
// reader's depth, names an element, attribute, section or key with something
// that is not an XML name of at most 255 bytes (nor one holding a character
// that shows nothing or that a terminal obeys), opens an INI section header
// without closing it, or includes a file whose name holds a control byte. A
// dump refuses a cooked file whose names would not make XML, and writes the
// hidden characters of values as character references.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NUTF8.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NINIFileParser.h"
#include "engine/deffile/NXMLTools.h"
#include "tools/common/PrintableText.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookNameTable.h"
#include "tools/nddcook/nddcook.h"

namespace {

using tools::PrintablePath;

int Usage() {
  std::fprintf(stderr,
               "usage: nddcook cook [--root DIR] [--depfile FILE] <source.xml|source.ini> <out.ndd>\n"
               "       nddcook dump <in.ndd> [out.xml]\n");
  return 2;
}

// The lines of a source, counting CR LF, LF and a lone CR as one line end
// each. Offsets asked for in rising order are counted once in all.
class LineCounter {
 public:
  explicit LineCounter(const std::string& bytes) : bytes_(bytes) {}

  // The line that holds the byte at offset.
  size_t LineAt(size_t offset) {
    if (offset < at_) {
      at_ = 0;
      line_ = 1;
    }
    const size_t end = std::min(offset, bytes_.size());
    for (; at_ < end; ++at_) {
      const char c = bytes_[at_];
      if (c == '\n' || (c == '\r' && (at_ + 1 >= bytes_.size() || bytes_[at_ + 1] != '\n'))) ++line_;
    }
    return line_;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  size_t line_ = 1;
};

// One line on standard error naming the source, the line and the reason, the
// way a compiler does. The reason is given printable, and whole: only the
// source bytes it quotes are escaped and cut.
bool RefuseAtLine(const std::string& path, size_t line, const std::string& why) {
  std::fprintf(stderr, "nddcook: %s:%zu: %s\n", PrintablePath(path).c_str(), line, why.c_str());
  return false;
}

bool Refuse(const std::string& path, const std::string& bytes, size_t offset, const std::string& why) {
  return RefuseAtLine(path, LineCounter(bytes).LineAt(offset), why);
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

// Why a name of a source names nothing the game can look up, or empty when
// it is a name: an XML name that the interned-name table keeps whole, with
// no character that would hide or turn the text of a dump (a value can
// write those as references, a name cannot).
std::string NameProblem(const char* text, int length) {
  if (length <= 0 || !text) return "a name is empty";
  if (length > NHashedStringTable::kMaxLength)
    return "it is " + std::to_string(length) + " bytes long; a name holds at most " +
           std::to_string(NHashedStringTable::kMaxLength);
  for (int at = 0; at < length;) {
    int size = 0;
    const int c = NUTF8Helper::GetCodePoint(text + at, length - at, &size);
    const std::string_view character(text + at, size_t(size));
    if (c == NUTF8Helper::ReplacementCharacter && size != 3)
      return "byte " + tools::PrintableText(character) + " at " + std::to_string(at) + " is not UTF-8";
    if (at == 0 && !IsNameStart(c)) return "a name cannot start with " + Quoted(character);
    if (!IsNameCharacter(c) || tools::IsHiddenCharacter(uint32_t(c)))
      return "a name cannot hold " + Quoted(character);
    at += size;
  }
  return std::string();
}

std::string NameProblem(const NString& name) { return NameProblem(name.text, name.length); }

// A byte no file name in a depfile may hold: make would end the name there,
// or start a new rule.
bool HoldsControlByte(std::string_view name) {
  for (const char c : name)
    if ((c >= 0 && c < 0x20) || c == 0x7F) return true;
  return false;
}

// Includes may nest this deep; deeper is taken for a runaway chain.
constexpr int kMaxIncludeDepth = 8;

// One key of a record being written: the name's entry and id, the value's
// bytes in a store beside it.
struct CookedKey {
  int32_t id;
  CookNameTable::Entry entry;
  uint32_t valueAt;
  uint32_t valueLength;
};

// Ascending id, and of equal ids the one given first first. A later key's
// value starts at or after an earlier one's, and at the same place only
// after an empty one, so the value's place and length stand in for the
// order given.
bool KeyBefore(const CookedKey& a, const CookedKey& b) {
  if (a.id != b.id) return a.id < b.id;
  if (a.valueAt != b.valueAt) return a.valueAt < b.valueAt;
  return a.valueLength < b.valueLength;
}

// Puts keys in ascending id, keeping of equal ids the one given last, as
// setting them one after another in a node does.
void OrderKeys(std::vector<CookedKey>& keys) {
  std::sort(keys.begin(), keys.end(), KeyBefore);
  size_t kept = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + 1 < keys.size() && keys[i + 1].id == keys[i].id) continue;
    keys[kept++] = keys[i];
  }
  keys.resize(kept);
}

// The first key whose value a cooked file cannot hold, or null.
const CookedKey* ValuePastLimit(const std::vector<CookedKey>& keys) {
  for (const CookedKey& key : keys)
    if (key.valueLength > NDefFile::kMaxCookedString) return &key;
  return nullptr;
}

// A node record up to its children is written as the engine writes one: the
// name, the key count, the child count (patched later at childCountAt, when
// given), then the pairs in ascending key id.
void WriteCounts(NByteWriter& out, std::string_view name, size_t keyCount, uint32_t childCount,
                 size_t* childCountAt) {
  NDefFile::SaveCooked_Chars(out, name.data(), int(name.size()));
  out.write<uint32_t>(uint32_t(keyCount));
  if (childCountAt) *childCountAt = out.size();
  out.write<uint32_t>(childCount);
}

void WritePair(NByteWriter& out, const CookNameTable& names, const CookedKey& key, const char* values) {
  const std::string_view text = names.TextOf(key.entry);
  NDefFile::SaveCooked_Chars(out, text.data(), int(text.size()));
  out.writeLengthPrefixed(values + key.valueAt, key.valueLength);
}

// A source's top-level elements cooked as node records one after another,
// behind the header and root record head that they would have if cooked
// alone. Each element's name is kept for the include merge; where each
// record begins is found only when a merge needs it.
struct CookedSource {
  struct Include {
    size_t line = 0;
    bool hasFile = false;
    std::string file;
  };
  NByteWriter bytes;
  size_t rootCountAt = 0;
  size_t recordsAt = 0;
  std::vector<CookNameTable::Entry> elementNames;
  // Every top-level <Include>, in order; they are cooked into nothing.
  std::vector<Include> includes;
  // Filled by FindRecords.
  std::vector<size_t> begins;

  size_t BeginOf(uint32_t element) const { return begins[element]; }
  size_t EndOf(uint32_t element) const {
    return element + 1 < begins.size() ? begins[element + 1] : bytes.size();
  }
};

constexpr const char* kNamesFull = "more names than the cook can hold";

// Cooks a source's elements as the XML reader meets them, so the tree is
// never held whole: the output grows node record by node record and each
// record's child count is patched in once its element closes. Attributes
// come one by one and only the open element's are held, till its head is
// written.
class Cooker : public NXMLWalker {
 public:
  Cooker(const std::string& path, const std::string& text, CookNameTable& names, CookedSource& out)
      : path_(path), text_(text), lines_(text), names_(names), out_(out) {
    NDefFile::SaveCooked_Header(out_.bytes);
    NDefFile::SaveCooked_NodeHead(out_.bytes, NDefFileNode(), 0, &out_.rootCountAt);
    out_.recordsAt = out_.bytes.size();
  }

  void AttributeRead(const NXMLTree& element, int depth, int nameOffset, const NXMLAttribute& attribute,
                     int offset) override {
    if (!Begin(element, depth, nameOffset)) return;
    const NString& name = attribute.name;
    if (const std::string why = NameProblem(name); !why.empty()) {
      Fail(size_t(offset), "attribute " + Quoted(std::string_view(name.text, size_t(name.length))) +
                               " of element <" + tools::PrintableText(element.name.text) + ">: " + why);
      return;
    }
    const NString& value = attribute.value;
    const size_t valueLength = size_t(value.length > 0 ? value.length : 0);
    if (taking_ == Taking::Include) {
      if (!include_.hasFile && std::strcmp(name.text, "File") == 0) {
        include_.hasFile = true;
        include_.file.assign(value.text, valueLength);
      }
      return;
    }
    if (taking_ != Taking::Keys) return;
    CookNameTable::Entry entry = 0;
    if (!names_.Intern(name.text, size_t(name.length), entry)) {
      Fail(size_t(offset), kNamesFull);
      return;
    }
    keys_.push_back({names_.IdOf(entry), entry, uint32_t(values_.size()), uint32_t(valueLength)});
    values_.append(value.text, valueLength);
  }

  void ElementOpened(const NXMLTree& element, int depth, int nameOffset, const int*) override {
    if (depth == 1) ++topLevel_;
    const bool taken = Begin(element, depth, nameOffset);
    begun_ = false;
    if (!taken) return;
    if (taking_ == Taking::Include) {
      out_.includes.push_back(std::move(include_));
      skipping_ = true;
      return;
    }
    if (taking_ != Taking::Keys) return;
    OrderKeys(keys_);
    if (ValuePastLimit(keys_)) {
      Fail(size_t(nameOffset), "element <" + tools::PrintableText(element.name.text) +
                                   "> holds a value past the " + std::to_string(NDefFile::kMaxCookedString) +
                                   " bytes a cooked value may hold");
      return;
    }
    if (depth == 1)
      out_.elementNames.push_back(element_);
    else
      ++open_.back().children;
    size_t countAt = 0;
    WriteCounts(out_.bytes, names_.TextOf(element_), keys_.size(), 0, &countAt);
    for (const CookedKey& key : keys_) WritePair(out_.bytes, names_, key, values_.data());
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
  enum class Taking { Keys, Include, Nothing };

  // Takes an element's name, before its first attribute: checked always,
  // cooked unless it lies inside an <Include>. False once the cook failed.
  bool Begin(const NXMLTree& element, int depth, int nameOffset) {
    if (begun_) return !failed_;
    begun_ = true;
    if (failed_) return false;
    if (const std::string why = NameProblem(element.name); !why.empty()) {
      Fail(size_t(nameOffset),
           "element <" + tools::PrintableText(element.name.text ? element.name.text : "") + ">: " + why);
      return false;
    }
    if (skipping_) {
      taking_ = Taking::Nothing;
    } else if (depth == 1 && std::strcmp(element.name.text, "Include") == 0) {
      taking_ = Taking::Include;
      include_ = CookedSource::Include();
      include_.line = lines_.LineAt(size_t(nameOffset));
    } else {
      taking_ = Taking::Keys;
      keys_.clear();
      values_.clear();
      if (!names_.Intern(element.name.text, size_t(element.name.length), element_)) {
        Fail(size_t(nameOffset), kNamesFull);
        return false;
      }
    }
    return true;
  }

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
  LineCounter lines_;
  CookNameTable& names_;
  CookedSource& out_;
  std::vector<Open> open_;
  // The element being opened: its name, its keys and their values.
  bool begun_ = false;
  Taking taking_ = Taking::Nothing;
  CookNameTable::Entry element_ = 0;
  std::vector<CookedKey> keys_;
  std::string values_;
  CookedSource::Include include_;
  bool skipping_ = false;  // inside a top-level <Include>
  bool failed_ = false;
  size_t failedAt_ = 0;
  std::string why_;
  int topLevel_ = 0;
};

struct IncludeState {
  std::string root;
  CookNameTable names;
  // Every source cooked, kept until the output is written: the merged list
  // points into them.
  std::vector<std::unique_ptr<CookedSource>> sources;
  // The included sources by path: a file that several others include is
  // read and cooked once, its records placed wherever it is included.
  std::unordered_map<std::string, CookedSource*> included;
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
  Cooker cooker(path, bytes, state.names, *cooked);
  // Read here rather than through BuildFromXMLFile so that a malformed
  // source fails the build instead of cooking half a tree, and strictly: an
  // element closed by another's name is a slip the lenient reader would
  // cook into some other tree.
  NXMLWalkOptions options;
  options.attributesOneByOne = true;
  options.skipTexts = true;
  options.strictClosing = true;
  NString problem;
  int problemAt = 0;
  if (!NXMLFile::WalkTreesInText(bytes.data(), int(bytes.size()), cooker, &problem, &problemAt, options))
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

// Steps over one node record, every size checked against what remains.
bool SkipRecord(NByteReader& reader, int depth) {
  uint32_t length = 0, keys = 0, children = 0;
  if (depth > NDefFile::kMaxCookedDepth || !reader.read(length) || !reader.skip(length) || !reader.read(keys) ||
      !reader.read(children))
    return false;
  for (uint32_t i = 0; i < keys; ++i)
    for (int part = 0; part < 2; ++part)
      if (!reader.read(length) || !reader.skip(length)) return false;
  for (uint32_t i = 0; i < children; ++i)
    if (!SkipRecord(reader, depth + 1)) return false;
  return true;
}

// Where each top-level record of a cooked source begins: a merge moves whole
// records. The cooker wrote them itself, so they read back whole unless the
// cook is broken.
bool FindRecords(const std::string& path, CookedSource& cooked) {
  if (!cooked.begins.empty()) return true;
  NByteReader reader(cooked.bytes.bytes().data(), cooked.bytes.size());
  reader.seek(cooked.recordsAt);
  cooked.begins.reserve(cooked.elementNames.size());
  for (size_t i = 0; i < cooked.elementNames.size(); ++i) {
    cooked.begins.push_back(reader.offset());
    if (SkipRecord(reader, 1)) continue;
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

// The file an <Include> names, refused with the including line when it is
// none the data folder could hold or no depfile could name.
bool IncludedPath(const std::string& path, const CookedSource::Include& include, const IncludeState& state,
                  std::string& included) {
  std::string normal;
  if (include.hasFile && HoldsControlByte(include.file))
    return RefuseAtLine(path, include.line,
                        "<Include> File " + Quoted(include.file) +
                            " holds a control byte; no file of the data folder is named so");
  if (!include.hasFile || !CheckIncludePath(include.file, normal))
    return RefuseAtLine(path, include.line,
                        "<Include> needs a File inside the data folder (no \"..\", not absolute)");
  included = state.root + "/" + normal;
  return true;
}

// The top-level elements of a cooked source with its includes expanded, into
// `out`: the included ones in order, each name the source's own elements
// carry taken by all of those in the first one's place, the source's other
// elements after them.
bool Merge(const std::string& path, CookedSource& cooked, IncludeState& state, std::vector<Placed>& out) {
  state.chain.push_back(path);
  std::vector<Placed> included;
  for (const CookedSource::Include& include : cooked.includes) {
    std::string file;
    if (!IncludedPath(path, include, state, file)) return false;
    if (!Expand(file, state, included)) {
      std::fprintf(stderr, "nddcook: included from \"%s\"\n", PrintablePath(path).c_str());
      return false;
    }
  }
  state.chain.pop_back();

  if (!FindRecords(path, cooked)) return false;
  const std::vector<CookNameTable::Entry>& names = cooked.elementNames;
  const uint32_t own = uint32_t(names.size());
  // The source's own elements by name, each name's in document order.
  std::vector<uint32_t> byName(own);
  std::iota(byName.begin(), byName.end(), 0u);
  std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  std::vector<bool> placed(own, false);
  // At most every included element and every own one: room at once, where
  // growing by copies would hold the list twice over (a list already begun
  // grows as it would, so that many includes cost no copy each).
  if (out.empty()) out.reserve(included.size() + own);
  for (const Placed& element : included) {
    const CookNameTable::Entry name = element.source->elementNames[element.element];
    const auto first = std::lower_bound(byName.begin(), byName.end(), name,
                                        [&](uint32_t mine, CookNameTable::Entry n) { return names[mine] < n; });
    const auto last = std::upper_bound(first, byName.end(), name,
                                       [&](CookNameTable::Entry n, uint32_t mine) { return n < names[mine]; });
    if (first == last) {
      out.push_back(element);
    } else if (!placed[*first]) {
      for (auto mine = first; mine != last; ++mine) {
        out.push_back({&cooked, *mine});
        placed[*mine] = true;
      }
    }
  }
  for (uint32_t mine = 0; mine < own; ++mine)
    if (!placed[mine]) out.push_back({&cooked, mine});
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
  CookedSource*& cooked = state.included[path];
  if (!cooked && !CookSource(path, state, cooked)) return false;
  return Merge(path, *cooked, state, out);
}

// Writes the bytes of a merged cook in pieces of about a megabyte, so that
// the records go out from the sources they were cooked in, never copied
// whole a second time, in a few large writes however they interleave.
class StagedOutput {
 public:
  bool Open(const char* path) { return file_.Open(path, "nddcook"); }
  bool Write(const void* bytes, size_t size) {
    if (staged_.size() + size > kStage && !Flush()) return false;
    if (size >= kStage) return file_.Write(bytes, size);
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    staged_.insert(staged_.end(), at, at + size);
    return true;
  }
  bool Commit() { return Flush() && file_.Commit(); }
  const NOutputFile& File() const { return file_; }

 private:
  static constexpr size_t kStage = size_t(1) << 20;
  bool Flush() {
    const bool ok = file_.Write(staged_.data(), staged_.size());
    staged_.clear();
    return ok;
  }
  NOutputFile file_;
  std::vector<uint8_t> staged_;
};

// The cooked file of a source: its own bytes as they stand when it includes
// nothing, else its merged elements put together afresh as they are written.
bool CookXML(const char* source, const char* out, IncludeState& state) {
  CookedSource* first = nullptr;
  if (!CookSource(source, state, first)) return false;
  if (first->includes.empty()) {
    first->bytes.patchU32(first->rootCountAt, uint32_t(first->elementNames.size()));
    return tools::WriteReplacing("nddcook", out, first->bytes.bytes().data(), first->bytes.size());
  }
  std::vector<Placed> merged;
  if (!Merge(source, *first, state, merged)) return false;
  NByteWriter head;
  NDefFile::SaveCooked_Header(head);
  NDefFile::SaveCooked_NodeHead(head, NDefFileNode(), uint32_t(merged.size()));
  StagedOutput file;
  bool ok = file.Open(out) && file.Write(head.bytes().data(), head.size());
  for (size_t i = 0; ok && i < merged.size(); ++i) {
    const Placed& element = merged[i];
    const size_t begin = element.source->BeginOf(element.element);
    const size_t end = element.source->EndOf(element.element);
    ok = file.Write(element.source->bytes.bytes().data() + begin, end - begin);
  }
  if (ok && file.Commit()) return true;
  return tools::ReportUnwritten("nddcook", file.File());
}

// An INI source's entries as the engine's INI parser hands them over, each
// name checked and interned as the engine's INI file would intern it, each
// value kept once; sections and keys are put in order only as the output is
// written, with no map per section or key.
class INICook {
 public:
  INICook(const std::string& path, const std::string& text, CookNameTable& names)
      : path_(path), text_(text), lines_(text), names_(names) {
    values_.reserve(text.size());
  }

  // False, said, when a name is no name or the source holds no entries.
  bool Read() {
    parser_.ParseINIFileText(text_.data(), int(text_.size()), &INICook::Heard, this);
    if (failed_) return false;
    if (keys_.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\" holds no entries\n", PrintablePath(path_).c_str());
      return false;
    }
    return true;
  }

  // The sections in ascending id, each a node of its keys in ascending id,
  // under a root, the later of two equal entries kept.
  void Write(NByteWriter& out) {
    std::sort(keys_.begin(), keys_.end(), [this](const Key& a, const Key& b) {
      const int32_t left = sections_[a.section].id, right = sections_[b.section].id;
      return left != right ? left < right : KeyBefore(a.key, b.key);
    });
    size_t kept = 0;
    uint32_t sectionCount = 0;
    size_t size = 64;
    for (size_t i = 0; i < keys_.size(); ++i) {
      const Key& key = keys_[i];
      if (i + 1 < keys_.size() && keys_[i + 1].section == key.section && keys_[i + 1].key.id == key.key.id) continue;
      if (kept == 0 || keys_[kept - 1].section != key.section) {
        ++sectionCount;
        size += 12 + names_.TextOf(sections_[key.section].entry).size();
      }
      size += 8 + names_.TextOf(key.key.entry).size() + key.key.valueLength;
      keys_[kept++] = key;
    }
    keys_.resize(kept);
    out.bytes().reserve(size);
    NDefFile::SaveCooked_Header(out);
    NDefFile::SaveCooked_NodeHead(out, NDefFileNode(), sectionCount);
    for (size_t at = 0; at < keys_.size();) {
      const uint32_t section = keys_[at].section;
      size_t end = at;
      while (end < keys_.size() && keys_[end].section == section) ++end;
      WriteCounts(out, names_.TextOf(sections_[section].entry), end - at, 0, nullptr);
      for (; at < end; ++at) WritePair(out, names_, keys_[at].key, values_.data());
    }
  }

 private:
  struct Section {
    int32_t id;
    CookNameTable::Entry entry;
  };
  struct Key {
    uint32_t section;
    CookedKey key;
  };

  static void Heard(const char* section, const char* name, const char* value, void* user) {
    static_cast<INICook*>(user)->Take(section, name, value);
  }

  void Take(const char* section, const char* name, const char* value) {
    if (failed_) return;
    if (parser_.SectionLineOffset() != sectionAt_ || sections_.empty()) {
      sectionAt_ = parser_.SectionLineOffset();
      if (!TakeSection(section)) return;
    }
    const size_t line = lines_.LineAt(size_t(parser_.EntryLineOffset()));
    const int nameLength = int(std::strlen(name));
    if (const std::string why = NameProblem(name, nameLength); !why.empty()) {
      failed_ = !RefuseAtLine(path_, line, "key " + Quoted(name) + ": " + why);
      return;
    }
    const size_t valueLength = std::strlen(value);
    if (valueLength > NDefFile::kMaxCookedString) {
      failed_ = !RefuseAtLine(path_, line,
                              "the value of key " + Quoted(name) + " is past the " +
                                  std::to_string(NDefFile::kMaxCookedString) + " bytes a cooked value may hold");
      return;
    }
    CookNameTable::Entry entry = 0;
    if (!names_.Intern(name, size_t(nameLength), entry)) {
      failed_ = !RefuseAtLine(path_, line, kNamesFull);
      return;
    }
    keys_.push_back({section_, {names_.IdOf(entry), entry, uint32_t(values_.size()), uint32_t(valueLength)}});
    values_.append(value, valueLength);
  }

  // The section of the entries that follow: checked and interned at its
  // header's line; entries before any header go to the null name's.
  bool TakeSection(const char* section) {
    const std::string_view text = section ? std::string_view(section) : std::string_view(NHashedString().getString());
    const size_t line = lines_.LineAt(size_t(sectionAt_ < 0 ? 0 : sectionAt_));
    const std::string why = section ? NameProblem(text.data(), int(text.size())) : std::string();
    if (!why.empty()) {
      failed_ = !RefuseAtLine(path_, line, "section [" + tools::PrintableText(text) + "]: " + why);
      return false;
    }
    CookNameTable::Entry entry = 0;
    if (!names_.Intern(text.data(), text.size(), entry)) {
      failed_ = !RefuseAtLine(path_, line, kNamesFull);
      return false;
    }
    const auto [known, added] = sectionIndex_.emplace(names_.IdOf(entry), uint32_t(sections_.size()));
    if (added) sections_.push_back({names_.IdOf(entry), entry});
    section_ = known->second;
    return true;
  }

  const std::string path_;
  const std::string& text_;  // read by Read() alone: the source may go after it
  LineCounter lines_;
  CookNameTable& names_;
  NINIFileParser parser_;
  int sectionAt_ = -1;
  uint32_t section_ = 0;
  std::vector<Section> sections_;
  std::unordered_map<int32_t, uint32_t> sectionIndex_;
  std::vector<Key> keys_;
  std::string values_;
  bool failed_ = false;
};

bool CookINI(const char* source, const char* out, IncludeState& state) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", source, bytes)) return false;
  state.read.push_back(source);
  if (!CheckINISource(source, bytes)) return false;
  INICook cook(source, bytes, state.names);
  if (!cook.Read()) return false;
  // Only names and values are needed from here on.
  std::string().swap(bytes);
  NByteWriter cooked;
  cook.Write(cooked);
  return tools::WriteReplacing("nddcook", out, cooked.bytes().data(), cooked.size());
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
  if (depfile) {
    // Every name the depfile would hold, before anything is cooked.
    for (const std::string& name : {std::string(source), std::string(out), state.root}) {
      if (!HoldsControlByte(name)) continue;
      std::fprintf(stderr, "nddcook: \"%s\" holds a control byte; a depfile cannot name it\n",
                   PrintablePath(name).c_str());
      return 1;
    }
  }
  const bool cooked = EndsWithIgnoringCase(source, ".ini") ? CookINI(source, out, state)
                                                           : CookXML(source, out, state);
  if (!cooked) return 1;
  if (depfile && !WriteDepfile(depfile, out, state.read)) return 1;
  return 0;
}

// A node or key whose name is no XML name would make a dump that is no XML.
bool CheckDumpNames(const char* in, const NDefFileNode& node, bool root) {
  const char* name = node.Name.getString();
  if (!root) {
    const std::string why = NameProblem(name, name ? int(std::strlen(name)) : 0);
    if (!why.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\": node <%s>: %s; its dump would not be XML\n",
                   PrintablePath(in).c_str(), tools::PrintableText(name ? name : "").c_str(), why.c_str());
      return false;
    }
  }
  for (const auto& pair : node.Keys) {
    const char* key = pair.key.getString();
    const std::string why = NameProblem(key, key ? int(std::strlen(key)) : 0);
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

// The characters that show nothing or that a terminal obeys written as
// character references, as control bytes are, so that a dump shown on a
// terminal shows every value as it is. Names hold none (CheckDumpNames), so
// only values change.
std::string ReferToHiddenCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (uint8_t(text[at]) < 0x80) {
      out += text[at++];
      continue;
    }
    int size = 0;
    const int c =
        NUTF8Helper::GetCodePoint(text.data() + at, int(std::min<size_t>(text.size() - at, 4)), &size);
    const bool whole = c != NUTF8Helper::ReplacementCharacter || size == 3;
    if (whole && tools::IsHiddenCharacter(uint32_t(c)))
      out += "&#" + std::to_string(c) + ";";
    else
      out.append(text.substr(at, size_t(size)));
    at += size_t(size);
  }
  return out;
}

int Dump(const char* in, const char* out) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", in, bytes)) return 1;
  std::string text;
  {
    NDefFile def;
    if (!def.LoadCookedFromMemory(bytes.data(), bytes.size(), in)) {
      std::fprintf(stderr, "nddcook: \"%s\" is damaged\n", PrintablePath(in).c_str());
      return 1;
    }
    // The tree holds its own copies; the file's bytes, and then the tree and
    // its first text, are let go as soon as the next step stands without them.
    std::string().swap(bytes);
    if (!CheckDumpNames(in, def.Root, true)) return 1;
    NString xml;
    def.OutputXMLText(xml, 0);
    text = ReferToHiddenCharacters(std::string_view(xml.text, size_t(xml.length > 0 ? xml.length : 0)));
  }
  if (!out) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "nddcook: cannot write the dump: %s\n", std::strerror(errno));
    return 1;
  }
  if (!tools::WriteReplacing("nddcook", out, text.data(), text.size())) return 1;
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
