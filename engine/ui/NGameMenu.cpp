/*
 * Runs a menu from the messages that reach Handle, with SelectedIndex and EditingIndex as places
 * in Buttons and -1 for none. Navigation goes to MoveSelection or, for a draggable widget, to
 * StepDraggable. HandleMouse converts the pointer to menu space, selects what lies under it and
 * turns most clicks into the same messages the keys use, sent through the menu manager. Each frame
 * message works out a state colour for every widget, tints it with the manager's colour and draws.
 * Indices can outlive the widgets they named, so code checks them with ValidIndex or Selected()
 * before using them.
 */
#include "engine/ui/NGameMenu.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/renderer/NRenderable.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuQuads.h"

namespace {
// Null when there is no core instance or it is not an NBaseGame, so callers test the result before
// using it.
NBaseGame* GameMenuGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// A colour channel times the menus' channel, as the hardware of old did it.
uint8_t Modulate(uint8_t a, uint8_t b) { return uint8_t((unsigned(a) * unsigned(b)) >> 8); }
}  // namespace

NGameMenu::~NGameMenu() {
  ClearButtons();
  ClearUnderlays();
}

void NGameMenu::AddButton(NMenuButton* button) {
  if (!button) return;
  button->Owner = this;
  Buttons.push(button);
}

// SelectedIndex and EditingIndex keep their values, so after a rebuild they refer to whatever
// widget then has that place.
void NGameMenu::ClearButtons() {
  for (NMenuButton* b : Buttons) delete b;
  Buttons.clear();
}

void NGameMenu::AddUnderlay(NMenuUnderlay* underlay) {
  if (underlay) Underlays.push(underlay);
}

void NGameMenu::ClearUnderlays() {
  for (NMenuUnderlay* u : Underlays) delete u;
  Underlays.clear();
}

NMenuUnderlay* NGameMenu::AddEncompassingUnderlay(const NUtilVector<NMenuButton*>& buttons, NVec2 margin) {
  // The box starts inverted and far outside menu space so that the first widget can replace both
  // corners. Widgets spanning x 400 to 600 with a margin of 80 give a centre of 500 and a width of
  // 360.
  NVec2 min(10000, 10000), max(-10000, -10000);
  for (NMenuButton* b : buttons)
    if (b) b->AdjustBounds(min, max);
  NMenuUnderlay* u = new NMenuUnderlay();
  u->Pin = Pin_Center;
  u->Location = NVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  u->UpdateInternal();
  u->SetDimensions(2 * margin.x + (max.x - min.x), 2 * margin.y + (max.y - min.y));
  AddUnderlay(u);
  return u;
}

// Covers just the widgets added so far, so call it after the last AddButton that should lie
// inside.
NMenuUnderlay* NGameMenu::AddEncompassingUnderlay(NVec2 margin) {
  return AddEncompassingUnderlay(Buttons, margin);
}

NMenuUnderlay* NGameMenu::AddMenuSpaceUnderlay(float border) {
  NMenuUnderlay* u = new NMenuUnderlay();
  u->SetLocation(Pin_Center, 512, 384);
  // The border comes off both sides: 32 gives 960 x 704, still centred on (512, 384).
  u->SetDimensions(1024 - 2 * border, 768 - 2 * border);
  AddUnderlay(u);
  return u;
}

// An index outside the list is stored too, and Selected() then returns null. OnSelected runs even
// when the index was already the selected one.
void NGameMenu::Select(int32_t index) {
  SelectedIndex = index;
  if (ValidIndex(index)) Buttons[unsigned(index)]->OnSelected();
}

NMenuInputHandler* NGameMenu::GetCurrentInputHandler() {
  if (ValidIndex(EditingIndex) && Buttons[unsigned(EditingIndex)]->Editable())
    return Buttons[unsigned(EditingIndex)];
  return this;
}

void NGameMenu::TransformPoint(NVec2& point) {
  NBaseGame* game = GameMenuGame();
  if (!game) return;
  // The offset is in pixels and must be added before scaling: x 1200 with offset -240 and factor
  // 0.8 gives 768. Without a game the point stays as it was.
  point.x = (point.x + game->pixelOffsetX) * game->pixelToInterfaceX;
  point.y = (point.y + game->pixelOffsetY) * game->pixelToInterfaceY;
}

void NGameMenu::TransformDirection(NVec2& direction) {
  NBaseGame* game = GameMenuGame();
  if (!game) return;
  // A movement is a difference of two points, so the offset cancels out and only the scale
  // applies.
  direction.x *= game->pixelToInterfaceX;
  direction.y *= game->pixelToInterfaceY;
}

void NGameMenu::SetButtonBackgroundVisibility(bool visible) {
  for (NMenuButton* b : Buttons)
    if (b && b->Background) b->Background->visible = visible && b->WantsBackground();
  NBaseGame* game = GameMenuGame();
  // A game that does not want underlays leaves their visibility untouched, even when hiding; with
  // no game they follow the flag.
  if (game && !game->GameWantsMenuUnderlays()) return;
  for (NMenuUnderlay* u : Underlays)
    if (u && u->Instance) u->Instance->visible = visible;
}

NColor8 NGameMenu::GetDrawColorForButton(NMenuButton* button) {
  const int32_t index = Buttons.find(button);
  // The test for index >= 0 keeps a button that is not in the list from matching a SelectedIndex
  // of -1.
  const bool selected = index >= 0 && index == SelectedIndex;
  const bool editing = index >= 0 && index == EditingIndex;
  const bool editingOther = EditingIndex >= 0 && !editing;
  if (button->Editable() || button->Selectable()) {
    // While one widget is being edited, the other interactive ones are greyed out, the selected
    // one included.
    if (editingOther) return COLOR_Unavailable;
    if (button->Editable())
      return editing ? (selected ? COLOR_Editable_Selected_Editing : COLOR_Editable_Unselected_Editing)
                     : (selected ? COLOR_Editable_Selected_NotEditing : COLOR_Editable_Unselected_NotEditing);
    return selected ? COLOR_Selectable_Selected : COLOR_Selectable_Unselected;
  }
  if (button->Disabled()) return COLOR_Unavailable;
  return COLOR_Static;
}

void NGameMenu::Handle(const EMenuMessage& message, void* parameter) {
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NMenuButton* selected = Selected();
  switch (message) {
    case MenuMsg_Up:
    case MenuMsg_Down: {
      const EMoveDirection d = message == MenuMsg_Up ? MoveDir_Up : MoveDir_Down;
      // A widget that drags along this axis takes the step itself, so the selection can leave it
      // only by the other axis or by Next.
      if (selected && selected->DraggableY())
        StepDraggable(d);
      else
        MoveSelection(d);
      break;
    }
    case MenuMsg_Left:
    case MenuMsg_Right: {
      const EMoveDirection d = message == MenuMsg_Left ? MoveDir_Left : MoveDir_Right;
      if (selected && selected->DraggableX())
        StepDraggable(d);
      else
        MoveSelection(d);
      break;
    }
    case MenuMsg_Next:
      MoveSelection(MoveDir_Next);
      break;
    case MenuMsg_Accept:
      // Each skip silences one accept, so a value of 2 mutes the next two.
      if (AcceptSoundSkips > 0)
        --AcceptSoundSkips;
      else
        mgr->PlayAcceptSound();
      if (selected && selected->Editable()) {
        // Set before BeginEdit is sent, so that GetCurrentInputHandler already answers with the
        // widget and not the menu.
        EditingIndex = SelectedIndex;
        selected->SetEditing(true);
        mgr->MessageInputHandler(MenuMsg_BeginEdit, nullptr);
      }
      break;
    case MenuMsg_Cancel:
      if (!KeepOpenOnCancel) mgr->CloseMenu(MenuNav_Back);
      break;
    case MenuMsg_Mouse:
      if (parameter) HandleMouse(*static_cast<const MenuMouseInput*>(parameter));
      break;
    case MenuMsg_Opened:
      // A selection made before opening is kept. In an empty menu 0 is stored, but nothing is
      // selected.
      if (SelectedIndex == -1) Select(0);
      SetButtonBackgroundVisibility(true);
      break;
    case MenuMsg_Uncovered:
      SetButtonBackgroundVisibility(true);
      break;
    case MenuMsg_Closing:
    case MenuMsg_Covered:
      SetButtonBackgroundVisibility(false);
      break;
    case MenuMsg_Frame: {
      const NColor8 menuColour = mgr->Color;
      const NColor8 white(255, 255, 255, 255);
      // Drawing may not change the list, but a widget could; count again.
      for (unsigned i = 0; i < Buttons.size(); ++i) {
        NMenuButton* b = Buttons[i];
        if (!b) continue;
        const NColor8 state = GetDrawColorForButton(b);
        // The shift divides by 256, not 255, so full white under a white menu colour comes out as
        // 254 and 192 as 191.
        const NColor8 colour(Modulate(state.r, menuColour.r), Modulate(state.g, menuColour.g),
                             Modulate(state.b, menuColour.b), Modulate(state.a, menuColour.a));
        b->Draw(colour, white, false);
      }
      break;
    }
    case MenuMsg_EndEdit:
      // Without an edit in progress the message does nothing, not even the sound. The index is
      // reset even if its widget is gone.
      if (EditingIndex >= 0) {
        mgr->PlayAcceptSound();
        if (ValidIndex(EditingIndex)) Buttons[unsigned(EditingIndex)]->SetEditing(false);
        EditingIndex = -1;
      }
      break;
    default:
      break;
  }
}

// An explicit neighbour wins; a negative one means a search by position. The search measures along
// the direction's axis alone, so a widget far off to the side counts as much as one in line.
void NGameMenu::MoveSelection(EMoveDirection direction) {
  const int32_t count = int32_t(Buttons.size());
  NMenuButton* selected = Selected();
  // A click on such a spinner arrives here as Left or Right and must not carry the selection away
  // from it.
  if (selected && (direction == MoveDir_Left || direction == MoveDir_Right) &&
      selected->ClickMode == ClickMode_HorizontalSpinner)
    return;
  if (!selected) return;
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  int32_t target = -1;
  switch (direction) {
    case MoveDir_Up:
      target = selected->UpIndex;
      break;
    case MoveDir_Down:
      target = selected->DownIndex;
      break;
    case MoveDir_Left:
      target = selected->LeftIndex;
      break;
    case MoveDir_Right:
      target = selected->RightIndex;
      break;
    default:
      target = selected->NextIndex;
      break;
  }
  if (target >= 0) {
    mgr->PlayAcceptSound();
    // A neighbour index past the end plays the sound but leaves the selection alone, and no search
    // follows.
    if (target < count) Select(target);
    return;
  }
  // The nearest selectable widget ahead, else the farthest behind.
  int32_t ahead = -1, behind = -1;
  float aheadDistance = 0, behindDistance = 0;
  const NVec2 from = selected->Location;
  for (int32_t i = 0; i < count; ++i) {
    NMenuButton* b = Buttons[unsigned(i)];
    if (i == SelectedIndex || !b || !b->Selectable()) continue;
    float d = 0;
    switch (direction) {
      case MoveDir_Up:
        d = from.y - b->Location.y;
        break;
      case MoveDir_Down:
        d = b->Location.y - from.y;
        break;
      case MoveDir_Left:
        d = from.x - b->Location.x;
        break;
      case MoveDir_Right:
        d = b->Location.x - from.x;
        break;
      default:
        // Next searches by list order. The factor lifts a step of one place over the threshold of
        // 1 below, which a plain difference of 1 would not pass.
        d = float(i - SelectedIndex) * 100.0f;
        break;
    }
    // Going down from y 300 with widgets at 100, 350 and 400 gives -200, 50 and 100, so 350 wins.
    // From 400, with the others at 100, 300 and 350, nothing is ahead and the farthest behind,
    // 100, is taken, which wraps to the top. Offsets within 1 count as the same row or column and
    // are skipped; on a tie the lower index stays.
    if (d > 1 && (ahead < 0 || d < aheadDistance)) {
      ahead = i;
      aheadDistance = d;
    } else if (d < -1 && (behind < 0 || -d > behindDistance)) {
      behind = i;
      behindDistance = -d;
    }
  }
  const int32_t chosen = ahead >= 0 ? ahead : behind;
  if (chosen < 0) return;
  mgr->PlayAcceptSound();
  Select(chosen);
}

void NGameMenu::StepDraggable(EMoveDirection direction) {
  NMenuButton* selected = Selected();
  if (!selected || !(selected->DraggableX() || selected->DraggableY())) return;
  // Up and Left both step back, Down and Right both step forward; the axis is not checked here,
  // since Handle has matched it already.
  if (direction == MoveDir_Up || direction == MoveDir_Left) selected->StepDragPos(-1);
  if (direction == MoveDir_Down || direction == MoveDir_Right) selected->StepDragPos(+1);
}

void NGameMenu::HandleMouse(const MenuMouseInput& input) {
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NVec2 p = input.Position;
  TransformPoint(p);
  NVec2 m(input.Delta.x, input.Delta.y);
  TransformDirection(m);
  // Hover is ignored while the button is held, so a drag that leaves the slider's bounds keeps its
  // widget selected.
  if (!input.Held) {
    for (int32_t i = 0; i < int32_t(Buttons.size()); ++i) {
      NMenuButton* b = Buttons[unsigned(i)];
      if (!b || !b->Selectable() || !b->Bounds.Contains(p)) continue;
      // Must come before the messages below, because Handle acts on the selected widget. Where
      // bounds overlap, the lowest index wins.
      Select(i);
      if (input.Clicked) {
        const NMenuBounds& r = b->Bounds;
        switch (b->ClickMode) {
          case ClickMode_Accept:
            mgr->MessageInputHandler(MenuMsg_Accept, nullptr);
            break;
          case ClickMode_HorizontalSpinner:
            // With left 100 and width 200, x 150 sends Left, while 200, the exact middle, already
            // sends Right.
            mgr->MessageInputHandler(p.x < r.left + r.width * 0.5f ? MenuMsg_Left : MenuMsg_Right, nullptr);
            break;
          case ClickMode_VerticalSpinner:
            mgr->MessageInputHandler(p.y < r.top + r.height * 0.5f ? MenuMsg_Up : MenuMsg_Down, nullptr);
            break;
          case ClickMode_Drag:
            b->SetDragPos(p.x);
            Dragging = true;
            break;
          default:
            break;
        }
      }
      break;
    }
  }
  NMenuButton* selected = Selected();
  const bool draggable = selected && (selected->DraggableX() || selected->DraggableY());
  const float moved =
      input.Delta.x * input.Delta.x + input.Delta.y * input.Delta.y + input.Delta.z * input.Delta.z;
  // The limit is on the squared length of the untransformed movement, so it stands for a distance
  // of 0.001.
  if (input.Held && moved > 0.000001f) {
    // Dragging is set only by a click on a drag widget, so a press that began elsewhere does not
    // move the selected slider.
    if (draggable && Dragging) selected->AdjustDragPos(selected->DraggableX() ? m.x : m.y);
  } else if (input.Released) {
    if (draggable) selected->CommitDragPos();
    Dragging = false;
  }
}
