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

  // Forgets every data set and leaves one empty live set.
  virtual void ClearMemory();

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
};
