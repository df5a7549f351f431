#include "tools/nddcook/CookINI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NOutputFile.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NINIFileParser.h"
#include "tools/common/PrintableText.h"
#include "tools/common/ReadSource.h"
#include "tools/common/WriteOutput.h"
#include "tools/nddcook/CookText.h"

namespace nddcook {

namespace {

using tools::PrintablePath;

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

}  // namespace

bool CookINI(const char* source, const char* out, CookState& state, NOutputFile& file) {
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
  return tools::StageOutput("nddcook", file, out, cooked.bytes().data(), cooked.size());
}

}  // namespace nddcook
