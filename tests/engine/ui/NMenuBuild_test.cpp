// What the engine's settings menus share: the wide panel centred on the
// menu space around every widget, and the calibration picture of the
// brightness and colour-filter menus, framed by its own panel and shown
// exactly while its menu is on top.
#include "engine/ui/NMenuBuild.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/present2d/NDefaultCalibrationMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NDefaultAccessibilityMenu.h"
#include "engine/ui/NDefaultAudioMenu.h"
#include "engine/ui/NDefaultBrightnessMenu.h"
#include "engine/ui/NDefaultMouseMenu.h"
#include "engine/ui/NMenuQuads.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace menu_build_test {

using namespace menu_test;

class SettingsMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    r->CreateRenderGroup(game.GetDefaultTitleScreenGroupName());
  }
  bool InTitleGroup(NMesh* quad) {
    return r->GetRenderGroup(game.GetDefaultTitleScreenGroupName())->renderables.find(quad) >= 0;
  }
};

NMesh* QuadOf(NGameMenu* menu) {
  if (auto* m = dynamic_cast<NDefaultBrightnessMenu*>(menu)) return m->CalibrationQuad;
  if (auto* m = dynamic_cast<NDefaultAccessibilityMenu*>(menu)) return m->CalibrationQuad;
  return nullptr;
}

TEST_F(SettingsMenuTest, TheSettingsPanelsAreCentredWideAndHoldEveryWidget) {
  NGameMenu* menus[] = {new NDefaultAudioMenu(), new NDefaultMouseMenu(), new NDefaultBrightnessMenu(),
                        new NDefaultAccessibilityMenu()};
  for (NGameMenu* menu : menus) {
    SCOPED_TRACE(typeid(*menu).name());
    ASSERT_GE(menu->Underlays.size(), 1u);
    const NMenuBounds& panel = menu->Underlays[0]->Bounds;
    EXPECT_NEAR(panel.left + panel.width / 2, 512, 1);
    EXPECT_GE(panel.width, 960);
    for (NMenuButton* b : menu->Buttons) {
      EXPECT_LE(panel.left, b->Bounds.left);
      EXPECT_GE(panel.left + panel.width, b->Bounds.left + b->Bounds.width);
      EXPECT_LE(panel.top, b->Bounds.top);
      EXPECT_GE(panel.top + panel.height, b->Bounds.top + b->Bounds.height);
    }
    delete menu;
  }
  // A panel off centre grows by how far it was off, and keeps its height and y.
  NMenuUnderlay panel;
  panel.SetLocation(Pin_Center, 300, 200);
  panel.SetDimensions(1000, 100);
  menu_build::CentreWide(&panel);
  EXPECT_FLOAT_EQ(panel.Bounds.width, 1212);
  EXPECT_FLOAT_EQ(panel.Bounds.height, 100);
  EXPECT_EQ(panel.Location, NVec2(512, 200));
}

// Grown evenly about (512, 384): each side as far from the middle as the
// panel's furthest edge on its axis, so all it held stays inside.
TEST_F(SettingsMenuTest, APanelCentredInTheMenuSpaceKeepsAllItHeld) {
  const struct {
    const char* what;
    float left, top, width, height;          // before
    float newLeft, newTop, newWidth, newHeight;  // after
  } kCases[] = {
      {"further left and lower", 8, 131, 840, 625, 8, 12, 1008, 744},
      {"further right and higher", 400, 50, 500, 200, 124, 50, 776, 668},
      {"already centred", 312, 284, 400, 200, 312, 284, 400, 200},
      {"wholly on one side", 600, 400, 100, 100, 324, 268, 376, 232},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    NMenuUnderlay panel;
    panel.SetLocation(Pin_TopLeft, c.left, c.top);
    panel.SetDimensions(c.width, c.height);
    menu_build::CentreInMenuSpace(&panel);
    EXPECT_FLOAT_EQ(panel.Bounds.left, c.newLeft);
    EXPECT_FLOAT_EQ(panel.Bounds.top, c.newTop);
    EXPECT_FLOAT_EQ(panel.Bounds.width, c.newWidth);
    EXPECT_FLOAT_EQ(panel.Bounds.height, c.newHeight);
  }
  menu_build::CentreInMenuSpace(nullptr);
}

TEST_F(SettingsMenuTest, TheCalibrationPictureIsFramedAboveTheCentre) {
  for (bool brightness : {true, false}) {
    SCOPED_TRACE(brightness);
    NGameMenu* menu = brightness ? static_cast<NGameMenu*>(new NDefaultBrightnessMenu())
                                 : new NDefaultAccessibilityMenu();
    NMesh* quad = QuadOf(menu);
    ASSERT_TRUE(quad);
    auto* material = dynamic_cast<NDefaultCalibrationMaterial*>(quad->material);
    ASSERT_TRUE(material);
    // The shipped picture is 4:3.
    ASSERT_FLOAT_EQ(material->GetImageRatio(), 4.0f / 3.0f);
    ASSERT_EQ(menu->Underlays.size(), 2u);
    const NMenuUnderlay* frame = menu->Underlays[1];
    EXPECT_NEAR(frame->Location.x, 512, 1e-3f);
    EXPECT_NEAR(frame->Location.y, 268.8f, 1e-3f);
    EXPECT_NEAR(frame->Bounds.width, 768 * 0.45f * 4.0f / 3.0f + 160, 1e-3f);
    EXPECT_NEAR(frame->Bounds.height, 473.6f, 1e-3f);
    // A clip-space quad of two triangles.
    ASSERT_TRUE(quad->vertexBuffer);
    ASSERT_TRUE(quad->indexBuffer);
    EXPECT_FALSE(quad->visible);
    EXPECT_TRUE(InTitleGroup(quad));
    delete menu;
    EXPECT_FALSE(InTitleGroup(quad));
  }
}

TEST_F(SettingsMenuTest, TheCalibrationPictureShowsOnlyWhileItsMenuIsOnTop) {
  for (bool brightness : {true, false}) {
    SCOPED_TRACE(brightness);
    NGameMenu* menu = brightness ? game.GetBrightnessMenu() : game.GetAccessibilityMenu();
    NMesh* quad = QuadOf(menu);
    ASSERT_TRUE(quad);
    Open(menu);
    EXPECT_TRUE(quad->visible);
    Open(new RecordingMenu("over"));
    EXPECT_FALSE(quad->visible);
    Send(MenuMsg_Cancel);
    ASSERT_EQ(Mgr()->TopMenu(), menu);
    EXPECT_TRUE(quad->visible);
    // Closing hides it at once, while the menu fades out.
    menu->Handle(MenuMsg_Closing, nullptr);
    EXPECT_FALSE(quad->visible);
    Send(MenuMsg_Cancel);
    EXPECT_TRUE(Mgr()->Empty());
  }
}

}  // namespace menu_build_test
