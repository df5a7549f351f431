/*
 * Answers shader parameters for two logo materials. A constructor loads its shader and textures
 * through the renderer under fixed resource names, and the matching destructor unloads them by the
 * same names. SetParam compares the mapping's name with the few parameters its material knows,
 * works the value out at that moment, and passes other names to NMaterial. Textures are answered
 * by resource name, not by pointer.
 */
#include "engine/ui/NHBRMaterial.h"

#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexture.h"
#include "engine/ui/NLogoSplashParts.h"

namespace {
constexpr float kGolden = 0.618f;

// The name is built on the first call and then shared, so loading, answering and unloading cannot
// drift apart.
const NHashedString& LogoShader() {
  static const NHashedString name("__Default_HBR Shader");
  return name;
}
const NHashedString& LogoTexture() {
  static const NHashedString name("__Default_HBR Texture");
  return name;
}
const NHashedString& MeshShader() {
  static const NHashedString name("__Default_HBR_Mesh Shader");
  return name;
}
const NHashedString& MeshTexture() {
  static const NHashedString name("__Default_HBR_Mesh Texture");
  return name;
}
const NHashedString& MeshMaskTexture() {
  static const NHashedString name("__Default_HBR_Mesh_Mask Texture");
  return name;
}
}  // namespace

NHBRMaterial::NHBRMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("__TROV_HBR.fxo", LogoShader()), NHashedString("HBRTech"));
  texture = r->loadTexture("hbr.dds", LogoTexture(), nullptr);
}

NHBRMaterial::~NHBRMaterial() {
  texture = nullptr;
  // The renderer may already be gone when the material dies; then there is nothing left to unload
  // from.
  if (NRenderer* r = NRenderer::Instance) {
    r->unloadShader(LogoShader());
    r->unloadTexture(LogoTexture());
  }
}

NMat4 NHBRMaterial::ComputeLogoMatrix(float a, float R) {
  // Dividing by the screen's aspect cancels its stretch of x. With a = 16/9 and R = 2, r is 1.125
  // and sx is 0.695 against sy 0.618; 0.695 * 16/9 / 0.618 gives 2 again.
  const float r = R / a;
  float sx = r * kGolden, sy = kGolden;
  if (a < logo_splash::kFourThirds) {
    // Narrower than 4:3: the logo shrinks with the width.
    const float k = a / logo_splash::kFourThirds;
    // Both axes take the same factor, so the proportions hold. At a = 1, k is 0.75 and sy drops to
    // about 0.464; at 4:3 k would be 1, so there is no jump.
    sx *= k;
    sy *= k;
  }
  return CreateRotationMatrixZ(-kHalfPi) * CreateScaleMatrix(NVec3(sx, sy, kGolden));
}

float NHBRMaterial::TextureAspect() {
  if (texture && texture->width > 0 && texture->height > 0) return float(texture->width) / float(texture->height);
  // Without a picture there is no height to divide by; square keeps the
  // matrix finite.
  if (!reportedMissingTexture) {
    // SetParam comes through here for each "wvpMat" it answers, so the flag keeps the log to one
    // line per material.
    reportedMissingTexture = true;
    NLog("NHBRMaterial: the logo texture \"hbr.dds\" has no size; drawing it square");
  }
  return 1.0f;
}

bool NHBRMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kTexture("HBRTexture");
  if (mapping->name == kWvp) {
    mapping->SetMatrixValue(ComputeLogoMatrix(logo_splash::ScreenAspect(), TextureAspect()));
    return true;
  }
  if (mapping->name == kTexture) {
    mapping->SetStringValue(LogoTexture());
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

HBR_Mesh_Material::HBR_Mesh_Material() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("__TROV_HBR_Mesh.fxo", MeshShader()), NHashedString("HBRMeshTech"));
  // The returned textures are not kept, because SetParam hands out their names only.
  r->loadTexture("hbr_grid.dds", MeshTexture(), nullptr);
  r->loadTexture("hbr_grid_mask.dds", MeshMaskTexture(), nullptr);
}

HBR_Mesh_Material::~HBR_Mesh_Material() {
  if (NRenderer* r = NRenderer::Instance) {
    r->unloadShader(MeshShader());
    r->unloadTexture(MeshTexture());
    r->unloadTexture(MeshMaskTexture());
  }
}

NVec4 HBR_Mesh_Material::ComputeMaskOffset(float progress) {
  const float p = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
  // Halfway, at p = 0.5, m is 0.05; a progress of 1.2 is held at 1 and gives -0.65.
  const float m = 0.75f - 1.4f * p;
  return NVec4(m, m, 0.0f, 0.0f);
}

bool HBR_Mesh_Material::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  static const NHashedString kTexture("HBRMeshTexture"), kMask("HBRMeshMaskTexture"), kOffset("MaskOffset");
  if (mapping->name == kTexture) {
    mapping->SetStringValue(MeshTexture());
    return true;
  }
  if (mapping->name == kMask) {
    mapping->SetStringValue(MeshMaskTexture());
    return true;
  }
  if (mapping->name == kOffset) {
    mapping->SetVectorValue(ComputeMaskOffset(progress));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}
