#include "game/frame/VorlikFrameRules.h"

float VorlikMusicDucking::VolumeForOpacity(float backdropOpacity) { return 1.0f - 0.65f * backdropOpacity; }

bool VorlikMusicDucking::Update(float frameDelta, float backdropOpacity, bool haveMusic, float& volume) {
  NextSynthVolumeUpdateTime -= frameDelta;
  if (NextSynthVolumeUpdateTime > 0.0f) return false;
  // A fixed period: a long frame's overshoot is not carried over.
  NextSynthVolumeUpdateTime = 0.1f;
  if (!haveMusic) return false;
  const float v = VolumeForOpacity(backdropOpacity);
  // Written so that a NaN on either side counts as a change.
  if (v == PrevVolume) return false;
  PrevVolume = v;
  volume = v;
  return true;
}

float VorlikWatermarkScale(int32_t screenHeight) { return static_cast<float>(screenHeight) / 720.0f * 0.55f; }
