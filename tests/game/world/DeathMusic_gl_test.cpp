// The music around the player's death in the shipped campaign, with the
// game's own synthesizer on SDL's audio (the dummy driver does): the sample
// caves' first room plays its tune; a deadly tile's kill silences it and
// plays the death fanfare once, and the room tune does not come back while
// the player lies dying.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/gameplay/NHealthComponent.h"
#include "game/player/Player.h"
#include "game/sequences/SequenceComponents.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/world/CampaignRunStage.h"

namespace {

using namespace campaign_run;

class DeathMusic : public CampaignRun {
 protected:
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    SequenceComponents::Register();
    // No sound card is needed: the synthesizer plays into SDL's dummy device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    NAudioMgr* audio = NAudioMgr::GetInstance();
    NUtilVector<NHashedString> warnings;
    audio->init(nullptr, warnings);
    ASSERT_NE(audio->DeviceID, 0u) << SDL_GetError();
    audio->postinit();
    // The game's own start: the synthesizer loaded and running.
    game.CreateAudioAssets();
    ASSERT_NE(game.GetSynth(), nullptr);
  }
  void TearDown() override {
    if (started) {
      game.DeleteAudioAssets();
      NAudioMgr::DestroyInstance();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      SequenceComponents::Withdraw();
    }
    CampaignRun::TearDown();
  }

  const NM2Tune_Playing* Playing(const char* name) {
    game.GetSynth()->GetTunesPlaying(playing);
    for (const NM2Tune_Playing& tune : playing)
      if (tune.Name == H(name)) return &tune;
    return nullptr;
  }

  NUtilVector<NM2Tune_Playing> playing;
};

TEST_F(DeathMusic, ADeathStopsTheRoomTuneForGoodAndPlaysTheFanfare) {
  Player* player = Cast<Player>(Enter("Sample", POINT(0, 0), nullptr));
  ASSERT_NE(player, nullptr);
  BGMusicComponent* music = player->GetComponent<BGMusicComponent>();
  ASSERT_NE(music, nullptr);
  ASSERT_STREQ(music->BGMusic.text, "caves.nm2");
  // The change delay runs out in the render tick and the room tune starts.
  music->TickCommitBGMusicChange(BGMusicComponent::kChangeDelay + 0.05f);
  ASSERT_NE(Playing("BGMusicTune"), nullptr);

  player->Die(NHandle(), H("InstaKill"));
  ASSERT_EQ(player->GetComponent<NHealthComponent>()->Health, 0);
  EXPECT_EQ(Playing("BGMusicTune"), nullptr);
  const NM2Tune_Playing* fanfare = Playing("DeathFanfareTune");
  ASSERT_NE(fanfare, nullptr) << "no death fanfare";
  // The shipped fanfare, once, at the music's volume.
  const NString file = game.ResolveSource(NString("sickle.nm2"));
  ASSERT_GT(file.length, 0) << "sickle.nm2 is not in the data";
  const NM2Tune sickle(file.text);
  ASSERT_GT(sickle.Rows.size(), 1u);
  EXPECT_EQ(fanfare->Tune.Rows.size(), sickle.Rows.size());
  EXPECT_FALSE(fanfare->Tune.bLoop);
  EXPECT_EQ(fanfare->Usage, NMSTU_Music);

  // Auto-play is off and both tunes are cleared: however long the player
  // lies dying, the room tune stays off.
  EXPECT_FALSE(music->AutoPlay);
  EXPECT_EQ(music->GetPlayingTune().length, 0);
  for (int i = 0; i < 10; ++i) music->TickCommitBGMusicChange(0.1f);
  EXPECT_EQ(Playing("BGMusicTune"), nullptr);
  // Killed again before the body is gone: still one fanfare.
  player->Die(NHandle(), H("InstaKill"));
  int fanfares = 0;
  game.GetSynth()->GetTunesPlaying(playing);
  for (const NM2Tune_Playing& tune : playing) fanfares += tune.Name == H("DeathFanfareTune");
  EXPECT_EQ(fanfares, 1);
}

}  // namespace
