#pragma once
// The engine's one save store: named data sets of saved entity data, each a
// package per entity GUID plus the counter run-time GUIDs are drawn from. The
// set under the null name is the live set the factory saves into and loads
// from; every other set is a named copy the game takes (checkpoints).

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NPlayerProfile.h"

// One entity's saved data: a node named "KVPs" with one child section per
// saved component, plus loose strings. Copies are deep.
class NSerialDataPackage {
 public:
  NSerialDataPackage();

  // No keys, no child nodes and no strings.
  bool IsEmpty() const;

  NDefFileNode node;
  NUtilVector<NString> strings;
};

// Packages by GUID, in ascending order, and the next run-time GUID to try.
class NSerialDataSet {
 public:
  uint32_t nextAssignedGUID = 0xC0000000u;
  NUtilMap<NSerialDataPackage, unsigned int> packages;
};

class NSerialResource {
 public:
  // GUID values: none, and the first of the run-time range (both top bits set).
  static constexpr unsigned int kNoGUID = 0xFFFFFFFFu;
  static constexpr unsigned int kFirstAssignedGUID = 0xC0000000u;
  static bool IsAssignedGUID(unsigned int guid) { return (guid & 0xC0000000u) == 0xC0000000u; }

  // Created on first use; destroyed only by the ordered shut-down.
  static NSerialResource* Instance;
  static NSerialResource* GetInstance();
  static void DestroyInstance();

  NSerialResource();
  virtual ~NSerialResource();
  NSerialResource(const NSerialResource&) = delete;
  NSerialResource& operator=(const NSerialResource&) = delete;

  // Saved games on disk. Save writes the whole store through a temporary
  // file and keeps the previous file as a backup until the new one is
  // complete; false when nothing could be written (the old file stays). A
  // previous file that does not read as a save is kept beside it for good
  // (NSaveFile::KeepDamaged) and the game is told; without that copy
  // nothing is saved.
  // Load replaces the data sets by the saved game's file, or by its backup
  // when the file cannot be read; a missing file leaves the store cleared.
  // False (store as it was) when neither file reads cleanly.
  virtual bool Load(const NPlayerProfile& profile, const NSavedGame& save);
  virtual bool Save(const NPlayerProfile& profile, const NSavedGame& save);
  // Deletes the saved game's file; its folders stay.
  virtual void Delete(const NPlayerProfile& profile, const NSavedGame& save);
  // Takes the saved game's file and its backup out of play without dropping
  // their bytes, for a new game that starts over them: each is moved beside
  // the file as "<file>.replaced-..." and "<file>.replaced-backup-..."
  // (NSaveFile::SetAside), so the saved game is no longer listed and a Load
  // finds none. True when nothing of it is left in play; false (logged)
  // when a file could not be moved.
  bool SetAside(const NPlayerProfile& profile, const NSavedGame& save);

  // Forgets every data set and leaves one empty live set.
  virtual void ClearMemory();

  // Appends every known profile (the four defaults on a store that knows
  // none) to out and sorts out by name.
  virtual void GetProfiles(NUtilVector<NPlayerProfile>& out);
  // out becomes the profile's saved games as listed from disk now.
  virtual void GetSavedGames(const NPlayerProfile& profile, NUtilVector<NSavedGame>& out);
  // The saved game of that name; a new one is listed and its folder made.
  virtual NSavedGame GetSavedGame(const NPlayerProfile& profile, const NHashedString& name);
  virtual bool HasSavedGame(const NPlayerProfile& profile, const NHashedString& name);
  // The save time in the saved game's file header; 0 when missing, older
  // than 1.5 or unreadable.
  virtual unsigned int GetSaveTime(const NPlayerProfile& profile, const NSavedGame& save);
  // Whether the saved game's file holds the package of GUID 0x80000001 in set.
  virtual bool HasDataSet(const NPlayerProfile& profile, const NSavedGame& save,
                          const NHashedString& set);
  // Copies the package of guid in set from the saved game's file into out,
  // without touching the store. False (out untouched) when the file is
  // missing, damaged or holds no such package.
  virtual bool SnoopAtDisk(NSerialDataPackage& out, unsigned int guid, const NPlayerProfile& profile,
                           const NSavedGame& save, const NHashedString& set);
  // LoadFromDisk for a file found through the stream sources (packs and folders).
  virtual bool LoadFromPackage(const NString& name);
  // Deletes the file of every saved game of the profile; folders stay.
  virtual void DeleteProfile(const NPlayerProfile& profile);
  // Absolute folders ending in '/', created when missing; empty for a name
  // that cannot be a folder name.
  virtual NString GetPathForProfile(const NPlayerProfile& profile);
  virtual NString GetPathForSave(const NPlayerProfile& profile, const NSavedGame& save, bool backup);
  // The saved game's file (or its backup) into a buffer of kPathBufferSize
  // bytes; "" when the name is refused or the path does not fit.
  virtual void FillOutNSDFilename(char* buffer, const NPlayerProfile& profile, const NSavedGame& save,
                                  bool backup);
  // Replaces the data sets by those of the file, only once the whole file
  // has read cleanly; a damaged file is logged, answers false and leaves the
  // store as it was. A missing file leaves the store cleared (true).
  virtual bool LoadFromDisk(const char* path);
  // Writes every data set as a version 1.6 file, replacing the old file only
  // once the new one is complete on disk. False when it could not.
  virtual bool SaveToDisk(const char* path);
  // The four default profiles, when the store knows none.
  virtual void PopulateProfiles();
  // Relists the profile's saved games from disk.
  virtual void PopulateSaves(const NPlayerProfile& profile);

  static constexpr int kPathBufferSize = 260;
  // The saved game's file (or backup) path at any length; empty when refused.
  NString GetNSDFilename(const NPlayerProfile& profile, const NSavedGame& save, bool backup);

  // The stored package for guid, or the shared empty package; *found (when
  // given) says which. The shared package is read-only: a caller that wants
  // to change data copies it. Creates the set when it is missing.
  const NSerialDataPackage& GetSerialData(unsigned int guid, bool* found,
                                          const NHashedString& set = NHashedString());
  // Stores a copy, replacing any earlier package for guid.
  void SetSerialData(unsigned int guid, const NSerialDataPackage& package,
                     const NHashedString& set = NHashedString());
  void ClearSerialData(unsigned int guid, const NHashedString& set = NHashedString());
  bool HasSerialData(unsigned int guid, const NHashedString& set = NHashedString());

  // A fresh run-time GUID: never one with a package in the set, one a listed
  // entity holds or one a handle reservation holds; never 0xFFFFFFFF.
  unsigned int GetNextAssignedGUID(const NHashedString& set = NHashedString());
  // Gives a run-time GUID back: drops its package and makes it the next one
  // handed out, unless a listed entity or a reservation still holds it.
  void RecallAssignedGUID(unsigned int guid, const NHashedString& set = NHashedString());
  void AdvanceAssignedGUID(const NHashedString& set = NHashedString());

  // Makes `to` a copy of `from`, counter and packages. Copying a set onto
  // itself changes nothing.
  void CopyLiveDataSet(NHashedString from, NHashedString to);
  // Removes the named set if it exists; creates nothing.
  void ClearLiveDataSet(NHashedString set);

  // The named set, created with an empty store and the first run-time GUID
  // as counter when missing.
  NSerialDataSet& GetDataSet(const NHashedString& set);
  // True when a listed entity or a handle reservation holds guid.
  static bool IsGUIDInUse(unsigned int guid);

  // The shared empty package GetSerialData answers on a miss.
  static const NSerialDataPackage& EmptyPackage();

  NUtilMap<NSerialDataSet, NHashedString> dataSets;
  // Every profile met, with its saved games as last listed from disk.
  NUtilMap<NUtilVector<NSavedGame>, NPlayerProfile> profiles;
};
