#include "engine/app/NBaseGame.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NSteamworks.h"
#include "engine/core/NText.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"

namespace {

// RecordingGame and Receiver both write here, so one vector shows hooks and text deliveries in a
// single order. SetUp empties it; a test with several phases clears it again between them.
std::vector<std::string> gLog;

// A game that records the hooks the engine calls on it.
class RecordingGame : public NBaseGame {
 public:
  void OnPauseGame(bool pause) override { gLog.push_back(pause ? "pause" : "unpause"); }
  // Logs first and then forwards to the base, so the entities are really cleared and the flag the
  // engine passed can still be checked.
  void ClearDynamicEntities(bool deferred) override {
    gLog.push_back(deferred ? "clear deferred" : "clear now");
    NBaseGame::ClearDynamicEntities(deferred);
  }
};

// Makes a fresh RecordingGame the current NCore for the length of one test. Code that looks the
// game up through NBaseGame::GetInstance, such as Receiver and CC_Twice, depends on that.
class GameTest : public ::testing::Test {
 protected:
  // The members are constructed before SetUp runs, so game already exists when its address goes
  // into NCore::Instance.
  void SetUp() override {
    NAppServices::Reset();
    NConfigFile::DestroyInstance();
    NCore::WantsToQuit = false;
    previous = NCore::Instance;
    NCore::Instance = &game;
    gLog.clear();
  }
  // Runs while game is still alive. The old instance has to go back here, because the member is
  // destroyed right afterwards and the global pointer would be left pointing at it.
  void TearDown() override {
    NCore::Instance = previous;
    NCore::WantsToQuit = false;
    NAppServices::Reset();
    NConfigFile::DestroyInstance();
  }

  // Declared before game, so it is constructed first and destroyed last; the temporary folder
  // outlives the game.
  trov_test::TempUserFolder folder;
  RecordingGame game;
  NCore* previous = nullptr;
};

// ---- Text input ----

class Receiver : public VELMTextInput {
 public:
  explicit Receiver(std::string n) : name(std::move(n)) {}
  void EditText(const SDL_TextEditingEvent& e) override { gLog.push_back(name + " edit " + e.text); }
  void InputText(const SDL_TextInputEvent& e) override {
    gLog.push_back(name + " " + e.text);
    // Removes the receiver from the list in the middle of a dispatch, which makes visible whether
    // the dispatcher looks up the top receiver again for the next cached entry.
    if (closeOnInput && NBaseGame::GetInstance()) NBaseGame::GetInstance()->RemoveVELMTextInterface(this);
  }
  std::string name;
  bool closeOnInput = false;
};

// Zeroing the whole event first guarantees the terminator: strncpy copies at most one byte less
// than the array holds, so the last byte stays 0 and longer text is cut.
SDL_Event TextEvent(const char* text, uint32_t timestamp) {
  SDL_Event e;
  std::memset(&e, 0, sizeof(e));
  e.type = SDL_TEXTINPUT;
  e.text.timestamp = timestamp;
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  return e;
}

// All three events carry timestamp 500. A cache that told entries apart by time would keep only
// one of them.
TEST_F(GameTest, TextEventsWithEqualTimestampsAreAllDelivered) {
  Receiver console("console");
  game.AddVELMTextInterface(&console);
  EXPECT_TRUE(game.HandleSDLEvent(TextEvent("a", 500)));
  EXPECT_TRUE(game.HandleSDLEvent(TextEvent("b", 500)));
  EXPECT_TRUE(game.HandleSDLEvent(TextEvent("c", 500)));
  EXPECT_TRUE(gLog.empty());  // cached until the end of the iteration
  game.DispatchCachedSDLEvents();
  EXPECT_EQ(gLog, (std::vector<std::string>{"console a", "console b", "console c"}));
  // Dispatch has to empty the cache, or the same three letters would be delivered again on the
  // next iteration.
  EXPECT_EQ(game.textInputCache.size(), 0u);
}

// The receiver added last is on top. With two entries cached, x goes to console, which removes
// itself, and y then has to find entry; a receiver picked once for the whole batch would send y to
// console as well.
TEST_F(GameTest, TextGoesToTheTopReceiverLookedUpPerEntry) {
  Receiver entry("entry"), console("console");
  // Text typed while nobody listens is dropped at dispatch.
  game.HandleSDLEvent(TextEvent("lost", 1));
  // The entry is used up even though nobody takes it. If it stayed cached, "lost" would turn up in
  // front of "console x" further down.
  game.DispatchCachedSDLEvents();
  EXPECT_TRUE(gLog.empty());

  game.AddVELMTextInterface(&entry);
  game.AddVELMTextInterface(&console);
  game.AddVELMTextInterface(&console);  // once only
  EXPECT_EQ(game.textInputReceivers.size(), 2u);
  console.closeOnInput = true;
  game.HandleSDLEvent(TextEvent("x", 2));
  game.HandleSDLEvent(TextEvent("y", 3));
  game.DispatchCachedSDLEvents();
  // The console closes on its first entry; the next one reaches the entry below.
  EXPECT_EQ(gLog, (std::vector<std::string>{"console x", "entry y"}));
  EXPECT_EQ(game.textInputReceivers.size(), 1u);

  gLog.clear();
  SDL_Event edit;
  std::memset(&edit, 0, sizeof(edit));
  edit.type = SDL_TEXTEDITING;
  std::strcpy(edit.edit.text, "ka");
  // Editing events do not pass through the cache: the log is checked straight after this call,
  // with no dispatch in between.
  game.HandleSDLEvent(edit);
  EXPECT_EQ(gLog, (std::vector<std::string>{"entry edit ka"}));
  game.RemoveVELMTextInterface(&entry);
  // Removing a receiver that is no longer listed changes nothing, so a caller need not know
  // whether it is still registered.
  game.RemoveVELMTextInterface(&entry);
  EXPECT_TRUE(game.textInputReceivers.empty());
  game.HandleSDLEvent(edit);  // nobody listens: dropped
  EXPECT_EQ(gLog.size(), 1u);
}

// ---- Closing ----

TEST_F(GameTest, WindowCloseAndApplicationQuitBothEndTheLoop) {
  struct Case {
    const char* what;
    SDL_Event event;
  };
  SDL_Event close;
  std::memset(&close, 0, sizeof(close));
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event quit;
  std::memset(&quit, 0, sizeof(quit));
  quit.type = SDL_QUIT;
  // An ordinary key press is the counterexample: HandleSDLEvent returns true for it and the loop
  // goes on, while both closing events return false.
  SDL_Event key;
  std::memset(&key, 0, sizeof(key));
  key.type = SDL_KEYDOWN;
  const Case kCases[] = {{"window close", close}, {"application quit", quit}};
  // Both cases use the same game object, so the second one also shows that a game already ended
  // clears its entities again when another closing event arrives.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NCore::WantsToQuit = false;
    gLog.clear();
    EXPECT_TRUE(game.HandleSDLEvent(key));
    EXPECT_FALSE(game.HandleSDLEvent(c.event));
    EXPECT_TRUE(NCore::WantsToQuit);
    EXPECT_FALSE(game.windowLive);
    // Quitting ends the game, which clears the dynamic entities.
    EXPECT_EQ(gLog, (std::vector<std::string>{"clear now"}));
  }
}

// ---- Pausing ----

bool gMenusEmpty = true;
bool gConsoleOpen = false;

// The hook runs only when the nesting depth leaves zero or returns to it. The depth goes 0, 1, 2,
// 1, 0, which gives one "pause" and one "unpause" for five calls. If the leading unbalanced call
// took it to -1, the third call would already bring it back to 0 and the first check would see an
// early "unpause".
TEST_F(GameTest, PauseNestsAndPausedFollowsMenusAndConsole) {
  game.PauseGame(false);  // unbalanced: ignored
  game.PauseGame(true);
  game.PauseGame(true);
  game.PauseGame(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"pause"}));
  game.PauseGame(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"pause", "unpause"}));

  EXPECT_FALSE(game.GamePaused());
  NAppServices::MenusEmpty = [] { return gMenusEmpty; };
  NAppServices::ConsoleIsOpen = [] { return gConsoleOpen; };
  struct Case {
    bool menusEmpty, consoleOpen, paused;
  };
  // The game counts as running only in the first row, where the menus are empty and the console is
  // closed; either one alone is enough to pause it.
  const Case kCases[] = {{true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
  for (const Case& c : kCases) {
    gMenusEmpty = c.menusEmpty;
    gConsoleOpen = c.consoleOpen;
    EXPECT_EQ(game.GamePaused(), c.paused);
  }
}

// ---- Settings the frame owns ----

TEST_F(GameTest, LoggingFollowsTheVariableOnceRegistered) {
  EXPECT_TRUE(game.DoLogging());
  game.SetDoLogging(false);  // ignored while settings are pending
  EXPECT_TRUE(game.DoLogging());
  // Callbacks are held back while the table is being registered, so none of them runs while
  // variables that come later in the table are still absent. Releasing them runs the whole queue.
  NConfigFile::GetInstance()->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  NConfigFile::GetInstance()->ToggleSuppressCallbacks(false);
  // This flag decides whether SetDoLogging is ignored or obeyed, which is why the same call that
  // had no effect above turns logging off below.
  game.configPending = false;
  EXPECT_TRUE(game.DoLogging());  // the variable's default
  game.SetDoLogging(false);
  EXPECT_FALSE(game.DoLogging());
}

// Rates are given in frames per second and kept as step lengths in seconds: 60 becomes 1/60 and
// the default minimum of 10 becomes 0.1. A rate of zero or below gives a length of 0, so there is
// no division by zero and no negative step.
TEST_F(GameTest, RateVariablesSetTheStepLengths) {
  NConfigFile* c = NConfigFile::GetInstance();
  c->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  c->ToggleSuppressCallbacks(false);
  EXPECT_FLOAT_EQ(game.maxGameDelta, 0.1f);
  EXPECT_FLOAT_EQ(game.recordingDelta, 1.0f / 60.0f);
  EXPECT_EQ(game.fixedGameDelta, 0);
  // Setting a variable by text runs its callback at once, now that callbacks are released, so the
  // field is already up to date on the next line.
  c->SetVariableValue(gNullStr, NHashedString("FixedGameFPS"), "60");
  EXPECT_FLOAT_EQ(game.fixedGameDelta, 1.0f / 60.0f);
  c->SetVariableValue(gNullStr, NHashedString("FixedGameFPS"), "0");
  EXPECT_EQ(game.fixedGameDelta, 0);
  c->SetVariableValue(gNullStr, NHashedString("MinGameFPS"), "-3");
  EXPECT_EQ(game.maxGameDelta, 0);
}

// ---- Console ----

using app_test::gConsole;
using app_test::RecordConsole;

// The first argument is the command word as it was typed, which is why "ECHO a 'b c'" yields "echo
// ECHO a b c". Writing to gConsole puts handler output in sequence with the lines the console logs
// itself.
void CC_Echo(NUtilVector<char*>& args, void*) {
  std::string s = "echo";
  for (char* a : args) s += std::string(" ") + a;
  gConsole.push_back(s);
}

// Runs another line, then reads its own arguments again.
void CC_Twice(NUtilVector<char*>& args, void*) {
  // This parses a second line while args still points at the words of the first. If both lines
  // shared one token buffer, the loop below would read "echo inner words" instead of its own
  // arguments.
  NBaseGame::GetInstance()->consoleCommand("echo inner words");
  std::string s = "twice";
  for (char* a : args) s += std::string(" ") + a;
  gConsole.push_back(s);
}

TEST_F(GameTest, ConsoleLinesRunTheirHandlers) {
  NAppServices::ConsoleLog = RecordConsole;
  gConsole.clear();
  game.RegisterConsoleCommand(NHashedString("echo"), CC_Echo, NString("echo <words>"), false);
  game.RegisterConsoleCommand(NHashedString("twice"), CC_Twice, NString(""), false);
  // A name first interned in another form is reported in that form.
  NHashedString("ZorkName");
  struct Case {
    const char* line;
    std::vector<std::string> output;
  };
  // Each line is echoed behind "> " before it runs. A line that is empty or blank produces that
  // echo and nothing else. Command names match in any case, and the quotes are gone from the
  // argument they enclosed. In the last row the text of "twice" comes at the end, because its
  // handler logs only after the nested line has finished.
  const Case kCases[] = {
      {"ECHO a 'b c'", {"> ECHO a 'b c'", "echo ECHO a b c"}},
      {"", {"> "}},
      {"   ", {">    "}},
      {"zorkname now", {"> zorkname now", "command \"ZorkName\" unrecognized"}},
      {"twice outer arg",
       {"> twice outer arg", "> echo inner words", "echo echo inner words", "twice twice outer arg"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    gConsole.clear();
    game.consoleCommand(c.line);
    EXPECT_EQ(gConsole, c.output);
  }
}

TEST_F(GameTest, AutocompleteOffersDeveloperCommandsInDevModeOnly) {
  NConfigFile* c = NConfigFile::GetInstance();
  // registerConfigVars is not called in this test, so the one variable that autocompletion depends
  // on is registered by hand.
  c->RegisterConfigVariable(gNullStr, NHashedString("DevMode"), false, nullptr);
  // The last argument marks a developer command. It affects what is offered, not what runs.
  game.RegisterConsoleCommand(NHashedString("crashtest"), CC_Echo, NString(""), true);
  game.RegisterConsoleCommand(NHashedString("crashlog"), CC_Echo, NString(""), false);
  NUtilVector<ConsoleCommandMatch> matches;
  // The result equals the length of the typed text "crash", not the number of matches, which is 1
  // because the developer command is held back.
  EXPECT_EQ(game.GetAutocompleteMatches("crash", matches), 5);
  EXPECT_EQ(matches.size(), 1u);
  c->SetVariableValue(gNullStr, NHashedString("DevMode"), "on");
  // The vector still holds the match from the first call. Ending with 2 entries rather than 3
  // shows that old results do not pile up.
  game.GetAutocompleteMatches("crash", matches);
  EXPECT_EQ(matches.size(), 2u);
  // Typed in full it runs either way.
  c->SetVariableValue(gNullStr, NHashedString("DevMode"), "off");
  NAppServices::ConsoleLog = RecordConsole;
  gConsole.clear();
  game.consoleCommand("crashtest");
  EXPECT_EQ(gConsole.back(), "echo crashtest");
}

// The result is 0 with neither source set, 1 from the variable and 2 from the switch. The variable
// is still true when 2 comes back, so the switch takes precedence.
TEST_F(GameTest, QuickStartReadsTheSwitchThenTheVariable) {
  NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, NHashedString("QuickStart"), false, nullptr);
  EXPECT_EQ(game.QuickStart(), 0);
  NConfigFile::GetInstance()->SetVariableValue(gNullStr, NHashedString("QuickStart"), "true");
  EXPECT_EQ(game.QuickStart(), 1);
  game.quickStart = true;
  EXPECT_EQ(game.QuickStart(), 2);
  // Nothing is checked after these calls: they only have to return for an empty line, a null
  // pointer and a line of several words.
  game.commandLine("", false);
  game.commandLine(nullptr, true);
  game.commandLine("TestLoc FontGen unknown", false);
}

// ---- Version ----

TEST_F(GameTest, EngineVersionComesFromTheVersionFile) {
  struct Case {
    const char* file;
    const char* version;
    int changelist;
  };
  // The number is padded to at least four digits but not cut: 77 becomes 0077, while 123456 keeps
  // all six. Reading stops at the first character that is no digit, so 1234abc gives 1234 and x
  // gives 0. Section and key match in any case, the last of two equal keys wins, and a key under
  // another section does not count.
  const Case kCases[] = {
      {"[Version]\r\nEngineVersion: 4321\r\n", "1.10.4321", 4321},
      {"[version]\r\nengineversion = 77\r\n", "1.10.0077", 77},
      {"[Other]\r\nEngineVersion: 4321\r\n", "1.10.0000", 0},
      {"[Version]\r\nEngineVersion: 1\r\nEngineVersion: 2\r\n", "1.10.0002", 2},
      {"[Version]\r\nEngineVersion: 1234abc\r\n", "1.10.1234", 1234},
      {"[Version]\r\nEngineVersion: 123456\r\n", "1.10.123456", 123456},
      {"[Version]\r\nEngineVersion: x\r\n", "1.10.0000", 0},
      {"", "1.10.0000", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // Rebuilding has to drop what the previous row parsed. Otherwise the third row, whose key sits
    // in the wrong section, would still report 77.
    game.versionFile.BuildINIFile(c.file, int(std::strlen(c.file)), false, false);
    EXPECT_STREQ(game.GetEngineVersion(), c.version);
    EXPECT_EQ(game.GetEngineChangelist(), c.changelist);
  }
  game.versionFile.Clear();
  char buffer[260];
  game.GetProjectVersionIdentifier(buffer);
  EXPECT_STREQ(buffer, "TROV Base Game (1.00.0000) VELM Game Engine (1.10.0000)");
  game.GetDate(buffer);
  EXPECT_STREQ(buffer, "(unknown)");
  const NString tags = game.GetCompleteConfigString();
  const std::string s(tags.text);
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the text begins with this tag.
  EXPECT_EQ(s.rfind("TROV Math:", 0), 0u);
  const std::string gameTag = "TROV Game:  _VELM _FINALRELEASE _PLAT_LINUX\r\n";
  // Stops the test before the subtraction below, which is unsigned and would wrap to a huge offset
  // if the text were shorter than the tag.
  ASSERT_GT(s.size(), gameTag.size());
  EXPECT_EQ(s.substr(s.size() - gameTag.size()), gameTag);
  EXPECT_NE(std::string(game.GetCopyright()).find("\xC2\xA9"), std::string::npos);
}

// Needs no game, so it stands outside the fixture and destroys the singleton itself at the end.
TEST(Steamworks, EveryOperationDoesNothing) {
  NSteamworks* s = NSteamworks::GetInstance();
  EXPECT_FALSE(s->SetAchievement(NHashedString("ACH_WIN")));
  EXPECT_FALSE(s->SetStatistic(NHashedString("kills"), 3));
  EXPECT_FALSE(s->IncrementStatistic(NHashedString("time"), 1.5f));
  EXPECT_FALSE(s->StoreStats());
  EXPECT_FALSE(s->IsRunning());
  NUtilVector<NString> lines;
  lines.push(NString("a"));
  lines.push(NString("b"));
  lines.push(NString("c"));
  // The list goes in with three lines, so an empty result shows that the call clears it and does
  // not merely add nothing.
  s->GetDebugDisplayLines(lines);
  EXPECT_TRUE(lines.empty());
  NSteamworks::DestroyInstance();
}

// ---- Hooks and names ----

TEST_F(GameTest, AGameThatOverridesNothingGetsTheEngineDefaults) {
  EXPECT_STREQ(game.GetPreHUDRTSetterName().getString(), "__TROV_PreHUD_RT_Setter");
  EXPECT_STREQ(game.GetFinalGroupName().getString(), "__TROV_Final_Group");
  EXPECT_STREQ(game.GetAudioGroupBGM().getString(), "__TROV_AudioGroup_BGM");
  EXPECT_STREQ(game.GetDefaultTitleScreenGroupName().getString(), "__TROV_Default_Title_Screen_Group");
  EXPECT_EQ(game.GetSpriteRenderableGroupName(), game.GetDefaultGroupName());
  EXPECT_STREQ(game.GetPreferencesFileName(), "Config.ini");
  EXPECT_STREQ(game.GetVersionFileName(), "Version.ini");
  EXPECT_STREQ(game.GetLocalAppDataPathName(), "TROV Base Game");
  EXPECT_FALSE(game.IsCommandLineTool());
  // The ring and frame tests allocate frameTimes and stepNums by hand with these two lengths, so a
  // change here has to be made there as well.
  EXPECT_EQ(game.GetNumFrameTimes(), 16);
  EXPECT_EQ(game.GetNumStepNums(), 32);
  EXPECT_FLOAT_EQ(game.GetDefaultMinGameFPS(), 10.0f);
  EXPECT_EQ(game.GetDefaultBackgroundColor(), NVec4(0, 0, 0, 1));
  EXPECT_STREQ(game.ResolveSource(NString("bgm")).text, "bgm");
  // ResetGame reaches the game's ClearDynamicEntities through InitGame and EndGame, with false.
  game.ResetGame(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"clear now"}));
}

// ---- Rings ----

TEST_F(GameTest, FrameRingsAverageOverTheirLength) {
  // Start-up is not run here, so the rings are allocated by hand. The trailing parentheses set
  // every entry to 0, which the averages below count on.
  game.frameTimes = new float[16]();
  game.stepNums = new float[32]();
  game.rawFrameDelta = 0.05f;  // 20 frames per second
  for (int i = 0; i < 8; ++i) game.TickFrameTimes();
  // The ring holds rates, not durations: eight entries of 1 / 0.05 = 20 and eight of 0 add up to
  // 160, and 160 / 16 = 10.
  EXPECT_FLOAT_EQ(game.GetAverageFPS(), 10.0f);  // half the ring still 0
  // Forty more frames go round the 16 entries more than twice, so no initial zero is left.
  for (int i = 0; i < 40; ++i) game.TickFrameTimes();
  EXPECT_FLOAT_EQ(game.GetAverageFPS(), 20.0f);
  game.rawFrameDelta = 0;  // a frame without time leaves the ring alone
  game.TickFrameTimes();
  EXPECT_FLOAT_EQ(game.GetAverageFPS(), 20.0f);
  game.stepCount = 2;
  for (int i = 0; i < 16; ++i) game.TickStepNums();
  // Sixteen entries of 2 and sixteen of 0 give 32 / 32 = 1.
  EXPECT_FLOAT_EQ(game.GetAverageGameSteps(), 1.0f);
}

// ---- Entity lists ----

class Bullet : public NEntity {
  // The declaration gives the class a name of its own, which is what the clearing calls select by.
  NRTTI_DECLARE(Bullet, NEntity)
};
class Pickup : public NEntity {
  NRTTI_DECLARE(Pickup, NEntity)
};

TEST_F(GameTest, ClearingByClassDestroysAndCloses) {
  // The entities are handed to the game, whose immediate clears destroy them; that is why the test
  // deletes none.
  Bullet* a = new Bullet;
  Bullet* b = new Bullet;
  Pickup* c = new Pickup;
  game.AddDynamicEntity(a);
  game.AddDynamicEntity(b);
  game.AddDynamicEntity(c);
  NUtilVector<NHashedString> none;
  // An empty list of types matches no entity, so this removes nothing. The same empty list passed
  // to ClearDynamicEntitiesNotOfType at the end spares no entity and removes the one that is left.
  game.ClearDynamicEntitiesOfType(none, false);
  EXPECT_EQ(game.dynamicEntities.size(), 3u);
  NUtilVector<NHashedString> bullets;
  bullets.push(Bullet::StaticGetClassName());
  game.ClearDynamicEntitiesOfType(bullets, false);
  // Checked with ASSERT because the next line indexes the list. The survivor was added third and
  // is now at index 0, so the gap has been closed.
  ASSERT_EQ(game.dynamicEntities.size(), 1u);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.dynamicEntities[0]), c);
  game.ClearDynamicEntitiesNotOfType(none, false);
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
}

TEST_F(GameTest, AnEntityDestroyedElsewhereIsNotDestroyedAgain) {
  Bullet* a = new Bullet;
  Pickup* p = new Pickup;
  game.AddDynamicEntity(a);
  game.SetPersistentEntity(NHashedString("Depth Backdrop"), p);
  // A name may be stored with a null entity, and the clear below has to cope with it.
  game.SetPersistentEntity(NHashedString("Empty"), nullptr);
  delete a;  // the game removed it by another path
  delete p;
  // The lookup gives null and not the old address, so the game's entry takes notice when its
  // entity is deleted elsewhere. The two clears that follow rely on this to avoid a second delete.
  EXPECT_EQ(game.GetPersistentEntity(NHashedString("Depth Backdrop")), nullptr);
  game.ClearDynamicEntities(false);
  game.ClearPersistentEntities(false);
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
  EXPECT_EQ(game.persistentEntities.size(), 0u);
}

// A deferred clear only sets the deleted flag in an entity's NDeleteComponent; the entity leaves
// the list in the next update_game. Of the four dynamic entities, a and b are marked and swept,
// undeletable refuses the mark, and plain has no component to carry one.
TEST_F(GameTest, DeferredClearsMarkAndTheStepSweepRemoves) {
  Bullet* a = new Bullet;
  Pickup* b = new Pickup;
  Pickup* undeletable = new Pickup;
  Bullet* plain = new Bullet;  // no delete component: never touched in deferred mode
  Pickup* kept = new Pickup;
  NDeleteComponent* da = a->AddComponent<NDeleteComponent>();
  NDeleteComponent* db = b->AddComponent<NDeleteComponent>();
  undeletable->AddComponent<NDeleteComponent>()->deletable = false;
  NDeleteComponent* dk = kept->AddComponent<NDeleteComponent>();
  game.AddDynamicEntity(a);
  game.AddDynamicEntity(b);
  game.AddDynamicEntity(undeletable);
  game.AddDynamicEntity(plain);
  game.SetPersistentEntity(NHashedString("Kept"), kept);

  game.ClearPersistentEntities(true);
  // The persistent entry is still there after a deferred clear; only its component was marked.
  EXPECT_EQ(game.persistentEntities.size(), 1u);
  EXPECT_TRUE(dk->deleted);
  game.ClearDynamicEntities(true);
  EXPECT_EQ(game.dynamicEntities.size(), 4u);
  // These flags have to be read before the sweep, because it removes the entities that own the
  // components.
  EXPECT_TRUE(da->deleted);
  EXPECT_TRUE(db->deleted);
  // The end of the step removes what was marked; the others keep their order.
  game.update_game();
  ASSERT_EQ(game.dynamicEntities.size(), 2u);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.dynamicEntities[0]), undeletable);
  EXPECT_EQ(static_cast<NRTTIBase*>(game.dynamicEntities[1]), plain);
  // An immediate clear consults neither the deletable flag nor the component, so it also removes
  // the two entities the sweep left behind.
  game.ClearDynamicEntities(false);
  game.ClearPersistentEntities(false);
  EXPECT_EQ(game.dynamicEntities.size(), 0u);
}

// ---- Frames ----

class CountingGame : public NBaseGame {
 public:
  // Counts calls, not elapsed time: the slow first frame adds a step even though that step has
  // size 0.
  void update_game() override {
    ++steps;
    NBaseGame::update_game();
  }
  void OnStartupThrottlingDisabled() override { ++releases; }
  int steps = 0;
  int releases = 0;
};

// Gets one entry per RenderFrame call, so its length tells how many frames were drawn and its
// values in what order each was presented.
std::vector<bool> gPresentFirst;
bool gDeviceLost = false;

TEST(GameFrames, TimeStandsStillUntilFramesAreFastAndSteadyThenStepsRun) {
  // Put in place before the game and the timer are used, so frame lengths come only from
  // advanceSeconds and not from the speed of the machine.
  trov_test::FakeClock clock(1000000);
  NAppServices::Reset();
  NAppServices::RenderFrame = [](bool presentFirst) { gPresentFirst.push_back(presentFirst); };
  NAppServices::DeviceLost = [] { return gDeviceLost; };
  NConfigFile::DestroyInstance();
  CountingGame game;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  NConfigFile* c = NConfigFile::GetInstance();
  c->ToggleSuppressCallbacks(true);
  game.registerConfigVars();
  c->ToggleSuppressCallbacks(false);
  game.configPending = false;
  // A rate of 16 gives steps of 0.0625 s, which binary floating point holds exactly, so frame
  // lengths and steps add up without rounding.
  c->SetVariableValue(gNullStr, NHashedString("FixedGameFPS"), "16");
  c->SetVariableValue(gNullStr, NHashedString("DoLogging"), "false");
  game.frameTimes = new float[16]();
  game.stepNums = new float[32]();
  gTimer->init();

  // A slow first frame: no time passes, the game steps once with size 0.
  clock.advanceSeconds(0.25);
  // A frame of 0.25 s enters the ring as a rate of 4, far below the average of 10 that lets time
  // start.
  game.runFrame();
  EXPECT_EQ(game.engineTime, 0);
  EXPECT_EQ(game.steps, 1);
  EXPECT_EQ(game.gameStepSize, 0);
  // Fast frames of 1/16 s fill the ring (16 each, after the slow frame's 4).
  // A frame's upkeep sees the frames before it: 4 + 16 x 10 = 164 over 16
  // entries passes 10 at the eleventh fast frame.
  int frame = 0;
  // The limit of 20 makes the test fail rather than hang if the release never comes.
  while (game.releases == 0 && frame < 20) {
    clock.advanceSeconds(0.0625);
    game.runFrame();
    ++frame;
  }
  // The tenth fast frame still sees 4 + 16 x 9 = 148, an average of 9.25, and keeps time at zero;
  // the eleventh sees 164 / 16 = 10.25.
  EXPECT_EQ(frame, 11);
  EXPECT_EQ(game.releases, 1);
  // The frame that lifts the throttle already counts its own 1/16 s.
  EXPECT_FLOAT_EQ(game.engineTime, 0.0625f);
  // From now on each frame of one fixed step runs one step of 1/16 s.
  const int before = game.steps;
  for (int i = 0; i < 4; ++i) {
    clock.advanceSeconds(0.0625);
    game.runFrame();
  }
  EXPECT_EQ(game.steps - before, 4);
  // Five steps, not four: the frame that lifted the throttle contributed the first one.
  EXPECT_FLOAT_EQ(game.gameTime, 5 * 0.0625f);
  EXPECT_EQ(game.releases, 1);

  // Presentation order follows DelayPresentation; a lost device draws nothing.
  gPresentFirst.clear();
  // The clock stands still for these frames, which shows that drawing does not wait for time to
  // pass.
  game.runFrame();
  c->SetVariableValue(NHashedString("Video"), NHashedString("DelayPresentation"), "true");
  game.runFrame();
  gDeviceLost = true;
  game.runFrame();
  gDeviceLost = false;
  // A pending quit also skips drawing, so of the four frames run here only the first two leave an
  // entry.
  NCore::WantsToQuit = true;
  game.runFrame();
  NCore::WantsToQuit = false;
  EXPECT_EQ(gPresentFirst, (std::vector<bool>{false, true}));

  // The local game is about to be destroyed, so the global pointer has to let go of it first.
  NCore::Instance = previous;
  NAppServices::Reset();
  NConfigFile::DestroyInstance();
}

// ---- Start-up warnings ----

TEST_F(GameTest, StartUpWarningsAreShownTogetherWhenAskedFor) {
  NAppServices::InitRenderer = [](SDL_Window*, int&, int&, bool& vsync, bool&,
                                  NUtilVector<NHashedString>& w) {
    vsync = false;  // the renderer could not have it
    w.push(NHashedString("NoFBO"));
    w.push(NHashedString("NoDXT"));
  };
  NAppServices::InitAudio = [](SDL_Window*, NUtilVector<NHashedString>& w) {
    w.push(NHashedString("NoDevice"));
  };
  // Returns the looked-up path itself as the text, so the expected messages spell out which file,
  // section and key were asked for.
  NAppServices::GetLocalizedString = [](NHashedString file, NHashedString section, NHashedString key) {
    return NString(Text("[%s/%s/%s]", file.getString(), section.getString(), key.getString()));
  };
  NConfigFile* c = NConfigFile::GetInstance();
  c->RegisterConfigVariable(gNullStr, NHashedString("ShowInitWarnings"), true, nullptr);
  c->RegisterConfigVariable(NHashedString("Video"), NHashedString("VSync"), true, nullptr);
  trov_test::RecordingMessageBoxSink boxes;
  game.initSubSystems();
  // Three warnings make two boxes: those of the renderer share one, and audio gets its own.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].message,
            "[General/D3DInitWarnings/Header]\n\n[General/D3DInitWarnings/NoFBO]\n"
            "[General/D3DInitWarnings/NoDXT]\n\n[General/D3DInitWarnings/Footer]");
  EXPECT_EQ(boxes.boxes[0].title, "Warning");
  EXPECT_EQ(boxes.boxes[0].style, MBStyle_Warning);
  EXPECT_EQ(boxes.boxes[1].message,
            "[General/DSoundInitWarnings/Header]\n\n[General/DSoundInitWarnings/NoDevice]\n\n"
            "[General/DSoundInitWarnings/Footer]");
  EXPECT_FALSE(c->GetVariableValue_Bool(NHashedString("Video"), NHashedString("VSync")));

  c->SetVariableValue(gNullStr, NHashedString("ShowInitWarnings"), "false");
  game.initSubSystems();
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// ---- Joystick choice at start-up ----

std::vector<std::string> gAttached;
std::string gSelected;

TEST_F(GameTest, StartUpOpensTheSavedControllerOrTheFirstAttached) {
  NAppServices::SelectJoystickByGUID = [](const char* guid, bool& notFound) {
    for (const std::string& g : gAttached)
      if (strcasecmp(g.c_str(), guid) == 0) {
        // Keeps the attached spelling, not the requested one, so a saved "JS-TWO" opens "js-two".
        // A match returns without touching notFound.
        gSelected = g;
        return;
      }
    notFound = true;
  };
  NAppServices::SelectPreferredJoystick = [] {
    if (!gAttached.empty()) gSelected = gAttached[0];
  };
  NAppServices::GetSelectedJoystickGUID = [] {
    return gSelected.empty() ? gNullStr : NHashedString(gSelected.c_str());
  };
  struct Case {
    const char* what;
    const char* saved;
    bool usePreferred;
    std::vector<std::string> attached;
    const char* opened;
    bool usePreferredAfter;
    const char* controllerAfter;  // null: the null name
  };
  // A saved controller that is attached leaves both settings alone. One that is gone turns the
  // preference on and falls back to the first attached device, whose GUID is then saved, or to the
  // null name when there is none. With nothing saved, a device is opened only if the preference
  // was already on.
  const Case kCases[] = {
      {"nothing saved, no preference", "", false, {"js-one"}, "", false, ""},
      {"nothing saved, preference", "", true, {"js-one", "js-two"}, "js-one", true, "js-one"},
      {"saved one attached", "JS-TWO", false, {"js-one", "js-two"}, "js-two", false, "JS-TWO"},
      {"saved one gone", "js-gone", false, {"js-one"}, "js-one", true, "js-one"},
      {"saved one gone, none attached", "js-gone", false, {}, "", true, nullptr},
  };
  const NHashedString input("Input"), controller("Controller"), usePreferred("UsePreferredController");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Registering a name twice keeps both entries and lookups find the first, so each case needs a
    // new store to see its own starting values.
    NConfigFile::DestroyInstance();
    NConfigFile* config = NConfigFile::GetInstance();
    config->RegisterConfigVariable(input, controller, NHashedString(c.saved), nullptr);
    config->RegisterConfigVariable(input, usePreferred, c.usePreferred, nullptr);
    gAttached = c.attached;
    gSelected.clear();
    game.InputInit();
    EXPECT_EQ(gSelected, c.opened);
    EXPECT_EQ(config->GetVariableValue_Bool(input, usePreferred), c.usePreferredAfter);
    const NHashedString after = config->GetVariableValue_String(input, controller);
    if (c.controllerAfter)
      EXPECT_EQ(after, NHashedString(c.controllerAfter));
    else
      EXPECT_EQ(after, gNullStr);
  }
}

// ---- Worker threads at exit ----

// A clock that moves 10 ms on every read, so a timed wait ends without waiting.
uint64_t gTicks = 0;
// At 1000 ticks a second, as Millis reports, the 5 second limit set in the test is used up after
// about 500 reads.
uint64_t SteppingCounter() { return gTicks += 10; }
uint64_t Millis() { return 1000; }

SDL_sem* gRelease = nullptr;
// One post frees one worker, so the test decides exactly when each thread may end.
int BlockedWorker(void*) {
  SDL_SemWait(gRelease);
  return 0;
}

TEST_F(GameTest, ExitWarnsOnceThenUnblocksAndWaitsForWorkers) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  NTimer::SetClock(SteppingCounter, Millis);
  // The limit, in seconds of the stepping clock, after which the wait shows its warning.
  NConfigFile::GetInstance()->RegisterConfigVariable(gNullStr, NHashedString("DeadlockCheckTime"), 5.0f,
                                                     nullptr);
  trov_test::RecordingMessageBoxSink boxes;
  // Starts at 0, so a worker blocks on its first wait until something posts.
  gRelease = SDL_CreateSemaphore(0);
  NThreadTagger::GetInstance();
  ASSERT_NE(NThreadTagger::CreateTaggedThread(BlockedWorker, nullptr, "Blocked"), nullptr);
  // The only way out for the first worker. The wait can return true only if it calls this after
  // the time limit has passed.
  NAppServices::UnblockWorkers = [] { SDL_SemPost(gRelease); };
  EXPECT_TRUE(game.WaitForWorkerThreads());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // Only the opening of the message is compared; what follows it is left open.
  EXPECT_EQ(
      boxes.boxes[0].message.rfind("Possible deadlock waiting for threads to shut down.\n\nHTTP manager: "
                                   "Waiting for 0 threads.\n\n",
                                   0),
      0u);
  EXPECT_EQ(boxes.boxes[0].title, "TROV Base Game");
  EXPECT_FALSE(NThreadTagger::ThreadsAreActive());

  // A worker nobody can free: the wait gives up and says so.
  NAppServices::UnblockWorkers = nullptr;
  ASSERT_NE(NThreadTagger::CreateTaggedThread(BlockedWorker, nullptr, "Stuck"), nullptr);
  // With nothing to unblock the worker, the wait returns false instead of hanging, and a second
  // box appears.
  EXPECT_FALSE(game.WaitForWorkerThreads());
  EXPECT_EQ(boxes.boxes.size(), 2u);
  // Frees the stuck thread by hand so that the loop below can end.
  SDL_SemPost(gRelease);
  NTimer::SetClock(nullptr, nullptr);
  while (NThreadTagger::ThreadsAreActive()) SDL_Delay(1);
  // Only after the loop has seen no active thread: a semaphore must not be destroyed while a
  // thread still waits on it.
  SDL_DestroySemaphore(gRelease);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
