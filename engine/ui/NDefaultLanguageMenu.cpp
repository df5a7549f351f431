/*
 * Lists English and the languages found, previews the splash text of the selected one, and on
 * accept switches the language and closes the menus so that they are built again. Buttons are told
 * apart by name: the constructor maps each language button's name to its language, and both
 * UpdateSplash and ChooseLanguage look names up in that map. A second menu draws help on exporting
 * the string table and runs the export.
 */
#include "engine/ui/NDefaultLanguageMenu.h"

#include <strings.h>

#include <cstdio>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NFileIO.h"
#include "engine/entity/NLangSens.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {

constexpr float kScale = 0.65f;
const NVec2 kListMargin(60, 48);

NLocKey StartupKey(const char* key) {
  static const NHashedString startup("Startup");
  return NLocKey{startup, gNullStr, NHashedString(key)};
}

// The prefix keeps languages apart from the menu's own buttons: one called "Back" would be named
// "LANG_Back". Names longer than the buffer are cut at 255 characters.
NString ButtonName(const char* language) {
  char name[256];
  std::snprintf(name, sizeof name, "LANG_%s", language);
  return NString(name);
}

NMenuButton* NamedButton(NMenuButton* b, const NString& name) {
  b->Name = NHashedString(name.text ? name.text : "");
  return b;
}

}  // namespace

NDefaultLanguageMenu::NDefaultLanguageMenu() {
  LastSelection = kNoSelection;
  NLocMgr* loc = NLocMgr::GetInstance();
  NUtilVector<NString> found;
  loc->EnumerateAvailableLanguages(found);
  // English heads the list on its own; a language list that names it too
  // (the default text, without a prefix) does not add it a second time.
  NUtilVector<NString> languages;
  for (const NString& language : found)
    if (!(language.text && strcasecmp(language.text, "English") == 0)) languages.push(language);
  const int n = int(languages.size());
  // Centres the column on 384. From the first row to Back it spans n + 5 pitches plus 128 of gaps:
  // with n = 3 it starts at 320 less four pitches and ends at 448 plus four pitches.
  const float y0 = 384 - float(n + 5) * kPitch * 0.5f - 64;

  NUtilVector<NMenuButton*> list;
  NMenuButton* english = NamedButton(
      Place(new NMenuButton(), NString("English"), Pin_Center, 512, y0, kScale), ButtonName("English"));
  AddButton(english);
  list.push(english);
  // The button name is the key and the language the value. English is held as a default NString,
  // which UpdateSplash treats as having no preview.
  ButtonLanguages.insert(NString(), english->Name);

  NUtilVector<NLocKey> keys;
  keys.push(StartupKey("Autoglottonym"));
  keys.push(StartupKey("SplashText"));
  for (int i = 0; i < n; ++i) {
    const NString& language = languages[unsigned(i)];
    const NUtilVector<NString> texts = loc->RequestLocalizedStrings(language, keys);
    // The first key asked for is the language's name for itself; with no texts returned the row
    // falls back on the name from the list.
    const NString own = texts.size() > 0 ? texts[0] : language;
    NMenuButton* b =
        NamedButton(Place(new NMenuButton(), own, Pin_Center, 512, y0 + float(i + 1) * kPitch, kScale),
                    ButtonName(language.text ? language.text : ""));
    AddButton(b);
    list.push(b);
    ButtonLanguages.insert(language, b->Name);
  }

  SplashLabel = Place(new NMenuLabel(), NString(), Pin_Center, 512, y0 + float(n + 2) * kPitch + 64, kScale);
  AddButton(SplashLabel);
  NMenuButton* help = NamedButton(Place(new NMenuButton(), MenuText("LanguageMenu", "Help"), Pin_Center, 512,
                                        y0 + float(n + 4) * kPitch + 128, kScale),
                                  NString("Help"));
  AddButton(help);
  NMenuButton* back = NamedButton(Place(new NMenuButton(), MenuText("LanguageMenu", "Back"), Pin_Center, 512,
                                        y0 + float(n + 5) * kPitch + 128, kScale),
                                  NString("Back"));
  AddButton(back);

  AddEncompassingUnderlay(list, kListMargin);
  NUtilVector<NMenuButton*> splash;
  splash.push(SplashLabel);
  SplashUnderlay = AddEncompassingUnderlay(splash, kListMargin);
  // The label is still empty here, so the panel cannot take its width from the text to come and
  // gets a fixed 960.
  SplashUnderlay->SetDimensions(960, SplashUnderlay->Bounds.height);
  NUtilVector<NMenuButton*> bottom;
  bottom.push(back);
  bottom.push(help);
  AddEncompassingUnderlay(bottom, kListMargin);
  // LastSelection still holds kNoSelection, so the first frame brings the splash panel into line
  // with this selection.
  Select(0);
}

void NDefaultLanguageMenu::UpdateSplash() {
  // This runs on every Frame message; the early return keeps the texts from being requested again
  // until the selection moves.
  if (SelectedIndex == LastSelection) return;
  LastSelection = SelectedIndex;
  const NMenuButton* chosen = Selected();
  const NString* language = chosen ? ButtonLanguages(chosen->Name) : nullptr;
  // Back, Help and an empty selection have no entry in the map and count as English, which hides
  // the panel. The null and length tests must come before the comparison, which reads the text.
  const bool english = !language || language->length <= 0 || strcasecmp(language->text, "English") == 0;
  NBaseGame* game = menu_build::Game();
  const bool panels = !game || game->GameWantsMenuUnderlays();
  if (english) {
    SplashLabel->SetText(NString());
    if (SplashUnderlay->Instance) SplashUnderlay->Instance->visible = false;
    return;
  }
  NUtilVector<NLocKey> keys;
  keys.push(StartupKey("SplashText"));
  const NUtilVector<NString> texts = NLocMgr::GetInstance()->RequestLocalizedStrings(*language, keys);
  SplashLabel->SetText(NString::ResolveEscapeChars(texts.size() > 0 ? texts[0] : NString()));
  // The text shows even where the game wants no panels behind its menus; only the panel stays
  // hidden then.
  if (SplashUnderlay->Instance) SplashUnderlay->Instance->visible = panels;
}

void NDefaultLanguageMenu::ChooseLanguage(NHashedString buttonName) {
  static const NHashedString languageVariable("Language");
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  if (const NString* language = ButtonLanguages(buttonName)) {
    const char* text = language->text ? language->text : "";
    NConfigFile::GetInstance()->Access(gNullStr, languageVariable) = NHashedString(text);
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->SetLocalizedPath(text, false);
    loc->XOut = false;
    NLangMgr::GetInstance()->InvalidateAll();
  }
  // Every menu is built again in the new language.
  const bool title = mgr->IsTitleScreenOpen();
  // The title screen was looked up first because it is closed here too. This menu is among those
  // closed, so the lines after this use only locals and no member.
  mgr->CloseAll(MenuNav_Back);
  if (!title) return;
  NBaseGame* game = menu_build::Game();
  if (NGameMenu* menu = game ? game->GetTitleScreenMenu(true) : nullptr) {
    mgr->OpenMenu(menu, MenuNav_Forward);
    mgr->FakeContinuity(true, true);
  }
}

void NDefaultLanguageMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString back("Back"), help("Help");
  NGameMenu::Handle(message, parameter);
  switch (message) {
    case MenuMsg_Uncovered:
      // Forgetting the last selection makes the next frame refresh the splash even if row 0 was
      // already selected.
      LastSelection = kNoSelection;
      Select(0);
      break;
    case MenuMsg_Frame:
      UpdateSplash();
      break;
    case MenuMsg_Accept: {
      const NMenuButton* chosen = Selected();
      if (!chosen) break;
      // Back and Help are tested first, since whatever remains is passed on as the name of a
      // language button.
      if (chosen->Name == back)
        NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
      else if (chosen->Name == help)
        NMenuMgr::GetInstance()->OpenMenu(new NDefaultLanguageHelpMenu(), MenuNav_Forward);
      else
        ChooseLanguage(chosen->Name);
      break;
    }
    default:
      break;
  }
}

NDefaultLanguageHelpMenu::NDefaultLanguageHelpMenu() {
  AddButton(
      NamedButton(Place(new NMenuButton(), MenuText("LanguageMenu", "Export"), Pin_Center, 320, 640, kScale),
                  NString("Export")));
  AddButton(
      NamedButton(Place(new NMenuButton(), MenuText("LanguageMenu", "Back"), Pin_Center, 704, 640, kScale),
                  NString("Back")));
  // A panel over the whole menu space, under the text as well.
  AddMenuSpaceUnderlay(0);
  HelpText = NString::ResolveEscapeChars(MenuText("LanguageMenu", "ExportHelp"));
}

void NDefaultLanguageHelpMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString back("Back"), exportName("Export");
  NGameMenu::Handle(message, parameter);
  NBaseGame* game = menu_build::Game();
  // The help text is no widget, so it has to be drawn again on each Frame message.
  if (message == MenuMsg_Frame) {
    NFont* font = game ? game->GetDefaultMenuFont() : nullptr;
    if (!font || font->GetLineHeight() <= 0) return;
    // Scales a line to 28 units whatever the font: a line height of 40 gives 0.7. The test above
    // keeps zero out of the division.
    const float s = 56.0f / float(font->GetLineHeight()) * 0.5f;
    const NColor8 white(255, 255, 255, 255);
    font->DrawShadowedText_Legacy(HelpText.text, HelpText.length, 64, 64, s, s, white, white, false, 896, 2000, 1,
                                  1, 1);
    return;
  }
  if (message != MenuMsg_Accept) return;
  const NMenuButton* chosen = Selected();
  if (!chosen) return;
  if (chosen->Name == back) {
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
  } else if (chosen->Name == exportName && game) {
    game->DumpStringTable();
    // This path is put together only for the message; DumpStringTable is not given it.
    const NString folder = GetLocalAppDataPath(game->GetLocalAppDataPathName(), "", false) +
                           game->GetLocalizationFolderName() + "English" + "/";
    auto* box = new NDefaultMessageBoxMenu();
    // Escapes are resolved before the folder replaces "%s", so that this step cannot alter
    // characters of the path.
    box->SetConfirmationText(
        NString::ResolveEscapeChars(MenuText("LanguageMenu", "Exported")).Replace(NString("%s"), folder));
    box->ClosedCallback = &OnClosedMsgBox;
    box->CallbackArg = this;
    NMenuMgr::GetInstance()->OpenMenu(box, MenuNav_Forward);
  }
}

// With the box gone the top menu is the help menu, so closing it leads back to the language list.
void NDefaultLanguageHelpMenu::OnClosedMsgBox(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
