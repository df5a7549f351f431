#pragma once
// Save data on disk is grouped into profiles, each holding named saved games;
// a saved game is one ".nsd" file in its own folder:
//   <per-user folder>/Saves/<profile>/<saved game>/packages.nsd
// with the previous file kept in .../<saved game>/backup/packages.nsd while a
// save is written. Folder names are the lower-cased names. The store's
// operations on profiles and saved games live with NSerialResource.

#include "engine/core/NHashedString.h"

class NPlayerProfile {
 public:
  // The null name is the temporary profile, kept in the folder "temp".
  NPlayerProfile(NHashedString name = NHashedString()) : name(name) {}

  bool IsTemporary() const { return name == NHashedString(); }

  // Byte-wise order of the two names' texts; 0 when either has no text.
  static int Compare(const NPlayerProfile* a, const NPlayerProfile* b, void* userData = nullptr);

  // Whether a name may become a folder name under Saves/: not empty, not
  // absolute, no separators, no ".." and not "." (which would name the folder
  // above). The null name is accepted: it has its own folder rule.
  static bool IsSafeFolderName(NHashedString name);

  friend bool operator==(const NPlayerProfile& a, const NPlayerProfile& b) { return a.name == b.name; }
  friend bool operator!=(const NPlayerProfile& a, const NPlayerProfile& b) { return a.name != b.name; }
  friend bool operator<(const NPlayerProfile& a, const NPlayerProfile& b) { return a.name < b.name; }
  friend bool operator>(const NPlayerProfile& a, const NPlayerProfile& b) { return a.name > b.name; }

  NHashedString name;
};

class NSavedGame {
 public:
  // The null name stands for the profile folder itself.
  NSavedGame(NHashedString name = NHashedString()) : name(name) {}

  friend bool operator==(const NSavedGame& a, const NSavedGame& b) { return a.name == b.name; }
  friend bool operator!=(const NSavedGame& a, const NSavedGame& b) { return a.name != b.name; }
  friend bool operator<(const NSavedGame& a, const NSavedGame& b) { return a.name < b.name; }

  NHashedString name;
};
