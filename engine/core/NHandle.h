#pragma once
// Weak handles to engine objects. Every NRTTIBase registers under a serial key
// that is never reused; a handle holding the key finds the object while it
// lives and nothing afterwards. GUID reservations let a destroyed entity's key
// pass to the entity rebuilt with the same GUID, so kept handles re-link.

#include <cstdint>

#include "engine/core/NUtilMap.h"

class NRTTIBase;

class NHandle {
 public:
  NHandle() : Key(0) {}
  explicit NHandle(unsigned int key) : Key(key) {}

  // The live object, or null.
  operator NRTTIBase*() const;
  NRTTIBase* operator->() const;

  unsigned int GetKey() const { return Key; }
  bool IsNull() const { return Key == 0; }

  friend bool operator==(NHandle a, NHandle b) { return a.Key == b.Key; }
  friend bool operator!=(NHandle a, NHandle b) { return a.Key != b.Key; }
  friend bool operator<(NHandle a, NHandle b) { return a.Key < b.Key; }

  uint32_t Key;
};

struct NHandleRecord {
  NRTTIBase* Object = nullptr;
  int32_t RefCount = 0;
};

class NHandleTable {
 public:
  static NHandleTable* Instance;
  static bool bShutDown;
  static uint32_t NextKey;

  static NHandleTable* GetInstance();
  // Shut-down: frees the table (not the objects); later use starts an empty one.
  static void DestroyInstance();

  virtual ~NHandleTable() = default;

  NRTTIBase* GetResource(unsigned int key) const;
  void IncRefCt(unsigned int /*key*/) {}
  void DecRefCt(unsigned int /*key*/) {}

  // Registers an object under a fresh key. When the 32-bit key space is spent
  // it logs and returns the null handle rather than reuse a key.
  NHandle AddHandle(NRTTIBase* object);
  void RemoveHandle(NHandle handle);

  // Reserves key (or a fresh key when 0) for guid; the null handle when guid
  // already has a reservation.
  NHandle ReserveHandle(unsigned int guid, unsigned int key);
  // The key reserved for guid, reserving a fresh one when there is none.
  unsigned int LookUpReservationFromGUID(unsigned int guid);
  // The GUID reserved under key, or 0xFFFFFFFF.
  unsigned int LookUpReservationFromKey(unsigned int key) const;
  // Moves object onto the key reserved for guid, if there is one.
  void TryClaimHandleReservation(NRTTIBase* object, unsigned int guid);

  NUtilMap<NHandleRecord, unsigned int> Handles;
  NUtilMap<unsigned int, unsigned int> ReservedKeys;   // GUID to key
  NUtilMap<unsigned int, unsigned int> ReservedGUIDs;  // key to GUID

 private:
  // Takes the next key; 0 when none is left.
  static uint32_t TakeKey();
};
