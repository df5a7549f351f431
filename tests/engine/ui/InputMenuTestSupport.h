#pragma once
// What the tests of the input menus share: the engine's menus with the
// control and input names loaded, and the game object's input restart going
// to a real input handler (rebuilt each time, devices listed through SDL,
// the saved controller chosen again), with the restarts counted.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/NAppServices.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace menu_test {

class InputMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    NLocMgr* loc = NLocMgr::GetInstance();
    loc->AddStringFile("EngineControls.txt");
    loc->AddStringFile("Input.txt");
    loc->SetDefaultPath("", false);
    Restarts() = 0;
    NAppServices::InputDeinit = [] { NInputHandler::DestroyInstance(); };
    NAppServices::InputInit = [] {
      ++Restarts();
      NInputHandler::GetInstance()->InitInputDevices(nullptr, nullptr, false, true);
    };
    NAppServices::SelectJoystickByGUID = [](const char* id, bool& notFound) {
      NInputHandler::GetInstance()->SelectJoystickByGUID(nullptr, id, notFound);
    };
    NAppServices::SelectPreferredJoystick = [] { NInputHandler::GetInstance()->SelectPreferredJoystick(nullptr); };
    NAppServices::GetSelectedJoystickGUID = [] { return NInputHandler::GetInstance()->GetSelectedJoystickGUID(); };
    NAppServices::SetUpEngineControlBindings = [] {
      NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
    };
  }
  void TearDown() override {
    if (NInputHandler::Instance) NInputHandler::Instance->UnassignJoystick();
    EngineMenuTest::TearDown();
  }

  static int& Restarts() {
    static int n = 0;
    return n;
  }
  static NControlConfig* Bindings() { return NControlConfig::GetInstance(); }
  // The inputs of a control, as "k41 c6 j9 a+34" (key, controller button,
  // joystick button, axis half).
  static std::string Inputs(const char* group, const char* control) {
    std::string out;
    const NInputControl* c = Bindings()->GetControl(H(group), H(control));
    if (!c) return "missing";
    for (const NDefinedInput& in : c->inputs) {
      if (!out.empty()) out += " ";
      if (in.kind == InputKind_Button)
        out += std::string(in.code == ButtonCode_Key          ? "k"
                           : in.code == ButtonCode_Controller ? "c"
                           : in.code == ButtonCode_Joystick   ? "j"
                                                              : "m") +
               std::to_string(in.Index());
      else
        out += "a" + std::string(in.Direction() > 0 ? "+" : "-") + std::to_string(in.code);
    }
    return out;
  }
};

}  // namespace menu_test
