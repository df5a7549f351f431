#include "engine/app/NBaseGame.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NPloventa.h"
#include "engine/app/NStartup.h"
#include "engine/app/NSteamworks.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NVersionInfo.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NText.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"

NHashedString NBaseGame::BasePreHUDRTSetterName("__TROV_PreHUD_RT_Setter");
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

uint32_t NBaseGame::lastTextInputTimestamp = 0;

namespace {

NHashedString Name(const char* text) { return NHashedString(text, false); }

// Root variables the frame itself reads.
const NHashedString& VarDoLogging() {
  static const NHashedString n = Name("DoLogging");
  return n;
}

bool ReadBool(NHashedString section, const char* name) {
  return NConfigFile::GetInstance()->GetVariableValue_Bool(section, Name(name));
}

}  // namespace

// ---- Logging helpers ----

namespace {
// A milestone line: log file and standard output, when logging is on.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
  NCore* core = NCore::GetInstance();
  if (!core || !core->DoLogging()) return;
  gTimer->update();
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  NLog("%s", buffer);
}

// A line for the log file only.
void LogFileLine(const char* text) {
  NCore* core = NCore::GetInstance();
  if (!core || !core->DoLogging()) return;
  NLogger::GetInstance()->SafeWrite(text);
}
}  // namespace

// ---- Object ----

NBaseGame* NBaseGame::GetInstance() {
  if (!NCore::Instance && !NCore::WantsToQuit) NCore::Instance = new NBaseGame;
  return dynamic_cast<NBaseGame*>(NCore::Instance);
}

NBaseGame::NBaseGame() {
  NCore::WantsToQuit = false;
  textInputCache.noShrink = true;
  NEntityGameHooks::SetInstance(this);
}

NBaseGame::~NBaseGame() {
  if (NEntityGameHooks::Instance == this) NEntityGameHooks::SetInstance(nullptr);
  delete[] frameTimes;
  delete[] stepNums;
  frameTimes = stepNums = nullptr;
  if (NCore::Instance == this) NCore::Instance = nullptr;
}

bool NBaseGame::DoLogging() {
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

// ---- run ----

int NBaseGame::run(void* instance, void* other, const char* line, int show) {
  instanceHandle = instance;
  otherHandle = other;
  commandLineText = line ? line : "";
  showMode = show;

  preinit();
  if (!NStartup::Succeeded) {
    // Nothing can run without SDL or the executable's folder; the reason was
    // shown. Take down what did start.
    NShutdown::Instance = new NShutdown;
    delete NShutdown::Instance;
    NShutdown::Instance = nullptr;
    return 1;
  }
  init();
  postinit();
  while (isRunning()) {
    runFrame();
    SDL_Delay(0);  // yield; pacing is left to presentation
  }
  deinit();
  return 0;
}

void NBaseGame::runFrame() {
  upkeep();
  if (shouldUpdate()) {
    for (int i = 0; i < stepCount; ++i) {
      gameTime += gameStepSize;
      update_game();
    }
    const int32_t recorderMode = NAppServices::GetRecorderMode ? NAppServices::GetRecorderMode() : 0;
    const float recorderStep =
        NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
    renderTime =
        NGameSteps::RenderTime(gameTime, interpolationFraction, recorderMode, recorderStep, fixedGameDelta);
    update_engine();
    update_render();
    prerender();
    render();
    postrender();
  }
  DispatchCachedSDLEvents();
}

// ---- preinit / init / postinit / deinit ----

void NBaseGame::preinit() {
  NStartup::Instance = new NStartup;
  delete NStartup::Instance;
  NStartup::Instance = nullptr;
  if (!NStartup::Succeeded) return;

  LogLine("preinit");
  CreateSubfolders();
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
    desktopWidth = mode.w;
    desktopHeight = mode.h;
  } else {
    NLog("NBaseGame::preinit: no display mode for display 0: %s", SDL_GetError());
  }
  addStreamSources();

  NConfigFile* config = NConfigFile::GetInstance();
  config->ToggleSuppressCallbacks(true);
  registerConfigVars();
  NPloventaClient::RegisterConfigVars();
  config->ToggleSuppressCallbacks(false);
  configPending = false;

  LogLine("#### Load version info.");
  versionFile.LoadINIFile(GetVersionFileName(), false, false, false);
  char identifier[260];
  GetProjectVersionIdentifier(identifier, sizeof(identifier));
  LogLine("%s", identifier);

  LogLine("Loading config vars from file...");
  const NString configPath = GetConfigFilePath(GetPreferencesFileName());
  // Only the file can turn logging on.
  config->Access(gNullStr, VarDoLogging()) = false;
  if (configPath.length > 0) config->LoadConfigFile(configPath.text);

  LogLine("Initializing localization... (CRITICAL)");
  LogLine("Load table of contents...");
  AddLocLanguages();
  AddLocStringFiles();
  LogLine("Set default path...");
  if (NLocServices::SetDefaultPath) NLocServices::SetDefaultPath("", true);
  ApplyLanguage(true);

  LogLine("Registering console command callbacks...");
  RegisterConsoleCommands();
  LogLine("Running command line arguments (first pass)...");
  commandLine(commandLineText, false);
  LogLine("Get and parse screen modes...");
  GetSortedDisplaySettings(screenResolutions);

  NString::SeedStandardSymbols();
  NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);

  LogLine("Initializing localization... (NON-CRITICAL)");
  LogLine("Set default path...");
  if (NLocServices::SetDefaultPath) NLocServices::SetDefaultPath("", false);
  ApplyLanguage(false);
}

void NBaseGame::init() {
  LogLine("init");
  engineTime = engineDelta = gameClock = gameDelta = gameTime = renderTime = 0;
  gameStepSize = stepAccumulator = interpolationFraction = 0;
  stepCount = 0;
  timeScale = slowMotion = 1.0f;

  LogLine("Set current screen res...");
  SetCurrentScreenRes();
  LogLine("Date and time logging...");
  computerName = ReadComputerName();

  LogLine("Setting up windows...");
  LogFileLine("Window class registering");
  void* windowClass = nullptr;
  setupWindowClass(windowClass);
  setupWindow();

  LogLine("Default RNG seeding");
  std::srand(unsigned(std::time(nullptr)));

  LogLine("Initializing frame time array");
  delete[] frameTimes;
  const int frameCount = GetNumFrameTimes() > 0 ? GetNumFrameTimes() : 1;
  frameTimes = new float[size_t(frameCount)]();
  frameTimeIndex = 0;
  frameTimeSum = 0;
  LogLine("Initializing step num array");
  delete[] stepNums;
  const int stepRing = GetNumStepNums() > 0 ? GetNumStepNums() : 1;
  stepNums = new float[size_t(stepRing)]();
  stepNumIndex = 0;
  stepNumSum = 0;

  initSubSystems();

  LogLine("Initialize console...");
  LogLine("Load console memory...");

  // Listing every profile and its saved games makes their folders and fills
  // the save store's lists before anything asks for them.
  NSerialResource* saves = NSerialResource::GetInstance();
  NUtilVector<NPlayerProfile> profiles;
  saves->GetProfiles(profiles);
  for (const NPlayerProfile& profile : profiles) {
    NUtilVector<NSavedGame> games;
    saves->GetSavedGames(profile, games);
  }

  CreateRenderPasses();
  SetViewports();
  CreateSoundGroups();
  CreateControls();
  LoadControlBindings();
  PreLoadEngineAssets();
}

NString NBaseGame::BuildInitWarningText(const char* section, const NUtilVector<NHashedString>& keys) {
  static const NHashedString general = Name("General");
  const NHashedString sectionName = Name(section);
  auto text = [&](NHashedString key) -> NString {
    if (NAppServices::GetLocalizedString) return NAppServices::GetLocalizedString(general, sectionName, key);
    const char* k = key.getString();
    return NString(k ? k : "");
  };
  NString out = text(Name("Header"));
  out += "\n\n";
  for (const NHashedString& key : keys) {
    out += text(key);
    out += "\n";
  }
  out += "\n";
  out += text(Name("Footer"));
  return out;
}

void NBaseGame::initSubSystems() {
  LogLine("initSubSystems");
  InputInit();
  LogLine(" -- Init renderer");
  SetUpAchievements();
  NSteamworks::GetInstance()->Init();

  static const NHashedString video = Name("Video");
  static const NHashedString vsyncName = Name("VSync");
  SDL_Window* window = gameWindow ? gameWindow->Window : nullptr;
  NConfigFile* c = NConfigFile::GetInstance();
  if (NAppServices::InitRenderer) {
    bool vsync = c->GetVariableValue_Bool(video, vsyncName);
    bool flag = false;
    NUtilVector<NHashedString> warnings;
    NAppServices::InitRenderer(window, screenWidth, screenHeight, vsync, flag, warnings);
    if (c->HasVariable(video, vsyncName)) c->Access(video, vsyncName) = vsync;
    if (!warnings.empty() && ReadBool(gNullStr, "ShowInitWarnings"))
      NMessageBox::Show(BuildInitWarningText("D3DInitWarnings", warnings).text, "Warning", MBStyle_Warning);
  }
  if (NVideoServices::AddRendererCallbacks)
    NVideoServices::AddRendererCallbacks(&StaticOnPreResetRenderer, &StaticOnPostResetRenderer, &StaticOnLostDevice);
  LogLine("Presenting a blank scene");
  if (NAppServices::PresentBlankScene) NAppServices::PresentBlankScene();

  LogLine(" -- Init audio");
  if (NAppServices::InitAudio) {
    NUtilVector<NHashedString> warnings;
    NAppServices::InitAudio(window, warnings);
    if (!warnings.empty() && ReadBool(gNullStr, "ShowInitWarnings"))
      NMessageBox::Show(BuildInitWarningText("DSoundInitWarnings", warnings).text, "Warning",
                        MBStyle_Warning);
  }
}

namespace {
NHashedString SelectedJoystickGUID() {
  return NAppServices::GetSelectedJoystickGUID ? NAppServices::GetSelectedJoystickGUID() : gNullStr;
}
}  // namespace

void NBaseGame::InputInit() {
  LogLine(" -- Init input");
  if (NAppServices::InputInit) NAppServices::InputInit();
  LogLine(" -- Update controller state");
  LogLine(" -- Toggle XInput");

  static const NHashedString input = Name("Input");
  static const NHashedString controller = Name("Controller");
  static const NHashedString usePreferred = Name("UsePreferredController");
  NConfigFile* c = NConfigFile::GetInstance();
  // The choice needs the input folder's joysticks and the input settings;
  // without them the saved choice is left as it is.
  if (!NAppServices::SelectJoystickByGUID || !NAppServices::GetSelectedJoystickGUID) return;
  if (!c->HasVariable(input, controller) || !c->HasVariable(input, usePreferred)) return;
  const NHashedString saved = c->GetVariableValue_String(input, controller);
  if (saved != gNullStr && saved != gEmptyStr) {
    LogLine(" -- Select joystick by name");
    bool preferred = c->GetVariableValue_Bool(input, usePreferred);
    // A saved controller that is not attached lets the first attached one in.
    NAppServices::SelectJoystickByGUID(saved.getString() ? saved.getString() : "", preferred);
    c->Access(input, usePreferred) = preferred;
  }
  if (c->GetVariableValue_Bool(input, usePreferred) && SelectedJoystickGUID() == gNullStr) {
    LogLine(" -- Select joystick by default preference");
    if (NAppServices::SelectPreferredJoystick) NAppServices::SelectPreferredJoystick();
    c->Access(input, controller) = SelectedJoystickGUID();
  }
}

void NBaseGame::InputDeinit() {
  LogLine(" -- Init deinit");
  if (NAppServices::InputDeinit) NAppServices::InputDeinit();
}

void NBaseGame::postinit() {
  LogLine("postinit");
  if (ExclusiveFullscreen()) ResetRenderer();
  windowLive = true;
  if (gameWindow && gameWindow->Window) {
    SDL_ShowWindow(gameWindow->Window);
    int w = 0, h = 0;
    SDL_GetWindowSize(gameWindow->Window, &w, &h);
    SetResolution(w, h);
    ResetRenderer();
  }
  TryCooperativeLevelChange(true);
  LockCursor(false);
  InitGame(false);
  if (NAppServices::PollInput) {
    NAppServices::PollInput(0, 0);
    NAppServices::PollInput(0, 0);
  }
  gTimer->update();
  LogLine("####");
  LogLine("#### Initialization took %f seconds. Resetting gTimer.", double(gTimer->getAbsoluteTime()));
  LogLine("####");
  gTimer->init();

  if (NSubroutine* splash = GetSplashCinematic()) NSubroutineMgr::GetInstance()->RunSubroutine(splash, gNullStr, -1);
  static const NHashedString demoMode = Name("DemoMode");
  if (ReadBool(gNullStr, "StartInConsole") &&
      (!NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, demoMode) || AllowConsoleInDemoMode()) &&
      NAppServices::ToggleConsole)
    NAppServices::ToggleConsole();

  LogLine("Running command line arguments (second pass)...");
  commandLine(commandLineText, true);
}

void NBaseGame::deinit() {
  if (NAppServices::PrepareMenusForShutdown) NAppServices::PrepareMenusForShutdown();
  if (NAppServices::ClearShaderParams) NAppServices::ClearShaderParams();
  NSteamworks::GetInstance()->StoreStats();
  ClearDynamicEntities(false);
  ClearPersistentEntities(false);
  if (NAppServices::ReleaseRendererAssets) NAppServices::ReleaseRendererAssets();

  delete[] frameTimes;
  delete[] stepNums;
  frameTimes = stepNums = nullptr;

  static const NHashedString input = Name("Input");
  static const NHashedString controller = Name("Controller");
  if (NAppServices::GetSelectedJoystickGUID && NConfigFile::GetInstance()->HasVariable(input, controller))
    NConfigFile::GetInstance()->Access(input, controller) = SelectedJoystickGUID();

  const NString configPath = GetConfigFilePath(GetPreferencesFileName());
  if (configPath.length > 0) NConfigFile::GetInstance()->SaveConfigFile(configPath.text);
  if (NAppServices::SaveConsoleMemory) {
    const NString memoryPath = GetConfigFilePath(GetConsoleMemoryFileName());
    if (memoryPath.length > 0) NAppServices::SaveConsoleMemory(memoryPath.text);
  }
  if (NAppServices::ShutDownStreamingSounds) NAppServices::ShutDownStreamingSounds();
  NLogger::GetInstance()->ShutDown();

  NShutdown::KeepThreadSharedState = !WaitForWorkerThreads();
  // Replies that arrived after the last frame have nobody left to hear them.
  NHTTPMgr::ClearMainThreadQueue();
  NPloventaClient::DestroyInstance();
  NShutdown::Instance = new NShutdown;
  delete NShutdown::Instance;
  NShutdown::Instance = nullptr;

  delete gameWindow;
  gameWindow = nullptr;
}

void NBaseGame::deinitSubSystems() {
  NShutdown::Instance = new NShutdown;
  delete NShutdown::Instance;
  NShutdown::Instance = nullptr;
}

bool NBaseGame::WaitForWorkerThreads() {
  auto busy = [] {
    return NHTTPMgr::GetThreadCount() > 0 || NThreadTagger::ThreadsAreActive();
  };
  static const NHashedString deadlockName = Name("DeadlockCheckTime");
  NTimer timer;
  timer.init();
  bool warned = false;
  while (busy()) {
    timer.update();
    const float limit = NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, deadlockName);
    if (limit > 0 && timer.getAbsoluteTime() > limit) {
      const int http = NHTTPMgr::GetThreadCount();
      char* details = NThreadTagger::AllocThreadDetails();
      NString text("Possible deadlock waiting for threads to shut down.");
      text += Text("\n\nHTTP manager: Waiting for %d threads.\n\n%s", http, details ? details : "");
      delete[] details;
      NMessageBox::Show(text.text, GetProjectName(), MBStyle_Warning);
      warned = true;
      break;
    }
    SDL_Delay(0);
  }
  if (!warned) return true;

  // The singletons the workers share die next: ask the workers to give up
  // what they wait on and give them one more period to end.
  NHTTPMgr::CancelAll();
  if (NAppServices::UnblockWorkers) NAppServices::UnblockWorkers();
  const float limit = NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, deadlockName);
  timer.init();
  while (busy()) {
    timer.update();
    if (timer.getAbsoluteTime() > limit) {
      NLog("NBaseGame::WaitForWorkerThreads: worker threads still run; their shared state is kept");
      return false;
    }
    SDL_Delay(1);
  }
  return true;
}

// ---- Stream sources and settings ----

void NBaseGame::addStreamSources() {
  LogLine("addStreamSources");
  NStreamMgr::GetInstance()->AddSourcePack("Engine.npk");
}

NString NBaseGame::GetConfigFilePath(const char* fileName) {
  const NString folder = GetLocalAppDataPath(GetLocalAppDataPathName(), GetConfigFolderName(), true);
  if (folder.length <= 0) {
    NLog("NBaseGame: no per-user folder for \"%s\"", fileName ? fileName : "");
    return NString();
  }
  return folder + (fileName ? fileName : "");
}

void NBaseGame::ResaveConfig() {
  const NString path = GetConfigFilePath(GetPreferencesFileName());
  if (path.length > 0) NConfigFile::GetInstance()->SaveConfigFile(path.text);
}

// ---- Window ----

void NBaseGame::OnPreResetRenderer() { LogLine("#### NBaseGame::OnPreResetRenderer"); }
void NBaseGame::OnPostResetRenderer() { LogLine("#### NBaseGame::OnPostResetRenderer"); }
void NBaseGame::OnLostDevice() { LogLine("#### NBaseGame::OnLostDevice"); }

// ---- Frame loop ----

void NBaseGame::upkeep() {
  gTimer->update();
  absoluteTime = gTimer->getAbsoluteTime();
  rawFrameDelta = float(gTimer->Delta);

  float delta = NGameSteps::EngineDelta(rawFrameDelta, fixedEngineDelta);
  DoStartupThrottling(delta);

  NStepInputs in;
  in.engineDelta = delta;
  in.fixedEngineDelta = fixedEngineDelta;
  in.paused = GamePaused();
  in.maxGameDelta = maxGameDelta;
  in.timeScale = timeScale;
  in.slowMotion = slowMotion;
  in.recorderMode = NAppServices::GetRecorderMode ? NAppServices::GetRecorderMode() : 0;
  in.recorderStep = NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
  in.fixedGameDelta = fixedGameDelta;
  NStepCarry carry;
  carry.engineTime = engineTime;
  carry.gameClock = gameClock;
  carry.accumulator = stepAccumulator;
  carry.interpolation = interpolationFraction;
  const NStepPlan plan = NGameSteps::PlanSteps(in, carry);
  engineTime = carry.engineTime;
  gameClock = carry.gameClock;
  stepAccumulator = carry.accumulator;
  interpolationFraction = carry.interpolation;
  engineDelta = plan.engineDelta;
  gameDelta = plan.gameDelta;
  gameStepSize = plan.stepSize;
  stepCount = plan.stepCount;

  if (NAppServices::PollInput)
    NAppServices::PollInput(engineDelta,
                            NAppServices::GetHighLevelDevice ? NAppServices::GetHighLevelDevice() : 0);
  if (NAppServices::TickControls) NAppServices::TickControls(engineDelta, engineTime, 1);
  NStringMgr::GetInstance()->update();
  // Replies of finished HTTP requests are acted on here, on the main thread.
  NHTTPMgr::DispatchMainThreadQueue();
  if (NAppServices::UpdateAudio) NAppServices::UpdateAudio();
  NTickableManager::GetInstance()->Tick(engineDelta, 1);
  NSubroutineMgr::GetInstance()->Update(engineTime, engineDelta, 1);
  if (NAppServices::UpdateMenus) NAppServices::UpdateMenus(engineTime);
  NSteamworks::GetInstance()->Tick();
}

void NBaseGame::DoStartupThrottling(float& delta) {
  if (throttlingReleased) return;
  const float average = GetAverageFPS();
  if (!NGameSteps::ThrottleReleases(rawFrameDelta, absoluteTime, average)) {
    delta = 0;
    return;
  }
  LogLine(
      "#### Startup throttling threshold reached.\r\n####     True delta: %f (%s)\r\n####     True absolute: "
      "%f "
      "(%s)\r\n####     Average FPS: %f (%s)",
      double(rawFrameDelta), rawFrameDelta < 0.1f ? "MET" : "not met", double(absoluteTime),
      absoluteTime > 5.0f ? "MET" : "not met", double(average), average > 10.0f ? "MET" : "not met");
  throttlingReleased = true;
  OnStartupThrottlingDisabled();
}

void NBaseGame::update_engine() {
  TickFrameTimes();
  TickStepNums();
}

void NBaseGame::update_game() {
  if (NAppServices::TickControls) NAppServices::TickControls(gameStepSize, gameTime, 2);
  NTickableManager::GetInstance()->Tick(gameStepSize, 2);
  NSubroutineMgr::GetInstance()->Update(gameTime, gameStepSize, 2);
  SweepDeletedEntities();
  if (GameWantsDebugCameraMovement()) DoDebugCameraMovement();
}

void NBaseGame::update_render() {
  NTickableManager::GetInstance()->Tick(gameDelta, 4);
  NSubroutineMgr::GetInstance()->Update(gameClock, gameDelta, 4);
}

void NBaseGame::render() {
  if (NCore::WantsToQuit) return;
  if (NAppServices::DeviceLost && NAppServices::DeviceLost()) {
    LogFileLine("### Resetting due to inability to render due to lost device");
    ResetRenderer();
    return;
  }
  static const NHashedString video = Name("Video");
  const bool delayPresentation = ReadBool(video, "DelayPresentation");
  if (NAppServices::RenderFrame) NAppServices::RenderFrame(delayPresentation);
}

bool NBaseGame::isRunning() {
  bool result = !NCore::WantsToQuit;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (!HandleSDLEvent(event)) result = false;
  return result;
}

bool NBaseGame::HandleSDLEvent(const SDL_Event& event) {
  auto resize = [this] {
    int w = 0, h = 0;
    if (gameWindow && gameWindow->Window) SDL_GetWindowSize(gameWindow->Window, &w, &h);
    SetResolution(w, h);
    ResetRenderer();
  };
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MAXIMIZED:
          maximised = true;
          resize();
          break;
        case SDL_WINDOWEVENT_RESIZED:
          resize();
          break;
        case SDL_WINDOWEVENT_RESTORED:
          maximised = false;
          resize();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          QuitGame();
          return false;
        default:
          break;
      }
      return true;
    case SDL_QUIT:
      // A termination signal or a logout: close as the window would, so the
      // settings are saved.
      QuitGame();
      return false;
    case SDL_TEXTEDITING:
      EditTextInterface(event.edit);
      return true;
    case SDL_TEXTINPUT: {
      // Every event is kept: typing and pasting can give several events in
      // the same millisecond.
      lastTextInputTimestamp = event.text.timestamp;
      char text[sizeof(event.text.text) + 1] = {};
      std::memcpy(text, event.text.text, sizeof(event.text.text));
      SDLTextInputMirror mirror;
      mirror.text = text;
      textInputCache.push(mirror);
      return true;
    }
    default:
      return true;
  }
}

void NBaseGame::DispatchCachedSDLEvents() {
  for (unsigned i = 0; i < textInputCache.size(); ++i) {
    SDL_TextInputEvent event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_TEXTINPUT;
    const NString& text = textInputCache[i].text;
    const size_t n = text.length > 0 ? size_t(text.length) : 0;
    std::memcpy(event.text, text.text, n < sizeof(event.text) - 1 ? n : sizeof(event.text) - 1);
    // Looked up again for every entry: a receiver may close while handling one.
    if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->InputText(event);
  }
  textInputCache.clear();
}

void NBaseGame::AddVELMTextInterface(VELMTextInput* receiver) {
  if (receiver) textInputReceivers.pushUniqueElement(receiver);
}

void NBaseGame::RemoveVELMTextInterface(VELMTextInput* receiver) {
  textInputReceivers.eraseElement(receiver);
}

void NBaseGame::EditTextInterface(const SDL_TextEditingEvent& event) {
  if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->EditText(event);
}

void NBaseGame::InputTextInterface(const SDL_TextInputEvent& event) {
  if (!textInputReceivers.empty()) textInputReceivers[textInputReceivers.size() - 1]->InputText(event);
}

// ---- Rings ----

void NBaseGame::TickFrameTimes() {
  if (!frameTimes || rawFrameDelta <= 0) return;
  const int n = GetNumFrameTimes() > 0 ? GetNumFrameTimes() : 1;
  frameTimeSum -= frameTimes[frameTimeIndex];
  frameTimes[frameTimeIndex] = 1.0f / rawFrameDelta;
  frameTimeSum += frameTimes[frameTimeIndex];
  frameTimeIndex = (frameTimeIndex + 1) % n;
}

void NBaseGame::TickStepNums() {
  if (!stepNums) return;
  const int n = GetNumStepNums() > 0 ? GetNumStepNums() : 1;
  stepNumSum -= stepNums[stepNumIndex];
  stepNums[stepNumIndex] = float(stepCount);
  stepNumSum += stepNums[stepNumIndex];
  stepNumIndex = (stepNumIndex + 1) % n;
}

float NBaseGame::GetAverageFPS() const {
  const int n = const_cast<NBaseGame*>(this)->GetNumFrameTimes();
  return n > 0 ? frameTimeSum / float(n) : 0;
}

float NBaseGame::GetAverageGameSteps() const {
  const int n = const_cast<NBaseGame*>(this)->GetNumStepNums();
  return n > 0 ? stepNumSum / float(n) : 0;
}

void NBaseGame::GetEffFixedGameDeltaTime(bool& fixed, float& delta) {
  fixed = fixedGameDelta > 0;
  if (fixed) delta = fixedGameDelta;
  if (NAppServices::GetRecorderMode && NAppServices::GetRecorderMode() != 0) {
    fixed = true;
    delta = NAppServices::GetRecorderFixedDelta ? NAppServices::GetRecorderFixedDelta() : 0;
  }
}

// ---- Pausing and quitting ----

void NBaseGame::PauseGame(bool pause) {
  if (pause) {
    if (pauseCount == 0) OnPauseGame(true);
    ++pauseCount;
  } else if (pauseCount > 0) {
    if (--pauseCount == 0) OnPauseGame(false);
  }
}

void NBaseGame::OnPauseGame(bool pause) {
  LogFileLine(pause ? "Pausing" : "Unpausing");
  if (!NCore::WantsToQuit) TryCooperativeLevelChange(false);
}

bool NBaseGame::GamePaused() {
  if (NAppServices::MenusEmpty && !NAppServices::MenusEmpty()) return true;
  return NAppServices::ConsoleIsOpen && NAppServices::ConsoleIsOpen();
}

void NBaseGame::QuitGame() {
  LogFileLine("Exiting");
  EndGame(true);
  NCore::WantsToQuit = true;
  OnQuit();
  if (gameWindow && gameWindow->Window) SDL_HideWindow(gameWindow->Window);
  windowLive = false;
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
}

bool NBaseGame::OnNewGameStart() {
  ToggleDynamicEntityVisibility(true);
  return true;
}

void NBaseGame::OnTitleScreenOpened(NGameMenu*) {
  ClearDynamicEntities(false);
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(false);
  ToggleDynamicEntityVisibility(false);
}

// ---- Version ----

NString NBaseGame::ReadComputerName() {
  char host[257] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  return NString(host);
}

const char* NBaseGame::GetEngineVersion() {
  return Text("%d.%02d.%04d", 1, 10, NVersionInfo::GetChangelistNumber());
}

int NBaseGame::GetEngineChangelist() { return NVersionInfo::GetChangelistNumber(); }

const char* NBaseGame::GetCopyright() {
  NBaseGame* game = GetInstance();
  const bool utf8 = game ? game->IsUTF8() : true;
  return utf8 ? "Copyright \xC2\xA9 Hollowbrine. All rights reserved."
              : "Copyright \xA9 Hollowbrine. All rights reserved.";
}

void NBaseGame::GetProjectVersionIdentifier(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  std::snprintf(buffer, size, "%s (%s) %s (%s)", GetProjectName(), GetProjectVersion(), GetEngineName(),
                GetEngineVersion());
}

void NBaseGame::GetDate(char* buffer) {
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
  runConsoleCommand(parsed.args);
  parsed.clear();
  if (NAppServices::SaveConsoleMemory) {
    const NString path = GetConfigFilePath(GetConsoleMemoryFileName());
    if (path.length > 0) NAppServices::SaveConsoleMemory(path.text);
  }
}

void NBaseGame::runConsoleCommand(NUtilVector<char*>& args) {
  if (args.empty()) return;  // a line without a token runs nothing
  const NHashedString name(args[0], false);
  if (const ConsoleCommandData* data = consoleCommands.Find(name); data && data->handler) {
    data->handler(args, nullptr);
    return;
  }
  const char* known = name.getString();
  ConsoleLog(Text("command \"%s\" unrecognized", known ? known : args[0]));
}

int NBaseGame::GetAutocompleteMatches(const char* line, NUtilVector<ConsoleCommandMatch>& matches) {
  static const NHashedString devMode = Name("DevMode");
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
  if (secondPass) return;
  for (char* arg : args) {
    if (strcasecmp(arg, "TestLoc") == 0) {
      if (NAppServices::SetLocalizationTestMode) NAppServices::SetLocalizationTestMode(true);
    }
    // "FontGen" is known and does nothing; anything else is ignored.
  }
}

int NBaseGame::QuickStart() {
  if (quickStart) return 2;
  static const NHashedString name = Name("QuickStart");
  return NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, name) ? 1 : 0;
}

// ---- Entity lists ----

void NBaseGame::DestroyListedEntity(NEntity* entity) { NEntityFactory::DestroyEntity(entity); }

namespace {
NEntity* Live(NHandle handle) { return Cast<NEntity>(static_cast<NRTTIBase*>(handle)); }

bool OfAnyClass(NEntity* entity, const NUtilVector<NHashedString>& classNames) {
  for (const NHashedString& name : classNames)
    if (entity->IsA(name)) return true;
  return false;
}

void MarkForDeletion(NEntity* entity) {
  if (!entity) return;
  if (NDeleteComponent* deletion = entity->GetComponent<NDeleteComponent>()) deletion->TryDelete(false);
}

void SetVisible(NEntity* entity, bool visible) {
  if (entity && NAppServices::SetEntityVisibility) NAppServices::SetEntityVisibility(entity, visible);
}
}  // namespace

void NBaseGame::AddDynamicEntity(NEntity* entity) {
  if (entity) dynamicEntities.push(entity->GetHandle());
}

void NBaseGame::SetPersistentEntity(NHashedString name, NEntity* entity) {
  persistentEntities.insert(entity ? entity->GetHandle() : NHandle(), name);
}

NEntity* NBaseGame::GetPersistentEntity(NHashedString name) {
  const NHandle* handle = persistentEntities(name);
  return handle ? Live(*handle) : nullptr;
}

void NBaseGame::ClearPersistentEntities(bool deferred) {
  if (deferred) {
    for (auto& node : persistentEntities) MarkForDeletion(Live(node.value));
    return;
  }
  for (auto& node : persistentEntities) {
    NEntity* entity = Live(node.value);
    node.value = NHandle();
    DestroyListedEntity(entity);
  }
  persistentEntities.clear();
}

void NBaseGame::ClearDynamicEntities(bool deferred) {
  if (deferred) {
    for (unsigned i = 0; i < dynamicEntities.size(); ++i) MarkForDeletion(Live(dynamicEntities[i]));
    return;
  }
  for (unsigned i = 0; i < dynamicEntities.size(); ++i) {
    NEntity* entity = Live(dynamicEntities[i]);
    dynamicEntities[i] = NHandle();
    DestroyListedEntity(entity);
  }
  dynamicEntities.clear();
}

void NBaseGame::ClearDynamicEntitiesOfType(NUtilVector<NHashedString> classNames, bool deferred) {
  ClearDynamicEntitiesMatching(classNames, true, deferred);
}

void NBaseGame::ClearDynamicEntitiesNotOfType(NUtilVector<NHashedString> classNames, bool deferred) {
  ClearDynamicEntitiesMatching(classNames, false, deferred);
}

void NBaseGame::ClearDynamicEntitiesMatching(const NUtilVector<NHashedString>& classNames, bool ofType, bool deferred) {
  for (unsigned i = 0; i < dynamicEntities.size();) {
    NEntity* entity = Live(dynamicEntities[i]);
    if (!entity || OfAnyClass(entity, classNames) != ofType) {
      ++i;
      continue;
    }
    if (deferred) {
      MarkForDeletion(entity);
      ++i;
      continue;
    }
    dynamicEntities.erase(i);
    DestroyListedEntity(entity);
  }
}

void NBaseGame::ToggleDynamicEntityVisibility(bool visible) {
  for (unsigned i = 0; i < dynamicEntities.size(); ++i) SetVisible(Live(dynamicEntities[i]), visible);
}

void NBaseGame::TogglePersistentEntityVisibility(bool visible) {
  for (auto& node : persistentEntities) SetVisible(Live(node.value), visible);
}

void NBaseGame::SweepDeletedEntities() {
  for (unsigned i = 0; i < dynamicEntities.size();) {
    NEntity* entity = Live(dynamicEntities[i]);
    NDeleteComponent* deletion = entity ? entity->GetComponent<NDeleteComponent>() : nullptr;
    if (!deletion || !deletion->deleted) {
      ++i;
      continue;
    }
    deletion->NotifyFollowers();
    dynamicEntities[i] = NHandle();
    DestroyListedEntity(entity);
    // Destroying may have changed the list; only erase a slot still there.
    if (i < dynamicEntities.size()) dynamicEntities.erase(i);
  }
}
