#pragma once
// Base of the materials that show the finished game picture on the screen,
// on the modelled CRT or flat: they share the picture's size and the pixel
// sharpness. It loads no effect; its subclasses do.

#include "engine/renderer/NMaterial.h"

class GameSceneMaterial : public NMaterial {
 public:
  GameSceneMaterial() = default;
  GameSceneMaterial(const GameSceneMaterial&) = delete;
  GameSceneMaterial& operator=(const GameSceneMaterial&) = delete;

  // ScreenSize (W, 240, 0, 0), RcpScreenSize (1 / W, 1 / 240, 0, 0) and
  // PixelSharpness (one minus the setting, held within 0.01..0.99, so the
  // effect may divide by it); any other name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};
