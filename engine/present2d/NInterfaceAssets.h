#pragma once
// The engine's interface assets, made with the frame's engine assets and
// released with them: the glyph sets (the controller families "xbox", "ps"
// and "gen" once each for the HUD, the menus and the console, and the "ui"
// pieces for the menus), filed with the glyph-set manager; the three default
// fonts (HUD, menu, console), handed to the game object; and the console
// backdrop, hidden until the console shows it. Each renderable owns its
// material. Also fills the entries through which the frame and the entity
// framework reach fonts and glyph-set overrides.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NPresentationInterface.h"

class NConsoleBackdrop;
class NFont;
class NGlyphSet;
class NMaterial;
class NSeamReport;

class NInterfaceAssets {
 public:
  // Fills the settings' glyph-override entries and puts the glyph-set
  // manager at its place in the ordered shut-down. Release undoes it.
  static void Install();
  static void Release();

  // Makes the assets on the renderer's render groups (releasing any held):
  // the glyph sets first, then the fonts and the console backdrop, which the
  // frame makes at two moments of its start-up.
  static void Load();
  static void LoadGlyphSets();
  static void LoadFonts();
  static void Unload();
  static void UnloadGlyphSets();
  static void UnloadFonts();

  // The glyph set of a controller family ("xbox", "ps", "gen") with its
  // glyphs; the menus folder, which knows the button layouts, fills it.
  // While null the controller sets are not made.
  static NGlyphSet* (*NewControllerGlyphs)(NHashedString family);
  // Adds the entry to the report, filled or not.
  static void ListSlots(NSeamReport& report);

  // The renderables made by Load, each with the material it owns.
  struct Owned {
    NGlyphSet* set = nullptr;
    NFont* font = nullptr;
    NMaterial* material = nullptr;
  };
  static NUtilVector<Owned> Assets;
  static NConsoleBackdrop* ConsoleBackdrop;

 private:
  // Deletes the fonts (or else the glyph sets) of Assets with their materials.
  static void DeleteOwned(bool fonts);
};

// The text half of the entity framework's presentation seam: legacy measuring
// and shadowed drawing with a font. The folder's presentation derives from it.
class NInterfacePresentation : public NPresentationInterface {
 public:
  int GetLineHeight(NFont* font) override;
  void MeasureText_Legacy(NFont* font, char const* text, int length, float& width, float& height,
                          float scaleX, float scaleY, float wrapWidth, float boxHeight, float lineSpacing,
                          bool insertBreaks) override;
  void DrawShadowedText_Legacy(NFont* font, char const* text, int length, float x, float y, float scaleX,
                               float scaleY, NColor8 colour, NColor8 colour2, bool useColour2,
                               float wrapWidth, float boxHeight, float lineSpacing, float shadowX,
                               float shadowY) override;
};
