#pragma once
// Chooses the joystick or game controller that drives the game, or none,
// and which family of button pictures the interface shows. The rows list
// the devices found when input last started (building the menu restarts
// it), the one in use marked; accepting a row opens that device and stores
// it as the chosen controller. A device that does not open leaves the one in
// use selected and nothing stored. The spinner steps the picture family:
// automatic (follow the device), Xbox, PlayStation, generic.

#include "engine/input/NInputHandler.h"
#include "engine/ui/NGameMenu.h"

class NDefaultJoysticksMenu : public NGameMenu {
 public:
  NDefaultJoysticksMenu();
  ~NDefaultJoysticksMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // Builds every widget again from the handler's list; the selected index
  // stays. Rebuilds after the first show the widgets' backgrounds at once.
  void SetUpButtons(bool initial);
  // Steps the picture family (wrapping) and stores it in Input/GlyphSet.
  void TrySpin(int step);
  // Opens the device of row index i (i - 2 in the list; the count: none).
  void ChooseDevice(int index);

  // 0 automatic, 1 Xbox, 2 PlayStation, 3 generic.
  int32_t GlyphSetChoice = 0;
  JoystickEnumResult Devices;
  int32_t SelectedDevice = -1;
};
