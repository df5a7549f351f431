#include "game/crt/CRTSceneMaterials.h"

#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

namespace {
NHashedString ScreenShaderName() {
  static const NHashedString name("Screen Shader");
  return name;
}
NHashedString MonitorShaderName() {
  static const NHashedString name("Monitor Shader");
  return name;
}
NHashedString GlowShaderName() {
  static const NHashedString name("Glow Shader");
  return name;
}
}  // namespace

// ---- CRTBaseMaterial ----

CRTBaseMaterial::CRTBaseMaterial() {
  NRenderer::GetInstance()->loadTexture("scanlines_tall_crt_wide.dds", crt::N().scanlines, nullptr);
}

CRTBaseMaterial::~CRTBaseMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadTexture(crt::N().scanlines);
}

float CRTBaseMaterial::PictureScale() {
  const crt::Names& n = crt::N();
  const float par = crt::Clamp(crt::Float(n.crt, n.pixelAspectRatio), crt::kAspectMin, crt::kAspectMax);
  return par * ((float(crt::PictureWidth()) / crt::kPictureHeight) / 1.3333334f);
}

bool CRTBaseMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return GameSceneMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.compFrameMap) {
    mapping->SetStringValue(FrameParity ? n.compositeFrame2 : n.compositeFrame1);
  } else if (param == n.scanlinesMap) {
    mapping->SetStringValue(n.scanlines);
  } else if (param == n.maskScale) {
    mapping->SetVectorValue(NVec4(float(crt::PictureWidth()) * 0.5f, crt::kPictureHeight, 0.0f, 0.0f));
  } else if (param == n.maskOffset) {
    mapping->SetVectorValue(NVec4(0.0f, 0.0f, 0.0f, 0.0f));
  } else if (param == n.tuningOverscan) {
    mapping->SetFloatValue(1.0f / crt::Clamp(crt::Float(n.crt, n.overscan), crt::kOverscanMin, crt::kOverscanMax));
  } else if (param == n.tuningDimming) {
    mapping->SetFloatValue(crt::Float(n.crt, n.dim));
  } else if (param == n.tuningSatur) {
    mapping->SetFloatValue(crt::Float(n.crt, n.sat));
  } else if (param == n.tuningReflScalar) {
    mapping->SetFloatValue(crt::Float(n.crt, n.refl));
  } else if (param == n.tuningReflBlur) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlur));
  } else if (param == n.tuningReflBlurInnerAmt) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlurInnerAmt));
  } else if (param == n.tuningReflBlurInnerDir) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlurInnerDir));
  } else if (param == n.tuningBarrel) {
    mapping->SetFloatValue(crt::Float(n.crt, n.barrel));
  } else if (param == n.tuningScanBright) {
    mapping->SetFloatValue(crt::Float(n.crt, n.scanBright));
  } else if (param == n.tuningScanOpacity) {
    mapping->SetFloatValue(crt::Float(n.crt, n.scanOpacity));
  } else if (param == n.tuningDiff) {
    mapping->SetFloatValue(crt::Float(n.lighting, n.diffuseLight));
  } else if (param == n.tuningSpec) {
    mapping->SetFloatValue(crt::Float(n.lighting, n.specularLight));
  } else if (param == n.tuningSpecPower) {
    mapping->SetFloatValue(crt::Float(n.lighting, n.specularPower));
  } else if (param == n.tuningFres) {
    mapping->SetFloatValue(crt::Float(n.lighting, n.fresnelLight));
  } else if (param == n.tuningLightPos) {
    mapping->SetVectorValue(
        NVec4(-10.0f, -crt::Float(n.lighting, n.lightPosX), -crt::Float(n.lighting, n.lightPosY), 0.0f));
  } else if (param == n.uvScalar) {
    mapping->SetVectorValue(NVec4(1.0f, PictureScale(), 0.0f, 0.0f));
  } else if (param == n.uvOffset) {
    mapping->SetVectorValue(NVec4(0.0f, (1.0f - PictureScale()) * 0.5f, 0.0f, 0.0f));
  } else {
    return GameSceneMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- ScreenMaterial ----

ScreenMaterial::ScreenMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("screen.fxo", ScreenShaderName());
  SetDefaultTechnique(shader, NHashedString("Screen"));
}

ScreenMaterial::~ScreenMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(ScreenShaderName());
}

bool ScreenMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (mapping && crt::SetCameraParam(mapping, true)) return true;
  if (mapping && mapping->name == crt::N().glowFrameMap) {
    mapping->SetStringValue(crt::N().glowFrame);
    return true;
  }
  return CRTBaseMaterial::SetParam(mapping, passName, asker);
}

// ---- TubeGlowMaterial ----

TubeGlowMaterial::TubeGlowMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("glow.fxo", GlowShaderName());
  SetDefaultTechnique(shader, NHashedString("Glow"));
  twoRings = defaultTechnique;
  if (shader && twoRings) oneRing = shader->GetTechnique(NHashedString("GlowOneRing"));
}

bool TubeGlowMaterial::OneRingGlows() {
  const crt::Names& n = crt::N();
  return crt::Float(n.crt, n.reflBlurInnerDir) == 0.0f || crt::Float(n.crt, n.reflBlurInnerAmt) == 0.0f;
}

NTechnique* TubeGlowMaterial::GetTechniqueForPass(NHashedString passName) {
  if (oneRing) defaultTechnique = OneRingGlows() ? oneRing : twoRings;
  return GameSceneMaterial::GetTechniqueForPass(passName);
}

TubeGlowMaterial::~TubeGlowMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(GlowShaderName());
}

bool TubeGlowMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                NShaderParamInformant* asker) {
  if (!mapping) return GameSceneMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.compFrameMap) {
    mapping->SetStringValue(FrameParity ? n.compositeFrame2 : n.compositeFrame1);
  } else if (param == n.tuningReflBlur) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlur));
  } else if (param == n.tuningReflBlurInnerAmt) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlurInnerAmt));
  } else if (param == n.tuningReflBlurInnerDir) {
    mapping->SetFloatValue(crt::Float(n.crt, n.reflBlurInnerDir));
  } else {
    return GameSceneMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- MonitorMaterial ----

MonitorMaterial::MonitorMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("monitor.fxo", MonitorShaderName());
  SetDefaultTechnique(shader, NHashedString("MonitorTech"));
}

MonitorMaterial::~MonitorMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(MonitorShaderName());
}

bool MonitorMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (mapping) {
    if (crt::SetCameraParam(mapping, true)) return true;
    const crt::Names& n = crt::N();
    if (mapping->name == n.monitorColor) {
      const float b = crt::Float(n.lighting, n.borderBrightness);
      mapping->SetVectorValue(NVec4(b, b, b, 0.0f));
      return true;
    }
  }
  return CRTBaseMaterial::SetParam(mapping, passName, asker);
}
