#pragma once
// The "Video" settings turned into a game screen: the size after the Tate
// exchange, the fixed aspect ratio and the pixel size, and the mapping of a
// centred 4:3 interface area of 1024 x 768 units into it. The window, mode
// switches, renderer resets and cursor capture are operations of the game
// object (NBaseGame) built on this; the later folders they need are reached
// through the entries below.

#include <SDL2/SDL_video.h>

struct NScreenState {
  int windowWidth = 0;
  int windowHeight = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  float screenAspect = 0;
  float invHalfScreenWidth = 0;
  float invHalfScreenHeight = 0;
  float xOffset = 0;
  float yOffset = 0;
  float pixelToInterfaceX = 0;
  float pixelToInterfaceY = 0;
  float pixelOffsetX = 0;
  float pixelOffsetY = 0;
};

// Sizes outside this range (zero, negative, absurd) are clamped into it, so
// no screen is ever empty and nothing divides by zero.
constexpr int kMinVideoSize = 1;
constexpr int kMaxVideoSize = 16384;
int ClampVideoSize(int size);
// A pixel size below 1 (or not a number) counts as 1; one larger than the
// window still leaves a screen of one pixel.
float EffectivePixelSize(float pixelSize);

// The screen state for a configured window size, Tate quarter turns, fixed
// aspect ratio (0 for none) and pixel size.
NScreenState ComputeScreenState(int width, int height, int tate, float fixedAspectRatio, float pixelSize);

// The final pass's viewport as fractions of the window, y from the top.
struct NViewportFit {
  float x = 0;
  float y = 0;
  float width = 1;
  float height = 1;
};
// Fits the aspect ratio (fixedAspectRatio, or the screen's when that is not
// above 0; inverted for an odd number of Tate quarter turns) into the window:
// a letterbox when the aspect is wider than the window, else a pillarbox.
// False, with out untouched, when the window has no area (a minimised
// window) or no usable aspect is known.
bool FitFinalViewport(float fixedAspectRatio, float screenAspect, int tate, int windowWidth, int windowHeight,
                      NViewportFit& out);

// The display mode SDL gives a window made exclusive at width x height on
// the display: that size where the display has it, else the smallest mode
// at least as large, else (nothing is that large) the desktop's mode, which
// the display then keeps. False, with out untouched, without SDL's video.
bool ExclusiveDisplayMode(int display, int width, int height, SDL_DisplayMode& out);

class NMaterial;
class NResolutionSensitive;
class NSeamReport;

// The calls the video operations make into folders built after this one.
// An entry left null does nothing and answers the value beside it.
struct NVideoServices {
  // The renderer registers these once it is up: whether it is initialised
  // (false), and its reset with the window's size and both flags passed by
  // reference (they may come back changed).
  static bool (*RendererInitialised)();
  static void (*ResetRenderer)(SDL_Window* window, int& width, int& height, bool& vsync, bool& exclusive);
  // Adds each of the game object's three handlers to the renderer's
  // pre-reset, post-reset and lost-device lists, once.
  static void (*AddRendererCallbacks)(void (*preReset)(), void (*postReset)(), void (*lostDevice)());
  // The 2D folder: tell one resolution-sensitive object the new screen size.
  static void (*ResolutionChanged)(NResolutionSensitive* object, int width, int height);
  // Input: relative mouse mode and cursor visibility (null: SDL directly).
  static void (*ChangeCooperativeLevel)(SDL_Window* window, bool relative, bool flag, bool hideCursor);
  // Engine assets: the pre-HUD pass quad's material, dropped before a video
  // change and given anew after it; whether the quad exists (false).
  static bool (*PreHUDPassQuadExists)();
  static void (*DropPreHUDPassMaterial)();
  static void (*SetPreHUDPassMaterial)(NMaterial* material);
  // The 2D folder's pass materials: the pre-HUD pass of an anti-aliasing
  // level and the final pass (null).
  static NMaterial* (*NewPreHUDPassMaterial)(int fxaaLevel);
  static NMaterial* (*NewFinalPassMaterial)();

  static void Reset();
  // Adds every slot to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};
