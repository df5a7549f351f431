// The menu base's default behaviour: moving the selection, the accept
// sound, closing, the mouse, edit mode and the colours widgets are drawn in.
#include "engine/ui/NGameMenu.h"

#include <gtest/gtest.h>

#include "engine/renderer/NRenderable.h"
#include "tests/engine/ui/MenuTestSupport.h"

namespace game_menu_test {

using namespace menu_test;

// A widget that can be edited and dragged, and says what happened to it.
class ToyWidget : public NMenuButton {
 public:
  bool Editable() override { return editable && Enabled; }
  bool DraggableX() override { return draggable; }
  void StepDragPos(int step) override { steps += step; }
  void SetDragPos(float x) override { dragAt = x; }
  void AdjustDragPos(float dx) override { dragAt += dx; }
  void CommitDragPos() override { ++commits; }
  void SetEditing(bool on) override {
    NMenuButton::SetEditing(on);
    Log().push_back(std::string("edit:") + (on ? "on" : "off"));
  }
  void Handle(const EMenuMessage& m, void* p) override {
    Log().push_back("widget:" + std::to_string(int(m)));
    NMenuButton::Handle(m, p);
  }
  bool editable = false, draggable = false;
  int steps = 0, commits = 0;
  float dragAt = 0;
};

class GameMenuTest : public MenuTest {
 protected:
  // Widgets by where they stand (menu space); labels are not selectable.
  NGameMenu* Grid() {
    NGameMenu* m = new RecordingMenu("G");
    m->AddButton(MakeButton(font.get(), "top", 512, 200));       // 0
    m->AddButton(MakeButton(font.get(), "left", 300, 300));      // 1
    m->AddButton(MakeButton(font.get(), "right", 700, 300.5f));  // 2: same row as 1
    NMenuLabel* label = new NMenuLabel();
    label->Font = font.get();
    label->SetText(NString("label"));
    label->SetLocation(Pin_Center, 512, 400);
    m->AddButton(label);                                       // 3
    m->AddButton(MakeButton(font.get(), "bottom", 512, 500));  // 4
    return m;
  }
  void Send(NGameMenu* m, EMenuMessage message, void* parameter = nullptr) { m->Handle(message, parameter); }
};

TEST_F(GameMenuTest, NavigationFollowsPositionsAndWrapsAround) {
  NGameMenu* m = Grid();
  OpenAndSettle(m);
  struct Case {
    int from;
    EMenuMessage message;
    int to;
    int sounds;
  };
  const Case kCases[] = {
      {0, MenuMsg_Down, 1, 1},                             // the nearest below; the first wins the tie
      {1, MenuMsg_Down, 4, 1},                             // the label is skipped
      {4, MenuMsg_Down, 0, 1},                             // wraps to the farthest up
      {0, MenuMsg_Up, 4, 1},    {1, MenuMsg_Right, 0, 1},  // by x alone; the first of two equally near wins
      {2, MenuMsg_Right, 1, 1},                            // wraps left
      {1, MenuMsg_Next, 2, 1},                             // next by index
      {4, MenuMsg_Next, 0, 1},                             // from the last back to the first
      {2, MenuMsg_Up, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(int(c.message)));
    m->Select(c.from);
    sounds() = 0;
    Send(m, c.message);
    EXPECT_EQ(m->SelectedIndex, c.to);
    EXPECT_EQ(sounds(), c.sounds);
  }
  // Two widgets on one row are never reached from each other by up or down.
  m->Select(1);
  m->Buttons[0]->Enabled = false;
  m->Buttons[4]->Enabled = false;
  sounds() = 0;
  Send(m, MenuMsg_Down);
  Send(m, MenuMsg_Up);
  EXPECT_EQ(m->SelectedIndex, 1);
  EXPECT_EQ(sounds(), 0);
}

TEST_F(GameMenuTest, ExplicitNeighboursSpinnersAndEmptyMenus) {
  NGameMenu* m = Grid();
  OpenAndSettle(m);
  m->Buttons[0]->DownIndex = 4;
  m->Buttons[4]->DownIndex = 99;  // out of range: the sound, no move
  m->Select(0);
  Send(m, MenuMsg_Down);
  EXPECT_EQ(m->SelectedIndex, 4);
  sounds() = 0;
  Send(m, MenuMsg_Down);
  EXPECT_EQ(m->SelectedIndex, 4);
  EXPECT_EQ(sounds(), 1);

  // Left and right belong to a horizontal spinner.
  m->Buttons[1]->ClickMode = ClickMode_HorizontalSpinner;
  m->Select(1);
  Send(m, MenuMsg_Right);
  EXPECT_EQ(m->SelectedIndex, 1);

  // A menu without widgets selects index 0, which moves nowhere; accept
  // still sounds, and AcceptSoundSkips silences exactly the next one.
  NGameMenu* empty = new NGameMenu();
  OpenAndSettle(empty);
  EXPECT_EQ(empty->SelectedIndex, 0);
  sounds() = 0;
  Send(empty, MenuMsg_Down);
  Send(empty, MenuMsg_Accept);
  EXPECT_EQ(sounds(), 1);
  empty->AcceptSoundSkips = 1;
  Send(empty, MenuMsg_Accept);
  Send(empty, MenuMsg_Accept);
  EXPECT_EQ(sounds(), 2);
}

TEST_F(GameMenuTest, CancelClosesUnlessTheMenuKeepsItselfOpen) {
  NGameMenu* m = new NGameMenu();
  OpenAndSettle(m);
  m->KeepOpenOnCancel = true;
  Send(m, MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Queue.empty());
  m->KeepOpenOnCancel = false;
  Send(m, MenuMsg_Cancel);
  ASSERT_EQ(Mgr()->Queue.size(), 1u);
  EXPECT_EQ(Mgr()->Queue[0].Type, int32_t(NMenuMgr::APIMsg_Close));
  EXPECT_EQ(Mgr()->Navigation, MenuNav_Back);
}

TEST_F(GameMenuTest, TheMouseHoversClicksAndDrags) {
  // A 4:3 screen of 1024 x 768: game pixels are menu units.
  game.pixelToInterfaceX = game.pixelToInterfaceY = 1;
  NGameMenu* m = Grid();
  ToyWidget* spinner = new ToyWidget();
  spinner->Font = font.get();
  spinner->SetText(NString("spin"));  // 32 x 16
  spinner->SetLocation(Pin_TopLeft, 100, 600);
  spinner->ClickMode = ClickMode_HorizontalSpinner;
  m->AddButton(spinner);  // 5
  ToyWidget* slider = new ToyWidget();
  slider->Font = font.get();
  slider->SetText(NString("slide"));
  slider->SetLocation(Pin_TopLeft, 100, 700);
  slider->ClickMode = ClickMode_Drag;
  slider->draggable = true;
  m->AddButton(slider);  // 6
  OpenAndSettle(m);
  auto mouse = [&](float x, float y, bool clicked, bool held, bool released, float dx = 0) {
    MenuMouseInput in;
    in.Position = NVec2(x, y);
    in.Delta = NVec3(dx, 0, 0);
    in.Clicked = clicked;
    in.Held = held;
    in.Released = released;
    Send(m, MenuMsg_Mouse, &in);
  };

  // Hover selects; a label under the mouse does not; holding does not.
  mouse(700, 300, false, false, false);
  EXPECT_EQ(m->SelectedIndex, 2);
  mouse(512, 400, false, false, false);
  EXPECT_EQ(m->SelectedIndex, 2);
  mouse(512, 200, false, true, false);
  EXPECT_EQ(m->SelectedIndex, 2);

  // A click accepts a plain button; spinner halves give left and right.
  Log().clear();
  sounds() = 0;
  mouse(512, 200, true, false, false);
  EXPECT_EQ(m->SelectedIndex, 0);
  EXPECT_EQ(sounds(), 1);
  m->Select(5);
  Log().clear();
  mouse(105, 605, true, false, false);
  mouse(130, 605, true, false, false);
  EXPECT_EQ(m->SelectedIndex, 5);
  EXPECT_EQ(Log(), std::vector<std::string>({"G:11", "G:6", "G:11", "G:7"}));

  // A click on a slider sets its knob; moving while held drags it;
  // releasing commits and ends the drag.
  mouse(110, 705, true, false, false);
  EXPECT_EQ(slider->dragAt, 110.0f);
  EXPECT_TRUE(m->Dragging);
  mouse(120, 705, false, true, false, 10);
  EXPECT_EQ(slider->dragAt, 120.0f);
  mouse(120, 705, false, false, true);
  EXPECT_EQ(slider->commits, 1);
  EXPECT_FALSE(m->Dragging);
  // Keys step it.
  Send(m, MenuMsg_Left);
  Send(m, MenuMsg_Right);
  Send(m, MenuMsg_Right);
  EXPECT_EQ(slider->steps, 1);
  EXPECT_EQ(m->SelectedIndex, 6);
}

TEST_F(GameMenuTest, AnOmniButtonCatchesClicksOthersMiss) {
  game.pixelToInterfaceX = game.pixelToInterfaceY = 1;
  NGameMenu* m = new NGameMenu();
  m->AddButton(MakeButton(font.get(), "first", 512, 100));
  m->AddButton(new NOmniButton());
  OpenAndSettle(m);
  MenuMouseInput in;
  in.Clicked = true;
  in.Position = NVec2(900, 700);
  Send(m, MenuMsg_Mouse, &in);
  EXPECT_EQ(m->SelectedIndex, 1);
  in.Position = NVec2(512, 100);  // the earlier widget wins
  Send(m, MenuMsg_Mouse, &in);
  EXPECT_EQ(m->SelectedIndex, 0);
  EXPECT_FALSE(m->Buttons[1]->WantsBackground());
}

TEST_F(GameMenuTest, AnEditedWidgetTakesTheMessagesUntilItEnds) {
  NGameMenu* m = new NGameMenu();
  ToyWidget* field = new ToyWidget();
  field->editable = true;
  m->AddButton(field);
  m->AddButton(MakeButton(font.get(), "other", 512, 500));
  OpenAndSettle(m);
  Log().clear();
  Mgr()->MessageTopMenu(MenuMsg_Accept, nullptr);
  EXPECT_EQ(m->EditingIndex, 0);
  EXPECT_EQ(m->GetCurrentInputHandler(), field);
  // Navigation now goes to the widget, which swallows it; the frame goes on
  // to the menu, which draws the other widget as unavailable.
  Mgr()->MessageTopMenu(MenuMsg_Down, nullptr);
  EXPECT_EQ(m->SelectedIndex, 0);
  EXPECT_EQ(m->GetDrawColorForButton(m->Buttons[1]), NGameMenu::COLOR_Unavailable);
  EXPECT_EQ(m->GetDrawColorForButton(field), NGameMenu::COLOR_Editable_Selected_Editing);
  sounds() = 0;
  Mgr()->MessageTopMenu(MenuMsg_EndEdit, nullptr);
  EXPECT_EQ(m->EditingIndex, -1);
  EXPECT_EQ(sounds(), 1);
  EXPECT_EQ(Log(), std::vector<std::string>({"edit:on", "widget:21", "widget:5", "widget:22", "edit:off"}));
  EXPECT_EQ(m->GetCurrentInputHandler(), m);
}

TEST_F(GameMenuTest, WidgetsAreDrawnInTheirStateColourTimesTheMenus) {
  NGameMenu* m = Grid();
  m->Buttons[4]->Enabled = false;
  ToyWidget* field = new ToyWidget();
  field->editable = true;
  m->AddButton(field);  // 5
  m->Select(0);
  struct Case {
    int index;
    NColor8 colour;
  };
  const Case kCases[] = {{0, NGameMenu::COLOR_Selectable_Selected},
                         {1, NGameMenu::COLOR_Selectable_Unselected},
                         {3, NGameMenu::COLOR_Static},
                         {4, NGameMenu::COLOR_Unavailable},
                         {5, NGameMenu::COLOR_Editable_Unselected_NotEditing}};
  for (const Case& c : kCases)
    EXPECT_EQ(m->GetDrawColorForButton(m->Buttons[unsigned(c.index)]), c.colour) << c.index;
  m->Select(5);
  EXPECT_EQ(m->GetDrawColorForButton(field), NGameMenu::COLOR_Editable_Selected_NotEditing);
  m->Select(0);

  // At full opacity white comes out as 254 in every channel; the shadow
  // copy is black of that opacity.
  OpenAndSettle(m);
  font->Tick_CommitUpdate(0, 1);
  Mgr()->Update(clock + 1);
  ASSERT_GE(font->queue.size(), 2u);
  EXPECT_EQ(font->queue[0].colour, NColor8(0, 0, 0, 254));
  EXPECT_EQ(font->queue[1].colour, NColor8(254, 254, 254, 254));
  EXPECT_EQ(font->queue[0].x, m->Buttons[0]->Bounds.left + 2);
}

TEST_F(GameMenuTest, BackgroundsAndUnderlaysShowOnlyWhileTheMenuIsOnTop) {
  NGameMenu* m = Grid();
  m->AddButton(new NOmniButton());
  m->AddEncompassingUnderlay(NVec2(80, 64));
  OpenAndSettle(m);
  EXPECT_TRUE(m->Buttons[0]->Background->visible);
  EXPECT_FALSE(m->Buttons[5]->Background->visible);  // wants none
  EXPECT_TRUE(m->Underlays[0]->Instance->visible);

  OpenAndSettle(new NGameMenu());
  EXPECT_FALSE(m->Buttons[0]->Background->visible);
  EXPECT_FALSE(m->Underlays[0]->Instance->visible);
  Mgr()->CloseMenu(MenuNav_Back);
  Mgr()->Update(clock);
  Mgr()->Update(clock + 1);
  EXPECT_TRUE(m->Buttons[0]->Background->visible);

  // A game that wants no underlays never sees them.
  game.wantsUnderlays = false;
  NGameMenu* plain = Grid();
  plain->AddEncompassingUnderlay(NVec2(80, 64));
  OpenAndSettle(plain);
  EXPECT_TRUE(plain->Buttons[0]->Background->visible);
  EXPECT_FALSE(plain->Underlays[0]->Instance->visible);
}

}  // namespace game_menu_test
