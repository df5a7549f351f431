/*
 * Turns a text description into samples and a wave file. Parse checks the text into a Description;
 * a Mixer converts its voices to frame ranges, gains and slopes, and repeated Next calls sum them
 * into 16-bit blocks until one returns 0. Parse and Mixer share FrameCount and VoiceFrames, so the
 * ranges checked are the ranges played. A Mixer only moves forward, carrying its position and
 * noise state between calls. Render collects the blocks in memory, while Run writes the header
 * first and then each block.
 */
#include "tools/sfxgen/SfxGen.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "tools/common/ReadSource.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"

namespace sfxgen {

namespace {

// The whole word must be consumed, so "0.5s" fails. strtod also takes "inf" and "nan", which
// isfinite turns away. errno is cleared first because strtod sets it on a range error but does not
// reset it on success. out changes only on success.
bool ReadNumber(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(word.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool WaveNamed(const std::string& word, Wave& out) {
  static const struct {
    const char* name;
    Wave wave;
  } kWaves[] = {{"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle},
                {"saw", Wave::Saw}, {"noise", Wave::Noise}};
  for (const auto& w : kWaves)
    if (word == w.name) {
      out = w.wave;
      return true;
    }
  return false;
}

// Looks the key up in a table of member pointers, so one range check and one message serve the
// double fields. A repeated key overwrites the earlier value. The low bound of 0 on "length" and
// "to" keeps a text from writing the negative values that mean "not given".
bool SetKey(Voice& v, const std::string& key, double value, std::string& why) {
  struct Key {
    const char* name;
    double Voice::*field;
    double low, high;
  };
  static const Key kKeys[] = {
      {"start", &Voice::start, 0, kMaxSeconds},      {"length", &Voice::length, 0, kMaxSeconds},
      {"volume", &Voice::volume, 0, 1},              {"pan", &Voice::pan, -1, 1},
      {"to", &Voice::toFrequency, 0, 22050},         {"attack", &Voice::attack, 0, kMaxSeconds},
      {"decay", &Voice::decay, 0, kMaxSeconds},      {"sustain", &Voice::sustain, 0, 1},
      {"release", &Voice::release, 0, kMaxSeconds},  {"duty", &Voice::duty, 0, 1},
  };
  if (key == "seed") {
    // Checked before the cast: converting a double outside uint32_t's range is undefined.
    if (value < 0 || value > 4294967295.0 || value != std::floor(value)) {
      why = "seed must be a whole number from 0 to 4294967295";
      return false;
    }
    v.seed = uint32_t(value);
    return true;
  }
  for (const Key& k : kKeys) {
    if (key != k.name) continue;
    if (value < k.low || value > k.high) {
      char text[96];
      std::snprintf(text, sizeof(text), "%s must lie between %g and %g", k.name, k.low, k.high);
      why = text;
      return false;
    }
    v.*k.field = value;
    return true;
  }
  why = "unknown key '" + PrintableText(key) + "'";
  return false;
}

// Advances the caller's state and returns it. A nonzero state never turns into zero, so results
// run from 1 to 4294967295. State 1 becomes 8193, stays 8193 through the right shift, and ends as
// 270369.
uint32_t NextRandom(uint32_t& state) {
  // xorshift32; a zero state would stay zero.
  if (state == 0) state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// The envelope at t seconds into a voice lasting length seconds.
double Envelope(const Voice& v, double t, double length) {
  double level = v.sustain;
  // Attack 0.1, decay 0.2 and sustain 0.5 give, at t = 0.2, 1 - 0.5 * 0.1 / 0.2 = 0.75. The tests
  // for > 0 also keep a zero time from being a divisor.
  if (v.attack > 0 && t < v.attack) level = t / v.attack;
  else if (v.decay > 0 && t < v.attack + v.decay) level = 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
  const double left = length - t;
  // Release scales whatever level the voice has reached, so it may overlap the attack or decay:
  // with release 0.2 and 0.05 seconds left, the level is quartered.
  if (v.release > 0 && left < v.release) level *= left > 0 ? left / v.release : 0.0;
  return level;
}

// The frames a voice plays in a sound of `frames` frames: from `first`,
// `count` of them (0 when it starts at or past the end).
void VoiceFrames(const Voice& v, size_t frames, size_t& first, size_t& count) {
  first = size_t(std::llround(v.start * kSampleRate));
  // The comparison comes first because the unsigned subtraction would wrap for a late start. In a
  // sound of 44100 frames, start 0.5 gives first 22050 and count 22050, even if the voice's length
  // is 1.
  count = first < frames ? frames - first : 0;
  if (v.length >= 0) count = std::min(count, size_t(std::llround(v.length * kSampleRate)));
}

// Frames mixed at a time.
constexpr size_t kBlockFrames = 4096;

// "30 seconds", "0.25 seconds".
std::string Seconds(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%g seconds", value);
  return text;
}

// Low byte first whatever the host's byte order, as RIFF requires.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}

}  // namespace

// Fills a local Description and copies it to out only when every check has passed, so a refused
// text leaves out as it was.
bool Parse(const std::string& text, Description& out, std::string& error) {
  Description d;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int openEnded = 0;  // line of the last voice lasting to the end of the sound
  std::vector<int> voiceLines;
  // Reads number by reference, so the checks after the loop must set it to the voice's line before
  // they call this.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;

    double value = 0;
    // As a line's first word "length" sets the sound's length; after a wave it is the voice's key.
    // A later line replaces an earlier one.
    if (w[0] == "channels" || w[0] == "length") {
      if (w.size() != 2 || !ReadNumber(w[1], value)) return fail(w[0] + " takes one number");
      if (w[0] == "channels") {
        if (value != 1 && value != 2) return fail("channels must be 1 or 2");
        d.channels = int(value);
      } else {
        if (value < 0 || value > kMaxSeconds) return fail("length must lie between 0 and " + Seconds(kMaxSeconds));
        d.length = value;
      }
      continue;
    }
    Voice v;
    if (!WaveNamed(w[0], v.wave)) return fail("unknown word '" + PrintableText(w[0]) + "'");
    if (d.voices.size() == kMaxVoices) return fail("a sound has at most " + std::to_string(kMaxVoices) + " voices");
    if (w.size() < 2 || !ReadNumber(w[1], value)) return fail(w[0] + " needs a frequency");
    if (value < 0 || value > 22050) return fail("the frequency must lie between 0 and 22050 Hz");
    v.frequency = value;
    // Wave and frequency make two words and each key adds two, so an odd count means the last key
    // lacks its value, as in "sine 440 volume".
    if (w.size() % 2 != 0) return fail("'" + PrintableText(w.back()) + "' has no value");
    for (size_t i = 2; i + 1 < w.size(); i += 2) {
      std::string why;
      if (!ReadNumber(w[i + 1], value))
        return fail("'" + PrintableText(w[i]) + "' needs a number, not '" +
                    PrintableText(w[i + 1]) + "'");
      if (!SetKey(v, w[i], value, why)) return fail(why);
    }
    // Waits until the keys are read, since they come in any order. Start 20 and length 15 are each
    // in range, yet end at 35.
    if (v.length >= 0 && v.start + v.length > kMaxSeconds)
      return fail("the voice ends at " + Seconds(v.start + v.length) + ", past the " + Seconds(kMaxSeconds) +
                  " a sound may last");
    d.voices.push_back(v);
    voiceLines.push_back(number);
    if (v.length < 0) openEnded = number;
  }
  // Only known after the last line, because the sound's length may follow the voices. Lines count
  // from 1, so 0 means no open-ended voice.
  if (d.length < 0 && openEnded) {
    number = openEnded;
    return fail("a voice without a length needs the sound's length");
  }
  // Refused like any other source that makes nothing: an empty wave would
  // stand in for the sound without a word.
  if (d.voices.empty()) {
    error = "the description has no voice: a sound needs a sine, square, triangle, saw or noise line";
    return false;
  }
  const size_t frames = FrameCount(d);
  if (frames == 0) {
    error = "the sound lasts less than one sample";
    return false;
  }
  // A voice that plays nothing is a mistake in its times, not a silence.
  for (size_t i = 0; i < d.voices.size(); ++i) {
    size_t first = 0, count = 0;
    VoiceFrames(d.voices[i], frames, first, count);
    number = voiceLines[i];
    if (first >= frames)
      return fail("the voice starts at " + Seconds(d.voices[i].start) + ", not before the sound ends at " +
                  Seconds(double(frames) / kSampleRate));
    if (count == 0) return fail("the voice lasts less than one sample");
  }
  out = d;
  return true;
}

size_t FrameCount(const Description& d) {
  double total = d.length;
  if (total < 0) {
    total = 0;
    for (const Voice& v : d.voices) total = std::max(total, v.start + (v.length < 0 ? 0 : v.length));
  }
  // Parse holds every time to kMaxSeconds; a description made in code is
  // held to it here.
  return size_t(std::llround(std::min(total, kMaxSeconds) * kSampleRate));
}

Mixer::Mixer(const Description& d) : channels_(d.channels == 2 ? 2 : 1), frames_(FrameCount(d)) {
  for (const Voice& v : d.voices) {
    Playing p;
    p.voice = v;
    VoiceFrames(v, frames_, p.first, p.count);
    if (p.first >= frames_) continue;
    // Taken from the count after any cut by the sound's end, so the release fades out before the
    // cut.
    p.seconds = double(p.count) / kSampleRate;
    // Pan lowers only the far side: 0.5 gives left 0.5 and right 1.
    p.leftGain = channels_ == 2 && v.pan > 0 ? 1.0 - v.pan : 1.0;
    p.rightGain = channels_ == 2 && v.pan < 0 ? 1.0 + v.pan : 1.0;
    // Dividing by count - 1 puts the target frequency on the last sample: 440 to 880 over 441
    // frames gains 1 Hz a sample. A single-frame voice would divide by zero, so it gets no slide.
    p.slope = v.toFrequency >= 0 && p.count > 1 ? (v.toFrequency - v.frequency) / double(p.count - 1) : 0.0;
    p.random = v.seed;
    voices_.push_back(p);
  }
}

// out must have room for maxFrames times the channel count. Voices are summed as doubles in
// block_, so a sum past full scale survives until the final clip.
size_t Mixer::Next(int16_t* out, size_t maxFrames) {
  const size_t n = std::min(maxFrames, frames_ - done_);
  if (n == 0) return 0;
  const size_t channels = size_t(channels_);
  block_.assign(n * channels, 0.0);
  // Each sample sums the voices in their order, as a whole-length mix would.
  for (Playing& p : voices_) {
    const Voice& v = p.voice;
    if (p.first >= done_ + n || p.first + p.count <= done_) continue;
    // from and to count from the voice's own start. With done_ and n both 4096, a voice at 5000
    // lasting 1000 runs from 0 to 1000 and lands at block frame 904.
    const size_t from = done_ > p.first ? done_ - p.first : 0;
    const size_t to = std::min(p.count, done_ + n - p.first);
    for (size_t i = from; i < to; ++i) {
      const double t = double(i) / kSampleRate;
      const double hertz = v.frequency + p.slope * double(i);
      // Cycles so far: the sum of every earlier sample's frequency, in closed
      // form so that rounding does not pile up.
      const double phase = (v.frequency * double(i) + p.slope * double(i) * (double(i) - 1.0) / 2.0) / kSampleRate;
      const double cycle = phase - std::floor(phase);
      double s = 0;
      switch (v.wave) {
        case Wave::Sine:
          s = std::sin(2.0 * M_PI * phase);
          break;
        case Wave::Square:
          // cycle is at least 0 and below 1, so duty 0 stays low and duty 1 stays high.
          s = cycle < v.duty ? 1.0 : -1.0;
          break;
        case Wave::Triangle:
          // Starts at 1, reaches -1 at half a cycle and climbs back.
          s = 4.0 * std::fabs(cycle - 0.5) - 1.0;
          break;
        case Wave::Saw:
          s = 2.0 * cycle - 1.0;
          break;
        // previous starts at -1, so the first sample always draws. At 11025 Hz the phase gains
        // 0.25 a sample, and a level lasts four samples. The divisor is half of 4294967295, which
        // maps the draws to just above -1 up to 1.
        case Wave::Noise:
          // A new level at every whole cycle, or every sample at 0 Hz.
          if (p.previous < 0 || hertz <= 0 || std::floor(phase) != std::floor(p.previous))
            p.held = double(NextRandom(p.random)) / 2147483647.5 - 1.0;
          s = p.held;
          break;
      }
      // Kept in the Playing entry, like held and random, so noise does not depend on where blocks
      // split.
      p.previous = phase;
      const double level = s * v.volume * Envelope(v, t, p.seconds);
      const size_t at = (p.first + i - done_) * channels;
      if (channels == 2) {
        block_[at] += level * p.leftGain;
        block_[at + 1] += level * p.rightGain;
      } else {
        block_[at] += level;
      }
    }
  }
  for (size_t i = 0; i < block_.size(); ++i) {
    const double clipped = block_[i] < -1.0 ? -1.0 : (block_[i] > 1.0 ? 1.0 : block_[i]);
    // Scaling by 32767 keeps both signs symmetric; -32768 is never produced.
    out[i] = int16_t(std::lround(clipped * 32767.0));
  }
  done_ += n;
  return n;
}

std::vector<int16_t> Render(const Description& d) {
  Mixer mixer(d);
  const size_t channels = d.channels == 2 ? 2 : 1;
  std::vector<int16_t> out(mixer.Frames() * channels);
  // Ends because Next returns at least one frame while any remain.
  for (size_t at = 0; at < mixer.Frames();) at += mixer.Next(out.data() + at * channels, kBlockFrames);
  return out;
}

std::vector<uint8_t> WaveHeader(int channels, int bitsPerSample, int sampleRate, size_t size) {
  std::vector<uint8_t> b;
  const uint32_t padded = uint32_t(size + (size & 1u));
  const uint16_t blockAlign = uint16_t(channels * (bitsPerSample / 8));
  PutId(b, "RIFF");
  // Counts what follows this field: 4 bytes of "WAVE", 24 of "fmt " chunk, 8 of "data" header and
  // the padded data. Five data bytes give 42 here, while the data chunk still records 5.
  Put32(b, 36 + padded);
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, uint16_t(channels));
  Put32(b, uint32_t(sampleRate));
  Put32(b, uint32_t(sampleRate) * blockAlign);
  Put16(b, blockAlign);
  Put16(b, uint16_t(bitsPerSample));
  PutId(b, "data");
  Put32(b, uint32_t(size));
  return b;
}

std::vector<uint8_t> EncodeWave(int channels, int bitsPerSample, int sampleRate, const uint8_t* data, size_t size) {
  std::vector<uint8_t> b = WaveHeader(channels, bitsPerSample, sampleRate, size);
  // An empty vector's data() may be null, so nothing is inserted for size 0.
  if (size) b.insert(b.end(), data, data + size);
  if (size & 1u) b.push_back(0);
  return b;
}

std::vector<uint8_t> EncodeWave16(const std::vector<int16_t>& samples, int channels, int sampleRate) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) Put16(bytes, uint16_t(s));
  return EncodeWave(channels, 16, sampleRate, bytes.data(), bytes.size());
}

int Run(int argc, char** argv) {
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  const char* usage = "usage: sfxgen <description.txt> <out.wav>\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  if (!words.Usable() || words.operands.size() != 2) return tools::SayUsage("sfxgen", usage, words);
  const char* const* paths = words.operands.data();
  // Before anything is said: it would land in the output.
  if (tools::StandardErrorHoldsAnOutput({paths[1]})) return 1;
  std::string text;
  if (!tools::ReadSource("sfxgen", paths[0], text)) return 1;

  Description d;
  std::string error;
  if (!Parse(text, d, error)) {
    std::fprintf(stderr, "sfxgen: %s: %s\n", PrintablePath(paths[0]).c_str(), error.c_str());
    return 1;
  }
  // Written a block at a time as it is mixed: a sound costs its file, not
  // a copy of it in memory.
  Mixer mixer(d);
  const size_t channels = size_t(d.channels);
  // The header can go out before any mixing because Frames() is already known. Two bytes a sample
  // make the size even, so no pad byte has to follow.
  const std::vector<uint8_t> header = WaveHeader(d.channels, 16, kSampleRate, mixer.Frames() * channels * 2);
  NOutputFile out;
  if (!tools::StageOutput("sfxgen", out, paths[1], header.data(), header.size())) return 1;
  bool ok = true;
  std::vector<int16_t> samples(kBlockFrames * channels);
  std::vector<uint8_t> bytes;
  // ok is tested first, so a failed write stops the mixing as well.
  for (size_t n; ok && (n = mixer.Next(samples.data(), kBlockFrames)) > 0;) {
    bytes.clear();
    for (size_t i = 0; i < n * channels; ++i) Put16(bytes, uint16_t(samples[i]));
    ok = out.Write(bytes.data(), bytes.size());
  }
  if (!ok) {
    tools::ReportUnwritten("sfxgen", out);
    return 1;
  }
  // Reached only once every block has been written.
  return tools::CommitTogether("sfxgen", {&out}) ? 0 : 1;
}

}  // namespace sfxgen
