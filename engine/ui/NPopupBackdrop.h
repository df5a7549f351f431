#pragma once
// The dark panel behind popup messages: an entity kept among the frame's
// persistent entities under "Popup Backdrop", holding one quad under the
// empty name. The popup components size it, show it and make it fade with
// their message; whoever owns the entity puts the quad into a render group.

#include "engine/core/NHashedString.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NBackdropQuad.h"
#include "engine/renderer/NMaterial.h"

class PopupBackdropMaterial : public NMaterial {
 public:
  // Loads "popupbackdrop.fxo" (technique "BackdropTech") and the panel
  // texture "dialog_backdrop.dds".
  PopupBackdropMaterial();
  ~PopupBackdropMaterial() override;
  PopupBackdropMaterial(const PopupBackdropMaterial&) = delete;
  PopupBackdropMaterial& operator=(const PopupBackdropMaterial&) = delete;

  // "wvpMat": the panel on the bottom edge of the screen, centred;
  // "BackdropTexture". Anything else (the opacity) goes to the informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The panel's size as shares of the screen's width and height.
  float width = 0;
  float height = 0;
};

class PopupBackdropQuad : public NBackdropQuad {
 public:
  // At depth 1, with a new PopupBackdropMaterial.
  PopupBackdropQuad();
  PopupBackdropMaterial* GetPopupMaterial() const { return static_cast<PopupBackdropMaterial*>(material); }
};

class NPopupBackdrop : public NEntity {
  NRTTI_DECLARE(NPopupBackdrop, NEntity)

 public:
  // A hidden panel quad in a renderable component, in no render group.
  NPopupBackdrop();
  // The quad leaves its groups and is deleted.
  ~NPopupBackdrop() override;

  // The name it is kept under among the frame's persistent entities.
  static NHashedString PersistentName();
  // The kept backdrop's quad, or null when there is none.
  static PopupBackdropQuad* FindQuad();
};
