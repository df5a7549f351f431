/*
 * Turns the stored video settings into window, picture and renderer state and keeps the three in
 * step. ComputeScreenState does the arithmetic without touching the game; SetCurrentScreenRes
 * copies its result into the game object and tells the resolution listeners. SetAllVideoOptions is
 * the central road: it stores the options, recomputes the sizes, styles the window, resets the
 * renderer and styles the window again. Stores can call back into it, so applyingVideoOptions and
 * videoOptionsWanted turn a nested request into a further pass. Service slots may be empty and are
 * tested before use.
 */
#include "engine/app/NVideoModes.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NSeamCheck.h"
#include "engine/core/math/NMathFtns.h"

// Every slot once: the list defines them, empties them and names them to the
// seam check.
#define NVIDEO_SERVICES_SLOTS(X)            \
  X(NVideoServices, RendererInitialised)    \
  X(NVideoServices, ResetRenderer)          \
  X(NVideoServices, AddRendererCallbacks)   \
  X(NVideoServices, ResolutionChanged)      \
  X(NVideoServices, ChangeCooperativeLevel) \
  X(NVideoServices, PreHUDPassQuadExists)   \
  X(NVideoServices, DropPreHUDPassMaterial) \
  X(NVideoServices, SetPreHUDPassMaterial)  \
  X(NVideoServices, NewPreHUDPassMaterial)  \
  X(NVideoServices, NewFinalPassMaterial)

NVIDEO_SERVICES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NVideoServices::Reset() { NVIDEO_SERVICES_SLOTS(TROV_SEAM_SLOT_RESET) }

void NVideoServices::ListSlots(NSeamReport& report) { NVIDEO_SERVICES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NVIDEO_SERVICES_SLOTS

int ClampVideoSize(int size) { return Clamp(size, kMinVideoSize, kMaxVideoSize); }

// At least 1, so a setting of 0 can be divided by and means no enlargement.
float EffectivePixelSize(float pixelSize) { return Clamp(pixelSize, 1.0f, float(kMaxVideoSize)); }

// The window size is only clamped; the screen size is what remains after the quarter turn, the
// fixed aspect ratio and the pixel size, in that order. The last part derives the factors between
// screen pixels and a centred 1024x768 interface area.
NScreenState ComputeScreenState(int width, int height, int tate, float fixedAspectRatio, float pixelSize) {
  NScreenState s;
  s.windowWidth = ClampVideoSize(width);
  s.windowHeight = ClampVideoSize(height);
  int w = s.windowWidth;
  int h = s.windowHeight;
  // An odd value is a quarter turn, so width and height change places; an even one leaves the axes
  // as they are.
  if (tate & 1) {
    const int t = w;
    w = h;
    h = t;
  }
  const float r = fixedAspectRatio;
  // Fits the largest picture of that ratio into the window, rounding to the nearest pixel. In
  // 1920x1080, a ratio of 4:3 keeps the height and gives 1440x1080; 2.4 keeps the width and gives
  // 1920x800. Zero, negative or non-finite ratios change nothing.
  if (r > 0 && std::isfinite(r)) {
    if (r > float(w) / float(h))
      h = int(float(w) / r + 0.5f);
    else
      w = int(r * float(h) + 0.5f);
  }
  const float d = EffectivePixelSize(pixelSize);
  // At a pixel size of 2, 1920x1080 becomes 960x540. Clamped again because the division can go
  // below the lower limit.
  w = ClampVideoSize(int(float(w) / d));
  h = ClampVideoSize(int(float(h) / d));
  s.screenWidth = w;
  s.screenHeight = h;

  const float W = float(w);
  const float H = float(h);
  s.screenAspect = W / H;
  // The constant is 4:3 as a float, so 1024x768 takes this branch and gets zero offsets and scales
  // of 1.
  if (s.screenAspect >= 1.3333334f) {
    // K is the width of a 4:3 area at full height. For 1920x1080 it is 1440: xOffset is 0.25, both
    // scales are 0.7111 and pixelOffsetX is -240. Adding the offset and then scaling takes pixel
    // 240 to 0 and pixel 1680 to 1024.
    const float K = H * 4.0f / 3.0f;
    s.invHalfScreenWidth = 1.0f / (s.screenAspect * 0.75f * 512.0f);
    s.invHalfScreenHeight = 1.0f / 384.0f;
    s.xOffset = 1.0f - K / W;
    s.yOffset = 0;
    s.pixelToInterfaceX = 1024.0f / K;
    s.pixelToInterfaceY = 768.0f / H;
    s.pixelOffsetX = -(W - K) * 0.5f;
    s.pixelOffsetY = 0;
  } else {
    // Here K is the height of a 4:3 area at full width. For 1080x1920 it is 810: yOffset is 0.578,
    // both scales are 0.948 and pixelOffsetY is -555.
    const float K = W * 3.0f * 0.25f;
    s.invHalfScreenWidth = 1.0f / 512.0f;
    s.invHalfScreenHeight = 1.0f / (384.0f / (s.screenAspect * 0.75f));
    s.xOffset = 0;
    s.yOffset = 1.0f - K / H;
    s.pixelToInterfaceX = 1024.0f / W;
    s.pixelToInterfaceY = 768.0f / K;
    s.pixelOffsetX = 0;
    s.pixelOffsetY = -(H - K) * 0.5f;
  }
  return s;
}

// Works out where the finished picture goes in the window, as fractions of the window's size, with
// equal bars on two sides. On false, out is left untouched.
bool FitFinalViewport(float fixedAspectRatio, float screenAspect, int tate, int windowWidth, int windowHeight,
                      NViewportFit& out) {
  if (windowWidth <= 0 || windowHeight <= 0) return false;
  float aspect = fixedAspectRatio > 0 ? fixedAspectRatio : screenAspect;
  // Written as a negated test so that NaN is refused too.
  if (!(aspect > 0) || !std::isfinite(aspect)) return false;
  // The aspect describes the upright picture; after a quarter turn it covers the window with its
  // sides exchanged.
  if (tate & 1) aspect = 1.0f / aspect;
  const float w = float(windowWidth);
  const float h = float(windowHeight);
  NViewportFit fit;
  // A picture wider than the window gets bars above and below, otherwise left and right. For 4:3
  // in 1920x1080, x is (1920 - 1440) / 2 / 1920 = 0.125 and width is 0.75. The fields not set here
  // keep their defaults.
  if (aspect > w / h) {
    fit.y = (h - w / aspect) * 0.5f / h;
    fit.height = 1.0f - 2.0f * fit.y;
  } else {
    fit.x = (w - aspect * h) * 0.5f / w;
    fit.width = 1.0f - 2.0f * fit.x;
  }
  out = fit;
  return true;
}

bool ExclusiveDisplayMode(int display, int width, int height, SDL_DisplayMode& out) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_DisplayMode wanted;
  // Pixel format and refresh rate left at zero let SDL take the desktop's.
  SDL_zero(wanted);
  wanted.w = ClampVideoSize(width);
  wanted.h = ClampVideoSize(height);
  SDL_DisplayMode mode;
  // SDL finds no closest mode when the display's modes are all smaller than the wanted size; the
  // desktop mode is used then.
  if (!SDL_GetClosestDisplayMode(display, &wanted, &mode) && SDL_GetDesktopDisplayMode(display, &mode) != 0)
    return false;
  out = mode;
  return true;
}

// ---- Game object: window and video modes ----

namespace {

const NHashedString& Video() {
  static const NHashedString n = NAppName("Video");
  return n;
}

NConfigFile* VideoModesConfig() { return NConfigFile::GetInstance(); }
int32_t VideoInt(const char* name) {
  return VideoModesConfig()->GetVariableValue_Int(Video(), NAppName(name));
}
float VideoFloat(const char* name) {
  return VideoModesConfig()->GetVariableValue_Float(Video(), NAppName(name));
}
bool VideoBool(const char* name) {
  return VideoModesConfig()->GetVariableValue_Bool(Video(), NAppName(name));
}
// Gives the stored variable itself, so assigning to the result changes the setting and can set off
// change callbacks.
ConfigVariable& VideoVar(const char* name) { return VideoModesConfig()->Access(Video(), NAppName(name)); }

SDL_Window* WindowOf(NWindow* window) { return window ? window->Window : nullptr; }

// The display the window stands on; display 0 before there is a window.
int DisplayOf(SDL_Window* window) {
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  // SDL answers a negative index on failure; that falls back to display 0 as well.
  return display < 0 ? 0 : display;
}

}  // namespace

// Starts from the stored fullscreen size, not from windowWidth and windowHeight, which
// SetCurrentScreenRes may itself derive from this mode.
bool NBaseGame::ExclusiveMode(SDL_DisplayMode& out) {
  return ExclusiveDisplayMode(DisplayOf(WindowOf(gameWindow)), VideoInt("WidthFullscreen"),
                              VideoInt("HeightFullscreen"), out);
}

// Windowed and fullscreen sizes are stored separately, and the Fullscreen setting decides which
// pair is read.
void NBaseGame::SetCurrentScreenRes() {
  const bool fullscreen = VideoBool("Fullscreen");
  int width = VideoInt(fullscreen ? "WidthFullscreen" : "WidthWindowed");
  int height = VideoInt(fullscreen ? "HeightFullscreen" : "HeightWindowed");
  // An exclusive window is as large as the display mode it takes, which is
  // the chosen size only where the display has that mode; the picture is
  // made for the window, and the choice stays in the settings.
  SDL_DisplayMode mode;
  if (ExclusiveFullscreen() && ExclusiveMode(mode)) {
    width = mode.w;
    height = mode.h;
  }
  const NScreenState s = ComputeScreenState(width, height, VideoInt("Tate"), VideoFloat("FixedAspectRatio"),
                                            VideoFloat("PixelSize"));
  windowWidth = s.windowWidth;
  windowHeight = s.windowHeight;
  screenWidth = s.screenWidth;
  screenHeight = s.screenHeight;
  screenAspect = s.screenAspect;
  invHalfScreenWidth = s.invHalfScreenWidth;
  invHalfScreenHeight = s.invHalfScreenHeight;
  xOffset = s.xOffset;
  yOffset = s.yOffset;
  pixelToInterfaceX = s.pixelToInterfaceX;
  pixelToInterfaceY = s.pixelToInterfaceY;
  pixelOffsetX = s.pixelOffsetX;
  pixelOffsetY = s.pixelOffsetY;

  // Called once all the sizes are in place, so the hook and the listeners below see the new values
  // together.
  OnSetScreenRes();
  // By index: an object may leave the list while it is told.
  for (unsigned i = 0; i < resolutionSensitives.size(); ++i)
    if (NVideoServices::ResolutionChanged)
      NVideoServices::ResolutionChanged(resolutionSensitives[i], screenWidth, screenHeight);
}

// Picks the material by the stored FXAA value, so a new value must be stored before the call. Null
// when no service is connected.
NMaterial* NBaseGame::GetNewPreHUDPassMaterial() {
  return NVideoServices::NewPreHUDPassMaterial ? NVideoServices::NewPreHUDPassMaterial(VideoInt("FXAA")) : nullptr;
}

NMaterial* NBaseGame::GetNewFinalPassMaterial() {
  return NVideoServices::NewFinalPassMaterial ? NVideoServices::NewFinalPassMaterial() : nullptr;
}

bool NBaseGame::ExclusiveFullscreen() { return VideoBool("Fullscreen") && !VideoBool("FullscreenWindowed"); }

// With Fullscreen off, a picture of exactly the desktop's size counts as well. That test uses
// screenWidth and screenHeight, so it depends on the last SetCurrentScreenRes.
bool NBaseGame::EffectivelyFullscreenWindowed() {
  const bool fullscreen = VideoBool("Fullscreen");
  if (fullscreen) return VideoBool("FullscreenWindowed");
  return screenWidth == desktopWidth && screenHeight == desktopHeight;
}

void NBaseGame::setupWindowClass(void*&) { NAppLog("setupWindowClass"); }

// Builds the window from the settings and replaces an existing one. The exclusive case uses
// windowWidth and windowHeight, which SetCurrentScreenRes fills in, so that has to run first.
void NBaseGame::setupWindow() {
  NAppLog("setupWindow");
  NAppLogFile("Window creation");
  NWindowParams params;
  params.instance = instanceHandle;
  params.windowClass = "Default TROV Window Class";
  params.title = GetProjectName();
  if (ExclusiveFullscreen()) {
    // The size of the mode it will take.
    params.width = windowWidth;
    params.height = windowHeight;
  } else if (EffectivelyFullscreenWindowed()) {
    const bool stretch = VideoBool("FullscreenWindowedStretch");
    params.width = stretch ? desktopWidth : VideoInt("WidthFullscreen");
    params.height = stretch ? desktopHeight : VideoInt("HeightFullscreen");
  } else {
    params.width = VideoInt("WidthWindowed");
    params.height = VideoInt("HeightWindowed");
  }
  params.width = ClampVideoSize(params.width);
  params.height = ClampVideoSize(params.height);
  // The old window goes before the new one is built; between the two lines gameWindow must not be
  // used.
  delete gameWindow;
  gameWindow = NWindowFactory::BuildGameWindowOnly(params);
  // An exclusive window gets its size and place from SetCurrentWindowStyle instead.
  if (!ExclusiveFullscreen()) {
    ResizeWindow();
    CenterWindow();
  }
  LockCursor(false);
}

void NBaseGame::ResizeWindow() {
  NAppLogFile("Window adjustment (resize)");
  NAppLog("SDLDEBUG: Setting window size.");
  int width = windowWidth;
  int height = windowHeight;
  // A stretched window covers the desktop while windowWidth and windowHeight keep the chosen size;
  // GetGameMousePos makes up for the difference.
  if (EffectivelyFullscreenWindowed() && VideoBool("FullscreenWindowedStretch")) {
    NAppLog("SDLDEBUG: Setting window size AND we're fullscreen windowed.");
    width = desktopWidth;
    height = desktopHeight;
  }
  width = ClampVideoSize(width);
  height = ClampVideoSize(height);
  NAppLog("SDLDEBUG: Setting window size to %dx%d.", width, height);
  if (SDL_Window* window = WindowOf(gameWindow)) SDL_SetWindowSize(window, width, height);
  LockCursor(false);
}

void NBaseGame::CenterWindow() {
  NAppLogFile("Window adjustment (center)");
  SDL_Window* window = WindowOf(gameWindow);
  if (!window) return;
  // Without stretching, a 1280x720 window on a 1920x1080 desktop goes to 320, 180.
  if (EffectivelyFullscreenWindowed() && VideoBool("FullscreenWindowedStretch"))
    SDL_SetWindowPosition(window, 0, 0);
  else
    SDL_SetWindowPosition(window, (desktopWidth - windowWidth) / 2, (desktopHeight - windowHeight) / 2);
}

// Called on both sides of a renderer reset. With preReset true it acts only on exclusive
// fullscreen, which must hold its mode before the renderer is reset; with false it acts only on
// windowed and desktop-fullscreen styles.
void NBaseGame::SetCurrentWindowStyle(bool preReset) {
  SDL_Window* window = WindowOf(gameWindow);
  if (!window) return;
  const bool exclusive = ExclusiveFullscreen();
  if (!exclusive && !preReset) {
    if (EffectivelyFullscreenWindowed()) {
      ResizeWindow();
      CenterWindow();
    } else if (!VideoBool("Fullscreen")) {
      // Out of fullscreen first: SDL leaves a fullscreen window where it
      // stands and only notes a place for later.
      if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
      // Tested at the size the window is about to be given: a window that
      // fitted at its old size may not at a larger one.
      int x = 0, y = 0;
      SDL_GetWindowPosition(window, &x, &y);
      const int w = ClampVideoSize(windowWidth), h = ClampVideoSize(windowHeight);
      // A window touching an edge counts as not fitting and is centred. On a 1920-wide desktop, a
      // window at x 800 growing to 1280 would end at 2080, so it is moved; one at x 100 would end
      // at 1380 and keeps its place.
      if (x <= 0 || y <= 0 || x + w >= desktopWidth || y + h >= desktopHeight) {
        ResizeWindow();
        CenterWindow();
      } else {
        ResizeWindow();
      }
    }
  }
  NAppLog("SDLDEBUG: Setting fullscreen mode to windowed, maybe?");
  if (exclusive) {
    NAppLog("SDLDEBUG: Nope, exclusive fullscreen!");
    if (preReset) {
      // SDL reports an exclusive window as large as its mode, but without a
      // window manager nothing makes it so: the window is given the mode's
      // size and place here, while it is still a window. One already
      // exclusive at another mode leaves and comes back, the way SDL takes
      // a new mode for it.
      SDL_DisplayMode mode;
      if (ExclusiveMode(mode)) {
        const Uint32 flags = SDL_GetWindowFlags(window);
        SDL_DisplayMode held;
        // SDL's desktop-fullscreen flag contains the plain fullscreen bit, so the masked value has
        // to equal the plain flag to prove an exclusive window. A pending exclusiveRefit makes the
        // answer false and so forces the window to be fitted again.
        const bool inMode =
            !exclusiveRefit && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN &&
            SDL_GetWindowDisplayMode(window, &held) == 0 && held.w == mode.w && held.h == mode.h;
        // Cleared after one use, so the next call compares modes normally again.
        exclusiveRefit = false;
        if (!inMode) {
          // Size and place can be set only once the window has left fullscreen.
          if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
          SDL_SetWindowDisplayMode(window, &mode);
          SDL_SetWindowSize(window, mode.w, mode.h);
          SDL_Rect bounds;
          if (SDL_GetDisplayBounds(DisplayOf(window), &bounds) != 0) bounds.x = bounds.y = 0;
          SDL_SetWindowPosition(window, bounds.x, bounds.y);
        }
      }
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    }
  } else if (VideoBool("Fullscreen")) {
    NAppLog("SDLDEBUG: Nope, fullscreen windowed!");
    // Desktop fullscreen keeps the desktop's mode, so it can wait until the renderer has been
    // reset.
    if (!preReset) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (!preReset) {
    SDL_SetWindowFullscreen(window, 0);
    NAppLog("Additional ResizeWindow() call for SDL because maybe it needs it?");
    ResizeWindow();
  }
}

// Does nothing until a renderer exists. It may run inside SetAllVideoOptions or alone, as from
// ActivateWindow, and the outer flag tells the two cases apart.
void NBaseGame::ResetRenderer() {
  if (!NVideoServices::RendererInitialised || !NVideoServices::RendererInitialised() ||
      !NVideoServices::ResetRenderer)
    return;
  // The stores below may ask for the video options again; that runs once,
  // after this reset, not inside it.
  const bool outer = !applyingVideoOptions;
  applyingVideoOptions = true;
  bool exclusive = ExclusiveFullscreen();
  const bool wantedExclusive = exclusive;
  bool vsync = VideoBool("VSync");
  int width = windowWidth, height = windowHeight;
  // The renderer may change the last four arguments; what comes back is what it really uses and is
  // taken over below.
  NVideoServices::ResetRenderer(WindowOf(gameWindow), width, height, vsync, exclusive);
  renderedWidth = width;
  renderedHeight = height;
  VideoVar("VSync") = vsync;
  // The renderer refused exclusive mode: the setting is turned off, so the style call that follows
  // takes the windowed path.
  if (wantedExclusive && !exclusive) {
    VideoVar("Fullscreen") = false;
    NAppLog("Exclusive fullscreen was rejected. Reverting to logical windowed.");
    SetCurrentWindowStyle(false);
  }
  // Inside SetAllVideoOptions the flags belong to that pass, whose loop handles the pending
  // request.
  if (!outer) return;
  applyingVideoOptions = false;
  if (videoOptionsWanted) {
    // Cleared before the call, which starts a complete pass of its own.
    videoOptionsWanted = false;
    ApplyAllVideoOptions();
  }
}

void NBaseGame::SetAllVideoOptions(int width, int height, bool vsync, bool fullscreen,
                                   bool fullscreenWindowed, bool stretch, int fxaa, int tate) {
  if (applyingVideoOptions) {
    // A change callback inside a running pass: that pass reads the stored
    // values, or runs once more when asked after its stores.
    videoOptionsWanted = true;
    return;
  }
  applyingVideoOptions = true;
  // A pass of the player's (or the program's) own lets a size the window
  // system gave an exclusive window be acted on again.
  if (!exclusiveRefit) exclusiveRefitWidth = exclusiveRefitHeight = 0;
  // A later request is honoured a bounded number of times, so two
  // callbacks that keep undoing each other cannot loop.
  for (int pass = 0; pass < 3; ++pass) {
    NAppLog("SetAllVideoOptions() called");
    // Stored first, because the steps below read the configuration rather than the arguments.
    VideoVar("VSync") = vsync;
    VideoVar("Fullscreen") = fullscreen;
    VideoVar("FullscreenWindowed") = fullscreenWindowed;
    VideoVar("FullscreenWindowedStretch") = stretch;
    VideoVar("FXAA") = int32_t(fxaa < 0 ? 0 : fxaa > 4 ? 4 : fxaa);
    VideoVar("Tate") = int32_t(tate);

    const bool quad = NVideoServices::PreHUDPassQuadExists && NVideoServices::PreHUDPassQuadExists();
    // The material is dropped before the reset and a new one made after it, with the FXAA value
    // now stored.
    if (quad && NVideoServices::DropPreHUDPassMaterial) NVideoServices::DropPreHUDPassMaterial();

    // A windowed request of exactly the desktop's size becomes fullscreen. Its size then goes into
    // the fullscreen pair, and the stored windowed size survives for switching back.
    if (!VideoBool("Fullscreen") && width == desktopWidth && height == desktopHeight)
      VideoVar("Fullscreen") = true;
    const bool nowFullscreen = VideoBool("Fullscreen");
    VideoVar(nowFullscreen ? "WidthFullscreen" : "WidthWindowed") = int32_t(width);
    VideoVar(nowFullscreen ? "HeightFullscreen" : "HeightWindowed") = int32_t(height);
    // Whatever the stores asked for is read from the store just below.
    videoOptionsWanted = false;

    // The order matters: the sizes come first because the window style uses them, exclusive mode
    // is entered before the reset, and the other styles follow after it.
    SetCurrentScreenRes();
    NAppLog("Setting window style on video options applied. (Pre-reset)");
    SetCurrentWindowStyle(true);
    NAppLog("Resetting renderer (SetAllVideoOptions())");
    ResetRenderer();
    // Read back from the store, since the renderer may have changed VSync during the reset.
    if (WindowOf(gameWindow)) SDL_GL_SetSwapInterval(VideoBool("VSync") ? 1 : 0);
    NAppLog("Setting window style on video options applied. (Post-reset)");
    SetCurrentWindowStyle(false);
    if (quad && NVideoServices::SetPreHUDPassMaterial)
      NVideoServices::SetPreHUDPassMaterial(GetNewPreHUDPassMaterial());
    LockCursor(false);

    if (!videoOptionsWanted) break;
    // Something changed a setting after the stores (the renderer refusing a
    // mode): apply the configuration as it now stands.
    videoOptionsWanted = false;
    const bool fs = VideoBool("Fullscreen");
    width = VideoInt(fs ? "WidthFullscreen" : "WidthWindowed");
    height = VideoInt(fs ? "HeightFullscreen" : "HeightWindowed");
    vsync = VideoBool("VSync");
    fullscreen = fs;
    fullscreenWindowed = VideoBool("FullscreenWindowed");
    stretch = VideoBool("FullscreenWindowedStretch");
    fxaa = VideoInt("FXAA");
    tate = VideoInt("Tate");
  }
  // A request still open after the third pass is dropped here.
  applyingVideoOptions = false;
  videoOptionsWanted = false;
}

void NBaseGame::ApplyAllVideoOptions() {
  // Every setting is read back from the store by the pass postinit runs.
  if (videoOptionsHeldForWindow) return;
  // Picks the size pair that belongs to the stored mode. When a pass is already running, the call
  // below only notes the request and returns.
  const bool fullscreen = VideoBool("Fullscreen");
  SetAllVideoOptions(VideoInt(fullscreen ? "WidthFullscreen" : "WidthWindowed"),
                     VideoInt(fullscreen ? "HeightFullscreen" : "HeightWindowed"), VideoBool("VSync"),
                     fullscreen, VideoBool("FullscreenWindowed"), VideoBool("FullscreenWindowedStretch"),
                     VideoInt("FXAA"), VideoInt("Tate"));
}

// Changes the size of the current mode and passes the other options on as stored.
void NBaseGame::SetResolution(int width, int height) {
  SetAllVideoOptions(width, height, VideoBool("VSync"), VideoBool("Fullscreen"),
                     VideoBool("FullscreenWindowed"), VideoBool("FullscreenWindowedStretch"),
                     VideoInt("FXAA"), VideoInt("Tate"));
}

void NBaseGame::ToggleFullscreen() {
  NAppLog("ToggleFullscreen() called");
  // Each mode keeps its own stored size, so going to fullscreen and back returns to the earlier
  // windowed size.
  VideoVar("Fullscreen") = !VideoBool("Fullscreen");
  ResaveConfig();
  ApplyAllVideoOptions();
}

void NBaseGame::SwitchToWindowed() {
  if (VideoBool("Fullscreen")) ToggleFullscreen();
}

// Decides whether the mouse is free for the player, and acts only when that answer changes or
// force is set. The cursor is released while the game is paused or wants it visible, provided the
// high-level device is 1.
void NBaseGame::TryCooperativeLevelChange(bool force) {
  bool released = GamePaused() || GameWantsVisibleMouse();
  const int32_t device = NAppServices::GetHighLevelDevice ? NAppServices::GetHighLevelDevice() : 0;
  if (device != 1) released = false;
  const bool changed = released != cursorReleased;
  cursorReleased = released;
  if (!changed && !force) return;
  SDL_Window* window = WindowOf(gameWindow);
  if (NVideoServices::ChangeCooperativeLevel) {
    NVideoServices::ChangeCooperativeLevel(window, false, true, !released);
  } else {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(released ? SDL_ENABLE : SDL_DISABLE);
  }
  // LockCursor can only switch the grab on, so it is switched off first and then decided afresh.
  if (window) SDL_SetWindowGrab(window, SDL_FALSE);
  LockCursor(false);
}

// The device takes part in the decision, so a change of device has to repeat it.
void NBaseGame::OnPrimaryDeviceChanged(int32_t, int32_t) { TryCooperativeLevelChange(false); }

// Grabs the mouse when the LockCursor setting asks for it or the cursor is not released. Otherwise
// the present grab is left as it is; letting go is the work of UnlockCursor. Nothing happens
// before windowLive is set.
void NBaseGame::LockCursor(bool force) {
  (void)force;  // only skips the focus test, which a window always passes
  SDL_Window* window = WindowOf(gameWindow);
  if (!window || !windowLive) return;
  static const NHashedString input = NAppName("Input");
  static const NHashedString lockCursor = NAppName("LockCursor");
  if (VideoModesConfig()->GetVariableValue_Bool(input, lockCursor))
    SDL_SetWindowGrab(window, SDL_TRUE);
  else if (!cursorReleased)
    SDL_SetWindowGrab(window, SDL_TRUE);
}

void NBaseGame::UnlockCursor() {
  if (SDL_Window* window = WindowOf(gameWindow)) SDL_SetWindowGrab(window, SDL_FALSE);
}

void NBaseGame::DeactivateWindow() { UnlockCursor(); }

// Having a window counts as having focus; SDL is not asked.
bool NBaseGame::AppWndHasFocus() { return WindowOf(gameWindow) != nullptr; }

void NBaseGame::ActivateWindow(bool minimised) {
  if (NVideoServices::RendererInitialised && NVideoServices::RendererInitialised()) {
    NAppLogFile("(D3DHasBeenInitialized)");
    const bool lost = NAppServices::DeviceLost && NAppServices::DeviceLost();
    if (ExclusiveFullscreen() && !lost) {
      NAppLogFile("(ExclusiveFullscreen() && !DeviceLost)");
      NAppLogFile(
          "### Resetting in ActivateWindow due to fullscreen and lost device (10/05/2009: possibly "
          "unnecessary!)");
      ResetRenderer();
    }
  }
  // A window being minimised must not take the mouse.
  if (!minimised) LockCursor(true);
}

// Undoes the path from picture to window: stretch, centring, pixel size, then rotation. In a
// 1920x1080 window at pixel size 2 without rotation, mouse 1440, 270 lies 480, -270 from the
// centre, becomes 240, -135 and ends at 720, 135 on the 960x540 screen. Normalised, that is 0.5,
// 0.5, with y pointing up.
NVec2 NBaseGame::GetGameMousePos(bool normalised) {
  float x = 0, y = 0;
  if (WindowOf(gameWindow)) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    x = float(mx);
    y = float(my);
  }
  if (EffectivelyFullscreenWindowed() && VideoBool("FullscreenWindowedStretch") && desktopWidth > 0 &&
      desktopHeight > 0) {
    // The mouse is measured on the desktop-sized window, the picture in the chosen size. At 1280
    // stretched over 1920, x 960 becomes 640.
    x *= float(windowWidth) / float(desktopWidth);
    y *= float(windowHeight) / float(desktopHeight);
  }
  // Measured from the centre, so that the rotation turns about the middle of the picture.
  x -= float(windowWidth) * 0.5f;
  y -= float(windowHeight) * 0.5f;
  const float d = EffectivePixelSize(VideoFloat("PixelSize"));
  x /= d;
  y /= d;
  // One step of Tate is a quarter turn. At 1, rx is y and ry is -x, so the middle of the window's
  // right edge becomes the middle of the picture's top edge.
  const float theta = float(VideoInt("Tate")) * -kHalfPi;
  const float c = std::cos(theta);
  const float sn = std::sin(theta);
  float rx = x * c - y * sn;
  float ry = x * sn + y * c;
  // Back to a corner origin, now with the screen's size, whose sides are already exchanged for a
  // quarter turn.
  rx += float(screenWidth) * 0.5f;
  ry += float(screenHeight) * 0.5f;
  NVec2 out;
  if (normalised && screenWidth > 0 && screenHeight > 0) {
    out.x = 2.0f * (rx / float(screenWidth) - 0.5f);
    out.y = -2.0f * (ry / float(screenHeight) - 0.5f);
  } else {
    out.x = rx;
    out.y = ry;
  }
  return out;
}

void NBaseGame::OpenURL(const NString& url) {
  NAppLogFile("Opening URL %s in a new window", url.text ? url.text : "");
  SwitchToWindowed();
}

void NBaseGame::OpenDonationWindow() {
  NAppLogFile("Opening donation window");
  OpenURL(NString("https://donate.hollowbrine.com/"));
}

// This and the two below need no object, so they can serve as plain callbacks; without a game
// object they do nothing.
void NBaseGame::StaticOnPreResetRenderer() {
  if (NBaseGame* game = GetInstance()) game->OnPreResetRenderer();
}

void NBaseGame::StaticOnPostResetRenderer() {
  if (NBaseGame* game = GetInstance()) game->OnPostResetRenderer();
}

void NBaseGame::StaticOnLostDevice() {
  if (NBaseGame* game = GetInstance()) game->OnLostDevice();
}
