#pragma once
// What the XML and the INI cook share: the state of one cook, and node
// records written as the engine writes them, their keys in its order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "tools/nddcook/CookNameTable.h"

namespace nddcook {

// One cook: the data folder includes are taken from, the names met so far,
// and every source read, for the depfile.
struct CookState {
  std::string root;
  CookNameTable names;
  std::vector<std::string> read;
};

// One key of a record being written: the name's entry and id, the value's
// bytes in a store beside it.
struct CookedKey {
  int32_t id;
  CookNameTable::Entry entry;
  uint32_t valueAt;
  uint32_t valueLength;
};

// Puts keys in ascending id, keeping of equal ids the one given last, as
// setting them one after another in a node does.
void OrderKeys(std::vector<CookedKey>& keys);

// The first key whose value a cooked file cannot hold, or null.
const CookedKey* ValuePastLimit(const std::vector<CookedKey>& keys);

// A node record up to its children is written as the engine writes one: the
// name, the key count, the child count (patched later at childCountAt, when
// given), then the pairs in ascending key id.
void WriteCounts(NByteWriter& out, std::string_view name, size_t keyCount, uint32_t childCount,
                 size_t* childCountAt);

void WritePair(NByteWriter& out, const CookNameTable& names, const CookedKey& key, const char* values);

}  // namespace nddcook
