/*
 * Answers the shader parameters that depend on the picture's size or the sharpness setting, and
 * leaves other names and a null mapping to NMaterial::SetParam, whose result it returns.
 */
#include "game/crt/GameSceneMaterial.h"

#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

bool GameSceneMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.screenSize) {
    mapping->SetVectorValue(NVec4(float(crt::PictureWidth()), crt::kPictureHeight, 0.0f, 0.0f));
  } else if (param == n.rcpScreenSize) {
    mapping->SetVectorValue(NVec4(1.0f / float(crt::PictureWidth()), 1.0f / crt::kPictureHeight, 0.0f, 0.0f));
  } else if (param == n.pixelSharpnessParam) {
    // A setting of 0.3 gives 0.7; 0 would give 1 and is held at 0.99.
    mapping->SetFloatValue(Clamp(1.0f - crt::Float(n.crt, n.pixelSharpness), 0.01f, 0.99f));
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
