#pragma once
// The material of the title picture on the engine's default title screen:
// it keeps the picture's proportions on any screen shape, places it by the
// game's scale and offset, and fades it with the menus.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMaterial.h"

class NSeamReport;
class NTexture;

class NDefaultTitleScreenMaterial : public NMaterial {
 public:
  NDefaultTitleScreenMaterial();
  ~NDefaultTitleScreenMaterial() override;
  NDefaultTitleScreenMaterial(const NDefaultTitleScreenMaterial&) = delete;
  NDefaultTitleScreenMaterial& operator=(const NDefaultTitleScreenMaterial&) = delete;

  // "wvpMat", "OpacityColor" and "TitleTex"; anything else goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The placement of the quad for screen aspect A, picture aspect R (width /
  // height), scale S, horizontal slide H, offset O and the menu's vertical
  // override V.
  static NMat4 ComputePlacement(float A, float R, float S, float H, float O, float V);
  // The picture's colour for the menus' opacity (0 to 255): grey rises after
  // the alpha, so the picture fades in from black.
  static NVec4 ComputeOpacityColor(uint8_t menuAlpha);

  // What the menus tell the title picture; the menu folder installs them.
  // Unset: no slide, opaque white, the offset left alone.
  static float (*GetMenuSlideOffset)();
  static NColor8 (*GetMenuColor)();
  static void (*OverrideTitleYOffset)(float& offset);
  // Adds the three entries to the report, filled or not.
  static void ListSlots(NSeamReport& report);

  NTexture* titleTexture = nullptr;  // not owned: the texture manager holds it
};
