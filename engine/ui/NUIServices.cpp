/*
 * Connects the localisation manager and the menu manager to the function-pointer entries that
 * other layers call, and disconnects them at shut-down. Install fills the entries and registers
 * DestroyLocalization and DestroyMenus as shut-down steps; these destroy the managers and null the
 * entries that still hold the functions put there by Install. The localisation functions go
 * through GetInstance, while the menu queries test NMenuMgr::Instance first and give a neutral
 * answer without a manager. Opening a menu is what calls NMenuMgr::GetInstance.
 */
#include "engine/ui/NUIServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NStartup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/input/NControlConfig.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/ui/NControllerGlyphs.h"
#include "engine/ui/NDefaultAboutMenu.h"
#include "engine/ui/NDefaultAccessibilityMenu.h"
#include "engine/ui/NDefaultAudioMenu.h"
#include "engine/ui/NDefaultBindingMenu.h"
#include "engine/ui/NDefaultBrightnessMenu.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultControlGroupsMenu.h"
#include "engine/ui/NDefaultControlsTopMenu.h"
#include "engine/ui/NDefaultGameOptionsMenu.h"
#include "engine/ui/NDefaultJoysticksMenu.h"
#include "engine/ui/NDefaultLanguageMenu.h"
#include "engine/ui/NDefaultMouseMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NDefaultTextEntryMenu.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "engine/ui/NHBRIntroSplashShiny.h"
#include "engine/ui/NDefaultVideoMenu.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NLocProxyComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NPopupBackdrop.h"
#include "engine/ui/NPopupComponent.h"

namespace {

// The localisation manager's and the menu manager's places in the ordered
// shut-down.
constexpr int kLocalizationShutdownStep = 22;
constexpr int kMenuShutdownStep = 4;

// The manager is fetched anew on each call and no pointer to it is kept, so none is left dangling
// in these functions once DestroyLocalization has run.
NString GetLocalizedString(NHashedString file, NHashedString section, NHashedString key) {
  return NLocMgr::GetInstance()->GetString(file, section, key);
}
void SetLocalizationTestMode(bool on) { NLocMgr::GetInstance()->XOut = on; }
void AddKnownLanguage(const char* name, const char* prefix) {
  NLocMgr::GetInstance()->AddKnownLanguage(name, prefix);
}
void AddStringFile(const char* fileName) { NLocMgr::GetInstance()->AddStringFile(fileName); }
void SetDefaultPath(const char* path, bool startupPass) {
  NLocMgr::GetInstance()->SetDefaultPath(path, startupPass);
}
void SetLocalizedPath(const char* name, bool startupOnly) {
  NLocMgr::GetInstance()->SetLocalizedPath(name, startupOnly);
}
float GetLocPercent() { return NLocMgr::GetInstance()->GetLocPercent(); }
void GetTableOfContents(NUtilVector<NString>& names) { NLocMgr::GetInstance()->GetTableOfContents(names); }

// F is a function type deduced from both arguments, so an entry paired with a function of another
// signature does not compile. The entry comes by reference, so the null is written into the
// service's own pointer.
template <typename F>
void ClearUIHookIfOurs(F*& entry, F* ours) {
  // An entry that was given another function after Install fails this comparison and keeps its
  // replacement.
  if (entry == ours) entry = nullptr;
}

// The entries are cleared before the manager is destroyed, so code that tests an entry during the
// destruction finds null instead of a function that would call GetInstance again.
void DestroyLocalization() {
  ClearUIHookIfOurs(NAppServices::GetLocalizedString, &GetLocalizedString);
  ClearUIHookIfOurs(NAppServices::SetLocalizationTestMode, &SetLocalizationTestMode);
  ClearUIHookIfOurs(NLocServices::AddKnownLanguage, &AddKnownLanguage);
  ClearUIHookIfOurs(NLocServices::AddStringFile, &AddStringFile);
  ClearUIHookIfOurs(NLocServices::SetDefaultPath, &SetDefaultPath);
  ClearUIHookIfOurs(NLocServices::SetLocalizedPath, &SetLocalizedPath);
  ClearUIHookIfOurs(NLocServices::GetLocPercent, &GetLocPercent);
  ClearUIHookIfOurs(NLocServices::GetTableOfContents, &GetTableOfContents);
  NLocMgr::DestroyInstance();
}

// ---- Menus ----
// The manager is made by the first menu opened (the renderer is there by
// then); until then there is nothing to update and no menu is open.

void UpdateMenus(float time) {
  // Reads Instance and not GetInstance: a per-frame update must not be what creates the manager.
  if (NMenuMgr::Instance) NMenuMgr::Instance->Update(time);
}
// The null test comes first, so a missing manager answers true, as an empty one would.
bool MenusEmpty() { return !NMenuMgr::Instance || NMenuMgr::Instance->Empty(); }
void PrepareMenusForShutdown() {
  if (NMenuMgr::Instance) NMenuMgr::Instance->PrepareForShutdown();
}

// The frame's presses of the pause control.
NFramePresses PausePresses() {
  // Function-local statics, so the two names are hashed on the first call only and not in each
  // frame.
  static const NHashedString general("General"), pause("Pause");
  const NPressTest kPause[] = {{1, general, pause}};
  NFramePresses frame;
  // The 1 is the number of tests in kPause and has to grow with that array. The presses come back
  // through frame.
  NControlConfig::GetInstance()->ReadPresses(kPause, 1, frame);
  return frame;
}

// Returns 0 in the states where UpdateMenuInput would not open the pause menu either: no
// NBaseGame, a game already paused, or the menu suppressed. The two sets of conditions have to
// stay in step, or this reports a press that opens nothing.
int32_t PauseMenuOpeningPress() {
  // A dynamic_cast of a null pointer gives null, so this one result covers both a missing core and
  // a core that is not an NBaseGame.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (!game || game->GamePaused() || game->suppressPauseMenu) return 0;
  // Only a key press has a place among the others; a pad's button has none.
  return PausePresses().FirstKnownOrder();
}

// Sends the frame's input one of two ways. A paused game passes it to the open menus, an unpaused
// one only looks for the pause control. As these are two branches of one test, the frame that
// opens the pause menu does not also run DoInput on it.
void UpdateMenuInput() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (!game) return;
  if (game->GamePaused()) {
    // The entry is tested before it is called, so with no console installed the console counts as
    // closed. While the console is open the menus get no input, which keeps typed keys from also
    // moving through a menu.
    const bool consoleOpen = NAppServices::ConsoleIsOpen && NAppServices::ConsoleIsOpen();
    if (!consoleOpen && NMenuMgr::Instance) NMenuMgr::Instance->DoInput();
  } else if (!game->suppressPauseMenu) {
    const NFramePresses frame = PausePresses();
    // Besides ending the common case early, this guarantees that Order(0) further down has a press
    // to refer to.
    if (frame.Count() == 0) return;
    // A game may return null here; the press is then dropped and no menu manager is created for
    // it.
    if (NGameMenu* menu = game->GetPauseMenu()) {
      // GetInstance, unlike the Instance tests elsewhere, because this may be the first menu
      // opened and the manager may not exist yet.
      NMenuMgr* menus = NMenuMgr::GetInstance();
      menus->OpenMenu(menu, MenuNav_Forward);
      // A press made after the pause key in the same frame is for the pause
      // menu, a second press of that key too; the menus read no input in
      // this frame.
      menus->HoldPressesAfter(frame.Order(0));
    }
  }
}

NGameMenu* NewTextEntryMenu(bool allowCancel) { return new NDefaultTextEntryMenu(allowCancel); }

// The engine's menus for the game object's factories.
template <typename Menu>
NGameMenu* New() {
  // The result is converted to NGameMenu*, so each menu class gets a factory with the one
  // signature that kMenuFactories can hold.
  return new Menu();
}
// Has its own function because New<> only constructs, and this menu needs a further call before it
// is handed out.
NGameMenu* NewOptionsMenu() {
  // Set up once whole, so a derived menu's list would be asked for.
  auto* menu = new NDefaultOptionsMenu();
  menu->SetUpButtons();
  return menu;
}
// Factories that take arguments do not fit the table below, whose functions take none. They are
// assigned singly in Install and must be cleared singly in DestroyMenus.
NGameMenu* NewConfirmationMenu(bool withCancel) { return new NDefaultConfirmationMenu(withCancel); }
NGameMenu* NewControlBindingsMenu(NHashedString group, NHashedString control) {
  return new NDefaultBindingMenu(group, control);
}
NGameMenu* NewTitleScreenMenu(bool flag) { return new NDefaultTitleScreenMenu(flag); }

// The engine's default start-up splash for the game object's factory.
NSubroutine* NewSplashCinematic() { return new NHBRIntroSplashShiny(); }

// Pairs the address of a service entry with the function that belongs in it. Because entry points
// at the pointer and not at its value, the same row serves to fill the entry and later to compare
// and clear it.
struct MenuFactory {
  NGameMenu* (**entry)();
  NGameMenu* (*make)();
};
// Install and DestroyMenus both loop over this table, so a menu added here is installed and
// removed without a change to either.
const MenuFactory kMenuFactories[] = {
    {&NAppServices::NewPauseMenu, &New<NDefaultPauseMenu>},
    {&NAppServices::NewOptionsMenu, &NewOptionsMenu},
    {&NAppServices::NewGameOptionsMenu, &New<NDefaultGameOptionsMenu>},
    {&NAppServices::NewVideoMenu, &New<NDefaultVideoMenu>},
    {&NAppServices::NewAudioMenu, &New<NDefaultAudioMenu>},
    {&NAppServices::NewMouseControlsMenu, &New<NDefaultMouseMenu>},
    {&NAppServices::NewAccessibilityMenu, &New<NDefaultAccessibilityMenu>},
    {&NAppServices::NewBrightnessMenu, &New<NDefaultBrightnessMenu>},
    {&NAppServices::NewAboutMenu, &New<NDefaultAboutMenu>},
    {&NAppServices::NewTopLevelControlsMenu, &New<NDefaultControlsTopMenu>},
    {&NAppServices::NewControlGroupsMenu, &New<NDefaultControlGroupsMenu>},
    {&NAppServices::NewJoysticksMenu, &New<NDefaultJoysticksMenu>},
    {&NAppServices::NewLanguageMenu, &New<NDefaultLanguageMenu>},
};

// "uitest": a game's own text-entry menu opens without the header.
void OpenTextEntryMenu(NGameMenu* menu, const char* header) {
  // Nothing is opened for a null menu, and the manager is not created.
  if (!menu) return;
  // Only the engine's own class, or one derived from it, has SetHeaderText, hence the cast. The
  // header is set before the menu opens.
  if (auto* entry = dynamic_cast<NDefaultTextEntryMenu*>(menu)) entry->SetHeaderText(NString(header));
  NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
}

// What the 2D presentation's materials ask of the menus.
class MenuLayer : public NMenuLayerInterface {
 public:
  float GetSlideOffset() override { return NMenuMgr::Instance ? NMenuMgr::Instance->Offset : 0.0f; }
  void OverrideXOffset(float& offset) override {
    // Without a manager the caller's offset is left as it was, not set to zero.
    if (NMenuMgr::Instance) NMenuMgr::Instance->OverrideXOffset(offset);
  }
  void OverrideYOffset(float& offset) override {
    if (NMenuMgr::Instance) NMenuMgr::Instance->OverrideYOffset(offset);
  }
  float GetOpacityForBackdrop() override {
    return NMenuMgr::Instance ? NMenuMgr::Instance->GetOpacityForBackdrop() : 0.0f;
  }
  NColor8 GetMenuColor() override {
    // With no manager the materials get opaque white and, from the function above, a backdrop
    // opacity of 0.
    return NMenuMgr::Instance ? NMenuMgr::Instance->Color : NColor8(255, 255, 255, 255);
  }
};

// Built on the first call and the same object on each later one, so its address can tell
// DestroyMenus whether the installed layer is still this one.
MenuLayer& TheMenuLayer() {
  static MenuLayer layer;
  return layer;
}

// The title material takes plain function pointers, not the interface, so these wrappers forward
// to the layer and share its answers for a missing manager.
float TitleSlideOffset() { return TheMenuLayer().GetSlideOffset(); }
NColor8 TitleMenuColor() { return TheMenuLayer().GetMenuColor(); }
void TitleYOffset(float& offset) {
  // Goes straight to the manager because the layer has no call for the title's own offset. As
  // above, no manager means no change.
  if (NMenuMgr::Instance) NMenuMgr::Instance->OverrideTitleYOffset(offset);
}

void DestroyMenus() {
  // The manager goes before the entries, the reverse of DestroyLocalization, so menus destroyed
  // here still find the entries filled.
  NMenuMgr::DestroyInstance();
  // Nothing may make a new manager once shut-down has passed this point.
  ClearUIHookIfOurs(NAppServices::UpdateMenus, &UpdateMenus);
  ClearUIHookIfOurs(NAppServices::MenusEmpty, &MenusEmpty);
  ClearUIHookIfOurs(NAppServices::PrepareMenusForShutdown, &PrepareMenusForShutdown);
  ClearUIHookIfOurs(NAppServices::UpdateMenuInput, &UpdateMenuInput);
  ClearUIHookIfOurs(NAppServices::PauseMenuOpeningPress, &PauseMenuOpeningPress);
  ClearUIHookIfOurs(NAppServices::NewTextEntryMenu, &NewTextEntryMenu);
  // Each row's function is compared separately, so a game that replaced only one menu factory
  // keeps that one while the others are cleared.
  for (const MenuFactory& f : kMenuFactories) ClearUIHookIfOurs(*f.entry, f.make);
  ClearUIHookIfOurs(NAppServices::NewConfirmationMenu, &NewConfirmationMenu);
  ClearUIHookIfOurs(NAppServices::NewControlBindingsMenu, &NewControlBindingsMenu);
  ClearUIHookIfOurs(NAppServices::NewTitleScreenMenu, &NewTitleScreenMenu);
  ClearUIHookIfOurs(NAppServices::NewSplashCinematic, &NewSplashCinematic);
  ClearUIHookIfOurs(NCommandServices::OpenTextEntryMenu, &OpenTextEntryMenu);
  ClearUIHookIfOurs(NDefaultTitleScreenMaterial::GetMenuSlideOffset, &TitleSlideOffset);
  ClearUIHookIfOurs(NDefaultTitleScreenMaterial::GetMenuColor, &TitleMenuColor);
  ClearUIHookIfOurs(NDefaultTitleScreenMaterial::OverrideTitleYOffset, &TitleYOffset);
  // A layer installed by someone else since Install is left in place.
  if (NMenuLayerInterface::Instance == &TheMenuLayer()) NMenuLayerInterface::SetInstance(nullptr);
}

}  // namespace

// The assignments are unconditional and overwrite what an entry held, so a game that wants its own
// function in one of them has to set it after this call. An entry added here needs its matching
// line in DestroyLocalization or DestroyMenus.
void NUIServices::Install() {
  NAppServices::GetLocalizedString = &GetLocalizedString;
  NAppServices::SetLocalizationTestMode = &SetLocalizationTestMode;
  NLocServices::AddKnownLanguage = &AddKnownLanguage;
  NLocServices::AddStringFile = &AddStringFile;
  NLocServices::SetDefaultPath = &SetDefaultPath;
  NLocServices::SetLocalizedPath = &SetLocalizedPath;
  NLocServices::GetLocPercent = &GetLocPercent;
  NLocServices::GetTableOfContents = &GetTableOfContents;
  NShutdown::SetStep(kLocalizationShutdownStep, &DestroyLocalization);
  NDefaultCreationCallbacks::RegisterComponentClass<NLocProxyComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NPopupComponent>();
  NDefaultEntityCreationCallbacks::RegisterEntityClass<NPopupBackdrop>();
  NGameConsole::Install();
  NInterfaceAssets::NewControllerGlyphs = &NewControllerGlyphSet;

  NAppServices::UpdateMenus = &UpdateMenus;
  NAppServices::MenusEmpty = &MenusEmpty;
  NAppServices::PrepareMenusForShutdown = &PrepareMenusForShutdown;
  NAppServices::UpdateMenuInput = &UpdateMenuInput;
  NAppServices::PauseMenuOpeningPress = &PauseMenuOpeningPress;
  NAppServices::NewTextEntryMenu = &NewTextEntryMenu;
  for (const MenuFactory& f : kMenuFactories) *f.entry = f.make;
  NAppServices::NewConfirmationMenu = &NewConfirmationMenu;
  NAppServices::NewControlBindingsMenu = &NewControlBindingsMenu;
  NAppServices::NewTitleScreenMenu = &NewTitleScreenMenu;
  NAppServices::NewSplashCinematic = &NewSplashCinematic;
  NCommandServices::OpenTextEntryMenu = &OpenTextEntryMenu;
  NDefaultTitleScreenMaterial::GetMenuSlideOffset = &TitleSlideOffset;
  NDefaultTitleScreenMaterial::GetMenuColor = &TitleMenuColor;
  NDefaultTitleScreenMaterial::OverrideTitleYOffset = &TitleYOffset;
  NMenuLayerInterface::SetInstance(&TheMenuLayer());
  // SetStep only records the function; the menus are torn down when the shut-down reaches that
  // step.
  NShutdown::SetStep(kMenuShutdownStep, &DestroyMenus);
}
