#include "tests/e2e/TuneSpectra.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace e2e {

namespace {

// In-place radix-2 transform of a power-of-two length.
void Transform(std::vector<std::complex<float>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const float angle = -2.0f * std::numbers::pi_v<float> / float(len);
    const std::complex<float> turn(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<float> w(1.0f, 0.0f);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<float> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= turn;
      }
    }
  }
}

// A window whose loudest sample stays under this is silence (the mixer's
// own floor and a reverb's last tail).
constexpr int kQuiet = 64;

}  // namespace

TuneSpectra::TuneSpectra(const std::vector<int16_t>& samples) {
  if (samples.size() < kWindow) return;
  count_ = (samples.size() - kWindow) / kHop + 1;
  spectra_.assign(count_ * kBins, 0.0f);
  silent_.assign(count_, true);
  std::vector<float> window(kWindow);
  for (size_t i = 0; i < kWindow; ++i)
    window[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(kWindow));
  std::vector<std::complex<float>> buffer(kWindow);
  for (size_t f = 0; f < count_; ++f) {
    const int16_t* s = samples.data() + f * kHop;
    int loudest = 0;
    for (size_t i = 0; i < kWindow; ++i) loudest = std::max(loudest, std::abs(int(s[i])));
    if (loudest < kQuiet) continue;
    for (size_t i = 0; i < kWindow; ++i) buffer[i] = {float(s[i]) * window[i], 0.0f};
    Transform(buffer);
    float* out = &spectra_[f * kBins];
    double length = 0;
    for (size_t b = 0; b < kBins; ++b) {
      // Power: a chip tune's notes are narrow lines far above the rest, and
      // squaring lets them, not the floor between them, decide the likeness.
      out[b] = std::norm(buffer[kLowBin + b]);
      length += double(out[b]) * out[b];
    }
    if (length <= 0) continue;
    const float scale = float(1.0 / std::sqrt(length));
    for (size_t b = 0; b < kBins; ++b) out[b] *= scale;
    silent_[f] = false;
  }
}

double TuneSpectra::Likeness(size_t at, const TuneSpectra& render, size_t from) const {
  const float* a = &spectra_[at * kBins];
  const float* b = &render.spectra_[from * kBins];
  float sum = 0;
  for (size_t i = 0; i < kBins; ++i) sum += a[i] * b[i];
  return sum;
}

TuneSpectra::Match TuneSpectra::Find(const TuneSpectra& render, size_t first, size_t last, size_t from,
                                     size_t length) const {
  Match best;
  if (length == 0 || render.count_ < length) return best;
  last = std::min(last, count_);
  // Every third spectrum of the stretch: neighbours overlap by three quarters.
  constexpr size_t kStride = 3;
  // Render starts two spectra apart still meet every offset between the two.
  const bool any = from == kAnyStart;
  const size_t fromFirst = any ? 0 : from, fromLast = any ? render.count_ - length : from;
  if (fromLast + length > render.count_) return best;
  for (size_t r = fromFirst; r <= fromLast; r += 2) {
    size_t counted = 0;
    for (size_t i = 0; i < length; i += kStride) counted += !render.silent_[r + i];
    if (counted == 0) continue;
    for (size_t c = first; c + length <= last; ++c) {
      double sum = 0;
      for (size_t i = 0; i < length; i += kStride)
        if (!render.silent_[r + i] && !silent_[c + i]) sum += Likeness(c + i, render, r + i);
      const double likeness = sum / double(counted);
      if (likeness > best.likeness) best = {likeness, c, r};
    }
  }
  return best;
}

}  // namespace e2e
