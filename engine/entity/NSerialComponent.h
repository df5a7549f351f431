#pragma once
// Base of every component whose state survives a save. Each names its own
// section of an entity's package and fills it on demand; the factory moves
// sections in and out of packages and tells each component, once the entity
// is complete, whether saved data was found. The DoEZ families keep single
// typed values as text in a child "EZNode" of a section.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefinedComponent.h"

class NSerialDataPackage;

class NSerialComponent : public NDefinedComponent {
  NRTTI_DECLARE(NSerialComponent, NDefinedComponent)

 public:
  NSerialComponent();
  ~NSerialComponent() override;

  // Runs once the entity is completely built; loaded is true when the live
  // set held a package for its GUID. Overrides call the base first.
  virtual void PostLoad(NHandle parent, bool loaded);
  // True when the owner's GUID component holds guid.
  virtual bool HasGUID(unsigned int guid);
  // The name of this component's section in a package.
  virtual NHashedString GetSerialDataTag() = 0;
  // Writes the component's state into its section.
  virtual void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) = 0;

  // Writes this component's section into the package; a section left with
  // neither keys nor children is removed.
  void SaveToSerialData(NSerialDataPackage& package);
  // Applies this component's section (an empty node when the package has
  // none) through ApplyDefinitionData with fromSave true.
  void LoadFromSerialData(NSerialDataPackage const& package);

  // One value under key in the "EZNode" child of node, replacing an earlier
  // one. Floats keep nine significant digits so they survive any number of
  // save and load cycles.
  void DoEZSave(NDefFileNode& node, NHashedString key, int value);
  void DoEZSave(NDefFileNode& node, NHashedString key, float value);
  void DoEZSave(NDefFileNode& node, NHashedString key, bool value);
  void DoEZSave(NDefFileNode& node, NHashedString key, NHashedString value);
  void DoEZSave(NDefFileNode& node, NHashedString key, NString const& value);
  // Keeps a literal text from choosing the bool overload.
  void DoEZSave(NDefFileNode& node, NHashedString key, const char* value);
  void DoEZSave(NDefFileNode& node, NHashedString key, NVec2 const& value);
  void DoEZSave(NDefFileNode& node, NHashedString key, NVec3 const& value);
  void DoEZSave(NDefFileNode& node, NHashedString key, NVec4 const& value);
  // A handle is kept as its target's GUID ("%08x"), or the GUID reserved for
  // its key, or "ffffffff".
  void DoEZSave(NDefFileNode& node, NHashedString key, NHandle value);

  // True, with out assigned, when node's "EZNode" holds key; otherwise false
  // and out unchanged.
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, int& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, float& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, bool& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NHashedString& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NString& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NVec2& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NVec3& out);
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NVec4& out);
  // Re-links a saved GUID: the listed entity holding it, else the key
  // reserved for it (which the entity claims when it is built). "ffffffff"
  // leaves out unchanged.
  bool DoEZLoad(NDefFileNode const& node, NHashedString key, NHandle& out);

  // A list of handles: its count under countKey, then one key per entry
  // named by itemFormat (a printf form taking the index from 0).
  void DoEZSaveHandleList(NDefFileNode& node, NHashedString countKey, const char* itemFormat,
                          NUtilVector<NHandle> const& list);
  // Reads such a list into list when the count is above 0; otherwise list
  // stays as it was. The count is never trusted beyond the keys present.
  void DoEZLoadHandleList(NDefFileNode const& node, NHashedString countKey, const char* itemFormat,
                          NUtilVector<NHandle>& list);

 private:
  static void StoreEZText(NDefFileNode& node, NHashedString key, const char* text);
  // The text under key, or null when the "EZNode" or the key is missing.
  static const NString* FindEZText(NDefFileNode const& node, NHashedString key);
};
