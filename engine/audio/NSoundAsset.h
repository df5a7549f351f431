#pragma once
// What a loaded sound is made of: its sample format, the size of its mixer
// buffer and the buffer itself, where its bytes live in the data files, the
// stream flag and the reference count. The audio manager makes one asset per
// loaded name and runs it through the load sequence:
//   InitFromFile, PostInit, (buffer made from Desc), InitBuffer,
//   PreFillBuffer, PostInitBuffer, GetAudioInterface,
// after which the playable object it returned owns the asset.

#include <cstdint>
#include <string>

#include "engine/audio/VELMAudioBuffer.h"

class NAudioInterface;

class NSoundAsset {
 public:
  NSoundAsset() = default;
  // Releases the buffer.
  virtual ~NSoundAsset();
  NSoundAsset(const NSoundAsset&) = delete;
  NSoundAsset& operator=(const NSoundAsset&) = delete;

  // Finds the file through the stream manager (packs, then folders). False,
  // logged, when no source holds it; a null path locates nothing and succeeds.
  virtual bool InitFromFile(const char* path);
  // Fixes the stream flag and the buffer's description.
  virtual void PostInit(bool stream);
  // Locks the whole buffer as one region.
  virtual void InitBuffer(void*& region1, uint32_t& length1, void*& region2, uint32_t& length2);
  virtual void PreFillBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2);
  // Unlocks the buffer and puts both cursors at 0.
  virtual void PostInitBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2);
  // A new playable object for this asset, or null when nothing can play it.
  virtual NAudioInterface* GetAudioInterface() { return nullptr; }
  // The stream size when streaming, else the memory size.
  virtual uint32_t GetBufferSize();
  // StreamLength seconds of this format, in whole frames.
  virtual uint32_t GetBufferSize_Stream();
  virtual uint32_t GetBufferSize_Memory() { return 0; }

  // (channels x bits per sample) / 8 x samples per second.
  int32_t BytesPerSecond() const;
  uint32_t BufferLen_Bytes() const { return Desc.Size; }
  // 0 for a format that plays no bytes.
  float BufferLen_Seconds() const;
  // Whole frames; 0 for a format without whole-byte frames.
  uint32_t BufferLen_Samples() const;

  int32_t Format[3] = {0, 0, 0};  // channels, bits per sample, samples per second
  VELMAudioBufferDesc Desc;
  VELMAudioBuffer* Buffer = nullptr;  // owned; made by the manager from Desc
  int64_t FileSize = 0;               // bytes of the sound's file (pack entry or loose file)
  int64_t FileOffset = 0;             // where that file starts in the file holding it (past 2 GiB too)
  std::string SourceName;             // the name it was loaded by
  std::string FilePath;               // the file holding it: the pack, or the loose file
  int64_t DataStart = 0;              // first sample byte, in the file holding it
  int32_t DataLength = 0;             // sample bytes from there
  bool bStream = false;
  int32_t RefCount = 0;
};

// Stands for Ogg files; there is no decoder, so it yields silence.
class NOggVorbisFile : public NSoundAsset {
 public:
  // Locates the file; the format stays 0, 0, 0.
  bool InitFromFile(const char* path) override;
  void PreFillBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) override;
  // Always a stream, queued for the music thread with its own handle on the file.
  NAudioInterface* GetAudioInterface() override;
  // Fills length bytes with silence. True when that ends the data, which with
  // nothing to decode is any request when stopping at the end.
  bool FillBuffer(char* destination, int length, bool stopAtEnd);
  void StreamFromFileLocation(FILE*) {}
  void ClearBuffer() {}
};

// The synthesizer sources: 1 channel of 16-bit samples at 44,100 Hz, read
// from no file; their buffers start silent. Each plays as a stream queued for
// the music thread (a PC-speaker stream, a chip-tune synthesizer); loaded
// without streaming their ring has no bytes and they stay silent.
class NPCSpeaker : public NSoundAsset {
 public:
  bool InitFromFile(const char* path) override;
  void PreFillBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) override;
  NAudioInterface* GetAudioInterface() override;
};

class NMultiSynth : public NPCSpeaker {
 public:
  NAudioInterface* GetAudioInterface() override;
};
