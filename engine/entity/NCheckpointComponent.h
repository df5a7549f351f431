#pragma once
// Marks an entity as a checkpoint. Reaching it hands the event, with the hint
// text from the definition, to the game's checkpoint hook; what a checkpoint
// does is the game's to decide. The hint is not saved: it comes from the
// definition on every build.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialComponent.h"

class NCheckpointComponent : public NSerialComponent {
  NRTTI_DECLARE(NCheckpointComponent, NSerialComponent)

 public:
  NCheckpointComponent();
  ~NCheckpointComponent() override;

  // "Hint" replaces the hint; without it the hint stays as it was.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Calls the game's checkpoint hook with this component's own handle (not
  // its entity's), other and the hint. Every call reaches the hook.
  void DoCheckpointWith(NHandle other);
  NHashedString GetSerialDataTag() override;
  // Writes nothing: a checkpoint has no state of its own to keep.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NString hint;
};
