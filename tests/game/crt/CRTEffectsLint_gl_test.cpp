// Every effect the game's picture materials load, built on the real driver:
// each compiles and links, holds the material's default technique, and
// declares exactly the parameters its material (with the entity drawing
// it) answers, each of the kind the material sends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/present2d/NHUDMaterial.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParamSet.h"
#include "game/crt/BloomMaterials.h"
#include "game/crt/CRTRef.h"
#include "game/crt/CRTSceneMaterials.h"
#include "game/crt/CameraEffectsMaterial.h"
#include "game/crt/CompositeMaterial.h"
#include "game/crt/FrameMaterials.h"
#include "game/crt/GameFonts.h"
#include "game/crt/HUDComponent.h"
#include "game/crt/NTSCMaterial.h"
#include "game/crt/NoCRTMaterial.h"
#include "game/crt/SpriteMaterials.h"
#include "game/crt/VorlikPreHUDPassMaterial.h"
#include "tests/game/crt/CRTGLStage.h"

namespace {

using namespace crt_gl;

// The names the object that draws with a material answers for it rather
// than the material: an entity's placement, a sprite's frame and colours.
const std::set<std::string> kNone;
const std::set<std::string> kPlacedByEntity = {"wvpMat", "worldMat"};
const std::set<std::string> kDrawnAsSprite = {"wvpMat",       "uvMat",        "bMirror",     "DiffuseMap",
                                              "SubPalColorR", "SubPalColorG", "SubPalColorB"};
const std::set<std::string> kDrawnAsUnderlay = {"wvpMat", "CornerScale", "AspectRatio"};
// What a material answers for its whole family although this member's effect
// (here the engine's menu underlay) has no use for it.
const std::set<std::string> kHUDFamily = {"modTex"};
// The television's: the tube's materials answer the whole tuning, the
// camera and the terms frames, whichever their technique reads.
const std::set<std::string> kTubeFamily = {"compFrameMap",
                                           "scanlinesMap",
                                           "CRTMask_Scale",
                                           "CRTMask_Offset",
                                           "Tuning_Overscan",
                                           "Tuning_Dimming",
                                           "Tuning_Satur",
                                           "Tuning_ReflScalar",
                                           "Tuning_ReflBlur",
                                           "Tuning_ReflBlurInnerAmt",
                                           "Tuning_ReflBlurInnerDir",
                                           "Tuning_Barrel",
                                           "Tuning_Scanline_Brightness",
                                           "Tuning_Scanline_Opacity",
                                           "Tuning_Diff_Brightness",
                                           "Tuning_Spec_Brightness",
                                           "Tuning_Spec_Power",
                                           "Tuning_Fres_Brightness",
                                           "Tuning_LightPos",
                                           "UVScalar",
                                           "UVOffset",
                                           "ScreenSize",
                                           "RcpScreenSize",
                                           "PixelSharpness",
                                           "nearPlaneDepth",
                                           "invNearFarPlaneDepth",
                                           "camPos",
                                           "glowFrameMap",
                                           "tubeTermsMaskMap",
                                           "tubeTermsLightMap",
                                           "TermsTexel"};

// The screen as it draws once its terms frames hold this frame's terms.
class ScreenReadingTerms : public ScreenMaterial {
 public:
  NTechnique* GetTechniqueForPass(NHashedString passName) override {
    return CRTBaseMaterial::GetTechniqueForPass(passName);
  }
};

const char* KindOf(EShaderParamType type) {
  switch (type) {
    case ShaderParam_Float: return "float";
    case ShaderParam_Vector: return "vector";
    case ShaderParam_Matrix: return "matrix";
    case ShaderParam_Bool: return "bool";
    case ShaderParam_Texture: return "texture";
    default: return "int";
  }
}

struct Declared {
  std::string name;
  EShaderParamType type;
};

// The parameters every pass of the material's technique declares (an
// effect may hold the techniques of several materials), as its state files
// list them, whether or not the compiled program keeps them.
std::vector<Declared> DeclaredBy(NMaterial& material) {
  std::vector<Declared> out;
  NTechnique* technique = material.GetTechniqueForPass(gNullStr);
  auto* compiled = technique ? static_cast<NGLObjectTechnique*>(technique->techniqueHandle) : nullptr;
  if (!compiled) return out;
  std::set<std::string> seen;
  for (NGLObjectTechniquePass* pass : compiled->passes) {
    const NUtilMap<NString, NHashedString>* uniforms = pass->stateFile.Sections(NHashedString("Uniforms", true));
    if (!uniforms) continue;
    for (const auto& entry : *uniforms) {
      const std::string value = entry.value.text ? entry.value.text : "";
      const std::string word = value.substr(0, value.find(','));
      if (entry.key.getString() && seen.insert(entry.key.getString()).second)
        out.push_back({entry.key.getString(), GetShaderParamTypeFromWord(word.c_str())});
    }
  }
  return out;
}

struct MaterialCase {
  const char* label;
  const char* technique;
  std::function<NMaterial*()> make;
  const std::set<std::string>* drawer = &kNone;
  const std::set<std::string>* family = &kNone;
};

template <typename M>
NMaterial* Screen() {
  M* m = new M();
  m->Init();
  return m;
}

std::vector<MaterialCase> Materials() {
  std::vector<MaterialCase> cases = {
      {"CameraEffectsMaterial", "CameraEffects", [] { return new CameraEffectsMaterial(); }},
      {"DownsampleMaterial", "PostProcessDownsample", [] { return new DownsampleMaterial(); }},
      {"UpsampleMaterial", "PostProcessUpsample", [] { return new UpsampleMaterial(); }},
      {"FadeMaterial", "Fade", [] { return new FadeMaterial(); }},
      {"WipeMaterial", "WipeTech", [] { return new WipeMaterial(); }},
      {"VorlikBackdropMaterial", "BackdropTech", [] { return new VorlikBackdropMaterial(); }},
      {"TunerBackMaterial", "TunerTech", [] { return new TunerBackMaterial(); }},
      {"NTSCMaterial", "NTSC", [] { return new NTSCMaterial(); }},
      {"CompositeMaterial", "Composite", [] { return new CompositeMaterial(); }},
      // Without its terms frames the screen works every term out in place.
      {"ScreenMaterial", "ScreenDirect", [] { return new ScreenMaterial(); }, &kPlacedByEntity, &kTubeFamily},
      {"ScreenMaterial reading its terms", "Screen", [] { return new ScreenReadingTerms(); },
       &kPlacedByEntity, &kTubeFamily},
      {"TubeTermsMaterial (mask)", "TubeTermsMask",
       [] { return new TubeTermsMaterial(TubeTermsMaterial::Part::Mask); }, &kPlacedByEntity, &kTubeFamily},
      {"TubeTermsMaterial (light)", "TubeTermsLight",
       [] { return new TubeTermsMaterial(TubeTermsMaterial::Part::Light); }, &kPlacedByEntity, &kTubeFamily},
      {"MonitorMaterial", "MonitorTech", [] { return new MonitorMaterial(); }, &kPlacedByEntity},
      {"HousingGlowMaterial", "HousingGlow", [] { return new HousingGlowMaterial(); }},
      // Its default tuning lays the inner ring on the outer: the one-ring glow.
      {"TubeGlowMaterial", "GlowOneRing", [] { return new TubeGlowMaterial(); }},
      {"NoCRTMaterial", "NoCRT", [] { return new NoCRTMaterial(); }},
      {"HUDClearMaterial", "HUDClear", [] { return new HUDClearMaterial(); }},
      {"CRTRefMaterial", "CRTRefTech", [] { return new CRTRefMaterial(); }},
      {"SpriteMaterial", "SpriteTech", [] { return new SpriteMaterial(); }, &kDrawnAsSprite},
      {"GameFontMaterial", "HUD", [] { return Screen<GameFontMaterial>(); }},
      {"HUDGlyphsMaterial_Screen", "HUD", [] { return Screen<HUDGlyphsMaterial_Screen>(); }},
      {"XboxGlyphsMaterial_Screen", "HUD", [] { return Screen<XboxGlyphsMaterial_Screen>(); }},
      {"PSGlyphsMaterial_Screen", "HUD", [] { return Screen<PSGlyphsMaterial_Screen>(); }},
      {"GenGlyphsMaterial_Screen", "HUD", [] { return Screen<GenGlyphsMaterial_Screen>(); }},
      {"DemoHashtagFontMaterial", "HUD", [] { return Screen<DemoHashtagFontMaterial>(); }},
      {"MenuFontMaterial", "HUD", [] { return NHUDMaterialFactory::BuildHUDMaterial<MenuFontMaterial>(); }},
      {"VorlikUnderlayMaterial", "HUD",
       [] { return NHUDMaterialFactory::BuildHUDMaterial<VorlikUnderlayMaterial>(); }, &kDrawnAsUnderlay,
       &kHUDFamily},
  };
  for (int level = 0; level <= 4; ++level)
    cases.push_back({"VorlikPreHUDPassMaterial", "PreHUDPassTechnique",
                     [level] { return new VorlikPreHUDPassMaterial(level); }, &kNone});
  return cases;
}

TEST(CRTEffectsLintGL, EveryEffectLinksAndDeclaresExactlyWhatItsMaterialAnswers) {
  Stage s(64, 64);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.MakeCube();
  const std::vector<MaterialCase> cases = Materials();

  // Every name any of the effects declares: a material that answers one of
  // them must declare it in its own effect too.
  std::vector<std::vector<Declared>> declared;
  std::set<std::string> everyName;
  std::vector<std::unique_ptr<NMaterial>> materials;
  for (const MaterialCase& c : cases) {
    materials.emplace_back(c.make());
    declared.push_back(DeclaredBy(*materials.back()));
    for (const Declared& d : declared.back()) everyName.insert(d.name);
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const MaterialCase& c = cases[i];
    SCOPED_TRACE(c.label);
    NMaterial& material = *materials[i];
    ExpectEffectBuilt(material, c.technique);
    std::set<std::string> own;
    for (const Declared& d : declared[i]) {
      SCOPED_TRACE(d.name);
      own.insert(d.name);
      if (c.drawer->count(d.name)) continue;
      present_test::RecordingMapping m(d.name.c_str());
      EXPECT_TRUE(material.SetParam(&m, gNullStr, nullptr)) << "declared but not answered";
      if (m.sets > 0) {
        EXPECT_EQ(m.kind, KindOf(d.type));
      }
    }
    for (const std::string& name : everyName) {
      if (own.count(name) || c.family->count(name)) continue;
      present_test::RecordingMapping m(name.c_str());
      EXPECT_FALSE(material.SetParam(&m, gNullStr, nullptr)) << name << ": answered but not declared";
    }
  }
  materials.clear();
}

}  // namespace
