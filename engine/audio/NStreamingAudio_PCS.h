#pragma once
// The streaming sound that imitates a one-voice square-wave speaker. Tunes
// (play strings parsed by NPCSParser) are rendered at 44,100 Hz into a 16-bit
// mono ring. The tune list stays sorted by ascending priority and each tune
// writes its samples over those of the tunes below it, so the highest
// priority tune that is rendering decides what is heard; a looping idle tune
// of silence (a whole-note rest) sits at priority 0 beneath them all.

#include <cstdint>
#include <memory>

#include "engine/audio/NPCSParser.h"
#include "engine/audio/NStreamingAudio.h"

struct NPCSTune_Playing {
  NPCSTune Tune;
  float Phase = 0.0f;  // radians, 0..2 pi
  int32_t NoteIndex = 0;
  float NoteTime = 0.0f;  // seconds into the current note
  int32_t WritePos = -1;  // ring byte where it renders next; -1 before its first render
  // Ring byte up to which it stays silent, where the tunes above it had
  // rendered when it started; -1 for none.
  int32_t HoldPos = -1;
  bool bFinished = false;
  // The same two positions on the stream's write count (bytes); -1 for none.
  int64_t WriteAbs = -1;
  int64_t HoldAbs = -1;
};

class NStreamingAudio_PCS : public NStreamingAudio {
 public:
  static constexpr int16_t kHigh = 8191;
  static constexpr int16_t kLow = -8193;

  // Starts the idle tune.
  NStreamingAudio_PCS();
  ~NStreamingAudio_PCS() override;

  void MsT_UpdateStream(NStreamHealth& health) override;
  // Silence.
  void MsT_InitialBufferFill(void* data, unsigned int bytes) override;

  // Main thread. Queues a copy of the tune, sounding from the next refill.
  // False, logged, for a tune without notes.
  virtual bool PlayTune(const NPCSTune& tune);
  // Removes every tune and starts the idle tune again.
  virtual void ClearTunes();

  // The work buffer, one 16-bit sample per two ring bytes, zeroed; made by
  // the asset before the stream is queued.
  void AllocateOutBuffer(uint32_t ringBytes);
  // Renders one tune from its write position up to the end of the
  // write-ahead [write, write + toWrite) into the work buffer. A tune the
  // write cursor has overtaken skips what it missed and goes on from the
  // write cursor, in time with the others. The stream's write clock
  // (MsT_WriteClock) stands at write.
  void FillPCSBuffer(NPCSTune_Playing& tune, uint32_t play, uint32_t write, uint32_t toWrite);
  // The tune's next sample; advances its phase and time, and marks it
  // finished after its last note unless it loops.
  int16_t NextSample(NPCSTune_Playing& tune) const;

  NUtilVector<NPCSTune_Playing> Tunes;  // ascending priority
  float NoteStep[NPCSParser::kNoteCount];  // cycles per output sample
  std::unique_ptr<int16_t[]> OutBuffer;
  uint32_t OutBufferBytes = 0;

 private:
  void PlayIdleTune();
};
