/*
 * Builds a list of input devices with a spinner above Back, and applies a choice as soon as it is
 * made. Handle turns the selected index into TrySpin or ChooseDevice; both change the
 * configuration or the input handler and then call SetUpButtons, which reads the state back and
 * makes the widgets anew. The index layout laid down in SetUpButtons is therefore shared by all of
 * these methods.
 */
#include "engine/ui/NDefaultJoysticksMenu.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NLogger.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {

// Configuration values of the picture families, and their spinner texts.
const char* const kGlyphValues[] = {"", "xbox", "ps", "gen"};
const char* const kGlyphKeys[] = {"Glyphs_Def", "Glyphs_Xbox", "Glyphs_PS", "Glyphs_Gen"};

NHashedString Input() {
  static const NHashedString input("Input");
  return input;
}
NConfigFile* JoysticksConfig() { return NConfigFile::GetInstance(); }

// Takes a menu index, not a place in the device list. Rows are 36.4 apart: the first device, index
// 2, lies at 196.4 and the next at 232.8.
float JoysticksRowY(int index) { return float(index - 1) * 56 * 0.65f + 160; }

SDL_Window* GameWindow() {
  NBaseGame* game = menu_build::Game();
  return game && game->gameWindow ? game->gameWindow->Window : nullptr;
}

// Both panels: at least 960 wide, centred on x 512 at their own height.
void Widen(NMenuUnderlay* u) {
  if (!u) return;
  // The centre is taken before the resize because the panel is then placed by its centre: top 100
  // and height 200 give 200.
  const float centreY = u->Bounds.top + u->Bounds.height * 0.5f;
  u->SetDimensions(std::max(u->Bounds.width, 960.0f), u->Bounds.height);
  u->SetLocation(Pin_Center, 512, centreY);
}

}  // namespace

NDefaultJoysticksMenu::NDefaultJoysticksMenu() {
  menu_build::RestartInput();
  SetUpButtons(true);
}

void NDefaultJoysticksMenu::SetUpButtons(bool initial) {
  static const NHashedString glyphSet("GlyphSet"), showIds("ShowDeviceGUIDs"), inputFile("Input"),
      devices("Devices"), spinner("Spinner_Override");
  ClearButtons();
  ClearUnderlays();
  const NInputHandler* handler = NInputHandler::GetInstance();
  Devices = handler->joysticks;
  SelectedDevice = handler->selectedIndex;

  // The order of adding fixes the indices used by Handle and ChooseDevice: Back 0, the spinner 1,
  // devices from 2, then None, and the heading last. With three devices None is index 5.
  NMenuButton* back = Place(new NMenuButton(), MenuText("JoysticksMenu", "Back"), Pin_BottomCenter, 512, 672, 1);
  AddButton(back);

  // Any value but the three names reads as automatic.
  const NHashedString stored = JoysticksConfig()->GetVariableValue_String(Input(), glyphSet);
  GlyphSetChoice = 0;
  for (int i = 1; i < 4; ++i)
    if (stored == NHashedString(kGlyphValues[i])) GlyphSetChoice = i;
  const NString spinnerText = NString::ResolveMarkup(
      menu_build::SpinnerText(MenuText("JoysticksMenu", "GlyphSet"), MenuText("JoysticksMenu", kGlyphKeys[GlyphSetChoice])));
  NMenuButton* spin = Place(new NMenuButton(), spinnerText, Pin_BottomCenter, 512, 588, 1);
  spin->ClickMode = ClickMode_HorizontalSpinner;
  // Handle finds the spinner by this name, so Left and Right step the pictures only while it is
  // selected.
  spin->Name = spinner;
  AddButton(spin);

  const bool showIdentifiers = JoysticksConfig()->GetVariableValue_Bool(Input(), showIds);
  const NString selectedMark = MenuText("JoysticksMenu", "Selected") + " ";
  NUtilVector<NMenuButton*> list;
  for (unsigned i = 0; i < Devices.size(); ++i) {
    const AvailableEnumedJoystick& d = Devices[i];
    NString text(d.name);
    // A device with a model shows that model's localized text in place of its own name.
    if (d.model != gNullStr && d.model != gEmptyStr)
      text = NLocMgr::GetInstance()->GetString(inputFile, devices, d.model);
    if (showIdentifiers) text = text + " (" + d.glyphSetName + ", " + d.id + ")";
    if (int32_t(i) == SelectedDevice) text = selectedMark + text;
    NMenuButton* row = Place(new NMenuButton(), text, Pin_TopLeft, 96, JoysticksRowY(int(i) + 2), 0.65f);
    AddButton(row);
    list.push(row);
  }
  NString none = MenuText("JoysticksMenu", "None");
  // A negative selected index means that no device is in use, so the mark goes to the None row.
  if (SelectedDevice < 0) none = selectedMark + none;
  NMenuButton* noneRow =
      Place(new NMenuButton(), none, Pin_TopLeft, 96, JoysticksRowY(int(Devices.size()) + 2), 0.65f);
  AddButton(noneRow);
  list.push(noneRow);
  NMenuLabel* heading = Place(new NMenuLabel(), MenuText("JoysticksMenu", "Devices"), Pin_TopLeft, 96, 96, 1);
  AddButton(heading);
  list.push(heading);

  Widen(AddEncompassingUnderlay(list, NVec2(kUnderlayMarginX, kUnderlayMarginY)));
  NUtilVector<NMenuButton*> bottom;
  bottom.push(back);
  bottom.push(spin);
  Widen(AddEncompassingUnderlay(bottom, NVec2(kUnderlayMarginX, kUnderlayMarginY)));
  if (!initial) SetButtonBackgroundVisibility(true);
}

void NDefaultJoysticksMenu::TrySpin(int step) {
  static const NHashedString glyphSet("GlyphSet");
  GlyphSetChoice += step;
  // Wraps a step of one, the size Handle passes: 3 + 1 becomes 0, and 0 - 1 becomes 3.
  if (GlyphSetChoice < 0) GlyphSetChoice = 3;
  if (GlyphSetChoice > 3) GlyphSetChoice = 0;
  // Through the variable, so its callback moves the button pictures at once.
  JoysticksConfig()->Access(Input(), glyphSet) = NHashedString(kGlyphValues[GlyphSetChoice]);
  SetUpButtons(false);
}

void NDefaultJoysticksMenu::ChooseDevice(int index) {
  static const NHashedString controller("Controller"), usePreferred("UsePreferredController");
  NInputHandler* handler = NInputHandler::GetInstance();
  const int device = index - 2;
  // Kept before the attempt, so that a device that fails to open can give way to the one in use.
  const int previous = handler->selectedIndex;
  handler->CreateAvailableEnumedJoystick(GameWindow(), device);
  // For the None row device equals the list's size, so it is not listed. Having nothing open is
  // then the wanted result and not a failure.
  const bool listed = device >= 0 && unsigned(device) < handler->joysticks.size();
  if (listed && !NInputHandler::sJoystick && !NInputHandler::sGameController) {
    // It did not open (unplugged since the list was made, or refused): the
    // device in use before comes back and nothing is stored.
    NLog("NDefaultJoysticksMenu: device %d did not open; keeping device %d", device, previous);
    handler->CreateAvailableEnumedJoystick(GameWindow(), previous);
    SetUpButtons(false);
    return;
  }
  JoysticksConfig()->Access(Input(), controller) = handler->GetSelectedJoystickGUID();
  // Choosing None also turns off the preferred controller setting, besides storing the handler's
  // identifier for the selection.
  if (handler->selectedIndex < 0) JoysticksConfig()->Access(Input(), usePreferred) = false;
  SetUpButtons(false);
}

void NDefaultJoysticksMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString spinner("Spinner_Override");
  // The base class goes first, so the selection read next is the one it leaves. TrySpin and
  // ChooseDevice rebuild the widgets, so chosen must not be used after either call.
  NGameMenu::Handle(message, parameter);
  NMenuButton* chosen = Selected();
  const bool onSpinner = chosen && chosen->Name == spinner;
  switch (message) {
    case MenuMsg_Right:
      if (onSpinner) TrySpin(1);
      break;
    case MenuMsg_Left:
      if (onSpinner) TrySpin(-1);
      break;
    case MenuMsg_Accept:
      if (SelectedIndex == 0)
        NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
      else if (SelectedIndex >= 2)
        ChooseDevice(SelectedIndex);
      else if (SelectedIndex == 1 && onSpinner)
        TrySpin(1);
      break;
    default:
      break;
  }
}
