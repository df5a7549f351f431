/*
 * Each frame, update_engine packs the watched keys into a bit mask, takes out the keys already
 * held last frame to find new presses, and passes both masks to the key handlers. The handlers run
 * before the drawing methods, so a changed setting or stopwatch command shows in the same frame.
 * The stopwatch's time is advanced by the method that draws it, so it stands still while developer
 * mode is off. Calls into later services go through function slots, each tested for null before
 * use. DoDebugCameraMovement stands apart and works in game steps, not frames.
 */
#include <SDL2/SDL_scancode.h>

#include <cstdio>
#include <cstring>

#include "engine/app/NAppInternal.h"
#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NPresentationInterface.h"

// The engine's own per-frame work after the game steps: frame statistics,
// the console and the pause menu, the global and developer keys, the
// developer overlays and the stopwatch.

namespace {

// The keys the engine watches, one bit each in the game object's mask.
enum EngineKey : uint32_t {
  Key_LAlt,
  Key_RAlt,
  Key_LCtrl,
  Key_RCtrl,
  Key_F4,
  Key_M,
  Key_F,
  Key_R,
  Key_P,
  Key_Return,
  Key_KPEnter,
  Key_LGUI,
  Key_RGUI,
  Key_T,
  Key_L,
  Key_Count
};
// Indexed by EngineKey, so the entries must keep the enum's order; a new key needs its place in
// both. The mask has 32 bits, which limits Key_Count to 32.
const int kScancodes[Key_Count] = {
    SDL_SCANCODE_LALT,     SDL_SCANCODE_RALT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_F4,
    SDL_SCANCODE_M,        SDL_SCANCODE_F,    SDL_SCANCODE_R,     SDL_SCANCODE_P,     SDL_SCANCODE_RETURN,
    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI,  SDL_SCANCODE_T,     SDL_SCANCODE_L};

constexpr uint32_t Bit(EngineKey k) { return 1u << k; }

// Without a control interface no key counts as held. A key still down when the interface returns
// is then seen as a new press.
uint32_t ReadHeldKeys() {
  NControlInterface* controls = NControlInterface::Instance;
  uint32_t held = 0;
  if (!controls) return held;
  for (uint32_t k = 0; k < Key_Count; ++k)
    if (controls->IsKeyDown(kScancodes[k])) held |= 1u << k;
  return held;
}

bool Alt(uint32_t held) { return (held & (Bit(Key_LAlt) | Bit(Key_RAlt))) != 0; }
bool Ctrl(uint32_t held) { return (held & (Bit(Key_LCtrl) | Bit(Key_RCtrl))) != 0; }

NConfigFile* EngineUpdateConfig() { return NConfigFile::GetInstance(); }

const NHashedString& Audio() {
  static const NHashedString n = NAppName("Audio");
  return n;
}

// Flips a boolean setting through the store, so its change callback runs.
void ToggleSetting(NHashedString section, const char* name) {
  const NHashedString key = NAppName(name);
  EngineUpdateConfig()->SetVariableValue(
      section, key, EngineUpdateConfig()->GetVariableValue_Bool(section, key) ? "false" : "true");
}

// Copies the localised caption of "General" once; the not-found text when
// the key is missing, empty without localisation.
void ReadCaption(char* out, size_t size, const char* key) {
  static const NHashedString general = NAppName("General");
  NString text;
  if (NAppServices::GetLocalizedString)
    text = NAppServices::GetLocalizedString(general, gNullStr, NHashedString(key));
  // Cuts a caption too long for its buffer and still terminates it.
  std::snprintf(out, size, "%s", text.text ? text.text : "");
}

void DrawLine(NFont* font, const char* text, int length, float y, NColor8 colour) {
  NPresentationInterface* p = NPresentationInterface::Instance;
  if (!p) return;
  p->DrawShadowedText_Legacy(font, text, length, 8, y, 1, 1, colour, colour, false, 0, 0, 1, 1, 1);
}

int LineHeight(NFont* font) {
  return NPresentationInterface::Instance ? NPresentationInterface::Instance->GetLineHeight(font) : 0;
}

}  // namespace

void NBaseGame::update_engine() {
  TickFrameTimes();
  TickStepNums();
  // A toggle of the console does no menu work in that frame.
  const bool consoleToggled = NAppServices::ReadConsoleToggle && NAppServices::ReadConsoleToggle();
  if (!consoleToggled && NAppServices::UpdateMenuInput) NAppServices::UpdateMenuInput();
  // Cleared even when the menu call was skipped, so the flag must be set again for every frame it
  // should cover.
  suppressPauseMenu = false;

  const uint32_t held = ReadHeldKeys();
  // Keeps only keys that were up last frame. With left Alt held (bit 0) and F4 just pressed (bit
  // 4), held is 17 and the old mask 1, which leaves 16: F4 alone.
  const uint32_t pressed = held & ~engineKeysHeld;
  engineKeysHeld = held;
  DoEngineKeys(held, pressed);
  DrawEngineOverlays();
  if (NAppReadBool(gNullStr, "DevMode")) {
    DoStopwatchKeys(held, pressed);
    DrawStopwatch();
  }
  if (NAppServices::DrawConsole) NAppServices::DrawConsole();
}

// Modifiers are looked up in held and the other key in pressed, so a chord fires once however long
// it is kept down. Pressing the letter before its modifier does nothing.
void NBaseGame::DoEngineKeys(uint32_t held, uint32_t pressed) {
  if (Alt(held) && (pressed & Bit(Key_F4))) QuitGame();
  if (NAppReadBool(gNullStr, "DevMode") && Ctrl(held)) {
    if (pressed & Bit(Key_M)) {
      ToggleSetting(Audio(), "Mute");
      ConfigCallback_Audio();
      ResaveConfig();
    }
    if (pressed & Bit(Key_F)) {
      ToggleSetting(gNullStr, "ShowFPS");
      ResaveConfig();
    }
    if (pressed & Bit(Key_R)) {
      // The step is handed over before the toggle, so a recording started by it already has the
      // current recordingDelta.
      if (NSettingsServices::SetRecorderFixedDelta) NSettingsServices::SetRecorderFixedDelta(recordingDelta);
      if (NAppServices::ToggleRecording) NAppServices::ToggleRecording();
    }
    if ((pressed & Bit(Key_P)) && NAppServices::TogglePlayback) NAppServices::TogglePlayback();
  }
  if (Alt(held) && (pressed & (Bit(Key_Return) | Bit(Key_KPEnter)))) {
    NAppLogFile("************************** Alt + Enter **************************");
    ToggleFullscreen();
  }
  if (pressed & (Bit(Key_LGUI) | Bit(Key_RGUI)))
    NAppLogFile("************************** Windows key **************************");
  if (Alt(held) && (pressed & Bit(Key_R)) && NAppServices::PrintRenderStateMap)
    NAppServices::PrintRenderStateMap();
}

void NBaseGame::DoStopwatchKeys(uint32_t held, uint32_t pressed) {
  if (!Alt(held)) return;
  // The order matters when keys go down in one frame: T switches the stopwatch on paused, and P
  // after it sets it running at once.
  if (pressed & Bit(Key_T)) ToggleTimer();
  if (pressed & Bit(Key_P)) PauseTimer();
  if (pressed & Bit(Key_L)) LapTimer();
  if (pressed & Bit(Key_R)) ResetTimer();
}

void NBaseGame::ReadOverlayCaptions() {
  // Captions are looked up when an overlay first needs them and then kept, so a later change of
  // language does not reach them.
  if (overlayCaptionsRead) return;
  overlayCaptionsRead = true;
  ReadCaption(fpsCaption, sizeof fpsCaption, "FPS");
  ReadCaption(muteLine, sizeof muteLine, "Mute");
  ReadCaption(recordingLine, sizeof recordingLine, "RM_Rec");
  ReadCaption(playbackLine, sizeof playbackLine, "RM_Play");
  ReadCaption(stopwatchCaption, sizeof stopwatchCaption, "Stopwatch");
  ReadCaption(lapCaption, sizeof lapCaption, "Lap");
}

void NBaseGame::DrawEngineOverlays() {
  const bool showFPS = NAppReadBool(gNullStr, "ShowFPS");
  const bool mute = EngineUpdateConfig()->GetVariableValue_Bool(Audio(), NAppName("Mute"));
  const bool devMode = NAppReadBool(gNullStr, "DevMode");
  const int32_t recorder = devMode && NAppServices::GetRecorderMode ? NAppServices::GetRecorderMode() : 0;
  if (!showFPS && !mute && recorder == 0) return;
  ReadOverlayCaptions();
  NFont* font = GetDefaultFont();
  const float line = float(LineHeight(font));
  const NColor8 white(255, 255, 255, 255);
  if (showFPS) {
    const int n = std::snprintf(fpsLine, sizeof fpsLine, "%s: %d\n", fpsCaption, int(GetAverageFPS()));
    // snprintf returns the length it wanted, not what fitted, so the length is limited to the
    // buffer: 40 wanted in 32 bytes gives 31.
    DrawLine(font, fpsLine, n < int(sizeof fpsLine) ? n : int(sizeof fpsLine) - 1, 8, white);
  }
  // Each line has a fixed row, whether or not those above are shown. With a line height of 20, FPS
  // stands at 8, mute at 28, the recorder at 48 and the stopwatch at 68.
  if (mute) DrawLine(font, muteLine, int(std::strlen(muteLine)), line + 8, white);
  // Recording and playing back are the recorder's two running states.
  if (recorder == 1) DrawLine(font, recordingLine, int(std::strlen(recordingLine)), 2 * line + 8, white);
  if (recorder == 2) DrawLine(font, playbackLine, int(std::strlen(playbackLine)), 2 * line + 8, white);
}

void NBaseGame::DrawStopwatch() {
  if (!stopwatchActive) return;
  // The time is added here and nowhere else, so this must run exactly once per frame; a second
  // call would count the frame twice.
  if (!stopwatchPaused) stopwatchElapsed += engineDelta;
  ReadOverlayCaptions();
  FormatStopwatch(stopwatchText, sizeof stopwatchText, stopwatchCaption, lapCaption, stopwatchElapsed,
                  stopwatchLaps);
  NFont* font = GetDefaultFont();
  DrawLine(font, stopwatchText, int(std::strlen(stopwatchText)), 3 * float(LineHeight(font)) + 8,
           NColor8(0, 128, 255, 255));
}

// Writes the elapsed time, then each lap's total with its distance from the lap before. Laps at 10
// and 25.5 print as "10.00 s (+10.00 s)" and "25.50 s (+15.50 s)".
void NBaseGame::FormatStopwatch(char* out, size_t size, const char* stopwatchCaption, const char* lapCaption,
                                float elapsed, const NUtilVector<float>& laps) {
  if (!out || size == 0) return;
  int used =
      std::snprintf(out, size, "%s: %.2f s", stopwatchCaption ? stopwatchCaption : "", double(elapsed));
  if (used < 0) used = 0;
  if (size_t(used) >= size) return;  // cut by snprintf, terminated
  float previous = 0;
  char line[512];
  for (unsigned i = 0; i < laps.size(); ++i) {
    const float lap = laps[i];
    const int n = std::snprintf(line, sizeof line, "\n%s %u: %.2f s (+%.2f s)", lapCaption ? lapCaption : "",
                                i + 1, double(lap), double(lap - previous));
    // A lap that does not fit whole is left out, and so are those after it.
    if (n < 0 || size_t(n) >= sizeof line || size_t(used) + size_t(n) >= size) break;
    // The extra byte is the terminator, so the text is whole after every lap. With size 64 and
    // used 40, a line of 23 fills the buffer to its last byte; one of 24 was turned away above.
    std::memcpy(out + used, line, size_t(n) + 1);
    used += n;
    previous = lap;
  }
}

// Switching either way clears time and laps. The stopwatch comes on paused and needs PauseTimer to
// start it.
void NBaseGame::ToggleTimer() {
  stopwatchActive = !stopwatchActive;
  stopwatchPaused = true;
  stopwatchLaps.clear();
  stopwatchElapsed = 0;
}

void NBaseGame::PauseTimer() {
  if (stopwatchActive) stopwatchPaused = !stopwatchPaused;
}

// Leaves the paused state alone: a running stopwatch carries on from 0.
void NBaseGame::ResetTimer() {
  if (!stopwatchActive) return;
  stopwatchLaps.clear();
  stopwatchElapsed = 0;
}

void NBaseGame::LapTimer() {
  if (!stopwatchActive) return;
  // A lap must be later than the last one, so repeated presses while paused add nothing and the
  // printed differences stay above zero after the first lap.
  if (stopwatchLaps.empty() || stopwatchElapsed > stopwatchLaps[stopwatchLaps.size() - 1])
    stopwatchLaps.push(stopwatchElapsed);
}

void NBaseGame::DoDebugCameraMovement() {
  if (!gameWindow || GamePaused()) return;
  NControlInterface* keys = NControlInterface::Instance;
  NPresentationInterface* p = NPresentationInterface::Instance;
  NCamera* camera = GetCamera();
  if (!keys || !p || !camera) return;
  const float s = gameStepSize;
  // Opposite keys held together cancel to 0.
  auto axis = [&](int plus, int minus, float amount) {
    return (keys->IsKeyDown(plus) ? amount : 0.0f) - (keys->IsKeyDown(minus) ? amount : 0.0f);
  };
  int32_t mx = 0, my = 0;
  if (NAppServices::GetMouseMotion) NAppServices::GetMouseMotion(mx, my);
  // The share of this frame one step covers, so a frame's turns add up to
  // the whole mouse motion; a frame of no time turns nothing.
  const float share = engineDelta > 0 ? s / engineDelta : 0.0f;
  // Key movement is scaled by the step length and mouse turns by share. A frame of 0.02 s in two
  // steps of 0.01 s gives a share of 0.5, so a motion of 100 turns -0.05 per step and -0.1 in all.
  p->MoveCamera(
      camera, axis(SDL_SCANCODE_W, SDL_SCANCODE_S, 3 * s), axis(SDL_SCANCODE_A, SDL_SCANCODE_D, 3 * s),
      axis(SDL_SCANCODE_SPACE, SDL_SCANCODE_LCTRL, 3 * s), axis(SDL_SCANCODE_E, SDL_SCANCODE_Q, 1.5f * s),
      float(mx) * -0.001f * share, float(my) * -0.001f * share);
}
