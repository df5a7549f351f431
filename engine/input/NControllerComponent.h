#pragma once
// What actors ask instead of reading controls: the controller component of
// their entity, by group and control name. The player's answers come from
// the control configuration (nothing while the game is paused); the AI's are
// always false and 0, so one definition serves an entity driven by code.
// Neither keeps state: a save holds only the component's existence.

#include "engine/core/NHashedString.h"
#include "engine/entity/NSerialComponent.h"

class NControllerComponent : public NSerialComponent {
  NRTTI_DECLARE(NControllerComponent, NSerialComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override = 0;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override = 0;

  virtual float GetValue(NHashedString group, NHashedString control) = 0;
  virtual bool IsDownEdge(NHashedString group, NHashedString control) = 0;
  virtual bool IsUpEdge(NHashedString group, NHashedString control) = 0;
  virtual bool IsDown(NHashedString group, NHashedString control) = 0;
  virtual bool IsUp(NHashedString group, NHashedString control) = 0;
  virtual bool IsRepeating(NHashedString group, NHashedString control) = 0;
};

class NPlayerControllerComponent : public NControllerComponent {
  NRTTI_DECLARE(NPlayerControllerComponent, NControllerComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The control configuration's answers at the threshold 0.5.
  float GetValue(NHashedString group, NHashedString control) override;
  bool IsDownEdge(NHashedString group, NHashedString control) override;
  bool IsUpEdge(NHashedString group, NHashedString control) override;
  bool IsDown(NHashedString group, NHashedString control) override;
  bool IsUp(NHashedString group, NHashedString control) override;
  bool IsRepeating(NHashedString group, NHashedString control) override;

  // The game object's paused state.
  static bool GamePaused();
};

class NAIControllerComponent : public NControllerComponent {
  NRTTI_DECLARE(NAIControllerComponent, NControllerComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  float GetValue(NHashedString, NHashedString) override { return 0.0f; }
  bool IsDownEdge(NHashedString, NHashedString) override { return false; }
  bool IsUpEdge(NHashedString, NHashedString) override { return false; }
  bool IsDown(NHashedString, NHashedString) override { return false; }
  bool IsUp(NHashedString, NHashedString) override { return false; }
  bool IsRepeating(NHashedString, NHashedString) override { return false; }
};
