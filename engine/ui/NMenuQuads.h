#pragma once
// The quads behind menu texts. Every widget has a background quad in the
// menu-quad material that glows in the widget's state colour; a menu may add
// underlays, panels drawn by the underlay effect, usually around all its
// widgets with a margin. Both materials fade with the menus through the menu
// manager's colour. All backgrounds share one unit quad and all underlays
// another; each shared quad is made by its first user and freed with its
// last.

#include "engine/core/NHashedString.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/present2d/NHUDMaterial.h"
#include "engine/ui/NMenuButton.h"

class NMesh;
class NRenderableInst;

class NMenuQuadMaterial : public NDefaultHUDMaterial_Menu {
 public:
  NMenuQuadMaterial();
  // "OpacityColor": the menu manager's colour; the rest as the menu variant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class NMenuUnderlayMaterial : public NDefaultHUDMaterial_Menu {
 public:
  NMenuUnderlayMaterial();
  // "OpacityColor", "TexSize" 64, "TexSplit" 0.25 and "CenterScale" 3.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// A unit quad (0 to 1 both ways, texture coordinates alike) shared by its
// users through a count.
class NMenuUnitQuad {
 public:
  // makeMaterial says through `owned` whether the quad deletes the material
  // with itself (false: its maker keeps it).
  explicit NMenuUnitQuad(NMaterial* (*makeMaterial)(bool& owned)) : makeMaterial(makeMaterial) {}
  // A new instance of the quad (the quad and its material made for the
  // first), hidden, asking informant first, in the named render group.
  NRenderableInst* Acquire(NShaderParamInformant* informant, NHashedString renderGroup);
  // Deletes the instance; the last one deletes the quad and, when it owns
  // it, its material.
  void Release(NRenderableInst* instance);
  int Users() const { return users; }

  static NMenuUnitQuad Backgrounds;
  static NMenuUnitQuad Underlays;

 private:
  NMaterial* (*makeMaterial)(bool& owned);
  NMesh* mesh = nullptr;
  NMaterial* material = nullptr;
  bool ownsMaterial = true;
  int users = 0;
};

class NMenuUnderlay : public NShaderParamInformant {
 public:
  // Takes a reference of the shared underlay quad and makes this panel's
  // instance of it, hidden, in the game's underlay render group.
  NMenuUnderlay();
  ~NMenuUnderlay() override;
  NMenuUnderlay(const NMenuUnderlay&) = delete;
  NMenuUnderlay& operator=(const NMenuUnderlay&) = delete;

  // "wvpMat", "elemTex", "AspectRatio" and "CornerScale" of this panel.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
  virtual void UpdateInternal();

  void SetLocation(EPinLocation pin, float x, float y);
  void SetDimensions(float width, float height);
  bool MouseOver(NVec2 point) const { return Bounds.Contains(point); }
  bool IsInRegion(NVec2 point) const { return Bounds.Contains(point); }

  NVec2 Location;
  NMenuBounds Bounds;
  EPinLocation Pin = Pin_Center;
  NRenderableInst* Instance = nullptr;  // owned
};
