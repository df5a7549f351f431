/*
 * Runs the screen settings page: a switch for the CRT simulation, buttons that open the tuner
 * pages, a reset and Back. The constructor names each button except Back, and Handle matches the
 * selected name to decide which page to create. bCRTSim mirrors the stored switch and drives both
 * the spinner's text and which buttons are enabled. The reset goes through a confirmation whose
 * static callback works on the configuration alone.
 */
#include "game/menus/VorlikCRTMenu.h"

#include "engine/app/NConfigFile.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CRTTunerMenu.h"
#include "game/menus/VorlikMenus.h"

namespace {
const char* const kCRTSpinner = "SpinnerButton_CRT_SIM";
const NHashedString& CRTSection() {
  static const NHashedString s("CRT");
  return s;
}
const NHashedString& SimKey() {
  static const NHashedString k("Sim");
  return k;
}
}  // namespace

NString VorlikCRTMenu::SpinnerText(bool on) {
  return menu_build::SpinnerText(vorlik_menus::Text("VorlikMenus", "GameOptions", "CRTSim"),
                                 vorlik_menus::Text("VorlikMenus", "GameOptions", on ? "On" : "Off"));
}

// The tuner's pictures stand where this menu's centred rows are; they show
// beside the tuner pages, whose rows keep to the left (CRTTunerMenu).
VorlikCRTMenu::VorlikCRTMenu() {
  static const NHashedString devMode("DevMode");
  const bool dev = vorlik_menus::ReadSwitch(gNullStr, devMode);
  // Developer mode has one more row, so everything starts 32 higher to keep the block centred on
  // 384. With it, the spinner is at 96 and Back at 672; without it, they are at 128 and 640.
  const float shift = dev ? -96.0f : -64.0f;

  NMenuButton* back =
      menu_build::Place(new NMenuButton(), vorlik_menus::Text("Menus", "GameOptionsMenu", "Back"), Pin_Center,
                        512, shift + (dev ? 768.0f : 704.0f), 1);
  // Back must stay the first button: Handle knows it by index 0, and the underlay loop below
  // starts at 1 to leave it out.
  AddButton(back);
  KeepOpenOnCancel = true;

  bCRTSim = vorlik_menus::ReadSwitch(CRTSection(), SimKey());
  AddButton(vorlik_menus::NewSpinner(kCRTSpinner, SpinnerText(bCRTSim), 512, shift + 192));
  auto add = [&](const char* key, const char* name, float y) {
    NMenuButton* b = menu_build::Place(
        new NMenuButton(), vorlik_menus::Text("VorlikMenus", "GameOptions", key), Pin_Center, 512, y, 1);
    // Handle compares these names with its own literals, so a name changed here must change there
    // too.
    b->Name = NHashedString(name);
    AddButton(b);
    return b;
  };
  ShapeButton = add("CRTTuner_Shape", "TunerButton_Shape", shift + 256);
  ColorButton = add("CRTTuner_Color", "TunerButton_Color", shift + 320);
  PostButton = add("CRTTuner_Post", "TunerButton_Post", shift + 384);
  LightingButton = add("CRTTuner_Lighting", "TunerButton_Lighting", shift + 448);
  // Without developer mode there is no camera button, so UpdateEnabled has to test this pointer
  // before using it.
  CameraButton = dev ? add("CRTTuner_Camera", "TunerButton_Camera", shift + 512) : nullptr;
  ResetMenuButton = add("Reset", "ResetButton", shift + (dev ? 576.0f : 512.0f));

  const NVec2 margin(kUnderlayMarginX, kUnderlayMarginY);
  // The rows and Back get separate underlays, which leaves the gap between them uncovered.
  NUtilVector<NMenuButton*> rest;
  for (unsigned i = 1; i < Buttons.size(); ++i) rest.push(Buttons[i]);
  AddEncompassingUnderlay(rest, margin);
  NUtilVector<NMenuButton*> backOnly;
  backOnly.push(back);
  AddEncompassingUnderlay(backOnly, margin);
  // This has to come after the add calls, because UpdateEnabled uses the button pointers, apart
  // from the camera's, without a null test.
  UpdateEnabled();
}

VorlikCRTMenu::~VorlikCRTMenu() { vorlik_menus::ShowTunerPictures(false); }

// Shape and Reset stay usable with the simulation off; the other pages follow bCRTSim. Call this
// after each change of that flag.
void VorlikCRTMenu::UpdateEnabled() {
  ShapeButton->Enabled = true;
  ResetMenuButton->Enabled = true;
  ColorButton->Enabled = bCRTSim;
  LightingButton->Enabled = bCRTSim;
  PostButton->Enabled = bCRTSim;
  if (CameraButton) CameraButton->Enabled = bCRTSim;
}

void VorlikCRTMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  static const NHashedString spinner(kCRTSpinner), shape("TunerButton_Shape"), color("TunerButton_Color"),
      lighting("TunerButton_Lighting"), post("TunerButton_Post"), camera("TunerButton_Camera"),
      reset("ResetButton");
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NMenuButton* selected = Selected();
  const NHashedString name = selected ? selected->Name : gEmptyStr;
  if (message == MenuMsg_Left || message == MenuMsg_Right) {
    if (name == spinner) TrySpin_CRT_SIM();
    return;
  }
  if (message == MenuMsg_Cancel) {
    mgr->CloseMenu(MenuNav_Back);
    return;
  }
  if (message != MenuMsg_Accept) return;
  // Back was given no name, so its position identifies it.
  if (SelectedIndex == 0) {
    mgr->CloseMenu(MenuNav_Back);
    return;
  }
  CRTTunerMenu* page = nullptr;
  if (name == shape)
    page = new CRTTunerMenu_Shape();
  else if (name == color)
    page = new CRTTunerMenu_Color();
  else if (name == lighting)
    page = new CRTTunerMenu_Lighting();
  else if (name == post)
    page = new CRTTunerMenu_Post();
  else if (name == camera)
    page = new CRTTunerMenu_Camera();
  else if (name == reset)
    OpenReset();
  // Reset leaves page null because OpenReset opens its own menu. A tuner page gets its buttons
  // before the manager opens it.
  if (page) {
    page->SetUpButtons();
    mgr->OpenMenu(page, MenuNav_Forward);
  }
}

void VorlikCRTMenu::OpenReset() {
  auto* confirm = new NoBackdropConfirmationMenu(true);
  confirm->SetConfirmationText(vorlik_menus::Text("VorlikMenus", "VorlikCRTMenu", "ConfirmReset"));
  // The reset callbacks ignore this argument; they need nothing from the menu.
  confirm->CallbackArg = this;
  confirm->AcceptCallback = &OnAcceptedReset;
  confirm->RejectCallback = &OnRejectedReset;
  NMenuMgr::GetInstance()->OpenMenu(confirm, MenuNav_Forward);
}

void VorlikCRTMenu::OverrideBackdropOpacity(float& opacity) {
  const NMenuMgr* mgr = NMenuMgr::GetInstance();
  const bool openingFromOptions = mgr->State == MenuState_FadingIn && mgr->Navigation == MenuNav_Forward;
  const bool closingToOptions = mgr->State == MenuState_FadingOut && mgr->Navigation == MenuNav_Back;
  // The backdrop runs opposite to the menu's own opacity: a manager opacity of 0.25 gives 0.75
  // here. In any other state or direction the result is 0.
  opacity = (openingFromOptions || closingToOptions) ? 1.0f - mgr->GetOpacity() : 0.0f;
}

void VorlikCRTMenu::TrySpin_CRT_SIM() {
  NMenuButton* selected = Selected();
  static const NHashedString spinner(kCRTSpinner);
  // Handle has already checked the name, but this method is public and may be called with another
  // button selected.
  if (!selected || selected->Name != spinner) return;
  bCRTSim = !bCRTSim;
  selected->SetText(SpinnerText(bCRTSim));
  vorlik_menus::WriteSwitch(CRTSection(), SimKey(), bCRTSim);
  UpdateEnabled();
}

void VorlikCRTMenu::TryConfirmChanges() { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }

void VorlikCRTMenu::OnAcceptedChanges(NGameMenu* menu) {
  // The cast yields null for a null pointer or another kind of menu; then nothing is written, but
  // the top menu still closes.
  if (auto* self = dynamic_cast<VorlikCRTMenu*>(menu)) vorlik_menus::WriteSwitch(CRTSection(), SimKey(), self->bCRTSim);
  NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

void VorlikCRTMenu::OnRejectedChanges(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }

void VorlikCRTMenu::OnAcceptedReset(NGameMenu*) {
  static const NHashedString fov("FOV"), ntsc("NTSC"), lighting("Lighting");
  NConfigFile* config = NConfigFile::GetInstance();
  // The switch lives in the CRT section that is about to be reset, so its value is saved first and
  // put back afterwards.
  const bool sim = vorlik_menus::ReadSwitch(CRTSection(), SimKey());
  config->ToggleSuppressCallbacks(true);
  config->SetVariableDefault(gNullStr, fov);
  config->SetAllDefault(CRTSection());
  config->SetAllDefault(ntsc);
  config->SetAllDefault(lighting);
  // Restoring the switch while callbacks are still suppressed keeps them from running on its
  // temporary default.
  vorlik_menus::WriteSwitch(CRTSection(), SimKey(), sim);
  config->ToggleSuppressCallbacks(false);
}

// Nothing was changed before the question, so there is nothing to undo.
void VorlikCRTMenu::OnRejectedReset(NGameMenu*) {}
