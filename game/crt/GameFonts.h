#pragma once
// The game's fonts and glyph sets: the in-game font (HUD and status texts)
// and the HUD's glyph set, which draw in the fixed 256 x 240 game screen;
// pixel-style copies of the engine's controller glyph sets for that font;
// the menu font and the demo watermark's font; their HUD materials and the
// menu underlay's material. VorlikGame::PreLoadEngineAssets makes them.

#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NHUDMaterial.h"

// ---- Fonts ----

// The fonts load their glyph mapping when the game makes them; the game font
// draws its inline images untinted.
class GameFont : public NFont {
 public:
  static constexpr const char* kMapping = "vor_game_font.uv";
};

class MenuFont : public NFont {
 public:
  static constexpr const char* kMapping = "vor_menu_font.uv";
};

// The watermark shares the menu font's mapping and sheet.
class DemoHashtagFont : public NFont {};

// ---- Glyph sets ----

// The HUD's icons ("hud" / "hud_glyphs") on "hud_glyphs.dds", an 8 x 8 grid
// of cells 0.125 a side; each glyph's size is in character cells.
class HUDGlyphs : public NGlyphSet {
 public:
  HUDGlyphs();

  struct Entry {
    const char* name;
    float left, top, width, height;
    float cellsWide, cellsHigh;
  };
  static const Entry kGlyphs[25];

  // Older names drawn as the glyph they became: a save from before the
  // throwing knife names its "Secondary" item "Boomerang".
  struct Alias {
    const char* name;
    const char* drawnAs;
  };
  static const Alias kAliases[1];
};

// ---- Materials ----

// What the five materials of the game screen share: positions in pixels of
// the fixed 256 x 240 HUD screen, whatever the window.
class VorlikScreenHUDMaterial : public NDefaultHUDMaterial {
 public:
  // invHalfScreenWidth: the game's inverse half HUD width (1/128);
  // invHalfScreenHeight 1/120; xOffset and yOffset 0; the rest as the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class GameFontMaterial : public VorlikScreenHUDMaterial {
 public:
  GameFontMaterial();
};
class HUDGlyphsMaterial_Screen : public VorlikScreenHUDMaterial {
 public:
  HUDGlyphsMaterial_Screen();
};
class XboxGlyphsMaterial_Screen : public VorlikScreenHUDMaterial {
 public:
  XboxGlyphsMaterial_Screen();
};
class PSGlyphsMaterial_Screen : public VorlikScreenHUDMaterial {
 public:
  PSGlyphsMaterial_Screen();
};
class GenGlyphsMaterial_Screen : public VorlikScreenHUDMaterial {
 public:
  GenGlyphsMaterial_Screen();
};
// The watermark: the engine's screen mapping.
class DemoHashtagFontMaterial : public NDefaultHUDMaterial {
 public:
  DemoHashtagFontMaterial();
};
// The menu font in menu space, tinted by its overlay.
class MenuFontMaterial : public NDefaultHUDMaterial_Menu {
 public:
  MenuFontMaterial();
};

// The game's panel behind menus.
class VorlikUnderlayMaterial : public NDefaultHUDMaterial_Menu {
 public:
  VorlikUnderlayMaterial();
  // OpacityColor: the menu manager's colour (white, the fading top menu's
  // opacity as alpha); TexSize 256; TexSplit 0.25; CenterScale 3.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};
