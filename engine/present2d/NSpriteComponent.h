#pragma once
// Shows an entity as a sprite recoloured through a sub-palette. The component
// builds one NSprite (an instance of the game's sprite quad carrying the
// sheet) and registers it in the entity's renderable component, which owns
// it. The sheet is prepared on loading so that its palette entries 0, 16 and
// 32 become pure red, green and blue; while drawing, the component supplies
// the colours of the current sub-palette for those three slots, with the
// transform, the frame's texture window and the mirroring.
//
// Sub-palettes are named triples of master-palette colour keys in one
// registry shared by all sprites, rebuilt from a campaign's atlas image.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/present2d/NSubPalMgr.h"

class NImage;
class NSprite;

// Three colour keys, for the red, green and blue slots.
struct NSubpalette {
  uint32_t red = NSubPalMgr::kSlotRed;
  uint32_t green = NSubPalMgr::kSlotGreen;
  uint32_t blue = NSubPalMgr::kSlotBlue;
};

class NSpriteComponent : public NSerialComponent, public NShaderParamInformant {
  NRTTI_DECLARE(NSpriteComponent, NSerialComponent)

 public:
  // Name to slot keys; empty until the first atlas upload.
  static NUtilMap<NSubpalette, NHashedString> SubPalMap;

  NSpriteComponent();
  // Leaves the sprite to the renderable component that owns it, but stops it
  // asking this component for parameters.
  ~NSpriteComponent() override;
  NSpriteComponent(const NSpriteComponent&) = delete;
  NSpriteComponent& operator=(const NSpriteComponent&) = delete;

  // "Name" and "Sheet" build the sprite (only on an entity with a renderable
  // component, which then owns it); "Group", "Subpalette", "NoPalette" and
  // the saved names. The slot keys are looked up in PostLoad.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings, bool fromSave) override;
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // "SubPalColorR/G/B", "bMirror", "wvpMat" (the animation frame's quad x
  // the entity's quantised place x its camera, with all three) and "uvMat"
  // (the frame's window of the sheet); anything else goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Copies the keys of the override name (or, when that is empty, the
  // sub-palette name) from the registry; an unknown name changes nothing.
  // Whoever changes either name calls this afterwards.
  void TrySubpaletteLookup();
  // The sheet's size in pixels; (0, 0) without a sprite or a sheet.
  NVec2 GetTextureDimensions();
  // The sprite, or null when there is none or its owner has let it go.
  NSprite* GetSprite();

  // Rebuilds the registry from the "Subpalette" children of the node's first
  // "Subpalettes" child: three adjacent atlas pixels from (X, Y) each.
  static void UploadSubPalAtlas(NDefFileNode const& node, NImage const& atlas);
  // Rebuilds the registry from a cooked definition of that form whose
  // "Subpalettes" child names its atlas picture (a BMP) under "Atlas". False,
  // logged and with the registry as it was, when either cannot be read.
  static bool LoadSubPalAtlas(const char* definition);
  // The sheet-loading callback: palette entries 0, 16 and 32 become pure red,
  // green and blue, their fourth bytes kept. Entries the palette lacks are
  // left alone.
  static void PrepareTextureForSubpalette(NImage& image);

  NSprite* sprite = nullptr;
  uint32_t redKey = NSubPalMgr::kSlotRed;
  uint32_t greenKey = NSubPalMgr::kSlotGreen;
  uint32_t blueKey = NSubPalMgr::kSlotBlue;
  NHashedString subpaletteName = gEmptyStr;
  NHashedString overrideName = gEmptyStr;
  bool noPalette = false;

 private:
  // Takes the old sprite out of the renderable component and deletes it.
  void DestroySprite();
};
