// Listing, opening and polling real SDL devices: SDL's virtual joysticks
// stand in for pads (no window needed).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/NDefinedInput.h"
#include "engine/input/NInputHandler.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;
using input_test::N;

namespace {

// What SDL is told about a virtual device. Vendor and product come back in the listed id, and the
// axis, button and hat counts set the sizes of the vectors a poll fills.
struct VirtualDevice {
  const char* name;
  SDL_JoystickType type;
  uint16_t vendor, product;
  uint16_t axes, buttons, hats;
};

// An Xbox 360 pad, a DualShock 4 and a plain joystick, in SDL's order.
const VirtualDevice kDevices[] = {
    {"Virtual Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045E, 0x028E, 6, 15, 0},
    {"Virtual DualShock", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x054C, 0x05C4, 6, 15, 0},
    {"Virtual Stick", SDL_JOYSTICK_TYPE_FLIGHT_STICK, 0x1234, 0x5678, 4, 12, 1},
};

// Attaches the three devices in table order, so with no others present a device's SDL index equals
// its place in kDevices. The tests rely on that when they compare names and indices.
class JoystickDevices : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // A skip here leaves out the test body, but TearDown still runs; it detaches virtual devices
    // only, so real ones are left alone.
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "real joysticks attached; the indices below assume none";
    for (const VirtualDevice& d : kDevices) {
      SDL_VirtualJoystickDesc desc;
      // Fields not set below stay zero, which leaves SDL's optional callbacks null.
      SDL_zero(desc);
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = Uint16(d.type);
      desc.naxes = d.axes;
      desc.nbuttons = d.buttons;
      desc.nhats = d.hats;
      desc.vendor_id = d.vendor;
      desc.product_id = d.product;
      desc.name = d.name;
      ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
    }
  }
  void TearDown() override {
    // The open device is closed before its virtual counterpart is detached.
    if (NInputHandler::Instance) NInputHandler::Instance->UnassignJoystick();
    // Runs from the last index down, 2, 1, 0 for three devices, because detaching one shifts the
    // indices of those after it.
    for (int i = SDL_NumJoysticks(); i-- > 0;)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    // The opener is a static that one test replaces, so the real one is put back for the tests
    // that follow.
    NInputHandler::EnumOpen = &SDL_JoystickOpen;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    InputTest::TearDown();
  }
  // A missing joystick and a missing name both give an empty string, since a std::string must not
  // be built from null.
  static std::string Name(SDL_Joystick* joystick) {
    const char* name = joystick ? SDL_JoystickName(joystick) : nullptr;
    return name ? name : "";
  }
};

TEST_F(JoystickDevices, PadsAreListedWithTheirIdsAndGlyphSets) {
  ASSERT_TRUE(handler->InitInputDevices(nullptr, nullptr, false, true));
  ASSERT_EQ(handler->joysticks.size(), 3u);
  struct Expected {
    const char* id;
    int xboxIndex;
    const char* glyphs;
    const char* model;
  };
  // An id is vendor and product in lower-case hex, then the Xbox index as one byte. 0x045E, 0x028E
  // and index 0 give 045e028e_00; a device without an Xbox index has -1, which shows as ff.
  const Expected kExpected[] = {{"045e028e_00", 0, "xbox", "Xbox360"},
                                {"054c05c4_ff", -1, "ps", "DualShock4"},
                                {"12345678_ff", -1, "gen", ""}};
  for (unsigned i = 0; i < 3; ++i) {
    const AvailableEnumedJoystick& e = handler->joysticks[i];
    SCOPED_TRACE(kExpected[i].id);
    EXPECT_EQ(e.name, N(kDevices[i].name));
    EXPECT_EQ(e.id, N(kExpected[i].id));
    EXPECT_EQ(e.xboxIndex, kExpected[i].xboxIndex);
    EXPECT_EQ(e.glyphSetName, N(kExpected[i].glyphs));
    EXPECT_EQ(e.model, N(kExpected[i].model));
    EXPECT_EQ(e.deviceIndex, int(i));
  }
  EXPECT_EQ(handler->selectedIndex, -1);
  // Listing opens nothing for good.
  EXPECT_EQ(NInputHandler::sJoystick, nullptr);
  EXPECT_EQ(NInputHandler::sGameController, nullptr);
}

TEST_F(JoystickDevices, OneDeviceIsOpenAtATimeAndPollingReadsIt) {
  handler->InitInputDevices(nullptr, nullptr, false, true);
  bool notFound = false;
  // The id is given in upper case while the list holds it in lower case, so the match must ignore
  // case.
  handler->SelectJoystickByGUID(nullptr, "045E028E_00", notFound);
  ASSERT_FALSE(notFound);
  // The pad with an Xbox index is opened through SDL's game controller interface, and the plain
  // joystick pointer stays null. For the other devices it is the other way round.
  ASSERT_NE(NInputHandler::sGameController, nullptr);
  EXPECT_EQ(NInputHandler::sJoystick, nullptr);
  EXPECT_EQ(handler->controllerSlot, 0);
  EXPECT_EQ(handler->GetSelectedJoystickName(), N("Virtual Pad"));
  // The instance id stays with this device while list indices may move. It is used below to ask
  // SDL whether the pad is still open.
  const SDL_JoystickID pad =
      SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(NInputHandler::sGameController));

  // Button A and the left stick pushed left, as the pad reports them.
  SDL_Joystick* padJoystick = SDL_GameControllerGetJoystick(NInputHandler::sGameController);
  // Values set on a virtual device show up only once SDL updates its joysticks, so the update has
  // to come before the poll.
  SDL_JoystickSetVirtualButton(padJoystick, 0, 1);
  SDL_JoystickSetVirtualAxis(padJoystick, 0, -32768);
  SDL_JoystickUpdate();
  handler->poll(1.0f / 60, HLD_None);
  // A reference, not a copy: after the second poll below it shows the stick's reading.
  const CompleteInputState& s = handler->currentState;
  ASSERT_EQ(s.controllerButtons.size(), 15u);
  ASSERT_EQ(s.controllerAxes.size(), 6u);
  EXPECT_EQ(s.joyAxes.size(), 0u);
  EXPECT_EQ(s.controllerButtons[SDL_CONTROLLER_BUTTON_A], 1);
  EXPECT_EQ(s.controllerAxes[SDL_CONTROLLER_AXIS_LEFTX], -32768);
  float value = 0;
  bool down = false, moved = false;
  // The binding covers the negative half of the axis, so the full left push of -32768 reads as a
  // positive 1.0.
  NDefinedInput::Axis(AxisCode_XboxLSX, -1).GetState_Inner(&s, value, down, moved);
  EXPECT_FLOAT_EQ(value, 1.0f);
  NDefinedInput found;
  // Button A and the axis both changed since the previous reading; the axis is the one reported.
  ASSERT_TRUE(handler->GetAnyChangedInput(found));
  EXPECT_EQ(found.code, AxisCode_XboxLSX);

  // Choosing the plain stick closes the pad first.
  handler->CreateAvailableEnumedJoystick(nullptr, 2);
  EXPECT_EQ(NInputHandler::sGameController, nullptr);
  EXPECT_EQ(SDL_GameControllerFromInstanceID(pad), nullptr);
  ASSERT_NE(NInputHandler::sJoystick, nullptr);
  EXPECT_EQ(Name(NInputHandler::sJoystick), "Virtual Stick");
  EXPECT_EQ(handler->controllerSlot, -1);
  SDL_JoystickSetVirtualHat(NInputHandler::sJoystick, 0, SDL_HAT_LEFTDOWN);
  // Button 11 is the last of the stick's twelve, which checks the far end of the button vector.
  SDL_JoystickSetVirtualButton(NInputHandler::sJoystick, 11, 1);
  SDL_JoystickUpdate();
  handler->poll(1.0f / 60, HLD_None);
  // The previous reading kept the pad's vectors; the new one has the stick's.
  EXPECT_EQ(handler->previousState.controllerButtons.size(), 15u);
  EXPECT_EQ(s.controllerButtons.size(), 0u);
  EXPECT_EQ(s.joyAxes.size(), 4u);
  ASSERT_EQ(s.joyButtons.size(), 12u);
  ASSERT_EQ(s.joyHats.size(), 1u);
  EXPECT_EQ(s.joyButtons[11].value, 1);
  EXPECT_EQ(s.joyHats[0].value, SDL_HAT_LEFTDOWN);
  // Cleared because it still holds the 1.0 of the axis. Left and down together make a diagonal,
  // and each part of it counts as 1/√2, so the left half reads 0.707107 and not 1.
  value = 0;
  NDefinedInput::Axis(AxisCode_JoyPOVHatX, -1).GetState_Inner(&s, value, down, moved);
  EXPECT_FLOAT_EQ(value, 0.707107f);

  handler->UnassignJoystick();
  EXPECT_EQ(NInputHandler::sJoystick, nullptr);
  EXPECT_EQ(handler->GetSelectedJoystickGUID(), gNullStr);
}

// A device that cannot be opened while listing is left out; the entries after
// it still open their own devices, not the one at their list position.
TEST_F(JoystickDevices, EntriesOpenTheirOwnDevice) {
  // Device 0 fails to open, so the list starts with device 1: entry 0 has device index 1, and
  // entry 1 stands for device 2.
  NInputHandler::EnumOpen = [](int device) -> SDL_Joystick* {
    return device == 0 ? nullptr : SDL_JoystickOpen(device);
  };
  handler->InitInputDevices(nullptr, nullptr, false, true);
  ASSERT_EQ(handler->joysticks.size(), 2u);
  EXPECT_EQ(handler->joysticks[0].id, N("054c05c4_ff"));
  EXPECT_EQ(handler->joysticks[0].deviceIndex, 1);

  handler->CreateAvailableEnumedJoystick(nullptr, 0);
  // The DualShock has no Xbox index, so it opens as a plain joystick although SDL was told it is a
  // game controller.
  EXPECT_EQ(Name(NInputHandler::sJoystick), "Virtual DualShock");
  EXPECT_EQ(NInputHandler::sGameController, nullptr);

  // A listed device that has gone opens nothing, and its neighbours keep
  // opening themselves although SDL's indices moved.
  handler->CreateAvailableEnumedJoystick(nullptr, -1);
  // Removing device 1 moves the stick from SDL index 2 to 1, the index entry 0 still holds.
  // Opening by that number alone would give the stick for the DualShock's entry, so the device
  // found there must be checked against the entry.
  ASSERT_EQ(SDL_JoystickDetachVirtual(1), 0);
  handler->CreateAvailableEnumedJoystick(nullptr, 0);
  EXPECT_EQ(NInputHandler::sJoystick, nullptr);
  // The entry stays selected even though its device is gone and nothing was opened.
  EXPECT_EQ(handler->selectedIndex, 0);
  handler->CreateAvailableEnumedJoystick(nullptr, 1);
  EXPECT_EQ(Name(NInputHandler::sJoystick), "Virtual Stick");
}

}  // namespace
