/*
 * Turns main-thread requests into queued messages and carries them out against the ring buffer on
 * the music thread. Play, Pause, Stop and the volume and pan setters end in Post; MsT_UpdateStream
 * later drains the queue in order and calls the matching MsT_ operation. One recursive mutex,
 * shared by all streams, covers both sides. The measures at the end tell how far the cursors have
 * moved around the ring and how much of it a refill should cover.
 */
#include "engine/audio/NStreamingAudio.h"

#include <cstring>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NSoundAsset.h"
#include "engine/audio/VELMAudioBuffer.h"

SDL_mutex* NStreamingAudio::hStreamingAssetMutex = nullptr;

namespace {

// The bits are copied, not converted, so fractions survive the integer message field: 1.0f travels
// as 0x3F800000 and BitsFloat restores it exactly.
uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

NStreamingAssetLock::NStreamingAssetLock() {
  // Until the first stream is constructed there is no mutex, and the guard does nothing.
  if (NStreamingAudio::hStreamingAssetMutex) SDL_LockMutex(NStreamingAudio::hStreamingAssetMutex);
}

NStreamingAssetLock::~NStreamingAssetLock() {
  if (NStreamingAudio::hStreamingAssetMutex) SDL_UnlockMutex(NStreamingAudio::hStreamingAssetMutex);
}

NStreamingAudio::NStreamingAudio() {
  if (!hStreamingAssetMutex) hStreamingAssetMutex = SDL_CreateMutex();
  // Posting never frees and reallocates once the queue has its working size.
  Messages.noShrink = true;
}

NStreamingAudio::~NStreamingAudio() { Messages.free(); }

// ---- Main thread ----

void NStreamingAudio::Post(uint32_t type, uint32_t value) {
  NStreamingAssetLock lock;
  MusicMsgWrapper m;
  m.MsgType = type;
  m.MsgValue = value;
  Messages.push(m);
}

NAudioInterface* NStreamingAudio::Play(bool loop) {
  // The start request is queued first, then the current volume and pan as two further messages.
  Post(MM_Play, loop ? 1u : 0u);
  TouchVolume();
  TouchPan();
  return this;
}

void NStreamingAudio::Pause() { Post(MM_Pause, 0); }

void NStreamingAudio::Stop() { Post(MM_Stop, 0); }

void NStreamingAudio::SetVolume(float volume) {
  Volume = volume;
  TouchVolume();
}

// The product is taken when the message is posted, so a later change to the modifier needs another
// call; NSoundGroup::SetVolume makes one for its members.
void NStreamingAudio::TouchVolume() { Post(MM_SetVolume, FloatBits(GetVolumeMod() * Volume)); }

void NStreamingAudio::SetPan(float pan) {
  Pan = pan;
  TouchPan();
}

void NStreamingAudio::TouchPan() { Post(MM_SetPan, FloatBits(Pan)); }

void NStreamingAudio::PassMsg(unsigned int message) { Post(MM_PassMsg, message); }

void NStreamingAudio::OptGetMutex() {
  if (hStreamingAssetMutex) SDL_LockMutex(hStreamingAssetMutex);
}

void NStreamingAudio::OptReleaseMutex() {
  if (hStreamingAssetMutex) SDL_UnlockMutex(hStreamingAssetMutex);
}

// ---- Music thread ----

void NStreamingAudio::MsT_UpdateStream(NStreamHealth&) {
  NStreamingAssetLock lock;
  // The count is read again after each message.
  for (unsigned i = 0; i < Messages.size(); ++i) {
    // Copied out, since a handler that posts could make the queue move its storage.
    const MusicMsgWrapper m = Messages[i];
    switch (m.MsgType) {
      case MM_Play:
        // Only the low byte counts as the loop flag. Passing false for once keeps the ring itself
        // looping even when the material is to end.
        MsT_Play((m.MsgValue & 0xFFu) != 0, false);
        break;
      case MM_Pause:
        MsT_Pause();
        break;
      case MM_Stop:
        MsT_Stop();
        break;
      case MM_SetVolume:
        MsT_SetVolume(BitsFloat(m.MsgValue));
        break;
      case MM_SetPan:
        MsT_SetPan(BitsFloat(m.MsgValue));
        break;
      case MM_PassMsg:
        MsT_PassMsg(m.MsgValue);
        break;
      default:
        break;  // unknown kinds are skipped
    }
  }
  Messages.count = 0;  // the storage stays
}

bool NStreamingAudio::Stopped() {
  NStreamingAssetLock lock;
  VELMAudioBuffer* ring = Ring();
  if (!ring) return true;
  uint32_t status = 0;
  ring->GetStatus(&status);
  return (status & 1u) == 0;
}

void NStreamingAudio::MsT_Play(bool loop, bool once) {
  // Two separate loops: this flag concerns the material, while the ring's own looping depends on
  // once.
  bStopAtEnd = !loop;
  NStreamingAssetLock lock;
  if (VELMAudioBuffer* ring = Ring()) ring->Play(!once);
}

void NStreamingAudio::MsT_Pause() {
  NStreamingAssetLock lock;
  if (VELMAudioBuffer* ring = Ring()) ring->Stop();
}

void NStreamingAudio::MsT_Stop() {
  // Cleared here, so MsT_RewindWhenEnded rewinds once for each time the data runs out.
  bEndReached = false;
  NStreamingAssetLock lock;
  VELMAudioBuffer* ring = Ring();
  if (ring) {
    ring->SetCurrentPosition(0);
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t length1 = 0, length2 = 0;
    if (ring->Lock(0, 0, &region1, &length1, &region2, &length2, VELMAudioBuffer::LockFlag_EntireBuffer)) {
      if (region1 && length1) MsT_InitialBufferFill(region1, length1);
      ring->Unlock(region1, length1, region2, length2);
    }
  }
  LastPlayPos = 0;
  // The write cursor starts again at 0; the count goes on from there.
  LastWritePos = 0;
}

void NStreamingAudio::MsT_SetVolume(float volume) {
  NStreamingAssetLock lock;
  if (VELMAudioBuffer* ring = Ring()) ring->SetVolume(volume);
}

void NStreamingAudio::MsT_SetPan(float pan) {
  NStreamingAssetLock lock;
  if (VELMAudioBuffer* ring = Ring()) ring->SetPan(pan);
}

// A ring halted partway, as by a pause, reports true but is not rewound, because its cursors are
// not both at 0. Without a ring the answer is also true, which tells the caller there is nothing
// to refill.
bool NStreamingAudio::MsT_RewindWhenEnded() {
  VELMAudioBuffer* ring = Ring();
  if (!ring) return true;
  uint32_t status = 0;
  ring->GetStatus(&status);
  if (status & 1u) return false;
  if (bEndReached) {
    uint32_t play = 0, write = 0;
    ring->GetCurrentPosition(&play, &write);
    if (play == 0 && write == 0) MsT_Stop();
  }
  return true;
}

// ---- Measures ----

VELMAudioBuffer* NStreamingAudio::Ring() const { return Asset ? Asset->Buffer : nullptr; }

uint32_t NStreamingAudio::RingLength() const {
  const VELMAudioBuffer* ring = Ring();
  return ring ? ring->Size : 0u;
}

uint32_t NStreamingAudio::Threshold() const {
  // With a share of 0.25, a ring of 88,200 bytes gives a threshold of 22,050.
  const double share = double(NAudioMgr::GetInstance()->StreamUpdatePercent.load());
  const double bytes = share * double(RingLength());
  // A share outside 0..1 (or not a number) is held to the ring.
  if (!(bytes > 0.0)) return 0;
  if (bytes >= double(RingLength())) return RingLength();
  return uint32_t(bytes);
}

// The first call takes the cursor as the starting count; later calls add the forward distance
// modulo the ring. With a length of 1000, going from 900 to 100 adds (100 + 1000 - 900) % 1000 =
// 200. Whole laps between two calls cannot be seen, so calls must come less than one ring apart.
uint64_t NStreamingAudio::MsT_WriteClock(uint32_t write) {
  const uint32_t length = RingLength();
  if (!bWriteClockStarted) {
    bWriteClockStarted = true;
    WriteAbs = write;
  } else if (length) {
    WriteAbs += (uint64_t(write) + length - LastWritePos % length) % length;
  }
  LastWritePos = write;
  return WriteAbs;
}

// Equal positions count as no movement, not as a full lap. In a ring of 1000, moving from 900 to
// 100 gives 200.
uint32_t NStreamingAudio::Advance(uint32_t play, uint32_t lastPlay, uint32_t length) {
  if (play > lastPlay) return play - lastPlay;
  if (play < lastPlay) return play + length - lastPlay;
  return 0;
}

// Both cursors must lie within the ring. With play at 950 and write at 50 in a ring of 1000, the
// distance is 100; equal cursors give 0.
uint32_t NStreamingAudio::UnsafeSize(uint32_t write, uint32_t play, uint32_t length) {
  return write >= play ? write - play : write + length - play;
}
