/*
 * Defines the game's settings in one table and turns it into config variables, then carries
 * changed values into running objects. Registration walks the table twice, first to create the
 * variables with their defaults and then to attach sliders where a step is given. The callbacks
 * receive no value: they find the running game, read the current setting back from the config and
 * apply it. Because they can run before the objects they change exist, they return quietly when
 * something is missing. The reverb settings are packed together into a single integer, which goes
 * to the synthesizer as one message.
 */
#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NMesh.h"
#include "game/frame/VorlikGame.h"

namespace {

NHashedString ConfigHash(const char* text) { return NHashedString(text); }

// Selects which type a setting is registered with: float, bool or NVec4.
enum class Kind { Float, Bool, Vector };

// One of the game's settings. A step of 0 means no slider.
struct Setting {
  // Together with the name this forms the key, so the same name may appear under two sections.
  const char* section;  // null: the headerless section
  const char* name;
  Kind kind;
  // The default. Float and Bool use only the first element, with a Bool written as 1 or 0; Vector
  // uses all four. Elements left out of the table are zero.
  float value[4];
  // The bounds are read only when step is not 0. They go to the slider alone, so registration
  // itself does not limit a value to them.
  float minimum, maximum, step;
  // Null for settings that need no action here when they change.
  ConfigCallback callback;
};

// Registration order is the file's order, so the table is kept as the
// settings are listed in "Config.ini".
const Setting kSettings[] = {
    {"CRT", "Sim", Kind::Bool, {1}, 0, 0, 0, &VorlikGame::ConfigCallback_CRTSim},
    {"CRT", "PixelAspectRatio", Kind::Float, {8.0f / 7.0f}, 0.5f, 2, 0.02f, nullptr},
    {"CRT", "PixelSharpness", Kind::Float, {0.3f}, 0, 1, 0.02f, &VorlikGame::ConfigCallback_PixelSharpness},
    {"CRT", "Overscan", Kind::Float, {0.98f}, 0.8f, 2, 0.02f, nullptr},
    {"CRT", "Sharp", Kind::Float, {0.33f}, 0, 2, 0.08f, nullptr},
    {"CRT", "Pers", Kind::Float, {0.6f}, 0, 1, 0.02f, nullptr},
    {"CRT", "PersColor", Kind::Vector, {1, 0.95f, 0.9f, 0}, 0, 0, 0, nullptr},
    {"CRT", "Bleed", Kind::Float, {0.5f}, 0, 2, 0.04f, nullptr},
    {"CRT", "Dim", Kind::Float, {0.5f}, 0, 2, 0.04f, nullptr},
    {"CRT", "Sat", Kind::Float, {1.35f}, 0, 4, 0.08f, nullptr},
    {"CRT", "Bloom", Kind::Float, {0.25f}, 0, 4, 0.04f, nullptr},
    {"CRT", "BloomPower", Kind::Float, {1}, 0.5f, 4, 0.08f, nullptr},
    {"CRT", "BloomDown", Kind::Float, {0.025f}, 0, 0.25f, 0.005f, nullptr},
    {"CRT", "BloomUp", Kind::Float, {0.025f}, 0, 0.25f, 0.005f, nullptr},
    {"CRT",
     "BloomBufferScale",
     Kind::Float,
     {0.0625f},
     0.03125f,
     0.25f,
     0.02f,
     &VorlikGame::ConfigCallback_BloomBufferScale},
    {"CRT", "Refl", Kind::Float, {0.45f}, 0, 2, 0.04f, nullptr},
    {"CRT", "ReflBlur", Kind::Float, {0.01f}, 0, 0.05f, 0.0025f, nullptr},
    {"CRT", "ReflBlurInnerAmt", Kind::Float, {0.2f}, 0, 1, 0.005f, nullptr},
    {"CRT", "ReflBlurInnerDir", Kind::Float, {0}, 0, 1, 0.005f, nullptr},
    {"CRT", "Barrel", Kind::Float, {-0.07f}, -0.5f, 2, 0.04f, nullptr},
    {"CRT", "ScanBright", Kind::Float, {0.45f}, 0, 1, 0.02f, nullptr},
    {"CRT", "ScanOpacity", Kind::Float, {1}, 0, 2, 0.04f, nullptr},
    {"CRT", "NTSC", Kind::Float, {0.26f}, 0, 1, 0.02f, nullptr},
    {"CRT", "NTSCBlend", Kind::Float, {1}, 0, 1, 0.02f, nullptr},
    {"CRT", "NTSCLUTBlend", Kind::Float, {0.8f}, 0, 1, 0.02f, nullptr},
    {"CRT", "ChrAbbSpread", Kind::Float, {0.01f}, 0, 0.2f, 0.002f, nullptr},
    {"CRT", "ChrAbbColor", Kind::Float, {1}, 0, 1, 0.02f, nullptr},
    {"CRT", "GrainIntensity", Kind::Float, {0.15f}, 0, 1, 0.02f, nullptr},
    {"CRT", "CameraEffects", Kind::Float, {1}, 0, 1, 0.02f, &VorlikGame::ConfigCallback_CameraEffects},
    {"CRT", "ForceCameraEffects", Kind::Bool, {0}, 0, 0, 0, &VorlikGame::ConfigCallback_CameraEffects},
    {"CRT", "ShakyCam", Kind::Float, {0.25f}, 0, 4, 0.02f, nullptr},
    {"CRT", "ShakyCamRoll", Kind::Float, {0.25f}, 0, 4, 0.02f, nullptr},
    {"CRT", "ShakyCamFOV", Kind::Float, {0.125f}, 0, 4, 0.02f, nullptr},
    {"CRT", "ShakyCamPower", Kind::Float, {2}, 0.5f, 4, 0.02f, nullptr},
    {"CRT", "ShakyCamSpeed", Kind::Float, {0.75f}, 0, 4, 0.02f, nullptr},
    {"CRT", "FilmicFOV", Kind::Float, {24}, 0.05f, 60, 2, nullptr},
    {"NTSC",
     "Tint",
     Kind::Float,
     {kTwoPi - 1.1f},
     kTwoPi - 1.6f,
     kTwoPi - 0.6f,
     0.02f,
     &VorlikGame::ConfigCallback_RebuildNTSCLUT},
    {"NTSC", "IScalar", Kind::Float, {1.75f}, 0.25f, 4, 0.08f, &VorlikGame::ConfigCallback_RebuildNTSCLUT},
    {"NTSC", "QScalar", Kind::Float, {1}, 0.25f, 4, 0.08f, &VorlikGame::ConfigCallback_RebuildNTSCLUT},
    {"Lighting", "ShowBorder", Kind::Bool, {1}, 0, 0, 0, &VorlikGame::ConfigCallback_ShowBorder},
    {"Lighting", "BorderBrightness", Kind::Float, {0.06f}, 0, 2, 0.04f, nullptr},
    {nullptr, "ShowInteractPrompts", Kind::Bool, {1}, 0, 0, 0, nullptr},
    {nullptr, "TransitionSpeed", Kind::Float, {1}, 0, 0, 0, nullptr},
    {"Lighting", "DiffuseLight", Kind::Float, {0.5f}, 0, 2, 0.04f, nullptr},
    {"Lighting", "SpecularLight", Kind::Float, {0.35f}, 0, 5, 0.1f, nullptr},
    {"Lighting", "SpecularPower", Kind::Float, {50}, 5, 200, 4, nullptr},
    {"Lighting", "FresnelLight", Kind::Float, {1}, 0, 10, 0.2f, nullptr},
    {"Lighting", "LightPosX", Kind::Float, {5}, -20, 20, 0.8f, nullptr},
    {"Lighting", "LightPosY", Kind::Float, {-10}, -20, 20, 0.8f, nullptr},
    {"Audio", "Reverb", Kind::Bool, {1}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
    {"Reverb", "HighDelay", Kind::Float, {200}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
    {"Reverb", "LowDelay", Kind::Float, {40}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
    {"Reverb", "DryMix", Kind::Float, {1}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
    {"Reverb", "WetMix", Kind::Float, {0.2f}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
    {"Reverb", "AttenSpeed", Kind::Float, {5}, 0, 0, 0, &VorlikGame::ConfigCallback_Reverb},
};

// Both passes of the registration build the section key here, so a slider is looked up under the
// same key its variable was registered with.
NHashedString SettingSectionOf(const Setting& s) { return s.section ? ConfigHash(s.section) : gNullStr; }

// A reverb field from its setting: the bounds are tested on the float, so
// NaN and anything not above 0 give 0, and only a value inside the field is
// truncated.
uint32_t Field(float value, uint32_t maximum) {
  if (!(value > 0.0f)) return 0;
  // Converting a float too large for uint32_t is undefined in C++, so large values and infinity
  // must be caught before the cast.
  if (value >= float(maximum)) return maximum;
  // The fraction is dropped, not rounded: a mix of 0.5 scaled by 15 is 7.5 and gives 7.
  return uint32_t(value);
}

}  // namespace

void VorlikGame::registerConfigVars() {
  // Runs first because the field of view that gets a slider below is one of the engine's own
  // variables.
  NBaseGame::registerConfigVars();
  NConfigFile* config = NConfigFile::GetInstance();
  for (const Setting& s : kSettings) {
    const NHashedString section = SettingSectionOf(s), name = ConfigHash(s.name);
    switch (s.kind) {
      case Kind::Float:
        config->RegisterConfigVariable(section, name, s.value[0], s.callback);
        break;
      case Kind::Bool:
        // The comparison yields a real bool; passing the float itself would register the setting
        // as a float.
        config->RegisterConfigVariable(section, name, s.value[0] != 0.0f, s.callback);
        break;
      case Kind::Vector:
        config->RegisterConfigVariable(section, name, NVec4(s.value[0], s.value[1], s.value[2], s.value[3]),
                                       s.callback);
        break;
    }
  }
  // Instrumenting writes into the variable, so every one is registered first.
  for (const Setting& s : kSettings)
    if (s.step != 0.0f)
      config->InstrumentForSlider(SettingSectionOf(s), ConfigHash(s.name), s.step, s.minimum, s.maximum);
  // The engine registers its field of view without a slider.
  config->InstrumentForSlider(gNullStr, ConfigHash("FOV"), 2.0f, 0.05f, 60.0f);
  RegisterDailiesConfigVars();
}

// Packs the reverb settings into one word, from the top: high delay in bits 20 to 29, low delay in
// 12 to 19, dry mix in 8 to 11, wet mix in 4 to 7 and attenuation speed in 0 to 3. Reverb switched
// off gives 0.
uint32_t VorlikGame::GetReverbWord() {
  const NConfigFile* config = NConfigFile::GetInstance();
  // "Reverb" serves twice: as the name of the switch in the "Audio" section and as the section
  // holding the other values.
  static const NHashedString audio("Audio"), reverb("Reverb");
  if (!config->GetVariableValue_Bool(audio, reverb)) return 0;
  auto value = [&](const char* name) { return config->GetVariableValue_Float(reverb, ConfigHash(name)); };
  // Each maximum is the largest number its bits can hold, so no field can spill into its
  // neighbour. The mixes are scaled so that 1 becomes 15. The defaults 200, 40, 1, 0.2 and 5
  // become fields 200, 40, 15, 3 and 5, which is 0x0C828F35.
  return Field(value("HighDelay"), 1023) << 20 | Field(value("LowDelay"), 255) << 12 |
         Field(value("DryMix") * 15.0f, 15) << 8 | Field(value("WetMix") * 15.0f, 15) << 4 |
         Field(value("AttenSpeed"), 15);
}

void VorlikGame::ConfigCallback_Reverb() {
  // Registration and an early "Config.ini" arrive before the synthesizer; the
  // asset creation calls this again once it exists.
  VorlikGame* game = VorlikGame::Running();
  // A change made while there is no synthesizer is not lost, since the word is always rebuilt from
  // the config's current values.
  if (!game || !game->SynthSound) return;
  // The whole word is sent whichever reverb setting changed, which lets them all share this
  // callback.
  game->SynthSound->PassMsg(GetReverbWord());
}

void VorlikGame::ConfigCallback_ShowBorder() {
  VorlikGame* game = VorlikGame::Running();
  // The monitor's entity and mesh are both required; the glow mesh is optional and tested
  // separately.
  if (!game || !game->MonitorEntity || !game->MonitorMesh) return;
  static const NHashedString lighting("Lighting"), showBorder("ShowBorder");
  game->MonitorMesh->visible = NConfigFile::GetInstance()->GetVariableValue_Bool(lighting, showBorder);
  // Copied from the monitor mesh so that the two are shown or hidden together.
  if (game->HousingGlowMesh) game->HousingGlowMesh->visible = game->MonitorMesh->visible;
}
