#pragma once
// What the 2D presentation needs of the menu layer, which the menus folder
// builds on top of this one: the horizontal slide of the menus while they
// fade, the top menu's say over that slide and over a vertical shift, and how
// opaque the backdrop behind the menus is. The menus folder registers its
// manager here when it starts; until then no menu is open: nothing slides,
// nothing is shifted, the backdrop is clear and the menu colour is opaque.

#include "engine/core/math/NColor.h"

class NMenuLayerInterface {
 public:
  virtual ~NMenuLayerInterface() = default;

  // The slide of the menu layer in clip-space units (the screen is 2 wide);
  // 0 in place.
  virtual float GetSlideOffset() { return 0.0f; }
  // Lets the top menu change the horizontal and vertical offsets it is drawn
  // at; left unchanged without a menu.
  virtual void OverrideXOffset(float& offset) { (void)offset; }
  virtual void OverrideYOffset(float& offset) { (void)offset; }
  // Opacity of the darkening panel behind the menus, 0 to 1.
  virtual float GetOpacityForBackdrop() { return 0.0f; }
  // The menus' colour: white, its alpha the fade of the menu layer.
  virtual NColor8 GetMenuColor() { return NColor8(255, 255, 255, 255); }

  // The registered menu layer, or one that answers as if no menu were open.
  static NMenuLayerInterface& Get();
  // Not owned: whoever registers it clears it (SetInstance(nullptr)) before
  // it dies.
  static NMenuLayerInterface* Instance;
  static void SetInstance(NMenuLayerInterface* layer) { Instance = layer; }
};
