/*
 * Builds the list of engine screens to be shown and checks the captures taken of them. Building
 * the list opens nothing: each case carries functions that open its screen when they are called.
 * The name ties the two halves together, since the Expect functions look a capture up by case name
 * and size, so both sides take composed names from the same helpers. The bindings cases also leave
 * the number of visible groups in gVisibleGroups, so they must have run before
 * ExpectBindingsPagesLaidOut is called.
 */
#include "tests/engine/ui/EngineScreens.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/input/NControlConfig.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultControlGroupsMenu.h"
#include "engine/ui/NDefaultLanguageMenu.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"

namespace layout_test {

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

void Open(NGameMenu* menu) { NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward); }

// A message sent to the top menu as the player's key would send it.
void Send(EMenuMessage message) { NMenuMgr::GetInstance()->MessageTopMenu(message, nullptr); }

// Looks a string up in the "Menus" table, the one all the questions below come from.
NString Str(const char* section, const char* key) {
  return NLocMgr::GetInstance()->GetString(H("Menus"), H(section), H(key));
}

// Every question the engine's menus ask, each in the box that asks it.
struct Question {
  // The name of the case, not text shown on screen; section and key find the question itself, and
  // withCancel is passed to the game's confirmation menu factory.
  const char* name;
  const char* section;
  const char* key;
  bool withCancel;
};
const Question kQuestions[] = {
    {"quit to title question", "PauseMenu", "ConfirmReset", false},
    {"video changes question", "VideoMenu", "ConfirmChanges", true},
    {"game options question", "GameOptionsMenu", "ConfirmChanges", true},
    {"reset controls question", "ControlGroupsMenu", "ConfirmResetControls", false},
    {"clear controls question", "ControlGroupsMenu", "ConfirmClearControls", false},
    {"exit question", "TitleMenu", "ConfirmExit", false},
};

// The visible control groups, by their index in the configuration.
std::vector<int> VisibleGroups() {
  std::vector<int> groups;
  NControlConfig* controls = NControlConfig::GetInstance();
  NControlGroup* group = nullptr;
  // A null group is skipped without ending the walk. With groups 0, 1 and 2 and the middle one
  // hidden the result is {0, 2}, so a position in this list is not a configuration index.
  for (int index = 0; controls->GetNextGroup(group, index); ++index)
    if (group && !group->hidden) groups.push_back(index);
  return groups;
}

// How many groups the bindings screen listed during the run.
size_t gVisibleGroups = 0;

// The display name of a control, as the binding menus look it up.
NString ControlName(const NControlGroup& group, const NNamedControl& control) {
  // Groups marked perFrame have their names in the "EngineControls" table, the others in
  // "Controls".
  return NLocMgr::GetInstance()->GetString(H(group.perFrame ? "EngineControls" : "Controls"), group.name,
                                           control.name);
}

}  // namespace

// Type 0 gives the plain name, type 3 gives "accessibility menu with filter 3".
std::string AccessibilityMenu(int filterType) {
  return filterType == 0 ? "accessibility menu"
                         : "accessibility menu with filter " + std::to_string(filterType);
}

std::string BindingsPage(int group, int page) {
  return "bindings group " + std::to_string(group) + " page " + std::to_string(page);
}

// Stays 0 until a bindings case has been opened, because the groups are counted there and not when
// the cases are built.
size_t VisibleGroupsSeen() { return gVisibleGroups; }

std::vector<std::string> QuestionCases() {
  std::vector<std::string> names;
  for (const Question& q : kQuestions) names.push_back(q.name);
  return names;
}

std::vector<ScreenCase> EngineScreenCases() {
  std::vector<ScreenCase> cases;
  auto add = [&](const char* name, std::function<void()> open) {
    ScreenCase c;
    c.name = name;
    c.open = std::move(open);
    cases.push_back(std::move(c));
  };
  add("pause menu", [] { Open(Game()->GetPauseMenu()); });
  add("video menu", [] { Open(Game()->GetVideoMenu()); });
  add("brightness menu", [] { Open(Game()->GetBrightnessMenu()); });
  // The filter each type shows, the longest names included.
  for (int type = 0; type < kColourFilterTypes; ++type) {
    ScreenCase c;
    c.name = AccessibilityMenu(type);
    // The type is written to the configuration before the menu is made, so the menu starts out
    // with it. The close function writes 0, so the filter does not carry over into later screens.
    c.open = [type] {
      NConfigFile::GetInstance()->Access(H("Accessibility"), H("ColorBlindType")) = int32_t(type);
      Open(Game()->GetAccessibilityMenu());
    };
    c.close = [] {
      NConfigFile::GetInstance()->Access(H("Accessibility"), H("ColorBlindType")) = int32_t(0);
    };
    cases.push_back(std::move(c));
  }
  add("controls menu", [] { Open(Game()->GetTopLevelControlsMenu()); });
  add("mouse menu", [] { Open(Game()->GetMouseControlsMenu()); });
  add("joysticks menu", [] { Open(Game()->GetJoysticksMenu()); });
  add("language menu", [] { Open(Game()->GetLanguageMenu()); });
  add("language help menu", [] { Open(new NDefaultLanguageHelpMenu()); });
  add("about menu", [] { Open(Game()->GetAboutMenu()); });
  add("text entry menu", [] { Game()->consoleCommand("uitest"); });
  // The bindings page of each group, every page of its controls; a group
  // or page that does not exist opens nothing.
  for (int group = 0; group < kMostGroups; ++group) {
    for (int page = 0; page < kMostPages; ++page) {
      add(BindingsPage(group, page).c_str(), [group, page] {
        const std::vector<int> groups = VisibleGroups();
        // Stored before the range check, so a case whose group does not exist still records the
        // count.
        gVisibleGroups = groups.size();
        if (size_t(group) >= groups.size()) return;
        auto* menu = static_cast<NDefaultControlGroupsMenu*>(Game()->GetControlGroupsMenu());
        menu->ShownGroupIndex = groups[size_t(group)];
        menu->ControlPage = page;
        // The group and page are set before the buttons are built from them, and ControlPages is
        // read only afterwards. With two pages, pages 0 and 1 are opened and page 2 is dropped.
        menu->SetUpButtons(true);
        if (page >= menu->ControlPages) {
          // The menu was not handed to the manager, so it is still this function's to delete.
          delete menu;
          return;
        }
        Open(menu);
      });
    }
  }
  // The rebinding prompt of the control with the longest name.
  add("rebinding prompt", [] {
    NControlConfig* controls = NControlConfig::GetInstance();
    NHashedString bestGroup, bestControl;
    // Starting at -1 lets even an empty name be chosen. Only a strictly longer name replaces the
    // best one, so of lengths 5, 9 and 9 the first 9 wins.
    int longest = -1;
    NControlGroup* group = nullptr;
    for (int g = 0; controls->GetNextGroup(group, g); ++g) {
      NNamedControl* control = nullptr;
      for (int k = 0; group && controls->GetNextControl(group->name, control, k); ++k) {
        const NString shown = ControlName(*group, *control);
        if (control && !control->hidden && shown.length > longest) {
          longest = shown.length;
          bestGroup = group->name;
          bestControl = control->name;
        }
      }
    }
    Open(Game()->GetControlBindingsMenu(bestGroup, bestControl));
  });
  for (const Question& q : kQuestions) {
    // The question is captured by copy, and its text is looked up when the case opens, in the
    // language loaded then. The text goes into the box before the box is opened.
    add(q.name, [q] {
      auto* box = static_cast<NDefaultConfirmationMenu*>(Game()->GetConfirmationMenu(q.withCancel));
      box->SetConfirmationText(NString::ResolveEscapeChars(Str(q.section, q.key)));
      Open(box);
    });
  }
  // The export's message, which names the per-user folder.
  {
    ScreenCase c;
    c.name = "export message box";
    c.open = [] { Open(new NDefaultLanguageHelpMenu()); };
    // A separate step after open, because opening a menu is a queued request and TopMenu has to
    // return the help menu here. The button is found by name, so its place in the menu may change.
    c.then.push_back([] {
      NGameMenu* help = NMenuMgr::GetInstance()->TopMenu();
      for (unsigned i = 0; i < help->Buttons.size(); ++i)
        if (help->Buttons[i]->Name == H("Export")) help->Select(int(i));
      Send(MenuMsg_Accept);
    });
    cases.push_back(std::move(c));
  }
  // The console after the string export's long lines, with a word typed
  // that many commands hold.
  {
    ScreenCase c;
    c.name = "console";
    c.open = [] {
      NGameConsole* console = NGameConsole::GetInstance();
      console->ClearMemory();
      Game()->DumpStringTable();
      // Terminator, cursor and length are reset together, so no text from an earlier opening stays
      // in the input line.
      console->input[0] = 0;
      console->cursor = console->inputLength = 0;
      console->Toggle();
      SDL_TextInputEvent typed;
      // Zeroing the event leaves a terminator after text[0], so each of the three events carries a
      // single character.
      SDL_zero(typed);
      typed.text[0] = 's';
      console->InputText(typed);  // the key that opened it
      typed.text[0] = 'e';
      console->InputText(typed);
      typed.text[0] = 't';
      console->InputText(typed);
    };
    cases.push_back(std::move(c));
  }
  return cases;
}

// A missing capture ends the check at that size and skips the remaining ones, while layout
// problems are collected and the loop goes on. Missing text is tested separately, since a blank
// screen could otherwise pass with no problems to report.
void ExpectLaidOut(const std::string& name, const std::vector<Size>& sizes, const Rules& rules) {
  for (const Size& size : sizes) {
    SCOPED_TRACE(ScreenLayoutRun::Key(name, size));
    const Capture* found = ScreenLayoutRun::Find(name, size);
    ASSERT_NE(found, nullptr);
    const Capture& capture = *found;
    EXPECT_FALSE(capture.texts.empty()) << capture.List();
    const std::vector<std::string> problems = Problems(capture, rules);
    std::string all;
    for (const std::string& p : problems) all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all << capture.List();
  }
}

void ExpectPanelCentred(const std::string& name, const std::vector<Size>& sizes) {
  for (const Size& size : sizes) {
    SCOPED_TRACE(ScreenLayoutRun::Key(name, size));
    const Capture* found = ScreenLayoutRun::Find(name, size);
    ASSERT_NE(found, nullptr);
    const Capture& capture = *found;
    ASSERT_FALSE(capture.menuSpace.Empty()) << capture.List();
    ASSERT_FALSE(capture.panels.empty()) << capture.List();
    // The first panel is the one around all of the menu.
    const Rect& panel = capture.panels[0].box;
    // The margins may differ by one pixel, for an odd remainder: a panel 300 wide in a space of
    // 801 can stand with 250 on one side and 251 on the other.
    const Rect& space = capture.menuSpace;
    // Centred to the pixel: the margins on either side are equal.
    EXPECT_NEAR(panel.left - space.left, space.right - panel.right, 1.0f) << capture.List();
    EXPECT_NEAR(panel.top - space.top, space.bottom - panel.bottom, 1.0f) << capture.List();
  }
}

void ExpectBindingsPagesLaidOut(const std::vector<Size>& sizes) {
  // Zero means no bindings case found a visible group, and more than kMostGroups would mean some
  // groups had no case.
  ASSERT_GT(VisibleGroupsSeen(), 0u);
  ASSERT_LE(VisibleGroupsSeen(), size_t(kMostGroups));
  for (int group = 0; group < int(VisibleGroupsSeen()); ++group)
    for (int page = 0; page < kMostPages; ++page) {
      const auto& captures = ScreenLayoutRun::Captures();
      auto found = captures.find(ScreenLayoutRun::Key(BindingsPage(group, page), sizes[0]));
      // The first size decides whether a later page exists, so sizes must not be empty; a page
      // found there is then required at every size. Page 0 is not skipped, so a visible group
      // without a captured first page fails.
      if (page > 0 && (found == captures.end() || found->second.texts.empty())) continue;
      ExpectLaidOut(BindingsPage(group, page), sizes);
    }
}

}  // namespace layout_test
