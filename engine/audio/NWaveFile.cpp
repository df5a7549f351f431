/*
 * Reads PCM wave files and supplies their samples to memory sounds and streams. The header reader
 * walks the chunks and leaves the handle at the first sample byte; AdoptHandle then turns that
 * position into DataStart and copies the format and length into the asset. From there
 * PreFillBuffer and streams draw samples through FillBuffer, which works from the handle's current
 * position and knows the data's bounds from LocalDataStart and DataLength. The asset's own Handle
 * serves loading and is closed in PostInitBuffer, while a stream gets a separate one from
 * OpenAtSamples, so their positions do not disturb each other.
 */
#include "engine/audio/NWaveFile.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/audio/NSound.h"
#include "engine/audio/NStreamingAudioMgr.h"
#include "engine/audio/NStreamingAudio_File.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

namespace {

bool ReadAt(FILE* file, int64_t position, uint8_t* out, size_t count) {
  return fseeko(file, off_t(position), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
}

// Four bytes of an id as text for the log, escaped.
std::string IdText(const char* id) { return PrintableText(std::string_view(id, 4)); }

// Chunks are word-aligned: an odd size is followed by one pad byte.
int64_t NextChunk(int64_t at, uint32_t size) { return at + 8 + int64_t(size) + (size & 1u); }

}  // namespace

// ---- NWaveFileHeader ----

bool NWaveFileHeader::LoadWAVHeader(const char* path, FILE** file) {
  if (!path) return false;
  FILE* handle = nullptr;
  if (NStreamMgr::GetInstance()->sopen(&handle, path, SourceFlag_Packs | SourceFlag_Folders) != 0) {
    NLog("NWaveFile: \"%s\" is in no data source", PrintablePath(path).c_str());
    return false;
  }
  if (!handle) {
    NLog("NWaveFile: \"%s\" cannot be opened", PrintablePath(path).c_str());
    return false;
  }
  // The header reader does not close the handle when it fails, so whoever opened it does.
  if (!LoadWAVHeaderFromFile(handle, path)) {
    std::fclose(handle);
    return false;
  }
  if (file) *file = handle;
  else std::fclose(handle);
  return true;
}

bool NWaveFileHeader::LoadWAVHeaderFromFile(FILE* file, const char* name) {
  if (!file) return false;
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(name ? name : "wave");
  name = shown.c_str();
  if (fseeko(file, 0, SEEK_END) != 0) {
    NLog("NWaveFile: \"%s\": cannot find its end", name);
    return false;
  }
  const int64_t end = ftello(file);
  // Fields are gathered in a local and assigned to *this at the very end, so a failed read leaves
  // the previous header as it was.
  NWaveFileHeader h;

  uint8_t riff[12];
  if (end < 12 || !ReadAt(file, 0, riff, sizeof(riff))) {
    NLog("NWaveFile: \"%s\": %lld bytes, too short for a RIFF header (12)", name, (long long)end);
    return false;
  }
  NByteReader r(riff, sizeof(riff));
  r.readBytes(h.RiffID, 4);
  // The declared RIFF size is stored but bounds nothing below; the walk is limited by the real end
  // of the file.
  r.read(h.RiffSize);
  r.readBytes(h.WaveID, 4);
  if (std::memcmp(h.RiffID, "RIFF", 4) != 0 || std::memcmp(h.WaveID, "WAVE", 4) != 0) {
    NLog("NWaveFile: \"%s\": offset 0: expected \"RIFF\" and \"WAVE\", found \"%s\" and \"%s\"", name,
         IdText(h.RiffID).c_str(), IdText(h.WaveID).c_str());
    return false;
  }

  // The first "fmt " chunk, whatever comes before it.
  int64_t at = 12;
  for (;;) {
    uint8_t chunk[8];
    if (at + 8 > end || !ReadAt(file, at, chunk, sizeof(chunk))) {
      NLog("NWaveFile: \"%s\": no \"fmt \" chunk before the end (offset %lld of %lld)", name, (long long)at,
           (long long)end);
      return false;
    }
    char id[4];
    uint32_t size = 0;
    NByteReader c(chunk, sizeof(chunk));
    c.readBytes(id, 4);
    c.read(size);
    if (std::memcmp(id, "fmt ", 4) != 0) {
      // A chunk at 12 with 27 bytes puts the next at 12 + 8 + 27 + 1 = 48. Each step moves on by
      // at least 8, so the walk ends even for chunks of size 0, and 64-bit offsets keep a huge
      // declared size from wrapping.
      at = NextChunk(at, size);
      continue;
    }
    uint8_t body[16];
    // Only the first 16 bytes are needed. A longer chunk is accepted, and its extra bytes are
    // passed over by the declared size when moving to the next chunk.
    if (size < sizeof(body) || at + 8 + int64_t(sizeof(body)) > end || !ReadAt(file, at + 8, body, sizeof(body))) {
      NLog("NWaveFile: \"%s\": offset %lld: \"fmt \" chunk of %u bytes, %lld present, needs 16", name,
           (long long)at, size, (long long)(end - at - 8));
      return false;
    }
    std::memcpy(h.FmtID, id, 4);
    h.FmtSize = size;
    NByteReader b(body, sizeof(body));
    b.read(h.AudioFormat);
    b.read(h.Channels);
    b.read(h.SampleRate);
    b.read(h.ByteRate);
    b.read(h.BlockAlign);
    b.read(h.BitsPerSample);
    // The rate limit is there because AdoptHandle stores the rate in an int32_t. ByteRate and
    // BlockAlign are not checked, and the frame size below is worked out from channels and bits
    // instead.
    if (h.AudioFormat != 1 || h.Channels < 1 || h.Channels > 2 || (h.BitsPerSample != 8 && h.BitsPerSample != 16) ||
        h.SampleRate == 0 || h.SampleRate > uint32_t(INT32_MAX)) {
      NLog("NWaveFile: \"%s\": offset %lld: format %u, %u channels, %u bits, %u Hz; only PCM (1) with 1 or 2 "
           "channels of 8 or 16 bits plays",
           name, (long long)at, h.AudioFormat, h.Channels, h.BitsPerSample, h.SampleRate);
      return false;
    }
    at = NextChunk(at, size);
    break;
  }

  // The first "data" chunk after it.
  for (;;) {
    uint8_t chunk[8];
    if (at + 8 > end || !ReadAt(file, at, chunk, sizeof(chunk))) {
      NLog("NWaveFile: \"%s\": no \"data\" chunk before the end (offset %lld of %lld)", name, (long long)at,
           (long long)end);
      return false;
    }
    NByteReader c(chunk, sizeof(chunk));
    c.readBytes(h.DataID, 4);
    c.read(h.DataSize);
    if (std::memcmp(h.DataID, "data", 4) != 0) {
      at = NextChunk(at, h.DataSize);
      continue;
    }
    // Not negative, since the loop has already checked that the 8-byte chunk header fits before
    // the end.
    const int64_t present = end - (at + 8);
    if (int64_t(h.DataSize) > present) {
      NLog("NWaveFile: \"%s\": offset %lld: \"data\" chunk of %u bytes, %lld present; playing those", name,
           (long long)at, h.DataSize, (long long)present);
      h.DataSize = uint32_t(present);
    }
    // A frame is one sample of every channel; a part of one at the end would
    // shift the channels or leave half a sample.
    const uint32_t frame = uint32_t(h.Channels) * (h.BitsPerSample / 8u);
    // Done after the cut to the bytes present, because that cut can itself split a frame. For
    // 16-bit stereo a frame is 4 bytes, so 1003 bytes become 1000, or 250 frames.
    if (h.DataSize % frame != 0) {
      NLog("NWaveFile: \"%s\": offset %lld: %u sample bytes end inside a %u-byte frame; playing the %u whole frames",
           name, (long long)at, h.DataSize, frame, h.DataSize / frame);
      h.DataSize -= h.DataSize % frame;
    }
    // AdoptHandle takes the data's start from the handle's position, so it must stand exactly here
    // on success.
    if (fseeko(file, off_t(at + 8), SEEK_SET) != 0) return false;
    break;
  }
  *this = h;
  return true;
}

// ---- NWaveFile ----

NWaveFile::~NWaveFile() {
  if (Handle) std::fclose(Handle);
  Handle = nullptr;
}

bool NWaveFile::InitFromFile(const char* path) {
  // Closing a handle left from an earlier load lets the asset be initialised again without leaking
  // it.
  if (Handle) std::fclose(Handle);
  Handle = nullptr;
  if (!path) {
    NLog("NWaveFile: no file named");
    return false;
  }
  if (!NSoundAsset::InitFromFile(path)) return false;
  FILE* handle = nullptr;
  if (!LoadWAV(path, true, &handle)) return false;
  return AdoptHandle(handle, path);
}

bool NWaveFile::ReadFromHandle(FILE* handle, const char* name) {
  if (!handle) return false;
  if (!Header.LoadWAVHeaderFromFile(handle, name)) {
    std::fclose(handle);
    return false;
  }
  return AdoptHandle(handle, name);
}

bool NWaveFile::AdoptHandle(FILE* handle, const char* name) {
  const int64_t at = ftello(handle);
  // DataLength is a signed 32-bit count, so a larger size could not be stored in it.
  if (at < 0 || int64_t(Header.DataSize) > INT32_MAX) {
    NLog("NWaveFile: \"%s\": %s", PrintablePath(name ? name : "wave").c_str(),
         at < 0 ? "no position at the samples" : "over 2 GiB of samples");
    std::fclose(handle);
    return false;
  }
  Handle = handle;
  // DataStart counts from the start of the file that holds the wave. With FileOffset 1000 and
  // samples at 44 it is 1044, and LocalDataStart gives 44 back for handles opened by name.
  DataStart = FileOffset + at;
  DataLength = int32_t(Header.DataSize);
  Format[0] = Header.Channels;
  Format[1] = Header.BitsPerSample;
  Format[2] = int32_t(Header.SampleRate);
  return true;
}

void NWaveFile::PreFillBuffer(void* region1, uint32_t length1, void*, uint32_t) {
  // The length is checked because FillBuffer takes an int. Without an open handle the region is
  // left as it is.
  if (Handle && region1 && length1 <= uint32_t(INT_MAX)) FillBuffer(static_cast<char*>(region1), int(length1), true, Handle);
}

void NWaveFile::PostInitBuffer(void* region1, uint32_t length1, void* region2, uint32_t length2) {
  NSoundAsset::PostInitBuffer(region1, length1, region2, length2);
  if (Handle) std::fclose(Handle);
  Handle = nullptr;
}

void NWaveFile::PostInit(bool stream) {
  // A wave no longer than the ring would stream past the end of its data:
  // such a wave is held in memory instead and plays the same way.
  bStream = stream;
  // A wave exactly as long as the ring is also held in memory: with a 16384-byte ring, streaming
  // starts at 16385 bytes.
  if (stream && GetBufferSize_Stream() >= uint32_t(DataLength > 0 ? DataLength : 0)) stream = false;
  NSoundAsset::PostInit(stream);
}

NAudioInterface* NWaveFile::GetAudioInterface() {
  if (!bStream) return new NSound;
  // The stream's own handle is opened here, on the thread that owns the
  // stream manager; the music thread only moves and reads it.
  NStreamingAudio_Wave* stream = new NStreamingAudio_Wave;
  // File and Asset are set before the stream is queued, since the music thread may use it from
  // then on.
  stream->File = OpenAtSamples(0);
  stream->Asset = this;
  NStreamingAudioMgr::MnT_AddSound(stream);
  return stream;
}

// Each pass reads up to the end of the data or of the request, then rewinds if the data ran out.
// With 30 bytes left and 100 wanted, looping takes those 30 and then 70 from the start, while
// stopAtEnd adds 70 zeros and returns true. A null file has no data and yields zeros.
bool NWaveFile::FillBuffer(char* destination, int length, bool stopAtEnd, FILE* file) {
  if (!destination || length <= 0) return false;
  const int64_t start = LocalDataStart();
  const int64_t end = start + (DataLength > 0 ? DataLength : 0);
  const bool unsignedSamples = Format[1] == 8;
  char* out = destination;
  int64_t wanted = length;
  int emptyPasses = 0;
  for (;;) {
    const int64_t position = file ? ftello(file) : -1;
    // A handle outside the samples counts as at their end.
    const int64_t rest = position >= start && position <= end ? end - position : 0;
    const int64_t n = wanted < rest ? wanted : rest;
    const size_t got = n > 0 ? std::fread(out, 1, size_t(n), file) : 0;
    // Flipping the top bit maps 0x80 to 0, 0x00 to -128 and 0xFF to 127. Only bytes just read are
    // converted; the zero fill is already silence in signed form.
    if (unsignedSamples)
      for (size_t i = 0; i < got; ++i) out[i] = char(uint8_t(out[i]) ^ 0x80u);
    out += got;
    wanted -= int64_t(got);
    // When the request ends exactly at the end of the data, n equals rest, so the code goes on to
    // rewind before returning false.
    if (int64_t(got) == n && n < rest) return false;  // the request is complete

    // The data ended (or could not be read further): back to its start.
    if (file) fseeko(file, off_t(start), SEEK_SET);
    if (stopAtEnd) {
      if (wanted <= 0) return false;
      std::memset(out, 0, size_t(wanted));
      return true;
    }
    if (wanted <= 0) return false;
    // Looping over data that yields nothing would never finish.
    emptyPasses = got == 0 ? emptyPasses + 1 : 0;
    // One empty pass is normal when the handle starts at the end of the data: the rewind lets the
    // second pass read. Two in a row mean nothing can be read.
    if (end == start || emptyPasses >= 2) {
      std::memset(out, 0, size_t(wanted));
      return false;
    }
  }
}

FILE* NWaveFile::OpenAtSamples(uint32_t skip) const {
  FILE* file = nullptr;
  if (SourceName.empty() ||
      NStreamMgr::GetInstance()->sopen(&file, SourceName.c_str(), SourceFlag_Packs | SourceFlag_Folders) != 0 ||
      !file) {
    NLog("NWaveFile: \"%s\" cannot be opened again", PrintablePath(SourceName).c_str());
    return nullptr;
  }
  // The skip is not compared with the data length; FillBuffer treats a position beyond the samples
  // as their end.
  if (fseeko(file, off_t(LocalDataStart() + skip), SEEK_SET) != 0) {
    NLog("NWaveFile: \"%s\": cannot move to its samples", PrintablePath(SourceName).c_str());
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void NWaveFile::StreamFromFile() {
  if (Handle) std::fclose(Handle);
  // Null if the file cannot be opened again, in which case PreFillBuffer does nothing.
  Handle = OpenAtSamples(0);
}
