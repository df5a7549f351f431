/*
 * Carries the game from process start to exit. run goes through preinit, init and postinit,
 * repeats runFrame while isRunning holds, then hands over to deinit; when start-up fails it takes
 * down what began and returns early. The config store is the state the phases share: preinit
 * registers and loads it, the later phases read it, and deinit writes the controller in use back
 * before saving. Many engine services are function pointers in NAppServices, tested before the
 * call, so an unfilled one just skips its step.
 */
#include "engine/app/NBaseGame.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <cstdlib>
#include <ctime>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NPloventa.h"
#include "engine/app/NStartup.h"
#include "engine/app/NSteamworks.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/NText.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"

// The game object's life cycle: run, the four phases around the frame loop,
// the start of input, renderer and audio, the wait for worker threads at exit
// and quitting.

namespace {

// Unattended runs (tests, captures) set TROV_QUIT_AFTER_FRAMES to a count of
// frames after which the program quits as a user's quit would; 0 (unset or
// not a positive number) runs until asked to stop.
long FramesBeforeQuit() {
  const char* text = std::getenv("TROV_QUIT_AFTER_FRAMES");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long frames = std::strtol(text, &end, 10);
  // strtol leaves end at the first character it did not take, so the whole text must be a number:
  // "300" is accepted, while "300x", "300 " and "-5" are logged and count as 0.
  if (*end != '\0' || frames <= 0) {
    NLog("NBaseGame::run: TROV_QUIT_AFTER_FRAMES=\"%s\" is not a positive frame count; ignored", text);
    return 0;
  }
  NAppLog("Quitting after %ld frames (TROV_QUIT_AFTER_FRAMES)", frames);
  return frames;
}

}  // namespace

// Returns 1 when start-up failed and 0 after an ordinary run. A null line counts as empty; the
// text is stored because it is run twice, once in preinit and once in postinit.
int NBaseGame::run(void* instance, void* other, const char* line, int show) {
  instanceHandle = instance;
  otherHandle = other;
  commandLineText = line ? line : "";
  showMode = show;

  // A log echo, or any line said, into a pipe whose reader has left fails
  // and is told instead of ending the game by SIGPIPE: the run goes on.
  ::signal(SIGPIPE, SIG_IGN);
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
  // Every seam the program relies on is filled by now: an empty one is named
  // here, and stops a dev build before its first frame.
  NSeamReport seams;
  ListSeamSlots(seams);
  NSeamCheck::Enforce(seams);
  // Read once before the loop, so a later change of the environment has no effect on this run.
  const long framesBeforeQuit = FramesBeforeQuit();
  long frames = 0;
  while (isRunning()) {
    runFrame();
    // The count goes up before the comparison, so a limit of 3 quits after the third frame has
    // run. A limit of 0 does not match, because the count is already 1 at the first test.
    if (++frames == framesBeforeQuit) {
      NAppLog("Quitting after %ld frames, %f seconds after start-up", frames, double(absoluteTime));
      QuitGame();
    }
    SDL_Delay(0);  // yield; pacing is left to presentation
  }
  // The run's mean frame time, for comparing builds and machines from the log.
  if (frames > 0)
    NAppLog("Frame times: %ld frames in %f seconds, %f ms a frame on average", frames, double(absoluteTime),
            1000.0 * double(absoluteTime) / double(frames));
  deinit();
  return 0;
}

// ---- preinit / init / postinit / deinit ----

void NBaseGame::preinit() {
  // Set before any setting is registered, because registering one already sets off its callback;
  // postinit clears it.
  videoOptionsHeldForWindow = true;
  NStartup::Instance = new NStartup;
  delete NStartup::Instance;
  NStartup::Instance = nullptr;
  if (!NStartup::Succeeded) return;

  NAppLog("preinit");
  CreateSubfolders();
  SDL_DisplayMode mode;
  // When the query fails, the desktop size keeps the values it had before, and start-up goes on.
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
    desktopWidth = mode.w;
    desktopHeight = mode.h;
  } else {
    NLog("NBaseGame::preinit: no display mode for display 0: %s", SDL_GetError());
  }
  addStreamSources();

  NConfigFile* config = NConfigFile::GetInstance();
  // Each registration sets off the variable's callback. Holding them back until both groups are
  // registered lets a callback read any of these settings, whichever was registered first; the
  // queue then runs when suppression is lifted.
  config->ToggleSuppressCallbacks(true);
  registerConfigVars();
  NPloventaClient::RegisterConfigVars();
  config->ToggleSuppressCallbacks(false);
  configPending = false;

  NAppLog("#### Load version info.");
  versionFile.LoadINIFile(GetVersionFileName(), false, false, false);
  char identifier[260];
  GetProjectVersionIdentifier(identifier, sizeof(identifier));
  NAppLog("%s", identifier);

  NAppLog("Loading config vars from file...");
  const NString configPath = GetConfigFilePath(GetPreferencesFileName());
  // Only the file can turn logging on.
  static const NHashedString doLogging = NAppName("DoLogging");
  // Cleared between registration and loading, so neither the registered default nor an earlier
  // callback decides: a file without this key leaves logging off.
  config->Access(gNullStr, doLogging) = false;
  // Callbacks are no longer suppressed here, so a value read from the file calls its setting's
  // callback straight away. With no path the registered defaults stay in force.
  if (configPath.length > 0) config->LoadConfigFile(configPath.text);

  NAppLog("Initializing localization... (CRITICAL)");
  NAppLog("Load table of contents...");
  AddLocLanguages();
  AddLocStringFiles();
  NAppLog("Set default path...");
  // The true flag belongs to the critical pass. The same two steps come again with false at the
  // end of preinit, after the command line and the screen modes.
  if (NLocServices::SetDefaultPath) NLocServices::SetDefaultPath("", true);
  ApplyLanguage(true);

  NAppLog("Registering console command callbacks...");
  RegisterConsoleCommands();
  NAppLog("Running command line arguments (first pass)...");
  // The first pass runs after the config file has been read but before there is a window. postinit
  // runs the same text again with true, once the game has been started.
  commandLine(commandLineText, false);
  NAppLog("Get and parse screen modes...");
  GetSortedDisplaySettings(screenResolutions);

  NString::SeedStandardSymbols();
  // The entity and definition callbacks are put in place here so that they are already known when
  // init loads the engine assets.
  NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
  NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);

  NAppLog("Initializing localization... (NON-CRITICAL)");
  NAppLog("Set default path...");
  if (NLocServices::SetDefaultPath) NLocServices::SetDefaultPath("", false);
  ApplyLanguage(false);
}

// Builds the running engine in dependency order: the window first, since the renderer and audio
// are handed it, then the subsystems, the console, the saved games, and last the render passes,
// controls and assets.
void NBaseGame::init() {
  NAppLog("init");
  engineTime = engineDelta = gameClock = gameDelta = gameTime = renderTime = 0;
  gameStepSize = stepAccumulator = interpolationFraction = 0;
  stepCount = 0;
  timeScale = slowMotion = 1.0f;

  NAppLog("Set current screen res...");
  SetCurrentScreenRes();
  NAppLog("Date and time logging...");
  computerName = ReadComputerName();

  NAppLog("Setting up windows...");
  NAppLogFile("Window class registering");
  void* windowClass = nullptr;
  setupWindowClass(windowClass);
  setupWindow();

  NAppLog("Default RNG seeding");
  // The seed is the clock in whole seconds, so two starts within the same second get the same
  // sequence from std::rand.
  std::srand(unsigned(std::time(nullptr)));

  NAppLog("Initializing frame time array");
  // Deleting first lets init run again without leaking the earlier array; deinit sets the pointer
  // to null for the same reason.
  delete[] frameTimes;
  // At least one slot is made even when the getter returns 0 or less, so the ring always has a
  // valid index 0.
  const int frameCount = GetNumFrameTimes() > 0 ? GetNumFrameTimes() : 1;
  // The trailing parentheses fill the array with zeros, which is what makes the running sum of 0
  // below agree with its contents.
  frameTimes = new float[size_t(frameCount)]();
  frameTimeIndex = 0;
  frameTimeSum = 0;
  NAppLog("Initializing step num array");
  delete[] stepNums;
  const int stepRing = GetNumStepNums() > 0 ? GetNumStepNums() : 1;
  stepNums = new float[size_t(stepRing)]();
  stepNumIndex = 0;
  stepNumSum = 0;

  initSubSystems();

  NAppLog("Initialize console...");
  if (NAppServices::InitConsole) NAppServices::InitConsole();
  NAppLog("Load console memory...");
  if (NAppServices::LoadConsoleMemory) {
    // The console has to be initialized before its memory is loaded. deinit builds its path the
    // same way, so the two must keep using the same file name getter.
    const NString memoryPath = GetConfigFilePath(GetConsoleMemoryFileName());
    if (memoryPath.length > 0) NAppServices::LoadConsoleMemory(memoryPath.text);
  }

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
  // Controls are created before the saved bindings are loaded; keep these two calls in this order.
  CreateControls();
  LoadControlBindings();
  PreLoadEngineAssets();
  LoadEngineAssets();
}

// Joins a header, one line per warning key and a footer, looked up in the given section of the
// "General" table. Without a localization service the keys stand in for the text, so keys A and B
// give "Header", a blank line, "A", "B", a blank line and "Footer".
NString NBaseGame::BuildInitWarningText(const char* section, const NUtilVector<NHashedString>& keys) {
  static const NHashedString general = NAppName("General");
  const NHashedString sectionName = NAppName(section);
  auto text = [&](NHashedString key) -> NString {
    if (NAppServices::GetLocalizedString) return NAppServices::GetLocalizedString(general, sectionName, key);
    const char* k = key.getString();
    return NString(k ? k : "");
  };
  NString out = text(NAppName("Header"));
  out += "\n\n";
  for (const NHashedString& key : keys) {
    out += text(key);
    out += "\n";
  }
  out += "\n";
  out += text(NAppName("Footer"));
  return out;
}

// Needs the window from setupWindow, and passes null to the renderer and audio when there is none.
// Input comes first and does not depend on the window.
void NBaseGame::initSubSystems() {
  NAppLog("initSubSystems");
  InputInit();
  NAppLog(" -- Init renderer");
  SetUpAchievements();
  NSteamworks::GetInstance()->Init();

  static const NHashedString video = NAppName("Video");
  static const NHashedString vsyncName = NAppName("VSync");
  SDL_Window* window = gameWindow ? gameWindow->Window : nullptr;
  NConfigFile* c = NConfigFile::GetInstance();
  if (NAppServices::InitRenderer) {
    bool vsync = c->GetVariableValue_Bool(video, vsyncName);
    bool flag = false;
    NUtilVector<NHashedString> warnings;
    NAppServices::InitRenderer(window, screenWidth, screenHeight, vsync, flag, warnings);
    // Stores whatever the call left in vsync, so the setting follows the renderer if it changed
    // the value. The test limits this to a registered setting.
    if (c->HasVariable(video, vsyncName)) c->Access(video, vsyncName) = vsync;
    // Warnings do not stop start-up. With ShowInitWarnings off they are dropped here without a
    // message.
    if (!warnings.empty() && NAppReadBool(gNullStr, "ShowInitWarnings"))
      NMessageBox::Show(BuildInitWarningText("D3DInitWarnings", warnings).text, "Warning", MBStyle_Warning);
  }
  if (NVideoServices::AddRendererCallbacks)
    NVideoServices::AddRendererCallbacks(&StaticOnPreResetRenderer, &StaticOnPostResetRenderer,
                                         &StaticOnLostDevice);
  NAppLog("Presenting a blank scene");
  if (NAppServices::PresentBlankScene) NAppServices::PresentBlankScene();

  NAppLog(" -- Init audio");
  if (NAppServices::InitAudio) {
    NUtilVector<NHashedString> warnings;
    NAppServices::InitAudio(window, warnings);
    if (!warnings.empty() && NAppReadBool(gNullStr, "ShowInitWarnings"))
      NMessageBox::Show(BuildInitWarningText("DSoundInitWarnings", warnings).text, "Warning",
                        MBStyle_Warning);
  }
}

namespace {
// Gives the null name both when the service is not filled and when the service itself reports it;
// callers read that as no controller selected.
NHashedString SelectedJoystickGUID() {
  return NAppServices::GetSelectedJoystickGUID ? NAppServices::GetSelectedJoystickGUID() : gNullStr;
}
}  // namespace

// Chooses the controller in two steps: the saved one first, then the preferred one, but only if
// the setting allows it and nothing is selected after the first step.
void NBaseGame::InputInit() {
  NAppLog(" -- Init input");
  if (NAppServices::InputInit) NAppServices::InputInit();
  NAppLog(" -- Update controller state");
  NAppLog(" -- Toggle XInput");

  static const NHashedString input = NAppName("Input");
  static const NHashedString controller = NAppName("Controller");
  static const NHashedString usePreferred = NAppName("UsePreferredController");
  NConfigFile* c = NConfigFile::GetInstance();
  // The choice needs the input folder's joysticks and the input settings;
  // without them the saved choice is left as it is.
  if (!NAppServices::SelectJoystickByGUID || !NAppServices::GetSelectedJoystickGUID) return;
  if (!c->HasVariable(input, controller) || !c->HasVariable(input, usePreferred)) return;
  const NHashedString saved = c->GetVariableValue_String(input, controller);
  // The null name and the empty name both mean that no controller was saved, so the first step is
  // skipped.
  if (saved != gNullStr && saved != gEmptyStr) {
    NAppLog(" -- Select joystick by name");
    bool preferred = c->GetVariableValue_Bool(input, usePreferred);
    // A saved controller that is not attached lets the first attached one in.
    NAppServices::SelectJoystickByGUID(saved.getString() ? saved.getString() : "", preferred);
    // The flag is written back with whatever the call left in it, and the test below reads it
    // again, so the outcome of the first step decides whether the second may run.
    c->Access(input, usePreferred) = preferred;
  }
  if (c->GetVariableValue_Bool(input, usePreferred) && SelectedJoystickGUID() == gNullStr) {
    NAppLog(" -- Select joystick by default preference");
    if (NAppServices::SelectPreferredJoystick) NAppServices::SelectPreferredJoystick();
    // Records what was really selected. If no controller could be picked, this stores the null
    // name, and the next start skips the first step.
    c->Access(input, controller) = SelectedJoystickGUID();
  }
}

void NBaseGame::InputDeinit() {
  NAppLog(" -- Init deinit");
  if (NAppServices::InputDeinit) NAppServices::InputDeinit();
}

void NBaseGame::CreateControls() {
  if (NAppServices::CreateEngineControls) NAppServices::CreateEngineControls();
}

void NBaseGame::SetUpDefaultControlBindings() {
  if (NAppServices::SetUpEngineControlBindings) NAppServices::SetUpEngineControlBindings();
}

void NBaseGame::LoadControlBindings() {
  NAppLog("LoadControlBindings");
  // deinit saves to a path built in the same way, so a change to one must be made to the other. An
  // empty path leaves the bindings as they are.
  const NString path = GetConfigFilePath(GetControlBindingsFileName());
  if (path.length > 0 && NAppServices::LoadControlFile) NAppServices::LoadControlFile(path.text);
}

// Brings up what needs the finished engine: it shows the window, applies the video options, starts
// the game and restarts the clock, so that loading time does not count as game time.
void NBaseGame::postinit() {
  NAppLog("postinit");
  // The video options are applied once, here, with the one renderer reset
  // that pass makes: the settings' callbacks before it were held.
  videoOptionsHeldForWindow = false;
  windowLive = true;
  if (gameWindow && gameWindow->Window) {
    SDL_ShowWindow(gameWindow->Window);
    int w = 0, h = 0;
    // The size is asked for after the window is shown, because the window manager may have given
    // it another size than was requested.
    SDL_GetWindowSize(gameWindow->Window, &w, &h);
    ApplyWindowSize(w, h);
  } else {
    ApplyAllVideoOptions();
  }
  TryCooperativeLevelChange(true);
  LockCursor(false);
  InitGame(false);
  if (NAppServices::PollInput) {
    NAppServices::PollInput(0, 0);
    NAppServices::PollInput(0, 0);
  }
  if (NAppServices::SetDefaultPrimaryDevice) NAppServices::SetDefaultPrimaryDevice();
  // The update brings the timer up to now so that the logged duration covers all of start-up.
  // Calling init before the log lines would lose that figure.
  gTimer->update();
  NAppLog("####");
  NAppLog("#### Initialization took %f seconds. Resetting gTimer.", double(gTimer->getAbsoluteTime()));
  NAppLog("####");
  gTimer->init();

  if (NSubroutine* splash = GetSplashCinematic())
    NSubroutineMgr::GetInstance()->RunSubroutine(splash, gNullStr, -1);
  static const NHashedString demoMode = NAppName("DemoMode");
  // The console opens only if StartInConsole is set and demo mode does not forbid it: with
  // DemoMode on, AllowConsoleInDemoMode must also agree.
  if (NAppReadBool(gNullStr, "StartInConsole") &&
      (!NConfigFile::GetInstance()->GetVariableValue_Bool(gNullStr, demoMode) || AllowConsoleInDemoMode()) &&
      NAppServices::ToggleConsole)
    NAppServices::ToggleConsole();

  NAppLog("Running command line arguments (second pass)...");
  commandLine(commandLineText, true);
}

// Undoes the start-up in an order that must hold: game content goes while the renderer still
// works, settings are saved while the services still answer, and worker threads are awaited before
// the singletons they share are destroyed.
void NBaseGame::deinit() {
  // Milestones of the ordered shut-down, up to the log's closing.
  NAppLog("deinit");
  if (NAppServices::PrepareMenusForShutdown) NAppServices::PrepareMenusForShutdown();
  if (NAppServices::ClearShaderParams) NAppServices::ClearShaderParams();
  NSteamworks::GetInstance()->StoreStats();
  NAppLog("Clearing entities and releasing assets...");
  // Entities are cleared before the engine assets are unloaded, and the renderer's own assets go
  // last.
  ClearDynamicEntities(false);
  ClearPersistentEntities(false);
  UnloadEngineAssets();
  if (NAppServices::ReleaseRendererAssets) NAppServices::ReleaseRendererAssets();

  delete[] frameTimes;
  delete[] stepNums;
  // Nulled so that the delete[] calls in a later init do not free the same arrays twice.
  frameTimes = stepNums = nullptr;

  static const NHashedString input = NAppName("Input");
  static const NHashedString controller = NAppName("Controller");
  // Has to come before the save below, so the file names the controller now in use. Without the
  // service the saved name is kept; SelectedJoystickGUID would otherwise overwrite it with the
  // null name.
  if (NAppServices::GetSelectedJoystickGUID && NConfigFile::GetInstance()->HasVariable(input, controller))
    NConfigFile::GetInstance()->Access(input, controller) = SelectedJoystickGUID();

  NAppLog("Saving config vars to file...");
  const NString configPath = GetConfigFilePath(GetPreferencesFileName());
  if (configPath.length > 0) NConfigFile::GetInstance()->SaveConfigFile(configPath.text);
  NAppLog("Saving control bindings...");
  const NString bindingsPath = GetConfigFilePath(GetControlBindingsFileName());
  if (bindingsPath.length > 0 && NAppServices::SaveControlFile)
    NAppServices::SaveControlFile(bindingsPath.text);
  NAppLog("Saving console memory...");
  if (NAppServices::SaveConsoleMemory) {
    const NString memoryPath = GetConfigFilePath(GetConsoleMemoryFileName());
    if (memoryPath.length > 0) NAppServices::SaveConsoleMemory(memoryPath.text);
  }
  NAppLog("Stopping streaming sounds...");
  if (NAppServices::ShutDownStreamingSounds) NAppServices::ShutDownStreamingSounds();
  NAppLog("#### Closing the log; worker threads are awaited and the engine's services shut down in order.");
  NLogger::GetInstance()->ShutDown();

  // Must be set before NShutdown is created, which acts on it: if workers are still running, what
  // they share is kept instead of being destroyed under them.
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

// Returns true once no worker is left, false if some still run after a second period. With a limit
// of 5, it warns after 5 seconds, asks the workers to stop, and gives up after about 5 more.
bool NBaseGame::WaitForWorkerThreads() {
  auto busy = [] { return NHTTPMgr::GetThreadCount() > 0 || NThreadTagger::ThreadsAreActive(); };
  static const NHashedString deadlockName = NAppName("DeadlockCheckTime");
  NTimer timer;
  timer.init();
  bool warned = false;
  while (busy()) {
    timer.update();
    // A missing or zero setting reads as 0, and then this loop waits without a time limit.
    const float limit = NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, deadlockName);
    if (limit > 0 && timer.getAbsoluteTime() > limit) {
      const int http = NHTTPMgr::GetThreadCount();
      // The text belongs to the caller, hence the delete[] below once it has been formatted into
      // the message.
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
  // The loop ends without a warning only when busy has turned false, so there is nothing left to
  // wait for.
  if (!warned) return true;

  // The singletons the workers share die next: ask the workers to give up
  // what they wait on and give them one more period to end.
  NHTTPMgr::CancelAll();
  if (NAppServices::UnblockWorkers) NAppServices::UnblockWorkers();
  const float limit = NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, deadlockName);
  // Restarted so that neither the first wait nor the time spent on the message box is taken from
  // the second period.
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

// ---- Quitting ----

void NBaseGame::QuitGame() {
  NAppLogFile("Exiting");
  EndGame(true);
  // Raised before OnQuit, so code run from there already sees that the program is quitting.
  NCore::WantsToQuit = true;
  OnQuit();
  if (gameWindow && gameWindow->Window) SDL_HideWindow(gameWindow->Window);
  windowLive = false;
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
}
