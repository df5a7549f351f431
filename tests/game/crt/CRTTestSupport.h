/*
 * Fills the process-wide NConfigFile singleton with typed defaults and lets a test override single
 * values afterwards. Constructing PictureSettings registers the full set, Set then reaches a
 * stored variable by section and key, and the destructor takes the singleton down again. The
 * object holds no state of its own, so overrides belong after construction and reads before
 * destruction. Register is static, so it can also top up a store that another owner filled and
 * will destroy.
 */
#pragma once
// What the picture-chain tests and benchmark share: the settings the
// materials read, registered for one test with the defaults the game gives
// them (the game's own registration comes with its settings) plus the
// engine variables they consult, and a game object that keeps its log to
// itself.

#include <cstdint>

#include "engine/app/NConfigFile.h"
#include "engine/core/NHashedString.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"

namespace crt_test {

using game_test::QuietGame;

inline NHashedString H(const char* text) { return NHashedString(text); }

// The store is dropped at the end of the test.
class PictureSettings {
 public:
  PictureSettings() { Register(false); }

  // Registers the settings (with no change callbacks); with onlyMissing,
  // only those nobody registered yet, so a game's own registration stands.
  static void Register(bool onlyMissing) {
    NConfigFile* c = NConfigFile::GetInstance();
    // Rows hold floats only, so a new float setting needs just a row, while bool, integer and
    // vector settings need their own statement below.
    struct Float {
      const char* section;
      const char* key;
      float value;
    };
    const Float kFloats[] = {
        {"CRT", "PixelSharpness", 0.3f},   {"CRT", "PixelAspectRatio", 1.142857f},
        {"CRT", "Overscan", 0.98f},        {"CRT", "Barrel", -0.07f},
        {"CRT", "Bleed", 0.5f},            {"CRT", "Sharp", 0.33f},
        {"CRT", "NTSC", 0.26f},            {"CRT", "NTSCBlend", 1.0f},
        {"CRT", "NTSCLUTBlend", 0.8f},     {"CRT", "Pers", 0.6f},
        {"CRT", "Dim", 0.5f},              {"CRT", "Sat", 1.35f},
        {"CRT", "ScanBright", 0.45f},      {"CRT", "ScanOpacity", 1.0f},
        {"CRT", "Refl", 0.45f},            {"CRT", "ReflBlur", 0.01f},
        {"CRT", "ReflBlurInnerAmt", 0.2f}, {"CRT", "ReflBlurInnerDir", 0.0f},
        {"NTSC", "Tint", 5.1831856f},      {"NTSC", "IScalar", 1.75f},
        {"NTSC", "QScalar", 1.0f},         {"Lighting", "BorderBrightness", 0.06f},
        {"Lighting", "DiffuseLight", 0.5f}, {"Lighting", "FresnelLight", 1.0f},
        {"Lighting", "SpecularLight", 0.35f}, {"Lighting", "SpecularPower", 50.0f},
        {"Lighting", "LightPosX", 5.0f},   {"Lighting", "LightPosY", -10.0f},
        // The filmic camera, its effects and the bloom.
        {"", "FOV", 15.0f},                {"CRT", "FilmicFOV", 24.0f},
        {"CRT", "CameraEffects", 1.0f},    {"CRT", "ShakyCam", 0.25f},
        {"CRT", "ShakyCamRoll", 0.25f},    {"CRT", "ShakyCamFOV", 0.125f},
        {"CRT", "ShakyCamPower", 2.0f},    {"CRT", "ShakyCamSpeed", 0.75f},
        {"CRT", "Bloom", 0.25f},           {"CRT", "BloomPower", 1.0f},
        {"CRT", "BloomDown", 0.025f},      {"CRT", "BloomUp", 0.025f},
        {"CRT", "BloomBufferScale", 0.0625f}, {"CRT", "ChrAbbColor", 1.0f},
        {"CRT", "ChrAbbSpread", 0.01f},    {"CRT", "GrainIntensity", 0.15f},
    };
    // With onlyMissing false this is true without asking the store. With it true each setting is
    // judged alone: if CRT/Dim is already registered as 0.7, it stays 0.7, while an absent CRT/Sat
    // still gets 1.35.
    auto missing = [&](const char* section, const char* key) {
      return !onlyMissing || !c->HasVariable(Section(section), NHashedString(key));
    };
    for (const Float& f : kFloats)
      if (missing(f.section, f.key))
        c->RegisterConfigVariable(Section(f.section), NHashedString(f.key), f.value, nullptr);
    if (missing("CRT", "ForceCameraEffects"))
      c->RegisterConfigVariable(NHashedString("CRT"), NHashedString("ForceCameraEffects"), false, nullptr);
    if (missing("", "DevMode"))
      c->RegisterConfigVariable(gNullStr, NHashedString("DevMode"), false, nullptr);
    // Passed as an int32_t, unlike the bool switches around it, so a test should change it with an
    // integer: Set("Video", "FXAA", 1).
    if (missing("Video", "FXAA"))
      c->RegisterConfigVariable(NHashedString("Video"), NHashedString("FXAA"), int32_t(0), nullptr);
    if (missing("CRT", "Sim"))
      c->RegisterConfigVariable(NHashedString("CRT"), NHashedString("Sim"), true, nullptr);
    if (missing("Lighting", "ShowBorder"))
      c->RegisterConfigVariable(NHashedString("Lighting"), NHashedString("ShowBorder"), true, nullptr);
    if (missing("CRT", "PersColor"))
      c->RegisterConfigVariable(NHashedString("CRT"), NHashedString("PersColor"), NVec4(1.0f, 0.95f, 0.9f, 0.0f), nullptr);
    if (missing("Video", "VSync"))
      c->RegisterConfigVariable(NHashedString("Video"), NHashedString("VSync"), true, nullptr);
    if (missing("", "HighPerfMode"))
      c->RegisterConfigVariable(gNullStr, NHashedString("HighPerfMode"), false, nullptr);
    if (missing("Video", "BackgroundColor"))
      c->RegisterConfigVariable(NHashedString("Video"), NHashedString("BackgroundColor"),
                              NVec4(0.0625f, 0.0625f, 0.0625f, 1.0f), nullptr);
  }
  // This drops the whole singleton, not just what Register added, so two of these objects must not
  // overlap: the first to end takes the settings from the other.
  ~PictureSettings() { NConfigFile::DestroyInstance(); }
  // A copy would run the destructor too and drop the store while the original still relies on it.
  PictureSettings(const PictureSettings&) = delete;
  PictureSettings& operator=(const PictureSettings&) = delete;

  // The argument's type picks the overload, so floats need the f suffix: a plain 0.5 is a double
  // and is ambiguous between float, bool and int32_t.
  void Set(const char* section, const char* key, float value) { Var(section, key) = value; }
  void Set(const char* section, const char* key, bool value) { Var(section, key) = value; }
  void Set(const char* section, const char* key, int32_t value) { Var(section, key) = value; }
  // Writes the components straight into the stored value, x to w as indexes 0 to 3, instead of
  // assigning to the variable as the other overloads do.
  void Set(const char* section, const char* key, const NVec4& value) {
    ConfigVariable& v = Var(section, key);
    const float parts[4] = {value.x, value.y, value.z, value.w};
    for (int i = 0; i < 4; ++i) v.value.v[i] = parts[i];
  }

 private:
  // Null and "" both become gNullStr, so registration, lookup and Set agree on the key of settings
  // without a section, such as FOV. The pointer is tested before it is read.
  static NHashedString Section(const char* section) {
    return section && *section ? NHashedString(section) : gNullStr;
  }
  // Fetches the instance on each call, so no pointer outlives a destroyed store. The result is a
  // reference, which is what lets Set change the stored variable in place.
  static ConfigVariable& Var(const char* section, const char* key) {
    return NConfigFile::GetInstance()->Access(Section(section), NHashedString(key));
  }
};

}  // namespace crt_test
