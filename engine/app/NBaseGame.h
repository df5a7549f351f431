#pragma once
// The engine's game object. It owns the program's life cycle: run drives
// preinit, init and postinit, the frame loop while isRunning holds, then
// deinit. A game derives its class from NBaseGame and overrides the virtual
// hooks; every engine call goes through the game object, so an override wins
// everywhere. Folders built later reach the frame through NAppServices.
//
// The class is defined in several files of this folder, one per concern:
//   NBaseGame.cpp           the object, names, version texts, console dispatch
//   NBaseGameLifeCycle.cpp  run, preinit, init, postinit, deinit, quitting
//   NBaseGameFrameLoop.cpp  one frame: timing and game steps, engine, game and
//                           render work, drawing, frame-rate rings, pausing
//   NBaseGameEvents.cpp     the SDL event queue, window events, text input
//   NBaseGameEntities.cpp   the dynamic and persistent entity lists
//   NEngineAssets.cpp       the render path, viewports, engine assets
//   NEngineUpdate.cpp       the engine's per-frame work, developer keys,
//                           overlays and the stopwatch
//   NEngineSettings.cpp     the settings and their change callbacks
//   NVideoModes.cpp         window, video modes, cursor, renderer resets
//   NLocSetup.cpp           localisation set-up
//   NEngineCommands.cpp     the engine's console commands

#include <SDL2/SDL_events.h>

#include <cstddef>
#include <cstdint>

#include "engine/app/NConsoleCommand.h"
#include "engine/app/NGameSteps.h"
#include "engine/app/NScreenRes.h"
#include "engine/core/NCore.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/deffile/NINIFile.h"
#include "engine/entity/NEntityGameHooks.h"

class NCamera;
class NEntity;
class NFont;
class NGameMenu;
class NMaterial;
class NRenderable;
class NResolutionSensitive;
class NSeamReport;
class NSerialDataPackage;
class NSubroutine;
class NWindow;
// What a conversation raises for the game's dialog sounds: 0 a conversation
// starts, 1 the player closes it, 2 an advance goes on, 3 and 4 the selection
// moves up and down, 5 a frame in which the page is still being typed, 6 the
// page becomes complete.
struct DialogAudioCue {
  int32_t Value = 0;
};

// A receiver of typed text: the in-game console, the menus' text entry.
class VELMTextInput {
 public:
  virtual ~VELMTextInput() = default;
  virtual void EditText(const SDL_TextEditingEvent& event) = 0;
  virtual void InputText(const SDL_TextInputEvent& event) = 0;
  // A key going down (SDL's own repeats are none), with the modifiers held
  // (SDL's KMOD_ bits), handed over in order with the text typed around it,
  // so an editing key acts on the text typed before it and not after.
  virtual void PressKey(int scancode, uint16_t modifiers) {
    (void)scancode;
    (void)modifiers;
  }
};

class NBaseGame : public NCore, public NEntityGameHooks {
 public:
  // One cached text-input event, or a key's press (scancode 0 to 255) in
  // its place among them.
  struct SDLTextInputMirror {
    NString text;
    int32_t scancode = -1;
    uint16_t modifiers = 0;
  };

  // The game object; a plain NBaseGame is made on demand unless quitting.
  static NBaseGame* GetInstance();

  NBaseGame();
  ~NBaseGame() override;
  NBaseGame(const NBaseGame&) = delete;
  NBaseGame& operator=(const NBaseGame&) = delete;

  // Runs the whole life cycle and returns when the loop has ended and deinit
  // has run. Its result carries no meaning.
  int run(void* instanceHandle, void* otherHandle, const char* commandLine, int showMode);
  // One iteration of the frame loop after isRunning said to go on, without
  // the yield that follows it.
  void runFrame();

  // ---- Core operations ----
  const char* GetConfigFolderName() override { return "Config/"; }
  const char* GetLocalizationFolderName() override { return "Localization/"; }
  const char* GetLogsFolderName() override { return "Logs/"; }
  const char* GetLocalAppDataPathName() override { return "TROV Base Game"; }
  const char* GetPublisherName() override { return "Hollowbrine"; }
  bool IsUTF8() override { return true; }
  bool IsCommandLineTool() override { return false; }
  void DebuggerHook() override {}
  bool DoLogging() override;
  void SetDoLogging(bool on) override;
  void OnQuit() override;

  // ---- Life cycle, loop and set-up ----
  virtual bool isRunning();
  virtual bool shouldUpdate() { return true; }
  virtual void upkeep();
  virtual void update_engine();
  virtual void update_game();
  virtual void update_render();
  virtual void prerender() {}
  virtual void postrender() {}
  virtual void render();
  virtual void DispatchCachedSDLEvents();
  virtual void RegisterConsoleCommands();
  virtual void runConsoleCommand(NUtilVector<char*>& args);
  virtual void runCommandLine(NUtilVector<char*>& args, bool secondPass);
  virtual void preinit();
  virtual void init();
  virtual void postinit();
  virtual void addStreamSources();
  virtual void registerConfigVars();
  virtual void setupWindowClass(void*& windowClass);
  virtual void setupWindow();
  virtual void deinit();
  // Builds the engine's pass tree from "RenderPath_Engine.ndd"; a game
  // calls it first and then applies its own render-path file.
  virtual void CreateRenderPasses();
  virtual void CreateSoundGroups();
  virtual void CreateControls();
  virtual void LoadControlBindings();
  virtual void SetUpDefaultControlBindings();
  virtual void AddLocStringFiles();
  virtual void AddLocLanguages();
  virtual void DoStartupThrottling(float& delta);
  virtual void OnStartupThrottlingDisabled() {}
  virtual void SetUpAchievements() {}
  // Adds to the report every seam slot the program relies on, with the ones
  // it leaves empty on purpose excused; run enforces it once postinit is done,
  // before the first frame. The base object names none, so a frame run on
  // its own checks nothing.
  virtual void ListSeamSlots(NSeamReport& /*report*/) {}

  // ---- Names of built-in passes, groups and sound groups ----
  static NHashedString BasePreHUDRTSetterName, BaseDefaultPassName, BaseFinalRTSetterName, BasePreHUDPassName,
      BaseHUDPassName, BaseMenuPassName, BaseConsolePassName, BaseActualRTSetterName, BaseFinalPassName,
      BaseDefaultGroupName, BaseDefaultBackdropGroupName, BaseDefaultAlphaGroupName, BasePreHUDGroupName,
      BaseHUDGroupName, BaseHUDGlyphGroupName, BaseMenuGroupName, BaseMenuGlyphGroupName,
      BaseMenuBackdropGroupName, BaseMenuUnderlayGroupName, BaseConsoleBackdropGroupName,
      BaseConsoleGroupName, BaseConsoleGlyphGroupName, BaseFinalGroupName, AudioGroup_SFX, AudioGroup_BGM,
      BaseDefaultTitleScreenGroupName;
  virtual NHashedString GetPreHUDRTSetterName() { return BasePreHUDRTSetterName; }
  virtual NHashedString GetDefaultPassName() { return BaseDefaultPassName; }
  virtual NHashedString GetFinalRTSetterName() { return BaseFinalRTSetterName; }
  virtual NHashedString GetPreHUDPassName() { return BasePreHUDPassName; }
  virtual NHashedString GetHUDPassName() { return BaseHUDPassName; }
  virtual NHashedString GetMenuPassName() { return BaseMenuPassName; }
  virtual NHashedString GetConsolePassName() { return BaseConsolePassName; }
  virtual NHashedString GetActualRTSetterName() { return BaseActualRTSetterName; }
  virtual NHashedString GetFinalPassName() { return BaseFinalPassName; }
  virtual NHashedString GetDefaultGroupName() { return BaseDefaultGroupName; }
  virtual NHashedString GetDefaultBackdropGroupName() { return BaseDefaultBackdropGroupName; }
  virtual NHashedString GetDefaultAlphaGroupName() { return BaseDefaultAlphaGroupName; }
  virtual NHashedString GetPreHUDGroupName() { return BasePreHUDGroupName; }
  virtual NHashedString GetHUDGroupName() { return BaseHUDGroupName; }
  virtual NHashedString GetHUDGlyphGroupName() { return BaseHUDGlyphGroupName; }
  virtual NHashedString GetMenuGroupName() { return BaseMenuGroupName; }
  virtual NHashedString GetMenuGlyphGroupName() { return BaseMenuGlyphGroupName; }
  virtual NHashedString GetMenuBackdropGroupName() { return BaseMenuBackdropGroupName; }
  virtual NHashedString GetMenuUnderlayGroupName() { return BaseMenuUnderlayGroupName; }
  virtual NHashedString GetConsoleBackdropGroupName() { return BaseConsoleBackdropGroupName; }
  virtual NHashedString GetConsoleGroupName() { return BaseConsoleGroupName; }
  virtual NHashedString GetConsoleGlyphGroupName() { return BaseConsoleGlyphGroupName; }
  virtual NHashedString GetFinalGroupName() { return BaseFinalGroupName; }
  virtual NHashedString GetAudioGroupSFX() { return AudioGroup_SFX; }
  virtual NHashedString GetAudioGroupBGM() { return AudioGroup_BGM; }

  // ---- File names and product texts ----
  virtual const char* GetPreferencesFileName() { return "Config.ini"; }
  virtual const char* GetConsoleMemoryFileName() { return "ConsoleMemory.txt"; }
  virtual const char* GetControlBindingsFileName() { return "ControlBindings.bnd"; }
  virtual const char* GetSplashScreenFileName() { return "splash.bmp"; }
  virtual const char* GetSetupHeaderFileName() { return "header.bmp"; }
  virtual const char* GetLanguageListFileName() { return "Language List.ini"; }
  virtual const char* GetVersionFileName() { return "Version.ini"; }
  virtual const char* GetProjectName() { return "TROV Base Game"; }
  virtual const char* GetProjectVersion() { return "1.00.0000"; }
  virtual const char* GetProjectSite() { return "http://www.hollowbrine.com/"; }
  virtual const char* GetEngineName() { return "VELM Game Engine"; }
  virtual const char* GetEngineVersion();
  int GetEngineChangelist() override;
  int GetProjectChangelist() override { return 0; }
  virtual const char* GetCopyright();
  virtual const char* GetAuthorName() { return "Hollowbrine"; }
  virtual const char* GetAuthorSite() { return GetProjectSite(); }
  virtual const char* GetScriptHost() { return "www.hollowbrine.com"; }
  virtual void CreateSubfolders() {}

  // ---- Window and game flow ----
  virtual void ActivateWindow(bool minimised);
  virtual void DeactivateWindow();
  virtual void CloseWindow() {}
  virtual void PauseGame(bool pause);
  virtual void QuitGame();
  virtual void ResetGame(bool flag) { InitGame(flag); }
  virtual void InitGame(bool flag) { EndGame(flag); }
  virtual void EndGame(bool /*flag*/) { ClearDynamicEntities(false); }
  virtual bool OnNewGameStart();
  virtual void OnTitleScreenOpened(NGameMenu* menu);
  bool GamePaused() override;

  // ---- Cameras, render set-up, fonts and defaults ----
  NCamera* GetCamera() override { return camera; }
  virtual NCamera* GetDefaultCameraForComponents() { return GetCamera(); }
  NCamera* GetCameraForPass(NHashedString /*pass*/) override { return GetCamera(); }
  // Applies "HighPerfMode": the pre-HUD and final passes hidden and every
  // target setter on the back buffer, or the passes shown on their targets.
  virtual void OnRenderPipelineChanged();
  // Before each frame: the final target and its copy to the window are
  // skipped while the copy would change nothing (see NEngineAssets.cpp).
  void ChooseFinalTarget();
  virtual void OnPauseGame(bool pause);
  virtual bool GameWantsDepthBackdrop() { return true; }
  // Null: the 2D folder makes its own depth backdrop, quad and material.
  virtual NEntity* GetNewDepthBackdropEntity() { return nullptr; }
  virtual NMaterial* GetNewDepthBackdropMaterial() { return nullptr; }
  virtual NRenderable* GetNewDepthBackdropRenderable() { return nullptr; }
  virtual int GetNumFrameTimes() { return 16; }
  virtual int GetNumStepNums() { return 32; }
  // The engine's glyph sets; a game calls it first and adds its own.
  virtual void PreLoadEngineAssets();
  virtual NFont* GetDefaultFont() { return defaultFont; }
  NFont* GetDefaultMenuFont() override { return defaultMenuFont; }
  virtual NFont* GetDefaultConsoleFont() { return defaultConsoleFont; }
  virtual NFont* GetDefaultInGameFont() { return GetDefaultFont(); }
  // The popup messages' font, in screen pixels; the default font unless the
  // game gives its popups one of its own.
  virtual NFont* GetPopupFont() { return GetDefaultFont(); }
  virtual float GetDefaultCameraFOV() { return 75.0f; }
  virtual float GetDefaultFixedAspectRatio() { return 0.0f; }
  virtual float GetDefaultPixelRatio() { return 1.0f; }
  virtual float GetDefaultFixedEngineFPS() { return 0.0f; }
  virtual float GetDefaultFixedGameFPS() { return 0.0f; }
  virtual float GetDefaultMinGameFPS() { return 10.0f; }
  virtual float GetDefaultRecGameFPS() { return 60.0f; }
  virtual NVec4 GetDefaultBackgroundColor() { return NVec4(0, 0, 0, 1); }
  // Fits the final pass's viewport to the fixed aspect ratio in the window.
  virtual void SetViewports();
  virtual void OnSetScreenRes() { SetViewports(); }
  virtual void OnSetFOV() {}
  virtual int GetPloventaID() { return 0; }
  virtual void* GetAppIcon() { return nullptr; }
  virtual bool GameWantsVisibleMouse() { return false; }

  // ---- Menu factories (the menus folder supplies the engine's menus) ----
  // Each makes a new menu for the caller to hand to the menu manager; null
  // while the menus folder supplies none.
  virtual NGameMenu* GetTitleScreenMenu(bool flag);
  virtual NGameMenu* GetPauseMenu();
  virtual NGameMenu* GetTopLevelControlsMenu();
  virtual NGameMenu* GetControlGroupsMenu();
  virtual NGameMenu* GetJoysticksMenu();
  virtual NGameMenu* GetMouseControlsMenu();
  // The options menu with its buttons set up.
  virtual NGameMenu* GetOptionsMenu();
  virtual NGameMenu* GetAboutMenu();
  virtual NGameMenu* GetLanguageMenu();
  virtual NGameMenu* GetVideoMenu();
  virtual NGameMenu* GetBrightnessMenu();
  virtual NGameMenu* GetAudioMenu();
  virtual NGameMenu* GetGameOptionsMenu();
  virtual NGameMenu* GetAccessibilityMenu();
  // Yes and No, and Cancel when asked for.
  virtual NGameMenu* GetConfirmationMenu(bool withCancel);
  // The capture menu that rebinds one control of a group.
  virtual NGameMenu* GetControlBindingsMenu(NHashedString group, NHashedString control);
  virtual NGameMenu* GetTextEntryMenu(bool allowCancel);
  virtual bool AllowConsoleInDemoMode() { return false; }
  // The place (1 first) among the latest poll's key presses of the first
  // that opens something over play this frame (the pause menu, the
  // console), or 0 for none. What follows it in the frame is for what it
  // opens, so play's steps take the keys as they stood at that press.
  virtual int32_t FirstPressOpeningOverPlay();

  // ---- Materials, splash, title and screen calibration ----
  // The 2D folder's materials; null until it is installed.
  virtual NMaterial* GetNewPreHUDPassMaterial();
  virtual NMaterial* GetNewFinalPassMaterial();
  // The menu underlay's material; the game keeps it (null: the engine's own).
  virtual NMaterial* GetMeshUnderlayMaterial() { return nullptr; }
  // The engine's logo splash once the menus folder supplies it, else null.
  virtual NSubroutine* GetSplashCinematic();
  virtual NSubroutine* GetPreTitleSubroutine() { return nullptr; }
  virtual void ClearDynamicEntities(bool deferred);
  virtual void ClearDynamicEntitiesOfType(NUtilVector<NHashedString> classNames, bool deferred);
  virtual void ClearDynamicEntitiesNotOfType(NUtilVector<NHashedString> classNames, bool deferred);
  virtual void ToggleDynamicEntityVisibility(bool visible);
  virtual void ClearPersistentEntities(bool deferred);
  virtual void TogglePersistentEntityVisibility(bool visible);
  virtual bool DrawTextualTitle() { return false; }
  virtual bool DrawTexturalTitle() { return true; }
  virtual NHashedString GetDefaultTitleScreenGroupName() { return BaseDefaultTitleScreenGroupName; }
  virtual const char* GetDefaultTitleScreenTextureFilename() { return "default_title.dds"; }
  virtual float GetDefaultTitleScreenScale() { return 0.5f; }
  virtual float GetDefaultTitleScreenOffset() { return 0.35f; }
  virtual const char* GetDefaultCalibrationTextureFilename() { return "default_calibration.dds"; }
  virtual float GetDefaultCalibrationScale() { return 0.45f; }
  virtual float GetDefaultCalibrationOffset() { return 0.3f; }
  virtual NString GetCompleteConfigString();

  // ---- Renderer reset and debugging ----
  virtual void OnPreResetRenderer();
  virtual void OnPostResetRenderer();
  virtual void OnLostDevice();
  virtual bool GameWantsDebugCameraMovement() { return false; }
  // The free-flying camera of a game step: W/S, A/D, Space/left Ctrl move,
  // Q/E roll, the mouse turns; nothing without a window or while paused.
  virtual void DoDebugCameraMovement();
  virtual bool GameWantsMenuUnderlays() { return true; }

  // ---- Gameplay hooks ----
  virtual unsigned int GetFixedTimeSeed() { return 0; }
  virtual void RerollFixedTimeSeed(bool) {}
  virtual NRenderable* GetSpriteRenderableTemplate() { return nullptr; }
  virtual NMaterial* GetSpriteRenderableMaterial() { return nullptr; }
  virtual NHashedString GetSpriteRenderableGroupName() { return GetDefaultGroupName(); }
  virtual NHashedString GetDialogLocFilename() { return gNullStr; }
  virtual NString ResolveLocSource(const char*, NHashedString, NHashedString) { return NString(); }
  void GamePostBuildEntity(NEntity*) override {}
  void GamePreDestroyEntity(NEntity*, bool) override {}
  void GameHotLoadEntityData(NEntity*, NSerialDataPackage&) override {}
  int GameCompareEntitiesForSaveOrder(NEntity* const*, NEntity* const*) override { return 0; }
  void GameDoCheckpoint(NHandle, NHandle, const NString&) override {}
  virtual NHandle GetPlayerHandle() { return NHandle(); }
  virtual NString GetAdditionalDataForReset() { return NString(); }
  virtual void PlayDialogAudio(const DialogAudioCue&) {}
  virtual float GetDefaultMasterVolume() { return 0.7f; }
  virtual float GetDefaultBGMVolume() { return 0.3f; }
  virtual float GetDefaultSFXVolume() { return 0.7f; }
  virtual NString ResolveSource(const NString& source) { return source; }

  // ---- Non-virtual helpers ----
  int GetCPUSpeed() { return 0; }
  void GetProjectVersionIdentifier(char* buffer, size_t size = 260);
  void GetDate(char* buffer);
  // The machine's host name, at most 256 bytes; empty when it cannot be read.
  static NString ReadComputerName();

  void initSubSystems();
  // The engine's display objects that the 2D folder makes and releases.
  void LoadEngineAssets();
  void UnloadEngineAssets();
  // The start-up warning box text: the localised header of the section of
  // file "General", each key's text on its own line, then its footer.
  static NString BuildInitWarningText(const char* section, const NUtilVector<NHashedString>& keys);
  void deinitSubSystems();
  void InputInit();
  void InputDeinit();
  // Waits for worker threads at exit; false when some were still running
  // when the wait gave up.
  bool WaitForWorkerThreads();

  void TickFrameTimes();
  void TickStepNums();
  float GetAverageFPS() const;
  float GetAverageGameSteps() const;
  void GetEffFixedGameDeltaTime(bool& fixed, float& delta);

  // The developer stopwatch: ToggleTimer switches it on or off (paused, no
  // laps, 0 elapsed either way); the others do nothing while it is off.
  void ToggleTimer();
  void PauseTimer();
  void ResetTimer();
  // Appends the elapsed time as a lap unless it equals or trails the last.
  void LapTimer();
  // The stopwatch text: the elapsed time, then one line per lap that fits
  // whole into size bytes (terminator included). The localised captions
  // are printed as text, never as formats.
  static void FormatStopwatch(char* out, size_t size, const char* stopwatchCaption, const char* lapCaption,
                              float elapsed, const NUtilVector<float>& laps);

  // Text input.
  void AddVELMTextInterface(VELMTextInput* receiver);
  void RemoveVELMTextInterface(VELMTextInput* receiver);
  void EditTextInterface(const SDL_TextEditingEvent& event);
  void InputTextInterface(const SDL_TextInputEvent& event);
  // Handles one SDL event as isRunning does; false when it closes the game.
  bool HandleSDLEvent(const SDL_Event& event);
  // Applies the window's size when it is not the size the renderer draws at:
  // each frame calls it just before drawing, so every frame is drawn at the
  // window's size whoever changed it and whether or not SDL said so.
  void FollowWindowSize();
  // Takes a size the window reports as its resolution (start-up, a window
  // restored): a window's becomes the windowed size; an exclusive window's
  // is its mode's, so there the chosen resolution is applied again.
  void ApplyWindowSize(int width, int height);

  // Console.
  void RegisterConsoleCommand(NHashedString name, ConsoleCommandHandler handler, const NString& usage,
                              bool developerOnly);
  // Registers the rows in order.
  template <size_t N>
  void RegisterConsoleCommandTable(const ConsoleCommandRow (&rows)[N]) {
    for (const ConsoleCommandRow& r : rows)
      RegisterConsoleCommand(NHashedString(r.name), r.handler, NString(r.usage), r.developerOnly);
  }
  bool parseCommand(const char* line, NConsoleArgs& args) { return args.parse(line); }
  void consoleCommand(const char* line);
  int GetAutocompleteMatches(const char* line, NUtilVector<ConsoleCommandMatch>& matches);
  void commandLine(const char* line, bool secondPass);
  int QuickStart();
  // A line for the console's scrollback.
  static void ConsoleLog(const char* line);

  // Settings.
  // The engine's change callbacks (NEngineSettings.cpp).
  static void ConfigCallback_Language();
  static void ConfigCallback_FPS();
  static void ConfigCallback_FOV();
  static void ConfigCallback_Logging();
  static void ConfigCallback_HighPerfMode();
  static void ConfigCallback_Video();
  static void ConfigCallback_Brightness();
  static void ConfigCallback_Tate();
  static void ConfigCallback_FixedAspectRatio();
  static void ConfigCallback_PixelRatio();
  static void ConfigCallback_Audio();
  static void ConfigCallback_MouseScalar();
  static void ConfigCallback_LockCursor();
  static void ConfigCallback_GlyphOverride();
  static void ConfigCallback_ColorBlind();
  // "<per-user folder><Config/><name>", the folder made when missing; empty
  // when there is no per-user folder.
  NString GetConfigFilePath(const char* fileName);
  void ResaveConfig();

  // Window (the window folder completes these).
  // Localisation (NLocSetup.cpp): the language of "Language" applied in
  // the critical or the remaining loading pass.
  void ApplyLanguage(bool critical);
  static void CC_SetLanguage(NUtilVector<char*>& args, void* context);

  // Engine console commands (NEngineCommands.cpp).
  static void CC_Quit(NUtilVector<char*>& args, void* context);
  static void CC_Crash(NUtilVector<char*>& args, void* context);
  static void CC_ResetRenderer(NUtilVector<char*>& args, void* context);
  static void CC_ApplyVideoOptions(NUtilVector<char*>& args, void* context);
  static void CC_CLS(NUtilVector<char*>& args, void* context);
  static void CC_SetConfig(NUtilVector<char*>& args, void* context);
  static void CC_ShowConfig(NUtilVector<char*>& args, void* context);
  static void CC_SetRes(NUtilVector<char*>& args, void* context);
  static void CC_Hitch(NUtilVector<char*>& args, void* context);
  static void CC_DumpStrings(NUtilVector<char*>& args, void* context);
  static void CC_DumpRender(NUtilVector<char*>& args, void* context);
  static void CC_Slomo(NUtilVector<char*>& args, void* context);
  static void CC_DebugName(NUtilVector<char*>& args, void* context);
  static void CC_ShowName(NUtilVector<char*>& args, void* context);
  static void CC_Clipboard(NUtilVector<char*>& args, void* context);
  static void CC_UITest(NUtilVector<char*>& args, void* context);
  static void CC_Thread(NUtilVector<char*>& args, void* context);
  static void CC_AllThreads(NUtilVector<char*>& args, void* context);
  static void CC_AudioThread(NUtilVector<char*>& args, void* context);
  static void CC_ListConfig(NUtilVector<char*>& args, void* context);
  static void CC_ListConfigSections(NUtilVector<char*>& args, void* context);
  static void CC_ListConfigDeltas(NUtilVector<char*>& args, void* context);
  static void CC_StringCount(NUtilVector<char*>& args, void* context);
  static void CC_ToggleFullscreenWindowed(NUtilVector<char*>& args, void* context);
  static void CC_OutputVideoStats(NUtilVector<char*>& args, void* context);
  static void CC_ListVideoTestCases(NUtilVector<char*>& args, void* context);
  static void CC_OpenGameFolder(NUtilVector<char*>& args, void* context);
  static void CC_OpenConfigFile(NUtilVector<char*>& args, void* context);
  static void CC_UnlockAchievement(NUtilVector<char*>& args, void* context);
  static void CC_ResetAchievements(NUtilVector<char*>& args, void* context);
  static void CC_DisplayAchievements(NUtilVector<char*>& args, void* context);
  static void CC_SteamInfo(NUtilVector<char*>& args, void* context);
  static void CC_PlatformTests(NUtilVector<char*>& args, void* context);
  static void CC_Path(NUtilVector<char*>& args, void* context);
  static void CC_OutputRenderTargets(NUtilVector<char*>& args, void* context);
  static void CC_Version(NUtilVector<char*>& args, void* context);
  static void CC_ToggleCommandConsole(NUtilVector<char*>& args, void* context);
  static void CC_ShowLibConfig(NUtilVector<char*>& args, void* context);
  static void CC_LocStats(NUtilVector<char*>& args, void* context);
  static void CC_FontGen(NUtilVector<char*>& args, void* context);
  // Reads "1280x720", "1280X720" or "1280 720"; false for anything else.
  bool ParseSetResCommand(const char* text, int& width, int& height);
  void DumpStringTable();

  // Window, video modes and cursor (NVideoModes.cpp).
  void SetCurrentScreenRes();
  // The display mode an exclusive window takes for the chosen fullscreen
  // size on its display; false without SDL's video.
  bool ExclusiveMode(SDL_DisplayMode& out);
  bool ExclusiveFullscreen();
  bool EffectivelyFullscreenWindowed();
  void ResizeWindow();
  void CenterWindow();
  void SetCurrentWindowStyle(bool preReset);
  void ResetRenderer();
  void SetAllVideoOptions(int width, int height, bool vsync, bool fullscreen, bool fullscreenWindowed,
                          bool stretch, int fxaa, int tate);
  void ApplyAllVideoOptions();
  void SetResolution(int width, int height);
  void ToggleFullscreen();
  void SwitchToWindowed();
  void TryCooperativeLevelChange(bool force);
  virtual void OnPrimaryDeviceChanged(int32_t oldDevice, int32_t newDevice);
  void LockCursor(bool force);
  void UnlockCursor();
  bool AppWndHasFocus();
  NVec2 GetGameMousePos(bool normalised);
  void OpenURL(const NString& url);
  void OpenDonationWindow();
  static void StaticOnPreResetRenderer();
  static void StaticOnPostResetRenderer();
  static void StaticOnLostDevice();

  // ---- State ----
  void* instanceHandle = nullptr;
  void* otherHandle = nullptr;
  const char* commandLineText = "";
  int showMode = 0;

  float absoluteTime = 0;
  float rawFrameDelta = 0;
  float engineTime = 0;
  float engineDelta = 0;
  float gameDelta = 0;
  float gameClock = 0;
  float gameTime = 0;
  float gameStepSize = 0;
  float stepAccumulator = 0;
  float interpolationFraction = 0;
  int stepCount = 0;
  float renderTime = 0;
  float fixedEngineDelta = 0;
  float fixedGameDelta = 0;
  float maxGameDelta = 0;
  float recordingDelta = 0;
  float timeScale = 1.0f;
  float slowMotion = 1.0f;

  float* frameTimes = nullptr;
  int frameTimeIndex = 0;
  float frameTimeSum = 0;
  float* stepNums = nullptr;
  int stepNumIndex = 0;
  float stepNumSum = 0;

  bool throttlingReleased = false;
  // The final setter points at the window and the final pass is hidden.
  bool finalCopySkipped = false;
  bool configPending = true;
  int pauseCount = 0;
  // Set by gameplay for one frame (a dialog closed by the pause control's
  // press); the frame clears it after its menu input.
  bool suppressPauseMenu = false;
  bool bindingCapture = false;
  int desktopWidth = -1;
  int desktopHeight = -1;
  bool maximised = false;
  NWindow* gameWindow = nullptr;
  bool windowLive = false;
  int screenWidth = 0;
  int screenHeight = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  // The size the renderer was last reset to draw at; 0 before the first.
  int renderedWidth = 0;
  int renderedHeight = 0;
  float screenAspect = 0;
  float invHalfScreenWidth = 0;
  float invHalfScreenHeight = 0;
  float xOffset = 0;
  float yOffset = 0;
  float pixelToInterfaceX = 0;
  float pixelToInterfaceY = 0;
  float pixelOffsetX = 0;
  float pixelOffsetY = 0;
  bool cursorReleased = false;
  NUtilVector<NResolutionSensitive*> resolutionSensitives;
  NUtilVector<ScreenResolution> screenResolutions;
  // 2^-Brightness, read by the final pass.
  float brightnessFactor = 1.0f;
  // 1 shows the frame; the splash sequences and the title screen fade it.
  float screenFade = 1.0f;
  // Set while a video change is being applied: a change callback asking for
  // another pass only marks it wanted, so one change resets the renderer once.
  bool applyingVideoOptions = false;
  bool videoOptionsWanted = false;
  // From preinit until postinit shows the window: the settings' callbacks
  // (registration, Config.ini) leave the video options to the one pass that
  // postinit runs with the window's size.
  bool videoOptionsHeldForWindow = false;
  // Set when an exclusive window was found at another size than its mode's:
  // the next pass makes it exclusive anew at the mode's size. The size it
  // was found at is kept until another pass, so a window system that
  // insists on it is answered only once.
  bool exclusiveRefit = false;
  int exclusiveRefitWidth = 0;
  int exclusiveRefitHeight = 0;

  bool stopwatchActive = false;
  bool stopwatchPaused = false;
  float stopwatchElapsed = 0;
  NUtilVector<float> stopwatchLaps;

  // The engine's overlay texts: captions looked up once, on first display,
  // and the lines built from them, kept between frames.
  bool overlayCaptionsRead = false;
  char fpsCaption[32] = {};
  char fpsLine[40] = {};
  char muteLine[40] = {};
  char recordingLine[40] = {};
  char playbackLine[40] = {};
  char stopwatchCaption[256] = {};
  char lapCaption[256] = {};
  char stopwatchText[1024] = {};
  // The developer keys held at the previous update, one bit per watched key.
  uint32_t engineKeysHeld = 0;

  NUtilVector<SDLTextInputMirror> textInputCache;
  NUtilVector<VELMTextInput*> textInputReceivers;
  // SDL timestamp of the last text-input event cached.
  static uint32_t lastTextInputTimestamp;

  NString computerName;
  NConsoleCommandRegistry consoleCommands;
  bool quickStart = false;
  NINIFile versionFile;

  NCamera* camera = nullptr;
  NFont* defaultFont = nullptr;
  NFont* defaultMenuFont = nullptr;
  NFont* defaultConsoleFont = nullptr;

  // Entity lists by handle: an entity destroyed elsewhere reads as an empty
  // slot, never as a dangling pointer.
  NUtilMap<NHandle, NHashedString> persistentEntities;
  NUtilVector<NHandle> dynamicEntities;
  void AddDynamicEntity(NEntity* entity);
  void SetPersistentEntity(NHashedString name, NEntity* entity);
  NEntity* GetPersistentEntity(NHashedString name);

 protected:
  // Destroys a listed entity through the entity factory.
  static void DestroyListedEntity(NEntity* entity);
  // Clears the dynamic entities of any of the classes (ofType) or of none of them.
  void ClearDynamicEntitiesMatching(const NUtilVector<NHashedString>& classNames, bool ofType, bool deferred);
  // Sweeps the dynamic list at the end of a game step.
  void SweepDeletedEntities();
  // The parts of update_engine: the key combinations, and the overlays
  // drawn with the default font.
  void DoEngineKeys(uint32_t held, uint32_t pressed);
  void DoStopwatchKeys(uint32_t held, uint32_t pressed);
  void DrawEngineOverlays();
  void DrawStopwatch();
  void ReadOverlayCaptions();
};
