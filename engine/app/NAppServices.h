#pragma once
// The calls the game object makes into folders built after this one (input,
// renderer, menus, console, audio, HTTP).
// Each folder fills its entries when it starts; an entry left null does
// nothing and answers the neutral value given beside it, so the frame runs on
// its own, in tests and before those folders exist. A program checks after
// start-up that the entries it relies on are filled (NSeamCheck).

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

struct SDL_Window;

class NEntity;
class NGameMenu;
class NSeamReport;
class NSubroutine;

struct NAppServices {
  // Input: poll the devices, tick the named controls, the input recorder's
  // mode (0 off) and its fixed step (0 during its playback lead-in).
  static void (*PollInput)(float delta, int32_t device);
  static int32_t (*GetHighLevelDevice)();  // 0
  static void (*TickControls)(float delta, float time, unsigned char mask);
  static void (*InputInit)();
  static void (*InputDeinit)();
  static int32_t (*GetRecorderMode)();      // 0
  static float (*GetRecorderFixedDelta)();  // 0
  // The latest poll's key reading taken back to how the keys stood just
  // after its press at place (1 first); the later changes wait for the
  // next poll (NInputHandler::KeepKeysAsOfPress).
  static void (*KeepKeysAsOfPress)(int32_t place);
  // The mouse's relative motion at the latest poll, in pixels (0, 0).
  static void (*GetMouseMotion)(int32_t& x, int32_t& y);
  // The developer keys' recorder switches (recording, playback).
  static void (*ToggleRecording)();
  static void (*TogglePlayback)();
  // Joysticks: open the attached one whose GUID text equals guid (ignoring
  // case; notFound set when none does), open the first attached one, and the
  // selected one's GUID (gNullStr when none; null entry: gNullStr).
  static void (*SelectJoystickByGUID)(const char* guid, bool& notFound);
  static void (*SelectPreferredJoystick)();
  static NHashedString (*GetSelectedJoystickGUID)();
  // Controls: the engine's groups and their default bindings (the game
  // object's CreateControls and SetUpDefaultControlBindings), the bindings
  // file read at start and written at exit, and the first primary device.
  static void (*CreateEngineControls)();
  static void (*SetUpEngineControlBindings)();
  static void (*LoadControlFile)(const char* path);
  static void (*SaveControlFile)(const char* path);
  static void (*SetDefaultPrimaryDevice)();

  // Per-frame audio work on the main thread; stop and unload every sound.
  static void (*UpdateAudio)();
  static void (*StopAndUnloadAllSounds)();
  // Opens the audio device and starts the music thread, applies the audio
  // settings and runs the second start-up step; problems come back as
  // warning keys. Stops the streaming sounds at exit.
  static void (*InitAudio)(SDL_Window* window, NUtilVector<NHashedString>& warnings);
  static void (*ShutDownStreamingSounds)();

  // Renderer start-up on the window: the size and both flags may come back
  // changed; problems come back as warning keys. A blank frame is presented
  // once it runs. Releasing the renderer's assets at exit.
  static void (*InitRenderer)(SDL_Window* window, int& width, int& height, bool& vsync, bool& flag,
                              NUtilVector<NHashedString>& warnings);
  static void (*PresentBlankScene)();
  static void (*ReleaseRendererAssets)();
  // The pass tree: builds passes from a render-path file; writes x, y, width
  // and height into a set-viewport pass (false when there is none of that
  // name); shows or hides a pass (false when there is none); points a
  // set-target pass at the render target a texture belongs to, gNullStr or
  // a texture without one meaning the back buffer (false when there is no
  // set-target pass of that name).
  static void (*ApplyRenderPath)(const char* fileName);
  static bool (*SetPassViewport)(NHashedString pass, float x, float y, float width, float height);
  static bool (*SetPassVisible)(NHashedString pass, bool visible);
  static bool (*SetPassTarget)(NHashedString setter, NHashedString texture);
  // Whether anything under the pass would be drawn now were the pass itself
  // shown: a shown draw pass with a shown group holding a shown renderable
  // that has something to draw (false when there is no pass of that name).
  static bool (*PassDrawsAnything)(NHashedString pass);
  // Whether the final pass, as set now, changes the picture it copies
  // (brightness, colour filters).
  static bool (*FinalPassChangesPicture)();
  // Prints every render state the passes used, with the values met under
  // it, to standard output (the developer key Alt + R).
  static void (*PrintRenderStateMap)();
  // Drops every value the shaders' parameters refer to (texture records), first
  // thing at exit.
  static void (*ClearShaderParams)();

  // The localised text of (file, section, key).
  static NString (*GetLocalizedString)(NHashedString file, NHashedString section, NHashedString key);

  // Menus: advance, and whether none is open or asked for (null: true).
  static void (*UpdateMenus)(float time);
  static bool (*MenusEmpty)();
  static void (*PrepareMenusForShutdown)();
  // The engine's per-frame menu input: the open menus' input while the game
  // is paused (console closed), else the pause menu on "General" "Pause".
  static void (*UpdateMenuInput)();
  // The place (1 first) among the latest poll's key presses of the first
  // press of "General" "Pause" that opens the pause menu over play, or 0.
  static int32_t (*PauseMenuOpeningPress)();
  // The engine's text-entry menu, made for GetTextEntryMenu (null: none).
  static NGameMenu* (*NewTextEntryMenu)(bool allowCancel);
  // The engine's own menus, made for the game object's menu factories of the
  // same names (null: none).
  static NGameMenu* (*NewPauseMenu)();
  static NGameMenu* (*NewOptionsMenu)();
  static NGameMenu* (*NewGameOptionsMenu)();
  static NGameMenu* (*NewVideoMenu)();
  static NGameMenu* (*NewAudioMenu)();
  static NGameMenu* (*NewMouseControlsMenu)();
  static NGameMenu* (*NewAccessibilityMenu)();
  static NGameMenu* (*NewBrightnessMenu)();
  static NGameMenu* (*NewAboutMenu)();
  static NGameMenu* (*NewConfirmationMenu)(bool withCancel);
  static NGameMenu* (*NewTopLevelControlsMenu)();
  static NGameMenu* (*NewControlGroupsMenu)();
  static NGameMenu* (*NewJoysticksMenu)();
  static NGameMenu* (*NewControlBindingsMenu)(NHashedString group, NHashedString control);
  static NGameMenu* (*NewTitleScreenMenu)(bool flag);
  static NGameMenu* (*NewLanguageMenu)();
  // Plays a loaded sound once by name (menus' accept sound).
  static void (*PlaySound)(NHashedString name);
  // Loads a sound file under a name in an audio group, or adds a reference to
  // the one of that name (false: nothing loaded); drops one reference.
  static bool (*LoadSound)(const char* path, NHashedString name, NHashedString group);
  static void (*UnloadSound)(NHashedString name);
  // The engine's start-up splash, made for GetSplashCinematic (null: none).
  static NSubroutine* (*NewSplashCinematic)();

  // The in-game console: whether it is open, and a line for its scrollback
  // (null: the line goes to the log).
  static bool (*ConsoleIsOpen)();
  static void (*ToggleConsole)();
  static void (*ConsoleLog)(const char* line);
  static void (*SaveConsoleMemory)(const char* path);
  // Its banner and remembered lines at start-up; per frame, its toggle
  // controls (true when a toggle was asked for: that frame does no menu
  // work) and, while it is open, its drawing.
  static void (*InitConsole)();
  static void (*LoadConsoleMemory)(const char* path);
  static bool (*ReadConsoleToggle)();
  // The place (1 first) among the latest poll's key presses of the first
  // that opens the console, or 0.
  static int32_t (*ConsoleOpeningPress)();
  static void (*DrawConsole)();

  // Localisation's test mode: every found text shown as 'X's.
  static void (*SetLocalizationTestMode)(bool on);

  // Draws and presents one frame; the renderer's lost-device flag.
  static void (*RenderFrame)(bool presentFirst);
  static bool (*DeviceLost)();

  // Shows or hides an entity's renderables.
  static void (*SetEntityVisibility)(NEntity* entity, bool visible);
  // The 2D folder's engine assets (the camera and the full-screen pass quads
  // with their materials): made once the renderer and the render passes
  // exist, released before the renderer's own assets.
  static void (*PreLoadEngineAssets)();
  static void (*LoadEngineAssets)();
  static void (*UnloadEngineAssets)();

  // At exit, asks workers other than HTTP requests (which the frame cancels
  // itself) to give up what they wait on.
  static void (*UnblockWorkers)();

  // Puts every entry back to null (tests).
  static void Reset();
  // Adds every entry to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};
