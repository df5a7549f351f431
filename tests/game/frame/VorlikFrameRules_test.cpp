#include "game/frame/VorlikFrameRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One engine frame fed to the ducking and what the music should get.
struct Frame {
  float delta;
  float opacity;
  bool music;
  bool sets;
  float volume;  // checked only when the frame sets it
};

void RunFrames(VorlikMusicDucking& ducking, const Frame* frames, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Frame& f = frames[i];
    SCOPED_TRACE("frame " + std::to_string(i));
    float volume = -1.0f;
    const bool sets = ducking.Update(f.delta, f.opacity, f.music, volume);
    EXPECT_EQ(sets, f.sets);
    if (f.sets) {
      EXPECT_FLOAT_EQ(volume, f.volume);
    } else {
      EXPECT_EQ(volume, -1.0f);  // untouched when nothing is sent
    }
  }
}

TEST(VorlikMusicDucking, FirstFrameSetsTheVolumeOfTheBackdropOpacity) {
  struct Case { float opacity; float volume; };
  const Case kCases[] = {{0.0f, 1.0f}, {1.0f, 0.35f}, {0.5f, 0.675f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.opacity);
    VorlikMusicDucking ducking;
    float volume = -1.0f;
    EXPECT_TRUE(ducking.Update(1.0f / 60.0f, c.opacity, true, volume));
    EXPECT_FLOAT_EQ(volume, c.volume);
  }
}

TEST(VorlikMusicDucking, FollowsAFadeInTenthOfASecondSteps) {
  const Frame kFrames[] = {
      {0.05f, 0.0f, true, true, 1.0f},    // first frame: set at once
      {0.05f, 1.0f, true, false, 0.0f},   // 0.05 s left: not yet
      {0.05f, 1.0f, true, true, 0.35f},   // period reached exactly
      {0.25f, 1.0f, true, false, 0.0f},   // due, but unchanged
      {0.05f, 0.0f, true, false, 0.0f},   // the long frame's overshoot is not carried
      {0.05f, 0.0f, true, true, 1.0f},
  };
  VorlikMusicDucking ducking;
  RunFrames(ducking, kFrames, std::size(kFrames));
}

TEST(VorlikMusicDucking, ConstantOpacitySetsTheVolumeOnce) {
  VorlikMusicDucking ducking;
  int sets = 0;
  float volume = 0.0f;
  for (int frame = 0; frame < 600; ++frame) sets += ducking.Update(1.0f / 60.0f, 0.4f, true, volume) ? 1 : 0;
  EXPECT_EQ(sets, 1);
  EXPECT_FLOAT_EQ(volume, 0.74f);
}

TEST(VorlikMusicDucking, NaNCountsAsAChange) {
  const Frame kFrames[] = {
      {0.1f, kNaN, true, true, kNaN},
      {0.1f, kNaN, true, true, kNaN},  // NaN never equals the last NaN
      {0.1f, 0.0f, true, true, 1.0f},  // nor does a number equal it
      {0.1f, 0.0f, true, false, 0.0f},
  };
  VorlikMusicDucking ducking;
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    float volume = -1.0f;
    EXPECT_EQ(ducking.Update(kFrames[i].delta, kFrames[i].opacity, true, volume), kFrames[i].sets);
    if (kFrames[i].sets) {
      EXPECT_EQ(std::isnan(volume), std::isnan(kFrames[i].volume));
    }
  }
}

TEST(VorlikMusicDucking, WithoutMusicOnlyTheTimerRuns) {
  const Frame kFrames[] = {
      {0.05f, 1.0f, false, false, 0.0f},  // due, no music: timer restarts
      {0.05f, 1.0f, true, false, 0.0f},   // music now, but 0.05 s left
      {0.05f, 1.0f, true, true, 0.35f},   // nothing was sent before
  };
  VorlikMusicDucking ducking;
  RunFrames(ducking, kFrames, std::size(kFrames));
}

TEST(VorlikWatermarkScale, GrowsWithTheScreenHeight) {
  struct Case { int32_t height; float scale; };
  const Case kCases[] = {{720, 0.55f}, {1080, 0.825f}, {360, 0.275f}, {1440, 1.1f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.height);
    EXPECT_FLOAT_EQ(VorlikWatermarkScale(c.height), c.scale);
  }
}

}  // namespace
