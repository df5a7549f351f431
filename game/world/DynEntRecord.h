#pragma once
// One dynamic entity left in a room: what to rebuild it from and the GUID
// its saved state is stored under.

#include <cstdint>

#include "engine/core/NHashedString.h"

struct DynEntRecord {
  NHashedString DefFile;
  uint32_t GUID = 0;
  // Made while saving a live entity: written by one save, then dropped.
  bool SaveOnly = false;
};

// GUIDs with both top bits set are handed out while playing.
constexpr uint32_t kFirstDynamicGUID = 0xC0000000u;
inline bool IsDynamicGUID(uint32_t guid) { return guid >= kFirstDynamicGUID; }
