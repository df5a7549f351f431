/*
 * Turns a handle's key into an object through one shared table, looked up afresh at each use.
 * AddHandle files an object under a key drawn from a running counter. A key can also be reserved
 * for a GUID first; TryClaimHandleReservation later moves an object onto it and uses the
 * reservation up.
 */
#include "engine/core/NHandle.h"

#include "engine/core/NLogger.h"
#include "engine/core/NRTTIBase.h"

NHandleTable* NHandleTable::Instance = nullptr;
bool NHandleTable::bShutDown = false;
uint32_t NHandleTable::NextKey = 1;

NHandle::operator NRTTIBase*() const { return NHandleTable::GetInstance()->GetResource(Key); }

NRTTIBase* NHandle::operator->() const { return NHandleTable::GetInstance()->GetResource(Key); }

NHandleTable* NHandleTable::GetInstance() {
  if (!Instance) Instance = new NHandleTable;
  return Instance;
}

// NextKey is not reset, so a table made later carries on the numbering instead of handing out old
// keys again.
void NHandleTable::DestroyInstance() {
  bShutDown = true;
  delete Instance;
  Instance = nullptr;
}

NRTTIBase* NHandleTable::GetResource(unsigned int key) const { return Handles[key].Object; }

uint32_t NHandleTable::TakeKey() {
  // Key 0 is the null handle; once the counter has passed 0xFFFFFFFF there is
  // no key left that cannot collide with one already handed out.
  if (NextKey == 0) {
    static bool logged = false;
    if (!logged) {
      NLog("NHandleTable: all 32-bit handle keys are spent; new objects get the null handle");
      logged = true;
    }
    return 0;
  }
  return NextKey++;
}

NHandle NHandleTable::AddHandle(NRTTIBase* object) {
  uint32_t key = TakeKey();
  if (key == 0) return NHandle();
  NHandleRecord record;
  record.Object = object;
  Handles.insert(record, key);
  return NHandle(key);
}

void NHandleTable::RemoveHandle(NHandle handle) { Handles.remove(handle.Key); }

NHandle NHandleTable::ReserveHandle(unsigned int guid, unsigned int key) {
  if (ReservedKeys.exists(guid)) return NHandle();
  if (key == 0) {
    key = TakeKey();
    if (key == 0) return NHandle();
  }
  // Both maps change together, here and when a reservation is claimed, so each stays the other's
  // inverse.
  ReservedKeys.insert(key, guid);
  ReservedGUIDs.insert(guid, key);
  return NHandle(key);
}

unsigned int NHandleTable::LookUpReservationFromGUID(unsigned int guid) {
  if (const unsigned int* key = ReservedKeys(guid)) return *key;
  return ReserveHandle(guid, 0).Key;
}

unsigned int NHandleTable::LookUpReservationFromKey(unsigned int key) const {
  if (const unsigned int* guid = ReservedGUIDs(key)) return *guid;
  return 0xFFFFFFFFu;
}

void NHandleTable::TryClaimHandleReservation(NRTTIBase* object, unsigned int guid) {
  if (!object) return;
  const unsigned int* reserved = ReservedKeys(guid);
  if (!reserved) return;
  // Copied out before the removal below, since the pointer came from that map's entry.
  unsigned int key = *reserved;
  ReservedKeys.remove(guid);
  ReservedGUIDs.remove(key);
  // An object under key 9 claiming reserved key 5 loses entry 9; handles holding 5 now find it.
  RemoveHandle(object->Handle);
  object->Handle = NHandle(key);
  Handles[key].Object = object;
}
