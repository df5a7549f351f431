/*
 * Keeps saved packages by GUID in named data sets and draws run-time GUIDs from each set's own
 * counter. Nearly every operation starts at GetDataSet, which makes a missing set, so even a plain
 * query can leave a new empty one behind. Handing out, recalling and reusing GUIDs depend on three
 * holders: a package in the set, a listed entity and a handle reservation.
 */
#include "engine/entity/NSerialResource.h"

#include "engine/core/NHandle.h"
#include "engine/core/NLogger.h"
#include "engine/entity/NEntityFactory.h"

namespace {
const NHashedString& KVPsName() {
  static const NHashedString name("KVPs");
  return name;
}

// Steps round the range without ever giving kNoGUID: 0xC0000000 is followed by 0xC0000001, and
// 0xFFFFFFFE by 0xC0000000.
uint32_t NextInRange(uint32_t guid) {
  ++guid;
  return guid == NSerialResource::kNoGUID ? NSerialResource::kFirstAssignedGUID : guid;
}

// Every value the counter can take: 0xC0000000 up to 0xFFFFFFFE.
constexpr uint32_t kAssignedRangeSize = 0xFFFFFFFFu - 0xC0000000u;
}  // namespace

NSerialDataPackage::NSerialDataPackage() { node.Name = KVPsName(); }

bool NSerialDataPackage::IsEmpty() const {
  return node.Keys.size() == 0 && node.Children.size() == 0 && strings.size() == 0;
}

NSerialResource* NSerialResource::Instance = nullptr;

NSerialResource* NSerialResource::GetInstance() {
  if (!Instance) Instance = new NSerialResource();
  return Instance;
}

void NSerialResource::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NSerialResource::NSerialResource() { GetDataSet(NHashedString()); }

NSerialResource::~NSerialResource() {
  dataSets.clear();
  // DestroyInstance still has Instance set while this runs; a second, separately made store must
  // not clear the shared pointer.
  if (Instance == this) Instance = nullptr;
}

void NSerialResource::ClearMemory() {
  dataSets.clear();
  GetDataSet(NHashedString());
}

// The reference points into the map, so don't hold it across ClearMemory or the removal of that
// set.
NSerialDataSet& NSerialResource::GetDataSet(const NHashedString& set) {
  if (NSerialDataSet* found = dataSets(set)) return *found;
  return dataSets[set];
}

const NSerialDataPackage& NSerialResource::EmptyPackage() {
  static const NSerialDataPackage empty;
  return empty;
}

const NSerialDataPackage& NSerialResource::GetSerialData(unsigned int guid, bool* found,
                                                         const NHashedString& set) {
  NSerialDataSet& data = GetDataSet(set);
  if (const NSerialDataPackage* package = data.packages(guid)) {
    if (found) *found = true;
    return *package;
  }
  if (found) *found = false;
  return EmptyPackage();
}

void NSerialResource::SetSerialData(unsigned int guid, const NSerialDataPackage& package,
                                    const NHashedString& set) {
  // The map takes the value first and the key second.
  GetDataSet(set).packages.insert(package, guid);
}

void NSerialResource::ClearSerialData(unsigned int guid, const NHashedString& set) {
  GetDataSet(set).packages.remove(guid);
}

bool NSerialResource::HasSerialData(unsigned int guid, const NHashedString& set) {
  return GetDataSet(set).packages.exists(guid);
}

bool NSerialResource::IsGUIDInUse(unsigned int guid) {
  if (NEntityFactory::IsGUIDListed(guid)) return true;
  // Before the handle table exists there are no reservations, so the entity list alone decides.
  NHandleTable* handles = NHandleTable::Instance;
  return handles && handles->ReservedKeys.exists(guid);
}

unsigned int NSerialResource::GetNextAssignedGUID(const NHashedString& set) {
  NSerialDataSet& data = GetDataSet(set);
  // A counter moved out of the range (by a file or a caller) starts it again.
  if (!IsAssignedGUID(data.nextAssignedGUID) || data.nextAssignedGUID == kNoGUID)
    data.nextAssignedGUID = kFirstAssignedGUID;
  for (uint32_t tried = 0; tried < kAssignedRangeSize; ++tried) {
    const uint32_t guid = data.nextAssignedGUID;
    // The counter moves on before the test, so a GUID just handed out is not offered again by the
    // next call, though nothing may hold it yet. With a package at 0xC0000005 and the counter
    // there, 0xC0000006 is returned and the counter stays at 0xC0000007.
    data.nextAssignedGUID = NextInRange(guid);
    // Packaged GUIDs belong to saved entities; listed and reserved ones to
    // live entities and to saved handles waiting for theirs.
    if (!data.packages.exists(guid) && !IsGUIDInUse(guid)) return guid;
  }
  NLog("NSerialResource: every run-time GUID of the data set is taken; none handed out");
  return kNoGUID;
}

void NSerialResource::RecallAssignedGUID(unsigned int guid, const NHashedString& set) {
  NSerialDataSet& data = GetDataSet(set);
  // A GUID someone still holds keeps its package and is not handed out again.
  if (IsGUIDInUse(guid)) return;
  data.packages.remove(guid);
  // kNoGUID has both top bits set and passes IsAssignedGUID, hence the second test. A GUID below
  // the range loses its package but leaves the counter alone.
  if (IsAssignedGUID(guid) && guid != kNoGUID) data.nextAssignedGUID = guid;
}

void NSerialResource::AdvanceAssignedGUID(const NHashedString& set) {
  NSerialDataSet& data = GetDataSet(set);
  data.nextAssignedGUID = NextInRange(data.nextAssignedGUID);
}

void NSerialResource::CopyLiveDataSet(NHashedString from, NHashedString to) {
  if (from == to) {
    GetDataSet(from);
    return;
  }
  // Copy first: the source stays put while the target is made.
  NSerialDataSet copy = GetDataSet(from);
  GetDataSet(to) = std::move(copy);
}

// After the live set is removed, the next access makes it anew with its counter at 0xC0000000.
void NSerialResource::ClearLiveDataSet(NHashedString set) { dataSets.remove(set); }
