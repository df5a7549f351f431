/*
 * Creates the game object on demand, registers it as the entity hooks, and supplies default
 * behaviour that a game can override. Settings and the logging switch are read through
 * NConfigFile, while sound, console and localisation work goes through NAppServices slots that may
 * be empty and are tested before each call. A console line is echoed, split into tokens, looked up
 * in the command registry and run, after which the console memory is saved. Start-up arguments are
 * split the same way but take a separate path that never reaches the registry.
 */
#include "engine/app/NBaseGame.h"

#include <unistd.h>

#include <strings.h>
#include <cstdio>
#include <cstring>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NVersionInfo.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NText.h"
#include "engine/entity/NSubroutineMgr.h"

// The game object itself: its names, the singleton, product and version
// texts, paths in the per-user folder, console dispatch and the defaults of
// its game-flow hooks (the other files of the class: see NBaseGame.h).

NHashedString NBaseGame::BasePreHUDRTSetterName("__TROV_PreHUD_RT_Setter");
// The virtual getters in the header return these names, so code that asks the getter follows a
// game's override, while code that reads the static directly does not.
NHashedString NBaseGame::BaseDefaultPassName("__TROV_Default_Pass");
NHashedString NBaseGame::BaseFinalRTSetterName("__TROV_Final_RT_Setter");
NHashedString NBaseGame::BasePreHUDPassName("__TROV_PreHUD_Pass");
NHashedString NBaseGame::BaseHUDPassName("__TROV_HUD_Pass");
NHashedString NBaseGame::BaseMenuPassName("__TROV_Menu_Pass");
NHashedString NBaseGame::BaseConsolePassName("__TROV_Console_Pass");
NHashedString NBaseGame::BaseActualRTSetterName("__TROV_Actual_RT_Setter");
NHashedString NBaseGame::BaseFinalPassName("__TROV_Final_Pass");
NHashedString NBaseGame::BaseDefaultGroupName("__TROV_Default_Group");
NHashedString NBaseGame::BaseDefaultBackdropGroupName("__TROV_Default_Backdrop_Group");
NHashedString NBaseGame::BaseDefaultAlphaGroupName("__TROV_Default_Alpha_Group");
NHashedString NBaseGame::BasePreHUDGroupName("__TROV_PreHUD_Group");
NHashedString NBaseGame::BaseHUDGroupName("__TROV_HUD_Group");
NHashedString NBaseGame::BaseHUDGlyphGroupName("__TROV_HUD_Glyph_Group");
NHashedString NBaseGame::BaseMenuGroupName("__TROV_Menu_Group");
NHashedString NBaseGame::BaseMenuGlyphGroupName("__TROV_Menu_Glyph_Group");
NHashedString NBaseGame::BaseMenuBackdropGroupName("__TROV_Menu_Backdrop_Group");
NHashedString NBaseGame::BaseMenuUnderlayGroupName("__TROV_Menu_Underlay_Group");
NHashedString NBaseGame::BaseConsoleBackdropGroupName("__TROV_Console_Backdrop_Group");
NHashedString NBaseGame::BaseConsoleGroupName("__TROV_Console_Group");
NHashedString NBaseGame::BaseConsoleGlyphGroupName("__TROV_Console_Glyph_Group");
NHashedString NBaseGame::BaseFinalGroupName("__TROV_Final_Group");
NHashedString NBaseGame::AudioGroup_SFX("__TROV_AudioGroup_SFX");
NHashedString NBaseGame::AudioGroup_BGM("__TROV_AudioGroup_BGM");
NHashedString NBaseGame::BaseDefaultTitleScreenGroupName("__TROV_Default_Title_Screen_Group");

namespace {

// The root variable behind the logging switch.
const NHashedString& VarDoLogging() {
  // Built on the first call and kept, so later checks of the switch do not build the name again.
  static const NHashedString n = NAppName("DoLogging");
  return n;
}

}  // namespace

// ---- Object ----

NBaseGame* NBaseGame::GetInstance() {
  // While quitting, no replacement is made, so late callers can get null. The cast also gives null
  // when the core instance is not an NBaseGame.
  if (!NCore::Instance && !NCore::WantsToQuit) NCore::Instance = new NBaseGame;
  return dynamic_cast<NBaseGame*>(NCore::Instance);
}

NBaseGame::NBaseGame() {
  // Clearing the flag lets GetInstance create an object on demand again after an earlier quit.
  NCore::WantsToQuit = false;
  // Every key press goes through the cache, so steady frames with keys
  // pressed must not grow it.
  textInputCache.noShrink = true;
  textInputCache.setMinCapacity(32);
  NEntityGameHooks::SetInstance(this);
}

NBaseGame::~NBaseGame() {
  // Both registrations are withdrawn only if they still point here, so destroying an old object
  // leaves a newer one's in place.
  if (NEntityGameHooks::Instance == this) NEntityGameHooks::SetInstance(nullptr);
  delete[] frameTimes;
  delete[] stepNums;
  frameTimes = stepNums = nullptr;
  if (NCore::Instance == this) NCore::Instance = nullptr;
}

bool NBaseGame::DoLogging() {
  // Until the settings are ready the switch cannot be consulted, so logging counts as on;
  // SetDoLogging drops changes made in that time.
  if (configPending) return true;
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, VarDoLogging());
}

void NBaseGame::SetDoLogging(bool on) {
  if (configPending) return;
  NConfigFile::GetInstance()->Access(gNullStr, VarDoLogging()) = on;
}

void NBaseGame::OnQuit() {
  if (NAppServices::StopAndUnloadAllSounds) NAppServices::StopAndUnloadAllSounds();
}

// ---- Stream sources and settings ----

void NBaseGame::addStreamSources() {
  NAppLog("addStreamSources");
  NStreamMgr::GetInstance()->AddSourcePack("Engine.npk");
}

NString NBaseGame::GetConfigFilePath(const char* fileName) {
  const NString folder = GetLocalAppDataPath(GetLocalAppDataPathName(), GetConfigFolderName(), true);
  // An empty result tells callers that there is nowhere to write; ResaveConfig and consoleCommand
  // then skip their save.
  if (folder.length <= 0) {
    NLog("NBaseGame: no per-user folder for \"%s\"", PrintablePath(fileName ? fileName : "").c_str());
    return NString();
  }
  return folder + (fileName ? fileName : "");
}

void NBaseGame::ResaveConfig() {
  const NString path = GetConfigFilePath(GetPreferencesFileName());
  if (path.length > 0) NConfigFile::GetInstance()->SaveConfigFile(path.text);
}

// ---- Renderer resets ----

void NBaseGame::OnPreResetRenderer() { NAppLog("#### NBaseGame::OnPreResetRenderer"); }
void NBaseGame::OnPostResetRenderer() { NAppLog("#### NBaseGame::OnPostResetRenderer"); }
void NBaseGame::OnLostDevice() { NAppLog("#### NBaseGame::OnLostDevice"); }

// ---- Game-flow hooks ----

bool NBaseGame::OnNewGameStart() {
  // Undoes the hiding done by OnTitleScreenOpened.
  ToggleDynamicEntityVisibility(true);
  return true;
}

void NBaseGame::OnTitleScreenOpened(NGameMenu*) {
  ClearDynamicEntities(false);
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(false);
  // Comes last so that it covers whatever dynamic entities remain after the clearing and the
  // finished subroutines.
  ToggleDynamicEntityVisibility(false);
}

// ---- Version ----

NString NBaseGame::ReadComputerName() {
  char host[257] = {};
  // The call is given 256 of the 257 zeroed bytes, so the last one stays zero and ends the text
  // even if a long name is cut without a terminator. A failure gives an empty name.
  if (gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  return NString(host);
}

const char* NBaseGame::GetEngineVersion() {
  // The changelist is padded to at least four digits: 42 gives "1.10.0042", and 12345 gives
  // "1.10.12345".
  return Text("%d.%02d.%04d", 1, 10, NVersionInfo::GetChangelistNumber());
}

int NBaseGame::GetEngineChangelist() { return NVersionInfo::GetChangelistNumber(); }

const char* NBaseGame::GetCopyright() {
  NBaseGame* game = GetInstance();
  const bool utf8 = game ? game->IsUTF8() : true;
  // The console's banner follows the notice with the author's name, so the
  // notice itself ends where the name belongs.
  return utf8 ? "All rights reserved. Copyright \xC2\xA9" : "All rights reserved. Copyright \xA9";
}

void NBaseGame::GetProjectVersionIdentifier(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  // A text too long for the buffer is cut to size - 1 characters and still terminated.
  std::snprintf(buffer, size, "%s (%s) %s (%s)", GetProjectName(), GetProjectVersion(), GetEngineName(),
                GetEngineVersion());
}

void NBaseGame::GetDate(char* buffer) {
  // Ten bytes are the nine characters and the terminator, so the buffer must hold at least ten.
  if (buffer) std::memcpy(buffer, "(unknown)", 10);
}

NString NBaseGame::GetCompleteConfigString() {
  NString s;
  s += TROV_Math_Info::GetConfigString();
  s += TROV_Util_Info::GetConfigString();
  s += TROV_Renderer_Info::GetConfigString();
  s += TROV_Audio_Info::GetConfigString();
  s += TROV_Game_Info::GetConfigString();
  return s;
}

// ---- Console ----

void NBaseGame::ConsoleLog(const char* line) {
  if (NAppServices::ConsoleLog)
    NAppServices::ConsoleLog(line);
  else
    NLog("%s", line);
}

void NBaseGame::RegisterConsoleCommand(NHashedString name, ConsoleCommandHandler handler,
                                       const NString& usage, bool developerOnly) {
  consoleCommands.Register(name, handler, usage, developerOnly);
}

void NBaseGame::consoleCommand(const char* line) {
  ConsoleLog(Text("> %s", line ? line : ""));
  // The arguments live in this call's own storage, so a handler that runs
  // another line keeps its own.
  NConsoleArgs parsed;
  parsed.parse(line);
  // Virtual, so a game's override sees the tokens before the registry does.
  runConsoleCommand(parsed.args);
  parsed.clear();
  // Runs after the handler, and for unrecognized commands too.
  if (NAppServices::SaveConsoleMemory) {
    const NString path = GetConfigFilePath(GetConsoleMemoryFileName());
    if (path.length > 0) NAppServices::SaveConsoleMemory(path.text);
  }
}

void NBaseGame::runConsoleCommand(NUtilVector<char*>& args) {
  if (args.empty()) return;  // a line without a token runs nothing
  const NHashedString name(args[0], false);
  // An entry registered without a handler is reported as unrecognized. Handlers receive the whole
  // vector, so args[0] is the command's own name and their parameters start at args[1].
  if (const ConsoleCommandData* data = consoleCommands.Find(name); data && data->handler) {
    data->handler(args, nullptr);
    return;
  }
  // The name may have no stored text, in which case the token as typed is shown.
  const char* known = name.getString();
  ConsoleLog(Text("command \"%s\" unrecognized", known ? known : args[0]));
}

int NBaseGame::GetAutocompleteMatches(const char* line, NUtilVector<ConsoleCommandMatch>& matches) {
  static const NHashedString devMode = NAppName("DevMode");
  // Read on every call, so switching the setting affects the next completion without a restart.
  const bool dev = NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, devMode);
  return consoleCommands.GetAutocompleteMatches(line, matches, dev);
}

void NBaseGame::commandLine(const char* line, bool secondPass) {
  if (!line || !*line) return;
  NConsoleArgs parsed;
  parsed.parse(line);
  runCommandLine(parsed.args, secondPass);
}

void NBaseGame::runCommandLine(NUtilVector<char*>& args, bool secondPass) {
  // Arguments act in the first pass only, so the second cannot apply them twice.
  if (secondPass) return;
  for (char* arg : args) {
    if (strcasecmp(arg, "TestLoc") == 0) {
      if (NAppServices::SetLocalizationTestMode) NAppServices::SetLocalizationTestMode(true);
    }
    // "FontGen" is known and does nothing; anything else is ignored.
  }
}

int NBaseGame::QuickStart() {
  // The member flag outranks the setting, which is then not read: 2 means the flag, 1 the setting
  // alone, 0 neither.
  if (quickStart) return 2;
  static const NHashedString name = NAppName("QuickStart");
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, name) ? 1 : 0;
}
