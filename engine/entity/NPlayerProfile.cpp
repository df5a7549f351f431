#include "engine/entity/NPlayerProfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"

int NPlayerProfile::Compare(const NPlayerProfile* a, const NPlayerProfile* b, void*) {
  const char* left = a->name.getString();
  const char* right = b->name.getString();
  if (!left || !right) return 0;
  return std::strcmp(left, right);
}

bool NPlayerProfile::IsSafeFolderName(NHashedString name) {
  if (name == NHashedString()) return true;
  const char* text = name.getString();
  if (!text || !*text) return false;
  const size_t length = std::strlen(text);
  // Absolute forms: a root, a home marker, a drive.
  if (text[0] == '~' || text[length - 1] == ':') return false;
  if (std::strchr(text, '/') || std::strchr(text, '\\')) return false;
  return std::strstr(text, "..") == nullptr && std::strcmp(text, ".") != 0;
}

namespace {

const char* const kSavesFolder = "Saves/";
const char* const kTemporaryProfileFolder = "temp";
const char* const kBackupFolder = "backup/";
const char* const kSaveFileName = "packages.nsd";
// The package whose presence marks a data set as saved in a file.
constexpr unsigned int kSummaryGUID = 0x80000001u;

const char* ProfileTextOf(NHashedString name) {
  const char* text = name.getString();
  return text ? text : "";
}

// The saved-game folder ends in '/'; the backup file sits in its "backup/".
NString BackupFileIn(const NString& saveFolder) {
  return saveFolder + kBackupFolder + kSaveFileName;
}

// A save killed while it wrote leaves its temporary file beside the save or
// the backup, and nothing reads it: it goes when the folder is next opened.
// Only names shaped as the writer's own temporary files are touched; the
// save, the backup and every other file stay.
void RemoveStaleTemporaries(const NString& saveFolder) {
  for (const NString& folder : {saveFolder, saveFolder + kBackupFolder}) {
    for (const std::string& removed : RemoveReplacingWriteLeftovers(folder.text))
      NLog("NSerialResource: %s was left by a save that did not finish; removed",
           PrintablePath(removed).c_str());
  }
}

// The profile folder under the per-user folder; false for a refused name.
bool ProfileFolder(const NPlayerProfile& profile, NString& relative) {
  if (!NPlayerProfile::IsSafeFolderName(profile.name)) {
    NLog("NSerialResource: profile name \"%s\" cannot be a folder name; refused",
         PrintablePath(ProfileTextOf(profile.name)).c_str());
    return false;
  }
  relative = kSavesFolder;
  relative += profile.IsTemporary() ? NString(kTemporaryProfileFolder) : NString(profile.name).GetLower();
  relative += "/";
  return true;
}

}  // namespace

NString NSerialResource::GetPathForProfile(const NPlayerProfile& profile) {
  NString relative;
  if (!ProfileFolder(profile, relative)) return NString();
  return GetGameDataPath(relative, PathTarget_Folder);
}

NString NSerialResource::GetPathForSave(const NPlayerProfile& profile, const NSavedGame& save, bool backup) {
  if (!NPlayerProfile::IsSafeFolderName(save.name)) {
    NLog("NSerialResource: saved-game name \"%s\" cannot be a folder name; refused",
         PrintablePath(ProfileTextOf(save.name)).c_str());
    return NString();
  }
  NString folder;
  if (!ProfileFolder(profile, folder)) return NString();
  if (save.name != NHashedString()) folder += NString(save.name).GetLower() + "/";
  if (backup) folder += kBackupFolder;
  return GetGameDataPath(folder, PathTarget_Folder);
}

NString NSerialResource::GetNSDFilename(const NPlayerProfile& profile, const NSavedGame& save, bool backup) {
  const NString folder = GetPathForSave(profile, save, backup);
  if (!folder.length) return NString();
  return folder + kSaveFileName;
}

void NSerialResource::FillOutNSDFilename(char* buffer, const NPlayerProfile& profile, const NSavedGame& save,
                                         bool backup) {
  if (!buffer) return;
  buffer[0] = '\0';
  const NString path = GetNSDFilename(profile, save, backup);
  if (path.length >= kPathBufferSize) {
    NLog("NSerialResource::FillOutNSDFilename: %s is longer than %d bytes; left empty",
         PrintablePath(path.text).c_str(), kPathBufferSize - 1);
    return;
  }
  if (path.length) std::memcpy(buffer, path.text, size_t(path.length) + 1);
}

void NSerialResource::PopulateProfiles() {
  if (profiles.size()) return;
  for (const char* name : {"slot1", "slot2", "slot3", "etc"})
    profiles.insert(NUtilVector<NSavedGame>(), NPlayerProfile(NHashedString(name)));
  for (const auto& entry : profiles) GetPathForProfile(entry.key);
}

void NSerialResource::PopulateSaves(const NPlayerProfile& profile) {
  // A refused name never enters the map.
  if (!NPlayerProfile::IsSafeFolderName(profile.name)) {
    GetPathForProfile(profile);
    return;
  }
  NUtilVector<NSavedGame>& list = profiles[profile];
  list.clear();
  const NString folder = GetPathForProfile(profile);
  if (!folder.length) return;
  NUtilVector<NString> names;
  ListAllFolders(folder.text, "*", names, false);
  for (const NString& name : names) {
    const NSavedGame save{NHashedString(name.text)};
    if (!NPlayerProfile::IsSafeFolderName(save.name)) continue;
    // Tested where the file would be, without making folders for it.
    const NString saveFolder = folder + NString(save.name).GetLower() + "/";
    RemoveStaleTemporaries(saveFolder);
    if (FileExists((saveFolder + kSaveFileName).text)) list.push(save);
  }
}

void NSerialResource::GetProfiles(NUtilVector<NPlayerProfile>& out) {
  PopulateProfiles();
  for (const auto& entry : profiles) out.push(entry.key);
  if (out.size() > 1) out.sort(&NPlayerProfile::Compare, nullptr);
}

void NSerialResource::GetSavedGames(const NPlayerProfile& profile, NUtilVector<NSavedGame>& out) {
  PopulateSaves(profile);
  const NUtilVector<NSavedGame>* list = profiles(profile);
  out = list ? *list : NUtilVector<NSavedGame>();
}

bool NSerialResource::HasSavedGame(const NPlayerProfile& profile, const NHashedString& name) {
  PopulateSaves(profile);
  const NUtilVector<NSavedGame>* list = profiles(profile);
  if (!list) return false;
  for (const NSavedGame& save : *list)
    if (save.name == name) return true;
  return false;
}

NSavedGame NSerialResource::GetSavedGame(const NPlayerProfile& profile, const NHashedString& name) {
  const NSavedGame save(name);
  if (HasSavedGame(profile, name)) return save;
  // A refused name is handed back unlisted; every file operation on it fails.
  if (!GetPathForSave(profile, save, false).length) return save;
  profiles[profile].push(save);
  return save;
}

bool NSerialResource::HasDataSet(const NPlayerProfile& profile, const NSavedGame& save, const NHashedString& set) {
  if (!HasSavedGame(profile, save.name)) return false;
  NSerialDataPackage package;
  return SnoopAtDisk(package, kSummaryGUID, profile, save, set);
}

bool NSerialResource::Save(const NPlayerProfile& profile, const NSavedGame& save) {
  const NString folder = GetPathForSave(profile, save, false);
  const NString backup = GetNSDFilename(profile, save, true);
  if (!folder.length || !backup.length) return false;
  const NString file = folder + kSaveFileName;
  RemoveStaleTemporaries(folder);

  if (FileExists(file.text)) {
    // The previous save is copied aside first and stays there until the new
    // file is complete. A previous file that is itself damaged, an empty one
    // included, is not copied over a backup that may still be good; it may
    // still be all that is left of a game, so it is kept beside it before
    // the new file replaces it.
    std::vector<uint8_t> previous;
    const bool read = NSaveFile::ReadWholeFile(file.text, previous);
    if (read && NSaveFile::CheckImage(previous.data(), previous.size(), file.text)) {
      if (!NSaveFile::WriteAtomically(backup.text, previous.data(), previous.size(), "Save backup")) {
        NLog("NSerialResource::Save: no backup of %s could be made; not saved",
             PrintablePath(file.text).c_str());
        return false;
      }
    } else {
      // Bytes that were read are copied, an empty file's none included; the
      // file stays in place until the new save replaces it.
      static const uint8_t kNoBytes = 0;
      const uint8_t* bytes = !read ? nullptr : previous.empty() ? &kNoBytes : previous.data();
      std::string kept;
      if (!NSaveFile::KeepDamaged(file.text, bytes, previous.size(), kept)) {
        NLog("NSerialResource::Save: %s is kept as it is; not saved", PrintablePath(file.text).c_str());
        return false;
      }
      NEntityGameHooks::Get().GameDamagedSaveKept(file.text, kept.c_str());
      // The backup beside a damaged file may be the last good save of
      // another game than this one; it is kept, not dropped below.
      if (FileExists(backup.text) && !NSaveFile::KeepBackup(backup.text, file.text, kept)) {
        NLog("NSerialResource::Save: %s is kept as it is; not saved", PrintablePath(backup.text).c_str());
        return false;
      }
    }
  }
  if (!SaveToDisk(file.text)) return false;
  if (NSaveFile::Fault(SaveFileStep_DeleteBackup, 0) || (FileExists(backup.text) && !XDeleteFile(backup.text)))
    NLog("NSerialResource::Save: %s saved, but its backup %s stays", PrintablePath(file.text).c_str(),
         PrintablePath(backup.text).c_str());
  return true;
}

bool NSerialResource::Load(const NPlayerProfile& profile, const NSavedGame& save) {
  const NString folder = GetPathForSave(profile, save, false);
  if (!folder.length) return false;
  const NString file = folder + kSaveFileName;
  const NString backup = BackupFileIn(folder);
  RemoveStaleTemporaries(folder);
  // Something other than a plain file at either name is named and taken for none.
  const bool hasFile = FileExists(file.text, "Save file");
  if (hasFile && LoadFromDisk(file.text)) return true;
  if (FileExists(backup.text, "Save file")) {
    NLog("NSerialResource::Load: %s %s; loading its backup", PrintablePath(file.text).c_str(),
         hasFile ? "is damaged" : "is missing");
    return LoadFromDisk(backup.text);
  }
  if (hasFile) return false;
  ClearMemory();
  return true;
}

void NSerialResource::Delete(const NPlayerProfile& profile, const NSavedGame& save) {
  const NString folder = GetPathForSave(profile, save, false);
  if (!folder.length) return;
  // The backup goes too, or a later Load would bring the save back from it.
  const NString file = folder + kSaveFileName;
  const NString backup = BackupFileIn(folder);
  if (FileExists(file.text)) XDeleteFile(file.text);
  if (FileExists(backup.text)) XDeleteFile(backup.text);
}

bool NSerialResource::SetAside(const NPlayerProfile& profile, const NSavedGame& save) {
  const NString folder = GetPathForSave(profile, save, false);
  if (!folder.length) return false;
  const NString file = folder + kSaveFileName;
  const NString backup = BackupFileIn(folder);
  std::string kept;
  // The backup too, or a later Load would bring the save back from it.
  bool clear = !FileExists(file.text) || NSaveFile::SetAside(file.text, file.text, "replaced", kept);
  if (FileExists(backup.text) && !NSaveFile::SetAside(backup.text, file.text, "replaced-backup", kept))
    clear = false;
  return clear;
}

void NSerialResource::DeleteProfile(const NPlayerProfile& profile) {
  PopulateSaves(profile);
  const NUtilVector<NSavedGame>* list = profiles(profile);
  if (!list) return;
  const NUtilVector<NSavedGame> saves = *list;
  for (const NSavedGame& save : saves) Delete(profile, save);
}
