// Listing, recognising and opening joysticks and game controllers.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_mouse.h>
#include <strings.h>

#include <cstdio>

#include "engine/core/NLogger.h"
#include "engine/input/NInputHandler.h"

// Used by EnumJoysticks only. Opening a device for play calls SDL directly, so replacing this
// pointer changes the listing and not the selection.
SDL_Joystick* (*NInputHandler::EnumOpen)(int deviceIndex) = &SDL_JoystickOpen;

namespace {

constexpr uint16_t kVendorMicrosoft = 0x045E;
constexpr uint16_t kVendorSony = 0x054C;

// Low byte first: the bytes 5E 04 give 0x045E.
uint16_t Word(const unsigned char* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// SDL's current index of a listed device, or -1 when it is gone. Indices
// shift as devices come and go; the instance id does not.
int CurrentDeviceIndex(const AvailableEnumedJoystick& entry) {
  // SDL reports -1 for an index that no longer exists, so an entry with id -1 would otherwise
  // match a missing device.
  if (entry.instanceId < 0) return -1;
  if (entry.deviceIndex >= 0 && SDL_JoystickGetDeviceInstanceID(entry.deviceIndex) == entry.instanceId)
    return entry.deviceIndex;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == entry.instanceId) return i;
  return -1;
}

// Ignores case; a name without text matches nothing.
bool SameText(NHashedString name, const char* text) {
  const char* own = name.getString();
  return own && strcasecmp(own, text) == 0;
}

}  // namespace

bool NInputHandler::InitInputDevices(SDL_Window* /*window*/, void* /*nativeWindow*/, bool relativeMouse,
                                     bool /*flag*/) {
  NLog("InitInputDevices");
  SDL_SetRelativeMouseMode(relativeMouse ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(relativeMouse ? SDL_DISABLE : SDL_ENABLE);
  // The index points into the list replaced below, so it cannot be carried over.
  selectedIndex = -1;
  NLog("Enumerate joysticks");
  joysticks = EnumJoysticks();
  return true;
}

JoystickEnumResult NInputHandler::EnumJoysticks() {
  NLog("EnumJoysticks");
  // Xbox numbers count from 0 again in each listing.
  xboxDeviceCounter = 0;
  JoystickEnumResult list;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    // Each device is opened just long enough to read its identity. One that fails to open is
    // skipped, so list positions and SDL indices can differ: if device 0 fails, device 1 becomes
    // entry 0 with deviceIndex 1.
    SDL_Joystick* joystick = EnumOpen(i);
    if (!joystick) continue;
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
    AvailableEnumedJoystick entry;
    // Set before ConfigureDeviceFromGUID, which may replace it, for example with "ps" for a Sony
    // pad.
    if (SDL_IsGameController(i)) entry.glyphSetName = NHashedString("xbox");
    const char* name = SDL_JoystickName(joystick);
    entry.name = NHashedString(name ? name : "");
    entry.deviceIndex = i;
    entry.instanceId = SDL_JoystickInstanceID(joystick);
    ConfigureDeviceFromGUID(guid.data, entry);
    list.push(entry);
    SDL_JoystickClose(joystick);
  }
  return list;
}

void NInputHandler::ConfigureDeviceFromGUID(const unsigned char* guid, AvailableEnumedJoystick& entry) {
  // SDL's Linux GUID: little-endian vendor at bytes 4-5, product at 8-9.
  uint16_t vendor = Word(guid + 4);
  const uint16_t product = Word(guid + 8);
  // A GUID with neither vendor nor product is treated as an unknown Xbox pad. A Microsoft product
  // outside the cases below gets no model and no xboxIndex, and so is later opened as a plain
  // joystick.
  if ((vendor == 0 && product == 0) || vendor == kVendorMicrosoft) {
    const char* model = nullptr;
    switch (product) {
      case 0x028E:
      case 0x028F:
        model = "Xbox360";
        break;
      case 0x02D1:
        model = "XboxOne";
        break;
      case 0:
        model = "XboxUnk";
        break;
      default:
        break;
    }
    if (model) {
      entry.xboxIndex = xboxDeviceCounter++;
      entry.glyphSetName = NHashedString("xbox");
      entry.model = NHashedString(model);
    }
    // Gives the all-zero case a real vendor in its id: the first such pad becomes "045e0000_00".
    vendor = kVendorMicrosoft;
  } else if (vendor == kVendorSony) {
    entry.glyphSetName = NHashedString("ps");
    if (product == 0x0268) entry.model = NHashedString("DualShock3");
    if (product == 0x05C4) entry.model = NHashedString("DualShock4");
  }
  char id[32];
  // A device without an Xbox number ends in "ff", as in "054c05c4_ff". Two equal pads of that kind
  // share one id, and a search by id finds the first.
  std::snprintf(id, sizeof(id), "%04x%04x_%02x", unsigned(vendor), unsigned(product),
                unsigned(entry.xboxIndex < 0 ? 255 : entry.xboxIndex));
  entry.id = NHashedString(id);
}

void NInputHandler::CloseDevices() {
  if (sJoystick) SDL_JoystickClose(sJoystick);
  if (sGameController) SDL_GameControllerClose(sGameController);
  // Cleared so that a second call closes nothing twice.
  sJoystick = nullptr;
  sGameController = nullptr;
}

void NInputHandler::CreateAvailableEnumedJoystick(SDL_Window* /*window*/, int index) {
  if (index < 0 || unsigned(index) >= joysticks.size()) {
    UnassignJoystick();
    return;
  }
  selectedIndex = index;
  // The old device is closed before the new one is opened, so at most one of the two pointers is
  // set.
  CloseDevices();
  const AvailableEnumedJoystick& entry = joysticks[unsigned(index)];
  // A device that has gone fails to open (-1) and reads as nothing pressed.
  const int device = CurrentDeviceIndex(entry);
  // Numbered Xbox pads use SDL's game controller interface, the rest the raw joystick one. The
  // slot is the Xbox number, not SDL's device index.
  if (entry.xboxIndex >= 0) {
    sGameController = SDL_GameControllerOpen(device);
    controllerSlot = entry.xboxIndex;
  } else {
    sJoystick = SDL_JoystickOpen(device);
    controllerSlot = -1;
  }
}

void NInputHandler::SelectPreferredJoystick(SDL_Window* window) {
  if (!joysticks.empty()) CreateAvailableEnumedJoystick(window, 0);
}

void NInputHandler::SelectJoystickByGUID(SDL_Window* window, const char* id, bool& notFound) {
  // No id is not a failed search: notFound stays as the caller set it. It is only ever raised
  // here, so the caller must clear it beforehand.
  if (!id || !*id) return;
  for (unsigned i = 0; i < joysticks.size(); ++i) {
    if (SameText(joysticks[i].id, id)) {
      CreateAvailableEnumedJoystick(window, int(i));
      return;
    }
  }
  notFound = true;
}

// A name that is not found leaves the current selection alone and is not reported.
void NInputHandler::SelectJoystickByName(SDL_Window* window, const char* name) {
  if (!name || !*name) return;
  for (unsigned i = 0; i < joysticks.size(); ++i) {
    if (SameText(joysticks[i].name, name)) {
      CreateAvailableEnumedJoystick(window, int(i));
      return;
    }
  }
}

void NInputHandler::UnassignJoystick() {
  selectedIndex = -1;
  controllerSlot = -1;
  CloseDevices();
}

NHashedString NInputHandler::GetSelectedJoystickName() const {
  if (selectedIndex < 0 || unsigned(selectedIndex) >= joysticks.size()) return gEmptyStr;
  return joysticks[unsigned(selectedIndex)].name;
}

// Without a selection this returns gNullStr, where the name getter returns gEmptyStr.
NHashedString NInputHandler::GetSelectedJoystickGUID() const {
  if (selectedIndex < 0 || unsigned(selectedIndex) >= joysticks.size()) return gNullStr;
  return joysticks[unsigned(selectedIndex)].id;
}
