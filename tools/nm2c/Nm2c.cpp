/*
 * Compiles the text of a tune to ".nm2" bytes. Compile first reads the text line by line, taking
 * directives at once and queueing the other words by channel with their line numbers. Then, for
 * each channel, Expand flattens the repeat groups and CompilePart turns the result into one 32-bit
 * word per row. The four channels are brought to one row count and interleaved, and Encode lays a
 * header and those words out as bytes. A refusal on the way leaves its message in `error`, and Run
 * then stops before it opens the output.
 */
#include "tools/nm2c/Nm2c.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"

namespace nm2c {

namespace {

// Bounds one group's count; nested groups multiply, so their total is held by `maxWords` in
// Expand. The message there spells this number out as text, so the two change together.
constexpr long kMaxRepeat = 1000;
// Groups are expanded by recursion, one call per '['; far past any tune's
// need, and far short of what the stack holds.
constexpr int kMaxGroupDepth = 64;

// Parts are compiled only after the whole text has been read, so a word carries its line along for
// the messages.
struct Token {
  std::string text;
  int line = 0;
};

// The values index the per-channel arrays in Compile and set a channel's place within a row, so
// their order shapes the output.
enum Channel { Pulse1 = 0, Pulse2 = 1, Triangle = 2, Noise = 3 };

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

// A word of the text as a message quotes it: escaped, and cut when long.
std::string Quoted(const std::string& word) { return "'" + PrintableText(word) + "'"; }

// A whole decimal number in [lo, hi].
bool Number(const std::string& s, long lo, long hi, long& out) {
  // Nine digits at most keep strtol within a 32-bit long. A sign, a space or an empty word is
  // refused here too, which strtol alone would not do.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::strtol(s.c_str(), nullptr, 10);
  // `out` is already set when the range check fails, so it counts only when the result is true.
  return out >= lo && out <= hi;
}

// "C4", "D#4", "Eb-1" as a note number (A4 = 69).
bool NoteName(const std::string& s, long& note) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
  long value = kSemitone[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') {
    ++value;
    ++i;
  } else if (i < s.size() && s[i] == 'b') {
    --value;
    ++i;
  }
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  long octave = 0;
  if (!Number(s.substr(i), 0, 30, octave)) return false;
  if (negative) octave = -octave;
  // Octave -1 starts at 0: C4 is 0 + 5 * 12 = 60 and A4 is 9 + 60 = 69. Cb4 gives 59, the same as
  // B3, while Cb-1 gives -1 and is refused.
  note = value + (octave + 1) * 12;
  return note >= 0 && note <= 255;
}

struct Part {
  std::vector<Token> tokens;
};

// Flattens [ ... ]N groups into indices of the words they repeat.
bool Expand(const std::vector<Token>& in, size_t& i, std::vector<uint32_t>& out, int depth, size_t maxWords,
            std::string& error) {
  // `i` is shared by the nested calls, so each goes on where the last one stopped. Only a "["
  // standing as its own word opens a group; "[C4" passes through as a plain word, which
  // CompilePart refuses.
  while (i < in.size()) {
    const Token& t = in[i];
    if (t.text == "[") {
      if (depth >= kMaxGroupDepth) {
        error = At(t.line) + "groups nest deeper than " + std::to_string(kMaxGroupDepth);
        return false;
      }
      ++i;
      std::vector<uint32_t> inner;
      if (!Expand(in, i, inner, depth + 1, maxWords, error)) return false;
      // The inner call returns true both at a ']' and at the end of the words; only `i` tells the
      // two apart.
      if (i >= in.size()) {
        error = At(t.line) + "'[' without its ']'";
        return false;
      }
      const Token& close = in[i];
      // "]4" and "]x4" both leave "4"; a bare "]" leaves nothing, which Number refuses.
      std::string count = close.text.substr(1);
      if (!count.empty() && count[0] == 'x') count = count.substr(1);
      long n = 0;
      if (!Number(count, 1, kMaxRepeat, n)) {
        error = At(close.line) + Quoted(close.text) + ": a group ends with ']' and a count of 1 to 1000";
        return false;
      }
      ++i;
      // Checked before the copies are made: one word in three nested groups of 1000 would be a
      // thousand million indices, and under the default limit is refused at the outermost group.
      if (out.size() + inner.size() * size_t(n) > maxWords) {
        error = At(close.line) + "the repeats make more than " + std::to_string(maxWords) + " words";
        return false;
      }
      out.reserve(out.size() + inner.size() * size_t(n));
      for (long k = 0; k < n; ++k) out.insert(out.end(), inner.begin(), inner.end());
    } else if (t.text[0] == ']') {
      if (depth == 0) {
        error = At(t.line) + "']' without its '['";
        return false;
      }
      // `i` stays on the ']' so that the caller, which opened the group, can read the count and
      // step past it.
      return true;
    } else {
      out.push_back(uint32_t(i));
      ++i;
    }
  }
  return true;
}

// Plays the words in `order` as a small state machine: settings change the state for the words
// after them, and notes and rests append rows. A setting inside a group runs again at each repeat
// and stays in force after it. `lastNote` and `lastSelector` come in with the channel's starting
// values and go out as Compile needs them for padding.
bool CompilePart(Channel channel, const std::vector<Token>& all, const std::vector<uint32_t>& order,
                 size_t maxRows, std::vector<uint32_t>& words, uint32_t& lastNote, uint32_t& lastSelector,
                 std::string& error) {
  const uint32_t kind = channel == Triangle ? 2u : (channel == Noise ? 3u : 0u);
  long volume = 10, fade = 0, gate = 0, length = 12;
  uint32_t selector = channel == Noise ? 0u : (channel == Triangle ? 0u : 2u);
  for (uint32_t index : order) {
    const Token& t = all[index];
    const std::string& s = t.text;
    long n = 0;
    const char c = s[0];
    // `into` keeps its old value when the number is refused.
    auto setting = [&](long lo, long hi, long& into, const char* what) {
      if (!Number(s.substr(1), lo, hi, n)) {
        error = At(t.line) + Quoted(s) + ": " + what;
        return false;
      }
      into = n;
      return true;
    };
    // A setting letter alone, such as "v", matches none of these branches and ends in the note
    // branch, which refuses it. Note letters are capitals, so "d25" and "D4" do not collide.
    if (c == 'v' && s.size() > 1) {
      if (!setting(0, 15, volume, "a volume is 0 to 15")) return false;
    } else if (c == 'f' && s.size() > 1) {
      if (!setting(0, 15, fade, "a fade is 0 to 15 a row")) return false;
    } else if (c == 'g' && s.size() > 1) {
      if (!setting(0, 10000, gate, "a gate is 0 to 10000 rows")) return false;
    } else if (c == 'l' && s.size() > 1 && s != "long") {
      // "long" also starts with 'l' and must reach the noise mode branch below.
      if (!setting(1, 100000, length, "a length is 1 to 100000 rows")) return false;
    } else if (c == 'd' && s.size() > 1) {
      if (channel != Pulse1 && channel != Pulse2) {
        error = At(t.line) + Quoted(s) + ": only the pulse channels have a duty";
        return false;
      }
      const std::string duty = s.substr(1);
      if (duty == "12" || duty == "12.5") selector = 0;
      else if (duty == "25") selector = 1;
      else if (duty == "50") selector = 2;
      else if (duty == "75") selector = 3;
      else {
        error = At(t.line) + Quoted(s) + ": a duty is 12, 25, 50 or 75";
        return false;
      }
    } else if (s == "long" || s == "short") {
      if (channel != Noise) {
        error = At(t.line) + Quoted(s) + ": only the noise channel has a mode";
        return false;
      }
      selector = s == "short" ? 1u : 0u;
    } else {
      // A note, a note by number or a rest, with an optional length.
      const size_t colon = s.find(':');
      const std::string what = s.substr(0, colon);
      long rows = length;
      if (colon != std::string::npos && !Number(s.substr(colon + 1), 1, 100000, rows)) {
        error = At(t.line) + Quoted(s) + ": a length is 1 to 100000 rows";
        return false;
      }
      long note = 0;
      const bool rest = what == "-";
      if (rest) {
        note = long(lastNote);
      } else if (what.size() > 1 && what[0] == 'n') {
        if (!Number(what.substr(1), 0, 255, note)) {
          error = At(t.line) + Quoted(s) + ": a note number is 0 to 255";
          return false;
        }
      } else if (!NoteName(what, note)) {
        error = At(t.line) + Quoted(s) + ": not a note, rest or setting";
        return false;
      }
      if (words.size() + size_t(rows) > maxRows) {
        error = At(t.line) + "the channel runs past " + std::to_string(maxRows) + " rows";
        return false;
      }
      // With v10 f3 g2, a note of 6 rows sounds for 4, at volumes 10, 7, 4 and 1, and then has 2
      // rows at 0. A gate as long as the note or longer still leaves one sounding row.
      const long sounding = rest ? 0 : (rows > gate ? rows - gate : 1);
      for (long r = 0; r < rows; ++r) {
        long v = r < sounding ? volume - fade * r : 0;
        if (v < 0) v = 0;
        // A rest keeps the pitch and duty of the note before, so the fading
        // tail of that note is not bent.
        words.push_back(Word(uint32_t(note), uint32_t(v), rest ? lastSelector : selector, kind));
      }
      // A duty or mode set before a rest is first heard at the next note, since the rest repeats
      // the stored selector.
      if (!rest) {
        lastNote = uint32_t(note);
        lastSelector = selector;
      }
    }
  }
  return true;
}

}  // namespace

// Packs from the low bit up: fine 16 bits, note 8, volume 4, selector 2, kind 2. Word(69, 10, 2,
// 0) is 0x2A450000. Larger values are masked, not refused, so callers check ranges first.
uint32_t Word(uint32_t note, uint32_t volume, uint32_t selector, uint32_t kind, uint32_t fine) {
  return (fine & 0xFFFFu) | (note & 0xFFu) << 16 | (volume & 0xFu) << 24 | (selector & 3u) << 28 | (kind & 3u) << 30;
}

// `out` is reset first and filled as directives are read, so after a refusal it may hold part of a
// tune.
bool Compile(const std::string& text, Tune& out, std::string& error, const Limits& limits) {
  out = Tune();
  Part parts[4];
  int current = -1;
  long rowsWanted = -1;
  int loopLine = 0;

  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    // '#' after a note letter is a sharp; a comment's '#' starts the line or
    // follows a space.
    for (size_t at = hash; at != std::string::npos; at = line.find('#', at + 1)) {
      // In "D#4 # lead" the first '#' follows a 'D' and is kept; the second follows a space and
      // cuts the line there.
      if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
        line.resize(at);
        break;
      }
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;

    static const char* kChannels[4] = {"pulse1", "pulse2", "triangle", "noise"};
    int channel = -1;
    for (int c = 0; c < 4; ++c)
      if (w[0] == kChannels[c]) channel = c;
    // Words after the name on the same line already belong to the part.
    if (channel >= 0) {
      current = channel;
      for (size_t i = 1; i < w.size(); ++i) parts[channel].tokens.push_back({w[i], number});
      continue;
    }
    if (w[0] == "version") {
      int major = 0, minor = 0;
      char extra = 0;
      // Exactly two conversions must succeed: "2" makes one, and "2.0b" makes three through the
      // trailing %c.
      if (w.size() != 2 || std::sscanf(w[1].c_str(), "%d.%d%c", &major, &minor, &extra) != 2 || major < 1 ||
          major > 100 || minor < 0 || minor > 100) {
        error = At(number) + "a version is written as 2.0";
        return false;
      }
      out.major = major;
      out.minor = minor;
      continue;
    }
    if (w[0] == "loop") {
      if (w.size() == 2 && w[1] == "off") {
        out.loop = false;
      } else {
        char* end = nullptr;
        const double point = w.size() == 2 ? std::strtod(w[1].c_str(), &end) : -1.0;
        // strtod also reads "nan" and "inf": the negated comparison refuses the first, isfinite
        // the second. `*end` catches text left after the number.
        if (w.size() != 2 || !end || *end || !(point >= 0.0) || !std::isfinite(point)) {
          error = At(number) + "a loop point is a row (0 or more) or \"off\"";
          return false;
        }
        out.loop = true;
        out.loopPoint = float(point);
      }
      loopLine = number;
      continue;
    }
    if (w[0] == "rows") {
      long n = 0;
      if (w.size() != 2 || !Number(w[1], 1, long(limits.rows), n)) {
        error = At(number) + "rows is a count of 1 to " + std::to_string(limits.rows);
        return false;
      }
      rowsWanted = n;
      continue;
    }
    // Directives were matched above, so they may stand before or between parts without changing
    // the current channel.
    if (current < 0) {
      error =
          At(number) + Quoted(w[0]) + ": notes come after a channel name (pulse1, pulse2, triangle, noise)";
      return false;
    }
    for (const std::string& s : w) parts[current].tokens.push_back({s, number});
  }

  std::vector<uint32_t> channelWords[4];
  uint32_t lastNote[4] = {0, 0, 0, 0};
  uint32_t lastSelector[4] = {2, 2, 0, 0};
  size_t longest = 0;
  for (int c = 0; c < 4; ++c) {
    std::vector<uint32_t> order;
    size_t i = 0;
    if (!Expand(parts[c].tokens, i, order, 0, limits.words, error)) return false;
    if (!CompilePart(Channel(c), parts[c].tokens, order, limits.rows, channelWords[c], lastNote[c], lastSelector[c],
                     error))
      return false;
    if (channelWords[c].size() > longest) longest = channelWords[c].size();
  }
  // A rows directive wins over the longest channel, and with it even a tune without notes
  // compiles, as silence.
  const size_t rows = rowsWanted > 0 ? size_t(rowsWanted) : longest;
  if (rows == 0) {
    error = "the tune has no rows: give a channel some notes";
    return false;
  }
  // Checked only now because the row count depends on the compiled parts. Without a loop directive
  // the point is 0 and passes, so `loopLine` is a real line whenever this message is made.
  if (out.loop && !(out.loopPoint < float(rows))) {
    error = At(loopLine) + "the loop point lies past the last row (" + std::to_string(rows) + " rows)";
    return false;
  }
  if (!out.loop && !(out.major > 1 || (out.major == 1 && out.minor >= 1))) {
    error = At(loopLine) + "a version 1.0 tune always loops; \"loop off\" needs 1.1 or later";
    return false;
  }

  out.words.assign(rows * 4, 0);
  const uint32_t kinds[4] = {0, 0, 2, 3};
  for (int c = 0; c < 4; ++c) {
    for (size_t r = 0; r < rows; ++r) {
      // A channel that ended early goes on at volume 0 with its last pitch and selector, as a rest
      // would; rows past the count are dropped.
      const uint32_t word = r < channelWords[c].size() ? channelWords[c][r]
                                                        : Word(lastNote[c], 0, lastSelector[c], kinds[c]);
      out.words[r * 4 + size_t(c)] = word;
    }
  }
  return true;
}

// The size of `b` is worked out ahead and the writes below are unchecked, so a new header field
// must be added in both places. One row takes 24 + 1 + 4 + 16 = 45 bytes in version 2.0 and 44 in
// 1.0, which has no loop byte.
std::vector<uint8_t> Encode(const Tune& tune) {
  const bool loopFlag = tune.major > 1 || (tune.major == 1 && tune.minor >= 1);
  // Sized once: a long tune is millions of bytes.
  std::vector<uint8_t> b(6 * 4 + (loopFlag ? 1 : 0) + 4 + tune.words.size() * 4);
  size_t at = 0;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at++] = uint8_t(v >> (8 * i));
  };
  const uint32_t dataBytes = uint32_t(tune.Rows() * kRowBytes);
  u32(0);
  u32(uint32_t(tune.major));
  u32(uint32_t(tune.minor));
  u32(0);
  u32(kRowBytes);
  u32(dataBytes);
  if (loopFlag) b[at++] = tune.loop ? 1 : 0;
  uint32_t bits = 0;
  // The float goes out as its bit pattern, through u32, so its byte order is that of the other
  // fields.
  std::memcpy(&bits, &tune.loopPoint, sizeof(bits));
  u32(bits);
  // The words are stored little-endian, as this machine already holds them.
  if constexpr (std::endian::native == std::endian::little) {
    if (!tune.words.empty()) std::memcpy(b.data() + at, tune.words.data(), tune.words.size() * 4);
  } else {
    for (uint32_t w : tune.words) u32(w);
  }
  return b;
}

int Run(int argc, char** argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: nm2c <tune.nm2.txt> <out.nm2>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  if (!words.Usable() || words.operands.size() != 2) return tools::SayUsage("nm2c", usage, words);
  const char* const sourcePath = words.operands[0];
  // Before anything is said: it would land in the output.
  if (tools::StandardErrorHoldsAnOutput({words.operands[1]})) return 1;
  std::string text;
  if (!tools::ReadSource("nm2c", sourcePath, text)) return 1;
  const std::string source = PrintablePath(sourcePath);

  Tune tune;
  std::string error;
  if (!Compile(text, tune, error)) {
    std::fprintf(stderr, "nm2c: %s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = Encode(tune);
  return tools::WriteReplacing("nm2c", words.operands[1], bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace nm2c
