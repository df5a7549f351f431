#pragma once
// Materials of everything drawn flat over the picture: font text, glyph-set
// images, menu quads. A HUD material names an effect and its technique, the
// element texture the geometry samples (a font or glyph sheet) and a
// modulation texture, and answers the effect with those names, a modulation
// colour and the values that map vertex positions onto the screen.
//
// Two variants differ only in that mapping. The screen variant takes
// positions in game-screen pixels over the whole screen; the menu variant
// takes positions in the 1024 x 768 menu space, laid on the centred 4:3 area
// of the screen, and follows the menus' slide while they fade. Positions
// have x to the right from the left edge and y negated (0 at the top edge,
// negative downwards); the effect maps (x, y) to clip space as
// (x * invHalfScreenWidth - 1 + xOffset, y * invHalfScreenHeight + 1 - yOffset).
//
// A concrete material is a subclass whose constructor only sets the names.
// Init loads what they describe; the destructor lets go of what Init took.

#include "engine/core/NHashedString.h"
#include "engine/renderer/NMaterial.h"

class NDefaultHUDMaterial : public NMaterial {
 public:
  NDefaultHUDMaterial() = default;
  // Drops one reference of the effect and the two textures, when Init took them.
  ~NDefaultHUDMaterial() override;
  NDefaultHUDMaterial(const NDefaultHUDMaterial&) = delete;
  NDefaultHUDMaterial& operator=(const NDefaultHUDMaterial&) = delete;

  // Loads (or takes one more reference of) the effect, makes its technique
  // the default, and loads both textures. Once only: a second call does
  // nothing, so the references stay balanced.
  void Init();
  bool Initialised() const { return initialised; }

  // "elemTex", "modTex", "modColor", "xOffset", "yOffset",
  // "invHalfScreenWidth" and "invHalfScreenHeight" in game-screen pixels;
  // anything else goes to the deferred informant.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The screen variant's mapping for a game screen of width x height pixels.
  static float InvHalfWidthForScreen(int width) { return width > 0 ? 2.0f / float(width) : 2.0f; }
  static float InvHalfHeightForScreen(int height) { return height > 0 ? 2.0f / float(height) : 2.0f; }

  // Program string constants, never freed.
  const char* effectFileName = nullptr;
  NHashedString shaderName;
  NHashedString techniqueName;
  const char* elementTextureFileName = nullptr;
  NHashedString elementTextureName;
  const char* modulationTextureFileName = nullptr;
  NHashedString modulationTextureName;

 protected:
  // Sets the seven names of one member of the family.
  void SetNames(const char* effectFile, const char* shader, const char* elementFile, const char* elementName,
                const char* modulationFile = "mod_white.dds", const char* modulationName = "__Default_Mod");

 private:
  bool initialised = false;
};

class NDefaultHUDMaterial_Menu : public NDefaultHUDMaterial {
 public:
  // "invHalfScreenWidth", "invHalfScreenHeight", "xOffset" and "yOffset" in
  // menu space, with the menus' slide; the rest as the screen variant.
  // The menus' slide is narrowed by 4:3 / aspect on screens wider than 4:3
  // (it is a share of the 4:3 area), then the top menu may change it.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// Menu-variant members are made through here: constructed with their names,
// then initialised, in one step. The caller owns the result.
class NHUDMaterialFactory {
 public:
  template <typename T>
  static T* BuildHUDMaterial() {
    T* material = new T();
    material->Init();
    return material;
  }
};

// The family. Screen-variant members are constructed, then Init is called by
// their maker; menu variants come from BuildHUDMaterial.
class NDefaultFontMaterial : public NDefaultHUDMaterial {
 public:
  NDefaultFontMaterial();
};
class NDefaultMenuFontMaterial : public NDefaultHUDMaterial_Menu {
 public:
  NDefaultMenuFontMaterial();
};
class NXboxGlyphsMaterial : public NDefaultHUDMaterial {
 public:
  NXboxGlyphsMaterial();
};
class NXboxGlyphsMaterial_Menu : public NDefaultHUDMaterial_Menu {
 public:
  NXboxGlyphsMaterial_Menu();
};
class NPSGlyphsMaterial : public NDefaultHUDMaterial {
 public:
  NPSGlyphsMaterial();
};
class NPSGlyphsMaterial_Menu : public NDefaultHUDMaterial_Menu {
 public:
  NPSGlyphsMaterial_Menu();
};
class NGenGlyphsMaterial : public NDefaultHUDMaterial {
 public:
  NGenGlyphsMaterial();
};
class NGenGlyphsMaterial_Menu : public NDefaultHUDMaterial_Menu {
 public:
  NGenGlyphsMaterial_Menu();
};
class NUIGlyphsMaterial_Menu : public NDefaultHUDMaterial_Menu {
 public:
  NUIGlyphsMaterial_Menu();
};
