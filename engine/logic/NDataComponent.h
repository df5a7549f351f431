#pragma once
// An entity's named variables: GenericData values by interned name, declared
// by the "Datum" children of a "Data" definition node, changed by actions and
// by code that reads and writes them directly, and kept in saved games.
//
// Every operation first offers itself to the handler functions registered for
// it (only while DelegateTarget finds an object); a true answer means the
// handler did the work and the map is left alone. Every successful change
// ends with the write notifications.

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/logic/GenericData.h"

class NEntity;

class NDataComponent : public NSerialComponent {
  NRTTI_DECLARE(NDataComponent, NSerialComponent)

 public:
  using HasValueDelegate = NDelegate<bool, NHandle, NHashedString>;
  using GetValueDelegate = NDelegate<bool, NHandle, NHashedString, GenericData&>;
  using ChangeValueDelegate = NDelegate<bool, NHandle, NHashedString, const GenericData&>;
  using WriteNotification = NDelegate<VOID_TYPE, NEntity*, NHashedString>;

  NDataComponent();
  ~NDataComponent() override;

  // Reads the "Datum" children (keys "Name", "Type", "Value"); the same path
  // reads saved data back, so saved values override the definition's.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // One "Datum" per variable in name-id order.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  bool HasValue(NHashedString name);
  // False, with out untouched, for an absent variable.
  bool GetValue(NHashedString name, GenericData& out);
  // Changes only a variable that exists (or that a handler answers for);
  // false, with nothing stored, otherwise. The variable becomes the whole
  // result, type included.
  bool SetValue(NHashedString name, const GenericData& value);
  bool IncValue(NHashedString name, const GenericData& value);
  bool DecValue(NHashedString name, const GenericData& value);
  bool MinValue(NHashedString name, const GenericData& value);
  bool MaxValue(NHashedString name, const GenericData& value);
  bool MulValue(NHashedString name, const GenericData& value);
  bool DivValue(NHashedString name, const GenericData& value);
  // Adds the variable with type None when it is absent; no notification.
  void CreateMappedValue(NHashedString name);
  // Calls every write notification with (owner, name).
  void TryWriteCallback(NHashedString name);
  // "DEBUG: [0x<guid> ]<name> <value>" for a variable that exists, written to
  // the log; an empty text when the variable is absent.
  NString DebugOut(NHashedString name);

  HasValueDelegate HasValueDelegates;
  GetValueDelegate GetValueDelegates;
  ChangeValueDelegate SetValueDelegates;
  ChangeValueDelegate IncValueDelegates;
  ChangeValueDelegate DecValueDelegates;
  ChangeValueDelegate MinValueDelegates;
  ChangeValueDelegate MaxValueDelegates;
  ChangeValueDelegate MulValueDelegates;
  ChangeValueDelegate DivValueDelegates;
  WriteNotification WriteCallbacks;
  NUtilMap<GenericData, NHashedString> Variables;
  // The object the handlers answer for; null at construction, which keeps
  // every handler list out of the way.
  NHandle DelegateTarget;

 private:
  bool DelegatesApply(bool listEmpty) const;
  // Shared shape of the six arithmetic operations.
  bool ChangeValue(NHashedString name, const GenericData& value, const ChangeValueDelegate& delegates,
                   GenericData (GenericData::*op)(const GenericData&) const);
};
