// "playsound jump" heard through SDL's disk driver: the action resolves the
// shipped tune, hands it to the game's synthesizer stream as a sound effect,
// and the capture holds the tune as the synthesizer renders it, at the
// sound volume.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using game_test::QuietGame;

class ActionHeard : public logic_test::LogicTest {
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
    NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
  }
  void TearDown() override {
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
  NUtilVector<NHashedString> warnings_;
};

TEST_F(ActionHeard, PlaysoundJumpIsCapturedAsTheSynthesizerRendersTheTune) {
  NAudioMgr* audio = NAudioMgr::GetInstance();
  audio->init(nullptr, warnings_);
  ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
  audio->postinit();  // the music thread starts serving streams
  NAudioInterface* sound = audio->LoadSound(nullptr, NHashedString("MultiSynth"), gNullStr, true);
  ASSERT_NE(sound, nullptr);
  auto* synth = dynamic_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound());
  ASSERT_NE(synth, nullptr);
  synth->Play(true);
  game_.SynthSound = sound;

  NEntity owner;
  NLogicCore::Action(NString("playsound jump"), owner.GetHandle(), owner.GetHandle());
  // Until the stream has played the tune to its end, then a little more.
  const Uint64 deadline = SDL_GetTicks64() + 30000;
  auto jumpFinished = [&] {
    NUtilVector<NM2Tune_Playing> playing;
    synth->GetTunesPlaying(playing);
    for (unsigned i = 0; i < playing.size(); ++i)
      if (playing[i].Tune.Rows.size() > 1 && !playing[i].bFinished) return false;
    return true;
  };
  while (!jumpFinished()) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the stream never played the tune out";
    std::this_thread::yield();
  }
  const Uint64 tail = SDL_GetTicks64() + 200;
  while (SDL_GetTicks64() < tail) std::this_thread::yield();
  game_.SynthSound = nullptr;
  NAudioMgr::DestroyInstance();  // closes the device and its file

  const trov_test::Bytes raw = trov_test::ReadFileBytes(capture_);
  const std::vector<int16_t> left = trov_test::Channel16(raw, 0, 4);
  const NM2Tune jump("jump.nm2");  // as the data build wrote it
  ASSERT_GT(jump.Rows.size(), 1u);
  const size_t length = size_t(double(jump.Rows.size()) * NStreamingAudio_NMS::kRowSeconds * 44100.0);
  const std::vector<int16_t> reference = synth_test::OnePass({jump}, length, ~0u, 0.7f);

  // Where the capture matches the rendered tune best, by normalised correlation.
  double best = -2.0;
  size_t at = 0;
  for (size_t o = 0; o + length <= left.size(); o += 1) {
    double sum = 0, ce = 0, re = 0;
    for (size_t k = 0; k < length; k += 4) {
      sum += double(left[o + k]) * reference[k];
      ce += double(left[o + k]) * left[o + k];
      re += double(reference[k]) * reference[k];
    }
    if (ce == 0 || re == 0) continue;
    const double c = sum / std::sqrt(ce * re);
    if (c > best) {
      best = c;
      at = o;
    }
  }
  size_t loud = 0;
  for (int16_t v : left) loud += v != 0 && v != -1;
  // A loaded machine may drop a block of the stream; the tune still stands out.
  ASSERT_GT(best, 0.8) << "the tune is not in the capture (best match at " << at << "; " << left.size()
                        << " frames captured, " << loud << " not silent, " << reference.size() << " expected)";
  double capturedEnergy = 0, referenceEnergy = 0;
  for (size_t k = 0; k < length; ++k) {
    capturedEnergy += double(left[at + k]) * left[at + k];
    referenceEnergy += double(reference[k]) * reference[k];
  }
  // At the sound volume of a sound effect (0.7), not the music's (1 / 0.7 louder).
  EXPECT_NEAR(std::sqrt(capturedEnergy / referenceEnergy), 1.0, 0.2);
}

}  // namespace
