/*
 * Lets the player edit a draft of the video settings and applies it only after a confirmation. The
 * constructor copies the configured values into members, TrySpin changes those members and the
 * button texts, and TryConfirmChanges either closes at once or asks. A Yes hands the whole draft
 * to the game in one call and a No drops it; both then close the menu. Because nothing is written
 * while spinning, no path has to restore old settings.
 */
#include "engine/ui/NDefaultVideoMenu.h"

#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NLogger.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"

using menu_build::MenuText;
using menu_build::SpinnerText;

namespace {
NHashedString Video() {
  static const NHashedString name("Video");
  return name;
}
NConfigFile* VideoMenuConfig() { return NConfigFile::GetInstance(); }
int32_t VideoInt(const char* name) {
  return VideoMenuConfig()->GetVariableValue_Int(Video(), NHashedString(name));
}
bool VideoBool(const char* name) {
  return VideoMenuConfig()->GetVariableValue_Bool(Video(), NHashedString(name));
}

// The configured size of the current window mode.
void ConfiguredSize(int& width, int& height) {
  // Each window mode has its own pair of size keys, so the mode has to be read first.
  const bool fullscreen = VideoBool("Fullscreen");
  width = VideoInt(fullscreen ? "WidthFullscreen" : "WidthWindowed");
  height = VideoInt(fullscreen ? "HeightFullscreen" : "HeightWindowed");
}

// Euclid's algorithm: 1920 and 1080 go through 1080, 840, 240 and 120 to a remainder of 0, giving
// 120. If b is 0 the result is a.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Handle and TrySpin find a row by this name, not by its position. The spinner flag only sets the
// click mode; the stepping itself is done in TrySpin.
NMenuButton* Add(NGameMenu& menu, const char* name, const NString& text, float y, bool spinner) {
  NMenuButton* b = menu_build::Place(new NMenuButton(), text, Pin_Center, 512, y, 1);
  b->Name = NHashedString(name);
  if (spinner) b->ClickMode = ClickMode_HorizontalSpinner;
  menu.AddButton(b);
  return b;
}
}  // namespace

NDefaultVideoMenu::NDefaultVideoMenu() {
  // Cancel asks like Back does.
  KeepOpenOnCancel = true;
  Add(*this, "Back", MenuText("VideoMenu", "Back"), 524, false);
  // Anti-aliasing and rotation have no row in this menu; they are read so that OnAcceptedChanges
  // can pass them back unchanged.
  AntiAliasing = VideoInt("FXAA");
  VSync = VideoBool("VSync");
  ScreenRotation = VideoInt("Tate");
  WindowMode = VideoBool("Fullscreen") ? 1 : 0;
  ChangesPending = false;

  if (NBaseGame* game = menu_build::Game()) Resolutions = game->screenResolutions;
  // Guarantees at least one entry, so the resolution row has something to show and the wrap in
  // TrySpin lands on a valid index.
  if (Resolutions.empty()) {
    int width = 0, height = 0;
    ConfiguredSize(width, height);
    NLog("NDefaultVideoMenu: no screen resolutions are listed; offering the configured %dx%d", width, height);
    Resolutions.push(ScreenResolution{uint32_t(ClampVideoSize(width)), uint32_t(ClampVideoSize(height))});
  }
  // Needs the filled list, and must come before the spinner text, which is made from the index it
  // sets.
  FindBestAvailResIndex();

  NString resolution;
  GetResSpinnerText(resolution);
  Add(*this, "Spinner_AvailRes", resolution, 244, true);
  Add(*this, "Spinner_Windowing", WindowingText(), 300, true);
  Add(*this, "Spinner_VSync", VSyncText(), 356, true);
  Add(*this, "Brightness", MenuText("VideoMenu", "Brightness"), 412, false);
  Add(*this, "ColorBlind", MenuText("OptionsMenu", "Accessibility"), 468, false);
  NMenuUnderlay* panel = AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
  // The spinner texts change length while the menu is open and the panel is not measured again, so
  // it gets a minimum width here.
  if (panel->Bounds.width < 960) panel->SetDimensions(960, panel->Bounds.height);
}

NString NDefaultVideoMenu::WindowingText() const {
  char key[24];
  // WindowMode is 0 or 1 and picks the key "Windowing0" or "Windowing1"; another mode would need
  // its own string as well as wider limits in TrySpin.
  std::snprintf(key, sizeof key, "Windowing%d", int(WindowMode));
  return SpinnerText(MenuText("VideoMenu", "Windowing"), MenuText("VideoMenu", key));
}

NString NDefaultVideoMenu::VSyncText() const {
  return SpinnerText(MenuText("VideoMenu", "VSync"), MenuText("VideoMenu", VSync ? "On" : "Off"));
}

void NDefaultVideoMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString back("Back"), windowing("Spinner_Windowing"), vsync("Spinner_VSync"),
      brightness("Brightness"), colorBlind("ColorBlind");
  NGameMenu::Handle(message, parameter);
  NBaseGame* game = menu_build::Game();
  switch (message) {
    case MenuMsg_Left:
      TrySpin(-1);
      break;
    case MenuMsg_Right:
      TrySpin(+1);
      break;
    case MenuMsg_Cancel:
      TryConfirmChanges();
      break;
    case MenuMsg_Accept: {
      NMenuButton* chosen = Selected();
      if (!chosen) break;
      if (chosen->Name == back)
        TryConfirmChanges();
      else if (chosen->Name == windowing || chosen->Name == vsync)
        TrySpin(+1);
      else if (chosen->Name == brightness && game)
        NMenuMgr::GetInstance()->OpenMenu(game->GetBrightnessMenu(), MenuNav_Forward);
      else if (chosen->Name == colorBlind && game)
        NMenuMgr::GetInstance()->OpenMenu(game->GetAccessibilityMenu(), MenuNav_Forward);
      // The resolution moves only with left and right.
      break;
    }
    default:
      break;
  }
}

void NDefaultVideoMenu::TrySpin(int direction) {
  static const NHashedString resolution("Spinner_AvailRes"), windowing("Spinner_Windowing"),
      vsync("Spinner_VSync");
  // This records that something was spun, not that a value differs: spinning away and back again
  // still leads to the question.
  ChangesPending = true;
  NMenuButton* chosen = Selected();
  if (!chosen) return;
  if (chosen->Name == resolution) {
    const int32_t count = int32_t(Resolutions.size());
    ResolutionIndex += direction;
    // Wraps at both ends: with five entries, left from 0 gives -1 and then 4, and right from 4
    // gives 5 and then 0. A single entry stays at 0.
    if (ResolutionIndex < 0) ResolutionIndex = count - 1;
    if (ResolutionIndex >= count) ResolutionIndex = 0;
    NString text;
    GetResSpinnerText(text);
    chosen->SetText(text);
  } else if (chosen->Name == windowing) {
    // With two modes either direction is a toggle: 0 - 1 wraps to 1, and 1 + 1 wraps to 0.
    WindowMode += direction;
    if (WindowMode < 0) WindowMode = 1;
    if (WindowMode > 1) WindowMode = 0;
    chosen->SetText(WindowingText());
  } else if (chosen->Name == vsync) {
    VSync = !VSync;
    chosen->SetText(VSyncText());
  }
}

void NDefaultVideoMenu::TryConfirmChanges() {
  // Opening and leaving the menu without touching a spinner asks nothing.
  if (!ChangesPending) {
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
    return;
  }
  menu_build::AskConfirmation(true, MenuText("VideoMenu", "ConfirmChanges"), this, &OnAcceptedChanges,
                              &OnRejectedChanges);
}

// Picks the last entry not above the configured size, comparing width first and height only
// between equal widths. This relies on the list being in ascending order: for 1600x900 among
// 1280x720, 1600x900 and 1920x1080 it ends on index 1. If every entry is larger, index 0 stays.
void NDefaultVideoMenu::FindBestAvailResIndex() {
  int width = 0, height = 0;
  ConfiguredSize(width, height);
  ResolutionIndex = 0;
  for (unsigned i = 0; i < Resolutions.size(); ++i) {
    // Widened to 64 bits so that the unsigned sizes compare correctly with the signed configured
    // ones, even if those are negative.
    const int64_t w = Resolutions[i].width, h = Resolutions[i].height;
    if (w < width || (w == width && h <= height)) ResolutionIndex = int32_t(i);
  }
}

void NDefaultVideoMenu::AspectText(uint32_t width, uint32_t height, uint32_t& ratioW, uint32_t& ratioH,
                                   bool& approximate) {
  // A height of 0 gives the width as divisor; a 0 x 0 size none at all.
  uint32_t d = GreatestCommonDivisor(width, height);
  if (d == 0) d = 1;
  ratioW = width / d;
  ratioH = height / d;
  // The reduced form of sizes such as 1280x800 is 8:5, which is shown under its customary name
  // 16:10.
  if (ratioW == 8 && ratioH == 5) {
    ratioW = 16;
    ratioH = 10;
  }
  // These widths do not reduce to a familiar ratio: 1366x768 gives 683:384 and 1360x768 gives
  // 85:48. Both are shown as 16:9 and marked approximate.
  approximate = (width == 1360 || width == 1366) && height == 768;
  if (approximate) {
    ratioW = 16;
    ratioH = 9;
  }
}

void NDefaultVideoMenu::GetResSpinnerText(NString& out) {
  if (Resolutions.empty()) {
    out = NString();
    return;
  }
  // The reset is stored in the member, so the index applied later matches the text shown.
  if (ResolutionIndex < 0 || ResolutionIndex >= int32_t(Resolutions.size())) ResolutionIndex = 0;
  const ScreenResolution& r = Resolutions[unsigned(ResolutionIndex)];
  uint32_t ratioW = 0, ratioH = 0;
  bool approximate = false;
  AspectText(r.width, r.height, ratioW, ratioH, approximate);
  char size[96];
  // Gives ": 1920x1080 (16:9) >" for an exact ratio and ": 1366x768 (~16:9) >" for an approximate
  // one.
  std::snprintf(size, sizeof size, ": %ux%u (%s%u:%u) >", r.width, r.height, approximate ? "~" : "", ratioW,
                ratioH);
  // Joined, so a label with inline pictures stays whole.
  out = NString("< ") + MenuText("VideoMenu", "Resolution") + size;
}

void NDefaultVideoMenu::OnAcceptedChanges(NGameMenu* menu) {
  static const NHashedString fullscreenWindowed("FullscreenWindowed"), stretch("FullscreenWindowedStretch");
  auto* video = dynamic_cast<NDefaultVideoMenu*>(menu);
  NBaseGame* game = menu_build::Game();
  // If any of these is missing nothing is applied, but the menu still closes below.
  if (video && game && !video->Resolutions.empty()) {
    int32_t index = video->ResolutionIndex;
    if (index < 0 || index >= int32_t(video->Resolutions.size())) index = 0;
    const ScreenResolution& r = video->Resolutions[unsigned(index)];
    bool windowedFull = VideoMenuConfig()->GetVariableValue_Bool(Video(), fullscreenWindowed);
    bool stretched = VideoMenuConfig()->GetVariableValue_Bool(Video(), stretch);
    const bool fullscreen = video->WindowMode > 0;
    // The order of these two tests matters: real fullscreen first switches the borderless flag
    // off, so stretching is forced only for a window that stays borderless; otherwise it keeps its
    // configured value.
    if (fullscreen) windowedFull = false;
    if (windowedFull) stretched = true;
    game->SetAllVideoOptions(int(r.width), int(r.height), video->VSync, fullscreen, windowedFull, stretched,
                             video->AntiAliasing, video->ScreenRotation);
  }
  NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

void NDefaultVideoMenu::OnRejectedChanges(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
