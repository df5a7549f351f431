/*
 * Turns the bytes of a chip tune into rows of values ready for playback. The path constructor sets
 * the idle tune, reads the file and passes its bytes to ReadFromBytes, which parses the header,
 * settles the row count and decodes each row through NM2Datum into four NM2SingleDatum. The source
 * bytes are not needed afterwards.
 */
#include "engine/audio/NM2Tune.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/NByteCursor.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"

// For example, 0x2F450000 holds note 69 without fine pitch (440 Hz), volume 15, selector 2 and
// kind 0, hence duty 0.5.
NM2SingleDatum::NM2SingleDatum(uint32_t word) {
  const double fine = double(word & 0xFFFFu) / 65536.0;
  const double note = double((word >> 16) & 0xFFu);
  // The constant is the twelfth root of 2, one semitone. Note 81 lies twelve above 69, so it gives
  // 2 * 440 / 44100, about 0.02 cycles per sample.
  PhaseStep = float(std::pow(1.0594630943592953, note + fine - 69.0) * 440.0 / 44100.0);
  Volume = float((word >> 24) & 0xFu);
  const uint32_t selector = (word >> 28) & 3u;
  const uint32_t kind = (word >> 30) & 3u;
  Duty = 0.5f;
  bShortNoise = false;
  if (kind <= 1) {
    static const float kDuty[4] = {0.125f, 0.25f, 0.5f, 0.75f};
    Duty = kDuty[selector];
  } else if (kind == 3) {
    bShortNoise = selector != 0;
  }
}

NM2Datum::NM2Datum(const uint32_t* words)
    : Pulse1(words[0]), Pulse2(words[1]), Triangle(words[2]), Noise(words[3]) {}

const NM2SingleDatum& NM2Datum::Channel(int c) const {
  switch (c) {
    case 0:
      return Pulse1;
    case 1:
      return Pulse2;
    case 2:
      return Triangle;
    default:
      return Noise;
  }
}

NM2Tune::NM2Tune() { MakeIdle(); }

NM2Tune::NM2Tune(const char* path) {
  MakeIdle();
  uint8_t* data = nullptr;
  int size = -1;
  if (path) NStreamMgr::GetInstance()->ReadContentsAlloc(path, data, size, SourceFlag_Packs | SourceFlag_Folders);
  if (!data || size < 0) {
    NLog("NM2Tune: \"%s\" is in no data source; playing silence",
         PrintablePath(path ? path : "(no name)").c_str());
    // Reached with null data or with a buffer whose size is negative; delete[] accepts both.
    delete[] data;
    return;
  }
  ReadFromBytes(data, size_t(size), path);
  delete[] data;
}

void NM2Tune::MakeIdle() {
  Rows.clear();
  Rows.push(NM2Datum());
  bLoop = true;
  LoopPoint = 0.0f;
}

bool NM2Tune::ReadFromBytes(const uint8_t* data, size_t size, const char* name) {
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(name ? name : "tune");
  name = shown.c_str();
  NByteReader r(data, size);
  // A short file leaves 0 in the words it lacks.
  uint32_t reserved0 = 0, reserved1 = 0;
  int32_t major = 0, minor = 0, bytesPerRow = 0, dataBytes = 0;
  r.read(reserved0);
  r.read(major);
  r.read(minor);
  r.read(reserved1);
  r.read(bytesPerRow);
  r.read(dataBytes);
  bool loop = true;
  // The flag byte moves the loop point from offset 24 to 25, so it must be read first. Files
  // without it loop.
  if (IsVersion(major, minor, 1, 1)) {
    uint8_t flag = 1;
    r.read(flag);
    loop = flag != 0;
  }
  float loopPoint = 0.0f;
  r.read(loopPoint);

  if (bytesPerRow == 0) {
    NLog("NM2Tune: \"%s\": offset 16: 0 bytes per row; playing silence", name);
    MakeIdle();
    return false;
  }
  // Divided in 64 bits, since the lowest 32-bit value divided by -1 would overflow. Header values
  // of opposite sign give a negative count, which becomes 0.
  int64_t rows = int64_t(dataBytes) / int64_t(bytesPerRow);
  if (rows < 0) rows = 0;
  // Never more rows than the bytes left can begin; a file cut inside its
  // header has none.
  const int64_t present = r.failed() ? 0 : int64_t((r.remaining() + kRowBytes - 1) / kRowBytes);
  if (rows > present) {
    NLog("NM2Tune: \"%s\": offset %zu: header asks for %lld rows, %lld present; reading those", name, r.offset(),
         (long long)rows, (long long)present);
    rows = present;
  }

  Rows.clear();
  Rows.setMinCapacity(unsigned(rows));
  for (int64_t i = 0; i < rows; ++i) {
    // Zeroed first for a row cut short: 40 bytes left count as (40 + 15) / 16 = 3 rows, and the
    // third gets 8 real bytes and 8 zeros.
    uint8_t bytes[kRowBytes] = {};
    const size_t n = r.remaining() < kRowBytes ? r.remaining() : kRowBytes;
    r.readBytes(bytes, n);
    uint32_t words[4];
    for (int w = 0; w < 4; ++w)
      words[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 | uint32_t(bytes[4 * w + 2]) << 16 |
                 uint32_t(bytes[4 * w + 3]) << 24;
    Rows.push(NM2Datum(words));
  }
  Rows.setMinCapacity(0);
  bLoop = loop;
  LoopPoint = loopPoint;
  return true;
}
