#pragma once
// The engine's video settings: resolution, window mode and vertical sync as
// spinners, and the ways on to the brightness and colour-filter menus. The
// choices are held, not written: leaving after any change asks Yes/No/Cancel,
// Yes applies them all at once through the game object's SetAllVideoOptions,
// No drops them, Cancel stays. The brightness and colour-filter menus write
// their own settings and are no part of the held choices.

#include <cstdint>

#include "engine/app/NScreenRes.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/ui/NGameMenu.h"

class NDefaultVideoMenu : public NGameMenu {
 public:
  NDefaultVideoMenu();
  ~NDefaultVideoMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // Marks changes pending (whatever is selected), then steps the selected
  // spinner: the resolution wraps through the list, the window mode between
  // windowed and fullscreen, vertical sync toggles.
  void TrySpin(int direction);
  // Closes with nothing pending, else asks.
  void TryConfirmChanges();
  // The largest listed resolution not above the configured size of the
  // current window mode; the first when none is.
  void FindBestAvailResIndex();
  // "< Resolution: 1366x768 (~16:9) >".
  void GetResSpinnerText(NString& out);
  // Yes: apply the held choices, then close the top menu (behind the
  // question's own close, that leaves this menu).
  static void OnAcceptedChanges(NGameMenu* menu);
  // No: close the top menu; nothing is written.
  static void OnRejectedChanges(NGameMenu* menu);

  // The reduced width:height of a size as shown: 8:5 as 16:10, 1360 or
  // 1366 by 768 as ~16:9. A 0 x 0 size shows 0:0.
  static void AspectText(uint32_t width, uint32_t height, uint32_t& ratioW, uint32_t& ratioH, bool& approximate);

  bool ChangesPending = false;
  int32_t ResolutionIndex = -1;
  int32_t WindowMode = 0;  // 0 windowed, 1 fullscreen
  int32_t AntiAliasing = 0;
  bool VSync = false;
  int32_t ScreenRotation = 0;
  // The game object's list as it stood when the menu was built; when that
  // list is empty, the configured size alone, so there is always an entry.
  NUtilVector<ScreenResolution> Resolutions;

 private:
  NString WindowingText() const;
  NString VSyncText() const;
};
