// Every question the engine and the game ask in a confirmation or a message
// box, with its shipped English text in both shipped menu fonts: the panel
// stays inside the 1024 x 768 menu space (the whole game picture), holds the
// question, and the question leaves the answers clear.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/present2d/NFont.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

enum class Dialog { YesNo, YesNoCancel, MessageBox };

struct Question {
  const char* file;
  const char* section;
  const char* key;
  Dialog dialog;
  bool resolvesEscapes;  // as the asking menu passes it
};

// As the asking menus take them from the string files.
const Question kQuestions[] = {
    {"Menus", "PauseMenu", "ConfirmReset", Dialog::YesNo, true},
    {"Menus", "GameOptionsMenu", "ConfirmChanges", Dialog::YesNoCancel, false},
    {"Menus", "VideoMenu", "ConfirmChanges", Dialog::YesNoCancel, false},
    {"Menus", "ControlGroupsMenu", "ConfirmResetControls", Dialog::YesNo, false},
    {"Menus", "ControlGroupsMenu", "ConfirmClearControls", Dialog::YesNo, false},
    {"Menus", "TitleMenu", "ConfirmExit", Dialog::YesNo, false},
    {"Menus", "LanguageMenu", "Exported", Dialog::MessageBox, true},
    {"VorlikMenus", "VorlikTitleMenu", "ConfirmNewGame", Dialog::YesNo, true},
    {"VorlikMenus", "VorlikTitleMenu", "ConfirmExit", Dialog::YesNo, false},
    {"VorlikMenus", "VorlikCRTMenu", "ConfirmReset", Dialog::YesNo, false},
};

bool Overlap(const NMenuBounds& a, const NMenuBounds& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

class DialogQuestionsTest : public GameMenuTest {
 protected:
  NString QuestionText(const Question& q) {
    NString text = NLocMgr::GetInstance()->GetString(H(q.file), H(q.section), H(q.key));
    EXPECT_GT(text.length, 0) << q.key;
    if (q.resolvesEscapes) text = NString::ResolveEscapeChars(text);
    // The export folder as a player's per-user folder names it: one long word.
    const NString folder = NString("/home/a-player/.local/share/Hollowbrine/") + vgame.GetLocalAppDataPathName() +
                           "/" + vgame.GetLocalizationFolderName() + "English/";
    return text.Replace(NString("%s"), folder);
  }

  // The dialog as the game would open it, with its question set.
  std::unique_ptr<NGameMenu> Ask(const Question& q, const NString& text, NMenuLabel*& label) {
    if (q.dialog == Dialog::MessageBox) {
      auto box = std::make_unique<NDefaultMessageBoxMenu>();
      box->SetConfirmationText(text);
      label = box->TextLabel;
      return box;
    }
    auto confirmation = std::make_unique<NDefaultConfirmationMenu>(q.dialog == Dialog::YesNoCancel);
    confirmation->SetConfirmationText(text);
    label = confirmation->TextLabel;
    return confirmation;
  }
};

}  // namespace

TEST_F(DialogQuestionsTest, EveryQuestionFitsTheScreenInBothMenuFonts) {
  // The game's menu font and the engine's default one.
  for (const char* mapping : {"vor_menu_font.uv", "Font_Tahoma_8_256.uv"}) {
    SCOPED_TRACE(mapping);
    auto font = std::make_unique<NFont>();
    ASSERT_TRUE(font->LoadMapping(mapping));
    vgame.MenuFontObject = std::move(font);
    for (const Question& q : kQuestions) {
      SCOPED_TRACE(std::string(q.file) + "/" + q.section + "/" + q.key);
      const NString text = QuestionText(q);
      // No escape is shown as text.
      EXPECT_LT(text.Find(NString("\\n")), 0);
      NMenuLabel* label = nullptr;
      std::unique_ptr<NGameMenu> menu = Ask(q, text, label);
      ASSERT_TRUE(label);
      ASSERT_EQ(menu->Underlays.size(), 1u);
      const NMenuUnderlay* panel = menu->Underlays[0];
      const NMenuBounds& p = panel->Bounds;
      EXPECT_GE(p.left, 0) << "panel " << p.left << " to " << p.left + p.width;
      EXPECT_LE(p.left + p.width, 1024) << "panel " << p.left << " to " << p.left + p.width;
      EXPECT_GE(p.top, 0);
      EXPECT_LE(p.top + p.height, 768);
      EXPECT_TRUE(Inside(panel, label));
      for (NMenuButton* answer : menu->Buttons) {
        if (answer == label) continue;
        EXPECT_FALSE(Overlap(answer->Bounds, label->Bounds)) << Text(answer);
      }
    }
  }
}
