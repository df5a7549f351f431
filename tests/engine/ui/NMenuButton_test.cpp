// Menu widgets: their layout from the measured text, their scale, and the
// background quad they place; and the underlays around them.
#include "engine/ui/NMenuButton.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/renderer/NShaderMgr.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/ui/MenuTestSupport.h"

namespace menu_button_test {

using namespace menu_test;
using present_test::RecordingMapping;

class MenuButtonTest : public MenuTest {};

TEST_F(MenuButtonTest, ThePinDecidesWhereTheMeasuredBoxLies) {
  struct Case {
    EPinLocation pin;
    float left, top;
  };
  // "abcde" is 40 x 16; pinned at (100.5, 200.5).
  const Case kCases[] = {{Pin_Center, 80, 192},      {Pin_TopLeft, 100, 200},     {Pin_TopCenter, 80, 200},
                         {Pin_TopRight, 60, 200},    {Pin_MiddleLeft, 100, 192},  {Pin_MiddleRight, 60, 192},
                         {Pin_BottomLeft, 100, 184}, {Pin_BottomCenter, 80, 184}, {Pin_BottomRight, 60, 184},
                         {EPinLocation(42), 80, 192}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.pin));
    std::unique_ptr<NMenuButton> b(MakeButton(font.get(), "abcde", 100.5f, 200.5f, c.pin));
    EXPECT_EQ(b->Bounds.left, c.left);
    EXPECT_EQ(b->Bounds.top, c.top);
    EXPECT_EQ(b->Bounds.width, 40.0f);
    EXPECT_EQ(b->Bounds.height, 16.0f);
  }
  // New text keeps a centred widget centred.
  std::unique_ptr<NMenuButton> b(MakeButton(font.get(), "ab", 512, 384));
  b->SetText(NString("abcdef"));
  EXPECT_EQ(b->Bounds.left, 488.0f);
  EXPECT_TRUE(b->MouseOver(NVec2(536, 392)));  // edges count
  EXPECT_FALSE(b->MouseOver(NVec2(536.5f, 392)));
}

TEST_F(MenuButtonTest, ScaleIsNormalisedToTheFontHeight) {
  auto tall = MakeFont(28);
  std::unique_ptr<NMenuButton> b(new NMenuButton());
  b->SetFont(tall.get());
  b->SetScale(1);
  EXPECT_FLOAT_EQ(b->Scale, 2.0f);
  b->SetText(NString("x"));
  EXPECT_FLOAT_EQ(b->Bounds.height, 56.0f);

  // Without a font, or with one that has no line height, the scale is
  // taken as given and nothing is measured or drawn.
  auto flat = MakeFont(0);
  std::unique_ptr<NMenuButton> c(new NMenuButton());
  c->SetScale(3);
  EXPECT_FLOAT_EQ(c->Scale, 3.0f);
  c->SetFont(flat.get());
  c->SetScale(0.5f);
  EXPECT_FLOAT_EQ(c->Scale, 0.5f);
  std::unique_ptr<NMenuButton> none(new NMenuButton());
  none->SetText(NString("hello"));
  EXPECT_EQ(none->Bounds.width, 0.0f);
  none->Draw(NColor8(255, 255, 255, 255), NColor8(), false);
  EXPECT_FALSE(none->MouseOver(NVec2(1, 1)));
}

TEST_F(MenuButtonTest, AWrappedLabelCentresEachOfItsLinesInItsBox) {
  // Lines of at most 100 (8 a character): "abc defghi" (80) and "jk" moved
  // on; after the text's own break "lm", then "nopqrstuvwxyz" (104), too
  // wide for any line, cut into "nopqrstuvwxy" (96) and "z".
  std::unique_ptr<NMenuWrappedLabel> label(new NMenuWrappedLabel(100));
  label->Font = font.get();
  label->SetText(NString::ResolveEscapeChars(NString("abc defghi jk\\nlm nopqrstuvwxyz")));
  label->SetLocation(Pin_Center, 512, 300);
  struct Line {
    const char* text;
    float x;  // the box's left plus half the room the line leaves
  };
  const Line kLines[] = {{"abc defghi", 472}, {"jk", 504}, {"lm", 504}, {"nopqrstuvwxy", 464}, {"z", 508}};
  // The widest line (96) by five lines of 16, centred on (512, 300).
  EXPECT_EQ(label->Bounds.left, 464.0f);
  EXPECT_EQ(label->Bounds.top, 260.0f);
  EXPECT_EQ(label->Bounds.width, 96.0f);
  EXPECT_EQ(label->Bounds.height, 80.0f);

  label->Draw(NColor8(255, 255, 255, 255), NColor8(), false);
  // Each line queues its shadow, 2 right and down, then itself.
  ASSERT_EQ(font->queue.size(), 2 * std::size(kLines));
  for (unsigned i = 0; i < std::size(kLines); ++i) {
    SCOPED_TRACE(kLines[i].text);
    const NFont::QueuedString& shadow = font->queue[2 * i];
    const NFont::QueuedString& text = font->queue[2 * i + 1];
    EXPECT_EQ(std::string(text.text, size_t(text.length)), kLines[i].text);
    EXPECT_EQ(text.x, kLines[i].x);
    EXPECT_EQ(text.y, 260.0f + 16 * float(i));
    EXPECT_EQ(shadow.x, text.x + 2);
    EXPECT_EQ(shadow.y, text.y + 2);
  }
}

TEST_F(MenuButtonTest, TheBackgroundGlowsAroundTheBoxInTheStateColour) {
  NGameMenu menu;
  NMenuButton* b = MakeButton(font.get(), "abcde", 100, 200, Pin_TopLeft);  // 40 x 16
  menu.AddButton(b);
  menu.Select(0);
  RecordingMapping wvp("wvpMat"), tex("elemTex"), colour("SelectionColor");
  for (RecordingMapping* m : {&wvp, &tex, &colour}) EXPECT_TRUE(b->SetParam(m, gEmptyStr, b));
  // The box widened by a quarter of its 16-unit line on each side: 48 x 16
  // from (96, 200).
  present_test::ExpectMatrixNear(
      wvp.matrixValue, CreateScaleMatrix(NVec3(48, 16, 0)) * CreateTranslationMatrix(NVec3(96, 200, 0)));
  EXPECT_EQ(tex.textureValue, NHashedString("MENU_QUAD_TEXTURE"));
  EXPECT_EQ(colour.vectorValue.x, 1.0f);
  b->Enabled = false;
  EXPECT_TRUE(b->SetParam(&colour, gEmptyStr, b));
  EXPECT_FLOAT_EQ(colour.vectorValue.x, 64.0f / 255.0f);
  // The instance asks the widget first.
  EXPECT_EQ(b->Background->GetDeferredSPI(), b);
  EXPECT_FALSE(b->Background->visible);
}

TEST_F(MenuButtonTest, TheGlowKeepsALinesQuarterFromTheTextHoweverWideOrHigh) {
  struct Case {
    const char* text;
    NMenuButton* (*make)();
    float left, top, width, height;  // the quad, in menu units
  };
  // 8 units a character and 16 a line, pinned at the top left of (100, 200).
  const Case kCases[] = {
      // Sixty characters: 480 wide, the glow 4 units past each end.
      {"012345678901234567890123456789012345678901234567890123456789", [] { return new NMenuButton(); }, 96,
       200, 488, 16},
      // Three lines: a line's quarter on each side, not the box's.
      {"ab\\ncd\\nef", [] { return new NMenuButton(); }, 96, 200, 24, 48},
      // Blanks alone (a description waiting for its row) glow nowhere.
      {" \\n \\n ", [] { return new NMenuButton(); }, 0, 0, 0, 0},
      {"", [] { return static_cast<NMenuButton*>(new NMenuLabel()); }, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NGameMenu menu;
    NMenuButton* b = c.make();
    b->Font = font.get();
    b->SetText(NString::ResolveEscapeChars(NString(c.text)));
    b->SetLocation(Pin_TopLeft, 100, 200);
    menu.AddButton(b);
    RecordingMapping wvp("wvpMat");
    ASSERT_TRUE(b->SetParam(&wvp, gEmptyStr, b));
    const float* m = wvp.matrixValue.m;
    EXPECT_FLOAT_EQ(m[0], c.width);
    EXPECT_FLOAT_EQ(m[5], c.height);
    if (c.width > 0) {
      EXPECT_FLOAT_EQ(m[12], c.left);
      EXPECT_FLOAT_EQ(m[13], c.top);
    }
  }
}

TEST_F(MenuButtonTest, AllWidgetsShareOneBackgroundQuadAndAllUnderlaysAnother) {
  EXPECT_EQ(NMenuUnitQuad::Backgrounds.Users(), 0);
  {
    NMenuButton a, b;
    NMenuUnderlay u;
    EXPECT_EQ(NMenuUnitQuad::Backgrounds.Users(), 2);
    EXPECT_EQ(NMenuUnitQuad::Underlays.Users(), 1);
    EXPECT_EQ(a.Background->GetTemplate(), b.Background->GetTemplate());
    EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Default_Menu_Quad Shader")));
    EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Default_Menu_Underlay Shader")));
  }
  EXPECT_EQ(NMenuUnitQuad::Backgrounds.Users(), 0);
  EXPECT_EQ(NMenuUnitQuad::Underlays.Users(), 0);
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Default_Menu_Quad Shader")));
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(NHashedString("__Default_Menu_Underlay Shader")));
}

TEST_F(MenuButtonTest, AnUnderlayEnclosesTheWidgetsWithAMargin) {
  NGameMenu menu;
  // One widget 200 x 40 centred at (512, 300).
  auto wide = MakeFont(40);
  wide->glyphMap.clear();
  wide->glyphMap.insert(NFontMapping{0, 0, 0, 0, 200, 0, 0}, uint16_t('W'));
  menu.AddButton(MakeButton(wide.get(), "W", 512, 300));
  NMenuUnderlay* u = menu.AddEncompassingUnderlay(NVec2(80, 64));
  EXPECT_EQ(u->Bounds.width, 360.0f);
  EXPECT_EQ(u->Bounds.height, 168.0f);
  EXPECT_EQ(u->Bounds.left, 332.0f);
  EXPECT_EQ(u->Bounds.top, 216.0f);
  RecordingMapping aspect("AspectRatio"), corner("CornerScale"), wvp("wvpMat"), tex("elemTex");
  for (RecordingMapping* m : {&aspect, &corner, &wvp, &tex}) EXPECT_TRUE(u->SetParam(m, gEmptyStr, u));
  EXPECT_NEAR(aspect.floatValue, 2.14286f, 1e-5f);
  EXPECT_NEAR(corner.floatValue, 0.19048f, 1e-5f);
  present_test::ExpectMatrixNear(
      wvp.matrixValue, CreateScaleMatrix(NVec3(360, 168, 0)) * CreateTranslationMatrix(NVec3(332, 216, 0)));
  EXPECT_EQ(tex.textureValue, NHashedString("MENU_UNDERLAY_TEXTURE"));

  // Around nothing the box stays inverted: centred at the origin.
  NUtilVector<NMenuButton*> none;
  NMenuUnderlay* empty = menu.AddEncompassingUnderlay(none, NVec2(80, 64));
  EXPECT_EQ(empty->Location.x, 0.0f);
  EXPECT_EQ(empty->Bounds.width, 160.0f - 20000.0f);
  EXPECT_EQ(menu.Underlays.size(), 2u);
  // A panel without height answers no shape instead of dividing by zero.
  empty->SetDimensions(10, 0);
  EXPECT_TRUE(empty->SetParam(&aspect, gEmptyStr, empty));
  EXPECT_EQ(aspect.floatValue, 0.0f);
}

TEST_F(MenuButtonTest, MenuQuadMaterialsFadeWithTheMenus) {
  std::unique_ptr<NMenuQuadMaterial> quad(NHUDMaterialFactory::BuildHUDMaterial<NMenuQuadMaterial>());
  std::unique_ptr<NMenuUnderlayMaterial> panel(
      NHUDMaterialFactory::BuildHUDMaterial<NMenuUnderlayMaterial>());
  Mgr()->Color = NColor8(255, 255, 255, 51);
  RecordingMapping opacity("OpacityColor"), size("TexSize"), split("TexSplit"), centre("CenterScale"),
      tex("elemTex"), mod("modTex"), white("modColor");
  EXPECT_TRUE(quad->SetParam(&opacity, gEmptyStr, quad.get()));
  EXPECT_FLOAT_EQ(opacity.vectorValue.w, 0.2f);
  EXPECT_TRUE(quad->SetParam(&tex, gEmptyStr, quad.get()));
  EXPECT_EQ(tex.textureValue, NHashedString("MENU_QUAD_TEXTURE"));
  EXPECT_FALSE(quad->SetParam(&size, gEmptyStr, quad.get()));
  for (RecordingMapping* m : {&opacity, &size, &split, &centre, &tex, &mod, &white})
    EXPECT_TRUE(panel->SetParam(m, gEmptyStr, panel.get()));
  EXPECT_FLOAT_EQ(opacity.vectorValue.w, 0.2f);
  EXPECT_EQ(size.floatValue, 64.0f);
  EXPECT_EQ(split.floatValue, 0.25f);
  EXPECT_EQ(centre.floatValue, 3.0f);
  EXPECT_EQ(tex.textureValue, NHashedString("MENU_UNDERLAY_TEXTURE"));
  EXPECT_EQ(mod.textureValue, NHashedString("__Default_Mod"));
  EXPECT_EQ(white.vectorValue.w, 1.0f);
}

}  // namespace menu_button_test
