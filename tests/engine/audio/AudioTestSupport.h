#pragma once
// What the audio tests set up alike: a data folder of their own for wave
// files, buffers filled with known samples, direct calls of the mixer, and a
// device that only records what the manager asks of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/NAudioDevice.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tools/sfxgen/SfxGen.h"

namespace audio_test {

using trov_test::Bytes;

// Bytes of 16-bit little-endian samples.
inline Bytes Samples16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) trov_test::PutU16(b, uint16_t(s));
  return b;
}

// A listed buffer of the given format holding the bytes.
inline VELMAudioBuffer* MakeBuffer(int channels, int bits, int rate, const Bytes& bytes) {
  const int32_t format[3] = {channels, bits, rate};
  VELMAudioBufferDesc desc;
  desc.Size = uint32_t(bytes.size());
  desc.Format = format;
  VELMAudioBuffer* b = VELMAudioBuffer::CreateFromDesc(desc);
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), b->Data);
  return b;
}

// One device callback of the given frames, as signed 16-bit samples (left, right, ...).
inline std::vector<int16_t> Mix(uint32_t frames = VELMAudioMixer::kFramesPerCallback) {
  std::vector<unsigned char> out(frames * 4, 0xAB);
  VELMAudioMixer::MixerFunc(nullptr, out.data(), int(out.size()));
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(uint16_t(out[2 * i] | out[2 * i + 1] << 8));
  return samples;
}

// Left-channel samples of n device callbacks of the given frame counts, the
// test standing in for the device thread.
inline void MixInto(std::vector<int16_t>& captured, uint32_t frames) {
  const std::vector<int16_t> out = Mix(frames);
  for (size_t i = 0; i < out.size(); i += 2) captured.push_back(out[i]);
}

// 16-bit mono samples that never repeat within 65521, so a seam or a slip
// shows: sample i of a test sound.
inline int16_t Distinct(size_t i) { return int16_t(int32_t((i * 7919u) % 65521u) - 32760); }
inline std::vector<int16_t> DistinctSamples(size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = Distinct(i);
  return v;
}

// The test standing in for the music thread and the device: a pass of the
// music thread, then a device callback of 1 to 1024 frames (a fixed-seed
// sequence), keeping the left channel.
struct StreamDriver {
  void Pass();
  void Mix() {
    lastFrames = frames(random);
    MixInto(captured, lastFrames);
  }
  void Step() {
    Pass();
    Mix();
  }
  std::vector<int16_t> captured;
  uint32_t lastFrames = 0;
  std::mt19937 random{20240601};
  std::uniform_int_distribution<uint32_t> frames{1, 1024};
};

// What the manager asked of the device.
struct DeviceLog {
  int opens = 0;
  SDL_AudioSpec wanted{};
  bool lockMadeBeforeOpen = false;
  std::vector<std::pair<uint32_t, int>> pauses;
  std::vector<uint32_t> closes;
  uint32_t idToGive = 7;
};
inline DeviceLog gDevice;

// A device that opens as gDevice.idToGive (0: cannot open) and records calls.
inline void UseRecordingDevice(uint32_t id = 7) {
  gDevice = DeviceLog();
  gDevice.idToGive = id;
  NAudioDevice::Open = [](const SDL_AudioSpec& wanted) -> uint32_t {
    ++gDevice.opens;
    gDevice.wanted = wanted;
    gDevice.lockMadeBeforeOpen = VELMAudioMixer::hMixerMutex != nullptr;
    return gDevice.idToGive;
  };
  NAudioDevice::Pause = [](uint32_t id, int on) { gDevice.pauses.push_back({id, on}); };
  NAudioDevice::Close = [](uint32_t id) { gDevice.closes.push_back(id); };
}

// A folder of wave files the stream manager searches, and a clean audio
// state around each test: every buffer released by the end.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseRecordingDevice();
    NAudioMgr::MusicThread = NMusicThreadHooks();
    VELMAudioMixer().Init();
    NStreamMgr::GetInstance()->AddSourceFolder(folder.root().c_str());
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    NAudioMgr::MusicThread = NMusicThreadHooks();
    NStreamMgr::DestroyInstance();
    NAudioDevice::Reset();
    EXPECT_EQ(VELMAudioMixer::ActiveBuffers.size(), 0u) << "buffers outlived their sounds";
    const NUtilVector<VELMAudioBuffer*> left = VELMAudioMixer::ActiveBuffers;
    for (VELMAudioBuffer* b : left) VELMAudioBuffer::Release(b);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder.root() + "/" + name;
    EXPECT_TRUE(trov_test::WriteFileBytes(path, bytes)) << path;
    return path;
  }
  // A canonical wave of the given format and data bytes.
  static Bytes Wave(int channels, int bits, int rate, const Bytes& data) {
    return sfxgen::EncodeWave(channels, bits, rate, data.data(), data.size());
  }
  // Data bytes 0, 1, 2, ... 255, 0, 1, ...
  static Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i);
    return b;
  }

  trov_test::TempUserFolder folder;
};

inline void StreamDriver::Pass() { NStreamingAudioMgr::MsT_ServiceStreams(); }

}  // namespace audio_test
