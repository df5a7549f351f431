/*
 * Connects the function-pointer tables of the application frame, the settings and the video code
 * to the input singletons through small free functions with matching signatures. Install stores
 * the pointers, and control then arrives whenever the frame calls one. The adapters look the
 * singletons up on each call instead of keeping a pointer, so the handler can be destroyed and
 * rebuilt while the installed entries stay valid. Queries that must not depend on a singleton
 * being there test Instance and give a neutral answer. The mouse multiplier is kept here because
 * it has to outlive a handler.
 */
#include "engine/input/NInputServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NWindowFactory.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NControllerComponent.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/input/NInputRecorder.h"

namespace {

// The shut-down steps of the input recorder, the control configuration and
// the input handler.
constexpr int kInputRecorderStep = 12;
constexpr int kControlConfigStep = 15;
constexpr int kInputHandlerStep = 16;

// Null when the core is missing or not an NBaseGame (dynamic_cast passes null through), and also
// while the game has no window.
SDL_Window* GameWindow() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  return game && game->gameWindow ? game->gameWindow->Window : nullptr;
}

// The entity framework's view of the controls.
class InputControls : public NControlInterface {
 public:
  bool IsDownEdge(NHashedString group, NHashedString control, float threshold) override {
    return NControlConfig::GetInstance()->IsDownEdge(group, control, threshold);
  }
  bool IsKeyDown(int scancode) override {
    const NInputHandler* handler = NInputHandler::Instance;
    // The state holds 256 keys while SDL's scancodes run up to 511, so the range test keeps higher
    // ones from reading past the array; they count as released.
    return handler && scancode >= 0 && scancode < 256 && handler->currentState.keys[scancode] != 0;
  }
  // The text an unbracketed cached control string shows.
  NString GetControlString(NHashedString group, NHashedString control) override {
    bool isPad = false;
    const NString text = NControlConfig::GetInstance()->GetStringForControl(isPad, group, control);
    // Only text flagged as pad goes through ResolveMarkup; other text is returned as it came.
    return isPad ? NString::ResolveMarkup(text) : text;
  }
};

// Built on first use and at the same address on every call, which lets DestroyControlConfig
// recognise it by pointer.
InputControls& Controls() {
  static InputControls controls;
  return controls;
}

// The device travels as int32_t, the underlying type of EHighLevelDevice, so the cast changes no
// value.
void PollInput(float delta, int32_t device) {
  NInputHandler::GetInstance()->poll(delta, EHighLevelDevice(device));
}
// Does nothing without a handler, and does not make one for the purpose.
void KeepKeysAsOfPress(int32_t place) {
  if (NInputHandler* handler = NInputHandler::Instance) handler->KeepKeysAsOfPress(int(place));
}
int32_t GetHighLevelDevice() { return NControlConfig::GetInstance()->primaryDevice; }
void TickControls(float delta, float time, unsigned char mask) {
  NControlConfig::GetInstance()->Tick(delta, time, mask);
}

// The mouse speed the settings asked for last. The menus rebuild the handler
// while the game runs, and the new one must move the mouse as fast.
float& MouseMultiplier() {
  static float multiplier = 1.0f;
  return multiplier;
}

void InputInit() {
  NInputHandler* handler = NInputHandler::GetInstance();
  handler->mouseScale = MouseMultiplier();
  // Relative mode is off, so the cursor shows. The call lists the joysticks but selects none; that
  // is left to the Select functions below.
  handler->InitInputDevices(GameWindow(), nullptr, false, true);
  handler->UpdateControllerAttachedState();
  handler->toggleXInput(true);
}

void InputDeinit() { NInputHandler::DestroyInstance(); }

// Asking about the recorder does not make one: none means idle.
int32_t GetRecorderMode() { return NInputRecorder::Instance ? NInputRecorder::Instance->state : 0; }
// 0 is also the step during a playback's lead-in, so the mode has to be checked before this value
// means anything.
float GetRecorderFixedDelta() {
  return NInputRecorder::Instance ? NInputRecorder::Instance->GetFixedDeltaTime() : 0.0f;
}
// Goes through GetInstance, unlike the two readers above, because the step needs a recorder to be
// stored in.
void SetRecorderFixedDelta(float delta) { NInputRecorder::GetInstance()->fixedStep = delta; }
// Reading does not reset the motion: two calls between polls return the same values.
void GetMouseMotion(int32_t& x, int32_t& y) {
  const VELMMouseState& mouse = NInputHandler::GetInstance()->currentState.mouse;
  x = mouse.x;
  y = mouse.y;
}
void ToggleRecording() { NInputRecorder::GetInstance()->ToggleRecording(); }
void TogglePlayback() { NInputRecorder::GetInstance()->TogglePlayback(); }

void SelectJoystickByGUID(const char* guid, bool& notFound) {
  NInputHandler::GetInstance()->SelectJoystickByGUID(GameWindow(), guid, notFound);
}
void SelectPreferredJoystick() { NInputHandler::GetInstance()->SelectPreferredJoystick(GameWindow()); }
NHashedString GetSelectedJoystickGUID() { return NInputHandler::GetInstance()->GetSelectedJoystickGUID(); }

void CreateEngineControls() { NEngineControls::CreateControls(*NControlConfig::GetInstance()); }
void SetUpEngineControlBindings() {
  NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
}
void LoadControlFile(const char* path) { NControlConfig::GetInstance()->LoadControlFile(path); }
void SaveControlFile(const char* path) { NControlConfig::GetInstance()->SaveControlFile(path); }
void SetDefaultPrimaryDevice() { NControlConfig::GetInstance()->SetDefaultPrimaryDevice(); }

// Stored for later handlers as well as the present one: after a call with 2.0, a handler rebuilt
// through InputInit starts at 2.0 again.
void SetMouseMultiplier(float multiplier) {
  MouseMultiplier() = multiplier;
  NInputHandler::GetInstance()->mouseScale = multiplier;
}
void ChangeCooperativeLevel(SDL_Window* window, bool relative, bool flag, bool hideCursor) {
  NInputHandler::GetInstance()->ChangeCooperativeLevel(window, relative, flag, hideCursor);
}

void DestroyControlConfig() {
  // The seam answers out of the control configuration, so it is detached before that goes. The
  // comparison leaves an interface installed by someone else in place.
  if (NControlInterface::Instance == &Controls()) NControlInterface::SetInstance(nullptr);
  NControlConfig::DestroyInstance();
}

}  // namespace

void NInputServices::Install() {
  NAppServices::PollInput = &PollInput;
  NAppServices::GetHighLevelDevice = &GetHighLevelDevice;
  NAppServices::TickControls = &TickControls;
  // A repeated Install starts from 1 again, not from the last speed set.
  MouseMultiplier() = 1.0f;
  NAppServices::InputInit = &InputInit;
  NAppServices::InputDeinit = &InputDeinit;
  NAppServices::GetRecorderMode = &GetRecorderMode;
  NAppServices::GetRecorderFixedDelta = &GetRecorderFixedDelta;
  NAppServices::GetMouseMotion = &GetMouseMotion;
  NAppServices::KeepKeysAsOfPress = &KeepKeysAsOfPress;
  NAppServices::ToggleRecording = &ToggleRecording;
  NAppServices::TogglePlayback = &TogglePlayback;
  NAppServices::SelectJoystickByGUID = &SelectJoystickByGUID;
  NAppServices::SelectPreferredJoystick = &SelectPreferredJoystick;
  NAppServices::GetSelectedJoystickGUID = &GetSelectedJoystickGUID;
  NAppServices::CreateEngineControls = &CreateEngineControls;
  NAppServices::SetUpEngineControlBindings = &SetUpEngineControlBindings;
  NAppServices::LoadControlFile = &LoadControlFile;
  NAppServices::SaveControlFile = &SaveControlFile;
  NAppServices::SetDefaultPrimaryDevice = &SetDefaultPrimaryDevice;
  NSettingsServices::SetMouseMultiplier = &SetMouseMultiplier;
  NSettingsServices::SetRecorderFixedDelta = &SetRecorderFixedDelta;
  NVideoServices::ChangeCooperativeLevel = &ChangeCooperativeLevel;
  NControlInterface::SetInstance(&Controls());
  NDefaultCreationCallbacks::RegisterComponentClass<NPlayerControllerComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NAIControllerComponent>();
  NShutdown::SetStep(kInputRecorderStep, &NInputRecorder::DestroyInstance);
  // Uses the wrapper instead of the configuration's own DestroyInstance, so that the seam is
  // detached first.
  NShutdown::SetStep(kControlConfigStep, &DestroyControlConfig);
  NShutdown::SetStep(kInputHandlerStep, &NInputHandler::DestroyInstance);
}
