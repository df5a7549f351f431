#pragma once
// The engine's calibration picture on a clip-space quad (-1 to 1 both ways):
// the material keeps the picture's proportions on any screen shape, sizes it
// to a share of the screen height, lifts it above the centre, follows the
// menus' horizontal slide and fades with them. On screens narrower than 4:3
// the picture keeps the width it would have on a 4:3 screen as wide.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/present2d/NCalibrationImageInterface.h"

class NTexture;

class NDefaultCalibrationMaterial : public NCalibrationImageInterface {
 public:
  // Loads the shared effect and the game's calibration texture.
  NDefaultCalibrationMaterial();
  ~NDefaultCalibrationMaterial() override;
  NDefaultCalibrationMaterial(const NDefaultCalibrationMaterial&) = delete;
  NDefaultCalibrationMaterial& operator=(const NDefaultCalibrationMaterial&) = delete;

  // 0 without a texture.
  float GetImageRatio() override;
  // "wvpMat", "OpacityColor" and "CalibrationTex"; anything else goes down
  // the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The quad's scale and translation for screen aspect A, picture ratio r,
  // scale s, menu slide x and upward offset g; the placement is scale, then
  // translation.
  static void ComputePlacement(float A, float r, float s, float x, float g, NVec3& scale, NVec3& translation);
  static NMat4 ComputePlacementMatrix(float A, float r, float s, float x, float g);

  static NHashedString ShaderName();
  static NHashedString TextureName();

  NTexture* texture = nullptr;  // not owned: the texture manager holds it
};
