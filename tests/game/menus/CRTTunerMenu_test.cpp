// The tuner pages: every row bound to its variable with its formats, curve
// and place; the live write of a slider; notch snapping on a step; the
// screen-shaped pixel notch; navigation past disabled rows; and a row with
// nothing to write shown disabled instead of writing NaN or making a
// setting.
#include "game/menus/CRTTunerMenu.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/NMenuSlider.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using TunerTest = GameMenuTest;

// The values 0 to 4 index pages, rowsOf and kCounts in EveryRowIsBoundAsItsTableSays, and a loop
// there casts plain integers back to Page. A new or moved page must change those arrays too.
enum Page { Shape, Color, Lighting, Post, Camera };

// Builds a page with its buttons but does not open it, so a test can inspect it without the menu
// manager. The caller owns the result.
std::unique_ptr<CRTTunerMenu> MakePage(Page page) {
  std::unique_ptr<CRTTunerMenu> menu;
  switch (page) {
    case Shape: menu = std::make_unique<CRTTunerMenu_Shape>(); break;
    case Color: menu = std::make_unique<CRTTunerMenu_Color>(); break;
    case Lighting: menu = std::make_unique<CRTTunerMenu_Lighting>(); break;
    case Post: menu = std::make_unique<CRTTunerMenu_Post>(); break;
    case Camera: menu = std::make_unique<CRTTunerMenu_Camera>(); break;
  }
  menu->SetUpButtons();
  return menu;
}

// Gives up ownership because Open is handed a raw pointer. Tests that use this do not delete the
// page themselves.
CRTTunerMenu* OpenPage(Page page) { return MakePage(page).release(); }

// Here t is a place on the knob's travel from 0 to 1, not a value of the variable. The tolerance
// absorbs rounding from the divisions and powers that produce such places.
bool HasNotch(const NMenuSlider* s, float t) {
  for (float n : s->Notches)
    if (std::fabs(n - t) < 1e-4f) return true;
  return false;
}

// One expected slider. The shown format makes the label on screen and the written one the value
// that goes to the setting, so the two may differ in precision. With travel t the value is min +
// t^exponent x (max - min).
struct Row {
  Page page;
  const char* label;
  const char* section;  // null: the headerless section
  const char* key;
  float min, max, def;
  const char* shown;
  const char* written;
  float exponent;
};

// Rows of one page must stand in the order the page builds them, since the test pairs the nth row
// listed for a page with RowSlider(n). The label also names the strings and can differ from the
// key: BloomMip writes BloomBufferScale.
const Row kRows[] = {
    {Shape, "FOV", nullptr, "FOV", 0.05f, 60, 15, "%.2f", "%.2f", 1},
    {Shape, "Overscan", "CRT", "Overscan", 0.8f, 2, 0.98f, "%.3f", "%.3f", 1},
    {Shape, "Barrel", "CRT", "Barrel", -0.5f, 2, -0.07f, "%.2f", "%.2f", 1},
    {Shape, "PixelAspectRatio", "CRT", "PixelAspectRatio", 0.5f, 2, 1.1428572f, "%.2f", "%.6f", 1},
    {Shape, "PixelSharpness", "CRT", "PixelSharpness", 0, 1, 0.3f, "%.2f", "%.2f", 1},
    {Color, "ScanOpacity", "CRT", "ScanOpacity", 0, 2, 1, "%.2f", "%.2f", 1},
    {Color, "ScanBright", "CRT", "ScanBright", 0, 1, 0.45f, "%.2f", "%.2f", 1},
    {Color, "NTSC", "CRT", "NTSC", 0, 1, 0.26f, "%.2f", "%.2f", 1},
    {Color, "NTSCBlend", "CRT", "NTSCBlend", 0, 1, 1, "%.2f", "%.2f", 1},
    {Color, "Sharp", "CRT", "Sharp", 0, 2, 0.33f, "%.2f", "%.2f", 1},
    {Color, "Pers", "CRT", "Pers", 0, 1, 0.6f, "%.2f", "%.2f", 1},
    {Color, "Bleed", "CRT", "Bleed", 0, 2, 0.5f, "%.2f", "%.2f", 1},
    {Color, "NTSCLUTBlend", "CRT", "NTSCLUTBlend", 0, 1, 0.8f, "%.2f", "%.2f", 1},
    {Color, "Tint", "NTSC", "Tint", 4.6831856f, 5.6831856f, 5.1831856f, "%.2f", "%.2f", 1},
    {Color, "IScalar", "NTSC", "IScalar", 0.25f, 4, 1.75f, "%.2f", "%.2f", 1},
    {Color, "QScalar", "NTSC", "QScalar", 0.25f, 4, 1, "%.2f", "%.2f", 1},
    {Color, "Sat", "CRT", "Sat", 0, 4, 1.35f, "%.2f", "%.2f", 1},
    {Lighting, "LightPosX", "Lighting", "LightPosX", -20, 20, 5, "%.2f", "%.2f", 1},
    {Lighting, "LightPosY", "Lighting", "LightPosY", -20, 20, -10, "%.2f", "%.2f", 1},
    {Lighting, "DiffuseLight", "Lighting", "DiffuseLight", 0, 2, 0.5f, "%.2f", "%.2f", 1},
    {Lighting, "SpecularLight", "Lighting", "SpecularLight", 0, 5, 0.35f, "%.2f", "%.2f", 1},
    {Lighting, "SpecularPower", "Lighting", "SpecularPower", 5, 200, 50, "%.2f", "%.2f", 1},
    {Lighting, "FresnelLight", "Lighting", "FresnelLight", 0, 10, 1, "%.2f", "%.2f", 1},
    {Lighting, "BorderBrightness", "Lighting", "BorderBrightness", 0, 2, 0.06f, "%.2f", "%.2f", 1},
    {Lighting, "Dim", "CRT", "Dim", 0, 2, 0.5f, "%.2f", "%.2f", 1},
    {Lighting, "Refl", "CRT", "Refl", 0, 2, 0.45f, "%.2f", "%.2f", 1},
    {Lighting, "ReflBlur", "CRT", "ReflBlur", 0, 0.05f, 0.01f, "%.3f", "%.4f", 1},
    {Lighting, "ReflBlurInnerAmt", "CRT", "ReflBlurInnerAmt", 0, 1, 0.2f, "%.2f", "%.2f", 1},
    {Lighting, "ReflBlurInnerDir", "CRT", "ReflBlurInnerDir", 0, 1, 0, "%.2f", "%.2f", 1},
    {Post, "Bloom", "CRT", "Bloom", 0, 4, 0.25f, "%.2f", "%.2f", 1},
    {Post, "BloomPower", "CRT", "BloomPower", 0.5f, 4, 1, "%.2f", "%.2f", 1},
    {Post, "BloomMip", "CRT", "BloomBufferScale", 0.03125f, 0.25f, 0.0625f, "%.3f", "%.6f", 2},
    {Post, "BloomDown", "CRT", "BloomDown", 0, 0.25f, 0.025f, "%.3f", "%.3f", 2},
    {Post, "BloomUp", "CRT", "BloomUp", 0, 0.25f, 0.025f, "%.3f", "%.3f", 2},
    {Camera, "FilmicFOV", "CRT", "FilmicFOV", 0.05f, 60, 24, "%.2f", "%.2f", 1},
    {Camera, "ChrAbbSpread", "CRT", "ChrAbbSpread", 0, 0.2f, 0.01f, "%.3f", "%.3f", 1},
    {Camera, "ChrAbbColor", "CRT", "ChrAbbColor", 0, 1, 1, "%.2f", "%.2f", 1},
    {Camera, "ShakyCam", "CRT", "ShakyCam", 0, 4, 0.25f, "%.2f", "%.2f", 1},
    {Camera, "ShakyCamRoll", "CRT", "ShakyCamRoll", 0, 4, 0.25f, "%.2f", "%.2f", 1},
    {Camera, "ShakyCamFOV", "CRT", "ShakyCamFOV", 0, 4, 0.125f, "%.2f", "%.2f", 1},
    {Camera, "ShakyCamPower", "CRT", "ShakyCamPower", 0.5f, 4, 2, "%.2f", "%.2f", 1},
    {Camera, "ShakyCamSpeed", "CRT", "ShakyCamSpeed", 0, 4, 0.75f, "%.2f", "%.2f", 1},
    {Camera, "GrainIntensity", "CRT", "GrainIntensity", 0, 1, 0.15f, "%.2f", "%.2f", 1},
    {Camera, "CameraEffects", "CRT", "CameraEffects", 0, 1, 1, "%.2f", "%.2f", 1},
};

TEST_F(TunerTest, EveryRowIsBoundAsItsTableSays) {
  // Some rows are disabled while Sim is off, so it is set before the pages are built. Otherwise
  // the Enabled check below would fail for them.
  Preset("CRT", "Sim", true);
  std::unique_ptr<CRTTunerMenu> pages[5];
  unsigned rowsOf[5] = {};
  for (int p = 0; p < 5; ++p) pages[p] = MakePage(Page(p));
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.label);
    CRTTunerMenu& page = *pages[r.page];
    // Counts the rows seen for each page. The number before the increment is the row's index, and
    // the final count is compared with kCounts.
    const unsigned k = rowsOf[r.page]++;
    NConfigSlider* s = page.RowSlider(k);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Section, r.section ? H(r.section) : gNullStr);
    EXPECT_EQ(s->Key, H(r.key));
    EXPECT_EQ(Text(s->PresentationFormat), r.shown);
    EXPECT_EQ(Text(s->CommitFormat), r.written);
    EXPECT_EQ(s->CurveExponent, r.exponent);
    EXPECT_FLOAT_EQ(s->Min, r.min);
    EXPECT_FLOAT_EQ(s->Max, r.max);
    // The default must be a notch, so its value is turned back into travel by undoing the curve.
    // For BloomMip, (0.0625 - 0.03125) / 0.21875 is about 0.143, and its square root puts the
    // notch near 0.378.
    EXPECT_TRUE(HasNotch(s, std::pow((r.def - r.min) / (r.max - r.min), 1.0f / r.exponent)));
    EXPECT_EQ(s->Location, NVec2(160, 64 + 28.0f * float(k)));
    EXPECT_EQ(Text(s->NameText), GameString("CRTTunerMenu", r.label));
    EXPECT_EQ(Text(s->HintText), GameString("CRTTunerMenu", (std::string(r.label) + "Desc").c_str()));
    EXPECT_TRUE(s->Enabled);
  }
  const unsigned kCounts[5] = {5, 12, 12, 5, 10};
  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(rowsOf[p], kCounts[p]);
    // Two fixed buttons come first, then three widgets for each row, so the five rows of Shape
    // give 17 buttons.
    EXPECT_EQ(pages[p]->Buttons.size(), 2 + 3 * kCounts[p]);
    EXPECT_EQ(pages[p]->Buttons[0]->Pin, Pin_TopLeft);
    EXPECT_EQ(pages[p]->Buttons[0]->Location, NVec2(64, 656));
    EXPECT_EQ(pages[p]->Buttons[1]->Pin, Pin_TopRight);
    EXPECT_FALSE(pages[p]->Buttons[1]->Selectable());
    ASSERT_EQ(pages[p]->Underlays.size(), 1u);
    EXPECT_GE(pages[p]->Underlays[0]->Bounds.width, 960.0f);
    // Starts at 1 so that the 0 checked below can only come from the override.
    float opacity = 1;
    pages[p]->OverrideBackdropOpacity(opacity);
    EXPECT_EQ(opacity, 0.0f);
  }
}

TEST_F(TunerTest, BloomMipAtHalfTravelWritesSixDecimalsAndShowsThree) {
  Open(OpenPage(Post));
  // Index 2 is BloomMip, the third Post row in kRows.
  NConfigSlider* s = static_cast<CRTTunerMenu*>(Mgr()->TopMenu())->RowSlider(2);
  // The middle of the bar is the middle of the knob's travel: t = 0.5.
  s->SetDragPos(s->Bounds.left + s->Bounds.width * 0.5f);
  // 0.03125 + 0.5^2 x 0.21875 = 0.0859375.
  EXPECT_EQ(Text(s->ValueLabel), "0.086");
  EXPECT_EQ(Float("CRT", "BloomBufferScale"), 0.085938f);
  EXPECT_EQ(CallCount("BloomBufferScale"), 1);
}

TEST_F(TunerTest, AStepDownSnapsOntoANotchAheadButNotBackPastIt) {
  // With Sim off the Overscan row would be disabled and could not be stepped.
  Preset("CRT", "Sim", true);
  Preset("CRT", "Overscan", 1.01f);
  Open(OpenPage(Shape));
  NGameMenu* page = Mgr()->TopMenu();
  NConfigSlider* s = static_cast<CRTTunerMenu*>(page)->RowSlider(1);
  EXPECT_EQ(Text(s->ValueLabel), "1.010");
  // Button 7 is the slider of row 1, Overscan, by 4 + 3 x 1.
  page->Select(7);
  Send(MenuMsg_Left);
  EXPECT_EQ(Text(s->ValueLabel), "0.980");
  EXPECT_EQ(Float("CRT", "Overscan"), 0.98f);
  Send(MenuMsg_Left);
  // The knob now starts on the notch at 0.98. A snap that also caught the notch being left would
  // hold it there, so the value must be clearly lower.
  EXPECT_LT(Float("CRT", "Overscan"), 0.975f);
  EXPECT_NE(Text(s->ValueLabel), "0.980");
}

TEST_F(TunerTest, ThePixelShapeNotchFollowsTheScreen) {
  struct Case {
    int width, height;
    float notch;  // (w / h) / (16 / 15)
  };
  const Case kCases[] = {{1920, 1080, 5.0f / 3.0f}, {1024, 768, 1.25f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    // The notch is worked out when the page is built, so the screen size is set first and each
    // case makes a new page.
    vgame.screenWidth = c.width;
    vgame.screenHeight = c.height;
    std::unique_ptr<CRTTunerMenu> page = MakePage(Shape);
    NConfigSlider* par = page->RowSlider(3);
    // PixelAspectRatio runs from 0.5 to 2, so a value v lies at (v - 0.5) / 1.5. The 1920 by 1080
    // notch of 1.667 lands at 0.778, and the 1024 by 768 notch of 1.25 at 0.5.
    EXPECT_TRUE(HasNotch(par, (c.notch - 0.5f) / 1.5f));
    EXPECT_TRUE(HasNotch(par, (1.0f - 0.5f) / 1.5f));
    EXPECT_TRUE(HasNotch(page->RowSlider(2), 0.5f / 2.5f));  // Barrel at 0
  }
  std::unique_ptr<CRTTunerMenu> color = MakePage(Color);
  EXPECT_TRUE(HasNotch(color->RowSlider(11), 0.25f));  // Sat at 1
}

TEST_F(TunerTest, NavigationSkipsDisabledRowsAndWraps) {
  // With Sim off the sliders at buttons 4, 7 and 10 are disabled, so Down from Back at 0 goes
  // straight to 13, then 16, then wraps to 0. With Sim on, 4 is the first stop.
  struct Case {
    bool sim;
    EMenuMessage message;
    int from, to;
  };
  // Row k's slider is button 4 + 3k.
  const Case kCases[] = {{false, MenuMsg_Down, 0, 13}, {false, MenuMsg_Down, 13, 16}, {false, MenuMsg_Down, 16, 0},
                         {false, MenuMsg_Up, 0, 16},   {false, MenuMsg_Up, 13, 0},    {true, MenuMsg_Down, 0, 4},
                         {true, MenuMsg_Down, 4, 7},   {true, MenuMsg_Up, 4, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.sim ? " sim" : ""));
    Preset("CRT", "Sim", c.sim);
    Open(OpenPage(Shape));
    NGameMenu* page = Mgr()->TopMenu();
    EXPECT_EQ(page->SelectedIndex, 0);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(static_cast<CRTTunerMenu*>(page)->RowSlider(k)->Enabled, c.sim);
    page->Select(c.from);
    Send(c.message);
    EXPECT_EQ(page->SelectedIndex, c.to);
    // Closes the page so the next case opens onto an empty manager, with Sim set anew before its
    // page is built.
    Send(MenuMsg_Cancel);
    ASSERT_TRUE(Mgr()->Empty());
  }
}

TEST_F(TunerTest, AcceptOnARowChangesNothingAndBackOrCancelClose) {
  Open(OpenPage(Color));
  NGameMenu* page = Mgr()->TopMenu();
  const float tint = Float("NTSC", "Tint");
  // Tint is row 8 of the Color page, so its slider is button 28.
  page->Select(4 + 3 * 8);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Mgr()->TopMenu(), page);
  EXPECT_EQ(Float("NTSC", "Tint"), tint);
  // Each movement of the knob rebuilds the colour table.
  Send(MenuMsg_Right);
  Send(MenuMsg_Right);
  EXPECT_EQ(CallCount("Tint"), 2);
  EXPECT_GT(Float("NTSC", "Tint"), tint);
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
  Open(OpenPage(Color));
  // A newly opened page has Back selected at index 0, so Accept closes it without any Select.
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
}

// A page over rows of its own, for the rows no shipped page has.
class OddPage : public CRTTunerMenu {
 public:
  void SetUpButtons() override {
    // Ghost names a variable that does not exist, Flat gets an empty range from the test, and
    // Switch is a bool rather than a number. The array is static so the rows stay valid after this
    // call returns.
    static const CRTTunerRow kOdd[] = {{"Ghost", "CRT", "NoSuchTuning", 1, "%.2f", "%.2f"},
                                       {"Flat", "CRT", "Overscan", 1, "%.3f", "%.3f"},
                                       {"Switch", "CRT", "Sim", 1, "%.2f", "%.2f"}};
    // The count is written by hand and must match the length of kOdd.
    BuildPage(CRTTunerRows{kOdd, 3});
  }
};

TEST_F(TunerTest, ARowWithNothingToWriteIsDisabledAndMakesNoSetting) {
  // Overscan without a range: min equals max.
  Config()->InstrumentForSlider(H("CRT"), H("Overscan"), 0.02f, 1, 1);
  Preset("CRT", "Overscan", 1.0f);
  auto* page = new OddPage();
  page->SetUpButtons();
  Open(page);
  for (unsigned k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    NConfigSlider* s = page->RowSlider(k);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Enabled);
    // Navigation cannot reach a disabled row, so the slider is moved directly, by a step and by a
    // drag to the right end. On Flat, turning a value into travel would divide by max - min, which
    // is zero.
    s->StepDragPos(1);
    s->SetDragPos(s->Bounds.left + s->Bounds.width);
  }
  // Neither building the row nor moving its slider may create the variable it failed to find.
  EXPECT_FALSE(Config()->HasVariable(H("CRT"), H("NoSuchTuning")));
  EXPECT_EQ(Float("CRT", "Overscan"), 1.0f);
  EXPECT_TRUE(Bool("CRT", "Sim"));
  // Nothing selectable but Back: down wraps back onto it.
  Send(MenuMsg_Down);
  EXPECT_EQ(page->SelectedIndex, 0);
}

}  // namespace
