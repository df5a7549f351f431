// HUD materials: what they load and give back, and the mapping of screen
// pixels and of menu space they answer the effect with.
#include "engine/present2d/NHUDMaterial.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/NVideoModes.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/TestPaths.h"

using present_test::RecordingMapping;

namespace {

using present_test::H;

// The menus as the materials see them: a slide, and a top menu that may
// shift it.
class FakeMenus : public NMenuLayerInterface {
 public:
  // Registers itself as the menu layer for as long as it lives, so the materials reach it without
  // being handed a pointer. The destructor clears the registration again.
  FakeMenus() { SetInstance(this); }
  ~FakeMenus() override { SetInstance(nullptr); }
  float GetSlideOffset() override { return slide; }
  // Receives the offset worked out so far and adds to it, so the result shows whether the hook ran
  // after the slide and the centring.
  void OverrideXOffset(float& s) override { s += extraX; }
  void OverrideYOffset(float& t) override { t += extraY; }
  float slide = 0, extraX = 0, extraY = 0;
};

class HUDMaterialTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    // Gives the stream manager the folder the effects and textures are loaded from; Init needs it
    // to find its files.
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  }
  void TearDown() override {
    // Textures go before the stream manager, and both before the base class takes the renderer
    // down.
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // Puts the game into the state of a w x h screen, using the same calculation the program has for
  // it. The materials read these fields when asked, so this has to run before Ask.
  void Screen(int w, int h) {
    const NScreenState s = ComputeScreenState(w, h, 0, 0, 1);
    NBaseGame& g = scoped.game;
    g.screenWidth = s.screenWidth;
    g.screenHeight = s.screenHeight;
    g.screenAspect = s.screenAspect;
    g.invHalfScreenWidth = s.invHalfScreenWidth;
    g.invHalfScreenHeight = s.invHalfScreenHeight;
    g.xOffset = s.xOffset;
    g.yOffset = s.yOffset;
  }

  // Asks a material for one effect parameter by name and returns the number it wrote. A material
  // that doesn't answer to the name fails the check, so a 0 can't pass as an answer.
  static float Ask(NMaterial& m, const char* name) {
    RecordingMapping mapping(name);
    EXPECT_TRUE(m.SetParam(&mapping, gEmptyStr, &m)) << name;
    return mapping.floatValue;
  }

  static bool Shader(const char* name) { return NShaderMgr::GetInstance()->isLoaded(H(name)); }
  static bool Texture(const char* name) { return NTexMgr::GetInstance()->isLoaded(H(name)); }

  present_test::ScopedGame<> scoped;
};

}  // namespace

// Follows the shared effect and textures through two materials that both use them, checking that
// they stay loaded until the last user is gone.
TEST_F(HUDMaterialTest, InitTakesTheNamedEffectAndTexturesOnceAndTheDestructorGivesThemBack) {
  auto screen = std::make_unique<NDefaultFontMaterial>();
  // Constructing a material loads nothing; that is left to Init.
  EXPECT_FALSE(Shader("__Default_Font Shader"));
  screen->Init();
  // A second Init that took the resources again would leave one use too many, and they would still
  // be loaded after both resets at the end.
  screen->Init();  // once only
  // The factory returns a plain pointer to a material that is already initialised, and the caller
  // owns it.
  auto menu = std::unique_ptr<NDefaultMenuFontMaterial>(
      NHUDMaterialFactory::BuildHUDMaterial<NDefaultMenuFontMaterial>());
  EXPECT_TRUE(menu->Initialised());
  EXPECT_EQ(menu->techniqueName, H("HUD"));
  EXPECT_TRUE(Shader("__Default_Font Shader"));
  EXPECT_TRUE(Texture("__Default_Font_Tahoma_8"));
  EXPECT_TRUE(Texture("__Default_Mod"));

  // A member whose Init never ran takes nothing and so gives nothing back.
  { NDefaultFontMaterial never; }
  screen.reset();
  // The menu material still uses the same shader and texture, so destroying the first one must not
  // unload them.
  EXPECT_TRUE(Shader("__Default_Font Shader"));
  EXPECT_TRUE(Texture("__Default_Font_Tahoma_8"));
  menu.reset();
  EXPECT_FALSE(Shader("__Default_Font Shader"));
  EXPECT_FALSE(Texture("__Default_Font_Tahoma_8"));
  EXPECT_FALSE(Texture("__Default_Mod"));
}

// The names are in place after construction alone. No Init is called, so nothing is loaded and
// SetParam can answer from the names.
TEST_F(HUDMaterialTest, EveryMemberNamesItsSheet) {
  struct Case {
    std::unique_ptr<NDefaultHUDMaterial> m;
    const char* effect;
    const char* shader;
    const char* file;
    const char* texture;
  };
  Case cases[] = {
      {std::make_unique<NDefaultFontMaterial>(), "__TROV_Default_HUD.fxo", "__Default_Font Shader",
       "Font_Tahoma_8_256.dds", "__Default_Font_Tahoma_8"},
      {std::make_unique<NXboxGlyphsMaterial_Menu>(), "__TROV_Default_Glyph.fxo", "__Default_Glyph Shader",
       "xbox_dxt5.dds", "XBOX_BUTTONS_GLYPHS"},
      {std::make_unique<NPSGlyphsMaterial>(), "__TROV_Default_Glyph.fxo", "__Default_Glyph Shader",
       "ps_dxt5.dds", "PS_BUTTONS_GLYPHS"},
      {std::make_unique<NGenGlyphsMaterial_Menu>(), "__TROV_Default_Glyph.fxo", "__Default_Glyph Shader",
       "gen_dxt5.dds", "GEN_BUTTONS_GLYPHS"},
      {std::make_unique<NUIGlyphsMaterial_Menu>(), "__TROV_Default_Glyph.fxo", "__Default_Glyph Shader",
       "uiglyphs.dds", "UI_GLYPHS"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.texture);
    EXPECT_STREQ(c.m->effectFileName, c.effect);
    EXPECT_EQ(c.m->shaderName, H(c.shader));
    EXPECT_STREQ(c.m->elementTextureFileName, c.file);
    EXPECT_EQ(c.m->elementTextureName, H(c.texture));
    EXPECT_STREQ(c.m->modulationTextureFileName, "mod_white.dds");
    EXPECT_EQ(c.m->modulationTextureName, H("__Default_Mod"));
    // Three parameters the material answers to and one it doesn't. It returns false for the
    // unknown name instead of claiming it.
    RecordingMapping elem("elemTex"), mod("modTex"), colour("modColor"), other("Tint");
    for (RecordingMapping* p : {&elem, &mod, &colour}) EXPECT_TRUE(c.m->SetParam(p, gEmptyStr, c.m.get()));
    EXPECT_EQ(elem.textureValue, H(c.texture));
    EXPECT_EQ(mod.textureValue, H("__Default_Mod"));
    // The modulation colour is all ones in the checked components, so it leaves the picture as it
    // is.
    EXPECT_EQ(colour.vectorValue.x, 1.0f);
    EXPECT_EQ(colour.vectorValue.w, 1.0f);
    EXPECT_FALSE(c.m->SetParam(&other, gEmptyStr, c.m.get()));
  }
}

// The screen material maps real pixels and ignores the menus. The menu material maps a 1024 x 768
// space centred on the screen and moved by the slide.
TEST_F(HUDMaterialTest, ScreenAndMenuMappingsFollowTheScreenAndTheMenusSlide) {
  FakeMenus menus;
  NDefaultFontMaterial screen;
  NDefaultMenuFontMaterial menu;
  struct Case {
    const char* what;
    int w, h;
    float slide;
    float screenHalfW, screenHalfH, menuHalfW, menuHalfH, menuX, menuY;
  };
  // At 1920 x 1080 the 4:3 area is 1440 wide, leaving 240 on each side, which is 0.25 of the half
  // width of 960. The slide of 1 shrinks by 1440 / 1920 to 0.75. At 768 x 1024 the area is 576
  // high, leaving 224 of 512, or 0.4375, and the slide keeps its full 0.5.
  const Case kCases[] = {
      {"4:3: menu space is the screen", 1024, 768, 0, 2.0f / 1024, 2.0f / 768, 1.0f / 512, 1.0f / 384, 0, 0},
      {"16:9: centred 4:3, the slide narrowed", 1920, 1080, 1, 2.0f / 1920, 2.0f / 1080, 1.0f / 682.6667f,
       1.0f / 384, 0.25f + 0.75f, 0},
      {"on its side: the slide stays", 768, 1024, 0.5f, 2.0f / 768, 2.0f / 1024, 1.0f / 512, 0.75f / 512,
       0.5f, 0.4375f},
      {"exactly 4:3: the slide is not narrowed", 1024, 768, 0.5f, 2.0f / 1024, 2.0f / 768, 1.0f / 512,
       1.0f / 384, 0.5f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Screen(c.w, c.h);
    // The slide is set on the fake and read back when an offset is asked for, so one material
    // object serves all cases.
    menus.slide = c.slide;
    EXPECT_FLOAT_EQ(Ask(screen, "invHalfScreenWidth"), c.screenHalfW);
    EXPECT_FLOAT_EQ(Ask(screen, "invHalfScreenHeight"), c.screenHalfH);
    EXPECT_FLOAT_EQ(Ask(screen, "xOffset"), 0);
    EXPECT_FLOAT_EQ(Ask(screen, "yOffset"), 0);
    EXPECT_FLOAT_EQ(Ask(menu, "invHalfScreenWidth"), c.menuHalfW);
    EXPECT_FLOAT_EQ(Ask(menu, "invHalfScreenHeight"), c.menuHalfH);
    EXPECT_FLOAT_EQ(Ask(menu, "xOffset"), c.menuX);
    EXPECT_FLOAT_EQ(Ask(menu, "yOffset"), c.menuY);
  }
  // The top menu has the last word on both offsets.
  Screen(1024, 768);
  // At 4:3 without a slide both offsets are 0, so the values below come from the top menu's hooks
  // alone.
  menus.slide = 0;
  menus.extraX = 0.125f;
  menus.extraY = -0.25f;
  EXPECT_FLOAT_EQ(Ask(menu, "xOffset"), 0.125f);
  EXPECT_FLOAT_EQ(Ask(menu, "yOffset"), -0.25f);
}
