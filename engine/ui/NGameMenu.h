#pragma once
// The base of every menu: a list of widgets (buttons, labels, text fields,
// sliders) and of underlay panels, one selected widget and at most one in
// edit mode, and the whole default behaviour: moving the selection with the
// navigation messages (explicit neighbours or a search by position), left
// and right for sliders, mouse hover, click and drag, the accept sound,
// entering and leaving edit mode, closing on cancel, widget backgrounds
// shown only while the menu is on top, and drawing every widget in its state
// colour once per frame. A concrete menu builds its widgets in its
// constructor and overrides Handle, calling this one first.
//
// Menus are laid out in the 1024 x 768 menu space (x to the right, y down).

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/core/math/NVecMath.h"
#include "engine/ui/NMenuMgr.h"

class NConfigSlider;
class NMenuButton;
class NMenuLabel;
class NMenuUnderlay;

// Anything that can receive a menu message: menus and widgets.
class NMenuInputHandler {
 public:
  NMenuInputHandler() = default;
  NMenuInputHandler(const NMenuInputHandler&) = delete;
  NMenuInputHandler& operator=(const NMenuInputHandler&) = delete;
  virtual ~NMenuInputHandler() = default;
  virtual void Handle(const EMenuMessage& message, void* parameter) = 0;

  // The menu holding a widget (set by AddButton); null for a menu.
  NGameMenu* Owner = nullptr;
};

enum EMoveDirection : int32_t {
  MoveDir_Up = 0,
  MoveDir_Down = 1,
  MoveDir_Left = 2,
  MoveDir_Right = 3,
  MoveDir_Next = 4
};

class NGameMenu : public NMenuInputHandler {
 public:
  // The state colours of widgets.
  static constexpr NColor8 COLOR_Static{192, 192, 192, 255};
  static constexpr NColor8 COLOR_Unavailable{64, 64, 64, 255};
  static constexpr NColor8 COLOR_Selectable_Unselected{128, 128, 128, 255};
  static constexpr NColor8 COLOR_Selectable_Selected{255, 255, 255, 255};
  static constexpr NColor8 COLOR_Editable_Unselected_NotEditing{255, 0, 0, 255};
  static constexpr NColor8 COLOR_Editable_Selected_NotEditing{255, 0, 255, 255};
  static constexpr NColor8 COLOR_Editable_Unselected_Editing{0, 255, 0, 255};
  static constexpr NColor8 COLOR_Editable_Selected_Editing{0, 255, 255, 255};
  // The margin the engine's menus keep around their widgets.
  static constexpr float kUnderlayMarginX = 80;
  static constexpr float kUnderlayMarginY = 64;

  NGameMenu() = default;
  // Deletes the widgets and the underlays.
  ~NGameMenu() override;

  void Handle(const EMenuMessage& message, void* parameter) override;
  virtual void MoveSelection(EMoveDirection direction);
  virtual void StepDraggable(EMoveDirection direction);
  virtual bool AllowDemoReset() { return false; }
  virtual bool IsTitleScreenMenu() { return false; }
  virtual bool CanFadeBackgroundIn() { return false; }
  virtual bool CanFadeBackgroundOut() { return false; }
  // True suppresses the slide.
  virtual bool FilterScroll(MenuNavigation, MenuState) { return false; }
  virtual void OverrideBackdropOpacity(float&) {}
  virtual void OverrideXOffset(float&) {}
  virtual void OverrideYOffset(float&) {}
  virtual void OverrideTitleYOffset(float&) {}
  virtual void OverrideMenuOpacity(float&) {}
  virtual float HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame() { return 1.0f; }
  // True while the menu shows but has not come to rest by a movement of its
  // own (a face sliding in, its picture opening): the manager holds the
  // presses made meanwhile and sends them, in order, once it answers false.
  virtual bool IsSettling() { return false; }

  // Takes the widget over; its index is its place in the list.
  void AddButton(NMenuButton* button);
  void ClearButtons();
  void AddUnderlay(NMenuUnderlay* underlay);
  void ClearUnderlays();
  // An underlay around the widgets (or all of them) with a margin per axis.
  NMenuUnderlay* AddEncompassingUnderlay(const NUtilVector<NMenuButton*>& buttons, NVec2 margin);
  NMenuUnderlay* AddEncompassingUnderlay(NVec2 margin);
  // An underlay over the whole 1024 x 768 menu space less a border on every side.
  NMenuUnderlay* AddMenuSpaceUnderlay(float border);
  // A settings row in the game's menu font (NMenuSlider.cpp): a name label
  // right-aligned 16 units left of (x, y), a config slider for the variable
  // (section, key) from there, and a value label 16 units right of the bar,
  // added in that order. The slider takes the variable's slider range, step,
  // default (a notch) and value, then writes the variable at every change;
  // a variable without a slider range leaves it unbound (logged).
  NConfigSlider* AddSlider(float x, float y, float labelScale, float sliderScale, float exponent,
                           NHashedString section, NHashedString key, const NString& nameText,
                           const NString& hintText, NMenuLabel* hintLabel, const NString& presentationFormat,
                           const NString& commitFormat);
  void Select(int32_t index);
  void Edit(int32_t index) { EditingIndex = index; }
  bool ValidIndex(int32_t index) const { return index >= 0 && index < int32_t(Buttons.size()); }
  NMenuButton* Selected() const {
    return ValidIndex(SelectedIndex) ? Buttons[unsigned(SelectedIndex)] : nullptr;
  }
  // The widget in edit mode when it is editable, else the menu.
  NMenuInputHandler* GetCurrentInputHandler();
  // Game-screen pixels to menu space, and a movement likewise.
  static void TransformPoint(NVec2& point);
  static void TransformDirection(NVec2& direction);
  // Shows or hides the widgets' backgrounds, and the underlays when the
  // game wants them.
  void SetButtonBackgroundVisibility(bool visible);
  NColor8 GetDrawColorForButton(NMenuButton* button);

  NUtilVector<NMenuButton*> Buttons;      // owned
  NUtilVector<NMenuUnderlay*> Underlays;  // owned
  int32_t SelectedIndex = -1;
  int32_t EditingIndex = -1;
  bool Dragging = false;
  // A menu's fade, unless it sets its own; screens that ask a question
  // of their own wait as long before they take an answer.
  static constexpr float kDefaultFadeTime = 0.25f;
  float FadeInTime = kDefaultFadeTime;
  float FadeOutTime = kDefaultFadeTime;
  int32_t AcceptSoundSkips = 0;
  // While above 0 the menu manager opens the menu without its fade-in and
  // counts it down.
  int32_t FadeSkips = 0;
  bool KeepOpenOnCancel = false;
  // False for a question: it takes only presses made once it shows at rest,
  // so that a press made before it showed (the second of a double press)
  // never answers it. The menu manager drops the presses it would hold for
  // it.
  bool TakesHeldPresses = true;
  // Continuity flags for menus that replace another; read by such menus.
  bool KeepBackdrop = false;
  bool KeepPosition = false;

 protected:
  void HandleMouse(const MenuMouseInput& input);
};
