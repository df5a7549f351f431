/*
 * Keeps two maps of parsed string files, default and localised, and answers text lookups from
 * them. AddStringFile fills the table of contents first; SetDefaultPath and SetLocalizedPath then
 * walk it and load what it names. Loading a localised file also compares it with its default copy,
 * and GetLocPercent sums those counts, so the defaults have to be loaded before the language. The
 * maps hold raw owning pointers, which is why storing and clearing go through Replace and
 * DeleteAll.
 */
#include "engine/ui/NLocMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/app/NEngineCommands.h"
#include "engine/core/NCore.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"

NLocMgr* NLocMgr::Instance = nullptr;

namespace {

// Callers feed the result to "%s" and to NString, so a name without text becomes the word "NULL"
// instead of a null pointer.
const char* LocTextOf(NHashedString name) {
  const char* text = name.getString();
  return text ? text : "NULL";
}

// Bytes that stay as they are in the test language: controls, the space, the
// image escape byte and five bytes that must survive inside UTF-8 sequences.
bool KeptInTestMode(unsigned char c) {
  return c <= 32 || c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Works in place and byte by byte, so the length stays the same: "Hi 5" becomes "XX X", and a
// two-byte UTF-8 letter such as C3 A9 becomes two X's.
void XOutBytes(NString& text) {
  for (int i = 0; text.text && i < text.length; ++i)
    if (!KeptInTestMode(static_cast<unsigned char>(text.text[i]))) text.text[i] = 'X';
}

// A miss text naming what was asked for; names are at most 255 bytes each.
NString MissText(const char* format, NHashedString a, NHashedString b, NHashedString c) {
  // Three names of 255 bytes come to 765, which leaves room for the fixed words; snprintf would
  // cut a longer text rather than overrun.
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, LocTextOf(a), LocTextOf(b), LocTextOf(c));
  return NString(buffer);
}

// False covers both a file that is not loaded and a missing entry; GetString asks the map again to
// tell the two apart.
bool Lookup(const NUtilMap<NINIFile*, NHashedString>& files, NHashedString file, NHashedString section,
            NHashedString key, NString& value) {
  NINIFile* const* found = files(file);
  return found && *found && (*found)->GetEntry(section, key, value);
}

// The per-user localisation folder with its trailing '/', made when missing;
// empty when there is no per-user folder.
NString LocalizationFolder() {
  NCore* core = NCore::GetInstance();
  if (!core) return NString();
  return GetLocalAppDataPath(core->GetLocalAppDataPathName(), core->GetLocalizationFolderName(), true);
}

}  // namespace

NLocMgr* NLocMgr::GetInstance() {
  if (!Instance) {
    Instance = new NLocMgr;
    NLocInterface::SetInstance(Instance);
  }
  return Instance;
}

void NLocMgr::DestroyInstance() {
  // The interface is detached before the delete so that it is not left pointing at a dead manager,
  // and only if it still points at this one.
  if (NLocInterface::Instance == Instance) NLocInterface::SetInstance(nullptr);
  delete Instance;
  Instance = nullptr;
}

NLocMgr::~NLocMgr() {
  DeleteAll(DefaultFiles);
  DeleteAll(LocalizedFiles);
}

// Takes ownership of file. The pointer must be a fresh one: passing the file already stored under
// base would delete it and then store it again.
void NLocMgr::Replace(NUtilMap<NINIFile*, NHashedString>& files, NHashedString base, NINIFile* file) {
  if (NINIFile** old = files(base)) {
    delete *old;
    *old = file;
    return;
  }
  files.insert(file, base);
}

// The map frees its nodes but not the files they point to, so those go first.
void NLocMgr::DeleteAll(NUtilMap<NINIFile*, NHashedString>& files) {
  for (auto& node : files) delete node.value;
  files.clear();
}

void NLocMgr::AddStringFile(const char* fileName) {
  TOCEntry entry;
  entry.name = fileName ? fileName : "";
  // Cuts a four-character extension: "Menus.txt" gives "Menus". A name of four characters or fewer
  // gets an empty base.
  const NString base = entry.name.length > 4 ? entry.name.Left(entry.name.length - 4) : NString();
  entry.base = NHashedString(base.text, false);
  entry.startup = base == "Startup";
  TableOfContents.push(entry);
}

void NLocMgr::SetDefaultPath(const char* /*path*/, bool startupPass) {
  NLog("SetDefaultPath");
  for (const TOCEntry& entry : TableOfContents) {
    // One call loads one half of the table, so it takes a call with true and a call with false to
    // load all of it.
    if (entry.startup != startupPass) continue;
    auto file = std::make_unique<NINIFile>();
    NLog("    Default INI Load");
    file->LoadINIFile(entry.name.text, false, false, false);
    NLog("    Default string insert");
    // A file registered twice replaces its first copy, which goes.
    Replace(DefaultFiles, entry.base, file.release());
  }
}

void NLocMgr::SetLocalizedPath(const char* language, bool startupOnly) {
  NLog("SetLocalizedPath");
  // Runs even for the empty name, so that neither texts nor counts of the previous language
  // survive the switch.
  ClearLocalizedContents();
  const NString name(language ? language : "");
  Localized = name.length > 0;
  CurrentLanguage = name;
  if (!Localized) return;
  for (const TOCEntry& entry : TableOfContents) {
    if (startupOnly && !entry.startup) continue;
    Replace(LocalizedFiles, entry.base, GetINIFileForLocalization(CurrentLanguage, entry).release());
  }
}

void NLocMgr::AddKnownLanguage(const char* name, const char* prefix) {
  KnownLanguageEntry entry;
  entry.name = name ? name : "";
  entry.prefix = prefix ? prefix : "";
  KnownLanguages.insert(entry, NHashedString(entry.name.text, false));
}

void NLocMgr::ClearLocalizedContents() {
  DeleteAll(LocalizedFiles);
  TranslationCounts.clear();
}

// "mods/French" passes as two plain parts. "French/" and "a//b" fail on an empty part, and
// "../French" fails on its first part.
bool NLocMgr::IsAcceptableLanguageName(const char* name) {
  if (!name || !*name || *name == '/' || std::strchr(name, '\\')) return false;
  // Every '/'-separated part must be a plain name.
  const char* part = name;
  while (true) {
    const char* end = std::strchr(part, '/');
    const size_t length = end ? size_t(end - part) : std::strlen(part);
    if (length == 0) return false;
    if (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.'))) return false;
    if (!end) return true;
    part = end + 1;
  }
}

// The result is never null. A refused language or file leaves it empty, so lookups fall through to
// the defaults and its keys count as untranslated.
std::unique_ptr<NINIFile> NLocMgr::GetINIFileForLocalization(const NString& language, const TOCEntry& entry,
                                                             bool countTranslation) {
  auto file = std::make_unique<NINIFile>();
  const NHashedString id(language.text, false);
  // A known language is found before the name checks, which guard only names that become folders;
  // here the path is the listed prefix joined to the file name with nothing between.
  if (const KnownLanguageEntry* known = KnownLanguages(id)) {
    const NString path = known->prefix + entry.name;
    file->LoadINIFile(path.text, false, false, false);
  } else if (!IsAcceptableLanguageName(language.text)) {
    // The name would reach outside the localisation folder.
    NLog("NLocMgr: language \"%s\" refused: not a folder name inside the localisation folder",
         PrintablePath(language.text).c_str());
  } else if (!IsPlainDumpFileName(entry.name.text)) {
    NLog("NLocMgr: string file \"%s\" of language \"%s\" refused: not a plain file name",
         PrintablePath(entry.name.text).c_str(), PrintablePath(language.text).c_str());
  } else {
    const NString folder = LocalizationFolder();
    if (folder.length > 0) {
      const NString path = folder + language + "/" + entry.name;
      file->LoadINIFile(path.text, true, false, false);
    }
  }

  if (countTranslation) {
    // Without a loaded default copy there is nothing to compare with, and no counts are stored for
    // the file.
    if (NINIFile* const* defaults = DefaultFiles(entry.base)) {
      LocalizationPercentEntry counts;
      for (const auto& section : (*defaults)->Sections) {
        const auto* translated = file->Sections(section.key);
        // Walks the default's keys, so extra keys in the translation are ignored and translated
        // cannot exceed total. Ten default keys against a file with seven of them and two of its
        // own count as 10 and 7.
        for (const auto& key : section.value) {
          ++counts.total;
          if (translated && translated->exists(key.key)) ++counts.translated;
        }
      }
      TranslationCounts.insert(counts, entry.base);
    }
  }
  return file;
}

NString NLocMgr::GetString(NHashedString file, NHashedString section, NHashedString key) {
  NString value;
  bool found = Lookup(LocalizedFiles, file, section, key, value);
  if (!found) {
    // Separates a file that was never loaded from a missing entry, so the miss text names the
    // right cause.
    if (DefaultFiles.exists(file)) {
      found = Lookup(DefaultFiles, file, section, key, value);
      if (!found) value = MissText("[String %s.%s.%s not found]", file, section, key);
    } else {
      value = MissText("[File %s for string %s.%s not found]", file, section, key);
    }
  }
  // Only found texts are crossed out, which keeps miss texts readable. It comes before ResolveAll
  // and so works on the text as stored.
  if (found && XOut) XOutBytes(value);
  value.ResolveAll();
  return value;
}

NString NLocMgr::GetString(const NString& dotted) {
  NUtilVector<NString> parts;
  const int n = dotted.Split(NString("."), parts);
  NHashedString file, section, key;
  // "Menus.Title.Start" gives file, section and key; "Menus.Start" leaves the section null. A
  // single part serves as both file and key, and with four parts the third is ignored.
  if (n > 0) {
    file = NHashedString(parts[0].text, false);
    key = NHashedString(parts[unsigned(n - 1)].text, false);
    if (n >= 3) section = NHashedString(parts[1].text, false);
  }
  return GetInstance()->GetString(file, section, key);
}

bool NLocMgr::HasString(NHashedString file, NHashedString section, NHashedString key, bool& foundLocalised) {
  foundLocalised = false;
  if (NINIFile* const* localised = LocalizedFiles(file)) {
    foundLocalised = *localised && (*localised)->HasEntry(section, key);
    if (foundLocalised) return true;
  }
  NINIFile* const* defaults = DefaultFiles(file);
  return defaults && *defaults && (*defaults)->HasEntry(section, key);
}

// Unlike GetString, this puts in no miss text, crosses nothing out and does not call ResolveAll.
NUtilVector<NString> NLocMgr::RequestLocalizedStrings(const NString& language,
                                                      const NUtilVector<NLocKey>& keys) {
  std::map<int32_t, std::unique_ptr<NINIFile>> loaded;
  for (const NLocKey& k : keys) {
    // Files are cached by the id of their name, so ten keys from one file read it once.
    if (loaded.count(k.file.getID())) continue;
    TOCEntry entry;
    entry.name = NString(LocTextOf(k.file)) + ".txt";
    entry.base = k.file;
    // Peeking at another language leaves the current one's counts alone.
    loaded[k.file.getID()] = GetINIFileForLocalization(language, entry, false);
  }
  NUtilVector<NString> out;
  for (const NLocKey& k : keys) {
    NString text;
    // The first loop stored a file for each id used here, so the pointer is not null.
    if (!loaded[k.file.getID()]->GetEntry(k.section, k.key, text)) {
      text = NString();
      Lookup(DefaultFiles, k.file, k.section, k.key, text);
    }
    out.push(text);
  }
  return out;
}

void NLocMgr::EnumerateAvailableLanguages(NUtilVector<NString>& out) {
  out.clear();
  for (const auto& known : KnownLanguages) out.push(known.value.name);

  const NString folder = LocalizationFolder();
  if (folder.length <= 0) return;
  NUtilVector<NString> folders;
  ListAllFolders(folder.text, "*", folders, true);
  // Sorting makes the order independent of how the disk lists the folders.
  std::sort(folders.begin(), folders.end());
  for (const NString& name : folders) {
    // A per-user folder named like a known language is hidden, because choosing that name would
    // load the known one.
    if (KnownLanguages.exists(NHashedString(name.text, false))) continue;
    if (name ^ "English") continue;
    // A folder whose name could not be chosen is not offered.
    if (!IsAcceptableLanguageName(name.text)) continue;
    out.push(name);
  }
}

void NLocMgr::GetTableOfContents(NUtilVector<NString>& out) {
  out.clear();
  for (const TOCEntry& entry : TableOfContents) out.push(entry.name);
}

// Files weigh by their number of keys: 7 of 10 and 9 of 30 give 16 / 40 = 0.4, not the mean of the
// two shares. With nothing counted the result is 0.
float NLocMgr::GetLocPercent() {
  int64_t total = 0;
  int64_t translated = 0;
  for (const auto& counts : TranslationCounts) {
    total += counts.value.total;
    translated += counts.value.translated;
  }
  if (total <= 0) return 0.0f;
  return float(double(translated) / double(total));
}
