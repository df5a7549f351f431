/*
 * Supplies the shader inputs for a modelled CRT television: the tube's face, its precomputed terms
 * and glow frames, the housing and the housing's glow frame. Each constructor loads an effect and
 * stores its default technique, and SetParam then answers shader parameters by name, handing a
 * name it does not know to its base class. Settings are read again at each request, so a tuning
 * change needs no new material. The materials share pictures by texture name, while parity, the
 * terms flag and the glow region are public fields that must be set before drawing. ScreenMaterial
 * and TubeGlowMaterial also choose their technique again at each pass.
 */
#include "game/crt/CRTSceneMaterials.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/renderer/NTexture.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/CRTParams.h"
#include "game/crt/QuadMesh.h"

namespace {
// Loading and unloading both take the name from one function, so the two cannot drift apart. The
// static inside is built on the first call, not at program start.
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
NHashedString TubeTermsShaderName() {
  static const NHashedString name("Tube Terms Shader");
  return name;
}
NHashedString HousingGlowShaderName() {
  static const NHashedString name("Housing Glow Shader");
  return name;
}
}  // namespace

// ---- CRTBaseMaterial ----

CRTBaseMaterial::CRTBaseMaterial() {
  NRenderer::GetInstance()->loadTexture("scanlines_tall_crt_wide.dds", crt::N().scanlines, nullptr);
}

CRTBaseMaterial::~CRTBaseMaterial() {
  // Tests the Instance pointer directly, so a material destroyed after the renderer skips the
  // release.
  if (NRenderer::Instance) NRenderer::Instance->unloadTexture(crt::N().scanlines);
}

// A 320-pixel picture with a pixel aspect of 1 gives (320 / 240) / 1.3333334, about 1. A 256-pixel
// one gives about 0.8, which an aspect of 1.25 brings back to about 1. The aspect is clamped
// first, so an extreme setting cannot collapse or blow up the picture.
float CRTBaseMaterial::PictureScale() {
  const crt::Names& n = crt::N();
  const float par = Clamp(crt::Float(n.crt, n.pixelAspectRatio), crt::kAspectMin, crt::kAspectMax);
  return par * ((float(crt::PictureWidth()) / crt::kPictureHeight) / 1.3333334f);
}

// Returns true once a value has been set; an unknown name gets the base class's answer instead. A
// null mapping goes to the base before its name is read.
bool CRTBaseMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return GameSceneMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.compFrameMap) {
    // Picks the frame the composite pass writes this time, the opposite of the one
    // CompositeMaterial reads as its previous frame. The parity here must therefore equal that
    // material's for the same frame.
    mapping->SetStringValue(FrameParity ? n.compositeFrame2 : n.compositeFrame1);
  } else if (param == n.scanlinesMap) {
    mapping->SetStringValue(n.scanlines);
  } else if (param == n.maskScale) {
    // One unit for every two picture pixels across and one for each line down: a 256-pixel picture
    // gives (128, 240).
    mapping->SetVectorValue(NVec4(float(crt::PictureWidth()) * 0.5f, crt::kPictureHeight, 0.0f, 0.0f));
  } else if (param == n.maskOffset) {
    mapping->SetVectorValue(NVec4(0.0f, 0.0f, 0.0f, 0.0f));
  } else if (param == n.tuningOverscan) {
    // The shader gets the reciprocal, so a setting of 1.25 within the limits arrives as 0.8.
    // Clamping comes before the division and bounds the result.
    mapping->SetFloatValue(1.0f / Clamp(crt::Float(n.crt, n.overscan), crt::kOverscanMin, crt::kOverscanMax));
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
    // The first component is fixed and both settings change sign: positions 2 and 3 give (-10, -2,
    // -3, 0).
    mapping->SetVectorValue(
        NVec4(-10.0f, -crt::Float(n.lighting, n.lightPosX), -crt::Float(n.lighting, n.lightPosY), 0.0f));
  } else if (param == n.uvScalar) {
    mapping->SetVectorValue(NVec4(1.0f, PictureScale(), 0.0f, 0.0f));
  } else if (param == n.uvOffset) {
    // Must use the same scale as UVScalar to keep the middle in place: a scale of 0.8 gives an
    // offset of 0.1, so 0..1 maps to 0.1..0.9 and 0.5 stays 0.5.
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
  // Kept apart because GetTechniqueForPass overwrites defaultTechnique; without this copy the
  // first switch to the direct technique would lose it.
  readsTerms = defaultTechnique;
  if (shader && readsTerms) direct = shader->GetTechnique(NHashedString("ScreenDirect"));
}

ScreenMaterial::~ScreenMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(ScreenShaderName());
}

// Rewrites defaultTechnique and lets the base resolve the pass from it. When the effect has no
// direct variant there is nothing to choose, and the default from the constructor stays.
NTechnique* ScreenMaterial::GetTechniqueForPass(NHashedString passName) {
  if (direct) {
    bool terms = false;
    int width = 0, height = 0;
    // FramesReady runs last, after the cheap tests, and fills width and height only when it
    // returns true.
    if (ReadsTubeTerms && NRenderer::Instance && TubeTermsMaterial::FramesReady(width, height)) {
      const NRenderer& r = *NRenderer::Instance;
      const NRenderViewport& v = r.currentViewport;
      // Demands an exact match, since the frames are read pixel for pixel: 1920 x 1080 terms serve
      // a 1920 x 1080 target, but a 960 x 540 target or a partial viewport falls back to the
      // direct technique.
      terms = width == r.targetWidth && height == r.targetHeight && v.X == 0.0f && v.Y == 0.0f &&
              v.W == 1.0f && v.H == 1.0f;
    }
    defaultTechnique = terms ? readsTerms : direct;
  }
  return CRTBaseMaterial::GetTechniqueForPass(passName);
}

bool ScreenMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                              NShaderParamInformant* asker) {
  if (!mapping) return CRTBaseMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  // The camera's values are tried first; a true result means the parameter has been set and the
  // name needs no further comparison.
  if (crt::SetCameraParam(mapping, true)) return true;
  const NHashedString param = mapping->name;
  if (param == n.glowFrameMap) {
    mapping->SetStringValue(n.glowFrame);
  } else if (param == n.tubeTermsMaskMap) {
    mapping->SetStringValue(n.tubeTermsMaskFrame);
  } else if (param == n.tubeTermsLightMap) {
    mapping->SetStringValue(n.tubeTermsLightFrame);
  } else if (param == n.termsTexel) {
    int width = 1, height = 1;
    // Without usable frames the size counts as 1 x 1, which keeps the divisions below away from
    // zero. With 1920 x 1080 frames the answer is (1/1920, 1/1080).
    if (!TubeTermsMaterial::FramesReady(width, height)) width = height = 1;
    mapping->SetVectorValue(NVec4(1.0f / float(width), 1.0f / float(height), 0.0f, 0.0f));
  } else {
    return CRTBaseMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

// ---- TubeTermsMaterial ----

TubeTermsMaterial::TubeTermsMaterial(Part part) {
  // Both parts load the same effect under the same name and differ only in the technique picked
  // from it.
  NShader* shader = NRenderer::GetInstance()->loadShader("tubeterms.fxo", TubeTermsShaderName());
  SetDefaultTechnique(shader, NHashedString(part == Part::Mask ? "TubeTermsMask" : "TubeTermsLight"));
}

TubeTermsMaterial::~TubeTermsMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(TubeTermsShaderName());
}

// Looks both frames up by name and accepts them only if each is backed by a render target and the
// pair agrees in format and size. On failure width and height are left untouched, so callers must
// not rely on them after false.
bool TubeTermsMaterial::FramesReady(int& width, int& height) {
  const crt::Names& n = crt::N();
  NTexMgr* textures = NTexMgr::GetInstance();
  const NTexture* mask = textures->get(n.tubeTermsMaskFrame);
  const NTexture* light = textures->get(n.tubeTermsLightFrame);
  const NRenderTarget* a = mask ? mask->renderTarget : nullptr;
  const NRenderTarget* b = light ? light->renderTarget : nullptr;
  // The filtered tile and the faint light lose steps in 8 bits: only floats
  // keep them as the face would work them out.
  if (!a || !b || a->madeFormat != NTextureFormat_RGBA32F || b->madeFormat != NTextureFormat_RGBA32F ||
      a->width != b->width || a->height != b->height || a->width <= 0 || a->height <= 0)
    return false;
  width = a->width;
  height = a->height;
  return true;
}

bool TubeTermsMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  // Being asked for a parameter is taken as the sign of drawing, so the flag is set before the
  // early return and even for a null mapping.
  Drawn = true;
  if (mapping && crt::SetCameraParam(mapping, true)) return true;
  return CRTBaseMaterial::SetParam(mapping, passName, asker);
}

// ---- TubeGlowMaterial ----

TubeGlowMaterial::TubeGlowMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("glow.fxo", GlowShaderName());
  SetDefaultTechnique(shader, NHashedString("Glow"));
  twoRings = defaultTechnique;
  // Stays null when the effect lacks the variant; GetTechniqueForPass then never moves off the
  // two-ring default.
  if (shader && twoRings) oneRing = shader->GetTechnique(NHashedString("GlowOneRing"));
}

bool TubeGlowMaterial::OneRingGlows() {
  const crt::Names& n = crt::N();
  // Compares with exactly zero on purpose: an amount of 0.001 still contributes and keeps both
  // rings.
  return crt::Float(n.crt, n.reflBlurInnerDir) == 0.0f || crt::Float(n.crt, n.reflBlurInnerAmt) == 0.0f;
}

NTechnique* TubeGlowMaterial::GetTechniqueForPass(NHashedString passName) {
  if (oneRing) defaultTechnique = OneRingGlows() ? oneRing : twoRings;
  return GameSceneMaterial::GetTechniqueForPass(passName);
}

TubeGlowMaterial::~TubeGlowMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(GlowShaderName());
}

// Derives from GameSceneMaterial directly, so of the CRT tuning only the blur values are answered
// here. They come from the same settings the tube's face reads.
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
      // One brightness fills all three colour channels, giving a neutral grey: 0.2 becomes (0.2,
      // 0.2, 0.2, 0).
      const float b = crt::Float(n.lighting, n.borderBrightness);
      mapping->SetVectorValue(NVec4(b, b, b, 0.0f));
      return true;
    }
    if (mapping->name == n.housingGlowMap) {
      mapping->SetStringValue(n.housingGlowFrame);
      return true;
    }
    if (mapping->name == n.housingGlowRegion) {
      // Must equal the region the glow frame was drawn with, or the housing would read the glow
      // from the wrong place.
      mapping->SetVectorValue(HousingGlowRegion);
      return true;
    }
  }
  return CRTBaseMaterial::SetParam(mapping, passName, asker);
}

// ---- HousingGlowMaterial ----

HousingGlowMaterial::HousingGlowMaterial() {
  NShader* shader = NRenderer::GetInstance()->loadShader("housingglow.fxo", HousingGlowShaderName());
  SetDefaultTechnique(shader, NHashedString("HousingGlow"));
}

HousingGlowMaterial::~HousingGlowMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(HousingGlowShaderName());
}

// Walks every vertex to find the lowest and highest texture coordinates, then widens that box by a
// texel. The region is written only on success.
bool HousingGlowMaterial::RegionFor(NMesh& housing, int frameWidth, int frameHeight, NVec4& region) {
  NVertBuf* vb = housing.vertexBuffer;
  const int stream = vb ? vb->getStreamNumByUsage(StreamUsage_TexCoord0) : -1;
  // The texel size below divides by the frame's size less 2, so a frame needs at least 3 texels
  // each way.
  if (stream < 0 || vb->vertexCount <= 0 || frameWidth < 3 || frameHeight < 3) return false;
  const float* uv = static_cast<const float*>(vb->lockStream(stream, false));
  if (!uv) return false;
  // Starts from the first vertex, which the vertexCount test above guarantees. The stream is read
  // as two packed floats per vertex.
  NVec4 box(uv[0], uv[1], uv[0], uv[1]);
  for (int i = 1; i < vb->vertexCount; ++i) {
    box.x = std::min(box.x, uv[i * 2]);
    box.y = std::min(box.y, uv[i * 2 + 1]);
    box.z = std::max(box.z, uv[i * 2]);
    box.w = std::max(box.w, uv[i * 2 + 1]);
  }
  // Unlocks before the box is judged, so the rejecting return below leaves no stream locked.
  vb->unlockStream(stream);
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.z) || !std::isfinite(box.w) ||
      !(box.z > box.x) || !(box.w > box.y))
    return false;
  // Two texels are set aside for the border. A box of 0..1 in a frame 258 wide gives texels of
  // 1/256 and a region from -1/256 to 257/256, which is exactly 258 such texels.
  const float texelX = (box.z - box.x) / float(frameWidth - 2), texelY = (box.w - box.y) / float(frameHeight - 2);
  region = NVec4(box.x - texelX, box.y - texelY, box.z + texelX, box.w + texelY);
  return true;
}

// Converts the tube's 0..1 into positions within the region and pulls each side inwards by two
// texels. With x running from -1 to 2 in a frame 300 wide, the tube's edges at 1/3 and 2/3 become
// 0.34 and 0.66. The region needs a width and height above zero, as RegionFor gives.
bool HousingGlowMaterial::FillFrameMesh(NMesh& mesh, const NVec4& region, int frameWidth, int frameHeight) {
  const float w = region.z - region.x, h = region.w - region.y;
  const float marginX = 2.0f / float(frameWidth), marginY = 2.0f / float(frameHeight);
  return crt::FillFrameMesh(mesh, (0.0f - region.x) / w + marginX, (0.0f - region.y) / h + marginY,
                            (1.0f - region.x) / w - marginX, (1.0f - region.y) / h - marginY);
}

// The composite picture and tuning come from the base, using this object's own FrameParity, so
// that flag has to be set here as well as on the housing's material.
bool HousingGlowMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                   NShaderParamInformant* asker) {
  if (mapping && mapping->name == crt::N().housingGlowRegion) {
    mapping->SetVectorValue(HousingGlowRegion);
    return true;
  }
  return CRTBaseMaterial::SetParam(mapping, passName, asker);
}
