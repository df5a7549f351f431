#pragma once
// A whole INI file held as maps of interned names: section -> key -> value.
// Sections and keys walk in ascending id order, and are written that way.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"

class NINIFile {
public:
  NUtilMap<NUtilMap<NString, NHashedString>, NHashedString> Sections;
  bool CaseSensitiveSections = false;
  bool CaseSensitiveKeys = false;

  // direct reads a plain disk file, otherwise the stream sources. A missing
  // or empty file leaves no sections.
  void LoadINIFile(const char* path, bool direct, bool caseSensitiveSections, bool caseSensitiveKeys);
  void BuildINIFile(const char* text, int length, bool caseSensitiveSections, bool caseSensitiveKeys);
  // The parser callback of both loaders; user is the NINIFile.
  static void AddEntry(const char* section, const char* name, const char* value, void* user);

  bool HasEntry(NHashedString section, NHashedString key) const;
  // Leaves value unchanged when the entry is missing.
  bool GetEntry(NHashedString section, NHashedString key, NString& value) const;
  void CreateEntry(NHashedString section, NHashedString key, const NString& value);
  void Clear();

  // Writes every section and entry, replacing the old file only once the new
  // one is complete. Line breaks are dropped from values, and line breaks and
  // separators from names, so no stored text can add lines of its own.
  bool SaveINIFile(const char* path) const;
};
