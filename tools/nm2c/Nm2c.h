#pragma once
// The tune compiler: a readable tune text in, a ".nm2" chip tune out. The
// data build turns every "<name>.nm2.txt" into "<name>.nm2".
//
// One directive or channel part per line group; '#' starts a comment.
//
//   version 2.0     1.0 (no loop byte), 1.1 or 2.0 (the default)
//   loop 192        loop point in rows; a fraction starts that far into the
//                   row. "loop off" plays the tune once (not in version 1.0)
//   rows 576        pads the tune with silence, or cuts it, to this many rows
//
//   pulse1, pulse2, triangle, noise
//                   the lines after it, up to the next channel name, are that
//                   channel's part; naming a channel again continues it
//
// A part is a row of words, read left to right:
//   C4:12  D#4  Eb4:6   a note (A4 is 440 Hz, C-1 the lowest), for the rows
//                       after ':' or for the default length
//   n100:6              a note by number, 0..255 (for noise: the clock rate)
//   -:12                a rest: the channel falls silent, keeping its pitch
//   l12                 default length in rows (12 at the start)
//   v10                 volume 0..15 (10 at the start)
//   f2                  fade: the volume drops by this much every row of a note
//   g2                  gate: the last rows of every note are silent (at least
//                       one row sounds)
//   d12 d25 d50 d75     pulse duty in percent (50 at the start)
//   long short          noise mode (long at the start)
//   [ ... ]4            the words between the brackets, four times
// Rows last about 1/60 s, so 24 rows make a beat of 150 a minute.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nm2c {

constexpr uint32_t kRowBytes = 16;

// One compiled tune: per row the four channel words, and the header values.
struct Tune {
  int32_t major = 2;
  int32_t minor = 0;
  bool loop = true;
  float loopPoint = 0.0f;
  std::vector<uint32_t> words;  // four per row: pulse 1, pulse 2, triangle, noise
  size_t Rows() const { return words.size() / 4; }
};

// A channel word from its fields.
uint32_t Word(uint32_t note, uint32_t volume, uint32_t selector, uint32_t kind, uint32_t fine = 0);

// The most a text may make before it is taken for a mistake: more than two
// hours of rows, or a million words once groups are repeated. A caller that
// compiles many texts in a hurry may ask for less.
struct Limits {
  size_t rows = 500000;
  size_t words = 1000000;
};

// False with a message naming the line when the text is not a tune.
bool Compile(const std::string& text, Tune& out, std::string& error, const Limits& limits = Limits());
// The ".nm2" bytes of a tune.
std::vector<uint8_t> Encode(const Tune& tune);

// nm2c <tune.nm2.txt> <out.nm2>; 0 when written.
int Run(int argc, char** argv);

}  // namespace nm2c
