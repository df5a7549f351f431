/*
 * Holds sample memory with its cursors and playback settings, shared between the mixer and the
 * threads that fill it. The two Create functions finish a buffer before listing it in
 * ActiveBuffers, and Release unlists it before freeing it. A writer calls Lock for pointers into
 * the memory, writes through them and calls Unlock. The mixer lock covers each call but not the
 * writing in between; bLocked marks that span and refuses a second Lock.
 */
#include "engine/audio/VELMAudioBuffer.h"

#include <cmath>
#include <cstring>

#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NLogger.h"

VELMAudioBuffer::VELMAudioBuffer(uint32_t size) : Size(size), Data(size ? new uint8_t[size]() : nullptr) {}

VELMAudioBuffer::~VELMAudioBuffer() {
  delete[] Data;
  Data = nullptr;
  Size = 0;
}

VELMAudioBuffer* VELMAudioBuffer::CreateFromDesc(const VELMAudioBufferDesc& desc) {
  VELMAudioBuffer* b = new VELMAudioBuffer(desc.Size);
  // Without a format the fields stay 0, and FrameBytes then reports the buffer as one that cannot
  // be mixed.
  if (desc.Format) {
    b->Channels = desc.Format[0];
    b->BitsPerSample = desc.Format[1];
    b->SamplesPerSecond = desc.Format[2];
  }
  VELMMixerLock lock;
  VELMAudioMixer::ActiveBuffers.push(b);
  return b;
}

VELMAudioBuffer* VELMAudioBuffer::CreateDuplicate(VELMAudioBuffer* source) {
  if (!source) return nullptr;
  VELMAudioBuffer* b = new VELMAudioBuffer;
  // The copy is made before the lock: the mixer only reads the source, and the
  // main thread is the only writer of a memory sound's master buffer.
  b->Size = source->Size;
  if (source->Size) {
    b->Data = new uint8_t[source->Size];
    std::memcpy(b->Data, source->Data, source->Size);
  }
  b->Channels = source->Channels;
  b->BitsPerSample = source->BitsPerSample;
  b->SamplesPerSecond = source->SamplesPerSecond;
  VELMMixerLock lock;
  VELMAudioMixer::ActiveBuffers.push(b);
  return b;
}

void VELMAudioBuffer::Release(VELMAudioBuffer* buffer) {
  if (!buffer) return;
  {
    VELMMixerLock lock;
    // Unlisted under the lock first, so the memory is freed only once the mixer's list no longer
    // leads to it.
    VELMAudioMixer::ActiveBuffers.eraseElement(buffer);
  }
  delete buffer;
}

void VELMAudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  // One lock for both reads, so the two cursors belong to the same moment.
  VELMMixerLock lock;
  if (play) *play = PlayCursor;
  if (write) *write = WriteCursor;
}

void VELMAudioBuffer::SetCurrentPosition(uint32_t position) {
  VELMMixerLock lock;
  PlayCursor = WriteCursor = position;
  // The leftover frame fractions belong to the old position and would shift reading at the new
  // one.
  BlockPhase = NextPhase = 0.0;
}

bool VELMAudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* length1, void** region2,
                           uint32_t* length2, uint32_t flags) {
  auto refuse = [&] {
    if (region1) *region1 = nullptr;
    if (length1) *length1 = 0;
    if (region2) *region2 = nullptr;
    if (length2) *length2 = 0;
    return false;
  };
  VELMMixerLock lock;
  // Flags replace the arguments before the checks, so the values actually used are the ones
  // tested.
  if (flags & LockFlag_EntireBuffer) bytes = Size;
  if (flags & LockFlag_FromWriteCursor) offset = WriteCursor;
  if (bLocked) {
    NLog("VELMAudioBuffer::Lock: the buffer is already locked");
    return refuse();
  }
  // Offset 0 passes even for an empty buffer, which then yields a null region of length 0.
  if (offset > 0 && offset >= Size) {
    NLog("VELMAudioBuffer::Lock: offset %u lies outside the %u-byte buffer", offset, Size);
    return refuse();
  }
  if (bytes > Size) bytes = Size;
  bLocked = true;
  void* first = Data ? Data + offset : nullptr;
  // The sum is taken in 64 bits so that it cannot wrap. With Size 1000, offset 900 and 300 bytes,
  // region1 gets 100 bytes and region2 the remaining 200 from the start.
  if (uint64_t(offset) + bytes > Size) {
    const uint32_t head = Size - offset;
    if (region1) *region1 = first;
    if (length1) *length1 = head;
    if (region2) *region2 = Data;
    if (length2) *length2 = bytes - head;
  } else {
    if (region1) *region1 = first;
    if (length1) *length1 = bytes;
    if (region2) *region2 = nullptr;
    if (length2) *length2 = 0;
  }
  return true;
}

// The arguments are ignored: clearing the flag ends the whole outstanding lock.
void VELMAudioBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
  VELMMixerLock lock;
  bLocked = false;
}

void VELMAudioBuffer::GetStatus(uint32_t* status) {
  VELMMixerLock lock;
  if (status) *status = bPlaying ? 1u : 0u;
}

void VELMAudioBuffer::Play(bool loop) {
  VELMMixerLock lock;
  bLooping = loop;
  bPlaying = true;
}

void VELMAudioBuffer::Stop() {
  VELMMixerLock lock;
  bPlaying = false;
}

void VELMAudioBuffer::SetVolume(float volume) {
  VELMMixerLock lock;
  Volume = volume > 0.0f ? (volume < 1.0f ? volume : 1.0f) : 0.0f;
}

void VELMAudioBuffer::SetPan(float pan) {
  VELMMixerLock lock;
  Pan = pan > -1.0f ? (pan < 1.0f ? pan : 1.0f) : -1.0f;
}

// 16-bit stereo gives 2 * 2 = 4 and 8-bit mono 1. Callers have to handle 0 before dividing by the
// result.
uint32_t VELMAudioBuffer::FrameBytes() const {
  if ((Channels != 1 && Channels != 2) || (BitsPerSample != 8 && BitsPerSample != 16)) return 0;
  return uint32_t(Channels) * uint32_t(BitsPerSample / 8);
}
