#pragma once
// A sound whose ring buffer is refilled while it plays instead of holding all
// of its samples: the chip-tune synthesizer, PC-speaker tunes, and wave and
// Ogg files read from disk. Every refill happens on the music thread
// (NStreamingAudioMgr). The main thread never touches the ring: its requests
// are queued messages that the music thread carries out at the start of the
// stream's next update, in the order they were posted. Operations named MsT_
// run only on the music thread.

#include <SDL2/SDL_mutex.h>

#include <cstdint>

#include "engine/audio/NAudioInterface.h"
#include "engine/core/NUtilVector.h"

class VELMAudioBuffer;

enum MusicMsgType : uint32_t {
  MM_Play = 1,       // loop flag in the low byte
  MM_Pause = 2,
  MM_Stop = 3,
  MM_SetVolume = 4,  // float bits
  MM_SetPan = 5,     // float bits
  MM_PassMsg = 6,    // a word for the stream
};

// One queued request; MsgValue holds a word, a bool in its low byte or the
// bits of a float.
struct MusicMsgWrapper {
  uint32_t MsgType = 0;
  uint32_t MsgValue = 0;
};

// What one stream did in one pass; zeroed by the thread before each update.
struct NStreamHealth {
  uint32_t BytesWritten = 0;
  float WriteDuration = 0.0f;  // seconds
  // Bytes the play cursor moved since the last write over the amount asked
  // for at the previous pass; 0 when not measured.
  float LockStepRatio = 0.0f;
  uint32_t UnsafeSize = 0;  // bytes from the play cursor to the write cursor
};

class NStreamingAudio : public NAudioInterface {
 public:
  // Guards every stream's message queue and every subclass's tune list.
  // Recursive: an update holds it while the operations it dispatches take it
  // again. Made by the first stream and kept for the life of the process.
  static SDL_mutex* hStreamingAssetMutex;

  NStreamingAudio();
  ~NStreamingAudio() override;

  // Main thread: each posts one message.
  NAudioInterface* Play(bool loop) override;
  void Pause() override;
  void Stop() override;
  void Update() override {}
  void SetVolume(float volume) override;
  void TouchVolume() override;
  void SetPan(float pan) override;
  void TouchPan() override;
  void PassMsg(unsigned int message) override;
  NStreamingAudio* GetStreamingSound() override { return this; }
  void OptGetMutex() override;
  void OptReleaseMutex() override;

  // Music thread.
  virtual void MsT_InitStream() {}
  virtual void MsT_DeinitStream() {}
  // Carries out the queued messages; subclasses then refill.
  virtual void MsT_UpdateStream(NStreamHealth& health);
  // Either thread: true once the ring no longer plays.
  virtual bool Stopped();
  virtual bool CanPlay() { return true; }
  // Starts the ring, looping over it unless once; remembers whether the
  // material should stop at its end (not loop).
  virtual void MsT_Play(bool loop, bool once);
  // Halts the ring where it stands.
  virtual void MsT_Pause();
  // Rewinds: both cursors to 0 and the ring refilled from the start of the
  // material. The playing state is kept, so a playing stream starts over.
  virtual void MsT_Stop();
  virtual void MsT_SetVolume(float volume);
  virtual void MsT_SetPan(float pan);
  virtual void MsT_PassMsg(unsigned int) {}
  // Fills the span from the start of the material.
  virtual void MsT_InitialBufferFill(void*, unsigned int) {}

  // The ring: the asset's buffer (null without an asset).
  VELMAudioBuffer* Ring() const;
  // Ring length in bytes.
  uint32_t RingLength() const;
  // The share of the ring a pass refills, in bytes.
  uint32_t Threshold() const;

  // Refill measures over a ring of length bytes.
  static uint32_t Advance(uint32_t play, uint32_t lastPlay, uint32_t length);
  static uint32_t UnsafeSize(uint32_t write, uint32_t play, uint32_t length);

  // The write cursor counted on from the first writing refill, in bytes,
  // across the ring's wraps; tunes keep their render positions on the same
  // count, so a tune the write cursor has overtaken (the thread fell behind
  // the device) or one that rendered further ahead than this refill reaches
  // is known for what it is.
  uint64_t MsT_WriteClock(uint32_t write);
  uint64_t WriteAbs = 0;
  uint32_t LastWritePos = 0;
  bool bWriteClockStarted = false;

  uint32_t LastPlayPos = 0;  // play cursor at the last refill
  bool bStopAtEnd = false;   // the material ends instead of looping
  bool bEndReached = false;  // a file stream's data ran out
  float Volume = 1.0f;
  float Pan = 0.0f;
  NUtilVector<MusicMsgWrapper> Messages;  // never shrinks

 protected:
  void Post(uint32_t type, uint32_t value);
  // The one-shot end check of the synthesizer, PC-speaker and Ogg streams:
  // a stopped ring whose data ended and whose cursors are back at 0 is
  // rewound, ready for the next Play. True when the ring is not playing.
  bool MsT_RewindWhenEnded();
};

// Holds the streams' shared lock for a scope.
class NStreamingAssetLock {
 public:
  NStreamingAssetLock();
  ~NStreamingAssetLock();
  NStreamingAssetLock(const NStreamingAssetLock&) = delete;
  NStreamingAssetLock& operator=(const NStreamingAssetLock&) = delete;
};
