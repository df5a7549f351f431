#include "tools/nddcook/CookINI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NINIFileParser.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookText.h"

namespace nddcook {

namespace {

// How many entries and section headers a source can hold at most: the
// parser's lines that hold a separator, and those that start a header.
struct INICounts {
  size_t entries = 0;
  size_t sections = 0;
};

// The INI reader takes a "[" without its "]" for a section named by the rest
// of the line; in a source that is a slip, refused with its line.
bool CheckINISource(const std::string& path, const std::string& bytes, INICounts& counts) {
  if (!RefuseNUL(path, bytes)) return false;
  size_t at = bytes.size() > 2 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    size_t first = at;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
    const bool header = first < end && bytes[first] == '[';
    if (header && !std::memchr(bytes.data() + first, ']', end - first))
      return Refuse(path, bytes, first,
                    "section header " + Quoted(std::string_view(bytes.data() + first, end - first)) +
                        " has no closing ']'");
    counts.sections += header ? 1 : 0;
    for (size_t c = first; c < end; ++c) {
      if (bytes[c] == '=' || bytes[c] == ':') {
        ++counts.entries;
        break;
      }
    }
    at = end + 1;
  }
  return true;
}

// An INI source's entries as the engine's INI parser hands them over, each
// name checked and interned as the engine's INI file would intern it, each
// value kept once; sections and keys are put in order only as the output is
// written, with no map per section or key. An entry costs 16 bytes and its
// value with a terminator, in storage sized once from the source's lines.
class INICook {
 public:
  INICook(const std::string& path, const std::string& text, const INICounts& counts, CookNameTable& names)
      : path_(path), text_(text), lines_(text), names_(names) {
    // Each value and its terminator are shorter than the line they come
    // from. Room never written stays out of memory.
    values_.reserve(text.size());
    entries_.reserve(counts.entries);
    sections_.reserve(counts.sections + 1);
  }

  // False, said, when a name is no name or the source holds no entries.
  bool Read() {
    parser_.ParseINIFileText(text_.data(), int(text_.size()), &INICook::Heard, this);
    if (failed_) return false;
    if (entries_.empty()) {
      std::fprintf(stderr, "nddcook: \"%s\" holds no entries\n", PrintablePath(path_).c_str());
      return false;
    }
    return true;
  }

  // The sections in ascending id, each a node of its keys in ascending id,
  // under a root, the later of two equal entries kept: into `file`, opened
  // for the path `out`, a piece of about a megabyte at a time, so that the
  // cooked file is never held whole beside the entries. False, said, when
  // it cannot be written.
  bool Write(const char* out, NOutputFile& file) {
    // Of equal ids the one given later has the later value.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      if (a.section != b.section) return a.section < b.section;
      if (a.keyId != b.keyId) return a.keyId < b.keyId;
      return a.valueAt < b.valueAt;
    });
    // One section of each id: a name's spellings all write its first one.
    std::sort(sections_.begin(), sections_.end(),
              [](const Section& a, const Section& b) { return a.id < b.id; });
    sections_.erase(std::unique(sections_.begin(), sections_.end(),
                                [](const Section& a, const Section& b) { return a.id == b.id; }),
                    sections_.end());
    size_t kept = 0;
    uint32_t sectionCount = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      const bool replaced = i + 1 < entries_.size() && entries_[i + 1].section == entry.section &&
                            entries_[i + 1].keyId == entry.keyId;
      if (replaced) continue;
      if (kept == 0 || entries_[kept - 1].section != entry.section) ++sectionCount;
      entries_[kept++] = entry;
    }
    entries_.resize(kept);
    NByteWriter piece;
    NDefFile::SaveCooked_Header(piece);
    NDefFile::SaveCooked_NodeHead(piece, NDefFileNode(), sectionCount);
    if (!tools::StageOutput("nddcook", file, out, piece.bytes().data(), piece.size())) return false;
    piece.bytes().clear();
    constexpr size_t kPiece = size_t(1) << 20;
    for (size_t at = 0; at < entries_.size();) {
      const int32_t section = entries_[at].section;
      size_t end = at;
      while (end < entries_.size() && entries_[end].section == section) ++end;
      WriteCounts(piece, names_.TextOf(SectionName(section)), end - at, 0, nullptr);
      for (; at < end; ++at) {
        const Entry& entry = entries_[at];
        const CookedKey key = {entry.keyId, entry.key, entry.valueAt,
                               uint32_t(std::strlen(values_.data() + entry.valueAt))};
        WritePair(piece, names_, key, values_.data());
        if (piece.size() >= kPiece && !Flush(piece, file)) return false;
      }
    }
    return Flush(piece, file);
  }

 private:
  // A section as a header (or the start of the source) opened it.
  struct Section {
    int32_t id;
    CookNameTable::Entry name;
  };
  // An entry: the ids of its section and key, its key's spelling, and where
  // its value starts in the store, where a zero ends it; the values of later
  // entries start further on.
  struct Entry {
    int32_t section;
    int32_t keyId;
    CookNameTable::Entry key;
    uint32_t valueAt;
  };

  static bool Flush(NByteWriter& piece, NOutputFile& file) {
    if (!file.Write(piece.bytes().data(), piece.size())) return tools::ReportUnwritten("nddcook", file);
    piece.bytes().clear();
    return true;
  }

  static void Heard(const char* section, const char* name, const char* value, void* user) {
    static_cast<INICook*>(user)->Take(section, name, value);
  }

  // The name of the section of this id, among those sorted by id.
  CookNameTable::Entry SectionName(int32_t id) const {
    return std::lower_bound(sections_.begin(), sections_.end(), id,
                            [](const Section& s, int32_t wanted) { return s.id < wanted; })
        ->name;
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
    entries_.push_back({sections_.back().id, names_.IdOf(entry), entry, uint32_t(values_.size())});
    values_.append(value, valueLength + 1);
  }

  // The section of the entries that follow: checked and interned at its
  // header's line; entries before any header go to the null name's.
  bool TakeSection(const char* section) {
    const std::string_view text = section ? std::string_view(section) : std::string_view(NHashedString().getString());
    const size_t line = lines_.LineAt(size_t(sectionAt_ < 0 ? 0 : sectionAt_));
    const std::string why = section ? NameProblem(text.data(), int(text.size())) : std::string();
    if (!why.empty()) {
      failed_ = !RefuseAtLine(path_, line, "section [" + PrintableText(text) + "]: " + why);
      return false;
    }
    CookNameTable::Entry entry = 0;
    if (!names_.Intern(text.data(), text.size(), entry)) {
      failed_ = !RefuseAtLine(path_, line, kNamesFull);
      return false;
    }
    sections_.push_back({names_.IdOf(entry), entry});
    return true;
  }

  const std::string path_;
  const std::string& text_;  // read by Read() alone: the source may go after it
  LineCounter lines_;
  CookNameTable& names_;
  NINIFileParser parser_;
  int sectionAt_ = -1;
  std::vector<Section> sections_;
  std::vector<Entry> entries_;
  std::string values_;
  bool failed_ = false;
};

}  // namespace

bool CookINI(const char* source, const char* out, CookState& state, NOutputFile& file) {
  std::string bytes;
  if (!tools::ReadSource("nddcook", source, bytes)) return false;
  state.read.push_back(source);
  INICounts counts;
  if (!CheckINISource(source, bytes, counts)) return false;
  INICook cook(source, bytes, counts, state.names);
  if (!cook.Read()) return false;
  // Only names and values are needed from here on.
  std::string().swap(bytes);
  return cook.Write(out, file);
}

}  // namespace nddcook
