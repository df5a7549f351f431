#pragma once
// The process-wide cache of cooked definition files: each file is read once,
// on its first request, and served from memory until shut-down. Short names
// can be mapped to files and looked up in their place.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/deffile/NDefFile.h"

class NDefMgr {
public:
  NUtilMap<NHashedString, NHashedString> NameToFile;
  NUtilMap<NDefFile, NHashedString> Files;

  static NDefMgr* Instance;
  static NDefMgr* GetInstance();
  // The ordered shut-down: frees every cached tree and clears Instance.
  static void DestroyInstance();

  void MapNameToFilename(NHashedString name, NHashedString path);
  // The root of the file at path, or the not-found node when no stream
  // source holds it or it is damaged; only good files are cached. Cached
  // roots stay at one address for the manager's life.
  NDefFileNode& GetDefMapRef(NHashedString path);
  // GetDefMapRef of the path mapped to name; an unmapped name is entered
  // with the null path and yields the not-found node.
  NDefFileNode& GetDefByName(NHashedString name);
};
