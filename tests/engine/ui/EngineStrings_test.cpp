// The engine's own English string files, as the data build installs them:
// every text the engine looks up is there, and the texts used as formats
// take the arguments their callers pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NLocSetup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NDefinedInput.h"
#include "engine/ui/NLocMgr.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

namespace engine_strings_test {

using ui_test::H;

// Holds bare pointers and owns nothing, so the characters must outlive the Text call. A temporary
// string's c_str() inside the call's braces is fine, as it lasts until the full expression ends; a
// Key stored in a vector needs literals.
struct Key {
  const char* file;
  const char* section;  // null: the lines before any header
  const char* key;
};

// Each test gets its own string manager: SetUp fills it through the game's hook, Text queries it
// and TearDown deletes it. The manager is static because the hook lambdas capture nothing and so
// cannot reach a fixture object.
class EngineStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    // The hook must stand before AddLocStringFiles runs, since that call hands over the file names
    // through it. The default path is set only once the names are registered, the order
    // InputMenuTest keeps too.
    NLocServices::AddStringFile = [](const char* name) { Loc().AddStringFile(name); };
    NBaseGame().AddLocStringFiles();
    NLocServices::Reset();
    Loc().SetDefaultPath("", true);
    Loc().SetDefaultPath("", false);
  }
  void TearDown() override {
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    // Clearing the pointer after the delete makes the next test's Loc() build a new manager
    // instead of using the freed one.
    delete loc;
    loc = nullptr;
  }
  static NLocMgr& Loc() {
    if (!loc) loc = new NLocMgr;
    return *loc;
  }
  // The key's text, or "" (with a failure) when the default files lack it.
  std::string Text(const Key& k) {
    // Only filled because HasString wants somewhere to put it; the value is not checked.
    bool localised = false;
    // Sectionless keys are looked up under gNullStr, so a null section must be turned into it
    // before anything is hashed.
    const NHashedString section = k.section ? H(k.section) : gNullStr;
    // EXPECT rather than ASSERT, so a loop over many keys goes on and one run reports every
    // missing one.
    EXPECT_TRUE(Loc().HasString(H(k.file), section, H(k.key), localised))
        << k.file << "." << (k.section ? k.section : "NULL") << "." << k.key;
    const std::string text = Loc().GetString(H(k.file), section, H(k.key)).text;
    // A key that is present but has blank text fails here, although HasString accepts it.
    EXPECT_FALSE(text.empty()) << k.key;
    return text;
  }

  // Built with the fixture before SetUp and destroyed after TearDown, so the manager is created
  // and deleted while the core exists.
  trov_test::ScopedCore core;
  static NLocMgr* loc;
};
NLocMgr* EngineStrings::loc = nullptr;

// The printf conversions of a format, in order ("%%" is no conversion).
std::string Conversions(const std::string& format) {
  std::string out;
  // Collects just the letter that ends each conversion: "%02d:%s" gives "ds" and "%5.2f" gives
  // "f". Length modifiers are not skipped, so "%ld" would give "l". A space counts as a flag, so a
  // bare percent sign in prose is read as a conversion too: "50% done" gives "d".
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    while (j < format.size() && std::string("-+ #0123456789.").find(format[j]) != std::string::npos) ++j;
    // A percent sign at the very end leaves j at the size, and nothing is added.
    if (j < format.size() && format[j] != '%') out += format[j];
    // Continues after the character that ended the scan. For "%%d" this steps over the second
    // percent sign, which would otherwise start a conversion of its own and add "d".
    i = j;
  }
  return out;
}

TEST_F(EngineStrings, EveryTextTheEngineReadsIsThere) {
  std::vector<Key> keys = {
      {"Startup", nullptr, "Autoglottonym"},
      {"Startup", nullptr, "SplashText"},
      {"General", nullptr, "Confirm"},
      {"General", nullptr, "FPS"},
      {"General", nullptr, "Mute"},
      {"General", nullptr, "RM_Rec"},
      {"General", nullptr, "RM_Play"},
      {"General", nullptr, "Stopwatch"},
      {"General", nullptr, "Lap"},
      {"General", "D3DInitWarnings", "Header"},
      {"General", "D3DInitWarnings", "Footer"},
      {"General", "DSoundInitWarnings", "Header"},
      {"General", "DSoundInitWarnings", "Footer"},
      {"General", "DialogHints", "Hours"},
      {"General", "DialogHints", "Minutes"},
      {"General", "DialogHints", "Seconds"},
      {"Input", "Devices", "DualShock3"},
      {"Input", "Devices", "DualShock4"},
      {"Input", "Devices", "Xbox360"},
      {"Input", "Devices", "XboxOne"},
      {"Input", "Devices", "XboxUnk"},
  };
  // Engine control groups shown in the menus, and all their controls.
  const std::vector<std::pair<const char*, std::vector<const char*>>> controls = {
      {"General", {"Pause"}},
      {"Utility", {"OpenConsole", "DeviceRecognition"}},
      {"Menus",
       {"NavUp", "NavDown", "NavLeft", "NavRight", "NavNext", "Accept", "Cancel", "Click", "PrevTab",
        "NextTab", "PageUp", "PageDown"}},
      {"VisOnly", {"PressStart"}},
  };
  for (const auto& group : controls) {
    // A group's name is used twice: as a sectionless key for its own caption, and as the section
    // that holds its controls. "Menus" is thus looked up as a key, then as the section of "NavUp".
    keys.push_back({"EngineControls", nullptr, group.first});
    for (const char* control : group.second) keys.push_back({"EngineControls", group.first, control});
  }
  // Every menu's widgets.
  const std::vector<std::pair<const char*, std::vector<const char*>>> menus = {
      {"PauseMenu", {"Resume", "Options", "Title", "ConfirmReset"}},
      {"ConfirmationMenu", {"Yes", "No", "Cancel", "OK"}},
      {"TextEntryMenu", {"Accept", "Cancel"}},
      {"OptionsMenu", {"Game", "Video", "Audio", "Controls", "Language", "Accessibility", "About", "Back"}},
      {"GameOptionsMenu", {"Back", "ConfirmChanges"}},
      {"VideoMenu",
       {"Back", "Resolution", "Windowing", "Windowing0", "Windowing1", "VSync", "On", "Off", "Brightness",
        "ConfirmChanges"}},
      {"AudioMenu", {"Back", "MasterVolume", "VolumeBGM", "VolumeSFX", "VolumeSFXDesc"}},
      {"BrightnessMenu", {"Back", "Brightness"}},
      {"AccessibilityMenu",
       {"Mode", "Mode0", "Mode1", "Mode2", "Mode3", "Mode4", "Correction", "Simulation"}},
      {"MouseMenu", {"Back", "MouseSpeed"}},
      {"AboutMenu", {"Back", "PlaceholderText"}},
      {"ControlsMenu", {"Bindings", "Mouse", "Joysticks", "Back"}},
      {"ControlGroupsMenu",
       {"Groups", "Controls", "ControlsHeader", "Back", "Reset", "Clear", "CannotBind",
        "ConfirmResetControls", "ConfirmClearControls"}},
      {"BindingsMenu", {"HowTo"}},
      {"JoysticksMenu",
       {"Back", "GlyphSet", "Glyphs_Def", "Glyphs_Xbox", "Glyphs_PS", "Glyphs_Gen", "Devices", "None",
        "Selected"}},
      {"LanguageMenu", {"Help", "Back", "Export", "ExportHelp", "Exported"}},
      {"TitleMenu", {"NewGame", "Options", "Exit", "ConfirmExit"}},
  };
  for (const auto& menu : menus)
    for (const char* key : menu.second) keys.push_back({"Menus", menu.first, key});

  // The returned texts are dropped; the checks inside Text are the test.
  for (const Key& k : keys) Text(k);
}

// Names of inputs as the input code forms them: every default binding, every
// axis half, every controller button, and the keys a player most often binds.
TEST_F(EngineStrings, EveryInputHasAName) {
  std::vector<std::string> keyboard = {"VELM_Key41", "VELM_Key53", "VELM_Key148", "VELM_Key82", "VELM_Key81",
                                       "VELM_Key80", "VELM_Key79", "VELM_Key96",  "VELM_Key90", "VELM_Key92",
                                       "VELM_Key94", "VELM_Key43", "VELM_Key40",  "VELM_Key88", "VELM_Key75",
                                       "VELM_Key78", "VELM_Key42", "VELM_Key44"};
  // Letters, digits and F1 to F12.
  for (int code = 4; code <= 39; ++code) keyboard.push_back("VELM_Key" + std::to_string(code));
  for (int code = 58; code <= 69; ++code) keyboard.push_back("VELM_Key" + std::to_string(code));
  // The vector owns the built names, so the pointers in the temporary Key stay valid for the call.
  for (const std::string& k : keyboard) Text({"Input", "Keyboard", k.c_str()});

  for (int button = 0; button <= 7; ++button)
    Text({"Input", "Mouse", ("MB" + std::to_string(button)).c_str()});
  for (int button = 0; button <= 11; ++button)
    Text({"Input", "Joystick", ("JB" + std::to_string(button)).c_str()});
  for (int button = 0; button <= 14; ++button)
    Text({"Input", "Xbox", ("VELM_XB" + std::to_string(button)).c_str()});

  const char* const kAxes[] = {
      "MouseX",         "MouseY",     "MouseZ",     "JoyPosX",      "JoyPosY",      "JoyPosZ",
      "JoyPosRotX",     "JoyPosRotY", "JoyPosRotZ", "JoyPosSlider", "JoyVelX",      "JoyVelY",
      "JoyVelZ",        "JoyVelRotX", "JoyVelRotY", "JoyVelRotZ",   "JoyVelSlider", "JoyAccX",
      "JoyAccY",        "JoyAccZ",    "JoyAccRotX", "JoyAccRotY",   "JoyAccRotZ",   "JoyAccSlider",
      "JoyForceX",      "JoyForceY",  "JoyForceZ",  "JoyForceRotX", "JoyForceRotY", "JoyForceRotZ",
      "JoyForceSlider", "JoyPOVHatX", "JoyPOVHatY", "XboxLSX",      "XboxLSY",      "XboxRSX",
      "XboxRSY",        "XboxLT",     "XboxRT"};
  // The names are found by position, axis code minus one, so a name added or dropped must be
  // matched by the loop bound and the section limits below.
  static_assert(sizeof kAxes / sizeof kAxes[0] == 39);
  for (int code = 1; code <= 39; ++code) {
    // Codes 1 to 3 are mouse axes, 4 to 33 joystick axes and 34 to 39 controller axes. Code 33
    // takes kAxes[32], "JoyPOVHatY", under "Joystick"; code 34 takes "XboxLSX" under "Xbox".
    const char* section = code <= 3 ? "Mouse" : code <= 33 ? "Joystick" : "Xbox";
    for (const char* half : {"(+)", "(-)"})
      Text({"Input", section, (std::string(kAxes[code - 1]) + half).c_str()});
  }
}

// Every input a binding can name: each number its device can report, both
// halves of every axis, and the empty input of a control without bindings.
std::vector<NDefinedInput> EveryInput() {
  std::vector<NDefinedInput> inputs;
  const struct {
    int32_t code, count;
  } kButtons[] = {{ButtonCode_Key, 256}, {ButtonCode_Mouse, 32}, {ButtonCode_Joystick, 128}, {ButtonCode_Controller, 15}};
  // Indices run from 0 to count - 1, which makes 256 + 32 + 128 + 15 = 431 buttons.
  for (const auto& b : kButtons)
    for (int32_t i = 0; i < b.count; ++i) inputs.push_back(NDefinedInput::Button(b.code, i));
  // Axis codes start at 1, and the sign of the direction picks the half.
  for (int32_t code = 1; code <= AxisCode_Last; ++code)
    for (float direction : {1.0f, -1.0f}) inputs.push_back(NDefinedInput::Axis(code, direction));
  inputs.push_back(NDefinedInput());
  return inputs;
}

TEST_F(EngineStrings, EveryNameTheInputCodeFormsIsThere) {
  for (const NDefinedInput& input : EveryInput()) {
    NHashedString section, key;
    bool pad = false;
    input.GetDisplayString(section, key, pad);
    SCOPED_TRACE(key.getString());
    // Text takes a null pointer for "no section", so gNullStr is turned back into one here.
    Text({"Input", section == gNullStr ? nullptr : section.getString(), key.getString()});
  }
}

// Pad names are one glyph of the controller families, which all share these
// glyph names; keys and mouse buttons are plain words.
TEST_F(EngineStrings, PadNamesAreGlyphsOfTheControllerFamilies) {
  const std::set<std::string> kGlyphs = {"a",    "b",    "x",    "y",    "dp_up", "dp_down", "dp_left", "dp_right",
                                         "lsy+", "lsy-", "lsx-", "lsx+", "rsy+",  "rsy-",    "rsx-",    "rsx+",
                                         "lsb",  "rsb",  "back", "start", "lb",   "rb",      "lt",      "rt"};
  const int32_t kGuide = 5;
  for (const NDefinedInput& input : EveryInput()) {
    NHashedString section, key;
    bool pad = false;
    input.GetDisplayString(section, key, pad);
    SCOPED_TRACE(key.getString());
    // Read straight from the manager, without Text's checks, because this test judges only the
    // form of the name; the test above covers presence.
    const std::string text =
        Loc().GetString(H("Input"), section == gNullStr ? gNullStr : section, key).text;
    const bool markup = text.find("<img>") != std::string::npos;
    if (!pad) {
      EXPECT_FALSE(markup) << text;
      continue;
    }
    const bool controller = input.GetHighLevelDevice() == HLD_GameController;
    // Controller inputs must be glyphs, except the button with index 5, which may be plain words.
    // The kind is tested first so that an axis is never compared by index.
    if (controller && !(input.kind == InputKind_Button && input.Index() == kGuide)) {
      EXPECT_TRUE(markup) << text;
    }
    // Pad inputs that are not on the controller may have plain names, so only marked-up ones go on
    // to the format checks.
    if (!markup) continue;
    // Exactly "<img>family:glyph<img>".
    ASSERT_EQ(text.rfind("<img>", 0), 0u) << text;
    // Each tag is 5 characters, so 10 is the least that holds two without overlap; a lone "<img>"
    // would pass both the start and the end check. It also keeps the subtraction below from
    // wrapping around.
    ASSERT_GE(text.size(), 10u) << text;
    ASSERT_EQ(text.substr(text.size() - 5), "<img>") << text;
    // "<img>xbox:dp_up<img>" has 20 characters, so the inner 10 are "xbox:dp_up", and the colon at
    // 4 splits family from glyph.
    const std::string inner = text.substr(5, text.size() - 10);
    const size_t colon = inner.find(':');
    ASSERT_NE(colon, std::string::npos) << text;
    EXPECT_EQ(inner.substr(0, colon), controller ? "xbox" : "gen") << text;
    EXPECT_EQ(kGlyphs.count(inner.substr(colon + 1)), 1u) << text;
  }
}

TEST_F(EngineStrings, FormatsTakeTheArgumentsTheirCallersPass) {
  struct Case {
    Key key;
    const char* conversions;
  };
  const Case kCases[] = {
      // Captions printed as text before the numbers: no conversions at all.
      {{"General", nullptr, "Stopwatch"}, ""},
      {{"General", nullptr, "Lap"}, ""},
      {{"General", "DialogHints", "Hours"}, "d"},
      {{"General", "DialogHints", "Minutes"}, "d"},
      {{"General", "DialogHints", "Seconds"}, "d"},
      {{"Menus", "BindingsMenu", "HowTo"}, "s"},
      // Replaced text, not printf: each "%s" is the bound input or the folder.
      {{"General", nullptr, "Confirm"}, "s"},
      {{"Menus", "LanguageMenu", "Exported"}, "s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key.key);
    // Compares number, order and letters of the conversions, while flags and widths are free:
    // "%02d" still matches "d".
    EXPECT_EQ(Conversions(Text(c.key)), c.conversions);
  }
  // Numbered placeholders cannot go through Conversions, which would skip the digit as a width and
  // record whatever follows it. Their order in the text is left open.
  const std::string header = Text({"Menus", "ControlGroupsMenu", "ControlsHeader"});
  EXPECT_NE(header.find("%1"), std::string::npos);
  EXPECT_NE(header.find("%2"), std::string::npos);
}

TEST_F(EngineStrings, LanguageListIsThereAndNamesNoBrokenLanguage) {
  FILE* f = std::fopen(trov_test::RuntimePath("Language List.ini").c_str(), "rb");
  // Has to stop the test on failure, since fclose must not be given a null pointer.
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  NLocServices::AddKnownLanguage = [](const char* name, const char* prefix) {
    Loc().AddKnownLanguage(name, prefix);
  };
  NBaseGame().AddLocLanguages();
  NLocServices::Reset();
  // Each listed language finds at least its Startup file.
  for (const auto& known : Loc().KnownLanguages) {
    SCOPED_TRACE(known.value.name.text);
    // The prefix is joined to the file name as it is, so any separator must already be part of it.
    // The lookup goes through the stream manager and thus the source folder added in SetUp.
    EXPECT_TRUE(NStreamMgr::GetInstance()->FileExistsS((known.value.prefix + "Startup.txt").text));
  }
}

}  // namespace engine_strings_test
