/*
 * Implements the built-in console commands of the game object. Two tables bind typed names to
 * static handlers; a handler checks its arguments, acts through the config store, the game object
 * or an optional service slot, and prints its outcome to the console. Names that share a handler
 * either act alike or are told apart by argument 0. Slots may be empty and the game object may be
 * absent, so both are tested before use. The rest supplies the menu getters, which return null for
 * an empty slot, and the string-table dump, which writes files named by data below the per-user
 * folder.
 */
#include "engine/app/NEngineCommands.h"

#include <SDL2/SDL.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NPloventa.h"
#include "engine/app/NSteamworks.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"

// Every slot once: the list defines them, empties them and names them to the
// seam check.
#define NCOMMAND_SERVICES_SLOTS(X)        \
  X(NCommandServices, ClearConsole)       \
  X(NCommandServices, OpenTextEntryMenu)  \
  X(NCommandServices, ExportThreadHealth) \
  X(NCommandServices, RequestRenderTargetDump)

NCOMMAND_SERVICES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NCommandServices::Reset() { NCOMMAND_SERVICES_SLOTS(TROV_SEAM_SLOT_RESET) }

void NCommandServices::ListSlots(NSeamReport& report) { NCOMMAND_SERVICES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NCOMMAND_SERVICES_SLOTS

namespace {

// One console line, formatted.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer: vsnprintf cuts longer output at 1023 characters and still
// terminates it. The audio report has a larger buffer of its own and goes to ConsoleLog directly.
void Print(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  NBaseGame::ConsoleLog(buffer);
}

// Replaces missing text by an empty string, because a null pointer for %s is undefined.
const char* TextOf(NHashedString name) {
  const char* text = name.getString();
  return text ? text : "";
}

// The same six characters the console tokenizer splits at. The parameter is unsigned because
// ParseSetResCommand works on bytes above 127 as well.
bool IsArgumentSeparator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads without creating a record, so a DevMode variable that nothing registered counts as off.
bool DevMode() {
  static const NHashedString devMode = NAppName("DevMode");
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, devMode);
}

const char* EnabledText(bool on) { return on ? "enabled" : "disabled"; }

}  // namespace

// ---- Registration ----

void NBaseGame::RegisterConsoleCommands() {
  // A handler shared by several names finds the typed one in argument 0; CC_SetConfig depends on
  // this. The last column only hides a row from autocomplete, so a command that must refuse to run
  // outside developer mode has to test DevMode itself, as CC_Crash does.
  static const ConsoleCommandRow kRows[] = {
      {"quit", &CC_Quit, "", false},
      {"exit", &CC_Quit, "", false},
      {"end", &CC_Quit, "", false},
      {"close", &CC_Quit, "", false},
      // Ending the process at once is for developers only.
      {"crash", &CC_Crash, "", true},
      {"softcrash", &CC_Crash, "", true},
      {"hardcrash", &CC_Crash, "", true},
      {"resetrenderer", &CC_ResetRenderer, "", false},
      {"applyvideooptions", &CC_ApplyVideoOptions, "", false},
      {"clear", &CC_CLS, "", false},
      {"cls", &CC_CLS, "", false},
      {"set", &CC_SetConfig, "[section] variable value", false},
      {"unset", &CC_SetConfig, "[section] variable", false},
      {"reset", &CC_SetConfig, "[section] variable", false},
      {"unsetall", &CC_SetConfig, "section", false},
      {"resetall", &CC_SetConfig, "section", false},
      {"show", &CC_ShowConfig, "[section] variable", false},
      {"setres", &CC_SetRes, "width x height", false},
      {"hitch", &CC_Hitch, "duration", false},
      {"dumpstrings", &CC_DumpStrings, "", false},
      {"dumpstringtable", &CC_DumpStrings, "", false},
      {"dumprenderinfo", &CC_DumpRender, "", false},
      {"slomo", &CC_Slomo, "rate", false},
  };
  // Kept apart from the first table so that the feedback commands can be registered between the
  // two. A name registered again replaces its earlier entry, so the order decides which handler
  // wins if a name is ever repeated.
  static const ConsoleCommandRow kRowsAfterFeedback[] = {
      {"debugname", &CC_DebugName, "[name]", true},
      {"showname", &CC_ShowName, "", false},
      {"clipboard", &CC_Clipboard, "copy|paste", false},
      {"uitest", &CC_UITest, "", false},
      {"testui", &CC_UITest, "", false},
      {"thread", &CC_Thread, "", false},
      {"currentthread", &CC_Thread, "", false},
      {"threads", &CC_AllThreads, "", false},
      {"allthreads", &CC_AllThreads, "", false},
      {"audiothread", &CC_AudioThread, "", false},
      {"threadhealth", &CC_AudioThread, "", false},
      {"listconfig", &CC_ListConfig, "[section]", false},
      {"listconfigsections", &CC_ListConfigSections, "", false},
      {"listconfigdeltas", &CC_ListConfigDeltas, "", false},
      {"language", &CC_SetLanguage, "[path]", false},
      {"setlanguage", &CC_SetLanguage, "[path]", false},
      {"stringcount", &CC_StringCount, "", false},
      {"fullscreenmode", &CC_ToggleFullscreenWindowed, "", false},
      {"videostats", &CC_OutputVideoStats, "", false},
      {"videotests", &CC_ListVideoTestCases, "", false},
      {"open", &CC_OpenGameFolder, "[subfolder]", false},
      {"goto", &CC_OpenGameFolder, "[subfolder]", false},
      {"folder", &CC_OpenGameFolder, "[subfolder]", false},
      {"files", &CC_OpenGameFolder, "[subfolder]", false},
      {"appdata", &CC_OpenGameFolder, "[subfolder]", false},
      {"config", &CC_OpenConfigFile, "", false},
      {"unlockachievement", &CC_UnlockAchievement, "name", true},
      {"resetachievements", &CC_ResetAchievements, "", true},
      {"displayachievements", &CC_DisplayAchievements, "", true},
      {"steaminfo", &CC_SteamInfo, "", true},
      {"platformtests", &CC_PlatformTests, "", false},
      {"path", &CC_Path, "", false},
      {"paths", &CC_Path, "", false},
      {"outputrendertargets", &CC_OutputRenderTargets, "", false},
      {"version", &CC_Version, "", false},
      {"console", &CC_ToggleCommandConsole, "", false},
      {"libconfig", &CC_ShowLibConfig, "", false},
      {"locstats", &CC_LocStats, "", false},
  };
  RegisterConsoleCommandTable(kRows);
  // "plov", "ploventa" and "talmer": the feedback-service requests.
  NPloventaClient::RegisterConsoleCommands(consoleCommands);
  RegisterConsoleCommandTable(kRowsAfterFeedback);
}

// ---- Flow ----

void NBaseGame::CC_Quit(NUtilVector<char*>&, void*) {
  if (NBaseGame* game = GetInstance()) game->QuitGame();
}

// The table's developer flag does not stop a typed command, so the mode is tested here. _Exit runs
// no atexit handlers and no static destructors, so settings not yet written to disk are lost.
void NBaseGame::CC_Crash(NUtilVector<char*>& args, void*) {
  if (!DevMode()) {
    Print("\"%s\" command requires developer mode", args.empty() ? "crash" : args[0]);
    return;
  }
  // At once, without the shut-down sequence.
  std::_Exit(EXIT_FAILURE);
}

void NBaseGame::CC_ResetRenderer(NUtilVector<char*>&, void*) {
  if (NBaseGame* game = GetInstance()) game->ResetRenderer();
}

void NBaseGame::CC_ApplyVideoOptions(NUtilVector<char*>&, void*) {
  if (NBaseGame* game = GetInstance()) game->ApplyAllVideoOptions();
}

void NBaseGame::CC_CLS(NUtilVector<char*>&, void*) {
  if (NCommandServices::ClearConsole) NCommandServices::ClearConsole();
}

void NBaseGame::CC_ToggleCommandConsole(NUtilVector<char*>&, void*) {}
void NBaseGame::CC_DumpRender(NUtilVector<char*>&, void*) {}
void NBaseGame::CC_FontGen(NUtilVector<char*>&, void*) {}

// ---- Configuration ----

void NBaseGame::CC_SetConfig(NUtilVector<char*>& args, void*) {
  // Five names arrive here and argument 0 picks the branch. A new alias must be matched below as
  // well, or it falls into the last branch and resets a whole section.
  NConfigFile* c = NConfigFile::GetInstance();
  const unsigned n = args.size();
  const char* typed = n > 0 ? args[0] : "";
  if (strcasecmp(typed, "set") == 0) {
    // The number of tokens decides whether a section was given: "set Video Tate 1" writes Tate in
    // Video, "set DevMode 1" writes DevMode in the root section. A value with spaces has to be
    // quoted, since "set Name a b" would look for the variable a in the section Name.
    if (n >= 4) {
      // False means that no record has this name, so a misspelt name ends in the message and not
      // in a new variable.
      if (!c->SetVariableValue(NAppName(args[1]), NAppName(args[2]), args[3]))
        Print("variable \"[%s].%s\" not found", args[1], args[2]);
    } else if (n == 3) {
      if (!c->SetVariableValue(gNullStr, NAppName(args[1]), args[2]))
        Print("variable \"%s\" not found", args[1]);
    } else {
      Print("\"set\" command requires optional section name and variable name and value");
    }
  } else if (strcasecmp(typed, "unset") == 0 || strcasecmp(typed, "reset") == 0) {
    // The same rule with one token less: "reset Video Tate" restores a variable in a section,
    // "reset DevMode" one in the root section.
    if (n >= 3) {
      if (!c->SetVariableDefault(NAppName(args[1]), NAppName(args[2])))
        Print("variable \"[%s].%s\" not found", args[1], args[2]);
    } else if (n == 2) {
      if (!c->SetVariableDefault(gNullStr, NAppName(args[1]))) Print("variable \"%s\" not found", args[1]);
    } else {
      Print("\"%s\" command requires variable name", typed);
    }
  } else {  // "unsetall", "resetall"
    // SetAllDefault returns nothing, so this branch cannot report an unknown section.
    if (n >= 2)
      c->SetAllDefault(NAppName(args[1]));
    else
      Print("\"%s\" command requires section name", typed);
  }
  // Reached from each branch, also after one that only printed an error.
  if (NBaseGame* game = GetInstance()) game->ResaveConfig();
}

void NBaseGame::CC_ShowConfig(NUtilVector<char*>& args, void*) {
  // Only looks: HasVariable is asked first because GetVariableString returns no sign of a missing
  // name, and neither call creates a record. As in CC_SetConfig, two names mean section and
  // variable, and a single name means the root section.
  NConfigFile* c = NConfigFile::GetInstance();
  const unsigned n = args.size();
  if (n >= 3) {
    const NHashedString section = NAppName(args[1]);
    const NHashedString name = NAppName(args[2]);
    if (c->HasVariable(section, name)) {
      NString line;
      c->GetVariableString(section, name, line, false);
      // Goes to ConsoleLog without Print, so a long value is not cut at Print's buffer size.
      ConsoleLog(line.text);
    } else {
      Print("variable \"[%s].%s\" not found", args[1], args[2]);
    }
  } else if (n == 2) {
    const NHashedString name = NAppName(args[1]);
    if (c->HasVariable(gNullStr, name)) {
      NString line;
      c->GetVariableString(gNullStr, name, line, false);
      ConsoleLog(line.text);
    } else {
      Print("variable \"%s\" not found", args[1]);
    }
  } else {
    Print("\"%s\" command requires variable name", n > 0 ? args[0] : "show");
  }
}

void NBaseGame::CC_ListConfig(NUtilVector<char*>& args, void*) {
  // Without an argument the root section is listed. TextOf keeps the heading printable when the id
  // has no text.
  const NHashedString section = args.size() >= 2 ? NAppName(args[1]) : gNullStr;
  Print("Variables in config section [%s] are:", TextOf(section));
  NUtilVector<NString> lines;
  NConfigFile::GetInstance()->GetVariableList(section, lines);
  for (const NString& line : lines) ConsoleLog(line.text);
}

void NBaseGame::CC_ListConfigSections(NUtilVector<char*>&, void*) {
  ConsoleLog("Config sections are:");
  NUtilVector<NString> lines;
  NConfigFile::GetInstance()->GetSectionList(lines);
  for (const NString& line : lines) ConsoleLog(line.text);
}

void NBaseGame::CC_ListConfigDeltas(NUtilVector<char*>&, void*) {
  ConsoleLog("Config deltas are:");
  NUtilVector<NString> lines;
  NConfigFile::GetInstance()->GetDeltaList(lines);
  for (const NString& line : lines) ConsoleLog(line.text);
}

// ---- Video ----

bool NBaseGame::ParseSetResCommand(const char* text, int& width, int& height) {
  // Walks the text once, looking for a width, a separator and a height. The separator is x, X, the
  // byte 0xD7 or white space behind the width; any other character met before both numbers are
  // known makes the parse fail. Null and empty text fail at once.
  if (!text || !*text) return false;
  // Digits from here as a decimal number, held to a sane range.
  auto readNumber = [](const char* p) {
    // The limit is applied after each digit, so the value stays below 10000010 even before it is
    // cut and cannot overflow, however many digits follow: 99999999 gives 1000000.
    long value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (value > 1000000) value = 1000000;
      ++p;
    }
    return int(value);
  };
  // secondNumber is set once the separator has been passed and sends the next digits to the
  // height. In "1280x720" the digit 1 reads the whole of 1280, the digits 2, 8 and 0 are merely
  // accepted, x sets secondNumber, and 7 reads 720.
  bool widthRead = false, heightRead = false, secondNumber = false;
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool accepted = false;
    if (c == 'x' || c == 'X' || c == 0xD7) {
      if (i != 0 && !secondNumber) {
        secondNumber = true;
        accepted = true;
      }
    } else if (c >= '0' && c <= '9') {
      accepted = true;
      if (!secondNumber && !widthRead) {
        width = readNumber(text + i);
        widthRead = true;
      } else if (secondNumber && !heightRead) {
        height = readNumber(text + i);
        heightRead = true;
      }
    } else if (IsArgumentSeparator(c)) {
      accepted = true;
      // White space before the width is skipped, while behind it white space acts as the
      // separator. That lets "1280 720" parse like "1280x720".
      if (widthRead) secondNumber = true;
    }
    // The last character settles the result: "1280x" ends on an accepted character but has no
    // height and fails, while "1280x7" succeeds here.
    if (i + 1 == length) return accepted && widthRead && heightRead;
    if (!accepted) return false;
    // Both numbers are known as soon as the first digit of the height is reached, so what follows
    // is not examined: "1280x720p" gives 1280 and 720.
    if (secondNumber && widthRead && heightRead) return true;
  }
  return false;
}

void NBaseGame::CC_SetRes(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) {
    Print("\"setres\" command requires dimensions of the form \"1280x720\"");
    return;
  }
  // Joined into a string of its own size: no argument can overrun it.
  NString joined;
  // Each argument gets a leading space, so the text begins with one and a width and height typed
  // as separate tokens stay apart.
  for (unsigned i = 1; i < args.size(); ++i) {
    joined += " ";
    joined += args[i];
  }
  NBaseGame* game = GetInstance();
  int width = 0, height = 0;
  // The parser may store a width and then fail, so both numbers are used only when it returns
  // true.
  if (game && game->ParseSetResCommand(joined.text, width, height))
    game->SetResolution(width, height);
  else
    Print("resolution \"%s\" not parsed. syntax is \"1280x720\"", args[1]);
}

void NBaseGame::CC_ToggleFullscreenWindowed(NUtilVector<char*>&, void*) {
  static const NHashedString video = NAppName("Video");
  static const NHashedString name = NAppName("FullscreenWindowed");
  NConfigFile* c = NConfigFile::GetInstance();
  // Holds the new state, not the old one. Its type is bool, which selects the bool assignment of
  // ConfigVariable and with it the store's change test and callback.
  const bool now = !c->GetVariableValue_Bool(video, name);
  c->Access(video, name) = now;
  Print("Fullscreen windowed mode: %s", EnabledText(now));
  // Called without arguments, so the store must already hold the new mode.
  if (NBaseGame* game = GetInstance()) game->ApplyAllVideoOptions();
}

void NBaseGame::CC_OutputVideoStats(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  NConfigFile* c = NConfigFile::GetInstance();
  static const NHashedString video = NAppName("Video");
  // Short readers for the Video section. They only look, so a variable that is not registered
  // prints as 0 or as disabled and is not created by this report.
  auto i = [&](const char* n) { return c->GetVariableValue_Int(video, NAppName(n)); };
  auto b = [&](const char* n) { return c->GetVariableValue_Bool(video, NAppName(n)); };
  int monitorWidth = 0, monitorHeight = 0;
  SDL_DisplayMode mode;
  // SDL is asked about display 0 only while its video part is running. If it is not, or the query
  // fails, mode is left unread and the report shows 0x0.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0) {
    monitorWidth = mode.w;
    monitorHeight = mode.h;
  }
  Print("Cached desktop dimensions are %dx%d.", game->desktopWidth, game->desktopHeight);
  Print("Current monitor dimensions are %dx%d.", monitorWidth, monitorHeight);
  Print("Current window client dimensions are %dx%d.", 0, 0);
  Print("Current game dimensions are %dx%d.", game->screenWidth, game->screenHeight);
  Print("Fullscreen game dimensions are %dx%d.", i("WidthFullscreen"), i("HeightFullscreen"));
  Print("Windowed game dimensions are %dx%d.", i("WidthWindowed"), i("HeightWindowed"));
  Print("Fullscreen is %s.", EnabledText(b("Fullscreen")));
  Print("Fullscreen mode is %s.", b("FullscreenWindowed") ? "windowed" : "exclusive");
  Print("Fullscreen windowed stretching is %s.", EnabledText(b("FullscreenWindowedStretch")));
  Print("Anti-aliasing quality is %d.", i("FXAA"));
  Print("VSync is %s.", EnabledText(b("VSync")));
  Print("Aspect ratio is %f.", double(game->screenAspect));
  // Tate counts quarter turns: 1 prints as 90 degrees and 3 as 270.
  Print("Tate is %d degrees clockwise.", i("Tate") * 90);
  Print("Window is %s.", game->maximised ? "maximized" : "not maximized");
}

void NBaseGame::CC_ListVideoTestCases(NUtilVector<char*>&, void*) {
  // The starting points shared by steps 2, 3, 5 and 6.
  static const char* const kWays[] = {"    A. From window.", "    B. From exclusive fullscreen.",
                                      "    C. From windowed fullscreen."};
  ConsoleLog("Repeat each test on every OS from XP SP2 to Windows 7:");
  ConsoleLog("1. Alt+Enter to toggle to and from fullscreen.");
  ConsoleLog("    A. In exclusive fullscreen mode.");
  ConsoleLog("    B. In windowed fullscreen mode.");
  ConsoleLog("2. Windows key to escape game.");
  for (const char* w : kWays) ConsoleLog(w);
  ConsoleLog("3. Alt+Tab to escape game.");
  for (const char* w : kWays) ConsoleLog(w);
  ConsoleLog("4. Minimize window.");
  ConsoleLog("5. Win+L to lock screen.");
  for (const char* w : kWays) ConsoleLog(w);
  ConsoleLog("6. Ctrl+Alt+Del to lock screen.");
  for (const char* w : kWays) ConsoleLog(w);
}

void NBaseGame::CC_OutputRenderTargets(NUtilVector<char*>&, void*) {
  if (NCommandServices::RequestRenderTargetDump) NCommandServices::RequestRenderTargetDump();
}

// ---- Diagnostics ----

void FormatAudioThreadReport(const NStreamingThreadHealth& h, float streamLength, float streamUpdatePercent,
                             char* out, int outSize) {
  // The update percentage enters as a fraction, not as a number out of 100: a stream length of 0.2
  // and a fraction of 0.25 give a target of 0.05, printed as 50.00ms.
  const double target = double(streamLength) * double(streamUpdatePercent);
  const double cycle = double(h.timeAwake) + double(h.timeAsleep);
  // Good health needs zero dropouts and one awake-and-asleep cycle strictly shorter than the
  // target. Against a target of 0.05, 0.01 awake and 0.03 asleep pass; a cycle exactly as long as
  // the target does not.
  const bool good = h.dropouts == 0 && target > cycle;
  // A thread that has not run a frame (or written for no time) reports 0
  // for the rates rather than dividing by zero.
  const double bpsFromAverages =
      h.writeDuration > 0 ? double(h.bytesWritten) / double(h.writeDuration) / 1024.0 : 0.0;
  // Scaled by 100 for the percent sign in the report: 2 dropouts in 50 frames print as 4.00%.
  const double dropoutsPerFrame = h.frames > 0 ? double(h.dropouts) / double(h.frames) * 100.0 : 0.0;
  // A negative outSize is treated as 0, for which snprintf writes nothing; a report too long for
  // the buffer is cut and still terminated. Lengths in bytes and the cursor distance become times
  // by dividing by 44100, and the target time becomes bytes by the reverse step: 0.05 gives 2205
  // bytes, printed as 2.15KB.
  std::snprintf(
      out, size_t(outSize > 0 ? outSize : 0),
      "Audio thread health:\n    Avg. bytes written: %4.2fKB\n    Avg. write duration: %4.2fms\n    "
      "Avg. Bps (from avgs): %4.2fKBps\n    Avg. Bps: %4.2fKBps\n    Avg. step/lock ratio: %4.2f\n    "
      "Avg. duration b/w play/write cursors: %4.2fms\n    Avg. stream duration written: %4.2fms\n    "
      "Avg. time awake: %4.2fms\n    Avg. time asleep: %4.2fms\n    Avg. thread time: %4.2fms\n    "
      "Target refill time: %4.2fms\n    Target refill bytes: %4.2fKB\n    Minimum refill rate: "
      "%4.2fKBps\n    Frames: %d\n    Dropouts: %d\n    Dropouts per frame: %4.2f%%\n%s",
      double(h.bytesWritten) / 1024.0, double(h.writeDuration) * 1000.0, bpsFromAverages,
      double(h.bytesPerSecond) / 1024.0, double(h.stepLockRatio), double(h.cursorDistance) / 44100.0 * 1000.0,
      double(h.bytesWritten) / 44100.0 * 1000.0, double(h.timeAwake) * 1000.0, double(h.timeAsleep) * 1000.0,
      cycle * 1000.0, target * 1000.0, target * 44100.0 / 1024.0, 44100.0 / 1024.0, h.frames, h.dropouts,
      dropoutsPerFrame, good ? "Thread appears to be in good health" : "Thread may be experiencing problems");
}

void NBaseGame::CC_AudioThread(NUtilVector<char*>&, void*) {
  // With an empty slot the report is still printed, from the values a new NStreamingThreadHealth
  // holds.
  NStreamingThreadHealth health;
  if (NCommandServices::ExportThreadHealth) NCommandServices::ExportThreadHealth(health);
  static const NHashedString audio = NAppName("Audio");
  NConfigFile* c = NConfigFile::GetInstance();
  char report[2048];
  // A setting that is missing reads as 0, which makes the target 0 as well, and the report then
  // ends with the line about possible problems.
  FormatAudioThreadReport(health, c->GetVariableValue_Float(audio, NAppName("StreamLength")),
                          c->GetVariableValue_Float(audio, NAppName("StreamUpdatePercent")), report,
                          sizeof(report));
  ConsoleLog(report);
}

void NBaseGame::CC_AllThreads(NUtilVector<char*>&, void*) {
  const NString details = NThreadTagger::GetInstance()->GetDebugThreadDetails();
  Print("All threads are:\n%s", details.text ? details.text : "");
}

void NBaseGame::CC_Thread(NUtilVector<char*>&, void*) {
  Print("Current thread is: %s", TextOf(NThreadTagger::GetInstance()->GetThreadName(0)));
}

void NBaseGame::CC_StringCount(NUtilVector<char*>&, void*) {
  int buckets = 0, strings = 0, shortest = 0, longest = 0;
  float mean = 0, variance = 0, deviation = 0;
  // The results come back through the reference parameters. The call takes buckets before strings,
  // while the sentence printed next names the strings first.
  NHashedStringTable::ReportStats(buckets, strings, shortest, longest, mean, variance, deviation);
  Print("The hashed string table contains %d strings across %d rows.", strings, buckets);
  Print("Min: %d", shortest);
  Print("Max: %d", longest);
  Print("Mean: %f", double(mean));
  Print("Variance: %f", double(variance));
  Print("Standard deviation: %f", double(deviation));
}

void NBaseGame::CC_PlatformTests(NUtilVector<char*>& args, void* context) {
  // sizeof yields a size_t, which need not have the size of an int. The cast makes the argument
  // fit %d, since a variadic call converts nothing to match its format.
  Print("sizeof(%s): %d", "int", int(sizeof(int)));
  Print("sizeof(%s): %d", "short", int(sizeof(short)));
  Print("sizeof(%s): %d", "long", int(sizeof(long)));
  Print("sizeof(%s): %d", "long long", int(sizeof(long long)));
  Print("sizeof(%s): %d", "float", int(sizeof(float)));
  Print("sizeof(%s): %d", "double", int(sizeof(double)));
  Print("sizeof(%s): %d", "long double", int(sizeof(long double)));
  Print("sizeof(%s): %d", "char", int(sizeof(char)));
  Print("sizeof(%s): %d", "wchar_t", int(sizeof(wchar_t)));
  Print("sizeof(%s): %d", "bool", int(sizeof(bool)));
  Print("sizeof(%s): %d", "void*", int(sizeof(void*)));
  // CC_Path reads neither parameter, so handing on the arguments of this command is enough.
  CC_Path(args, context);
}

void NBaseGame::CC_Path(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  // Without a game object the path is an empty string, and the line is printed all the same.
  const NString path = game ? GetLocalAppDataPath(game->GetLocalAppDataPathName(), "", false) : NString();
  Print("Game data path: %s", path.text ? path.text : "");
}

void NBaseGame::CC_Version(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  char buffer[260];
  game->GetProjectVersionIdentifier(buffer, sizeof(buffer));
  ConsoleLog(buffer);
}

void NBaseGame::CC_ShowLibConfig(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  const NString text = game->GetCompleteConfigString();
  ConsoleLog(text.text ? text.text : "");
}

void NBaseGame::CC_LocStats(NUtilVector<char*>&, void*) {
  // Both figures come from optional slots. With neither filled, the language prints as empty text
  // and the share as 0.00%.
  static const NHashedString startup = NAppName("Startup");
  static const NHashedString autoglottonym = NAppName("Autoglottonym");
  const NString name = NAppServices::GetLocalizedString
                           ? NAppServices::GetLocalizedString(startup, gNullStr, autoglottonym)
                           : NString();
  Print("Current language: %s", name.text ? name.text : "");
  // A fraction in spite of the slot's name, so it is multiplied by 100 for printing: 0.5 shows as
  // 50.00%.
  const float share = NLocServices::GetLocPercent ? NLocServices::GetLocPercent() : 0.0f;
  Print("Percent of localization of known strings: %4.2f%%", double(share) * 100.0);
}

// ---- Files, folders, strings ----

void NBaseGame::CC_OpenGameFolder(NUtilVector<char*>& args, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  // An empty subfolder stands for the game's own data folder. Argument 0 is not read, so open,
  // goto, folder, files and appdata act alike.
  const char* sub = args.size() >= 2 ? args[1] : "";
  game->OpenURL(GetLocalAppDataPath(game->GetLocalAppDataPathName(), sub, false));
}

void NBaseGame::CC_OpenConfigFile(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  NString path = GetLocalAppDataPath(game->GetLocalAppDataPathName(), game->GetConfigFolderName(), false);
  // Adds a slash only where the folder path does not end in one, so the file name is joined with
  // exactly one. The length is tested first, which keeps an empty path from being indexed at -1.
  if (path.length <= 0 || path.text[path.length - 1] != '/') path += "/";
  path += game->GetPreferencesFileName();
  game->OpenURL(path);
}

// Accepts only a name that stays in the folder it is joined to: no slash, backslash or colon, and
// no two dots in a row at any place. "menu.loc" passes, "../menu.loc" and "c:menu.loc" fail, and
// so does "a..b". Null and empty names fail too.
bool IsPlainDumpFileName(const char* name) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return std::strstr(name, "..") == nullptr;
}

// Copies each listed string table from the stream manager into the English folder below the
// per-user localization folder. A table that does not exist, cannot be read or has an unsuitable
// name is passed over and the loop goes on. Only a missing per-user folder ends the dump, because
// the remaining tables need the same folder.
void NBaseGame::DumpStringTable() {
  NUtilVector<NString> names;
  if (NLocServices::GetTableOfContents) NLocServices::GetTableOfContents(names);
  NStreamMgr* streams = NStreamMgr::GetInstance();
  for (const NString& name : names) {
    if (!name.text || !streams->FileExistsS(name.text)) continue;
    // Used in messages only: the last four characters are dropped, so "menu.loc" shows as "menu".
    // A name of four characters or fewer is shown whole.
    const NString shortName = name.length > 4 ? name.Left(name.length - 4) : name;
    // Names come from data: nothing may land outside the dump folder.
    if (!IsPlainDumpFileName(name.text)) {
      Print("String table \"%s\" not dumped: not a plain file name", shortName.text);
      continue;
    }
    // The read hands over an array that this loop owns, so each way out from here on has to
    // delete[] it. The length starts at -1 to tell a failed read from an empty table, whose length
    // of 0 is still written as an empty file.
    char* data = nullptr;
    int length = -1;
    streams->ReadContentsAllocChar(name.text, data, length);
    if (!data || length < 0) {
      delete[] data;
      continue;
    }
    NString folder = GetLocalAppDataPath(GetLocalAppDataPathName(), GetLocalizationFolderName(), true);
    // With an empty folder the path built below would begin with "English/" and be taken relative
    // to the working directory, so the dump stops here.
    if (folder.length <= 0) {
      delete[] data;
      NLog("NBaseGame::DumpStringTable: no per-user folder for \"%s\"", PrintablePath(name.text).c_str());
      return;
    }
    folder += "English/";
    // Has to come before the write, whose target lies inside this folder.
    XCreateFolder(folder.text);
    const NString path = folder + name;
    // A path too long for the platform's buffers is refused, never cut to
    // another file's name; a fifo at the name is refused, never waited on.
    const bool ok = path.length <= 259 && WriteFileReplacing(path.text, data, size_t(length > 0 ? length : 0),
                                                             "String file", nullptr, OutputTargets_PlainFiles);
    // Freed once for both outcomes, since the messages below need only the names.
    delete[] data;
    if (ok)
      Print("String table \"%s\" dumped to %s", shortName.text, path.text);
    else
      Print("String table \"%s\" could not be written to %s", shortName.text, path.text);
  }
}

void NBaseGame::CC_DumpStrings(NUtilVector<char*>&, void*) {
  if (NBaseGame* game = GetInstance()) game->DumpStringTable();
}

// ---- Clipboard and names ----

void NBaseGame::CC_Clipboard(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) {
    Print("\"clipboard\" command requires action [copy|paste] and optional value if copying");
    return;
  }
  NBaseGame* game = GetInstance();
  // Null while there is no game object or it has no window; the clipboard helpers are then handed
  // the null.
  SDL_Window* window = game && game->gameWindow ? game->gameWindow->Window : nullptr;
  if (strcasecmp(args[1], "copy") == 0) {
    // Only one token is copied, so text with spaces has to be quoted. "clipboard copy" alone
    // passes an empty string.
    NPloventaHelper::SetClipboardText(window, NString(args.size() >= 3 ? args[2] : ""));
  } else if (strcasecmp(args[1], "paste") == 0) {
    const NString text = NPloventaHelper::GetClipboardText(window);
    Print("Clipboard data is: %s", text.text ? text.text : "");
  } else {
    Print("\"clipboard\" action must be \"copy\" or \"paste\"");
  }
}

void NBaseGame::CC_DebugName(NUtilVector<char*>& args, void*) {
  NPloventaClient* client = NPloventaClient::GetInstance();
  if (!client) return;
  // Set before the hash is requested, so that the hash is asked for with the new name in place.
  // Without an argument the override becomes empty, which CC_ShowName treats as no override.
  client->computerNameOverride = NString(args.size() >= 2 ? args[1] : "");
  const NString hash = client->GetHashedComputerName();
  Print("Set debug PC name to \"%s\" with hash %s.", client->computerNameOverride.text, hash.text);
}

void NBaseGame::CC_ShowName(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  NPloventaClient* client = NPloventaClient::GetInstance();
  // The two arms differ in kind, so the conditional yields a temporary: a copy of the override, or
  // an empty string without a client. Binding it to a const reference keeps it alive to the end of
  // the function.
  const NString& debugName = client ? client->computerNameOverride : NString();
  if (debugName.length > 0)
    Print("PC name is %s.", debugName.text);
  else
    Print("PC name is %s.", game && game->computerName.text ? game->computerName.text : "");
}

// ---- Time ----

void NBaseGame::CC_Slomo(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) {
    Print("\"slomo\" command requires value");
    return;
  }
  // strtod returns 0 for text that is no number. The stored rate ends up between 0 and 10: "slomo
  // 25" stores 10, and "slomo -1" and "slomo abc" both store 0.
  float rate = float(std::strtod(args[1], nullptr));
  // Written so that not-a-number lands on 0 as well.
  if (!(rate > 0.0f)) rate = 0.0f;
  if (!(rate < 10.0f)) rate = 10.0f;
  if (NBaseGame* game = GetInstance()) game->slowMotion = rate;
}

void NBaseGame::CC_Hitch(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) {
    Print("\"hitch\" command requires variable duration");
    return;
  }
  const double seconds = std::strtod(args[1], nullptr);
  // The negated comparison refuses not-a-number along with zero, negative values and text that is
  // no number, for which strtod gives 0.
  if (!(seconds > 0)) return;
  NTimer timer;
  timer.init();
  // Holds the calling thread for the whole duration by polling the timer without sleeping, which
  // is the hitch itself. The body runs before the first test, so the time compared has been
  // updated at least once.
  do {
    timer.update();
  } while (timer.getAbsoluteTime() < seconds);
}

// ---- Menus ----

NGameMenu* NBaseGame::GetTextEntryMenu(bool allowCancel) {
  // Menus are made through service slots, so this code needs none of their classes. An empty slot
  // gives null, and the caller has to check for it as CC_UITest does.
  return NAppServices::NewTextEntryMenu ? NAppServices::NewTextEntryMenu(allowCancel) : nullptr;
}

namespace {
// Shared by the menu factories without parameters, so that an empty slot gives null and is never
// called through.
NGameMenu* Made(NGameMenu* (*factory)()) { return factory ? factory() : nullptr; }
}  // namespace

// Nothing is cached in these getters: each call runs the factory again and passes its result
// straight to the caller.
NGameMenu* NBaseGame::GetPauseMenu() { return Made(NAppServices::NewPauseMenu); }
NGameMenu* NBaseGame::GetMouseControlsMenu() { return Made(NAppServices::NewMouseControlsMenu); }
NGameMenu* NBaseGame::GetOptionsMenu() { return Made(NAppServices::NewOptionsMenu); }
NGameMenu* NBaseGame::GetAboutMenu() { return Made(NAppServices::NewAboutMenu); }
NGameMenu* NBaseGame::GetVideoMenu() { return Made(NAppServices::NewVideoMenu); }
NGameMenu* NBaseGame::GetBrightnessMenu() { return Made(NAppServices::NewBrightnessMenu); }
NGameMenu* NBaseGame::GetAudioMenu() { return Made(NAppServices::NewAudioMenu); }
NGameMenu* NBaseGame::GetGameOptionsMenu() { return Made(NAppServices::NewGameOptionsMenu); }
NGameMenu* NBaseGame::GetAccessibilityMenu() { return Made(NAppServices::NewAccessibilityMenu); }
NGameMenu* NBaseGame::GetTopLevelControlsMenu() { return Made(NAppServices::NewTopLevelControlsMenu); }
NGameMenu* NBaseGame::GetControlGroupsMenu() { return Made(NAppServices::NewControlGroupsMenu); }
NGameMenu* NBaseGame::GetJoysticksMenu() { return Made(NAppServices::NewJoysticksMenu); }
NGameMenu* NBaseGame::GetLanguageMenu() { return Made(NAppServices::NewLanguageMenu); }

// Makes its own null test because Made accepts only factories that return a menu.
NSubroutine* NBaseGame::GetSplashCinematic() {
  return NAppServices::NewSplashCinematic ? NAppServices::NewSplashCinematic() : nullptr;
}

NGameMenu* NBaseGame::GetTitleScreenMenu(bool flag) {
  return NAppServices::NewTitleScreenMenu ? NAppServices::NewTitleScreenMenu(flag) : nullptr;
}

NGameMenu* NBaseGame::GetControlBindingsMenu(NHashedString group, NHashedString control) {
  return NAppServices::NewControlBindingsMenu ? NAppServices::NewControlBindingsMenu(group, control) : nullptr;
}

NGameMenu* NBaseGame::GetConfirmationMenu(bool withCancel) {
  return NAppServices::NewConfirmationMenu ? NAppServices::NewConfirmationMenu(withCancel) : nullptr;
}

void NBaseGame::CC_UITest(NUtilVector<char*>&, void*) {
  NBaseGame* game = GetInstance();
  if (!game) return;
  // Asks for a text entry menu without the option to cancel. It is shown only if both the factory
  // slot and the opening slot are filled; otherwise the command ends without a message.
  NGameMenu* menu = game->GetTextEntryMenu(false);
  if (menu && NCommandServices::OpenTextEntryMenu) NCommandServices::OpenTextEntryMenu(menu, "Test Menu");
}

// ---- Storefront interface ----

void NBaseGame::CC_UnlockAchievement(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) {
    Print("\"unlockachievement\" command requires achievement name");
    return;
  }
  // The returned bool is all that is known here, so the second message can give no reason why the
  // achievement was not unlocked.
  if (NSteamworks::GetInstance()->SetAchievement(NAppName(args[1])))
    Print("Achievement \"%s\" unlocked.", args[1]);
  else
    Print("Achievement \"%s\" not unlocked.", args[1]);
}

void NBaseGame::CC_ResetAchievements(NUtilVector<char*>&, void*) {
  NSteamworks::GetInstance()->ResetAchievements();
}

void NBaseGame::CC_DisplayAchievements(NUtilVector<char*>&, void*) {
  NUtilVector<NString> lines;
  NSteamworks::GetInstance()->GetDebugDisplayLines(lines);
  for (const NString& line : lines) ConsoleLog(line.text);
}

void NBaseGame::CC_SteamInfo(NUtilVector<char*>&, void*) {
  // Prints fixed answers without asking NSteamworks, so the output does not vary.
  ConsoleLog("Steam is not running.");
  Print("Steam AppID is %d.", 0);
  Print("Overlay is %s.", "inactive");
}
