#pragma once
// What the synthesizer tests build alike: tunes of a few rows, the data
// tunes compiled from their texts as the data build does, and a render of
// tunes made in one pass without a ring, to hold a ring's output against.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/NM2Tune.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "tests/support/TestPaths.h"
#include "tools/nm2c/Nm2c.h"

namespace synth_test {

// The game's reverb settings (200, 40, 1.0, 0.2, 5) as a reverb word.
inline constexpr uint32_t kDefaultReverb = 200u << 20 | 40u << 12 | 15u << 8 | 3u << 4 | 5u;
inline uint32_t Word(uint32_t note, uint32_t volume, uint32_t selector, uint32_t kind) {
  return note << 16 | volume << 24 | selector << 28 | kind << 30;
}

// A tune of the given rows of pulse 1 words (the other channels silent).
inline NM2Tune PulseTune(const std::vector<uint32_t>& pulse, bool loop = true, float loopPoint = 0.0f) {
  NM2Tune t;
  t.Rows.clear();
  for (uint32_t w : pulse) {
    const uint32_t words[4] = {w, 0, Word(0, 0, 0, 2), Word(0, 0, 0, 3)};
    t.Rows.push(NM2Datum(words));
  }
  t.bLoop = loop;
  t.LoopPoint = loopPoint;
  return t;
}

inline NM2Tune_Playing Playing(const NM2Tune& tune) {
  NM2Tune_Playing p;
  p.Tune = tune;
  return p;
}

// A data tune compiled from its text, as the data build does.
inline NM2Tune DataTune(const char* file) {
  std::ifstream in(trov_test::SourceDir() + "/data/tunes/Tunes/" + file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nm2c::Tune compiled;
  std::string error;
  EXPECT_TRUE(nm2c::Compile(text, compiled, error)) << error;
  const std::vector<uint8_t> bytes = nm2c::Encode(compiled);
  NM2Tune tune;
  EXPECT_TRUE(tune.ReadFromBytes(bytes.data(), bytes.size(), file));
  return tune;
}

// The samples of tunes rendered in one pass, with no ring: each tune's
// samples over the given chunks (one chunk for the whole), summed, scaled,
// run through the chain the reverb word builds, converted.
inline std::vector<int16_t> OnePass(const std::vector<NM2Tune>& tunes, size_t samples, uint32_t reverbWord,
                             float scale = 1.0f, std::vector<size_t> chunkEnds = {}) {
  // Chunks are rendered whole, as the stream renders them, and the first
  // samples kept.
  const size_t kept = samples;
  if (!chunkEnds.empty() && chunkEnds.back() > samples) samples = chunkEnds.back();
  NStreamingAudio_NMS synth;
  if (reverbWord != ~0u) synth.MsT_PassMsg(reverbWord);
  std::vector<NM2Tune_Playing> playing;
  for (const NM2Tune& t : tunes) playing.push_back(Playing(t));
  if (chunkEnds.empty() || chunkEnds.back() < samples) chunkEnds.push_back(samples);
  std::vector<float> mix(samples, 0.0f);
  size_t from = 0;
  for (size_t end : chunkEnds) {
    end = std::min(end, samples);
    for (NM2Tune_Playing& t : playing)
      for (size_t i = from; i < end; ++i) mix[i] += synth.SynthesizeSample(t) * scale;
    from = end;
  }
  std::vector<int16_t> out;
  for (float v : mix) {
    for (NAudioEffect* e : synth.Effects) e->Apply(v, AES_Committed);
    out.push_back(NStreamingAudio_NMS::ToSample(v));
  }
  out.resize(kept);
  return out;
}

inline uint64_t Hash(const int16_t* samples, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 2; ++b) {
      h ^= uint8_t(uint16_t(samples[i]) >> (8 * b));
      h *= 1099511628211ull;
    }
  }
  return h;
}

}  // namespace synth_test
