#pragma once
// A smooth, endlessly varying 2D displacement of about unit size (camera
// sway). Several read heads ("taps") run round a loop of control points at
// speeds in a fixed ratio; each follows a cubic curve through the points and
// their values are summed with falling weights. Advances as an engine
// tickable, once per frame.

#include <cstdint>

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NMersenne.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NTickable.h"

struct NWanderTap {
  // The control point most recently passed, 0 .. NumPoints - 1.
  int32_t Index = 0;
  // Fraction of the way to the next point, in [0, 1).
  float Phase = 0.0f;
};

struct NWanderParams {
  int32_t NumPoints = 32;
  int32_t NumTaps = 3;
  float TapRatio = 0.618034f;
  float Speed = 1.0f;
  float Normalizer = 0.5f;
};

class NWander : public NTickableEngine {
 public:
  // Init refuses more than these: no sway needs them, and they bound the work.
  static constexpr int32_t kMaxPoints = 4096;
  static constexpr int32_t kMaxTaps = 16;
  // Fewer points can never pass the spread test.
  static constexpr int32_t kMinRandomPoints = 4;
  // Random point sets drawn in all by one Init before it gives up.
  static constexpr int32_t kMaxPointDraws = 2 * 1024 * 1024;

  NWander();
  ~NWander() override;

  // Three taps over the 32 built-in control points, random tap starts.
  void InitDefault();
  // Random control points, spread round the unit disc and centred. Refuses
  // (logs, changes nothing, answers false) parameters that cannot work or
  // that find no acceptable set within the draw budget.
  bool Init(const NWanderParams& params);
  // Every tap to a random point and phase.
  void RandomizeTaps();

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float /*delta*/, unsigned char /*mask*/) override {}

  NVec2 GetWander() const;

  float TimeScale = 1.0f;
  int32_t NumPoints = 32;
  int32_t NumTaps = 3;
  float TapRatio = 0.618034f;
  float Speed = 1.0f;
  float Normalizer = 1.0f;
  NUtilVector<NVec2> Points;
  NUtilVector<NWanderTap> Taps;
  // Private so that set-up leaves everyone else's random numbers alone;
  // seeded from the clock, reseeded by tests.
  NMersenne Random;

 private:
  // A random 31-bit value, the range the set-up's arithmetic expects.
  uint32_t NextRandom31() { return Random.Extract() >> 1; }
};
