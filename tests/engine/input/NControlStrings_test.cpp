// Display texts of controls: the best input's localised name for the primary
// device (or the demonstration device), and the cached prompt text that is
// rebuilt only when that input or the language changes.
#include "engine/input/NCachedControlString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/entity/NLangSens.h"
#include "engine/entity/NLocInterface.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;
using input_test::kKeypadEnter;
using input_test::kReturn;
using input_test::N;

namespace {

// A string table in two languages, keyed "file.section.key"; the lines before
// any header are the section "NULL".
class FakeLoc : public NLocInterface {
 public:
  NString GetString(NHashedString file, NHashedString section, NHashedString key) override {
    // Counts found and missing keys alike, so a test can prove that no name was asked for.
    ++lookups;
    const std::string name = std::string(file.getString()) + "." + section.getString() + "." + key.getString();
    const std::map<std::string, std::string>& table = french ? kFrench : kEnglish;
    const auto found = table.find(name);
    // A missing key returns its full name, so a failed comparison shows which entry was requested.
    return NString(found != table.end() ? found->second.c_str() : ("[missing " + name + "]").c_str());
  }

  // Switching this changes the table without telling any prompt, as the language test needs.
  bool french = false;
  int lookups = 0;

 private:
  const std::map<std::string, std::string> kEnglish = {
      {"Input.Keyboard.VELM_Key40", "Return"},
      {"Input.Keyboard.VELM_Key41", "Escape"},
      {"Input.Keyboard.VELM_Key88", "Keypad Enter"},
      {"Input.Xbox.VELM_XB0", "<img>xbox:a<img>"},
      {"Input.Xbox.VELM_XB1", "<img>xbox:b<img>"},
      {"Input.Joystick.JB1", "<img>gen:a<img>"},
      {"Input.NULL.Bad axis 0", "Unbound"},
  };
  const std::map<std::string, std::string> kFrench = {
      {"Input.Keyboard.VELM_Key40", "Entree"},
  };
};

// The stored length sets the end, not a terminator, and a null text becomes the empty string.
std::string Str(const NString& s) { return s.text ? std::string(s.text, size_t(s.length)) : std::string(); }

// Fixture that joins the fake string table, the engine's bindings and a keyboard start, so that
// prompts can be followed from a device press to the text shown.
class ControlStrings : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The global pointer refers to a member of this fixture, so TearDown must clear it before the
    // fixture goes away.
    NLocInterface::SetInstance(&loc);
    UseEngineControls();
    config->primaryDevice = HLD_KeyboardMouse;
  }
  void TearDown() override {
    NLocInterface::SetInstance(nullptr);
    // The demonstration test registers variables in this shared object; destroying it keeps them
    // from reaching the next test.
    NConfigFile::DestroyInstance();
    InputTest::TearDown();
  }

  // A frame with these keys held and, when given, one controller button.
  void Frame(std::initializer_list<int> keys, int controllerButton = -1) {
    // The poll comes first, then the controller buttons are written into the current state, and
    // the tick reads both. With no button given the list is emptied, so an earlier press cannot
    // linger.
    PollKeys(keys);
    handler->currentState.controllerButtons.setSize(controllerButton >= 0 ? 15 : 0);
    if (controllerButton >= 0) handler->currentState.controllerButtons[unsigned(controllerButton)] = 1;
    now += 1.0f / 60;
    // Mask 1 ticks the per-frame groups, to which "Menus" and "VisOnly" belong.
    config->Tick(1.0f / 60, now, 1);
  }

  // A prompt holds resolved markup, so an expected glyph goes through the same conversion before
  // the two are compared.
  static std::string Glyph(const char* markup) { return Str(NString::ResolveMarkup(NString(markup))); }

  FakeLoc loc;
  float now = 1;
};

TEST_F(ControlStrings, ThePromptFollowsThePrimaryDevice) {
  NCachedControlString prompt;
  prompt.group = N("VisOnly");
  prompt.control = N("PressStart");
  prompt.bracketed = true;

  // The flag reports a rebuild: true on the first call, which builds the text, and false on the
  // second, when neither the input nor the language has changed.
  bool changed = false;
  EXPECT_EQ(Str(prompt.GetString(&changed)), "[Return]");
  EXPECT_TRUE(changed);
  EXPECT_EQ(Str(prompt.GetString(&changed)), "[Return]");
  EXPECT_FALSE(changed);

  // A press on the game controller makes it the primary device.
  handler->controllerSlot = 0;
  Frame({}, 0);
  ASSERT_EQ(config->primaryDevice, HLD_GameController);
  // The prompt asks for brackets, but a glyph is shown without them.
  EXPECT_EQ(Str(prompt.GetString(&changed)), Glyph("<img>xbox:a<img>"));
  EXPECT_TRUE(changed);
  // The resolved glyph starts with the byte 0x7F and not with the "<" of the markup, which proves
  // that the conversion took place.
  EXPECT_EQ(prompt.GetString(nullptr).text[0], '\x7F');

  // And back to the keyboard.
  Frame({kReturn});
  ASSERT_EQ(config->primaryDevice, HLD_KeyboardMouse);
  EXPECT_EQ(Str(prompt.GetString(&changed)), "[Return]");
  EXPECT_TRUE(changed);
}

TEST_F(ControlStrings, AnotherKeyRebuildsOnlyOnceItIsTheBestInput) {
  NCachedControlString prompt;
  prompt.group = N("Menus");
  prompt.control = N("Accept");
  bool changed = false;
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Return");

  // Accept holds both keys and the device stays the same, so only the latest press can change the
  // name.
  Frame({kKeypadEnter});
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Keypad Enter");
  EXPECT_TRUE(changed);
  // Held on, it stays the best input: no rebuild.
  Frame({kKeypadEnter});
  prompt.GetString(&changed);
  EXPECT_FALSE(changed);

  Frame({kReturn});
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Return");
  EXPECT_TRUE(changed);
}

TEST_F(ControlStrings, DemoModeShowsItsDeviceWhateverIsPrimary) {
  NConfigFile* settings = NConfigFile::GetInstance();
  const NHashedString demoMode("DemoMode"), demoDevice("DemoModeHLD");
  settings->RegisterConfigVariable(gNullStr, demoMode, false, nullptr);
  settings->RegisterConfigVariable(gNullStr, demoDevice, int32_t(2), nullptr);
  struct Case {
    bool demo;
    int32_t device;
    EHighLevelDevice primary;
    const char* text;
    bool pad;
  };
  // The device number picks the name while the mode is on: 1 the keyboard, 2 the Xbox glyphs, 3
  // the joystick. In the first row the mode is off, so the 2 is ignored. The texts are raw markup,
  // since GetStringForControl does not resolve it as the cached prompt does.
  const Case kCases[] = {
      {false, 2, HLD_KeyboardMouse, "Return", false},
      {true, 2, HLD_KeyboardMouse, "<img>xbox:a<img>", true},
      {true, 3, HLD_KeyboardMouse, "<img>gen:a<img>", true},
      {true, 1, HLD_GameController, "Return", false},
      // No device named: the primary one.
      {true, 0, HLD_GameController, "<img>xbox:a<img>", true},
      {true, 0, HLD_KeyboardMouse, "Return", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.demo) + " " + std::to_string(c.device) + " " + std::to_string(c.primary));
    settings->Access(gNullStr, demoMode) = c.demo;
    settings->Access(gNullStr, demoDevice) = c.device;
    config->primaryDevice = c.primary;
    // Cleared for each case because the call sets the flag for a pad name but does not clear it
    // for a key.
    bool isPad = false;
    EXPECT_EQ(Str(config->GetStringForControl(isPad, N("VisOnly"), N("PressStart"))), c.text);
    EXPECT_EQ(isPad, c.pad);
  }
}

TEST_F(ControlStrings, KeysAreBracketedOnRequestAndGlyphsNever) {
  struct Case {
    EHighLevelDevice device;
    bool bracketed;
    std::string text;
  };
  // The request for brackets changes the key's text and leaves the glyph the same in both rows.
  const Case kCases[] = {
      {HLD_KeyboardMouse, true, "[Escape]"},
      {HLD_KeyboardMouse, false, "Escape"},
      {HLD_GameController, true, Glyph("<img>xbox:b<img>")},
      {HLD_GameController, false, Glyph("<img>xbox:b<img>")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    config->primaryDevice = c.device;
    NCachedControlString prompt;
    prompt.group = N("Menus");
    prompt.control = N("Cancel");
    prompt.bracketed = c.bracketed;
    EXPECT_EQ(Str(prompt.GetString(nullptr)), c.text);
  }
}

TEST_F(ControlStrings, AChangeOfLanguageRebuildsTheText) {
  NCachedControlString prompt;
  prompt.group = N("Menus");
  prompt.control = N("Accept");
  bool changed = false;
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Return");

  // The table changes; the prompt learns of it only through the language manager.
  loc.french = true;
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Return");
  EXPECT_FALSE(changed);
  // The binding and the device are as before, so only this call can make the prompt drop its
  // cached text.
  NLangMgr::GetInstance()->InvalidateAll();
  EXPECT_EQ(Str(prompt.GetString(&changed)), "Entree");
  EXPECT_TRUE(changed);
}

TEST_F(ControlStrings, AControlWithoutInputsKeepsTheEmptyText) {
  config->RegisterGroup(N("Gameplay"), true, true, false, false);
  config->RegisterControl(N("Gameplay"), N("Jump"), false);
  // Jump is registered without inputs and the other name is not registered; a prompt treats them
  // alike.
  for (const char* control : {"Jump", "NoSuchControl"}) {
    SCOPED_TRACE(control);
    NCachedControlString prompt;
    prompt.group = N("Gameplay");
    prompt.control = N(control);
    prompt.bracketed = true;
    for (int i = 0; i < 2; ++i) {
      // Starts as true, so the false below shows that the call writes the flag even when it builds
      // nothing.
      bool changed = true;
      EXPECT_EQ(Str(prompt.GetString(&changed)), "");
      EXPECT_FALSE(changed);
    }
  }
  // A missing control is not looked up and leaves the pad flag alone.
  bool isPad = true;
  EXPECT_EQ(Str(config->GetStringForControl(isPad, N("Gameplay"), N("NoSuchControl"))), "");
  EXPECT_TRUE(isPad);
  // The count covers the whole test: the prompts of the unbound Jump asked for no name either.
  EXPECT_EQ(loc.lookups, 0);
  EXPECT_EQ(config->GetBestInputForControl(N("Gameplay"), N("NoSuchControl")).kind, 0);
}

TEST_F(ControlStrings, LosingTheLastBindingNamesTheEmptyInput) {
  NCachedControlString prompt;
  prompt.group = N("General");
  prompt.control = N("Pause");
  prompt.bracketed = true;
  EXPECT_EQ(Str(prompt.GetString(nullptr)), "[Escape]");

  config->RemoveAllInputsFromControlInGroup(N("General"), N("Pause"));
  bool changed = false;
  // Here the best input goes from Escape to the empty input, which counts as a change, so the name
  // of the empty input is looked up. A prompt that never had an input sees no change and stays
  // empty.
  EXPECT_EQ(Str(prompt.GetString(&changed)), "[Unbound]");
  EXPECT_TRUE(changed);
}

// The flag is left alone by a key name whichever value it holds, so a caller must clear it before
// asking.
TEST_F(ControlStrings, APadNameNeverClearsThePadFlagAndAKeyNeverSetsIt) {
  bool isPad = true;
  EXPECT_EQ(Str(config->GetStringForControl(isPad, N("Menus"), N("Cancel"))), "Escape");
  EXPECT_TRUE(isPad);
  isPad = false;
  config->GetStringForControl(isPad, N("Menus"), N("Cancel"));
  EXPECT_FALSE(isPad);

  // Without a localisation manager every name is empty.
  NLocInterface::SetInstance(nullptr);
  EXPECT_EQ(Str(config->GetStringForControl(isPad, N("Menus"), N("Cancel"))), "");
}

TEST_F(ControlStrings, TheStateListingHasOneLinePerControl) {
  // A separate configuration keeps the engine's controls out of the listing, so the whole text can
  // be compared.
  NControlConfig fresh;
  fresh.RegisterGroup(N("Gameplay"), false, false, false, false);
  fresh.RegisterControl(N("Gameplay"), N("Jump"), false)->value = 1.0f;
  fresh.RegisterControl(N("Gameplay"), N("Left"), false)->value = 0.25f;
  fresh.RegisterGroup(N("Menus"), false, false, true, false);
  fresh.RegisterControl(N("Menus"), N("Accept"), false)->value = -0.5f;
  bool unused = false;
  // Groups and controls come in the order of registration, values have four decimals, and the
  // parentheses are empty for these controls, which have no inputs.
  EXPECT_EQ(Str(fresh.GetInputStateString(unused)),
            "Gameplay.Jump: 1.0000 ()\nGameplay.Left: 0.2500 ()\nMenus.Accept: -0.5000 ()\n");
}

}  // namespace
