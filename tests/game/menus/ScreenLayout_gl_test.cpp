// The layout check of every screen the game's program shows, in the running
// program at 1024 x 768 and at 1280 x 720: each screen is opened through the
// program's own factories and commands, and the text its frame would draw
// is measured (tests/engine/ui/ScreenLayout.h) against the picture's safe
// area, the panel behind it and the other texts. One run of the program
// visits every screen at both sizes; the cases below read its captures.
// Shut-down takes the process's engine state down, so this runs in an
// executable of its own.
//
// A screen is added with a ScreenCase in Cases() (how to open it; panels the
// capture cannot find go in its amend) and a TEST_F that names it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultControlGroupsMenu.h"
#include "engine/ui/NDefaultLanguageMenu.h"
#include "engine/ui/NGameConsole.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "tests/engine/ui/ScreenLayout.h"
#include "tests/game/QuietGame.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using layout_test::Capture;
using layout_test::ScreenCase;
using layout_test::ScreenLayoutRun;
using layout_test::Size;

NHashedString H(const char* text) { return NHashedString(text); }

const std::vector<Size> kSizes = {{1024, 768}, {1280, 720}};

// Enough for the engine's and the game's groups and their longest list.
constexpr int kMostGroups = 8;
constexpr int kMostPages = 3;
std::string BindingsPage(int group, int page) {
  return "bindings group " + std::to_string(group) + " page " + std::to_string(page);
}

VorlikGame* Game() { return VorlikGame::GetInstance(); }

void Open(NGameMenu* menu) { NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward); }

// A message sent to the top menu as the player's key would send it.
void Send(EMenuMessage message) { NMenuMgr::GetInstance()->MessageTopMenu(message, nullptr); }

NString Str(const char* section, const char* key) {
  return NLocMgr::GetInstance()->GetString(H("Menus"), H(section), H(key));
}

// Every question the engine's menus ask, each in the box that asks it.
struct Question {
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
  for (int index = 0; controls->GetNextGroup(group, index); ++index)
    if (group && !group->hidden) groups.push_back(index);
  return groups;
}

// How many groups the bindings screen listed during the run.
size_t gVisibleGroups = 0;

// The display name of a control, as the binding menus look it up.
NString ControlName(const NControlGroup& group, const NNamedControl& control) {
  return NLocMgr::GetInstance()->GetString(H(group.perFrame ? "EngineControls" : "Controls"), group.name,
                                           control.name);
}

std::vector<ScreenCase> Cases() {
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
  add("accessibility menu", [] { Open(Game()->GetAccessibilityMenu()); });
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
        gVisibleGroups = groups.size();
        if (size_t(group) >= groups.size()) return;
        auto* menu = static_cast<NDefaultControlGroupsMenu*>(Game()->GetControlGroupsMenu());
        menu->ShownGroupIndex = groups[size_t(group)];
        menu->ControlPage = page;
        menu->SetUpButtons(true);
        if (page >= menu->ControlPages) {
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
      console->input[0] = 0;
      console->cursor = console->inputLength = 0;
      console->Toggle();
      SDL_TextInputEvent typed;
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

class LayoutGame : public game_test::QuietGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    QuietGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    // One engine step a frame, so fades take frames rather than time.
    config->Access(gNullStr, H("FixedEngineFPS")) = 60.0f;
    config->Access(H("Video"), H("Fullscreen")) = false;
    config->Access(H("Video"), H("WidthWindowed")) = int32_t(kSizes[0].width);
    config->Access(H("Video"), H("HeightWindowed")) = int32_t(kSizes[0].height);
    ScreenLayoutRun::Install(Cases(), kSizes, [this] { return ++framesSeen > 10; });
    // With TROV_LAYOUT_SCREENSHOT_DIR set, each captured screen is saved there.
    if (const char* dir = std::getenv("TROV_LAYOUT_SCREENSHOT_DIR"); dir && *dir)
      ScreenLayoutRun::DrawCaptures([this](const std::string& key) {
        game_test::WindowShot::Read(windowWidth, windowHeight).Save("TROV_LAYOUT_SCREENSHOT_DIR", "", key);
      });
  }
  // Straight to a picture with nothing on it; each case opens its screen.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

 private:
  int framesSeen = 0;
};

class ScreenLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    trov_test::TempUserFolder folder;
    ran = game_test::RunGameProgram(new LayoutGame) == 0;
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(ran);
    ASSERT_TRUE(ScreenLayoutRun::Finished()) << "the run ended after " << ScreenLayoutRun::Frames() << " frames";
  }

  // The screen at every size: captured, showing text, and laid out by the rules.
  static void ExpectLaidOut(const std::string& name, const layout_test::Rules& rules = layout_test::Rules()) {
    for (const Size& size : kSizes) {
      const std::string key = ScreenLayoutRun::Key(name, size);
      SCOPED_TRACE(key);
      auto found = ScreenLayoutRun::Captures().find(key);
      ASSERT_NE(found, ScreenLayoutRun::Captures().end());
      const Capture& capture = found->second;
      EXPECT_FALSE(capture.texts.empty()) << capture.List();
      const std::vector<std::string> problems = layout_test::Problems(capture, rules);
      std::string all;
      for (const std::string& p : problems) all += "  " + p + "\n";
      EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all << capture.List();
    }
  }

  static bool ran;
};
bool ScreenLayout::ran = false;

TEST_F(ScreenLayout, PauseMenu) { ExpectLaidOut("pause menu"); }
TEST_F(ScreenLayout, VideoMenu) { ExpectLaidOut("video menu"); }
TEST_F(ScreenLayout, BrightnessMenu) { ExpectLaidOut("brightness menu"); }
TEST_F(ScreenLayout, AccessibilityMenu) { ExpectLaidOut("accessibility menu"); }
TEST_F(ScreenLayout, ControlsMenu) { ExpectLaidOut("controls menu"); }
TEST_F(ScreenLayout, MouseMenu) { ExpectLaidOut("mouse menu"); }
TEST_F(ScreenLayout, JoysticksMenu) { ExpectLaidOut("joysticks menu"); }
TEST_F(ScreenLayout, LanguageMenu) { ExpectLaidOut("language menu"); }
TEST_F(ScreenLayout, LanguageHelpMenu) { ExpectLaidOut("language help menu"); }
TEST_F(ScreenLayout, AboutMenu) { ExpectLaidOut("about menu"); }
TEST_F(ScreenLayout, TextEntryMenu) { ExpectLaidOut("text entry menu"); }

// Every page of every visible group's bindings: the first page of each
// group, and the further pages of those that have them.
TEST_F(ScreenLayout, BindingsPages) {
  ASSERT_GT(gVisibleGroups, 0u);
  ASSERT_LE(gVisibleGroups, size_t(kMostGroups));
  for (int group = 0; group < int(gVisibleGroups); ++group)
    for (int page = 0; page < kMostPages; ++page) {
      const auto& captures = ScreenLayoutRun::Captures();
      auto found = captures.find(ScreenLayoutRun::Key(BindingsPage(group, page), kSizes[0]));
      if (page > 0 && (found == captures.end() || found->second.texts.empty())) continue;
      ExpectLaidOut(BindingsPage(group, page));
    }
}

TEST_F(ScreenLayout, RebindingPrompt) { ExpectLaidOut("rebinding prompt"); }

TEST_F(ScreenLayout, ConfirmationBoxes) {
  for (const Question& q : kQuestions) ExpectLaidOut(q.name);
}

TEST_F(ScreenLayout, ExportMessageBox) { ExpectLaidOut("export message box"); }

TEST_F(ScreenLayout, Console) { ExpectLaidOut("console"); }

}  // namespace
