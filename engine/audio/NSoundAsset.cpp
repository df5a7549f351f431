/*
 * Locates a sound's data, works out the size of its mixer buffer from the sample format, starts
 * the Ogg and synthesizer buffers as silence and wraps those assets in stream objects for the
 * music thread. The format has to be known before PostInit, which derives the buffer size from it.
 * GetAudioInterface comes last, because the synthesizer streams take their working sizes from the
 * finished description and each stream built here points back at its asset.
 */
#include "engine/audio/NSoundAsset.h"

#include <cmath>
#include <cstring>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NStreamingAudio_File.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/audio/NStreamingAudio_PCS.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

NSoundAsset::~NSoundAsset() {
  VELMAudioBuffer::Release(Buffer);
  Buffer = nullptr;
}

bool NSoundAsset::InitFromFile(const char* path) {
  if (!path) return true;
  SourceName = path;
  const char* holder = nullptr;
  int64_t size = -1;
  int64_t offset = -1;
  NStreamMgr::GetInstance()->GetFileInfo(path, size, offset, holder, SourceFlag_Packs | SourceFlag_Folders);
  FileSize = size;
  FileOffset = offset;
  // A size still below 0 means the lookup found nothing; a file of 0 bytes passes.
  if (size < 0) {
    NLog("NSoundAsset: \"%s\" is in no data source", PrintablePath(path).c_str());
    return false;
  }
  // A loose file names itself, so a stream can open it again later.
  FilePath = holder ? holder : NStreamMgr::FolderFileAppendedName;
  return true;
}

void NSoundAsset::PostInit(bool stream) {
  // Set before the size is asked for, since GetBufferSize chooses between the stream and memory
  // sizes by this flag.
  bStream = stream;
  Desc.Size = GetBufferSize();
  Desc.Format = Format;
}

void NSoundAsset::InitBuffer(void*& region1, uint32_t& length1, void*& region2, uint32_t& length2) {
  region1 = region2 = nullptr;
  length1 = length2 = 0;
  if (Buffer)
    Buffer->Lock(0, 0, &region1, &length1, &region2, &length2, VELMAudioBuffer::LockFlag_EntireBuffer);
}

void NSoundAsset::PreFillBuffer(void*, uint32_t, void*, uint32_t) {}

void NSoundAsset::PostInitBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) {
  if (!Buffer) return;
  Buffer->Unlock(region1, length1, region2, length2);
  Buffer->SetCurrentPosition(0);
}

uint32_t NSoundAsset::GetBufferSize() { return bStream ? GetBufferSize_Stream() : GetBufferSize_Memory(); }

uint32_t NSoundAsset::GetBufferSize_Stream() {
  const double bytes = double(BytesPerSecond()) * double(NAudioMgr::GetInstance()->StreamLength.load());
  // A negative, absurd or not-a-number length makes no buffer rather than an
  // undefined conversion.
  if (!(bytes > 0.0)) return 0;
  // Capped at 2147483647, then cut to whole frames below: 1001 bytes of 16-bit stereo, with frames
  // of 4 bytes, become 1000.
  const uint32_t whole = bytes >= 2147483647.0 ? 2147483647u : uint32_t(bytes);
  // A ring of 16-bit samples must not end inside a sample.
  const uint32_t frame = uint32_t(Format[0] > 0 ? Format[0] : 0) * uint32_t(Format[1] > 0 ? Format[1] / 8 : 0);
  return frame > 1 ? whole - whole % frame : whole;
}

int32_t NSoundAsset::BytesPerSecond() const {
  // Widened to 64 bits before multiplying, so a large product is not cut short midway. Two
  // channels of 16 bits at 44,100 Hz give 32 / 8 x 44,100 = 176,400.
  return int32_t(int64_t(Format[0]) * Format[1] / 8 * Format[2]);
}

float NSoundAsset::BufferLen_Seconds() const {
  const int32_t rate = BytesPerSecond();
  return rate > 0 ? float(Desc.Size) / float(rate) : 0.0f;
}

uint32_t NSoundAsset::BufferLen_Samples() const {
  // Bits become whole bytes first, so 4-bit samples give a frame of 0 bytes and a count of 0. For
  // 16-bit stereo, 88,200 bytes are 22,050 frames.
  const int64_t frameBytes = int64_t(Format[1] / 8) * Format[0];
  return frameBytes > 0 ? uint32_t(Desc.Size / uint64_t(frameBytes)) : 0u;
}

// ---- NOggVorbisFile ----

bool NOggVorbisFile::InitFromFile(const char* path) {
  // With a format of zeros the byte rate is 0, so the stream size comes out as 0 too.
  Format[0] = Format[1] = Format[2] = 0;
  return NSoundAsset::InitFromFile(path);
}

void NOggVorbisFile::PreFillBuffer(void* region1, uint32_t length1, void*, uint32_t) {
  if (region1) FillBuffer(static_cast<char*>(region1), int(length1), true);
}

NAudioInterface* NOggVorbisFile::GetAudioInterface() {
  NStreamingAudio_Ogg* stream = new NStreamingAudio_Ogg;
  // Opened here, on the thread that owns the stream manager.
  if (SourceName.empty() ||
      NStreamMgr::GetInstance()->sopen(&stream->File, SourceName.c_str(), SourceFlag_Packs | SourceFlag_Folders) != 0)
    stream->File = nullptr;
  // Attached before the stream is queued, because the music thread may initialise and update it as
  // soon as it is listed.
  stream->Asset = this;
  NStreamingAudioMgr::MnT_AddSound(stream);
  return stream;
}

bool NOggVorbisFile::FillBuffer(char* destination, int length, bool stopAtEnd) {
  if (length < 1 || !destination) return false;
  std::memset(destination, 0, size_t(length));
  // Looping over no data repeats the silence and never ends.
  return stopAtEnd;
}

// ---- NPCSpeaker, NMultiSynth ----

bool NPCSpeaker::InitFromFile(const char* path) {
  Format[0] = 1;
  Format[1] = 16;
  Format[2] = 44100;
  return NSoundAsset::InitFromFile(path);
}

void NPCSpeaker::PreFillBuffer(void* region1, uint32_t length1, void*, uint32_t) {
  if (region1) std::memset(region1, 0, length1);
}

NAudioInterface* NPCSpeaker::GetAudioInterface() {
  NStreamingAudio_PCS* stream = new NStreamingAudio_PCS;
  // Takes its size from the description, so PostInit must already have run.
  stream->AllocateOutBuffer(Desc.Size);
  stream->Asset = this;
  NStreamingAudioMgr::MnT_AddSound(stream);
  return stream;
}

NAudioInterface* NMultiSynth::GetAudioInterface() {
  NStreamingAudio_NMS* stream = new NStreamingAudio_NMS;
  stream->AllocateBuffers(Desc.Size);
  stream->Asset = this;
  NStreamingAudioMgr::MnT_AddSound(stream);
  return stream;
}
