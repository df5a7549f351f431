#pragma once
// The dark, vertically graded panels behind the in-game console and behind
// the menu stack. Both are one quad across the whole screen width whose
// height, in game pixels, is set while it is shown; the menu panel only has
// other colours and takes its opacity from the menus. The frame owns the
// console panel, the menu manager owns the menu panel.

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"
#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"

class NConsoleBackdrop : public NMesh {
 public:
  // The quad spans x from -1 to 1 and y from 0 to 1; its colours run from
  // the first pair of vertices (y = 0) to the second.
  static constexpr NColor8 kConsoleColours[4] = {
      {0, 0, 0, 255}, {0, 0, 0, 192}, {32, 32, 32, 255}, {32, 32, 32, 192}};
  static constexpr NColor8 kMenuColours[4] = {{0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 192}, {0, 0, 0, 192}};

  NConsoleBackdrop();
  NConsoleBackdrop(const NConsoleBackdrop&) = delete;
  NConsoleBackdrop& operator=(const NConsoleBackdrop&) = delete;

  // The placement scales the unit height to height game pixels, downwards.
  void SetHeight(float height);
  // "wvpMat": the placement; anything else goes to the deferred informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  NMat4 placement;
};

class NMenuBackdrop : public NConsoleBackdrop {
 public:
  // Rewrites the colour stream with the menu colours.
  NMenuBackdrop();
};

class NConsoleBackdropMaterial : public NMaterial {
 public:
  // Loads the effect "__TROV_Console_Backdrop.fxo" (shared by both panels)
  // and makes its technique "Backdrop" the default.
  explicit NConsoleBackdropMaterial(bool useMenuOpacity);
  ~NConsoleBackdropMaterial() override;
  NConsoleBackdropMaterial(const NConsoleBackdropMaterial&) = delete;
  NConsoleBackdropMaterial& operator=(const NConsoleBackdropMaterial&) = delete;

  // "invHalfScreenHeight" (2 / game screen height) and "BackdropOpacity"
  // (the menus' backdrop opacity with the flag, else 1).
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  bool useMenuOpacity = false;
};
