// The game's console commands through the game's dispatch, the "QuickStart"
// switch through the command-line passes, the debug start order and the
// attract loops, on the fixture campaign of the save tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/input/NInputRecorder.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/frame/SaveTestSupport.h"

using namespace save_game_test;

namespace {

// Seconds that PackNow reports. Tests set it by hand, so the code text printed by "pack" can be
// repeated or made to differ on purpose; SetUp puts it back to 5000.
int64_t gPackNow = 5000;
int64_t PackNow() { return gPackNow; }

// When false, FixtureCharacter fails before it writes to its two outputs. SetUp restores true, so
// a test that clears it does not affect the next one.
bool gHasCharacter = true;
bool FixtureCharacter(NString& definition, NString& overworld) {
  if (!gHasCharacter) return false;
  definition = NString("Player.ndd");
  overworld = NString("PlayerMap.ndd");
  return true;
}

// Adds console helpers to the save fixture. PackClock and FirstPlayableCharacter are static hooks
// that outlive a single test, so SetUp keeps the old pointers and TearDown puts them back before
// the base fixture is taken down.
class ConsoleTest : public SaveGameTest {
 public:
  void SetUp() override {
    SaveGameTest::SetUp();
    previousClock_ = VorlikGame::PackClock;
    VorlikGame::PackClock = &PackNow;
    previousCharacter_ = VorlikGameFactories::FirstPlayableCharacter;
    VorlikGameFactories::FirstPlayableCharacter = &FixtureCharacter;
    gHasCharacter = true;
    gPackNow = 5000;
    // Fills game.consoleCommands, the registry that the lookups by hashed name below read.
    game.RegisterConsoleCommands();
  }
  void TearDown() override {
    // The recorder is a singleton. Dropping it keeps a recording or playing state left by an
    // attract test from reaching the next test.
    NInputRecorder::DestroyInstance();
    VorlikGameFactories::FirstPlayableCharacter = previousCharacter_;
    VorlikGame::PackClock = previousClock_;
    SaveGameTest::TearDown();
  }

  // The lines a console line printed after its echo.
  std::vector<std::string> Run(const char* line) {
    // Clearing first means gConsole holds the output of this one line. For "room" it then has ">
    // room" and the location text, and the caller gets back just the location text.
    gConsole.clear();
    game.consoleCommand(line);
    EXPECT_FALSE(gConsole.empty());
    // EXPECT_FALSE reports a failure but carries on, so this return is what keeps gConsole[0] and
    // begin() + 1 below from touching an empty vector.
    if (gConsole.empty()) return {};
    // The echo repeats the line exactly as typed, with its case unchanged, even where the command
    // itself is matched in any case.
    EXPECT_EQ(gConsole[0], std::string("> ") + line);
    return std::vector<std::string>(gConsole.begin() + 1, gConsole.end());
  }
  // The code text of "pack <hex>".
  std::string Pack(const char* hex) {
    const std::vector<std::string> said = Run((std::string("pack ") + hex).c_str());
    const std::string prefix = "Base 32 string: ";
    // Exactly one line with the prefix at its very start counts as success. ADD_FAILURE is used
    // because an ASSERT macro cannot stand in a function that returns a value; the caller goes on
    // with an empty code.
    if (said.size() != 1 || said[0].rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "pack printed " << said.size() << " lines";
      return "";
    }
    return said[0].substr(prefix.size());
  }

 private:
  int64_t (*previousClock_)() = nullptr;
  bool (*previousCharacter_)(NString&, NString&) = nullptr;
};

// Sends values through "pack" and back through "unpack" in the same second, then moves the clock
// by one second to show that the same value gets a different code text which still unpacks
// correctly.
TEST_F(ConsoleTest, PackedValuesUnpackToThemselvesAndTheMaskFollowsTheClock) {
  struct Case {
    const char* hex;
    const char* recovered;
  };
  // Hex digits are read in either case and the answer is padded to eight lower-case digits, so
  // "1f" and "1F" both give 0x0000001f. "zz" has no hex digit to read and packs as zero instead of
  // being refused.
  const Case kCases[] = {{"0", "Recovered value: 0x00000000"},   {"1f", "Recovered value: 0x0000001f"},
                         {"1F", "Recovered value: 0x0000001f"},  {"DeadBeef", "Recovered value: 0xdeadbeef"},
                         {"ffffffff", "Recovered value: 0xffffffff"}, {"zz", "Recovered value: 0x00000000"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hex);
    gPackNow = 5000;
    const std::string code = Pack(c.hex);
    // Thirteen characters of five bits make 65 bits, enough for 64. The length is the same for "0"
    // and for "ffffffff", so it does not depend on the value.
    EXPECT_EQ(code.size(), 13u);
    EXPECT_EQ(Run(("unpack " + code).c_str()), std::vector<std::string>{c.recovered});
    // A code text is read in either case.
    std::string lower = code;
    // The cast matters because std::tolower is undefined for a negative char value.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Run(("UNPACK " + lower).c_str()), std::vector<std::string>{c.recovered});
  }
  gPackNow = 5000;
  const std::string first = Pack("1f");
  EXPECT_EQ(Pack("1F"), first);  // same second, same mask
  // One second later the text must differ although the value is the same. A test that compares two
  // code texts therefore has to hold gPackNow still between the two calls.
  gPackNow = 5001;
  const std::string second = Pack("1f");
  EXPECT_NE(second, first);
  EXPECT_EQ(Run(("unpack " + second).c_str()), std::vector<std::string>{"Recovered value: 0x0000001f"});
}

// A 32-bit value fits in seven characters of five bits (35 bits), while six would hold just 30.
// This is the short form; the "pack" command prints thirteen characters.
TEST_F(ConsoleTest, TestPackRoundTripsDeadBeefInSevenCharacters) {
  const std::vector<std::string> said = Run("TestPack");
  ASSERT_EQ(said.size(), 2u);
  // The prefix has 16 characters, so the whole line must be 23 long.
  EXPECT_EQ(said[0].size(), std::string("Base 32 string: ").size() + 7);
  EXPECT_EQ(said[1], "Recovered value: 0xdeadbeef");
}

TEST_F(ConsoleTest, PackAndUnpackIgnoreMissingOrShortArguments) {
  // The third line passes twelve characters, one short of a full code, and the last passes an
  // empty quoted argument. In these cases the console shows the echo and nothing else, not even an
  // error.
  for (const char* line : {"pack", "unpack", "unpack ABCDEFGHIJKL", "unpack \"\""}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Run(line).empty());
  }
  // Characters past the thirteenth carry nothing.
  gPackNow = 7;
  const std::string code = Pack("abc");
  EXPECT_EQ(Run(("unpack " + code + "QQQQ").c_str()), std::vector<std::string>{"Recovered value: 0x00000abc"});
}

TEST_F(ConsoleTest, BuiltInsComeFirstAnyCaseThenTheRegistry) {
  // Room column 2, row 0 becomes the active one, which is where the "( 2, 0 )" in the answers
  // comes from.
  GoTo(2);
  for (const char* line : {"currentroom", "ROOM", "Which"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), std::vector<std::string>{"The active room is located at ( 2, 0 )."});
  }
  // Registered names run their handler in any case.
  NSerialResource* saves = NSerialResource::GetInstance();
  // Checked before the command as well as after it, because FORCESAVE prints nothing: the new save
  // is the proof that the registered handler ran.
  EXPECT_FALSE(saves->HasSavedGame(game.ProfileName, H("CC_Test_Save")));
  EXPECT_TRUE(Run("FORCESAVE").empty());
  EXPECT_TRUE(saves->HasSavedGame(game.ProfileName, H("CC_Test_Save")));
  // The answer quotes the name, which tells an unknown command from one that ran silently.
  EXPECT_EQ(Run("nosuchthing"), std::vector<std::string>{"command \"nosuchthing\" unrecognized"});
  // The built-ins are not in the registry.
  for (const char* name : {"pack", "unpack", "testpack", "currentroom", "room", "which", "glitch", "gifmode"}) {
    SCOPED_TRACE(name);
    // Since the registry does not know these names, consoleCommand has to deal with them itself. A
    // built-in that is moved into the registry must leave this list.
    EXPECT_EQ(game.consoleCommands.Find(H(name)), nullptr);
  }
}

// Compares handler pointers, so aliases are checked to share one function: six names lead to
// CC_Respawn and two to CC_GodMode. The loop looks up the listed names, so a new command needs its
// own row to be covered.
TEST_F(ConsoleTest, FifteenGameCommandsAreRegisteredWithTheirUsageAndDeveloperFlag) {
  struct Case {
    const char* name;
    ConsoleCommandHandler handler;
    const char* usage;
    bool developerOnly;
  };
  const Case kCases[] = {
      {"nukesave", &VorlikGame::CC_NukeSave, "", false},
      {"forcesave", &VorlikGame::CC_ForceSave, "", false},
      {"forceload", &VorlikGame::CC_ForceLoad, "", false},
      {"forcerebuild", &VorlikGame::CC_ForceRebuild, "", false},
      {"multisynth", &VorlikGame::CC_MultiSynthDebug, "", false},
      {"stuck", &VorlikGame::CC_Respawn, "", false},
      {"unstuck", &VorlikGame::CC_Respawn, "", false},
      {"spawn", &VorlikGame::CC_Respawn, "", false},
      {"respawn", &VorlikGame::CC_Respawn, "", false},
      {"die", &VorlikGame::CC_Respawn, "", false},
      {"kill", &VorlikGame::CC_Respawn, "", false},
      {"daily", &VorlikGame::CC_VorDailies, "check|claim", true},
      {"god", &VorlikGame::CC_GodMode, "", true},
      {"godmode", &VorlikGame::CC_GodMode, "", true},
      {"attract", &VorlikGame::CC_Attract, "record|play|stop name", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ConsoleCommandData* data = game.consoleCommands.Find(H(c.name));
    // ASSERT, not EXPECT, because the lines below read through the pointer.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->handler, c.handler);
    const char* usage = data->usage.getString();
    // EXPECT_STREQ treats a null pointer and "" as different, so a usage text without a buffer is
    // turned into "" before the comparison.
    EXPECT_STREQ(usage ? usage : "", c.usage);
    EXPECT_EQ(data->developerOnly, c.developerOnly);
  }
}

TEST_F(ConsoleTest, GlitchPrintsTheCameraAndMovesYThenX) {
  game.DefaultGameCamera = std::make_unique<VorResSensCamera>(15.0f, 1.0f, 0.1f, 100.0f);
  NCamera* camera = game.GetDefaultCameraForComponents();
  ASSERT_NE(camera, nullptr);
  // Three different values make a mix-up of the axes visible in the checks that follow.
  camera->setPos(NVec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(Run("glitch"), std::vector<std::string>{"Camera position is: 1.000000 2.000000 3.000000"});
  EXPECT_EQ(camera->position.y, 2.0f);
  // The first argument is y, not x: after "glitch 100" y is 100 while x is still 1. A second
  // argument sets x, and z keeps its 3 throughout.
  Run("glitch 100");
  EXPECT_EQ(camera->position.y, 100.0f);
  EXPECT_EQ(camera->position.x, 1.0f);
  Run("glitch 100 50");
  EXPECT_EQ(camera->position.y, 100.0f);
  EXPECT_EQ(camera->position.x, 50.0f);
  EXPECT_EQ(camera->position.z, 3.0f);
}

TEST_F(ConsoleTest, GifModeAndBackRunTheirSettingLinesInOrder) {
  // Starts from a new config instance, so values left by another test cannot satisfy the checks
  // below.
  NConfigFile::DestroyInstance();
  NConfigFile* config = NConfigFile::GetInstance();
  // Callbacks are held back while the variables are registered and let through again before
  // GifMode changes a value.
  config->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  config->ToggleSuppressCallbacks(false);
  // Run has already removed the echo of "GifMode" itself. The lines that the command runs in turn
  // are echoed too, so picking out those that start with "> " lists them in order and leaves out
  // whatever else they print.
  const std::vector<std::string> gif = Run("GifMode");
  std::vector<std::string> echoes;
  for (const std::string& line : gif)
    if (line.rfind("> ", 0) == 0) echoes.push_back(line);
  // The order matters: "resetall crt" has to come before the three crt settings, since after them
  // it would put the section back to its defaults.
  EXPECT_EQ(echoes, (std::vector<std::string>{"> resetall crt", "> set crt sim 0", "> set crt pixelaspectratio 1",
                                              "> set crt pixelsharpness 1", "> setres 512x480",
                                              "> set video vsync 1", "> set showfps 0"}));
  // The setting lines use lower-case names while the reads use mixed case; both reach the same
  // variable.
  EXPECT_FALSE(config->GetVariableValue_Bool(H("CRT"), H("Sim")));
  EXPECT_FLOAT_EQ(config->GetVariableValue_Float(H("CRT"), H("PixelAspectRatio")), 1.0f);
  EXPECT_FLOAT_EQ(config->GetVariableValue_Float(H("CRT"), H("PixelSharpness")), 1.0f);
  EXPECT_TRUE(config->GetVariableValue_Bool(H("Video"), H("VSync")));

  const std::vector<std::string> back = Run("ungifmode");
  // The vector is reused, so the GifMode echoes must go before the second list is collected.
  echoes.clear();
  for (const std::string& line : back)
    if (line.rfind("> ", 0) == 0) echoes.push_back(line);
  EXPECT_EQ(echoes, (std::vector<std::string>{"> resetall crt", "> setres 1600x1000", "> set video vsync 0",
                                              "> set showfps 1"}));
  // The CRT section is back at its defaults.
  EXPECT_TRUE(config->GetVariableValue_Bool(H("CRT"), H("Sim")));
  EXPECT_FALSE(config->GetVariableValue_Bool(H("Video"), H("VSync")));
  // Drops the changed settings so that later tests do not inherit them.
  NConfigFile::DestroyInstance();
}

// Uses a player entity that has the god mode switch but is not a side-view player, which separates
// what "god" needs from what the respawn names need.
TEST_F(ConsoleTest, GodModeFlipsThePlayersSwitchSayingHowAndRespawnLeavesOtherPlayersAlone) {
  NGameplayServices::Install();
  // The definition gives the entity the ID 80000002, the number by which the loop below looks it
  // up to see that it is still alive.
  defs.Write("Hero.ndd", Positioned("80000002", 10, 10, {Node("GodMode")}));
  game.PlayerEntity = NEntityFactory::BuildEntity<NEntity>(H("Hero.ndd"));
  ASSERT_NE(game.PlayerEntity, nullptr);
  NGodModeComponent* god = game.PlayerEntity->GetComponent<NGodModeComponent>();
  ASSERT_NE(god, nullptr);
  EXPECT_FALSE(god->bGodMode);
  // Each switch says which way it went.
  EXPECT_EQ(Run("GOD"), std::vector<std::string>{"God mode is on."});
  EXPECT_TRUE(god->bGodMode);
  EXPECT_EQ(Run("godmode"), std::vector<std::string>{"God mode is off."});
  EXPECT_FALSE(god->bGodMode);
  // Not a side-view player: every respawn name does nothing.
  for (const char* line : {"stuck", "unstuck", "spawn", "respawn", "die", "kill"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Run(line).empty());
    // An empty console would not be enough proof, because a respawn that destroyed the player
    // could be just as silent.
    EXPECT_NE(NEntityFactory::FindEntityByGUID(0x80000002u), nullptr);
  }
  NEntityFactory::DestroyEntity(game.PlayerEntity);
  // The entity is gone after DestroyEntity, so the game's pointer has to be cleared by hand before
  // the commands run again without a player.
  game.PlayerEntity = nullptr;
  // Without a player both do nothing; god says there is nothing to switch.
  EXPECT_EQ(Run("god"), std::vector<std::string>{"God mode: there is no side-view hero here to switch it for."});
  EXPECT_TRUE(Run("kill").empty());
  NGameplayServices::Release();
}

TEST_F(ConsoleTest, DebugStartsPreferHigherPriorityThenTheRoomNearestTheOrigin) {
  WorldSmallComponents::Register();
  // Writes a definition with a DebugStart node of the given priority, builds the entity from it
  // and hands it to the game. The handle is what the comparison takes; a failed build gives a null
  // handle.
  auto start = [&](const char* name, int priority, float x, float y) {
    const std::string file = std::string(name) + ".ndd";
    defs.Write(file.c_str(), Positioned("assign", x, y, {Node("DebugStart", {{"Priority", std::to_string(priority).c_str()}})}));
    NEntity* entity = NEntityFactory::BuildEntity<NEntity>(H(file.c_str()));
    EXPECT_NE(entity, nullptr);
    game.AddDynamicEntity(entity);
    return entity ? entity->GetHandle() : NHandle();
  };
  struct Case {
    const char* name;
    NHandle a, b;
    int sign;  // of the answer: negative puts a first
  };
  // Both starts stand at the same spot, so priority alone decides between them.
  const NHandle low = start("Low", 1, 10, 10), high = start("High", 5, 10, 10);
  // Rooms are 256 wide and 208 high here. x = 517 lies in column 2 of row 0, and y = 213 lies in
  // row 1 of column 0, so the second is one room from the origin and the first is two.
  const NHandle farRoom = start("Far", 3, 2 * 256 + 5, 5), nearRoom = start("Near", 3, 5, 208 + 5);
  // x = -10 must round down to column -1; cutting it off towards zero would put it in column 0 and
  // make it equal to "Origin".
  const NHandle origin = start("Origin", 3, 5, 5), west = start("West", 3, -10, 5);
  // An entity without a DebugStart node, for the case where a valid handle leads to no start
  // component.
  defs.Write("Plain.ndd", Positioned("assign", 0, 0));
  NEntity* plain = NEntityFactory::BuildEntity<NEntity>(H("Plain.ndd"));
  game.AddDynamicEntity(plain);
  const Case kCases[] = {
      {"priority 1 against 5", low, high, 1},
      {"priority 5 against 1", high, low, -1},
      {"room (2, 0) against (0, 1)", farRoom, nearRoom, 1},
      {"room (0, 1) against (0, 0)", nearRoom, origin, 1},
      {"x -10 is column -1, as far as row 1", west, nearRoom, 0},
      {"x -10 against room (0, 0)", west, origin, 1},
      {"null handle", NHandle(), high, 0},
      {"no start component", plain->GetHandle(), high, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A sort comparison: a negative answer puts a first and a positive one puts b first. With a
    // null handle or a missing component the answer is 0, which leaves the pair undecided.
    const int answer = VorlikGame::SortDebugStartHandles(&c.a, &c.b, nullptr);
    // Reduces the answer to -1, 0 or 1, because its size is not part of what is promised.
    EXPECT_EQ((answer > 0) - (answer < 0), c.sign);
  }
  // The entities go before the component types are withdrawn, since their components come from
  // those types.
  game.ClearDynamicEntities(false);
  WorldSmallComponents::Withdraw();
}

TEST_F(ConsoleTest, QuickStartFirstPassSetsTheSwitch) {
  EXPECT_EQ(game.QuickStart(), 0);
  // Set to 0 so that the 1 expected below must come from the command line pass.
  game.screenFade = 0.0f;
  // The switch is found after another argument and in lower case. The false flag selects the first
  // pass, which sets QuickStart() to 2 and the fade to 1.
  game.commandLine("-x quickstart", false);
  EXPECT_EQ(game.QuickStart(), 2);
  EXPECT_EQ(game.screenFade, 1.0f);
  // The first pass does not start play.
  EXPECT_EQ(location->CurrentLoc.Campaign, NHashedString());
}

TEST_F(ConsoleTest, QuickStartSecondPassStartsPlayInTheNamedRoom) {
  FixtureSteps steps(game);
  // The arguments are campaign, map, room column and room row. With the flag true, this pass also
  // moves the location and takes both character files from the FixtureCharacter hook.
  game.commandLine("QuickStart Alpha Caves 2 0", true);
  EXPECT_EQ(game.QuickStart(), 2);
  EXPECT_EQ(location->CurrentLoc.Campaign, H("Alpha"));
  EXPECT_EQ(location->CurrentLoc.Map, H("Caves"));
  EXPECT_EQ(location->CurrentLoc.Room.x, 2);
  EXPECT_EQ(location->CurrentLoc.Room.y, 0);
  EXPECT_STREQ(game.CharacterFile.text, "Player.ndd");
  EXPECT_STREQ(game.OverworldCharacterFile.text, "PlayerMap.ndd");
  // The campaign step has to come before the map step, and each happens once.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"campaign", "map"}));
  EXPECT_EQ(Run("currentroom"), std::vector<std::string>{"The active room is located at ( 2, 0 )."});
}

TEST_F(ConsoleTest, QuickStartWithoutItsArgumentsOrACharacterChangesNothing) {
  struct Case {
    const char* line;
    bool character;
  };
  // The first row lacks the room row and the second lacks everything. The third is the line that
  // starts play in the test above, so there the missing character is the sole reason that nothing
  // changes.
  const Case kCases[] = {{"QuickStart Alpha Caves 2", true}, {"QuickStart", true},
                         {"QuickStart Alpha Caves 2 0", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Made anew in each round, so its list of calls starts empty.
    FixtureSteps steps(game);
    gHasCharacter = c.character;
    game.commandLine(c.line, true);
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(location->CurrentLoc.Campaign, NHashedString());
    EXPECT_EQ(game.CharacterFile.length, 0);
  }
}

TEST_F(ConsoleTest, AttractRefusesUnsafeNamesAndUnknownModes) {
  struct Case {
    const char* line;
    const char* said;  // null: nothing
  };
  // A missing name and an unknown mode are passed over silently, while a name with '/' or '.' gets
  // a message. The name becomes part of a file name, so these characters could lead out of the
  // recordings' folder.
  const Case kCases[] = {
      {"attract record", nullptr},
      {"attract record ../../evil", "attract: a loop name may hold only letters, digits, '_' and '-'"},
      {"attract record a/b", "attract: a loop name may hold only letters, digits, '_' and '-'"},
      {"attract dance loop", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> said = Run(c.line);
    if (c.said)
      EXPECT_EQ(said, std::vector<std::string>{c.said});
    else
      EXPECT_TRUE(said.empty());
    // Checked in every case, so a refusal has to come before the recorder is started, not after.
    EXPECT_EQ(NInputRecorder::GetInstance()->state, RecorderState_Idle);
  }
}

TEST_F(ConsoleTest, AttractRecordsStopsAndPlaysBackFromItsStartSave) {
  FixtureSteps steps(game);
  // Room 1 is where the recording starts. The test later moves to room 2, so a return to 1 can be
  // told from staying put.
  GoTo(1);
  game.DoQuickSave();  // the profile now exists
  NInputRecorder* recorder = NInputRecorder::GetInstance();

  EXPECT_TRUE(Run("attract RECORD loop_1").empty());
  EXPECT_EQ(recorder->state, RecorderState_Recording);
  // The start is kept in the last profile of the store's list.
  NSerialResource* saves = NSerialResource::GetInstance();
  NUtilVector<NPlayerProfile> profiles;
  saves->GetProfiles(profiles);
  // Guards the index size() - 1 below, which has no meaning for an empty list.
  ASSERT_FALSE(profiles.empty());
  EXPECT_TRUE(saves->HasSavedGame(profiles[profiles.size() - 1], H("ATTR_loop_1")));
  // Stopping ends the recording, and by then the file must be on disk, as the stat call below
  // confirms.
  Run("attract stop loop_1");
  EXPECT_EQ(recorder->state, RecorderState_Idle);
  const NString path = NInputRecorder::AttractRecordingPath("loop_1");
  ASSERT_GT(path.length, 0);
  EXPECT_NE(std::string(path.text).find("TEMP_Attract/attr_loop_1.nir"), std::string::npos);
  struct stat info {};
  EXPECT_EQ(stat(path.text, &info), 0);

  // A loop without a recording leaves the running game alone.
  GoTo(2);
  // The recording is looked for before the start save is loaded. The other order would move the
  // player even though there is nothing to play.
  EXPECT_EQ(Run("attract play missing"), std::vector<std::string>{"attract: no recording named \"missing\""});
  EXPECT_EQ(location->CurrentLoc.Room.x, 2);
  EXPECT_EQ(recorder->state, RecorderState_Idle);

  // Playing back brings back the room the recording started in.
  EXPECT_TRUE(Run("attract play loop_1").empty());
  EXPECT_EQ(location->CurrentLoc.Room.x, 1);
  EXPECT_EQ(recorder->state, RecorderState_Playing);
  Run("attract stop loop_1");
  EXPECT_EQ(recorder->state, RecorderState_Idle);
}

}  // namespace
