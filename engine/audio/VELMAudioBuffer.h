#pragma once
// Sample buffers: a block of bytes in one of four integer formats (1 or 2
// channels of signed 8- or 16-bit samples, little-endian, interleaved) with a
// play cursor and a write cursor, volume, pan, a playing and a looping flag.
// Memory sounds fill theirs once; streaming sounds use theirs as a ring that
// the music thread refills behind the cursors. Every buffer made through
// CreateFromDesc or CreateDuplicate sits in the mixer's list until Release,
// and every operation on it runs under the mixer lock.

#include <cstdint>

struct VELMAudioBufferDesc {
  uint32_t Size = 0;                // bytes
  const int32_t* Format = nullptr;  // channels, bits per sample, samples per second
};

class VELMAudioBuffer {
 public:
  enum : uint32_t {
    LockFlag_EntireBuffer = 1,     // the byte count becomes the buffer's size
    LockFlag_FromWriteCursor = 2,  // the offset becomes the write cursor
  };

  // Neither constructor puts the buffer in the mixer's list.
  VELMAudioBuffer() = default;
  explicit VELMAudioBuffer(uint32_t size);
  ~VELMAudioBuffer();
  VELMAudioBuffer(const VELMAudioBuffer&) = delete;
  VELMAudioBuffer& operator=(const VELMAudioBuffer&) = delete;

  // A zeroed buffer of the description's size and format, listed in the mixer.
  static VELMAudioBuffer* CreateFromDesc(const VELMAudioBufferDesc& desc);
  // Its own copy of the source's bytes and format; cursors 0, stopped, volume 1,
  // pan 0, listed in the mixer. Null for a null source.
  static VELMAudioBuffer* CreateDuplicate(VELMAudioBuffer* source);
  // Takes the buffer out of the mixer's list and frees it; null does nothing.
  static void Release(VELMAudioBuffer* buffer);

  void GetCurrentPosition(uint32_t* play, uint32_t* write);
  // Moves both cursors, in any state.
  void SetCurrentPosition(uint32_t position);
  // Hands out the bytes [offset, offset + bytes) as one region, or two when the
  // span wraps past the end. False, with every output nulled, while another
  // lock is outstanding or when the offset lies outside the buffer; a byte
  // count above the size is cut to the size.
  bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* length1, void** region2,
            uint32_t* length2, uint32_t flags);
  // The regions are the buffer's own memory: nothing is copied.
  void Unlock(void* region1, uint32_t length1, void* region2, uint32_t length2);
  // 1 while playing, else 0.
  void GetStatus(uint32_t* status);
  // The cursors do not move: Stop then Play resumes where the buffer stood.
  void Play(bool loop);
  void Stop();
  // Clamped to [0, 1]; anything not above 0 (NaN included) becomes 0.
  void SetVolume(float volume);
  // Clamped to [-1, 1]; anything not above -1 (NaN included) becomes -1.
  void SetPan(float pan);

  // Bytes of one frame as the mixer reads it, 0 for a format it cannot mix.
  uint32_t FrameBytes() const;

  uint32_t Size = 0;
  uint8_t* Data = nullptr;  // owned
  bool bLocked = false;
  float Volume = 1.0f;
  float Pan = 0.0f;
  uint32_t PlayCursor = 0;   // where the block mixed last began
  uint32_t WriteCursor = 0;  // where the next block begins
  bool bPlaying = false;
  bool bLooping = false;
  int32_t Channels = 0;
  int32_t BitsPerSample = 0;
  int32_t SamplesPerSecond = 0;
  // Buffers at other rates than the device's read a fraction of a source frame
  // per output frame: the part of a frame left over at the block's start, and
  // at the next block's.
  double BlockPhase = 0.0;
  double NextPhase = 0.0;
};
