#pragma once
// Display modes: every resolution any display reports plus a fixed set of
// common sizes, without repeats and in ascending order, for the video menu to
// step through. Plain functions; the result is kept by the game object.

#include <cstdint>

#include "engine/core/NUtilVector.h"

struct NDispMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 0 for the common sizes
  uint32_t refreshRate = 0;   // Hz; 0 for the common sizes

  bool operator==(const NDispMode& o) const {
    return width == o.width && height == o.height && bitsPerPixel == o.bitsPerPixel &&
           refreshRate == o.refreshRate;
  }
};

struct ScreenResolution {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const ScreenResolution& o) const { return width == o.width && height == o.height; }
};

// The sizes offered whatever the displays report, in the order appended.
constexpr int kNumCommonResolutions = 18;
extern const ScreenResolution kCommonResolutions[kNumCommonResolutions];

// Empties modes, then appends every mode of every display and the common sizes.
void GetAvailableDisplaySettings(NUtilVector<NDispMode>& modes);
// Appends the common sizes (depth and refresh 0).
void AppendCommonDisplaySettings(NUtilVector<NDispMode>& modes);
// Drops every mode equal in all four values to an earlier one; order kept.
void CullAvailableDisplaySettings(NUtilVector<NDispMode>& modes);
// Appends each mode's size, depth and refresh rate, each only when new to its list.
void ParseAvailableDisplaySettings(NUtilVector<NDispMode>& modes, NUtilVector<ScreenResolution>& resolutions,
                                   NUtilVector<unsigned int>& bitDepths,
                                   NUtilVector<unsigned int>& refreshRates);
// Ascending by width, then by height.
void SortAvailableDisplaySettings(NUtilVector<ScreenResolution>& resolutions);
// The start-up road: every display mode and the common sizes, culled, as
// unique sizes appended to resolutions, sorted.
void GetSortedDisplaySettings(NUtilVector<ScreenResolution>& resolutions);
// The same from a mode list already gathered (tests give their own displays).
void GetSortedDisplaySettings(NUtilVector<NDispMode>& modes, NUtilVector<ScreenResolution>& resolutions);
// Keeps the modes matching every non-zero criterion, in their order.
void GetPerfectlyMatchedDisplaySettings(NUtilVector<NDispMode>& modes, unsigned width, unsigned height,
                                        unsigned bitsPerPixel, unsigned refreshRate);
// The first mode (displays' modes, then common sizes) matching the non-zero
// criteria; false and out untouched when none does.
bool GetBestDisplayMode(NDispMode& out, unsigned width, unsigned height, unsigned bitsPerPixel,
                        unsigned refreshRate);
