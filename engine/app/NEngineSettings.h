#pragma once
// The engine's own settings: the fifty variables NBaseGame::registerConfigVars
// registers in five sections (root, "Video", "Audio", "Input",
// "Accessibility"), their sliders, and the arithmetic their change callbacks
// apply. The callbacks push values into services built after this folder;
// those are reached through the entries below.

#include <cstdint>

#include "engine/core/NHashedString.h"

class NCamera;
class NSeamReport;

struct NSize {
  int width = 0;
  int height = 0;
};

// The first of 1024 x 768, 800 x 600 and 640 x 480 strictly smaller than the
// desktop in both directions, else 320 x 240.
NSize WindowedDefaultSize(int desktopWidth, int desktopHeight);
// 1 + s for s >= 0, 1 / (1 - s) below.
float MouseScalarMultiplier(float scalar);
// 2^-brightness.
float BrightnessFactor(float brightness);
// The colour-blind filter type wrapped into 0 .. 4, in one step whatever the value.
int32_t WrapColorBlindType(int32_t type);

// Calls into later folders; an entry left null does nothing (or answers the
// value beside it).
struct NSettingsServices {
  // Audio: master volume; make a sound group; set a group's volume (false
  // when there is no such group); the audio manager's settings.
  static void (*SetMasterVolume)(float volume);
  static void (*CreateSoundGroup)(NHashedString name);
  static bool (*SetSoundGroupVolume)(NHashedString name, float volume);
  static void (*SetAudioSettings)(bool multiSynthExclusiveChannels, float streamWriteDelay, float musicVolume,
                                  float soundVolume);
  // Input: the mouse-motion multiplier; the input recorder's fixed step (the
  // recorder made when missing).
  static void (*SetMouseMultiplier)(float multiplier);
  static void (*SetRecorderFixedDelta)(float delta);
  // Glyph sets: resolve name as replacement from now on; drop that.
  static void (*SetGlyphOverride)(NHashedString name, NHashedString replacement);
  static void (*ClearGlyphOverride)(NHashedString name);
  // 2D: set a camera's vertical field of view in degrees.
  static void (*SetCameraFOV)(NCamera* camera, float degrees);

  static void Reset();
  // Adds every slot to the report, filled or not.
  static void ListSlots(NSeamReport& report);
};
