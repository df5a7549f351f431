// The room music heard through SDL's disk driver: the sample map's first
// room plays the caves' tune; walking down into the second room silences it
// at once and, about 0.35 s later, the capture holds the cellar's tune. The
// player's music countdown runs on the frame time the render tick would
// hand it, taken from the clock while the device plays in real time.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/NAudioDevice.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NEntity.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/game/QuietGame.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using game_test::QuietGame;

constexpr double kRate = 44100.0;

NEntity* BuildNothing(NHashedString, NHandle, unsigned int) { return nullptr; }

class RoomMusicHeard : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ = folder_.root() + "/capture.raw";
    ASSERT_TRUE(trov_test::OpenDiskAudio(capture_, false)) << SDL_GetError();
    NAudioDevice::Reset();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    gTimer->init();
    gTimer->update();
    NAudioServices::Install();
    previous_ = NCore::Instance;
    NCore::Instance = &game_;
    previousBuild_ = VorlikGame::BuildPendingEntity;
    VorlikGame::BuildPendingEntity = &BuildNothing;
  }
  void TearDown() override {
    VorlikGame::BuildPendingEntity = previousBuild_;
    game_.PlayerEntity = nullptr;
    game_.SynthSound = nullptr;
    NAudioMgr::DestroyInstance();
    NAudioServices::Uninstall();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NCore::Instance = previous_;
  }

  trov_test::TempUserFolder folder_;
  std::string capture_;
  QuietGame game_;
  NCore* previous_ = nullptr;
  NEntity* (*previousBuild_)(NHashedString, NHandle, unsigned int) = nullptr;
  NUtilVector<NHashedString> warnings_;
};

// The normalised correlation of the capture at `at` with the reference.
double Match(const std::vector<int16_t>& capture, size_t at, const std::vector<int16_t>& reference) {
  double sum = 0, ce = 0, re = 0;
  for (size_t k = 0; k < reference.size() && at + k < capture.size(); k += 2) {
    sum += double(capture[at + k]) * reference[k];
    ce += double(capture[at + k]) * capture[at + k];
    re += double(reference[k]) * reference[k];
  }
  return ce == 0 || re == 0 ? 0.0 : sum / std::sqrt(ce * re);
}

// The first sample from `from` on that starts a stretch of `length` samples
// without sound (all within 2 of each other), or the capture's size.
size_t SilenceFrom(const std::vector<int16_t>& capture, size_t from, size_t length) {
  size_t start = from;
  int lo = 0, hi = 0;
  for (size_t i = from; i < capture.size(); ++i) {
    if (i == start) lo = hi = capture[i];
    lo = std::min(lo, int(capture[i]));
    hi = std::max(hi, int(capture[i]));
    if (hi - lo > 2) {
      start = i + 1;
      continue;
    }
    if (i + 1 - start >= length) return start;
  }
  return capture.size();
}

TEST_F(RoomMusicHeard, WalkingIntoTheSecondRoomChangesTheCapturedTuneAboutAThirdOfASecondLater) {
  NAudioMgr* audio = NAudioMgr::GetInstance();
  audio->init(nullptr, warnings_);
  ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
  audio->postinit();
  const double pass = double(audio->StreamLength.load() * audio->StreamUpdatePercent.load());
  NAudioInterface* sound = audio->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true);
  ASSERT_NE(sound, nullptr);
  auto* synth = dynamic_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound());
  ASSERT_NE(synth, nullptr);
  synth->Play(true);
  game_.SynthSound = sound;

  // The sample map as the data build wrote it; its regions name the tunes.
  ASSERT_TRUE(game_.World.OpenMapFile("Maps\\Sample.map"));
  NEntity player;
  BGMusicComponent* music = player.AddComponent<BGMusicComponent>();
  game_.PlayerEntity = &player;

  // Render ticks at the pace of the clock, as the frame loop gives them.
  auto playFor = [&](double seconds) {
    const Uint64 start = SDL_GetTicks64();
    Uint64 last = start;
    while (SDL_GetTicks64() - start < Uint64(seconds * 1000.0)) {
      SDL_Delay(4);
      const Uint64 now = SDL_GetTicks64();
      music->TickCommitBGMusicChange(float(now - last) / 1000.0f);
      last = now;
    }
  };
  game_.CompileRoom(POINT(0, 0), false);
  EXPECT_EQ(std::string(music->BGMusic.text), "caves.nm2");
  playFor(1.5);
  // Down the ladder: the next room is a region of its own with its own tune.
  game_.CompileRoom(POINT(0, 1), false);
  EXPECT_EQ(std::string(music->BGMusic.text), "cellar.nm2");
  playFor(1.5);
  game_.SynthSound = nullptr;
  NAudioMgr::DestroyInstance();  // closes the device and its file

  const trov_test::Bytes raw = trov_test::ReadFileBytes(capture_);
  const std::vector<int16_t> left = trov_test::Channel16(raw, 0, 4);
  ASSERT_GT(left.size(), size_t(2.0 * kRate)) << "the device captured too little";

  const NM2Tune caves("caves.nm2"), cellar("cellar.nm2");
  ASSERT_GT(caves.Rows.size(), 1u);
  ASSERT_GT(cellar.Rows.size(), 1u);
  const size_t window = size_t(0.25 * kRate);
  const std::vector<int16_t> cavesStart = synth_test::OnePass({caves}, window, ~0u);
  const std::vector<int16_t> cellarStart = synth_test::OnePass({cellar}, window, ~0u);

  // The caves' tune starts after the first silence; the change silences it
  // for a stretch longer than any rest of the tune, then the cellar's starts.
  const size_t firstQuiet = SilenceFrom(left, 0, size_t(0.1 * kRate));
  size_t cavesAt = firstQuiet;
  while (cavesAt < left.size() && std::abs(left[cavesAt] - left[firstQuiet]) <= 2) ++cavesAt;
  ASSERT_LT(cavesAt, left.size()) << "the caves' tune never played";
  double bestCaves = 0;
  for (size_t o = cavesAt > 256 ? cavesAt - 256 : 0; o < cavesAt + 256; ++o) bestCaves = std::max(bestCaves, Match(left, o, cavesStart));
  EXPECT_GT(bestCaves, 0.8) << "the first tune heard is not the caves' tune";

  const size_t stopped = SilenceFrom(left, cavesAt, size_t(0.15 * kRate));
  ASSERT_LT(stopped, left.size()) << "the caves' tune was never silenced";
  size_t cellarAt = stopped;
  while (cellarAt < left.size() && std::abs(left[cellarAt] - left[stopped]) <= 2) ++cellarAt;
  ASSERT_LT(cellarAt, left.size()) << "no tune followed the change";
  double bestCellar = 0;
  for (size_t o = cellarAt > 256 ? cellarAt - 256 : 0; o < cellarAt + 256; ++o)
    bestCellar = std::max(bestCellar, Match(left, o, cellarStart));
  EXPECT_GT(bestCellar, 0.8) << "the tune after the change is not the cellar's";
  // The silence lasts the change delay. The music thread refills the stream
  // every StreamLength x StreamUpdatePercent (0.125 s) from wherever its
  // write head stands, so the stop and the start each reach the capture at
  // a pass of their own: the gap is the delay give or take one pass.
  const double gap = double(cellarAt - stopped) / kRate;
  EXPECT_NEAR(gap, BGMusicComponent::kChangeDelay, pass + 0.03) << "silence from " << stopped << " to " << cellarAt;
}

}  // namespace
