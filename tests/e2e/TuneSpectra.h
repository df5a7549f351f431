#pragma once
// Hearing a tune in what the game played: the capture and an offline render
// of the tune are cut into short power spectra (4096 samples, a Hann
// window), and a stretch of the render is held against every place in a
// part of the capture by the mean likeness (cosine) of their spectra.
// Spectra do not care where a note's wave stands, how loud the music is
// turned, nor about a sound effect over a few of them, and a chip tune's
// notes are narrow lines: the tune itself comes out near 1, another tune
// of the game near 0.5 to 0.65, silence at 0.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace e2e {

class TuneSpectra {
 public:
  static constexpr size_t kWindow = 4096;
  // 1024 samples, 23 ms at 44.1 kHz: the render's and the capture's spectra
  // then stand at most half of that apart.
  static constexpr size_t kHop = 1024;

  explicit TuneSpectra(const std::vector<int16_t>& samples);

  size_t Count() const { return count_; }
  // Which spectrum a sample falls in (the first whose window starts there or after).
  static size_t At(size_t sample) { return (sample + kHop - 1) / kHop; }

  struct Match {
    double likeness = 0;  // mean cosine, 0..1
    size_t at = 0;        // the capture's spectrum where the stretch starts
    size_t from = 0;      // the render's spectrum it starts from
  };
  // The best place in [first, last) of this capture for the render's
  // spectra [from, from + length), or, with from kAnyStart, for any stretch
  // of that length of the render (a looping tune heard from anywhere in
  // it). Spectra of silence in the render are left out of the mean.
  Match Find(const TuneSpectra& render, size_t first, size_t last, size_t from, size_t length) const;
  static constexpr size_t kAnyStart = ~size_t(0);

 private:
  static constexpr size_t kLowBin = 5;     // 54 Hz
  static constexpr size_t kHighBin = 280;  // 3 kHz
  static constexpr size_t kBins = kHighBin - kLowBin;
  double Likeness(size_t at, const TuneSpectra& render, size_t from) const;

  size_t count_ = 0;
  std::vector<float> spectra_;  // count_ x kBins powers, each spectrum of length 1 (or all 0)
  std::vector<bool> silent_;
};

}  // namespace e2e
