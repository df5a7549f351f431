// Sliders: the knob's travel and the value it maps to, steps, clicks and
// drags, notches, the power curve, ranges that would divide by nothing, and
// the settings row that binds a slider to a settings variable.
#include "engine/ui/NMenuSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "tests/engine/ui/MenuTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace menu_slider_test {

using namespace menu_test;

int gWrites = 0;

class MenuSliderTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    NConfigFile::DestroyInstance();
    // The pieces the bar is drawn from, as the engine files them.
    uiGlyphs = std::make_unique<NUIGlyphs>();  // it needs the renderer
    NGlyphSetMgr::GetInstance()->AddGlyphSet(uiGlyphs.get(), H("ui"), H("ui_menu"));
    game.defaultMenuFont = font.get();
    gWrites = 0;
  }
  void TearDown() override {
    NGlyphSetMgr::GetInstance()->RemoveGlyphSet(uiGlyphs.get());
    uiGlyphs.reset();
    NGlyphSetMgr::DestroyInstance();
    NConfigFile::DestroyInstance();
    MenuTest::TearDown();
  }

  // At scale 1 the 16-unit test font draws 56 units high (scale 3.5): the
  // bar is 8 x 56 = 448 wide, the knob 28, so the knob's centre travels
  // 420 units, from 114 to 534 for a bar whose left end is at 100.
  std::unique_ptr<NMenuSlider> MakeSlider(float min = 0, float max = 1) {
    auto s = std::make_unique<NMenuSlider>();
    s->SetFont(font.get());
    s->SetScale(1);
    s->SetLocation(Pin_MiddleLeft, 100, 300);
    s->Min = min;
    s->Max = max;
    s->SetCachedValue(min);
    return s;
  }

  static void Register(const char* section, const char* name, float def, bool instrumented) {
    NConfigFile* c = NConfigFile::GetInstance();
    c->RegisterConfigVariable(H(section), H(name), def, [] { ++gWrites; });
    if (instrumented) c->InstrumentForSlider(H(section), H(name), 0.05f, 0.0f, 1.0f);
    gWrites = 0;
  }
  static float Setting(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Float(H(section), H(name));
  }
  static std::string Text(NMenuButton* b) { return std::string(b->Caption.text, size_t(b->Caption.length)); }

  std::unique_ptr<NUIGlyphs> uiGlyphs;
};

TEST_F(MenuSliderTest, ClicksAndDragsPutTheKnobOnItsTravelAndTheValueFollows) {
  auto s = MakeSlider();
  NVec2 bar, knob;
  s->GetBarDims(bar);
  s->GetSliderDims(knob);
  EXPECT_FLOAT_EQ(bar.x, 448);
  EXPECT_FLOAT_EQ(bar.y, 56);
  EXPECT_FLOAT_EQ(knob.x, 28);
  EXPECT_EQ(s->ClickMode, ClickMode_Drag);
  // The slider gave the font its "ui" pieces.
  EXPECT_EQ(font->glyphSetNames[H("ui")], H("ui_menu"));

  struct Case {
    float clickX;
    float value;
  };
  const Case kCases[] = {{100, 0}, {114, 0}, {324, 0.5f}, {219, 0.25f},
                         {534, 1}, {548, 1}, {-50, 0},    {2000, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.clickX);
    s->SetDragPos(c.clickX);
    EXPECT_NEAR(s->GetValue(), c.value, 1e-5f);
  }

  // A drag from the knob's leftmost place: past the right end gives the
  // maximum; once released, the next drag starts from where the knob settled.
  s->SetDragPos(114);
  s->AdjustDragPos(105);
  EXPECT_NEAR(s->GetValue(), 0.25f, 1e-5f);
  s->AdjustDragPos(1000);
  EXPECT_FLOAT_EQ(s->GetValue(), 1);
  s->CommitDragPos();
  s->AdjustDragPos(-210);
  EXPECT_NEAR(s->GetValue(), 0.5f, 1e-5f);
  s->CommitDragPos();
  EXPECT_NEAR(s->GetNormalizedSliderPosition(), 0.5f, 1e-5f);

  // The range maps linearly.
  auto wide = MakeSlider(-1, 3);
  wide->SetCachedValue(2);
  EXPECT_NEAR(wide->GetValue(), 2, 1e-5f);
  EXPECT_NEAR(wide->SettledPos, 14 + 0.75f * 420, 1e-3f);
}

TEST_F(MenuSliderTest, StepsAreAShareOfTheWholeBarAndStopAtTheEnds) {
  auto s = MakeSlider();
  s->StepDragPos(-1);
  EXPECT_FLOAT_EQ(s->GetValue(), 0);
  // 0.05 of 448 units moves the knob 22.4 of its 420: a little more than 0.05.
  s->StepDragPos(+1);
  EXPECT_NEAR(s->GetValue(), 22.4f / 420, 1e-5f);
  s->SetCachedValue(1);
  s->StepDragPos(+1);
  EXPECT_FLOAT_EQ(s->GetValue(), 1);
  // A step given in value units is kept as a share of the range.
  auto degrees = MakeSlider(30, 120);
  degrees->SetStepValue(9);
  EXPECT_FLOAT_EQ(degrees->Step, 0.1f);
}

TEST_F(MenuSliderTest, NotchesCatchTheKnobOnlyFromTheSideItMovesFrom) {
  struct Case {
    const char* name;
    float from;
    int step;  // 0: put there
    float value;
  };
  const float d = 22.4f / 420;  // one step
  const Case kCases[] = {
      {"a step ending just short snaps on", 0.44f, +1, 0.5f},
      {"a step passing it goes on", 0.45f, +1, 0.45f + d},
      {"a step down ending just above it snaps on", 0.56f, -1, 0.5f},
      {"a step down passing it goes on", 0.55f, -1, 0.55f - d},
      {"put near it", 0.49f, 0, 0.5f},
      {"put out of reach", 0.47f, 0, 0.47f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto s = MakeSlider();
    s->AddNotchValue(0.5f);
    s->Notches.insert(0.9f, 0);  // farther notches do not matter
    s->SetCachedValue(c.from);
    if (c.step != 0) s->StepDragPos(c.step);
    EXPECT_NEAR(s->GetValue(), c.value, 1e-4f);
  }
}

TEST_F(MenuSliderTest, ACurveMapsTheKnobThroughItsPower) {
  auto s = MakeSlider();
  s->CurveExponent = 2;
  s->SetCachedValue(0.25f);
  EXPECT_NEAR(s->GetNormalizedSliderPosition(), 0.5f, 1e-5f);
  EXPECT_NEAR(s->GetValue(), 0.25f, 1e-5f);
  s->AddNotchValue(0.25f);
  EXPECT_NEAR(s->Notches[0], 0.5f, 1e-5f);
  // A value below the range under a curve has no root: the knob stays at the end.
  s->SetCachedValue(-1);
  EXPECT_FLOAT_EQ(s->GetValue(), 0);

  auto centred = MakeSlider(-1, 1);
  centred->AddNotchValue(0);
  EXPECT_FLOAT_EQ(centred->Notches[0], 0.5f);
}

TEST_F(MenuSliderTest, AnEmptyRangeOrABarNoWiderThanItsKnobDividesByNothing) {
  auto s = MakeSlider(3, 3);
  s->SetStepValue(1);
  EXPECT_FLOAT_EQ(s->Step, 0.05f);
  s->AddNotchValue(3);
  s->SetCachedValue(3);
  s->StepDragPos(+1);
  EXPECT_FLOAT_EQ(s->GetValue(), 3);
  EXPECT_TRUE(std::isfinite(s->SettledPos));

  // Without a font nothing is measured: no travel at all.
  NMenuSlider bare;
  bare.Min = 2;
  bare.Max = 4;
  bare.SetCachedValue(3);
  bare.SetDragPos(50);
  bare.StepDragPos(-1);
  EXPECT_FLOAT_EQ(bare.GetValue(), 2);
  EXPECT_FLOAT_EQ(bare.GetNormalizedSliderPosition(), 0);
  EXPECT_TRUE(std::isfinite(bare.SettledPos));
}

TEST_F(MenuSliderTest, ASettingsRowShowsTheValueAndWritesTheVariableOnlyWhenMoved) {
  Register("Audio", "SoundVolume", 0.7f, true);
  NConfigFile::GetInstance()->SetVariableValue(H("Audio"), H("SoundVolume"), "0.4");
  gWrites = 0;
  NGameMenu menu;
  NMenuLabel* hint = new NMenuLabel();
  menu.AddButton(hint);
  NConfigSlider* s = menu.AddSlider(300, 400, 1, 1, 1, H("Audio"), H("SoundVolume"), NString("Sound"),
                                    NString("Line\\nbreak"), hint, NString("%.2f"), NString("%.3f"));
  ASSERT_EQ(menu.Buttons.size(), 4u);
  auto* name = dynamic_cast<NMenuLabel*>(menu.Buttons[1]);
  auto* value = dynamic_cast<NMenuLabel*>(menu.Buttons[2]);
  ASSERT_TRUE(name && value);
  EXPECT_EQ(menu.Buttons[3], s);
  EXPECT_EQ(name->Pin, Pin_MiddleRight);
  EXPECT_EQ(name->Location, NVec2(284, 400));
  EXPECT_EQ(value->Pin, Pin_MiddleLeft);
  EXPECT_EQ(value->Location, NVec2(764, 400));  // 16 right of the 448-unit bar
  EXPECT_EQ(s->Location, NVec2(300, 400));
  EXPECT_EQ(Text(name), "Sound");
  EXPECT_EQ(Text(value), "0.40");
  EXPECT_NEAR(s->GetValue(), 0.4f, 1e-5f);
  ASSERT_EQ(s->Notches.size(), 1u);
  EXPECT_NEAR(s->Notches[0], 0.7f, 1e-5f);
  EXPECT_EQ(gWrites, 0);  // building writes nothing

  s->StepDragPos(+1);
  EXPECT_EQ(gWrites, 1);
  EXPECT_FLOAT_EQ(Setting("Audio", "SoundVolume"), 0.453f);  // the commit format's three places
  EXPECT_EQ(Text(value), "0.45");
  // Dragging writes at every settled move.
  s->SetDragPos(300);
  s->AdjustDragPos(448);
  EXPECT_EQ(gWrites, 3);
  EXPECT_FLOAT_EQ(Setting("Audio", "SoundVolume"), 1);

  menu.Select(3);
  EXPECT_EQ(Text(hint), "Line\nbreak");
}

TEST_F(MenuSliderTest, ARowForAVariableWithoutASliderRangeIsBuiltUnbound) {
  Register("Video", "Unranged", 75, false);
  struct Case {
    const char* section;
    const char* name;
  };
  const Case kCases[] = {{"Audio", "Missing"}, {"Video", "Unranged"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NGameMenu menu;
    trov_test::CapturedOutput out;
    NConfigSlider* s = menu.AddSlider(300, 400, 1, 1, 1, H(c.section), H(c.name), NString("n"), NString(),
                                      nullptr, NString("%.0f"), NString("%.0f"));
    EXPECT_EQ(out.Lines("is not a setting with a slider range"), 1);
    s->StepDragPos(+1);
    s->SetDragPos(700);
    EXPECT_EQ(s->Key, gNullStr);
    EXPECT_EQ(Text(menu.Buttons[1]), "1");
  }
  // Nothing was made or changed.
  EXPECT_EQ(NConfigFile::GetInstance()->FindConfigVar(H("Audio"), H("Missing")), nullptr);
  EXPECT_FLOAT_EQ(Setting("Video", "Unranged"), 75);
  EXPECT_EQ(gWrites, 0);
}

TEST_F(MenuSliderTest, AValueTooLongForItsBufferIsShownCutButNeverWrittenCut) {
  Register("Audio", "SoundVolume", 0.5f, true);
  NGameMenu menu;
  trov_test::CapturedOutput out;
  NConfigSlider* s = menu.AddSlider(300, 400, 1, 1, 1, H("Audio"), H("SoundVolume"), NString("n"), NString(),
                                    nullptr, NString("%.20f"), NString("%.20f"));
  s->StepDragPos(+1);
  s->StepDragPos(+1);
  EXPECT_EQ(Text(menu.Buttons[1]).size(), 15u);
  EXPECT_FLOAT_EQ(Setting("Audio", "SoundVolume"), 0.5f);
  EXPECT_EQ(gWrites, 0);
  EXPECT_EQ(out.Lines("too long to write"), 1);
}

}  // namespace menu_slider_test
