/*
 * Runs console commands as typed lines and compares what they log with what they change in the
 * settings, the game and the files on disk. The fixture makes its own game the current instance,
 * records the console, replaces the renderer reset with a counter and keeps a temporary user
 * folder. Other tests call the code behind the commands directly: the resolution reader, the audio
 * thread report and the check on dump file names. The services, the config file and the stream
 * manager are shared by the process, so what a test sets there has to be undone before the next
 * one.
 */
#include "engine/app/NEngineCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NStreamMgr.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

using app_test::gConsole;
// Global so that the ResetRenderer hook, a lambda that captures nothing, can count its calls.
int gRendererResets = 0;

// The members are public because the effect lambdas in the command table reach them through a
// CommandTest&. Protected access from the derived test class would not allow that.
class CommandTest : public ::testing::Test {
 public:
  void SetUp() override {
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    NLocServices::Reset();
    NCommandServices::Reset();
    NConfigFile::DestroyInstance();
    gConsole.clear();
    gRendererResets = 0;
    previous = NCore::Instance;
    NCore::Instance = &game;
    NAppServices::ConsoleLog = app_test::RecordConsole;
    // The renderer claims to be ready, so video changes get as far as ResetRenderer; that hook
    // only counts and leaves the size and flags it is given as they are.
    NVideoServices::RendererInitialised = [] { return true; };
    NVideoServices::ResetRenderer = [](SDL_Window*, int&, int&, bool&, bool&) { ++gRendererResets; };
    app_test::RegisterSettings(game);
    NConfigFile::GetInstance()->Access(gNullStr, NHashedString("DoLogging")) = false;
    game.RegisterConsoleCommands();
    // Registering the settings can already have applied video options, so the count starts again
    // and holds only what the test itself causes.
    gRendererResets = 0;
  }
  void TearDown() override {
    // Done while the game member still exists; the members are destroyed only after TearDown, and
    // the global must not outlive what it points at.
    NCore::Instance = previous;
    NAppServices::Reset();
    NVideoServices::Reset();
    NLocServices::Reset();
    NCommandServices::Reset();
    NConfigFile::DestroyInstance();
  }

  // The console lines one typed line gives, its echo left out.
  std::vector<std::string> Type(const char* line) {
    gConsole.clear();
    game.consoleCommand(line);
    EXPECT_FALSE(gConsole.empty());
    // EXPECT_FALSE records a failure but does not stop, so this guard keeps the lines below from
    // indexing an empty vector.
    if (!gConsole.empty()) {
      // The echo is checked here for each typed line, so the tables need to list only what comes
      // after it.
      EXPECT_EQ(gConsole[0], std::string("> ") + line);
      gConsole.erase(gConsole.begin());
    }
    return gConsole;
  }
  NConfigFile* C() { return NConfigFile::GetInstance(); }
  bool VideoBool(const char* n) {
    return C()->GetVariableValue_Bool(NHashedString("Video"), NHashedString(n));
  }
  int VideoInt(const char* n) { return C()->GetVariableValue_Int(NHashedString("Video"), NHashedString(n)); }
  // Looks in the root section, which gNullStr names, unlike the two helpers above that read from
  // Video.
  float RootFloat(const char* n) { return C()->GetVariableValue_Float(gNullStr, NHashedString(n)); }

  // Declared before the game, so the folder is set up first and removed last, and is there for as
  // long as the game is.
  trov_test::TempUserFolder folder;
  NBaseGame game;
  NCore* previous = nullptr;
};

using app_test::ReadFile;

using Lines = std::vector<std::string>;

}  // namespace

// The rows share one game and run in order, so many of them rest on earlier ones. "show FOV"
// prints 60 because the row before "show" rows set it, the failed "setres 1280 x 720" must leave
// the width of 1024 from the line above, and the two fullscreenmode rows switch the mode off and
// on again. Moving or inserting a row can change what later rows should expect.
TEST_F(CommandTest, TypedLinesGiveTheirOutputAndEffects) {
  struct Row {
    const char* line;
    Lines output;
    bool (*effect)(CommandTest&);  // null: nothing more to check
  };
  // With two arguments set looks in the root section, so "set VSync 0" fails while "set FOV 60"
  // works. The star in show's output marks a value that differs from its default. A Tate of 7 is
  // neither kept nor wrapped to 3 but leaves 0. slomo is held between 0 and 10, so 25 gives 10 and
  // -1 gives 0, and text that is no number counts as 0. The complaint about missing arguments
  // repeats the command as typed, hence RESETALL in capitals.
  const Row kRows[] = {
      {"SET Video VSync 0", {}, [](CommandTest& t) { return !t.VideoBool("VSync"); }},
      {"set VSync 0", {"variable \"VSync\" not found"}, nullptr},
      {"set Video Nope 1", {"variable \"[Video].Nope\" not found"}, nullptr},
      {"set", {"\"set\" command requires optional section name and variable name and value"}, nullptr},
      {"set FOV 60", {}, [](CommandTest& t) { return t.RootFloat("FOV") == 60.0f; }},
      {"show FOV", {"    FOV: 60.000000* (default: 75.000000)"}, nullptr},
      {"show Video Tate", {"    Tate: 0"}, nullptr},
      {"show Nope", {"variable \"Nope\" not found"}, nullptr},
      {"show", {"\"show\" command requires variable name"}, nullptr},
      {"reset FOV", {}, [](CommandTest& t) { return t.RootFloat("FOV") == 75.0f; }},
      {"reset", {"\"reset\" command requires variable name"}, nullptr},
      {"unset Video Nope", {"variable \"[Video].Nope\" not found"}, nullptr},
      {"RESETALL", {"\"RESETALL\" command requires section name"}, nullptr},
      {"resetall Video", {}, [](CommandTest& t) { return t.VideoBool("VSync"); }},
      {"set Video Tate 7", {}, [](CommandTest& t) { return t.VideoInt("Tate") == 0; }},
      {"set Video Fullscreen false", {}, [](CommandTest& t) { return !t.VideoBool("Fullscreen"); }},
      {"setres 1280x720",
       {},
       [](CommandTest& t) {
         // The row above switched Fullscreen off, so the new size must reach the windowed pair of
         // settings as well as the game's own screen size.
         return t.VideoInt("WidthWindowed") == 1280 && t.VideoInt("HeightWindowed") == 720 &&
                t.game.screenWidth == 1280 && t.game.screenHeight == 720;
       }},
      {"setres 800 600",
       {},
       [](CommandTest& t) { return t.game.screenWidth == 800 && t.game.screenHeight == 600; }},
      {"setres 1024X768", {}, [](CommandTest& t) { return t.game.screenWidth == 1024; }},
      {"setres 1280 x 720",
       {"resolution \"1280\" not parsed. syntax is \"1280x720\""},
       [](CommandTest& t) { return t.game.screenWidth == 1024; }},
      {"setres x720", {"resolution \"x720\" not parsed. syntax is \"1280x720\""}, nullptr},
      {"setres", {"\"setres\" command requires dimensions of the form \"1280x720\""}, nullptr},
      {"slomo 25", {}, [](CommandTest& t) { return t.game.slowMotion == 10.0f; }},
      {"slomo -1", {}, [](CommandTest& t) { return t.game.slowMotion == 0.0f; }},
      {"slomo 0.5", {}, [](CommandTest& t) { return t.game.slowMotion == 0.5f; }},
      {"slomo abc", {}, [](CommandTest& t) { return t.game.slowMotion == 0.0f; }},
      {"slomo", {"\"slomo\" command requires value"}, nullptr},
      {"fullscreenmode",
       {"Fullscreen windowed mode: disabled"},
       [](CommandTest& t) { return !t.VideoBool("FullscreenWindowed"); }},
      {"fullscreenmode",
       {"Fullscreen windowed mode: enabled"},
       [](CommandTest& t) { return t.VideoBool("FullscreenWindowed"); }},
      {"hitch abc", {}, nullptr},
      {"hitch", {"\"hitch\" command requires variable duration"}, nullptr},
      {"listconfigsections",
       {"Config sections are:", "    NULL", "    Video", "    Audio", "    Input", "    Accessibility"},
       nullptr},
      {"listconfig Accessibility",
       {"Variables in config section [Accessibility] are:", "    ColorBlindType: 0",
        "    ColorBlindCorrection: 0.000000", "    ColorBlindSimulation: 0.000000"},
       nullptr},
      {"unlockachievement Foo", {"Achievement \"Foo\" not unlocked."}, nullptr},
      {"unlockachievement", {"\"unlockachievement\" command requires achievement name"}, nullptr},
      {"clipboard",
       {"\"clipboard\" command requires action [copy|paste] and optional value if copying"},
       nullptr},
      {"clipboard shred", {"\"clipboard\" action must be \"copy\" or \"paste\""}, nullptr},
      {"steaminfo", {"Steam is not running.", "Steam AppID is 0.", "Overlay is inactive."}, nullptr},
      {"crash", {"\"crash\" command requires developer mode"}, nullptr},
      {"frobnicate", {"command \"frobnicate\" unrecognized"}, nullptr},
      {"QUIT", {}, [](CommandTest&) { return NCore::WantsToQuit; }},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(Type(r.line), r.output);
    if (r.effect) {
      EXPECT_TRUE(r.effect(*this));
    }
  }
  // The flag is static and outlives the fixture; left true by the QUIT row, it would carry over
  // into later tests.
  NCore::WantsToQuit = false;
  // The first row wrote VSync as off and "resetall Video" turned it on again, so the file must
  // hold the later value.
  EXPECT_EQ(ReadFile(game.GetConfigFilePath("Config.ini").text).find("VSync: true") != std::string::npos,
            true);
}

TEST_F(CommandTest, SetSavesTheFileEvenWhenItFails) {
  const std::string path = game.GetConfigFilePath("Config.ini").text;
  // With the old file gone, finding the text afterwards proves that the command itself wrote the
  // file.
  std::remove(path.c_str());
  Type("set Video VSync off");
  EXPECT_NE(ReadFile(path).find("VSync: false"), std::string::npos);
  std::remove(path.c_str());
  // The root section has no such variable, so nothing changes, yet the file must come back. The
  // check looks for the [Video] heading because the failed name leaves no trace to search for.
  Type("set Nope 1");
  EXPECT_NE(ReadFile(path).find("[Video]"), std::string::npos);
}

TEST_F(CommandTest, ResolutionReaderTakesThreeForms) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  };
  // Exactly one separator may stand between the numbers: x, X, a blank or the Latin-1
  // multiplication sign. "1280 x 720" fails because the blank already is the separator and an x
  // follows it. Leading blanks and trailing text are ignored, and a huge number is cut to 1000000.
  // The \xD7 literal is split in two because a hex escape takes in all the hex digits that follow,
  // and would swallow the 720.
  const Case kCases[] = {
      {"1280x720", true, 1280, 720},
      {"1280X720", true, 1280, 720},
      {"1280 720", true, 1280, 720},
      {"1280\xD7"
       "720",
       true, 1280, 720},
      {" 640x480", true, 640, 480},
      {"800x600junk", true, 800, 600},
      {"1280 x 720", false, 0, 0},
      {"x720", false, 0, 0},
      {"1280x", false, 0, 0},
      {"1280", false, 0, 0},
      {"", false, 0, 0},
      {"abc", false, 0, 0},
      {"99999999999999x5", true, 1000000, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    int w = 0, h = 0;
    EXPECT_EQ(game.ParseSetResCommand(c.text, w, h), c.ok);
    // The outputs are compared only for accepted text; what a refused line leaves in them is not
    // laid down here.
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }
}

TEST_F(CommandTest, SetResJoinsAnyNumberOfArgumentsSafely) {
  // Far more than 64 characters once joined; the first two decide.
  std::string line = "setres 640 480";
  // Each turn adds ten characters, 400 in all, so a fixed buffer for the joined arguments would
  // have to cut or overflow. The reader stops after the second number, which is why the rest does
  // no harm to the result.
  for (int i = 0; i < 40; ++i) line += " 123456789";
  EXPECT_EQ(Type(line.c_str()), Lines{});
  EXPECT_EQ(game.screenWidth, 640);
  EXPECT_EQ(game.screenHeight, 480);
}

TEST_F(CommandTest, SwitchingFullscreenWindowedTwiceRestoresTheSetting) {
  // Taken from the current setting, so the test holds whichever way the default is set.
  const bool first = VideoBool("FullscreenWindowed");
  Type("fullscreenmode");
  Type("fullscreenmode");
  EXPECT_EQ(VideoBool("FullscreenWindowed"), first);
  // Each switch applies the video options; the renderer is reset each time.
  EXPECT_GE(gRendererResets, 2);
}

TEST_F(CommandTest, VideoStatsDescribeTheCurrentState) {
  // Has to come before setres, so that 800x600 goes to the windowed size and the fullscreen size
  // stays at 1920x1080, as the two separate lines below expect.
  Type("set Video Fullscreen false");
  Type("setres 800x600");
  const Lines out = Type("videostats");
  // An ASSERT, because the fixed indexes below would read past the end of a shorter list. A line
  // added to the report shifts them, so they have to change along with it.
  ASSERT_EQ(out.size(), 14u);
  EXPECT_EQ(out[0], "Cached desktop dimensions are 1920x1080.");
  // The fixture opens no window, so the client size is 0x0 while the game size still follows
  // setres.
  EXPECT_EQ(out[2], "Current window client dimensions are 0x0.");
  EXPECT_EQ(out[3], "Current game dimensions are 800x600.");
  EXPECT_EQ(out[4], "Fullscreen game dimensions are 1920x1080.");
  EXPECT_EQ(out[5], "Windowed game dimensions are 800x600.");
  EXPECT_EQ(out[6], "Fullscreen is disabled.");
  EXPECT_EQ(out[7], "Fullscreen mode is windowed.");
  EXPECT_EQ(out[9], "Anti-aliasing quality is 0.");
  // Worked out from the game's size: 800 / 600 = 1.333333.
  EXPECT_EQ(out[11], "Aspect ratio is 1.333333.");
  EXPECT_EQ(out[12], "Tate is 0 degrees clockwise.");
  EXPECT_EQ(out[13], "Window is not maximized.");
}

// The health values are in seconds and the report prints milliseconds. The verdict rests on two
// things: the cycle, time awake plus time asleep, must fit within the target refill time, and
// there must be no dropouts. With no frames the dropout rate has to print as 0.00% and not come
// from a division by zero.
TEST(AudioThreadReport, EndsWithAVerdictAndSurvivesZeroFrames) {
  NStreamingThreadHealth h;
  h.timeAwake = 0.1f;
  h.timeAsleep = 0.1f;
  h.bytesWritten = 2048;
  h.writeDuration = 0.001f;
  char out[2048];
  // Target refill 0.5 x 0.25 = 0.125 s, below the 0.2 s cycle.
  FormatAudioThreadReport(h, 0.5f, 0.25f, out, sizeof(out));
  std::string text = out;
  // rfind with position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(text.rfind("Audio thread health:\n", 0), 0u);
  EXPECT_NE(text.find("    Avg. bytes written: 2.00KB\n"), std::string::npos);
  EXPECT_NE(text.find("    Target refill time: 125.00ms\n"), std::string::npos);
  EXPECT_NE(text.find("    Frames: 0\n    Dropouts: 0\n    Dropouts per frame: 0.00%\n"), std::string::npos);
  EXPECT_NE(text.find("Thread may be experiencing problems"), std::string::npos);

  // The cycle is now 0.01 + 0.01 = 0.02 s, well within the 0.125 s target, and there are no
  // dropouts yet, so the verdict turns good.
  h.timeAwake = h.timeAsleep = 0.01f;
  h.frames = 200;
  FormatAudioThreadReport(h, 0.5f, 0.25f, out, sizeof(out));
  text = out;
  EXPECT_NE(text.find("Thread appears to be in good health"), std::string::npos);
  // 3 dropouts in 200 frames are 1.50%. The timing is still good, so the dropouts alone must turn
  // the verdict.
  h.dropouts = 3;
  FormatAudioThreadReport(h, 0.5f, 0.25f, out, sizeof(out));
  text = out;
  EXPECT_NE(text.find("    Dropouts per frame: 1.50%\n"), std::string::npos);
  EXPECT_NE(text.find("Thread may be experiencing problems"), std::string::npos);
}

TEST(DumpFileNames, OnlyPlainNamesAreWritten) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Slashes of both kinds, a double dot and the empty name are refused. "x..y.txt" has no
  // separator and could not leave the folder, but the double dot is enough to refuse it.
  const Case kCases[] = {{"Menus.txt", true}, {"Startup.txt", true},  {"../Config.txt", false},
                         {"a/b.txt", false},  {"a\\b.txt", false},    {"..", false},
                         {"", false},         {"/etc/passwd", false}, {"x..y.txt", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPlainDumpFileName(c.name), c.ok);
  }
}

TEST_F(CommandTest, DumpStringsCopiesPlainTablesAndRefusesPaths) {
  // Two tables in a data folder of our own; the third name tries to leave.
  const std::string data = folder.root() + "/data";
  // Kept in a variable because the same text, with its closing slash, is used to add the folder
  // and to remove it again.
  const std::string source = data + "/";
  XCreateFolder(data.c_str());
  for (const char* name : {"Startup.txt", "Menus.txt"}) {
    FILE* f = std::fopen((data + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Each file holds its own name, so the copy can be told apart from any other table's when it
    // is read back.
    std::fputs(name, f);
    std::fclose(f);
  }
  XCreateFolder((data + "/sub").c_str());
  // The file really exists in the source folder, so the refusal must come from its name and not
  // from a failed read.
  FILE* f = std::fopen((data + "/sub/Evil.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  NStreamMgr::GetInstance()->AddSourceFolder(source.c_str());
  // The refused name stands between two good ones, so the test also shows that a refusal does not
  // end the loop over the tables.
  NLocServices::GetTableOfContents = [](NUtilVector<NString>& names) {
    names.clear();
    names.push(NString("Startup.txt"));
    names.push(NString("sub/Evil.txt"));
    names.push(NString("Menus.txt"));
  };
  const Lines out = Type("dumpstrings");
  // The stream manager is a singleton that the fixture does not reset. The folder is removed
  // before the ASSERT below, which could otherwise leave the test early with the folder still
  // listed.
  NStreamMgr::GetInstance()->RemoveSourceFolder(source.c_str());

  const std::string english =
      std::string(GetLocalAppDataPath(game.GetLocalAppDataPathName(), "Localization/", false).text) +
      "English/";
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "String table \"Startup\" dumped to " + english + "Startup.txt");
  EXPECT_EQ(out[1], "String table \"sub/Evil\" not dumped: not a plain file name");
  EXPECT_EQ(out[2], "String table \"Menus\" dumped to " + english + "Menus.txt");
  EXPECT_EQ(ReadFile(english + "Menus.txt"), "Menus.txt");
  // Besides the logged refusal, nothing may have been written under that name.
  EXPECT_FALSE(FileExists((english + "sub/Evil.txt").c_str()));
}

// A string table is dumped only as a plain file, like the game's other
// files: a fifo (read or not), a link to a device or a socket at its name is
// refused with a logged line and left as it was, and nothing waits on it.
TEST_F(CommandTest, DumpStringsLeavesWhatIsNoPlainFileAtATablesName) {
  const std::string data = folder.root() + "/data";
  XCreateFolder(data.c_str());
  ASSERT_TRUE(trov_test::WriteFileText(data + "/Menus.txt", "Menus.txt"));
  NStreamMgr::GetInstance()->AddSourceFolder((data + "/").c_str());
  NLocServices::GetTableOfContents = [](NUtilVector<NString>& names) {
    names.clear();
    names.push(NString("Menus.txt"));
  };
  const std::string english =
      std::string(GetLocalAppDataPath(game.GetLocalAppDataPathName(), "Localization/", true).text) + "English/";
  // Made up front, because the helper needs the folder in place to put its own objects at the
  // table's name before a dump is tried.
  XCreateFolder(english.c_str());
  // An empty string from the helper means that each kind of object was refused and left alone;
  // other text tells what went wrong.
  EXPECT_EQ(trov_test::SaveLeavesWhatIsNoPlainFile(english + "Menus.txt", "String file",
                                                   [&](const std::string&) {
                                                     // Tells the helper whether the save went through:
                                                     // true when the output is anything but the one line
                                                     // saying that the file could not be written.
                                                     return Type("dumpstrings") !=
                                                            Lines{"String table \"Menus\" could not be written to " +
                                                                  english + "Menus.txt"};
                                                   }),
            "");
  NStreamMgr::GetInstance()->RemoveSourceFolder((data + "/").c_str());
}

TEST_F(CommandTest, CrashNeedsDeveloperModeAndIsHiddenWithoutIt) {
  NUtilVector<ConsoleCommandMatch> matches;
  game.GetAutocompleteMatches("crash", matches);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(Type("hardcrash"), Lines{"\"hardcrash\" command requires developer mode"});
  // Access hands back the variable itself, so this switches developer mode on in place. The
  // commands are not registered again, so the mode has to be looked up at each call.
  C()->Access(gNullStr, NHashedString("DevMode")) = true;
  game.GetAutocompleteMatches("crash", matches);
  // The search text may stand anywhere in a name, so crash, softcrash and hardcrash all match.
  EXPECT_EQ(matches.size(), 3u);
  // The command ends the process, so EXPECT_EXIT runs it in a child process and checks the exit
  // code; calling it directly would end the whole test run.
  EXPECT_EXIT(game.consoleCommand("crash"), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

// The list and the registry are held to the same count. A name that was dropped fails its lookup,
// and a command registered without being listed here fails the size check, so adding one means
// changing the list and both counts.
TEST_F(CommandTest, EveryEngineNameIsRegistered) {
  const char* const kNames[] = {"quit",
                                "exit",
                                "end",
                                "close",
                                "crash",
                                "softcrash",
                                "hardcrash",
                                "resetrenderer",
                                "applyvideooptions",
                                "clear",
                                "cls",
                                "set",
                                "unset",
                                "reset",
                                "unsetall",
                                "resetall",
                                "show",
                                "setres",
                                "hitch",
                                "dumpstrings",
                                "dumpstringtable",
                                "dumprenderinfo",
                                "slomo",
                                "plov",
                                "ploventa",
                                "talmer",
                                "debugname",
                                "showname",
                                "clipboard",
                                "uitest",
                                "testui",
                                "thread",
                                "currentthread",
                                "threads",
                                "allthreads",
                                "audiothread",
                                "threadhealth",
                                "listconfig",
                                "listconfigsections",
                                "listconfigdeltas",
                                "language",
                                "setlanguage",
                                "stringcount",
                                "fullscreenmode",
                                "videostats",
                                "videotests",
                                "open",
                                "goto",
                                "folder",
                                "files",
                                "appdata",
                                "config",
                                "unlockachievement",
                                "resetachievements",
                                "displayachievements",
                                "steaminfo",
                                "platformtests",
                                "path",
                                "paths",
                                "outputrendertargets",
                                "version",
                                "console",
                                "libconfig",
                                "locstats"};
  EXPECT_EQ(sizeof(kNames) / sizeof(kNames[0]), 64u);
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    // Find returns null for an unknown name, and the trace above says which one is missing.
    EXPECT_NE(game.consoleCommands.Find(NHashedString(name)), nullptr);
  }
  EXPECT_EQ(game.consoleCommands.commands.size(), 64u);
  const ConsoleCommandData* set = game.consoleCommands.Find(NHashedString("set"));
  // Stops here on null, as the next line reads through the pointer.
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->usage.getString(), "[section] variable value");
}
