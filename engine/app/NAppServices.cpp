#include "engine/app/NAppServices.h"

void (*NAppServices::PollInput)(float, int32_t) = nullptr;
int32_t (*NAppServices::GetHighLevelDevice)() = nullptr;
void (*NAppServices::TickControls)(float, float, unsigned char) = nullptr;
void (*NAppServices::InputInit)() = nullptr;
void (*NAppServices::InputDeinit)() = nullptr;
int32_t (*NAppServices::GetRecorderMode)() = nullptr;
float (*NAppServices::GetRecorderFixedDelta)() = nullptr;
void (*NAppServices::UpdateAudio)() = nullptr;
void (*NAppServices::StopAndUnloadAllSounds)() = nullptr;
void (*NAppServices::UpdateSubroutines)(float, float, unsigned char) = nullptr;
void (*NAppServices::FinishAllSubroutines)(bool) = nullptr;
void (*NAppServices::UpdateMenus)(float) = nullptr;
bool (*NAppServices::MenusEmpty)() = nullptr;
void (*NAppServices::PrepareMenusForShutdown)() = nullptr;
bool (*NAppServices::ConsoleIsOpen)() = nullptr;
void (*NAppServices::ConsoleLog)(const char*) = nullptr;
void (*NAppServices::SaveConsoleMemory)(const char*) = nullptr;
void (*NAppServices::RenderFrame)(bool) = nullptr;
bool (*NAppServices::DeviceLost)() = nullptr;
void (*NAppServices::DestroyEntity)(NEntity*) = nullptr;
bool (*NAppServices::IsPendingDelete)(NEntity*) = nullptr;
void (*NAppServices::TryDelete)(NEntity*, bool) = nullptr;
void (*NAppServices::NotifyFollowers)(NEntity*) = nullptr;
void (*NAppServices::SetEntityVisibility)(NEntity*, bool) = nullptr;
int32_t (*NAppServices::ActiveHTTPThreads)() = nullptr;
void (*NAppServices::UnblockWorkers)() = nullptr;

void NAppServices::Reset() {
  PollInput = nullptr;
  GetHighLevelDevice = nullptr;
  TickControls = nullptr;
  InputInit = nullptr;
  InputDeinit = nullptr;
  GetRecorderMode = nullptr;
  GetRecorderFixedDelta = nullptr;
  UpdateAudio = nullptr;
  StopAndUnloadAllSounds = nullptr;
  UpdateSubroutines = nullptr;
  FinishAllSubroutines = nullptr;
  UpdateMenus = nullptr;
  MenusEmpty = nullptr;
  PrepareMenusForShutdown = nullptr;
  ConsoleIsOpen = nullptr;
  ConsoleLog = nullptr;
  SaveConsoleMemory = nullptr;
  RenderFrame = nullptr;
  DeviceLost = nullptr;
  DestroyEntity = nullptr;
  IsPendingDelete = nullptr;
  TryDelete = nullptr;
  NotifyFollowers = nullptr;
  SetEntityVisibility = nullptr;
  ActiveHTTPThreads = nullptr;
  UnblockWorkers = nullptr;
}
