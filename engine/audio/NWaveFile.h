#pragma once
// RIFF wave files (loose or inside pack files): the header reader and the
// wave asset, which reads PCM samples into a memory sound's buffer or, for a
// streaming sound, its first ring-full.
//
// The reader trusts nothing in the file: it needs "RIFF" ... "WAVE", walks
// the chunks by their declared sizes (plus the pad byte of an odd size)
// without leaving the sound's own file, takes the first "fmt " chunk and the
// first "data" chunk after it, plays only PCM of 1 or 2 channels with 8 or
// 16 bits, and bounds the data by the bytes actually present.

#include <cstdint>
#include <cstdio>

#include "engine/audio/NSoundAsset.h"

// The canonical 44-byte header, field by field: the RIFF and WAVE ids, the
// "fmt " chunk's fields, and the "data" chunk's id and size (its size cut to
// the bytes present).
struct NWaveFileHeader {
  char RiffID[4] = {};
  uint32_t RiffSize = 0;
  char WaveID[4] = {};
  char FmtID[4] = {};
  uint32_t FmtSize = 0;
  uint16_t AudioFormat = 0;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint32_t ByteRate = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  char DataID[4] = {};
  uint32_t DataSize = 0;

  // Opens the name through the stream manager and reads the header. When
  // file is given it receives the open handle, standing at the first sample
  // byte; otherwise the handle is closed. False, logged, for a missing or
  // unplayable file, with *file untouched.
  bool LoadWAVHeader(const char* path, FILE** file);
  // Reads the header from a handle whose position 0 is the start of the wave
  // and whose end is the wave's end. On success the handle stands at the
  // first sample byte. name is only for the log.
  bool LoadWAVHeaderFromFile(FILE* file, const char* name = "wave");
};

class NWaveFile : public NSoundAsset {
 public:
  ~NWaveFile() override;

  // Locates the file, reads its header and keeps it open at the samples.
  bool InitFromFile(const char* path) override;
  // The same from a handle already open on the wave, whose position 0 is at
  // FileOffset in the file holding it. The asset takes the handle, closing it
  // on failure.
  bool ReadFromHandle(FILE* handle, const char* name);
  // Streams only a wave longer than the ring; a shorter one is held in memory.
  void PostInit(bool stream) override;
  // The whole first span from the samples, silence after their end.
  void PreFillBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) override;
  // Also closes the file: a loaded wave keeps no handle.
  void PostInitBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) override;
  // A memory sound, or a stream queued for the music thread with its own
  // handle on the file (a stream whose file cannot be opened stays silent).
  NAudioInterface* GetAudioInterface() override;
  uint32_t GetBufferSize_Memory() override { return uint32_t(DataLength > 0 ? DataLength : 0); }

  // Copies length bytes of samples from file, a handle opened by name through
  // the stream manager, starting at its position. At the end of the data:
  // with stopAtEnd the rest is zero-filled and the result is true; without,
  // the data repeats from its start (a wave without data gives zeros). The
  // handle is left back at the data start whenever the data ran out. 8-bit
  // samples are turned from the file's unsigned form into the mixer's signed
  // one.
  bool FillBuffer(char* destination, int length, bool stopAtEnd, FILE* file);

  // A new handle on the sound's file, opened by name through the stream
  // manager and standing skip bytes into the samples (streams keep their
  // own); null, logged, when it cannot be opened.
  FILE* OpenAtSamples(uint32_t skip) const;
  // The first sample byte in the coordinates of such a handle.
  int64_t LocalDataStart() const { return int64_t(DataStart) - FileOffset; }

  // The header through the stream manager; the flag is not used.
  bool LoadWAV(const char* path, bool, FILE** file) { return Header.LoadWAVHeader(path, file); }
  // Opens the asset's own handle again, at the samples.
  void StreamFromFile();
  void SaveWAV(const char*) {}
  void StreamFromFileLocation(FILE*) {}
  void ClearBuffer() {}

  FILE* Handle = nullptr;  // open only while loading
  NWaveFileHeader Header;

 private:
  // Keeps a handle whose header was just read, standing at the samples.
  bool AdoptHandle(FILE* handle, const char* name);
};
