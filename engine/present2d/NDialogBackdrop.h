#pragma once
// The frame of the dialog text box: a nine-slice panel cut from a small
// texture, placed near the top or the bottom of the screen with a margin of
// 16 pixels of a 256 x 208 screen. The entity is kept among the frame's
// persistent entities under "Dialog Backdrop"; the game puts its quad into
// its HUD backdrop group once, and the dialog display sets the box's size,
// anchor and visibility every time it draws.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NMat4.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NBackdropQuad.h"
#include "engine/renderer/NMaterial.h"

// Which edge of the screen the dialog box keeps its margin from.
enum DialogAnchor : int32_t {
  DialogAnchor_Top = 0,
  DialogAnchor_Bottom = 1,
};

class DialogBackdropQuad;

class NDialogBackdrop : public NEntity {
  NRTTI_DECLARE(NDialogBackdrop, NEntity)

 public:
  // The screen the box is placed on, and the margin it keeps from the edge
  // it is anchored to, in pixels; the dialog's text is laid out against them.
  static constexpr float kScreenHeightPixels = 208.0f;
  static constexpr float kMarginPixels = 16.0f;

  // No components until InitializeForRenderGroup.
  NDialogBackdrop() = default;
  // Its renderables, if it has any, leave their groups and are deleted.
  ~NDialogBackdrop() override;

  // Adds a renderable component holding a new box quad under the empty name,
  // drawn in the named group.
  void InitializeForRenderGroup(NHashedString group);

  // The name it is kept under among the frame's persistent entities.
  static NHashedString PersistentName();
  // The box quad of the backdrop entity, when entity is one and has it.
  static DialogBackdropQuad* QuadOf(NEntity* entity);
};

class DialogBackdropMaterial : public NMaterial {
 public:
  // Loads "__TROV_Default_HUD_Backdrop.fxo" (technique "BackdropTech") and
  // the frame texture "trov_textbox.bmp".
  DialogBackdropMaterial();
  ~DialogBackdropMaterial() override;
  DialogBackdropMaterial(const DialogBackdropMaterial&) = delete;
  DialogBackdropMaterial& operator=(const DialogBackdropMaterial&) = delete;

  // The placement ("wvpMat", refused for an anchor that names no edge), the
  // texture, the nine-slice measures, the opacity and the inside's colour.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  // The placement for the current size and anchor; false for an anchor that
  // names no edge (matrix untouched).
  bool GetPlacement(NMat4& matrix) const;

  // The box's size as shares of a 256-pixel-wide and 208-pixel-high screen.
  float width = 0;
  float height = 0;
  int32_t anchor = DialogAnchor_Top;
  // The colour the box's inside takes unless dialog boxes are solid black
  // ("InsideColor"): the game gives it the backdrop colour of the map shown.
  NColor8 backdropColour{0, 0, 0, 255};
};

class DialogBackdropQuad : public NBackdropQuad {
 public:
  // At depth 0, with a new DialogBackdropMaterial.
  DialogBackdropQuad();
  DialogBackdropMaterial* GetDialogMaterial() const { return static_cast<DialogBackdropMaterial*>(material); }
};
