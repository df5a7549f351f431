/*
 * Builds lists of display modes for choosing a resolution. Modes reported by SDL come first and a
 * fixed table of common sizes follows, so the list is never empty even without video. From there
 * one path removes duplicates and reduces the modes to sorted resolutions, while the other filters
 * them by a request and takes the first that is left. The steps edit the caller's vectors in
 * place, so their order matters.
 */
#include "engine/app/NScreenRes.h"

#include <SDL2/SDL.h>

const ScreenResolution kCommonResolutions[kNumCommonResolutions] = {
    {1920, 1080}, {1366, 768}, {1680, 1050}, {1280, 1024}, {1440, 900},  {1024, 768},
    {1600, 900},  {1280, 800}, {1920, 1200}, {800, 600},   {1280, 720},  {1360, 768},
    {640, 480},   {1280, 768}, {1024, 600},  {1280, 960},  {1600, 1200}, {1152, 864},
};

// Only width and height are set here; depth and refresh rate keep the values a new NDispMode
// starts with.
void AppendCommonDisplaySettings(NUtilVector<NDispMode>& modes) {
  for (const ScreenResolution& r : kCommonResolutions) {
    NDispMode mode;
    mode.width = r.width;
    mode.height = r.height;
    modes.push(mode);
  }
}

void GetAvailableDisplaySettings(NUtilVector<NDispMode>& modes) {
  // SDL reports errors as negative counts, here and for the modes below, and the loops then simply
  // run zero times.
  modes.clear();
  // Without SDL's video there are no displays; the common sizes remain.
  const int displays = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
  for (int d = 0; d < displays; ++d) {
    const int count = SDL_GetNumDisplayModes(d);
    for (int m = 0; m < count; ++m) {
      SDL_DisplayMode sdl;
      if (SDL_GetDisplayMode(d, m, &sdl) != 0) continue;
      NDispMode mode;
      mode.width = uint32_t(sdl.w);
      mode.height = uint32_t(sdl.h);
      mode.bitsPerPixel = SDL_BITSPERPIXEL(sdl.format);
      mode.refreshRate = uint32_t(sdl.refresh_rate);
      modes.push(mode);
    }
  }
  AppendCommonDisplaySettings(modes);
}

// The first of equal entries stays, so SDL's modes win over equal table entries: A, B, A becomes
// A, B.
void CullAvailableDisplaySettings(NUtilVector<NDispMode>& modes) {
  for (unsigned i = 0; i < modes.size(); ++i) {
    for (unsigned j = i + 1; j < modes.size();) {
      // After an erase another entry sits at index j, so j must not advance or that entry would go
      // unchecked.
      if (modes[j] == modes[i])
        modes.erase(j);
      else
        ++j;
    }
  }
}

namespace {
template <typename T>
void PushUnique(NUtilVector<T>& list, const T& value) {
  if (list.find(value) < 0) list.push(value);
}
}  // namespace

// Adds to the three lists without clearing them, so values already there are kept and not added
// twice.
void ParseAvailableDisplaySettings(NUtilVector<NDispMode>& modes, NUtilVector<ScreenResolution>& resolutions,
                                   NUtilVector<unsigned int>& bitDepths,
                                   NUtilVector<unsigned int>& refreshRates) {
  for (const NDispMode& mode : modes) {
    ScreenResolution r;
    r.width = mode.width;
    r.height = mode.height;
    PushUnique(resolutions, r);
    PushUnique(bitDepths, static_cast<unsigned int>(mode.bitsPerPixel));
    PushUnique(refreshRates, static_cast<unsigned int>(mode.refreshRate));
  }
}

// Orders by width, then height: 1280x1024, 1024x768, 1280x720 becomes 1024x768, 1280x720,
// 1280x1024.
void SortAvailableDisplaySettings(NUtilVector<ScreenResolution>& resolutions) {
  for (unsigned i = 0; i < resolutions.size(); ++i) {
    for (unsigned j = i + 1; j < resolutions.size(); ++j) {
      // Both entries are copied because the swap overwrites their slots.
      const ScreenResolution a = resolutions[i];
      const ScreenResolution b = resolutions[j];
      if (b.width < a.width || (b.width == a.width && b.height < a.height)) {
        resolutions[i] = b;
        resolutions[j] = a;
      }
    }
  }
}

// The caller's modes lose their duplicates as a side effect, and the depths and rates collected on
// the way are discarded.
void GetSortedDisplaySettings(NUtilVector<NDispMode>& modes, NUtilVector<ScreenResolution>& resolutions) {
  CullAvailableDisplaySettings(modes);
  NUtilVector<unsigned int> depths;
  NUtilVector<unsigned int> rates;
  ParseAvailableDisplaySettings(modes, resolutions, depths, rates);
  SortAvailableDisplaySettings(resolutions);
}

void GetSortedDisplaySettings(NUtilVector<ScreenResolution>& resolutions) {
  NUtilVector<NDispMode> modes;
  GetAvailableDisplaySettings(modes);
  GetSortedDisplaySettings(modes, resolutions);
}

namespace {
// Zero means any value: 1920, 1080, 0, 60 accepts each depth at that size and rate, and four zeros
// accept every mode.
bool Matches(const NDispMode& m, unsigned width, unsigned height, unsigned bits, unsigned rate) {
  return (width == 0 || m.width == width) && (height == 0 || m.height == height) &&
         (bits == 0 || m.bitsPerPixel == bits) && (rate == 0 || m.refreshRate == rate);
}
}  // namespace

void GetPerfectlyMatchedDisplaySettings(NUtilVector<NDispMode>& modes, unsigned width, unsigned height,
                                        unsigned bitsPerPixel, unsigned refreshRate) {
  for (unsigned i = 0; i < modes.size();) {
    if (Matches(modes[i], width, height, bitsPerPixel, refreshRate))
      ++i;
    else
      modes.erase(i);
  }
}

// Takes the first match in list order, with no ranking by depth or rate, so a field left at 0 is
// settled by the order SDL reports. When nothing matches, out is left unchanged.
bool GetBestDisplayMode(NDispMode& out, unsigned width, unsigned height, unsigned bitsPerPixel,
                        unsigned refreshRate) {
  NUtilVector<NDispMode> modes;
  GetAvailableDisplaySettings(modes);
  CullAvailableDisplaySettings(modes);
  GetPerfectlyMatchedDisplaySettings(modes, width, height, bitsPerPixel, refreshRate);
  if (modes.empty()) return false;
  out = modes[0];
  return true;
}
