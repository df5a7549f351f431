// The device callback called directly: which source bytes reach which output
// frame, how the cursors move, and when one-shot buffers stop.
#include "engine/audio/VELMAudioMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/audio/VELMAudioBuffer.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeBuffer;
using audio_test::Mix;
using audio_test::Samples16;

// Mix() runs the callback once and returns interleaved stereo, left samples at even indexes.
// Without an argument the block is 1024 frames, which is 4096 bytes of 16-bit stereo.
class Mixer : public AudioTest {};

// Stereo frames whose left sample is the frame number and right its negative.
std::vector<int16_t> NumberedStereo(int frames) {
  // Since every frame has its own value, an output sample tells which source frame it came from.
  // This holds while the frame number fits in an int16_t.
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(int16_t(i));
    s.push_back(int16_t(-i));
  }
  return s;
}

// The mono counterpart: each sample is its own index, and the mixer puts it on both sides.
std::vector<int16_t> Numbered(int count) {
  std::vector<int16_t> s;
  for (int i = 0; i < count; ++i) s.push_back(int16_t(i));
  return s;
}

TEST_F(Mixer, OneShotPlaysAcrossTwoCallbacksThenStopsAtItsEnd) {
  // 6000 bytes of 16-bit stereo: 1500 frames.
  VELMAudioBuffer* b = MakeBuffer(2, 16, 44100, Samples16(NumberedStereo(1500)));
  b->Play(false);

  const std::vector<int16_t> first = Mix();
  for (int f = 0; f < 1024; ++f) {
    ASSERT_EQ(first[2 * f], f) << f;
    ASSERT_EQ(first[2 * f + 1], -f) << f;
  }
  // 99 is neither expected value, so both cursors must really have been written.
  uint32_t play = 99, write = 99;
  b->GetCurrentPosition(&play, &write);
  // The play cursor stands at the start of the block just mixed and the write cursor at its end,
  // one block of 4096 bytes further on.
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 4096u);

  // The second block starts at byte 4096 (frame 1024); byte 6000 is frame 476 of it.
  const std::vector<int16_t> second = Mix();
  for (int f = 0; f < 1024; ++f) {
    // 1500 frames less the 1024 already played leave 476. The rest of the block must be silence
    // and not the start of the buffer again.
    const int expected = f < 476 ? 1024 + f : 0;
    ASSERT_EQ(second[2 * f], expected) << f;
    ASSERT_EQ(second[2 * f + 1], -expected) << f;
  }
  uint32_t status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&play, &write);
  // Reaching the end also puts the play cursor back to 0.
  EXPECT_EQ(play, 0u);
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, LoopingBufferShorterThanABlockRepeatsWithinIt) {
  // 50 mono frames (100 bytes).
  VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, Samples16(Numbered(50)));
  b->Play(true);
  for (int callback = 0; callback < 2; ++callback) {
    SCOPED_TRACE(callback);
    const std::vector<int16_t> out = Mix();
    for (int f = 0; f < 1024; ++f) {
      // Frame 49 is followed by frame 0 within the same block: output frame 120, for instance,
      // carries source frame 20. Both callbacks are expected to begin at frame 0.
      ASSERT_EQ(out[2 * f], f % 50) << f;
      ASSERT_EQ(out[2 * f + 1], f % 50) << f;
    }
    // A block longer than the buffer leaves the write cursor at the play
    // cursor, or at the size while the play cursor is 0.
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, play == 0 ? 100u : play);
  }
  uint32_t status = 0;
  b->GetStatus(&status);
  // A looping buffer does not stop by itself, however often its end is passed.
  EXPECT_EQ(status, 1u);
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, HalfRateBufferReadsEachFrameTwiceAndContinuesWhereItLeftOff) {
  VELMAudioBuffer* b = MakeBuffer(1, 16, 22050, Samples16(Numbered(4000)));
  b->Play(false);
  for (int callback = 0; callback < 3; ++callback) {
    SCOPED_TRACE(callback);
    const std::vector<int16_t> out = Mix();
    // At half the output rate a block of 1024 frames uses 512 source frames, so the third callback
    // starts at frame 1024. The three together use 1536 of the 4000 frames, well short of the end.
    for (int f = 0; f < 1024; ++f) ASSERT_EQ(out[2 * f], callback * 512 + f / 2) << f;
  }
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, OtherRatesAdvanceByTheFramesTheyRead) {
  // 32,000 Hz reads 1024 x 320/441 = 743.04 source frames per block; the
  // fraction carries, so the cursor after n blocks is at floor(n x 743.04).
  VELMAudioBuffer* b = MakeBuffer(1, 16, 32000, Samples16(Numbered(20000)));
  b->Play(false);
  const uint32_t expectedFrames[] = {743, 1486, 2229, 2972};
  for (uint32_t frames : expectedFrames) {
    Mix();
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    // A mono 16-bit frame is 2 bytes, so 743 frames put the write cursor at byte 1486.
    EXPECT_EQ(write, frames * 2) << frames;
  }
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, VolumePanAndClampingShapeTheSums) {
  struct Case {
    const char* what;
    std::vector<int16_t> first;  // mono 16-bit samples of each buffer (one frame)
    // Left empty, no second buffer is made and the first plays alone.
    std::vector<int16_t> second;
    float volume;
    float pan;
    int16_t left, right;
  };
  // Pan lowers only the side it moves away from, by its own size: -0.25 leaves the right at 32767
  // x 0.75 = 24575.25, cut to 24575. Sums are limited after adding: 30000 + 30000 gives 32767
  // instead of wrapping to a negative value.
  const Case kCases[] = {
      {"full scale, centred", {32767}, {}, 1.0f, 0.0f, 32767, 32767},
      {"pan -0.25 keeps left, right at 0.75", {32767}, {}, 1.0f, -0.25f, 32767, 24575},
      {"pan 0.5 halves left", {20000}, {}, 1.0f, 0.5f, 10000, 20000},
      {"volume 0.5", {-20001}, {}, 0.5f, 0.0f, -10000, -10000},  // truncated toward zero
      {"two buffers clamp high", {30000}, {30000}, 1.0f, 0.0f, 32767, 32767},
      {"two buffers clamp low", {-30000}, {-30000}, 1.0f, 0.0f, -32768, -32768},
      {"volume above 1 is held at 1", {1000}, {}, 7.0f, 0.0f, 1000, 1000},
      {"pan beyond -1 silences the right", {1000}, {}, 1.0f, -3.0f, 1000, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<VELMAudioBuffer*> made;
    for (const auto* samples : {&c.first, &c.second}) {
      if (samples->empty()) continue;
      // 2048 equal samples outlast the 1024-frame block, so the end of the buffer plays no part in
      // the result.
      VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, Samples16(std::vector<int16_t>(2048, (*samples)[0])));
      b->SetVolume(c.volume);
      b->SetPan(c.pan);
      b->Play(true);
      made.push_back(b);
    }
    const std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[0], c.left);
    EXPECT_EQ(out[1], c.right);
    // Index 2046 is the left sample of the last frame, which shows that the gain holds through the
    // whole block.
    EXPECT_EQ(out[2046], c.left);
    // These buffers loop, so any left alive would be added into the next case's output.
    for (VELMAudioBuffer* b : made) VELMAudioBuffer::Release(b);
  }
}

TEST_F(Mixer, EightBitSamplesAreSignedAndScaledTo16Bits) {
  // As signed bytes 0x40 is 64 and 0xC0 is -64. Multiplying by 256 brings them to 16-bit range, so
  // the first left output is 16384 + 256 = 16640.
  VELMAudioBuffer* mono = MakeBuffer(1, 8, 44100, {0x40, 0xC0});  // 64, -64
  VELMAudioBuffer* stereo = MakeBuffer(2, 8, 44100, {0x01, 0xFF, 0x01, 0xFF});  // (1, -1) twice
  mono->Play(false);
  stereo->Play(false);
  const std::vector<int16_t> out = Mix();
  EXPECT_EQ(out[0], 64 * 256 + 256);
  EXPECT_EQ(out[1], 64 * 256 - 256);
  EXPECT_EQ(out[2], -64 * 256 + 256);
  EXPECT_EQ(out[3], -64 * 256 - 256);
  // Both buffers hold two frames, so the third output frame is silent.
  EXPECT_EQ(out[4], 0);
  VELMAudioBuffer::Release(mono);
  VELMAudioBuffer::Release(stereo);
}

TEST_F(Mixer, BuffersThatCannotSoundStaySilentWithoutReadingOutside) {
  struct Case {
    const char* what;
    int channels, bits;
    bool loop;
    audio_test::Bytes bytes;
    // Whether the buffer still counts as playing after one block. The looping ones do although
    // nothing was heard; the one-shots have stopped.
    bool stillPlaying;
  };
  // The 0x7F bytes are far from silence, so any of them reaching the output would fail the check
  // for zeros.
  const Case kCases[] = {
      {"looping, no bytes", 2, 16, true, {}, true},
      {"one-shot, no bytes", 2, 16, false, {}, false},
      {"three channels", 3, 16, false, audio_test::Bytes(600, 0x7F), false},
      {"24-bit", 2, 24, true, audio_test::Bytes(600, 0x7F), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    VELMAudioBuffer* b = MakeBuffer(c.channels, c.bits, 44100, c.bytes);
    b->Play(c.loop);
    const std::vector<int16_t> out = Mix();
    for (int16_t s : out) ASSERT_EQ(s, 0);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status == 1, c.stillPlaying);
    VELMAudioBuffer::Release(b);
  }
}

TEST_F(Mixer, AFrameCutByTheEndOfTheDataIsNotRead) {
  // Six bytes of 16-bit stereo: one whole frame and half of another. The
  // buffer is made larger, then shrunk, so reading the cut frame would read
  // bytes past its size that hold a loud value.
  VELMAudioBuffer* b = MakeBuffer(2, 16, 44100, Samples16({100, -100, 200, 9999}));
  // Now frame 1 has its left sample (200) inside the size and its right one (9999) outside.
  // Neither may be heard, so the left output is 0 as well.
  b->Size = 6;
  b->Play(false);
  const std::vector<int16_t> out = Mix();
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], -100);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  // The size is put back to the 8 bytes the buffer was made with before it is released.
  b->Size = 8;
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, StopAndPlayResumeFromTheKeptCursors) {
  VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, Samples16(Numbered(4000)));
  b->Play(false);
  Mix();
  b->Stop();
  // A stopped buffer adds nothing, and its cursors stay put: playback later goes on at frame 1024,
  // as if this block had not been mixed.
  const std::vector<int16_t> silent = Mix();
  EXPECT_EQ(silent[0], 0);
  b->Play(false);
  const std::vector<int16_t> resumed = Mix();
  EXPECT_EQ(resumed[0], 1024);
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, WithoutTheLockTheOutputIsSilence) {
  SDL_mutex* kept = VELMAudioMixer::hMixerMutex;
  VELMAudioMixer::hMixerMutex = nullptr;
  const std::vector<int16_t> out = Mix(16);
  // The lock is put back at once, before the checks, so that whatever runs next finds it again.
  VELMAudioMixer::hMixerMutex = kept;
  for (int16_t s : out) EXPECT_EQ(s, 0);
}

// ---- Lock ----

struct Regions {
  // Neither the pointers nor the lengths start as null or zero, so a null or zero seen afterwards
  // was written by Lock. The pointer value 1 is only a marker and must not be followed.
  void* r1 = reinterpret_cast<void*>(1);
  void* r2 = reinterpret_cast<void*>(1);
  uint32_t l1 = 77, l2 = 77;
};

TEST_F(Mixer, LockHandsOutOneOrTwoRegions) {
  VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, audio_test::Bytes(100, 0));
  struct Case {
    const char* what;
    uint32_t offset, bytes, flags;
    uint32_t at1, length1;
    // Whether a second region is expected. It begins at the first byte of the buffer, because it
    // is the part that wrapped round.
    bool second;
    uint32_t length2;
  };
  // From offset 90, 20 bytes in a buffer of 100 give 10 up to the end and 10 from the start. A
  // request for 500 is first cut to 100, which from offset 50 makes 50 and 50.
  const Case kCases[] = {
      {"wrapping", 90, 20, 0, 90, 10, true, 10},
      {"inside", 10, 20, 0, 10, 20, false, 0},
      {"whole buffer", 0, 0, VELMAudioBuffer::LockFlag_EntireBuffer, 0, 100, false, 0},
      {"more than the buffer is cut to it", 50, 500, 0, 50, 50, true, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Regions r;
    ASSERT_TRUE(b->Lock(c.offset, c.bytes, &r.r1, &r.l1, &r.r2, &r.l2, c.flags));
    EXPECT_EQ(r.r1, b->Data + c.at1);
    EXPECT_EQ(r.l1, c.length1);
    EXPECT_EQ(r.r2, c.second ? static_cast<void*>(b->Data) : nullptr);
    EXPECT_EQ(r.l2, c.length2);
    // A buffer grants one lock at a time, so each case must give its own back before the next can
    // succeed.
    b->Unlock(r.r1, r.l1, r.r2, r.l2);
  }
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, LockFromTheWriteCursorStartsThere) {
  VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, audio_test::Bytes(100, 0));
  // SetCurrentPosition moves the write cursor too: the lock below asks for offset 0 and still
  // begins at byte 30.
  b->SetCurrentPosition(30);
  Regions r;
  ASSERT_TRUE(b->Lock(0, 10, &r.r1, &r.l1, &r.r2, &r.l2, VELMAudioBuffer::LockFlag_FromWriteCursor));
  EXPECT_EQ(r.r1, b->Data + 30);
  b->Unlock(r.r1, r.l1, r.r2, r.l2);
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, RefusedLocksNullEveryOutput) {
  VELMAudioBuffer* b = MakeBuffer(1, 16, 44100, audio_test::Bytes(100, 0));
  struct Case {
    const char* what;
    bool holdAnother;
    uint32_t offset;
  };
  // Valid offsets run from 0 to 99, so 100, just behind the last byte, is refused like 5000. It is
  // not taken as a wrap to the start.
  const Case kCases[] = {{"while locked", true, 0}, {"offset at the end", false, 100}, {"offset past it", false, 5000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Regions held;
    if (c.holdAnother) {
      ASSERT_TRUE(b->Lock(0, 10, &held.r1, &held.l1, &held.r2, &held.l2, 0));
    }
    Regions r;
    EXPECT_FALSE(b->Lock(c.offset, 10, &r.r1, &r.l1, &r.r2, &r.l2, 0));
    EXPECT_EQ(r.r1, nullptr);
    EXPECT_EQ(r.r2, nullptr);
    EXPECT_EQ(r.l1, 0u);
    EXPECT_EQ(r.l2, 0u);
    b->Unlock(nullptr, 0, nullptr, 0);
  }
  VELMAudioBuffer::Release(b);
}

TEST_F(Mixer, DuplicatesCopyBytesAndFormatButStartFresh) {
  VELMAudioBuffer* source = MakeBuffer(2, 8, 22050, {1, 2, 3, 4});
  // Volume, pan, cursor and play state are all moved off their starting values, so a copy that
  // took any of them over would show it.
  source->SetVolume(0.25f);
  source->SetPan(0.5f);
  source->SetCurrentPosition(2);
  source->Play(true);
  VELMAudioBuffer* copy = VELMAudioBuffer::CreateDuplicate(source);
  ASSERT_NE(copy, nullptr);
  // The copy has memory of its own and stays usable after the source is released.
  EXPECT_NE(copy->Data, source->Data);
  EXPECT_EQ(audio_test::Bytes(copy->Data, copy->Data + copy->Size), (audio_test::Bytes{1, 2, 3, 4}));
  EXPECT_EQ(copy->Channels, 2);
  EXPECT_EQ(copy->BitsPerSample, 8);
  EXPECT_EQ(copy->SamplesPerSecond, 22050);
  EXPECT_EQ(copy->PlayCursor, 0u);
  EXPECT_EQ(copy->WriteCursor, 0u);
  EXPECT_FALSE(copy->bPlaying);
  EXPECT_FALSE(copy->bLooping);
  EXPECT_FLOAT_EQ(copy->Volume, 1.0f);
  EXPECT_FLOAT_EQ(copy->Pan, 0.0f);
  // Creating a buffer also enters it in the mixer's list, behind those already there.
  ASSERT_EQ(VELMAudioMixer::ActiveBuffers.size(), 2u);
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers[1], copy);
  VELMAudioBuffer::Release(source);
  // Releasing the source takes it out of the list, and the copy moves up to index 0.
  EXPECT_EQ(VELMAudioMixer::ActiveBuffers[0], copy);
  VELMAudioBuffer::Release(copy);
  VELMAudioBuffer::Release(nullptr);
}

}  // namespace
