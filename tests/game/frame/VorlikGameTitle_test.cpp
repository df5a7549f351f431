// The title screen's reset and theme, and a new game's start: what opening
// the title throws away, the theme started once after the other tunes stop,
// and the few things a new game's start changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/NAudioDevice.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/logic/NDataComponent.h"
#include "engine/renderer/NMesh.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/frame/SaveTestSupport.h"
#include "tests/support/TestPaths.h"

using namespace save_game_test;

namespace {

const NHashedString& Theme() {
  static const NHashedString name("TitleThemeTune");
  return name;
}

class TitleTest : public SaveGameTest {
 protected:
  void SetUp() override {
    SaveGameTest::SetUp();
    // A device that opens but plays nothing; the test reads the tune list.
    NAudioDevice::Open = [](const SDL_AudioSpec&) -> uint32_t { return 7; };
    NAudioDevice::Pause = [](uint32_t, int) {};
    NAudioDevice::Close = [](uint32_t) {};
    NAudioMgr::MusicThread = NMusicThreadHooks();
    VELMAudioMixer().Init();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NAudioMgr::GetInstance();
  }
  void TearDown() override {
    game.DeleteAudioAssets();
    NAudioMgr::DestroyInstance();
    NAudioMgr::MusicThread = NMusicThreadHooks();
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NAudioDevice::Reset();
    if (game.GroupManagerEntity) delete game.GroupManagerEntity;
    game.GroupManagerEntity = nullptr;
    SaveGameTest::TearDown();
  }
  NStreamingAudio_NMS* Synth() {
    return game.SynthSound ? dynamic_cast<NStreamingAudio_NMS*>(game.SynthSound->GetStreamingSound()) : nullptr;
  }
  std::vector<std::string> TuneNames() {
    std::vector<std::string> names;
    // The unnamed one is the synthesizer's idle tune.
    for (const NM2Tune_Playing& t : Synth()->Tunes) names.push_back(t.Name == gNullStr ? "idle" : t.Name.getString());
    return names;
  }
};

TEST_F(TitleTest, OpeningTheTitleTwiceStartsTheThemeOnceAfterTheOtherTunesStop) {
  game.CreateAudioAssets();
  ASSERT_NE(Synth(), nullptr);
  Synth()->PlayTune(NM2Tune("jump.nm2"), H("BGMusicTune"), NMSTU_Music);
  Synth()->PlayTune(NM2Tune("jump.nm2"), H("Jump"), NMSTU_Sound);

  game.OnTitleScreenOpened(nullptr);
  EXPECT_EQ(TuneNames(), (std::vector<std::string>{"idle", "TitleThemeTune"}));
  NM2Tune_Playing& theme = Synth()->Tunes[1];
  EXPECT_GT(theme.Tune.Rows.size(), 1u);  // the shipped tune, read as named
  EXPECT_EQ(theme.Usage, NMSTU_Music);
  theme.Row = 300;  // as far as the music thread had played it

  // The second opening stops the room music again but leaves the theme
  // where it is.
  Synth()->PlayTune(NM2Tune("jump.nm2"), H("BGMusicTune"), NMSTU_Music);
  game.OnTitleScreenOpened(nullptr);
  EXPECT_EQ(TuneNames(), (std::vector<std::string>{"idle", "TitleThemeTune"}));
  EXPECT_EQ(Synth()->Tunes[1].Row, 300);

  game.StopTitleTheme();
  EXPECT_FALSE(Synth()->IsTunePlaying(Theme()));
  game.StopTitleTheme();  // not playing: nothing to do
  game.PlayTitleTheme();
  EXPECT_TRUE(Synth()->IsTunePlaying(Theme()));

  // Without a synthesizer both do nothing.
  game.DeleteAudioAssets();
  game.PlayTitleTheme();
  game.StopTitleTheme();
}

TEST_F(TitleTest, AfterTheTitleOpensNothingOfTheGameInProgressIsLeft) {
  FixtureSteps steps(game);
  WorldSmallComponents::Register();
  gNow = 4321;
  GoTo(0);
  game.ProfileName = H("slot2");
  location->RecordDestructionForCurrentMap(0, 0, 1, 2);
  game.World.DestroyedTiles.push(DestroyedTile{});
  game.World.Palettes.push(PerPaletteDatum());
  NEntity* coin = NEntityFactory::BuildEntity<NEntity>(H("Coin.ndd"));
  game.AddDynamicEntity(coin);
  game.GroupManagerEntity = new GroupManager;
  ASSERT_TRUE(game.GroupManagerEntity->SetData(H("Bats"), H("score"), GenericData::MakeInt(7)));
  DynEntRecComponent* records = game.GetDynEntRecComponent();
  records->AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(1, 0), DynEntRecord{H("Coin.ndd"), 0xC0000009u, false});
  ASSERT_EQ(game.GetFixedTimeSeed(), 4321u);

  game.OnTitleScreenOpened(nullptr);

  EXPECT_EQ(game.ProfileName, H("etc"));
  EXPECT_EQ(game.World.Palettes.size(), 0u);
  EXPECT_EQ(game.World.DestroyedTiles.size(), 0u);
  EXPECT_TRUE(location->CurrentLoc == WorldLocation());
  EXPECT_TRUE(location->NextLoc == WorldLocation());
  EXPECT_TRUE(location->DestructionRecords.empty());
  EXPECT_EQ(game.GetFixedTimeSeed(), 0u);
  EXPECT_EQ(game.GetSessionEntity(), nullptr);
  EXPECT_EQ(game.GetWorldLootEntity(), nullptr);
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
  GenericData out;
  EXPECT_FALSE(game.GroupManagerEntity->GetData(H("Bats"), H("score"), out));
  // The records wait for a new game to empty them.
  NUtilVector<DynEntRecord> gathered;
  NUtilMap<POINT, unsigned int> homes;
  records->GatherDynamicEntitiesForSpawning(H("Alpha"), H("Caves"), POINT(1, 0), homes, gathered);
  EXPECT_EQ(gathered.size(), 1u);
  WorldSmallComponents::Withdraw();
}

TEST_F(TitleTest, ANewGameEmptiesTheRecordsAndHidesTheThreeMeshesOnly) {
  FixtureSteps steps(game);
  GoTo(0);
  location->RecordDestructionForCurrentMap(0, 0, 1, 2);
  DynEntRecComponent* records = game.GetDynEntRecComponent();
  records->AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(1, 0), DynEntRecord{H("Coin.ndd"), 0xC0000009u, false});
  // The wipe quad builds its buffers on the GPU; the two tuner meshes stand
  // for the three here.
  NMesh back, ball;
  game.TunerBackMesh = &back;
  game.TunerBallMesh = &ball;
  NEntity* session = game.GetSessionEntity();

  EXPECT_FALSE(game.OnNewGameStart());

  EXPECT_FALSE(back.visible);
  EXPECT_FALSE(ball.visible);
  NUtilVector<DynEntRecord> gathered;
  NUtilMap<POINT, unsigned int> homes;
  records->GatherDynamicEntitiesForSpawning(H("Alpha"), H("Caves"), POINT(1, 0), homes, gathered);
  EXPECT_EQ(gathered.size(), 0u);
  EXPECT_EQ(location->CurrentLoc.Room.x, 0);
  EXPECT_EQ(location->CurrentLoc.Map, H("Caves"));
  EXPECT_FALSE(location->DestructionRecords.empty());
  EXPECT_EQ(game.GetSessionEntity(), session);
  EXPECT_NE(NEntityFactory::FindEntityByGUID(0x01), nullptr);
  game.TunerBackMesh = nullptr;
  game.TunerBallMesh = nullptr;

  // Without a world entity or meshes there is nothing to change.
  EXPECT_FALSE(QuietGame().OnNewGameStart());
}

}  // namespace
