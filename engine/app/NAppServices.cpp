/*
 * Gives the function pointers of NAppServices their storage and handles them in bulk through one
 * list macro. The list applies whatever macro it is handed to each entry in turn, so a single set
 * of names yields the definitions, the body of Reset and the body of ListSlots. Folders assign
 * their functions to the entries at start-up, the game object calls through them, and a check can
 * then ask ListSlots which are filled. An entry added to the struct must be added to the list too,
 * or using it fails to link and both methods pass it over.
 */
#include "engine/app/NAppServices.h"

#include "engine/core/NSeamCheck.h"

// Every slot once: the list defines them, empties them and names them to the
// seam check.
#define NAPP_SERVICES_SLOTS(X)                \
  X(NAppServices, PollInput)                  \
  X(NAppServices, GetHighLevelDevice)         \
  X(NAppServices, TickControls)               \
  X(NAppServices, InputInit)                  \
  X(NAppServices, InputDeinit)                \
  X(NAppServices, GetRecorderMode)            \
  X(NAppServices, GetRecorderFixedDelta)      \
  X(NAppServices, KeepKeysAsOfPress)          \
  X(NAppServices, GetMouseMotion)             \
  X(NAppServices, ToggleRecording)            \
  X(NAppServices, TogglePlayback)             \
  X(NAppServices, SelectJoystickByGUID)       \
  X(NAppServices, SelectPreferredJoystick)    \
  X(NAppServices, GetSelectedJoystickGUID)    \
  X(NAppServices, CreateEngineControls)       \
  X(NAppServices, SetUpEngineControlBindings) \
  X(NAppServices, LoadControlFile)            \
  X(NAppServices, SaveControlFile)            \
  X(NAppServices, SetDefaultPrimaryDevice)    \
  X(NAppServices, UpdateAudio)                \
  X(NAppServices, StopAndUnloadAllSounds)     \
  X(NAppServices, InitAudio)                  \
  X(NAppServices, ShutDownStreamingSounds)    \
  X(NAppServices, InitRenderer)               \
  X(NAppServices, PresentBlankScene)          \
  X(NAppServices, ReleaseRendererAssets)      \
  X(NAppServices, ApplyRenderPath)            \
  X(NAppServices, SetPassViewport)            \
  X(NAppServices, SetPassVisible)             \
  X(NAppServices, SetPassTarget)              \
  X(NAppServices, PassDrawsAnything)          \
  X(NAppServices, FinalPassChangesPicture)    \
  X(NAppServices, PrintRenderStateMap)        \
  X(NAppServices, ClearShaderParams)          \
  X(NAppServices, GetLocalizedString)         \
  X(NAppServices, UpdateMenus)                \
  X(NAppServices, MenusEmpty)                 \
  X(NAppServices, PrepareMenusForShutdown)    \
  X(NAppServices, UpdateMenuInput)            \
  X(NAppServices, PauseMenuOpeningPress)      \
  X(NAppServices, NewTextEntryMenu)           \
  X(NAppServices, NewPauseMenu)               \
  X(NAppServices, NewOptionsMenu)             \
  X(NAppServices, NewGameOptionsMenu)         \
  X(NAppServices, NewVideoMenu)               \
  X(NAppServices, NewAudioMenu)               \
  X(NAppServices, NewMouseControlsMenu)       \
  X(NAppServices, NewAccessibilityMenu)       \
  X(NAppServices, NewBrightnessMenu)          \
  X(NAppServices, NewAboutMenu)               \
  X(NAppServices, NewConfirmationMenu)        \
  X(NAppServices, NewTopLevelControlsMenu)    \
  X(NAppServices, NewControlGroupsMenu)       \
  X(NAppServices, NewJoysticksMenu)           \
  X(NAppServices, NewControlBindingsMenu)     \
  X(NAppServices, NewTitleScreenMenu)         \
  X(NAppServices, NewLanguageMenu)            \
  X(NAppServices, PlaySound)                  \
  X(NAppServices, LoadSound)                  \
  X(NAppServices, UnloadSound)                \
  X(NAppServices, NewSplashCinematic)         \
  X(NAppServices, ConsoleIsOpen)              \
  X(NAppServices, ToggleConsole)              \
  X(NAppServices, ConsoleLog)                 \
  X(NAppServices, SaveConsoleMemory)          \
  X(NAppServices, InitConsole)                \
  X(NAppServices, LoadConsoleMemory)          \
  X(NAppServices, ReadConsoleToggle)          \
  X(NAppServices, ConsoleOpeningPress)        \
  X(NAppServices, DrawConsole)                \
  X(NAppServices, SetLocalizationTestMode)    \
  X(NAppServices, RenderFrame)                \
  X(NAppServices, DeviceLost)                 \
  X(NAppServices, SetEntityVisibility)        \
  X(NAppServices, PreLoadEngineAssets)        \
  X(NAppServices, LoadEngineAssets)           \
  X(NAppServices, UnloadEngineAssets)         \
  X(NAppServices, UnblockWorkers)

// Only the struct and entry names are handed over, so each pointer's type has to come from its
// declaration in the header, and a changed signature needs no edit to the list. The entries have
// static storage, so they are null before any dynamic initialisation runs.
NAPP_SERVICES_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NAppServices::Reset() { NAPP_SERVICES_SLOTS(TROV_SEAM_SLOT_RESET) }

// The report is not among the list's arguments, so the expansion can reach it only by the name
// report; the parameter cannot be renamed on its own. Entries are reported as they stand at the
// call, so one filled afterwards still counts as empty in that report.
void NAppServices::ListSlots(NSeamReport& report) { NAPP_SERVICES_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NAPP_SERVICES_SLOTS
