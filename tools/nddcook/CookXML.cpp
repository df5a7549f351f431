#include "tools/nddcook/CookXML.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NXMLTools.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookText.h"

namespace nddcook {

namespace {

// Includes may nest this deep; deeper is taken for a runaway chain.
constexpr int kMaxIncludeDepth = 8;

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
                               " of element <" + PrintableText(element.name.text) + ">: " + why);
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
      Fail(size_t(nameOffset), "element <" + PrintableText(element.name.text) +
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
           "element <" + PrintableText(element.name.text ? element.name.text : "") + ">: " + why);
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

// An XML cook: the sources cooked so far and the includes being expanded.
struct IncludeState {
  explicit IncludeState(CookState& cook) : cook(cook) {}
  CookState& cook;
  // Every source cooked, kept until the output is written: the merged list
  // points into them.
  std::vector<std::unique_ptr<CookedSource>> sources;
  // The included sources by path: a file that several others include is
  // read and cooked once, its records placed wherever it is included.
  std::unordered_map<std::string, CookedSource*> included;
  std::vector<std::string> chain;  // files being expanded, outermost first
};

bool CookSource(const std::string& path, IncludeState& state, CookedSource*& cooked) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", path, bytes)) return false;
  state.cook.read.push_back(path);
  if (!RefuseNUL(path, bytes)) return false;
  state.sources.push_back(std::make_unique<CookedSource>());
  cooked = state.sources.back().get();
  // Room for the records at once: no record costs more than 4.5 times the
  // source bytes that make it (a two-byte attribute " b" cooks to nine), and
  // room never written stays out of memory, where growing by copies would
  // hold two copies at once.
  cooked->bytes.bytes().reserve(std::min<size_t>(bytes.size() * 5, size_t(1) << 30) + 64);
  Cooker cooker(path, bytes, state.cook.names, *cooked);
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
                  problem.text ? PrintableText(problem.text, kPrintableWholeText) : "not well formed");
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
  included = state.cook.root + "/" + normal;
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
  explicit StagedOutput(NOutputFile& file) : file_(file) {}
  bool Write(const void* bytes, size_t size) {
    if (staged_.size() + size > kStage && !Flush()) return false;
    if (size >= kStage) return file_.Write(bytes, size);
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    staged_.insert(staged_.end(), at, at + size);
    return true;
  }
  bool Finish() { return Flush(); }

 private:
  static constexpr size_t kStage = size_t(1) << 20;
  bool Flush() {
    const bool ok = file_.Write(staged_.data(), staged_.size());
    staged_.clear();
    return ok;
  }
  NOutputFile& file_;
  std::vector<uint8_t> staged_;
};

}  // namespace

bool CookXML(const char* source, const char* out, CookState& cook, NOutputFile& file) {
  IncludeState state(cook);
  CookedSource* first = nullptr;
  if (!CookSource(source, state, first)) return false;
  if (first->includes.empty()) {
    first->bytes.patchU32(first->rootCountAt, uint32_t(first->elementNames.size()));
    return tools::StageOutput("nddcook", file, out, first->bytes.bytes().data(), first->bytes.size());
  }
  std::vector<Placed> merged;
  if (!Merge(source, *first, state, merged)) return false;
  NByteWriter head;
  NDefFile::SaveCooked_Header(head);
  NDefFile::SaveCooked_NodeHead(head, NDefFileNode(), uint32_t(merged.size()));
  if (!tools::StageOutput("nddcook", file, out, head.bytes().data(), head.size())) return false;
  StagedOutput staged(file);
  bool ok = true;
  for (size_t i = 0; ok && i < merged.size(); ++i) {
    const Placed& element = merged[i];
    const size_t begin = element.source->BeginOf(element.element);
    const size_t end = element.source->EndOf(element.element);
    ok = staged.Write(element.source->bytes.bytes().data() + begin, end - begin);
  }
  return (ok && staged.Finish()) || tools::ReportUnwritten("nddcook", file);
}

}  // namespace nddcook
