#include "engine/audio/NStreamingAudio_File.h"

#include <climits>
#include <cstring>

#include "engine/audio/NSoundAsset.h"
#include "engine/audio/NWaveFile.h"
#include "engine/audio/VELMAudioBuffer.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"

NStreamingAudio_File::~NStreamingAudio_File() { NStreamingAudio_File::MsT_DeinitStream(); }

void NStreamingAudio_File::MsT_DeinitStream() {
  if (File) std::fclose(File);
  File = nullptr;
}

bool NStreamingAudio_File::ReadSpan(void* data, uint32_t bytes) {
  if (!data || bytes == 0) return false;
  if ((bPlayingOut || bEndWaitsForWrap) && bStopAtEnd) {
    // A one-shot past its end: silence up to the wrap where the ring stops.
    std::memset(data, 0, bytes);
    return false;
  }
  if (!File || bytes > uint32_t(INT_MAX)) {
    std::memset(data, 0, bytes);
    return true;
  }
  return ReadMaterial(static_cast<char*>(data), int(bytes));
}

void NStreamingAudio_File::MsT_PlayOutOnce() {
  bEndWaitsForWrap = false;
  bPlayingOut = true;
  MsT_Pause();
  // Plays on from where it stands without looping: the mixer stops it at
  // the next wrap of the ring.
  MsT_Play(!bStopAtEnd, true);
}

void NStreamingAudio_File::MsT_EndOfData(bool aheadInThisLap) {
  bEndReached = true;
  if (bPlayingOut || bEndWaitsForWrap) return;
  if (aheadInThisLap) {
    MsT_PlayOutOnce();
    return;
  }
  VELMAudioBuffer* ring = Ring();
  if (!ring) return;
  bEndWaitsForWrap = true;
  ring->GetCurrentPosition(&PlayAtEnd, nullptr);
}

void NStreamingAudio_File::MsT_Stop() {
  bEndWaitsForWrap = false;
  bPlayingOut = false;
  NStreamingAudio::MsT_Stop();
}

void NStreamingAudio_File::MsT_InitialBufferFill(void* data, unsigned int bytes) {
  if (!File || !SeekToStart()) {
    // Nothing to read from: silence, and the stream counts as ended.
    if (data) std::memset(data, 0, bytes);
    bEndReached = true;
    return;
  }
  // A rewind refills the whole ring ahead of the cursor. A ring at rest
  // stays at rest: its next Play reads on and meets the end again.
  if (ReadSpan(data, bytes) && !Stopped()) MsT_EndOfData(true);
}

void NStreamingAudio_File::MsT_UpdateStream(NStreamHealth& health) {
  NStreamingAudio::MsT_UpdateStream(health);
  VELMAudioBuffer* ring = Ring();
  if (!ring) return;
  if (RewindsWhenEnded()) {
    if (MsT_RewindWhenEnded()) return;
  } else if (Stopped()) {
    return;
  }
  const uint32_t length = RingLength();
  uint32_t play = 0;
  ring->GetCurrentPosition(&play, nullptr);
  // The lap that holds the end of the data has begun.
  if (bEndWaitsForWrap && play < PlayAtEnd) MsT_PlayOutOnce();
  const uint32_t advance = Advance(play, LastPlayPos, length);
  if (advance <= Threshold()) return;

  void* region1 = nullptr;
  void* region2 = nullptr;
  uint32_t length1 = 0, length2 = 0;
  if (!ring->Lock(LastPlayPos, advance, &region1, &length1, &region2, &length2, 0)) return;
  // A span that wraps starts ahead of the cursor, which has passed the
  // ring's end: its first part sounds before the next wrap.
  const bool wraps = region2 && length2;
  if (ReadSpan(region1, length1)) MsT_EndOfData(wraps);
  if (ReadSpan(region2, length2)) MsT_EndOfData(false);
  ring->Unlock(region1, length1, region2, length2);
  LastPlayPos = play;
}

// ---- Wave ----

void NStreamingAudio_Wave::MsT_InitStream() {
  WaveAsset = static_cast<NWaveFile*>(Asset);
  // The asset has already put the first ring-length into the ring.
  if (!File || !WaveAsset ||
      fseeko(File, off_t(WaveAsset->LocalDataStart() + int64_t(RingLength())), SEEK_SET) != 0) {
    NLog("NStreamingAudio_Wave: \"%s\" cannot be read on; it stays silent",
         PrintablePath(WaveAsset ? WaveAsset->SourceName : "?").c_str());
    MsT_DeinitStream();
    bEndReached = true;
  }
}

bool NStreamingAudio_Wave::SeekToStart() {
  return File && WaveAsset && fseeko(File, off_t(WaveAsset->LocalDataStart()), SEEK_SET) == 0;
}

bool NStreamingAudio_Wave::ReadMaterial(char* data, int bytes) {
  if (!WaveAsset) {
    std::memset(data, 0, size_t(bytes));
    return true;
  }
  const int64_t position = ftello(File);
  const int64_t end = WaveAsset->LocalDataStart() + (WaveAsset->DataLength > 0 ? WaveAsset->DataLength : 0);
  const bool ended = WaveAsset->FillBuffer(data, bytes, bStopAtEnd, File);
  // Data that ends exactly with the request is at its end too, though the
  // reader, rewound for a next read, does not say so.
  return ended || (bStopAtEnd && position >= 0 && end - position <= int64_t(bytes));
}

// ---- Ogg ----

void NStreamingAudio_Ogg::MsT_InitStream() {
  OggAsset = static_cast<NOggVorbisFile*>(Asset);
  if (!File || !OggAsset || fseeko(File, 0, SEEK_SET) != 0) {
    NLog("NStreamingAudio_Ogg: \"%s\" cannot be read; it stays silent",
         PrintablePath(OggAsset ? OggAsset->SourceName : "?").c_str());
    MsT_DeinitStream();
    bEndReached = true;
    return;
  }
  OggAsset->StreamFromFileLocation(File);
}

bool NStreamingAudio_Ogg::ReadMaterial(char* data, int bytes) {
  if (!OggAsset) {
    std::memset(data, 0, size_t(bytes));
    return true;
  }
  return OggAsset->FillBuffer(data, bytes, bStopAtEnd);
}
