#pragma once
// The streams that play a sound file from disk through a ring instead of
// loading it whole: wave files, and Ogg files (whose reader, without a
// decoder, gives silence). The ring starts out holding the first part of the
// sound; the stream's own file handle then supplies the rest, refilling the
// span the play cursor has just left. Play(true) loops the material
// seamlessly; Play(false) plays it once: once the last of the data is ahead
// of the play cursor the ring plays on without looping, silence after the
// data, and the mixer stops it at the wrap that follows. A file that cannot
// be opened leaves the stream ended and silent.

#include <cstdint>
#include <cstdio>

#include "engine/audio/NStreamingAudio.h"

class NStreamingAudio_File : public NStreamingAudio {
 public:
  // Closes the handle.
  ~NStreamingAudio_File() override;

  void MsT_DeinitStream() override;
  void MsT_UpdateStream(NStreamHealth& health) override;
  void MsT_InitialBufferFill(void* data, unsigned int bytes) override;
  // Also forgets an end still waiting for the play cursor.
  void MsT_Stop() override;

  // Owned. Opened through the stream manager on the main thread by the asset
  // that makes the stream (the stream manager belongs to that thread),
  // positioned at initialisation and closed at deinitialisation.
  FILE* File = nullptr;

 protected:
  // Puts the handle at the start of the material; false when it cannot.
  virtual bool SeekToStart() = 0;
  // The asset's reader: true when the data ended inside the request, the
  // rest being zero bytes.
  virtual bool ReadMaterial(char* data, int bytes) = 0;
  // Whether a stopped ring whose one-shot ended is rewound at the next update.
  virtual bool RewindsWhenEnded() const = 0;

  // Fills a span; true when the data ended in it.
  bool ReadSpan(void* data, uint32_t bytes);
  // The data ran out in a span the play cursor reaches before the ring's
  // next wrap (aheadInThisLap), or only after it. The ring is made to play
  // once, without looping, as soon as the end lies ahead of the cursor in
  // the current lap; stopping at the wrap before would lose the last lap of
  // the data.
  void MsT_EndOfData(bool aheadInThisLap);
  void MsT_PlayOutOnce();

  // The end was written behind the play cursor: the ring plays once more
  // round from the next wrap, which this play cursor is watched for.
  bool bEndWaitsForWrap = false;
  uint32_t PlayAtEnd = 0;
  // The ring plays its last lap, once.
  bool bPlayingOut = false;
};

class NWaveFile;
class NOggVorbisFile;

class NStreamingAudio_Wave : public NStreamingAudio_File {
 public:
  // Moves the stream's handle a ring-length into the samples, which the
  // asset has already put into the ring.
  void MsT_InitStream() override;

  NWaveFile* WaveAsset = nullptr;

 protected:
  bool SeekToStart() override;
  bool ReadMaterial(char* data, int bytes) override;
  bool RewindsWhenEnded() const override { return false; }
};

class NStreamingAudio_Ogg : public NStreamingAudio_File {
 public:
  // Moves the stream's handle to the start of the sound.
  void MsT_InitStream() override;

  NOggVorbisFile* OggAsset = nullptr;

 protected:
  bool SeekToStart() override { return File != nullptr; }
  bool ReadMaterial(char* data, int bytes) override;
  bool RewindsWhenEnded() const override { return true; }
};
