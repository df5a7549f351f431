#pragma once
// A loot table: opportunities of weighted rolls. A drop picks one roll of
// every opportunity and spawns what it names, scattered around the drop
// point and launched. Every random number comes from one named stream of
// the entity's random-number component, so drops replay with the stream.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

struct LootRoll {
  // Definition name without ".ndd"; empty spawns nothing.
  NString drop;
  float weight = 1.0f;
};

struct LootOpportunity {
  NUtilVector<LootRoll> rolls;
};

class LootComponent : public NSerialComponent {
  NRTTI_DECLARE(LootComponent, NSerialComponent)

 public:
  LootComponent();
  ~LootComponent() override;

  // "RNG", the "Opportunity" children (appended), then "AttPoint", "Radius",
  // "VelX", "VelY", "VelXRange", "VelYRange", each only when present.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the table always comes from the definition.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // One roll of every opportunity, at point or, without one, at the
  // entity's attachment point or position.
  void DropLoot(NVec2* point);
  // Builds, places and launches one loot entity; the entity, or null.
  NEntity* SpawnEntity(NString const& drop, NVec2 const& point);

  // The roll whose share of [0, total) holds r, or -1. Negative weights
  // count as 0.
  static int ChooseRoll(LootOpportunity const& opportunity, float r);
  static float TotalWeight(LootOpportunity const& opportunity);

  NUtilVector<LootOpportunity> Opportunities;
  NHashedString RNG;
  NHashedString AttPoint;
  float Radius = 0.0f;
  float VelX = 0.0f;
  float VelY = -200.0f;
  float VelXRange = 0.0f;
  float VelYRange = 0.0f;
};
