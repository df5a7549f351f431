// The joysticks menu over SDL's virtual joysticks: the rows list the devices
// found when it was built, the one in use marked; choosing a row opens it
// and stores it, None closes it and stops the automatic choice, a device
// that does not open leaves the one in use; the spinner steps the button
// picture family through the configuration.
#include "engine/ui/NDefaultJoysticksMenu.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/engine/ui/InputMenuTestSupport.h"

namespace joysticks_menu_test {

using namespace menu_test;

struct VirtualDevice {
  const char* name;
  SDL_JoystickType type;
  uint16_t vendor, product;
};
// A pad the engine knows by model, then a plain stick.
const VirtualDevice kPad = {"Virtual Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045E, 0x028E};
const VirtualDevice kStick = {"Virtual Stick", SDL_JOYSTICK_TYPE_FLIGHT_STICK, 0x1234, 0x5678};

class JoysticksMenuTest : public InputMenuTest {
 protected:
  void SetUp() override {
    InputMenuTest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "real joysticks attached; the rows below assume none";
  }
  void TearDown() override {
    if (NInputHandler::Instance) NInputHandler::Instance->UnassignJoystick();
    for (int i = SDL_NumJoysticks(); i-- > 0;)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    InputMenuTest::TearDown();
  }
  static void Attach(const VirtualDevice& d) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(d.type);
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = d.vendor;
    desc.product_id = d.product;
    desc.name = d.name;
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  }
  NDefaultJoysticksMenu* OpenJoysticks() {
    auto* menu = dynamic_cast<NDefaultJoysticksMenu*>(game.GetJoysticksMenu());
    EXPECT_TRUE(menu);
    Open(menu);
    return menu;
  }
  // The device and None rows' texts, from row 2 on.
  static std::string Rows(const NGameMenu* menu) {
    std::string out;
    for (unsigned i = 2; i + 1 < menu->Buttons.size(); ++i) out += (i > 2 ? " | " : "") + Text(menu->Buttons[i]);
    return out;
  }
  // Names are interned ignoring case, so they are compared in lower case.
  static std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  static std::string Stored(const char* name) {
    const NHashedString value = Config()->GetVariableValue_String(H("Input"), H(name));
    return value == gNullStr ? "(null)" : Lower(value.getString() ? value.getString() : "");
  }
};

TEST_F(JoysticksMenuTest, WithNoDeviceOnlyNoneIsListedAndItIsMarked) {
  NDefaultJoysticksMenu* menu = OpenJoysticks();
  EXPECT_EQ(Restarts(), 1);
  ASSERT_EQ(menu->Buttons.size(), 4u);
  EXPECT_EQ(menu->SelectedIndex, 0);
  struct Widget {
    const char* text;
    EPinLocation pin;
    float x, y;
  };
  const Widget kWidgets[] = {{"Back", Pin_BottomCenter, 512, 672},
                             {"< Button pictures: Automatic >", Pin_BottomCenter, 512, 588},
                             {"> None", Pin_TopLeft, 96, 196.4f},
                             {"Devices", Pin_TopLeft, 96, 96}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(kWidgets[i].text);
    const NMenuButton* b = menu->Buttons[i];
    EXPECT_EQ(Text(b), kWidgets[i].text);
    EXPECT_EQ(b->Pin, kWidgets[i].pin);
    EXPECT_FLOAT_EQ(b->Location.x, kWidgets[i].x);
    EXPECT_FLOAT_EQ(b->Location.y, kWidgets[i].y);
  }
  EXPECT_EQ(menu->Buttons[1]->Name, H("Spinner_Override"));
  EXPECT_EQ(menu->Buttons[1]->ClickMode, ClickMode_HorizontalSpinner);
  EXPECT_FALSE(menu->Buttons[3]->Selectable());
  ASSERT_EQ(menu->Underlays.size(), 2u);
  for (const NMenuUnderlay* u : menu->Underlays) {
    EXPECT_GE(u->Bounds.width, 960);
    EXPECT_FLOAT_EQ(u->Bounds.left + u->Bounds.width * 0.5f, 512);
  }
}

TEST_F(JoysticksMenuTest, DevicesAttachedBeforeItOpensAreListedAndChosen) {
  Attach(kPad);
  Attach(kStick);
  NDefaultJoysticksMenu* menu = OpenJoysticks();
  // Input started again: both listed, the first chosen by preference; the
  // known model shows its own name.
  EXPECT_EQ(Rows(menu), "> Xbox 360 Controller | Virtual Stick | None");
  EXPECT_TRUE(NInputHandler::sGameController);

  menu->Select(3);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Rows(menu), "Xbox 360 Controller | > Virtual Stick | None");
  EXPECT_TRUE(NInputHandler::sJoystick);
  EXPECT_FALSE(NInputHandler::sGameController);
  EXPECT_EQ(Stored("Controller"), "12345678_ff");
  EXPECT_EQ(menu->SelectedIndex, 3);

  // None: nothing open, nothing stored, and no automatic choice next time.
  menu->Select(4);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Rows(menu), "Xbox 360 Controller | Virtual Stick | > None");
  EXPECT_FALSE(NInputHandler::sJoystick);
  EXPECT_EQ(Stored("Controller"), "(null)");
  EXPECT_FALSE(Bool("Input", "UsePreferredController"));
  Send(MenuMsg_Cancel);
  OpenJoysticks();
  EXPECT_EQ(NInputHandler::GetInstance()->selectedIndex, -1);

  // With the identifiers asked for, each row ends with its family and id.
  Config()->Access(H("Input"), H("ShowDeviceGUIDs")) = true;
  NDefaultJoysticksMenu* shown = OpenJoysticks();
  EXPECT_EQ(Lower(Rows(shown)), "xbox 360 controller (xbox, 045e028e_00) | virtual stick (gen, 12345678_ff) | > none");
}

TEST_F(JoysticksMenuTest, ADeviceThatDoesNotOpenLeavesTheOneInUse) {
  Attach(kPad);
  Attach(kStick);
  NDefaultJoysticksMenu* menu = OpenJoysticks();
  menu->Select(3);
  Send(MenuMsg_Accept);
  ASSERT_EQ(Stored("Controller"), "12345678_ff");

  // The pad goes while its row is still listed.
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
  menu->Select(2);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Rows(menu), "Xbox 360 Controller | > Virtual Stick | None");
  EXPECT_TRUE(NInputHandler::sJoystick);
  EXPECT_EQ(NInputHandler::GetInstance()->GetSelectedJoystickGUID(), H("12345678_ff"));
  EXPECT_EQ(Stored("Controller"), "12345678_ff");
}

TEST_F(JoysticksMenuTest, TheSpinnerStepsThePictureFamilyAndStoresIt) {
  NDefaultJoysticksMenu* menu = OpenJoysticks();
  menu->Select(1);
  struct Step {
    EMenuMessage message;
    const char* stored;
    const char* shown;
  };
  const Step kSteps[] = {
      {MenuMsg_Right, "xbox", "Xbox"}, {MenuMsg_Right, "ps", "PlayStation"},
      {MenuMsg_Accept, "gen", "Generic"}, {MenuMsg_Right, "", "Automatic"},
      {MenuMsg_Left, "gen", "Generic"},  {MenuMsg_Left, "ps", "PlayStation"},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.shown);
    Send(s.message);
    EXPECT_EQ(Stored("GlyphSet"), s.stored);
    // The picture comes before the name; the name ends the text.
    const std::string text = Text(menu->Buttons[1]);
    EXPECT_EQ(text.rfind("< Button pictures: ", 0), 0u) << text;
    EXPECT_NE(text.find(std::string(s.shown) + " >"), std::string::npos) << text;
    EXPECT_EQ(menu->SelectedIndex, 1);
  }

  // A value of no family shows as automatic.
  Config()->Access(H("Input"), H("GlyphSet")) = H("bogus");
  menu->SetUpButtons(false);
  EXPECT_EQ(menu->GlyphSetChoice, 0);
  EXPECT_EQ(Text(menu->Buttons[1]), "< Button pictures: Automatic >");
}

}  // namespace joysticks_menu_test
