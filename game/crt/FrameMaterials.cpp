/*
 * Gives the small drawing stages of the frame their shaders, textures and parameters. Constructors
 * load through the renderer under names from one shared set, and destructors unload by the same
 * names. SetParam is asked for one shader parameter at a time; a material answers the names it
 * knows and hands the others, and a null mapping, on to NMaterial. The answers are read at that
 * moment from the fade shift, the settings or the material's own fields, so a change needs no new
 * material.
 */
#include "game/crt/FrameMaterials.h"

#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"
#include "game/frame/VorlikGame.h"

namespace {

struct FrameMaterialNames {
  NHashedString fadeShader{"Fade Shader"}, wipeShader{"Wipe Shader"}, backdropShader{"Backdrop Shader"};
  NHashedString tunerShader{"Tuner Shader"};
  NHashedString tables[FadeMaterial::kTables] = {{"Fade_LUT_Texture_0"}, {"Fade_LUT_Texture_1"},
                                                 {"Fade_LUT_Texture_2"}, {"Fade_LUT_Texture_3"},
                                                 {"Fade_LUT_Texture_4"}};
  NHashedString cleanFrame{"Clean Frame"}, cleanFrameTexture{"cleanFrameTexture"}, lutTexture{"lutTexture"};
  NHashedString gradingRes{"GradingRes"}, offset{"Offset"}, backdropColor{"BackdropColor"};
  NHashedString backgroundColor{"BackgroundColor"}, wvpMat{"wvpMat"}, diffuseMap{"DiffuseMap"};
  NHashedString tunerBack{"Tuner Texture (Back)"}, tunerBall{"Tuner Texture (Ball)"};
};
// Built on first use, so a material can be made at any time without depending on the order in
// which files set up their statics.
const FrameMaterialNames& FrameMaterialNameSet() {
  static const FrameMaterialNames names;
  return names;
}

// Indexed by fade shift and paired with the texture names by position, so both lists must keep the
// same order.
const char* const kTableFiles[FadeMaterial::kTables] = {"FadePal0.dds", "FadePal1.dds", "FadePal2.dds",
                                                        "FadePal3.dds", "FadePal4.dds"};

NShader* Load(const char* file, NHashedString shader, const char* technique, NMaterial& material) {
  NShader* s = NRenderer::GetInstance()->loadShader(file, shader);
  material.SetDefaultTechnique(s, NHashedString(technique));
  return s;
}

// Tests Instance, so a material destroyed after the renderer has gone does nothing here.
void Unload(NHashedString shader) {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(shader);
}

void UnloadTexture(NHashedString name) {
  if (NRenderer::Instance) NRenderer::Instance->unloadTexture(name);
}

}  // namespace

// ---- Fade ----

FadeMaterial::FadeMaterial() {
  Load("fade.fxo", FrameMaterialNameSet().fadeShader, "Fade", *this);
  // Loads the five tables up front, so a fade step only changes which name SetParam gives.
  for (int i = 0; i < kTables; ++i)
    NRenderer::GetInstance()->loadTexture(kTableFiles[i], FrameMaterialNameSet().tables[i], nullptr);
}

FadeMaterial::~FadeMaterial() {
  Unload(FrameMaterialNameSet().fadeShader);
  for (int i = 0; i < kTables; ++i) UnloadTexture(FrameMaterialNameSet().tables[i]);
}

NHashedString FadeMaterial::TableForShift(int shift) {
  // The range test keeps the index inside the array: 3 picks table 3, while -1 and 7 pick table 0.
  return FrameMaterialNameSet().tables[shift >= 1 && shift <= 4 ? shift : 0];
}

bool FadeMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const FrameMaterialNames& k = FrameMaterialNameSet();
  if (mapping->name == k.cleanFrameTexture) {
    mapping->SetStringValue(k.cleanFrame);
  } else if (mapping->name == k.lutTexture) {
    mapping->SetStringValue(TableForShift(NSubPalMgr::Instance ? NSubPalMgr::Instance->GetFadeShift() : 0));
  } else if (mapping->name == k.gradingRes) {
    mapping->SetFloatValue(32.0f);
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- Wipe ----

WipeMaterial::WipeMaterial() { Load("wipe.fxo", FrameMaterialNameSet().wipeShader, "WipeTech", *this); }

WipeMaterial::~WipeMaterial() { Unload(FrameMaterialNameSet().wipeShader); }

bool WipeMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (mapping && mapping->name == FrameMaterialNameSet().offset) {
    mapping->SetVectorValue(Offset);
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

// ---- Backdrop ----

VorlikBackdropMaterial::VorlikBackdropMaterial() {
  Load("backdrop.fxo", FrameMaterialNameSet().backdropShader, "BackdropTech", *this);
}

VorlikBackdropMaterial::~VorlikBackdropMaterial() { Unload(FrameMaterialNameSet().backdropShader); }

bool VorlikBackdropMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                      NShaderParamInformant* asker) {
  if (mapping && mapping->name == FrameMaterialNameSet().backdropColor) {
    mapping->SetVectorValue(
        useOwnColor ? backdropColor : crt::Vector(crt::N().video, FrameMaterialNameSet().backgroundColor));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

// ---- Tuner ----

TunerMaterial::TunerMaterial() {
  Load("tuner.fxo", FrameMaterialNameSet().tunerShader, "TunerTech", *this);
  NRenderer* r = NRenderer::GetInstance();
  r->loadTexture("crttuner_back.bmp", FrameMaterialNameSet().tunerBack, nullptr);
  r->loadTexture("crttuner_ball.bmp", FrameMaterialNameSet().tunerBall, nullptr);
}

TunerMaterial::~TunerMaterial() {
  Unload(FrameMaterialNameSet().tunerShader);
  UnloadTexture(FrameMaterialNameSet().tunerBack);
  UnloadTexture(FrameMaterialNameSet().tunerBall);
}

// Row vectors meet the leftmost matrix first, so the size must be applied before the position or
// the position would be scaled too. On a 256-wide frame a 64 x 128 plate at (160, 64) spans x from
// (160 - 128) / 128 = 0.25 to 0.75, and y from about -0.467 to 0.6.
NMat4 TunerMaterial::PlacementMatrix() const {
  const float half = float(crt::PictureWidth()) * 0.5f;
  const float halfHeight = crt::kPictureHeight * 0.5f;
  return CreateScaleMatrix(size) * CreateTranslationMatrix(position) *
         CreateTranslationMatrix(NVec3(-half, -halfHeight, 0.0f)) *
         CreateScaleMatrix(NVec3(1.0f / half, 1.0f / halfHeight, 1.0f));
}

bool TunerMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  if (mapping->name == FrameMaterialNameSet().wvpMat) {
    mapping->SetMatrixValue(PlacementMatrix());
  } else if (mapping->name == FrameMaterialNameSet().diffuseMap) {
    mapping->SetStringValue(textureName);
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// Across runs at twice the rate of down, which draws the eight. The corner swings 14 around x =
// 184 and 46 around y = 120, so a 16-pixel ball covers x 170 to 214 and y 74 to 182, 10 pixels
// inside a 64 x 128 plate at (160, 64).
NVec3 TunerBallMaterial::PositionAt(float t) {
  return NVec3(184.0f + 14.0f * tsin(6.0f * t + 1.5f * kPi + kHalfPi), 120.0f + 46.0f * tsin(3.0f * t), 0.0f);
}

// Works the position out from the engine's clock instead of adding up deltas, so skipped or uneven
// ticks cause no drift. When the core is not an NBaseGame the ball rests at time 0.
void TunerBallMaterial::Tick_CalcUpdate(float /*delta*/, unsigned char mask) {
  if (!(mask & kTickMaskEngine)) return;
  const NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  position = PositionAt(game ? game->engineTime : 0.0f);
}
