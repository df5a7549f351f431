#pragma once
// Chip tunes as stored in ".nm2" files: a short header, then one row per
// step of about 1/60 s, each row four 32-bit channel words in the order
// pulse 1, pulse 2, triangle, noise. All little-endian:
//
//   0   u32  reserved            16  i32  bytes per row (only counts rows)
//   4   i32  major version       20  i32  data bytes
//   8   i32  minor version       24  u8   loop flag (from version 1.1 on)
//   12  u32  reserved            24 or 25  f32  loop point, in rows
//   then data bytes / bytes per row rows of 16 bytes each.
//
// A channel word: bits 0-15 fine pitch (1/65536 semitone), 16-23 note (69 is
// the A of 440 Hz), 24-27 volume 0..15, 28-29 selector, 30-31 kind: bit 31
// clear makes the selector a pulse duty (12.5, 25, 50, 75 %), 3 a noise mode
// (0 long, else short), 2 neither.

#include <cstddef>
#include <cstdint>

#include "engine/core/NUtilVector.h"

// One decoded channel word.
struct NM2SingleDatum {
  float PhaseStep = 0.0f;  // cycles per output sample at 44,100 Hz
  float Volume = 0.0f;     // 0..15
  float Duty = 0.0f;
  bool bShortNoise = false;

  NM2SingleDatum() = default;
  explicit NM2SingleDatum(uint32_t word);
};

// One decoded row.
struct NM2Datum {
  NM2SingleDatum Pulse1, Pulse2, Triangle, Noise;

  NM2Datum() = default;
  // Four words in channel order.
  explicit NM2Datum(const uint32_t* words);
  // Channel 0 pulse 1, 1 pulse 2, 2 triangle, 3 noise.
  const NM2SingleDatum& Channel(int c) const;
};

class NM2Tune {
 public:
  static constexpr uint32_t kRowBytes = 16;

  // The idle tune: one silent row, looping.
  NM2Tune();
  // Reads the file through the stream manager; a file that is missing or
  // cannot be read is logged and leaves the idle tune.
  explicit NM2Tune(const char* path);

  // Replaces the tune with the one in the bytes. False, logged with the name,
  // for bytes that hold no tune (the tune is then the idle tune). Rows are
  // bounded by the bytes present; a row cut short reads as zero words.
  bool ReadFromBytes(const uint8_t* data, size_t size, const char* name);
  // The idle tune again.
  void MakeIdle();

  NUtilVector<NM2Datum> Rows;
  bool bLoop = true;
  float LoopPoint = 0.0f;  // rows: the integer part a row, the fraction a share of its time
};
