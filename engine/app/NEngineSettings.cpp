/*
 * Registers the engine's configuration variables with their defaults, callbacks and slider ranges,
 * and carries changed settings to where they take effect. Callbacks receive no arguments: they
 * read the current values back from the config file, then update fields of the game, request a
 * video apply or call an NSettingsServices slot if one is filled. The checks for pixel size, Tate
 * and colour-blind type write a corrected value back, which runs the same callback again, so a
 * corrected value must itself pass the check. Registration uses the desktop size for its defaults,
 * so that size must be known first.
 */
#include "engine/app/NEngineSettings.h"

#include <SDL2/SDL_video.h>

#include <cmath>

#include "engine/app/NAppInternal.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NSeamCheck.h"

// Every slot once: the list defines them, empties them and names them to the
// seam check.
#define NSETTINGS_SERVICES_SLOTS(X)           \
  X(NSettingsServices, SetMasterVolume)       \
  X(NSettingsServices, CreateSoundGroup)      \
  X(NSettingsServices, SetSoundGroupVolume)   \
  X(NSettingsServices, SetAudioSettings)      \
  X(NSettingsServices, SetMouseMultiplier)    \
  X(NSettingsServices, SetRecorderFixedDelta) \
  X(NSettingsServices, SetGlyphOverride)      \
  X(NSettingsServices, ClearGlyphOverride)    \
  X(NSettingsServices, SetCameraFOV)

NSETTINGS_SERVICES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NSettingsServices::Reset() { NSETTINGS_SERVICES_SLOTS(TROV_SEAM_SLOT_RESET) }

void NSettingsServices::ListSlots(NSeamReport& report) { NSETTINGS_SERVICES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NSETTINGS_SERVICES_SLOTS

// Takes the first candidate strictly smaller than the desktop in both directions. A 1366x768
// desktop gets 800x600, because 768 is not below 768. A desktop of 640x480 or less, or an unset
// size of zero, falls through to 320x240.
NSize WindowedDefaultSize(int desktopWidth, int desktopHeight) {
  // Must stay sorted from largest to smallest, since the first fit is returned.
  static const NSize kCandidates[] = {{1024, 768}, {800, 600}, {640, 480}};
  for (const NSize& s : kCandidates)
    if (s.width < desktopWidth && s.height < desktopHeight) return s;
  return NSize{320, 240};
}

// Makes equal steps up and down exact inverses: 1 gives 2, -1 gives 1/2, and 0 leaves the speed
// unchanged. The negative branch divides by a number above 1, so the result stays positive and the
// division cannot hit zero.
float MouseScalarMultiplier(float scalar) { return scalar >= 0 ? 1.0f + scalar : 1.0f / (1.0f - scalar); }

// Works inversely: a setting of 1 gives 0.5, 0 gives 1 and -1 gives 2.
float BrightnessFactor(float brightness) { return float(std::pow(2.0, -double(brightness))); }

// Folds any integer into 0 to 4, so stepping past either end comes round: 5 gives 0 and -1 gives
// 4.
int32_t WrapColorBlindType(int32_t type) {
  // The remainder takes the sign of the dividend, so -1 leaves -1 here and needs the 5 added
  // below, while -5 leaves 0 and does not.
  const int32_t r = type % 5;
  return r < 0 ? r + 5 : r;
}

namespace {

struct Sections {
  NHashedString video = NAppName("Video");
  NHashedString audio = NAppName("Audio");
  NHashedString input = NAppName("Input");
  NHashedString accessibility = NAppName("Accessibility");
};

// The section names are built on the first call rather than during static initialisation, so this
// file does not call NAppName before the program has started up.
const Sections& S() {
  static const Sections s;
  return s;
}

// The short readers below keep no copy and ask the config file on each call, which lets a callback
// see the value that has just been assigned. Root variables are read with gNullStr as the section.
NConfigFile* EngineSettingsConfig() { return NConfigFile::GetInstance(); }
float F(NHashedString section, const char* name) {
  return EngineSettingsConfig()->GetVariableValue_Float(section, NAppName(name));
}
int32_t I(NHashedString section, const char* name) {
  return EngineSettingsConfig()->GetVariableValue_Int(section, NAppName(name));
}
bool B(NHashedString section, const char* name) {
  return EngineSettingsConfig()->GetVariableValue_Bool(section, NAppName(name));
}

}  // namespace

// desktopWidth and desktopHeight must already be filled in, as they decide both the windowed and
// the fullscreen default sizes. Where a default is written out as a literal, its type matches the
// reader used later: a float for F, an int32_t for I, a bool for B. Keep the two in step when
// changing one.
void NBaseGame::registerConfigVars() {
  NAppLog("registerConfigVars");
  NConfigFile* c = EngineSettingsConfig();
  const NHashedString root = gNullStr;
  const Sections& s = S();
  const NSize windowed = WindowedDefaultSize(desktopWidth, desktopHeight);

  c->RegisterConfigVariable(root, NAppName("Language"), gEmptyStr, &ConfigCallback_Language);
  c->RegisterConfigVariable(root, NAppName("QuickStart"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("StartInConsole"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("ShowInitWarnings"), true, nullptr);
  // The four rates share one callback, which recomputes all the deltas whichever rate changed.
  c->RegisterConfigVariable(root, NAppName("FixedEngineFPS"), GetDefaultFixedEngineFPS(),
                            &ConfigCallback_FPS);
  c->RegisterConfigVariable(root, NAppName("FixedGameFPS"), GetDefaultFixedGameFPS(), &ConfigCallback_FPS);
  c->RegisterConfigVariable(root, NAppName("MinGameFPS"), GetDefaultMinGameFPS(), &ConfigCallback_FPS);
  c->RegisterConfigVariable(root, NAppName("RecGameFPS"), GetDefaultRecGameFPS(), &ConfigCallback_FPS);
  c->RegisterConfigVariable(root, NAppName("FOV"), GetDefaultCameraFOV(), &ConfigCallback_FOV);
  c->RegisterConfigVariable(root, NAppName("ShowFPS"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("DemoMode"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("DemoModeHLD"), int32_t(2), nullptr);
  c->RegisterConfigVariable(root, NAppName("DeadlockCheckTime"), 10.0f, nullptr);
  c->RegisterConfigVariable(root, NAppName("DevMode"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("DoLogging"), true, &ConfigCallback_Logging);
  c->RegisterConfigVariable(root, NAppName("OpaqueDialogBoxes"), false, nullptr);
  c->RegisterConfigVariable(root, NAppName("HighPerfMode"), false, &ConfigCallback_HighPerfMode);

  // The sizes have no callback, so changing one does not by itself request a video apply;
  // Fullscreen and its neighbours below do.
  c->RegisterConfigVariable(s.video, NAppName("WidthWindowed"), int32_t(windowed.width), nullptr);
  c->RegisterConfigVariable(s.video, NAppName("HeightWindowed"), int32_t(windowed.height), nullptr);
  c->RegisterConfigVariable(s.video, NAppName("WidthFullscreen"), int32_t(desktopWidth), nullptr);
  c->RegisterConfigVariable(s.video, NAppName("HeightFullscreen"), int32_t(desktopHeight), nullptr);
  c->RegisterConfigVariable(s.video, NAppName("Fullscreen"), true, &ConfigCallback_Video);
  c->RegisterConfigVariable(s.video, NAppName("FullscreenWindowed"), true, &ConfigCallback_Video);
  c->RegisterConfigVariable(s.video, NAppName("FullscreenWindowedStretch"), true, &ConfigCallback_Video);
  c->RegisterConfigVariable(s.video, NAppName("FXAA"), int32_t(0), &ConfigCallback_Video);
  c->RegisterConfigVariable(s.video, NAppName("VSync"), true, &ConfigCallback_Video);
  c->RegisterConfigVariable(s.video, NAppName("DelayPresentation"), false, nullptr);
  c->RegisterConfigVariable(s.video, NAppName("Brightness"), 0.0f, &ConfigCallback_Brightness);
  c->RegisterConfigVariable(s.video, NAppName("Tate"), int32_t(0), &ConfigCallback_Tate);
  c->RegisterConfigVariable(s.video, NAppName("FixedAspectRatio"), GetDefaultFixedAspectRatio(),
                            &ConfigCallback_FixedAspectRatio);
  c->RegisterConfigVariable(s.video, NAppName("PixelSize"), GetDefaultPixelRatio(),
                            &ConfigCallback_PixelRatio);
  c->RegisterConfigVariable(s.video, NAppName("BackgroundColor"), GetDefaultBackgroundColor(), nullptr);

  c->RegisterConfigVariable(s.audio, NAppName("MasterVolume"), GetDefaultMasterVolume(),
                            &ConfigCallback_Audio);
  c->RegisterConfigVariable(s.audio, NAppName("MusicVolume"), GetDefaultBGMVolume(), &ConfigCallback_Audio);
  c->RegisterConfigVariable(s.audio, NAppName("SoundVolume"), GetDefaultSFXVolume(), &ConfigCallback_Audio);
  c->RegisterConfigVariable(s.audio, NAppName("Mute"), false, &ConfigCallback_Audio);
  c->RegisterConfigVariable(s.audio, NAppName("StreamLength"), 0.5f, nullptr);
  c->RegisterConfigVariable(s.audio, NAppName("StreamUpdatePercent"), 0.25f, nullptr);
  c->RegisterConfigVariable(s.audio, NAppName("StreamWriteDelay"), 0.05f, &ConfigCallback_Audio);
  c->RegisterConfigVariable(s.audio, NAppName("MuteWhenUnfocused"), false, nullptr);
  c->RegisterConfigVariable(s.audio, NAppName("MultiSynthExclusiveChannels"), false, &ConfigCallback_Audio);

  c->RegisterConfigVariable(s.input, NAppName("MouseScalar"), 0.0f, &ConfigCallback_MouseScalar);
  c->RegisterConfigVariable(s.input, NAppName("LockCursor"), false, &ConfigCallback_LockCursor);
  c->RegisterConfigVariable(s.input, NAppName("Controller"), gEmptyStr, nullptr);
  c->RegisterConfigVariable(s.input, NAppName("UsePreferredController"), true, nullptr);
  c->RegisterConfigVariable(s.input, NAppName("GlyphSet"), gEmptyStr, &ConfigCallback_GlyphOverride);
  c->RegisterConfigVariable(s.input, NAppName("ShowDeviceGUIDs"), false, nullptr);

  c->RegisterConfigVariable(s.accessibility, NAppName("ColorBlindType"), int32_t(0),
                            &ConfigCallback_ColorBlind);
  c->RegisterConfigVariable(s.accessibility, NAppName("ColorBlindCorrection"), 0.0f, nullptr);
  c->RegisterConfigVariable(s.accessibility, NAppName("ColorBlindSimulation"), 0.0f, nullptr);

  // The engine's widget test menu ("uitest") shows a slider for "FOV".
  c->InstrumentForSlider(root, NAppName("FOV"), 5.0f, 30.0f, 120.0f);
  c->InstrumentForSlider(s.video, NAppName("Brightness"), 0.05f, -1.0f, 1.0f);
  c->InstrumentForSlider(s.audio, NAppName("MasterVolume"), 0.05f, 0.0f, 1.0f);
  c->InstrumentForSlider(s.audio, NAppName("MusicVolume"), 0.05f, 0.0f, 1.0f);
  c->InstrumentForSlider(s.audio, NAppName("SoundVolume"), 0.05f, 0.0f, 1.0f);
  // Over this range MouseScalarMultiplier runs from 1/6 at -5 to 6 at 5.
  c->InstrumentForSlider(s.input, NAppName("MouseScalar"), 0.25f, -5.0f, 5.0f);
  c->InstrumentForSlider(s.accessibility, NAppName("ColorBlindCorrection"), 0.05f, 0.0f, 1.0f);
  c->InstrumentForSlider(s.accessibility, NAppName("ColorBlindSimulation"), 0.05f, 0.0f, 1.0f);
}

// Turns rates into seconds per frame. The lowest game rate becomes the longest delta: a MinGameFPS
// of 20 gives a maxGameDelta of 0.05.
void NBaseGame::ConfigCallback_FPS() {
  NBaseGame* game = GetInstance();
  if (!game) return;
  // Cleared first so that a rate of zero or below, which skips its division further down, leaves a
  // delta of 0 instead of the previous one.
  game->fixedEngineDelta = game->fixedGameDelta = game->maxGameDelta = game->recordingDelta = 0;
  const float engineFPS = F(gNullStr, "FixedEngineFPS");
  const float gameFPS = F(gNullStr, "FixedGameFPS");
  const float minFPS = F(gNullStr, "MinGameFPS");
  const float recFPS = F(gNullStr, "RecGameFPS");
  if (engineFPS > 0) game->fixedEngineDelta = 1.0f / engineFPS;
  if (gameFPS > 0) game->fixedGameDelta = 1.0f / gameFPS;
  if (minFPS > 0) game->maxGameDelta = 1.0f / minFPS;
  if (recFPS > 0) {
    game->recordingDelta = 1.0f / recFPS;
    if (NSettingsServices::SetRecorderFixedDelta)
      NSettingsServices::SetRecorderFixedDelta(game->recordingDelta);
  }
}

// Without a camera neither the slot nor OnSetFOV runs. With one, OnSetFOV comes last, after the
// camera has been given the new value, and runs even if the slot is empty.
void NBaseGame::ConfigCallback_FOV() {
  NBaseGame* game = GetInstance();
  if (!game) return;
  NCamera* camera = game->GetCamera();
  if (!camera) return;
  if (NSettingsServices::SetCameraFOV) NSettingsServices::SetCameraFOV(camera, F(gNullStr, "FOV"));
  game->OnSetFOV();
}

void NBaseGame::ConfigCallback_Logging() {}

void NBaseGame::ConfigCallback_HighPerfMode() {
  if (NBaseGame* game = GetInstance()) game->OnRenderPipelineChanged();
}

void NBaseGame::ConfigCallback_Video() {
  if (NBaseGame* game = GetInstance()) game->ApplyAllVideoOptions();
}

void NBaseGame::ConfigCallback_FixedAspectRatio() {
  if (NBaseGame* game = GetInstance()) game->ApplyAllVideoOptions();
}

namespace {
// Puts a video setting back in range. The assignment runs the callback
// again; its request to apply the options is folded into the one that
// follows, so a correction costs no extra renderer reset.
template <typename T>
void CorrectVideoSetting(NBaseGame* game, NHashedString name, T value) {
  // True only when no apply is in progress. If one is, the flags belong to whoever raised them,
  // and clearing them here could drop a request still waiting.
  const bool outer = game && !game->applyingVideoOptions;
  if (outer) game->applyingVideoOptions = true;
  // Runs the setting's callback before returning. The value passed in must be in range, or the
  // callback would correct it again without end.
  EngineSettingsConfig()->Access(S().video, name) = value;
  if (outer) {
    game->applyingVideoOptions = false;
    // Drops the request recorded by the nested callback. Callers must therefore call
    // ApplyAllVideoOptions themselves afterwards, or the corrected value would not be applied.
    game->videoOptionsWanted = false;
  }
}
}  // namespace

// Enforces a minimum of 1. For 0.5, the correction assigns 1, the nested run finds 1 acceptable
// and its request is folded away, and the call at the end applies the options once.
void NBaseGame::ConfigCallback_PixelRatio() {
  static const NHashedString name = NAppName("PixelSize");
  NBaseGame* game = GetInstance();
  const float size = F(S().video, "PixelSize");
  // Not-a-number fails every comparison; it counts as below 1 too.
  if (!(size >= 1.0f)) CorrectVideoSetting(game, name, 1.0f);
  if (game) game->ApplyAllVideoOptions();
}

void NBaseGame::ConfigCallback_Tate() {
  static const NHashedString name = NAppName("Tate");
  NBaseGame* game = GetInstance();
  const int32_t tate = I(S().video, "Tate");
  // Values outside 0 to 3 fall back to 0 rather than wrapping, unlike the colour-blind type: -1
  // becomes 0, not 3.
  if (tate < 0 || tate > 3) CorrectVideoSetting(game, name, int32_t(0));
  if (game) game->ApplyAllVideoOptions();
}

void NBaseGame::ConfigCallback_Brightness() {
  if (NBaseGame* game = GetInstance()) game->brightnessFactor = BrightnessFactor(F(S().video, "Brightness"));
}

// Sends the whole audio state whichever variable changed. The master volume and the audio settings
// go out even without a game; the group volumes need one, because it supplies the group names.
void NBaseGame::ConfigCallback_Audio() {
  NBaseGame* game = GetInstance();
  const Sections& s = S();
  // Muting zeroes only the value sent out, not the stored MasterVolume, so a volume of 0.8 comes
  // back as 0.8 when Mute is turned off.
  const float master = F(s.audio, "MasterVolume") * (B(s.audio, "Mute") ? 0.0f : 1.0f);
  if (NSettingsServices::SetMasterVolume) NSettingsServices::SetMasterVolume(master);
  const float music = F(s.audio, "MusicVolume");
  const float sound = F(s.audio, "SoundVolume");
  if (game && NSettingsServices::SetSoundGroupVolume) {
    NSettingsServices::SetSoundGroupVolume(game->GetAudioGroupSFX(), sound);
    NSettingsServices::SetSoundGroupVolume(game->GetAudioGroupBGM(), music);
  }
  if (NSettingsServices::SetAudioSettings)
    NSettingsServices::SetAudioSettings(B(s.audio, "MultiSynthExclusiveChannels"),
                                        F(s.audio, "StreamWriteDelay"), music, sound);
}

// The groups are created before the audio callback runs, so that the configured music and sound
// volumes have groups to land on.
void NBaseGame::CreateSoundGroups() {
  NAppLog("CreateSoundGroups");
  if (NSettingsServices::CreateSoundGroup) {
    NSettingsServices::CreateSoundGroup(GetAudioGroupSFX());
    NSettingsServices::CreateSoundGroup(GetAudioGroupBGM());
  }
  ConfigCallback_Audio();
}

void NBaseGame::ConfigCallback_MouseScalar() {
  if (NSettingsServices::SetMouseMultiplier)
    NSettingsServices::SetMouseMultiplier(MouseScalarMultiplier(F(S().input, "MouseScalar")));
}

// Locking goes through the game's own LockCursor, while unlocking releases the SDL window grab
// directly. Before a window exists there is no grab to release, so that case does nothing.
void NBaseGame::ConfigCallback_LockCursor() {
  NBaseGame* game = GetInstance();
  if (!game) return;
  if (B(S().input, "LockCursor"))
    game->LockCursor(false);
  else if (game->gameWindow && game->gameWindow->Window)
    SDL_SetWindowGrab(game->gameWindow->Window, SDL_FALSE);
}

// Applies one chosen glyph set to all three controller families, or clears the override of each
// when nothing is chosen.
void NBaseGame::ConfigCallback_GlyphOverride() {
  static const NHashedString glyphSet = NAppName("GlyphSet");
  static const NHashedString families[] = {NAppName("xbox"), NAppName("gen"), NAppName("ps")};
  const NHashedString chosen = EngineSettingsConfig()->GetVariableValue_String(S().input, glyphSet);
  // Both gNullStr and gEmptyStr, the registered default, count as no choice.
  const bool set = chosen != gNullStr && chosen != gEmptyStr;
  for (const NHashedString& family : families) {
    if (set) {
      if (NSettingsServices::SetGlyphOverride) NSettingsServices::SetGlyphOverride(family, chosen);
    } else if (NSettingsServices::ClearGlyphOverride) {
      NSettingsServices::ClearGlyphOverride(family);
    }
  }
}

// Keeps the stored type within 0 to 4 and needs no game. It requests no video apply, so it can
// assign directly instead of going through CorrectVideoSetting.
void NBaseGame::ConfigCallback_ColorBlind() {
  static const NHashedString name = NAppName("ColorBlindType");
  const int32_t type = I(S().accessibility, "ColorBlindType");
  // One arithmetic wrap: the assignment runs this callback once more, which
  // then finds the value in range and stops.
  const int32_t wrapped = WrapColorBlindType(type);
  if (wrapped != type) EngineSettingsConfig()->Access(S().accessibility, name) = wrapped;
}
