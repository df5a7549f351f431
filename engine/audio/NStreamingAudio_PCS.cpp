/*
 * Renders note lists as a square wave and feeds them to a streaming ring. PlayTune adds a copy to
 * the sorted Tunes list under NStreamingAssetLock; on a refill MsT_UpdateStream works out how much
 * to write, has FillPCSBuffer render the listed tunes into OutBuffer, lowest priority first, and
 * copies that span into the ring. Positions are kept as byte counts on the stream's write clock
 * and reduced modulo the ring length when a sample is stored. AllocateOutBuffer has to run with
 * the ring's own length first, or refills return without writing.
 */
#include "engine/audio/NStreamingAudio_PCS.h"

#include <cmath>
#include <cstring>

#include "engine/audio/VELMAudioBuffer.h"
#include "engine/core/NLogger.h"
#include "engine/core/NQuickSort.h"
#include "engine/core/math/NMathFtns.h"

namespace {

constexpr float kPCSSampleSeconds = 0.000022675737f;  // 1 / 44100

int ByPriority(const NPCSTune_Playing* a, const NPCSTune_Playing* b, void*) {
  return a->Tune.Priority < b->Tune.Priority ? -1 : (a->Tune.Priority > b->Tune.Priority ? 1 : 0);
}

// The square's sign is that of cos(phase): high in the first and last
// quarter of the cycle. Compared against the exact quarter points, which no
// float phase equals, so the test agrees with the cosine everywhere.
inline bool SquareHigh(float phase) {
  const double p = phase;
  return p < std::numbers::pi / 2 || p > 3 * std::numbers::pi / 2;
}

}  // namespace

NStreamingAudio_PCS::NStreamingAudio_PCS() {
  for (int k = 0; k < NPCSParser::kNoteCount; ++k)
    NoteStep[k] = float(std::pow(2.0, double(k - 57) / 12.0) * 440.0 / 44100.0);
  PlayIdleTune();
}

NStreamingAudio_PCS::~NStreamingAudio_PCS() { Tunes.free(); }

void NStreamingAudio_PCS::AllocateOutBuffer(uint32_t ringBytes) {
  OutBufferBytes = ringBytes;
  OutBuffer.reset(ringBytes >= 2 ? new int16_t[ringBytes / 2]() : nullptr);
}

void NStreamingAudio_PCS::PlayIdleTune() {
  NPCSTune idle;
  // Looping keeps this tune from finishing, so refills go on writing its zeros. Without them the
  // samples a finished tune left in OutBuffer would sound again one ring length later.
  NPCSParser::ParsePlayString("1R", idle);
  idle.bLoop = true;
  idle.Priority = 0;
  PlayTune(idle);
}

bool NStreamingAudio_PCS::PlayTune(const NPCSTune& tune) {
  if (tune.Notes.empty()) {
    NLog("NStreamingAudio_PCS: a tune without notes is not played");
    return false;
  }
  NStreamingAssetLock lock;
  NPCSTune_Playing t;
  t.Tune = tune;
  // Silent up to where the tunes above it have rendered.
  for (const NPCSTune_Playing& other : Tunes)
    if (other.Tune.Priority > tune.Priority && other.WriteAbs > t.HoldAbs) t.HoldAbs = other.WriteAbs;
  const uint32_t length = RingLength();
  // Without the hold, a new tune would start at the write cursor and overwrite what a higher one
  // has already rendered ahead. In a 4096-byte ring a HoldAbs of 10000 is byte 10000 - 8192 =
  // 1808.
  t.HoldPos = t.HoldAbs >= 0 && length > 0 ? int32_t(uint64_t(t.HoldAbs) % length) : -1;
  Tunes.push(t);
  if (Tunes.size() > 1) QuickSort(Tunes.begin(), Tunes.size(), &ByPriority, nullptr);
  return true;
}

void NStreamingAudio_PCS::ClearTunes() {
  NStreamingAssetLock lock;
  Tunes.clear();
  // Still under the lock, so a refill cannot find the list empty. PlayTune takes the same lock
  // again, which therefore has to nest on one thread.
  PlayIdleTune();
}

void NStreamingAudio_PCS::MsT_InitialBufferFill(void* data, unsigned int bytes) {
  if (data) std::memset(data, 0, bytes);
}

int16_t NStreamingAudio_PCS::NextSample(NPCSTune_Playing& t) const {
  const unsigned count = t.Tune.Notes.size();
  if (t.bFinished || count == 0 || t.NoteIndex < 0 || unsigned(t.NoteIndex) >= count) {
    t.bFinished = true;
    return 0;
  }
  const NPCSDatum* n = &t.Tune.Notes[unsigned(t.NoteIndex)];
  const bool rest = n->Note < 0 || n->Note >= NPCSParser::kNoteCount;
  int16_t value = 0;
  // Only the first OnFraction of a note sounds: 0.5 s at 0.875 gives 0.4375 s of square wave, then
  // zeros until the note ends.
  if (!rest && t.NoteTime < n->Duration * n->OnFraction) value = SquareHigh(t.Phase) ? kHigh : kLow;

  // The phase runs on across notes (one oscillator whose rate changes) and
  // stands still during rests.
  if (!rest) {
    // Note 57 steps 440 / 44100 of a cycle, so its cycle takes about 100 samples.
    t.Phase += NoteStep[n->Note] * kTwoPi;
    while (t.Phase > kTwoPi) t.Phase -= kTwoPi;
  }
  t.NoteTime += kPCSSampleSeconds;
  for (;;) {
    // A note shorter than one sample (or not a number) lasts one sample, so
    // the time always moves on.
    const float d = n->Duration > kPCSSampleSeconds ? n->Duration : kPCSSampleSeconds;
    if (!(t.NoteTime > d)) break;
    // The overshoot is carried into the next note; starting that at 0 would let the rounding to
    // whole samples add up over a tune.
    t.NoteTime -= d;
    if (unsigned(++t.NoteIndex) >= count) {
      if (!t.Tune.bLoop) {
        t.bFinished = true;
        break;
      }
      t.NoteIndex = 0;
    }
    n = &t.Tune.Notes[unsigned(t.NoteIndex)];
  }
  return value;
}

void NStreamingAudio_PCS::FillPCSBuffer(NPCSTune_Playing& t, uint32_t, uint32_t, uint32_t toWrite) {
  const uint32_t length = OutBufferBytes;
  if (!OutBuffer || length < 2) return;
  // The write clock stands at this refill's write cursor.
  const int64_t writeAbs = int64_t(WriteAbs);
  const int64_t endAbs = writeAbs + int64_t(toWrite);
  if (t.WriteAbs < 0) {
    t.WriteAbs = writeAbs;
  } else if (t.WriteAbs < writeAbs) {
    // Overtaken: the samples it missed are gone, but its time moves on.
    for (int64_t a = t.WriteAbs; a < writeAbs && !t.bFinished; a += 2) NextSample(t);
    t.WriteAbs = writeAbs;
  }
  int64_t a = t.WriteAbs & ~int64_t(1);
  while (a < endAbs && !t.bFinished) {
    const int16_t value = NextSample(t);
    // A held sample is computed but dropped, so the tune keeps time while silent. Byte 4098 of the
    // count in a 4096-byte ring is ring byte 2, sample 1.
    if (a >= t.HoldAbs) OutBuffer[uint64_t(a) % length / 2] = value;
    a += 2;
  }
  t.WriteAbs = a;
  t.WritePos = int32_t(uint64_t(a) % length);
}

void NStreamingAudio_PCS::MsT_UpdateStream(NStreamHealth& health) {
  NStreamingAudio::MsT_UpdateStream(health);
  NStreamingAssetLock lock;
  VELMAudioBuffer* ring = Ring();
  if (!ring || MsT_RewindWhenEnded()) return;
  const uint32_t length = RingLength();
  if (length < 4 || length != OutBufferBytes || !OutBuffer) return;
  uint32_t play = 0, write = 0;
  ring->GetCurrentPosition(&play, &write);
  const uint32_t advance = Advance(play, LastPlayPos, length);
  const uint64_t room = length - UnsafeSize(write, play, length);
  // Twice the advance, capped at the room: 1000 and 7000 give 2000. Spans can overlap the previous
  // refill's, and a tune's WriteAbs keeps it from rendering the same samples twice.
  const uint32_t toWrite = uint32_t(2ull * advance < room ? 2ull * advance : room);
  // LastPlayPos stays unchanged here, so the next call measures from the same point and small
  // advances add up.
  if (toWrite <= Threshold()) return;

  for (unsigned i = 0; i < Tunes.size();) {
    if (Tunes[i].bFinished) Tunes.erase(i);
    else ++i;
  }
  // Has to precede the rendering, because FillPCSBuffer takes its start from this clock.
  MsT_WriteClock(write);
  for (NPCSTune_Playing& t : Tunes) FillPCSBuffer(t, play, write, toWrite);

  void* region1 = nullptr;
  void* region2 = nullptr;
  uint32_t length1 = 0, length2 = 0;
  if (!ring->Lock(write, toWrite, &region1, &length1, &region2, &length2, 0)) return;
  const uint8_t* out = reinterpret_cast<const uint8_t*>(OutBuffer.get());
  // Ring and work buffer share one layout. With 8192 bytes, write 8000 and 400 to write, 192 bytes
  // come from offset 8000 and 208 from offset 0.
  if (region1 && length1) std::memcpy(region1, out + (write & ~1u), length1);
  if (region2 && length2) std::memcpy(region2, out, length2);
  ring->GetCurrentPosition(&play, &write);
  ring->Unlock(region1, length1, region2, length2);
  LastPlayPos = play;
}
