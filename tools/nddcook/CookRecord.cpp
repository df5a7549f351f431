#include "tools/nddcook/CookRecord.h"

#include <algorithm>

#include "engine/deffile/NDefFile.h"

namespace nddcook {

namespace {

// Ascending id, and of equal ids the one given first first. A later key's
// value starts at or after an earlier one's, and at the same place only
// after an empty one, so the value's place and length stand in for the
// order given.
bool KeyBefore(const CookedKey& a, const CookedKey& b) {
  if (a.id != b.id) return a.id < b.id;
  if (a.valueAt != b.valueAt) return a.valueAt < b.valueAt;
  return a.valueLength < b.valueLength;
}

}  // namespace

void OrderKeys(std::vector<CookedKey>& keys) {
  std::sort(keys.begin(), keys.end(), KeyBefore);
  size_t kept = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i + 1 < keys.size() && keys[i + 1].id == keys[i].id) continue;
    keys[kept++] = keys[i];
  }
  keys.resize(kept);
}

const CookedKey* ValuePastLimit(const std::vector<CookedKey>& keys) {
  for (const CookedKey& key : keys)
    if (key.valueLength > NDefFile::kMaxCookedString) return &key;
  return nullptr;
}

void WriteCounts(NByteWriter& out, std::string_view name, size_t keyCount, uint32_t childCount,
                 size_t* childCountAt) {
  NDefFile::SaveCooked_Chars(out, name.data(), int(name.size()));
  out.write<uint32_t>(uint32_t(keyCount));
  if (childCountAt) *childCountAt = out.size();
  out.write<uint32_t>(childCount);
}

void WritePair(NByteWriter& out, const CookNameTable& names, const CookedKey& key, const char* values) {
  const std::string_view text = names.TextOf(key.entry);
  NDefFile::SaveCooked_Chars(out, text.data(), int(text.size()));
  out.writeLengthPrefixed(values + key.valueAt, key.valueLength);
}

}  // namespace nddcook
