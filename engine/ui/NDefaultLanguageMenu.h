#pragma once
// Choosing the language: English and every available language, each named
// in its own language, with the selected language's note below the list,
// then Help and Back. Choosing one stores it, loads its strings, tells the
// language-sensitive objects and closes every menu, so that they are built
// again in it; on the title screen the title menu comes straight back.
//
// Help explains how to add a translation and offers Export, which writes the
// default string files into the per-user "Localization/English/" folder as a
// translator's template and says where they went.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/ui/NGameMenu.h"

class NDefaultLanguageMenu : public NGameMenu {
 public:
  // The pitch of the list (36.4, as 56 x 0.65), and "no selection handled yet".
  static constexpr float kPitch = 36.399998f;
  static constexpr int32_t kNoSelection = -10000;

  NDefaultLanguageMenu();
  ~NDefaultLanguageMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;

  NMenuLabel* SplashLabel = nullptr;
  NMenuUnderlay* SplashUnderlay = nullptr;
  int32_t LastSelection = kNoSelection;
  // A button's name -> the language it chooses (empty for English).
  NUtilMap<NString, NHashedString> ButtonLanguages;

 private:
  void UpdateSplash();
  void ChooseLanguage(NHashedString buttonName);
};

class NDefaultLanguageHelpMenu : public NGameMenu {
 public:
  NDefaultLanguageHelpMenu();
  ~NDefaultLanguageHelpMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;
  // The export message box's close: this menu closes behind it.
  static void OnClosedMsgBox(NGameMenu* menu);

  NString HelpText;
};
