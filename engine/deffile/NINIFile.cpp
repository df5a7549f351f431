#include "engine/deffile/NINIFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NINIFileParser.h"

namespace {

const char* INIFileTextOf(const NHashedString& name) {
  const char* text = name.getString();
  return text ? text : "NULL";
}

// Copies text without the bytes in `drop`; reports whether any were dropped.
bool AppendWithout(std::string& out, const char* text, size_t length, const char* drop) {
  bool dropped = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != '\0' && std::strchr(drop, c)) {
      dropped = true;
      continue;
    }
    out.push_back(c);
  }
  return dropped;
}

// A key is read back as the text before the first separator, trimmed, and a
// line opening with ';' or '[' is a comment or a header, so none of those may
// survive into the written name.
bool AppendKey(std::string& out, const char* key) {
  const size_t start = out.size();
  bool dropped = AppendWithout(out, key, std::strlen(key), "\r\n=:");
  // Leading white space is trimmed on reading anyway, and marks behind it
  // ("[ [x", "\f;x") would still make a comment or a header: the whole run goes.
  while (start < out.size() && out[start] != '\0' && std::strchr(" \t\v\f;[", out[start])) {
    if (out[start] == ';' || out[start] == '[') dropped = true;
    out.erase(start, 1);
  }
  return dropped;
}

}  // namespace

void NINIFile::LoadINIFile(const char* path, bool direct, bool caseSensitiveSections, bool caseSensitiveKeys) {
  NLog("LoadINIFile");
  Sections.clear();
  CaseSensitiveSections = caseSensitiveSections;
  CaseSensitiveKeys = caseSensitiveKeys;
  if (!path || !*path) return;

  if (direct) {
    FILE* file = OpenPlainFileForReading(path, "INI file");
    if (!file) return;
    char* text = nullptr;
    const int size = ReadFileToBuffer(file, text, true);
    std::fclose(file);
    const std::unique_ptr<char[]> owned(text);
    if (size < 0) {
      NLog("LoadINIFile: \"%s\" cannot be read", PrintablePath(path).c_str());
    } else if (size > 0) {
      NINIFileParser parser;
      parser.ParseINIFileText(text, size, &NINIFile::AddEntry, this);
    }
    return;
  }

  NStreamMgr* streams = NStreamMgr::GetInstance();
  if (!streams->FileExistsS(path, 3)) return;
  NLog("        Allocate buffer....");
  char* data = nullptr;
  int size = -1;
  streams->ReadContentsAllocChar(path, data, size, 3, false);
  NLog("        Parse INI file text....");
  if (data && size > 0) {
    NINIFileParser parser;
    parser.ParseINIFileText(data, size, &NINIFile::AddEntry, this);
  }
  NLog("        Delete buffer....");
  delete[] data;
}

void NINIFile::BuildINIFile(const char* text, int length, bool caseSensitiveSections, bool caseSensitiveKeys) {
  NLog("BuildINIFile");
  Sections.clear();
  CaseSensitiveSections = caseSensitiveSections;
  CaseSensitiveKeys = caseSensitiveKeys;
  NLog("        Build INI file text....");
  NINIFileParser parser;
  parser.ParseINIFileText(text, length, &NINIFile::AddEntry, this);
}

void NINIFile::AddEntry(const char* section, const char* name, const char* value, void* user) {
  NINIFile& file = *static_cast<NINIFile*>(user);
  const NHashedString sectionId = section ? NHashedString(section, file.CaseSensitiveSections) : NHashedString();
  const NHashedString key(name, file.CaseSensitiveKeys);
  // A byte count bounds the walk over image escapes in outside text.
  file.Sections[sectionId][key] = value ? NString(value, int(std::strlen(value))) : NString();
}

bool NINIFile::HasEntry(NHashedString section, NHashedString key) const {
  const NUtilMap<NString, NHashedString>* entries = Sections(section);
  return entries && entries->exists(key);
}

bool NINIFile::GetEntry(NHashedString section, NHashedString key, NString& value) const {
  const NUtilMap<NString, NHashedString>* entries = Sections(section);
  if (!entries) return false;
  const NString* found = (*entries)(key);
  if (!found) return false;
  value = *found;
  return true;
}

void NINIFile::CreateEntry(NHashedString section, NHashedString key, const NString& value) {
  Sections[section][key] = value;
}

void NINIFile::Clear() { Sections.clear(); }

bool NINIFile::SaveINIFile(const char* path) const {
  if (!path || !*path) return false;

  std::string out;
  bool first = true;
  // Entries outside any section go first: after a header they would read
  // back as that section's.
  std::vector<const NUtilMap<NUtilMap<NString, NHashedString>, NHashedString>::Node*> order;
  for (const auto& section : Sections)
    if (section.key == NHashedString()) order.push_back(&section);
  for (const auto& section : Sections)
    if (section.key != NHashedString()) order.push_back(&section);
  for (const auto* node : order) {
    const auto& section = *node;
    if (section.key != NHashedString()) {
      out += first ? "[" : "\r\n[";
      // "]" would end the name early and a separator would add an entry.
      if (AppendWithout(out, INIFileTextOf(section.key), std::strlen(INIFileTextOf(section.key)), "\r\n]=:"))
        NLog("SaveINIFile: %s: section name %s written without line breaks, ']', '=' or ':'",
             PrintablePath(path).c_str(), PrintableText(INIFileTextOf(section.key)).c_str());
      out += "]\r\n";
    }
    first = false;
    for (const auto& entry : section.value) {
      if (AppendKey(out, INIFileTextOf(entry.key)))
        NLog("SaveINIFile: %s: key %s written without line breaks, separators or a leading ';' or '['",
             PrintablePath(path).c_str(), PrintableText(INIFileTextOf(entry.key)).c_str());
      out += ": ";
      const NString& value = entry.value;
      const char* text = value.text ? value.text : "";
      // Written as a C text, so it ends at its first zero byte.
      if (AppendWithout(out, text, std::strlen(text), "\r\n"))
        NLog("SaveINIFile: %s: value of %s written without its line breaks", PrintablePath(path).c_str(),
             PrintableText(INIFileTextOf(entry.key)).c_str());
      out += "\r\n";
    }
  }

  // The reader skips a byte order mark that starts the file, so a first key
  // that begins with one keeps it behind a mark of its own.
  static const char kMark[] = "\xEF\xBB\xBF";
  if (out.compare(0, 3, kMark) == 0) out.insert(0, kMark);

  // The program's own settings: never written into a fifo or device there.
  return WriteFileReplacing(path, out.data(), out.size(), "INI file", nullptr, OutputTargets_PlainFiles);
}
