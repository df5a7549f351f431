// The game's sounds on an audio manager with a recording device: the menu
// sound and the synthesizer made at start-up, each given back once however
// often start-up and release run, and quitting releasing the synthesizer
// before any entity goes.
#include <gtest/gtest.h>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundGroup.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/entity/NEntity.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::Alive;
using frame_test::H;

// Notes whether the synthesizer was still loaded when the game ended.
class AudioGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  void EndGame(bool destroyPlayer) override {
    ++ends;
    synthLoadedAtEnd = NAudioMgr::Instance && NAudioMgr::Instance->GetSound(H("MultiSynth"));
    VorlikGame::EndGame(destroyPlayer);
  }
  int ends = 0;
  bool synthLoadedAtEnd = true;
};

class VorlikGameAudio : public audio_test::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  void TearDown() override {
    game.DeleteAudioAssets();
    NConfigFile::DestroyInstance();
    NCore::WantsToQuit = false;
    NCore::Instance = previous;
    AudioTest::TearDown();
  }
  void WriteMenuSound() {
    Write("menu.wav", Wave(1, 16, 44100, audio_test::Samples16(audio_test::DistinctSamples(400))));
  }
  static NAudioInterface* Sound(const char* name) { return NAudioMgr::GetInstance()->GetSound(H(name)); }
  static bool Started(NStreamingAudio* stream) {
    for (const MusicMsgWrapper& m : stream->Messages)
      if (m.MsgType == MM_Play && m.MsgValue == 1) return true;
    return false;
  }

  AudioGame game;
  NCore* previous = nullptr;
};

TEST_F(VorlikGameAudio, StartUpLoadsTheMenuSoundAndStartsTheLoopingSynthesizerEachOnce) {
  WriteMenuSound();
  NAudioMgr* audio = NAudioMgr::GetInstance();
  // A second start-up gives the first one's references back.
  game.CreateAudioAssets();
  game.CreateAudioAssets();

  NAudioInterface* boop = Sound("Boop");
  ASSERT_NE(boop, nullptr);
  ASSERT_NE(boop->Group, nullptr);
  EXPECT_EQ(boop->Group, audio->GetSoundGroup(game.GetAudioGroupSFX()));
  ASSERT_NE(game.SynthSound, nullptr);
  EXPECT_EQ(game.SynthSound, Sound("MultiSynth"));
  EXPECT_EQ(game.SynthSound->Group, nullptr);
  auto* synth = dynamic_cast<NStreamingAudio_NMS*>(game.SynthSound->GetStreamingSound());
  ASSERT_NE(synth, nullptr);
  EXPECT_TRUE(Started(synth));

  game.DeleteAudioAssets();
  EXPECT_EQ(Sound("Boop"), nullptr);
  EXPECT_EQ(Sound("MultiSynth"), nullptr);
  EXPECT_EQ(game.SynthSound, nullptr);
  // Nothing left to give back.
  game.DeleteAudioAssets();
  EXPECT_EQ(audio->Sounds.size(), 0u);
}

TEST_F(VorlikGameAudio, AMissingMenuSoundLeavesTheSynthesizerPlaying) {
  NAudioMgr::GetInstance();
  game.CreateAudioAssets();
  EXPECT_EQ(Sound("Boop"), nullptr);
  ASSERT_NE(game.SynthSound, nullptr);
  EXPECT_TRUE(Started(game.SynthSound->GetStreamingSound()));
}

TEST_F(VorlikGameAudio, WithoutAnAudioManagerNothingIsMadeAndNoneIsStarted) {
  WriteMenuSound();
  game.CreateAudioAssets();
  game.DeleteAudioAssets();
  game.QuitGame();
  EXPECT_EQ(game.SynthSound, nullptr);
  EXPECT_EQ(NAudioMgr::Instance, nullptr);
}

TEST_F(VorlikGameAudio, QuittingGivesTheSynthesizerBackBeforeThePlayerGoesAndReleaseAfterIsHarmless) {
  WriteMenuSound();
  NAudioMgr::GetInstance();
  game.CreateAudioAssets();
  NEntity* player = new NEntity;
  const NHandle playerHandle = player->GetHandle();
  game.PlayerEntity = player;

  game.QuitGame();
  EXPECT_EQ(game.ends, 1);
  EXPECT_FALSE(game.synthLoadedAtEnd);
  EXPECT_EQ(Sound("MultiSynth"), nullptr);
  EXPECT_EQ(game.SynthSound, nullptr);
  EXPECT_FALSE(Alive(playerHandle));
  EXPECT_EQ(game.PlayerEntity, nullptr);
  EXPECT_TRUE(NCore::WantsToQuit);

  // The frames after it leave the music alone, and shut-down's release
  // finds only the menu sound to give back.
  game.engineDelta = 0.2f;
  game.update_engine();
  game.DeleteAssets();
  EXPECT_EQ(Sound("Boop"), nullptr);
  EXPECT_EQ(NAudioMgr::GetInstance()->Sounds.size(), 0u);
}

}  // namespace
