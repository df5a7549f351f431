#include "engine/app/NAppServices.h"

void (*NAppServices::PollInput)(float, int32_t) = nullptr;
int32_t (*NAppServices::GetHighLevelDevice)() = nullptr;
void (*NAppServices::TickControls)(float, float, unsigned char) = nullptr;
void (*NAppServices::InputInit)() = nullptr;
void (*NAppServices::InputDeinit)() = nullptr;
int32_t (*NAppServices::GetRecorderMode)() = nullptr;
float (*NAppServices::GetRecorderFixedDelta)() = nullptr;
void (*NAppServices::SelectJoystickByGUID)(const char*, bool&) = nullptr;
void (*NAppServices::SelectPreferredJoystick)() = nullptr;
NHashedString (*NAppServices::GetSelectedJoystickGUID)() = nullptr;
void (*NAppServices::ToggleConsole)() = nullptr;
void (*NAppServices::SetLocalizationTestMode)(bool) = nullptr;
void (*NAppServices::UpdateAudio)() = nullptr;
void (*NAppServices::StopAndUnloadAllSounds)() = nullptr;
void (*NAppServices::InitAudio)(SDL_Window*, NUtilVector<NHashedString>&) = nullptr;
void (*NAppServices::ShutDownStreamingSounds)() = nullptr;
void (*NAppServices::InitRenderer)(SDL_Window*, int&, int&, bool&, bool&,
                                   NUtilVector<NHashedString>&) = nullptr;
void (*NAppServices::PresentBlankScene)() = nullptr;
void (*NAppServices::ReleaseRendererAssets)() = nullptr;
void (*NAppServices::ClearShaderParams)() = nullptr;
NString (*NAppServices::GetLocalizedString)(NHashedString, NHashedString, NHashedString) = nullptr;
void (*NAppServices::UpdateMenus)(float) = nullptr;
bool (*NAppServices::MenusEmpty)() = nullptr;
void (*NAppServices::PrepareMenusForShutdown)() = nullptr;
bool (*NAppServices::ConsoleIsOpen)() = nullptr;
void (*NAppServices::ConsoleLog)(const char*) = nullptr;
void (*NAppServices::SaveConsoleMemory)(const char*) = nullptr;
void (*NAppServices::RenderFrame)(bool) = nullptr;
bool (*NAppServices::DeviceLost)() = nullptr;
void (*NAppServices::SetEntityVisibility)(NEntity*, bool) = nullptr;
void (*NAppServices::UnblockWorkers)() = nullptr;

void NAppServices::Reset() {
  PollInput = nullptr;
  GetHighLevelDevice = nullptr;
  TickControls = nullptr;
  InputInit = nullptr;
  InputDeinit = nullptr;
  GetRecorderMode = nullptr;
  GetRecorderFixedDelta = nullptr;
  SelectJoystickByGUID = nullptr;
  SelectPreferredJoystick = nullptr;
  GetSelectedJoystickGUID = nullptr;
  ToggleConsole = nullptr;
  SetLocalizationTestMode = nullptr;
  UpdateAudio = nullptr;
  StopAndUnloadAllSounds = nullptr;
  InitAudio = nullptr;
  ShutDownStreamingSounds = nullptr;
  InitRenderer = nullptr;
  PresentBlankScene = nullptr;
  ReleaseRendererAssets = nullptr;
  ClearShaderParams = nullptr;
  GetLocalizedString = nullptr;
  UpdateMenus = nullptr;
  MenusEmpty = nullptr;
  PrepareMenusForShutdown = nullptr;
  ConsoleIsOpen = nullptr;
  ConsoleLog = nullptr;
  SaveConsoleMemory = nullptr;
  RenderFrame = nullptr;
  DeviceLost = nullptr;
  SetEntityVisibility = nullptr;
  UnblockWorkers = nullptr;
}
