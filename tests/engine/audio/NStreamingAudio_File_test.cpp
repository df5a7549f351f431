// Wave and Ogg files played through a ring on the music thread, with the
// test standing in for both the music thread (a pass at a time) and the
// device (callbacks of irregular sizes): looping without a seam, playing a
// one-shot to its end, rewinding, and files that cannot be read.
#include "engine/audio/NStreamingAudio_File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSound.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NWaveFile.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using audio_test::AudioTest;
using audio_test::Distinct;

// A 0.2 s ring of 16-bit mono: 8,820 samples, refilled a quarter at a time.
constexpr uint32_t kRingSamples = 8820;

class FileStream : public AudioTest, public audio_test::StreamDriver {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    m()->StreamLength = 0.2f;
    m()->StreamUpdatePercent = 0.25f;
  }
  static NAudioMgr* m() { return NAudioMgr::GetInstance(); }
  // A streamed mono wave of n distinct samples.
  NStreamingAudio_Wave* LoadWave(size_t samples, const char* name = "Song.wav") {
    Write(name, Wave(1, 16, 44100, audio_test::Samples16(audio_test::DistinctSamples(samples))));
    NAudioInterface* sound = m()->LoadSound(name, NHashedString(name), gNullStr, true);
    return sound ? static_cast<NStreamingAudio_Wave*>(sound->GetStreamingSound()) : nullptr;
  }
};

TEST_F(FileStream, StreamedLoadsAreQueuedForTheMusicThread) {
  Write("Song.ogg", audio_test::Bytes(64, 7));
  Write("Long.wav", Wave(1, 16, 44100, Counting(kRingSamples * 2 + 2)));
  Write("Ring.wav", Wave(1, 16, 44100, Counting(kRingSamples * 2)));
  struct Case {
    const char* path;
    const char* name;
    bool streams;
  };
  const Case kCases[] = {
      {"Long.wav", "Long", true},
      // A wave no longer than the ring is held in memory and plays the same.
      {"Ring.wav", "Ring", false},
      {"Song.ogg", "Ogg", true},
      {nullptr, "PCSpeaker", true},
      {nullptr, "MultiSynth", true},
  };
  unsigned queued = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NAudioInterface* sound = m()->LoadSound(c.path, NHashedString(c.name), gNullStr, true);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetStreamingSound() != nullptr, c.streams);
    if (c.streams) {
      ++queued;
      EXPECT_EQ(NStreamingAudioMgr::StreamingSounds_Added.size(), queued);
      EXPECT_EQ(sound->Asset->bStream, true);
    } else {
      EXPECT_NE(dynamic_cast<NSound*>(sound), nullptr);
      EXPECT_EQ(sound->Asset->BufferLen_Bytes(), kRingSamples * 2);
    }
  }
}

TEST_F(FileStream, ALoopingWaveLongerThanTheRingRepeatsWithoutASeam) {
  const size_t n = kRingSamples * 7 / 2;
  NStreamingAudio_Wave* stream = LoadWave(n);
  ASSERT_NE(stream, nullptr);
  stream->Play(true);
  while (captured.size() < 3 * n + 1000) Step();
  for (size_t k = 0; k < captured.size(); ++k)
    ASSERT_EQ(captured[k], Distinct(k % n)) << "sample " << k << " of the capture, lap " << k / n;
  EXPECT_FALSE(stream->Stopped());
  EXPECT_FALSE(stream->bEndReached);
}

TEST_F(FileStream, AOneShotPlaysAllItsDataThenSilenceAndStopsAtTheNextWrap) {
  // Ends in the middle of a lap, on a lap's end, and a sample after it.
  const size_t kLengths[] = {kRingSamples * 3 / 2, kRingSamples * 2 + 1, kRingSamples * 3, kRingSamples * 11 / 4};
  for (size_t n : kLengths) {
    SCOPED_TRACE(n);
    captured.clear();
    NStreamingAudio_Wave* stream = LoadWave(n, ("Once" + std::to_string(n) + ".wav").c_str());
    ASSERT_NE(stream, nullptr);
    stream->Play(false);
    for (int i = 0; i < 4000 && (captured.empty() || !stream->Stopped()); ++i) Step();
    ASSERT_TRUE(stream->Stopped());
    EXPECT_TRUE(stream->bEndReached);
    ASSERT_GE(captured.size(), n) << "every sample of the file is heard";
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(captured[k], Distinct(k)) << "sample " << k;
    for (size_t k = n; k < captured.size(); ++k) ASSERT_EQ(captured[k], 0) << "silence after the data, " << k;
    // The mixer stopped it at the first wrap of the ring after the data, in
    // the last device callback.
    const size_t wrap = (n + kRingSamples - 1) / kRingSamples * kRingSamples;
    EXPECT_LE(captured.size() - lastFrames, wrap);
    EXPECT_GE(captured.size(), wrap);
    uint32_t play = 1;
    stream->Ring()->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
  }
}

TEST_F(FileStream, StopRewindsAndRefillsWhileTheRingPlaysOn) {
  const size_t n = kRingSamples * 3;
  NStreamingAudio_Wave* stream = LoadWave(n);
  ASSERT_NE(stream, nullptr);
  stream->Play(true);
  while (captured.size() < n + 5000) Step();
  stream->Stop();
  NStreamingAudioMgr::MsT_ServiceStreams();
  uint32_t play = 1, write = 1;
  stream->Ring()->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
  EXPECT_FALSE(stream->Stopped()) << "Stop starts over; Pause is what halts";
  const int16_t* ring = reinterpret_cast<const int16_t*>(stream->Ring()->Data);
  for (size_t k = 0; k < kRingSamples; ++k) ASSERT_EQ(ring[k], Distinct(k)) << "ring sample " << k;

  captured.clear();
  while (captured.size() < n + 100) Step();
  for (size_t k = 0; k < captured.size(); ++k) ASSERT_EQ(captured[k], Distinct(k % n)) << "sample " << k;
}

TEST_F(FileStream, AWaveWhoseFileCannotBeReadOnEndsAndFallsSilent) {
  NStreamingAudio_Wave* stream = LoadWave(kRingSamples * 3);
  ASSERT_NE(stream, nullptr);
  // As if the file vanished between loading and streaming.
  std::fclose(stream->File);
  stream->File = nullptr;
  stream->Play(true);
  trov_test::LoggedOutput log;
  for (int i = 0; i < 4000 && (captured.empty() || !stream->Stopped()); ++i) Step();
  EXPECT_EQ(log.Lines("cannot be read on; it stays silent"), 1);
  EXPECT_TRUE(stream->bEndReached);
  EXPECT_TRUE(stream->Stopped()) << "even a looping stream ends";
  // The ring the asset filled plays out; nothing after it.
  ASSERT_GE(captured.size(), kRingSamples);
  for (size_t k = 0; k < kRingSamples; ++k) ASSERT_EQ(captured[k], Distinct(k));
  for (size_t k = kRingSamples; k < captured.size(); ++k) ASSERT_EQ(captured[k], 0) << "sample " << k;
}

// An Ogg asset taken through the load sequence with a ring of its own (the
// real one has no format and so no ring) to watch the stream's machinery.
class OggStream : public FileStream {
 protected:
  NStreamingAudio_Ogg* Load() {
    Write("Song.ogg", audio_test::Bytes(64, 7));
    auto* asset = new NOggVorbisFile;
    EXPECT_TRUE(asset->InitFromFile("Song.ogg"));
    asset->Format[0] = 1;
    asset->Format[1] = 16;
    asset->Format[2] = 44100;
    asset->PostInit(true);
    asset->Buffer = VELMAudioBuffer::CreateFromDesc(asset->Desc);
    void* r1 = nullptr;
    void* r2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    asset->InitBuffer(r1, l1, r2, l2);
    asset->PreFillBuffer(r1, l1, r2, l2);
    asset->PostInitBuffer(r1, l1, r2, l2);
    owner.reset(asset->GetAudioInterface());
    return static_cast<NStreamingAudio_Ogg*>(owner.get());
  }
  void TearDown() override {
    if (owner) NStreamingAudioMgr::MnT_DeleteSound(owner.release()->GetStreamingSound());
    FileStream::TearDown();
  }
  std::unique_ptr<NAudioInterface> owner;
};

TEST_F(OggStream, AOneShotReportsItsEndAtTheFirstRefillPlaysOutAndRewinds) {
  NStreamingAudio_Ogg* stream = Load();
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(stream->File, nullptr);
  stream->Play(false);
  int refills = 0;
  bool endAtFirstRefill = false;
  for (int i = 0; i < 4000 && (captured.empty() || !stream->Stopped()); ++i) {
    const uint32_t before = stream->LastPlayPos;
    Step();
    if (stream->LastPlayPos != before && refills++ == 0) endAtFirstRefill = stream->bEndReached;
  }
  EXPECT_TRUE(endAtFirstRefill);
  ASSERT_TRUE(stream->Stopped());
  for (int16_t s : captured) ASSERT_EQ(s, 0);
  EXPECT_GE(captured.size(), kRingSamples) << "played out to a wrap";
  // Stopped at the end with both cursors back at 0: the next pass rewinds it,
  // ready to play again.
  stream->Ring()->SetCurrentPosition(0);
  NStreamingAudioMgr::MsT_ServiceStreams();
  EXPECT_FALSE(stream->bEndReached);
}

TEST_F(OggStream, ALoopingStreamGetsSilenceAndNeverEnds) {
  NStreamingAudio_Ogg* stream = Load();
  ASSERT_NE(stream, nullptr);
  char bytes[16];
  std::memset(bytes, 1, sizeof(bytes));
  EXPECT_FALSE(static_cast<NOggVorbisFile*>(stream->Asset)->FillBuffer(bytes, sizeof(bytes), false));
  for (char b : bytes) EXPECT_EQ(b, 0);
  stream->Play(true);
  while (captured.size() < kRingSamples * 5) Step();
  EXPECT_FALSE(stream->Stopped());
  EXPECT_FALSE(stream->bEndReached);
  for (int16_t s : captured) ASSERT_EQ(s, 0);
}

}  // namespace
