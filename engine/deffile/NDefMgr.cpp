#include "engine/deffile/NDefMgr.h"

#include <utility>

#include "engine/core/NStreamMgr.h"

NDefMgr* NDefMgr::Instance = nullptr;

NDefMgr* NDefMgr::GetInstance() {
  if (!Instance) Instance = new NDefMgr();
  return Instance;
}

void NDefMgr::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

void NDefMgr::MapNameToFilename(NHashedString name, NHashedString path) { NameToFile[name] = path; }

NDefFileNode& NDefMgr::GetDefMapRef(NHashedString path) {
  if (path == NHashedString()) return NDefFileNode::GetDummyNode();
  const char* text = path.getString();
  if (!text || !NStreamMgr::GetInstance()->FileExistsS(text, 3)) return NDefFileNode::GetDummyNode();

  if (NDefFile* cached = Files(path)) return cached->Root;

  // Loaded beside the cache: a damaged file is logged by the loader and not
  // kept, so a later request tries again.
  NDefFile loaded;
  if (!loaded.LoadCooked(text)) return NDefFileNode::GetDummyNode();
  NDefFile& slot = Files[path];
  slot.Root = std::move(loaded.Root);
  // Found again in the cache rather than through slot: with the move inlined
  // beside it, GCC takes slot's root for the local file's and warns.
  return Files(path)->Root;
}

NDefFileNode& NDefMgr::GetDefByName(NHashedString name) { return GetDefMapRef(NameToFile[name]); }
