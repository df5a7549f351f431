#pragma once
// SDL's disk audio driver for tests that listen to what the program plays,
// and the sums they make of the captured samples.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace trov_test {

// Points SDL's audio at a file of raw 16-bit stereo samples and opens the
// audio subsystem. fast: a millisecond per block instead of the block's own
// time, for tests that need no real-time pacing. False when SDL refuses.
inline bool OpenDiskAudio(const std::string& capture, bool fast) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  if (fast) setenv("SDL_DISKAUDIODELAY", "1", 1);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// One channel of little-endian 16-bit samples: the sample at `from`, then
// one every `stride` bytes (4 for the left or right of stereo, 2 for mono).
template <class T = int16_t>
std::vector<T> Channel16(const std::vector<uint8_t>& bytes, size_t from, size_t stride) {
  std::vector<T> out;
  for (size_t at = from; at + 2 <= bytes.size(); at += stride)
    out.push_back(T(int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8))));
  return out;
}

inline double Peak(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  return peak;
}

inline double Energy(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return sum;
}

}  // namespace trov_test
