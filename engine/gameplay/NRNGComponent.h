#pragma once
// Named random streams of one entity, each its own MT19937 generator seeded
// by definition: a fixed value, the game's fixed-time seed, the entity's GUID
// or both combined. The exact place of every stream is saved with the
// entity, so that a rebuilt entity continues each declared stream where it
// stood, as long as the stream's seed still computes to the saved one. A
// name never declared gets a stream seeded with 0 on its first use.
//
// The component loads and finishes before the entity's other components
// (priority -100), so they may draw in their own post-load.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NMersenne.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

enum RandomSeed : int32_t {
  RS_None = 0,
  RS_Value = 1,
  RS_Time = 2,
  RS_GUID = 3,
  RS_TimeGUID = 4,
};

struct LiveTwister {
  // Owned by the component.
  NMersenne* Twister = nullptr;
  // How the stream was last seeded.
  RandomSeed SeedType = RS_None;
};

// A stream declared by the definition and not yet restored from save data.
struct SeedDatum {
  NHashedString Name;
  RandomSeed SeedType = RS_None;
  // The seed of RS_Value; 0 for the other types.
  uint32_t Value = 0;
};

class NRNGComponent : public NSerialComponent {
  NRTTI_DECLARE(NRNGComponent, NSerialComponent)

 public:
  // Saved streams restored from more regenerations than this (over 40
  // million draws since their seeding) start afresh instead: restoring them
  // would hold the game for seconds, and no stream of a level draws so many.
  static constexpr int32_t kMaxRestoredSets = 1 << 16;

  NRNGComponent();
  // Deletes every stream's generator.
  ~NRNGComponent() override;
  NRNGComponent(const NRNGComponent&) = delete;
  NRNGComponent& operator=(const NRNGComponent&) = delete;

  // The stream of that name, made (seeded with 0) when missing.
  LiveTwister* GetRNG(NHashedString name);

  // Draws; each takes the next output of the named stream.
  // [0, 1]. Virtual, so that a stand-in stream can script the draws that
  // weighted choices see.
  virtual float GetFloat_1Inc(NHashedString const& name);
  // [0, 1) before rounding
  float GetFloat_1Exc(NHashedString const& name);
  // (0, 1]
  float GetFloat_0Exc(NHashedString const& name);
  // (0, 1) before rounding
  float GetFloat_01Exc(NHashedString const& name);
  // b plus a uniform whole number from 0 to n - 1 (n > 0); b for n = 0, and
  // b - (|n| - 1) to b for a negative n. Always takes one draw.
  int GetInt(int n, int b, NHashedString const& name);
  // A normal deviate by the polar method, from pairs of [0, 1] draws.
  float GetNormal(float mean, float sigma, NHashedString const& name);
  // A unit vector uniform over the sphere, from two [0, 1] draws.
  NVec3 GetVector(NHashedString const& name);

  // Makes the stream when missing, records the type and reseeds it with
  // the seed the type yields now.
  void SeedRNG(NHashedString name, RandomSeed type, unsigned int value);
  // The value for RS_Value, the game's fixed-time seed for RS_Time, the
  // owner's GUID for RS_GUID (0 without one), the two XORed for RS_TimeGUID
  // (the time seed alone without a GUID); 0 for anything else.
  unsigned int GetSeedForType(RandomSeed type, unsigned int value);

  // "Rand" children with a "Seed": "file" or "init" restore a pending
  // stream from "INIT_Seed", "INIT_Sets" and "INIT_Index" when its seed
  // still computes to INIT_Seed; anything else declares a stream ("time",
  // "guid", "timeguid", "guidtime", or a hexadecimal value).
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Seeds every stream still pending, afresh.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // One "Rand" child per stream in name order, when the owner has a GUID.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  NUtilMap<LiveTwister, NHashedString> Streams;
  NUtilVector<SeedDatum> PendingSeeds;

 private:
  // The generator of the named stream, made when missing.
  NMersenne& Twister(NHashedString const& name);
  // Restores one saved "Rand" child onto its pending declaration.
  void RestoreStream(NDefFileNode const& rand, NHashedString name);
};
