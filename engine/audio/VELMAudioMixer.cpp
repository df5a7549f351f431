#include "engine/audio/VELMAudioMixer.h"

#include <cstring>

#include "engine/audio/VELMAudioBuffer.h"

SDL_mutex* VELMAudioMixer::hMixerMutex = nullptr;
NUtilVector<VELMAudioBuffer*> VELMAudioMixer::ActiveBuffers;

void VELMAudioMixer::Init() {
  if (!hMixerMutex) hMixerMutex = SDL_CreateMutex();
}

namespace {

constexpr uint32_t kChunkFrames = 1024;
// Sums of one chunk of output frames, left and right interleaved. Only the
// device callback touches them, under the mixer lock, so nothing is allocated
// per callback.
double gSums[kChunkFrames * 2];

double RateRatio(const VELMAudioBuffer& b) {
  return b.SamplesPerSecond > 0 ? double(b.SamplesPerSecond) / double(VELMAudioMixer::kOutputRate) : 1.0;
}

// Source frame read for output frame f of the block.
inline uint64_t SourceIndex(uint32_t f, double ratio, double phase) {
  return ratio == 1.0 ? uint64_t(f) : uint64_t(phase + double(f) * ratio);
}

// Moves the cursors to the block about to be mixed. The write cursor ends a
// block's worth of the frames this block consumes past the play cursor.
void StartBlock(VELMAudioBuffer& b, uint32_t frames) {
  uint32_t p = b.WriteCursor;
  if (p < b.PlayCursor && !b.bLooping) {
    // Wrapped past its end.
    b.bPlaying = false;
    p = 0;
  }
  b.PlayCursor = p;

  const double ratio = RateRatio(b);
  uint64_t consumed = frames;
  if (ratio == 1.0) {
    b.BlockPhase = b.NextPhase = 0.0;
  } else {
    // A buffer at another rate advances by the source frames it reads, the
    // fraction carried to the next block so its pitch does not drift.
    b.BlockPhase = b.NextPhase;
    const double end = b.BlockPhase + double(frames) * ratio;
    consumed = uint64_t(end);
    b.NextPhase = end - double(consumed);
  }
  // One output frame is 4 bytes of 16-bit stereo: half that for mono, half
  // again for 8-bit samples.
  uint64_t frameBytes = b.Channels == 1 ? 2 : 4;
  if (b.BitsPerSample == 8) frameBytes /= 2;
  const uint64_t advance = consumed * frameBytes;
  if (advance < b.Size) b.WriteCursor = uint32_t((p + advance) % b.Size);
  else b.WriteCursor = p ? p : b.Size;
}

inline int32_t Sample16(const uint8_t* at) { return int16_t(uint16_t(at[0]) | uint16_t(at[1]) << 8); }
inline int32_t Sample8(const uint8_t* at) { return int32_t(int8_t(at[0])) * 256; }

// Adds the buffer's frames for output frames [first, first + count) of the
// block into sums. A one-shot buffer that runs out stops with its play cursor
// at 0 and is silent from there on.
template <int Channels, int Bits>
void MixFrames(VELMAudioBuffer& b, uint32_t first, uint32_t count, double* sums) {
  constexpr uint64_t frameBytes = uint64_t(Channels) * (Bits / 8);
  const uint8_t* data = b.Data;
  const uint64_t size = b.Size;
  const uint64_t start = b.PlayCursor;
  const double ratio = RateRatio(b);
  const double phase = b.BlockPhase;
  const double volume = b.Volume;
  const double pan = b.Pan;
  // Only the far side is attenuated: a fully panned buffer plays at full
  // volume on its own side.
  const double leftGain = pan > 0 ? 1.0 - pan : 1.0;
  const double rightGain = pan < 0 ? 1.0 + pan : 1.0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t position = start + SourceIndex(first + i, ratio, phase) * frameBytes;
    if (position >= size) {
      if (!b.bLooping) {
        b.PlayCursor = 0;
        b.bPlaying = false;
        return;
      }
      if (size == 0) return;  // nothing to loop over: silent
      position %= size;
    }
    // A frame cut by the end of the data is not read.
    if (position + frameBytes > size) continue;
    const uint8_t* at = data + position;
    double left, right;
    if constexpr (Bits == 16) {
      left = Sample16(at);
      right = Channels == 2 ? Sample16(at + 2) : left;
    } else {
      left = Sample8(at);
      right = Channels == 2 ? Sample8(at + 1) : left;
    }
    sums[2 * i] += left * volume * leftGain;
    sums[2 * i + 1] += right * volume * rightGain;
  }
}

// A format the mixer cannot read plays as silence but still runs out.
void MixSilence(VELMAudioBuffer& b, uint32_t first, uint32_t count) {
  if (b.bLooping) return;
  const uint64_t frameBytes =
      uint64_t(b.Channels > 0 ? b.Channels : 0) * uint64_t(b.BitsPerSample > 0 ? b.BitsPerSample / 8 : 0);
  const double ratio = RateRatio(b);
  const uint64_t last = SourceIndex(first + count - 1, ratio, b.BlockPhase);
  if (uint64_t(b.PlayCursor) + last * frameBytes >= b.Size) {
    b.PlayCursor = 0;
    b.bPlaying = false;
  }
}

void MixBuffer(VELMAudioBuffer& b, uint32_t first, uint32_t count, double* sums) {
  const int format = b.Channels * 100 + b.BitsPerSample;
  switch (format) {
    case 116:
      return MixFrames<1, 16>(b, first, count, sums);
    case 216:
      return MixFrames<2, 16>(b, first, count, sums);
    case 108:
      return MixFrames<1, 8>(b, first, count, sums);
    case 208:
      return MixFrames<2, 8>(b, first, count, sums);
    default:
      return MixSilence(b, first, count);
  }
}

inline void PutSample(unsigned char* out, double sum) {
  int16_t v;
  if (sum <= -32768.0) v = -32768;
  else if (sum >= 32767.0) v = 32767;
  else v = int16_t(sum);  // toward zero
  out[0] = uint8_t(uint16_t(v));
  out[1] = uint8_t(uint16_t(v) >> 8);
}

}  // namespace

void VELMAudioMixer::MixerFunc(void*, unsigned char* stream, int length) {
  if (!stream || length <= 0) return;
  std::memset(stream, 0, size_t(length));
  SDL_mutex* mutex = hMixerMutex;
  if (!mutex) return;  // no lock yet, so no buffers either
  SDL_LockMutex(mutex);

  const uint32_t frames = uint32_t(length) >> 2;
  for (VELMAudioBuffer* b : ActiveBuffers)
    if (b->bPlaying) StartBlock(*b, frames);

  for (uint32_t first = 0; first < frames; first += kChunkFrames) {
    const uint32_t count = frames - first < kChunkFrames ? frames - first : kChunkFrames;
    std::memset(gSums, 0, sizeof(double) * 2 * count);
    for (VELMAudioBuffer* b : ActiveBuffers)
      if (b->bPlaying) MixBuffer(*b, first, count, gSums);
    unsigned char* out = stream + size_t(first) * 4;
    for (uint32_t i = 0; i < 2 * count; ++i) PutSample(out + 2 * i, gSums[i]);
  }

  SDL_UnlockMutex(mutex);
}
