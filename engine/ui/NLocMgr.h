#pragma once
// Every text shown to a player comes from string files: INI text named in a
// table of contents. The manager loads the default-language copy of each from
// the data, the same files for a chosen language, and answers lookups by
// (file, section, key): the chosen language first, the default second, and a
// miss text that shows what was asked for last. File, section, key and
// language names are interned without regard to case.
//
// Languages come from two places: known languages, listed in the data's
// language list with a path prefix read through the stream manager; and
// user-supplied ones, one folder each under the per-user "Localization/"
// folder, read straight from disk.

#include <cstdint>
#include <memory>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NINIFile.h"
#include "engine/entity/NLocInterface.h"

// One string wanted from a language other than the current one.
struct NLocKey {
  NHashedString file;  // a base name ("Startup")
  NHashedString section;
  NHashedString key;
};

class NLocMgr : public NLocInterface {
 public:
  struct TOCEntry {
    NString name;          // as registered, extension included ("Menus.txt")
    NHashedString base;    // the name without its last 4 characters
    bool startup = false;  // the base text is exactly "Startup"
  };
  struct KnownLanguageEntry {
    NString name;
    NString prefix;  // put straight in front of a file name for the stream manager
  };
  struct LocalizationPercentEntry {
    int32_t total = 0;       // keys of the default file, all sections together
    int32_t translated = 0;  // of those, keys the localised file has in the same section
  };

  static NLocMgr* Instance;
  // Made empty on first use; it then answers the entity framework's lookups.
  static NLocMgr* GetInstance();
  static void DestroyInstance();

  NLocMgr() = default;
  ~NLocMgr() override;
  NLocMgr(const NLocMgr&) = delete;
  NLocMgr& operator=(const NLocMgr&) = delete;

  // Appends a table-of-contents entry; no check for duplicates.
  void AddStringFile(const char* fileName);
  // Loads the default copies of the Startup file (startupPass) or of every
  // other file, by bare name through the stream manager. The path is unused:
  // the data sources' search order decides where the files come from.
  void SetDefaultPath(const char* path, bool startupPass);
  // Drops the localised files and loads the language's (only the Startup file
  // with startupOnly). The empty name leaves the default files alone in use.
  void SetLocalizedPath(const char* language, bool startupOnly);
  // A later name matching an earlier one in any case replaces it.
  void AddKnownLanguage(const char* name, const char* prefix);

  NString GetString(NHashedString file, NHashedString section, NHashedString key) override;
  // "file.section.key" ("file.key" reads the lines before any header).
  static NString GetString(const NString& dotted);
  bool HasString(NHashedString file, NHashedString section, NHashedString key, bool& foundLocalised);

  // One text per key, in key order, from the language's files, else the
  // default files, else empty. Nothing of the current language changes.
  NUtilVector<NString> RequestLocalizedStrings(const NString& language, const NUtilVector<NLocKey>& keys);
  // The known languages, then the per-user language folders.
  void EnumerateAvailableLanguages(NUtilVector<NString>& out);
  void GetTableOfContents(NUtilVector<NString>& out);
  // Share (0..1) of the default keys that the localised files translate.
  float GetLocPercent();
  void ClearLocalizedContents();
  // One file of a language; a missing, unreadable or refused file is empty.
  // With countTranslation the file's translation counts are replaced.
  std::unique_ptr<NINIFile> GetINIFileForLocalization(const NString& language, const TOCEntry& entry,
                                                      bool countTranslation = true);

  // Whether a language name may become a folder under the per-user
  // localisation folder: relative, '/' only between plain names, no '\',
  // no "." or ".." part.
  static bool IsAcceptableLanguageName(const char* name);

  // Found texts come back with every visible byte shown as 'X'.
  bool XOut = false;
  bool Localized = false;
  NString CurrentLanguage;
  NUtilVector<TOCEntry> TableOfContents;
  // Owned.
  NUtilMap<NINIFile*, NHashedString> DefaultFiles;
  NUtilMap<NINIFile*, NHashedString> LocalizedFiles;
  NUtilMap<LocalizationPercentEntry, NHashedString> TranslationCounts;
  NUtilMap<KnownLanguageEntry, NHashedString> KnownLanguages;

 private:
  // Stores file under base, deleting whatever was stored there.
  static void Replace(NUtilMap<NINIFile*, NHashedString>& files, NHashedString base, NINIFile* file);
  static void DeleteAll(NUtilMap<NINIFile*, NHashedString>& files);
};
