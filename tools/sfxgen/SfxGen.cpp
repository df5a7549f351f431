#include "tools/sfxgen/SfxGen.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>

namespace sfxgen {

namespace {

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

bool SetKey(Voice& v, const std::string& key, double value, std::string& why) {
  struct Key {
    const char* name;
    double Voice::*field;
    double low, high;
  };
  static const Key kKeys[] = {
      {"start", &Voice::start, 0, 3600},      {"length", &Voice::length, 0, 3600},
      {"volume", &Voice::volume, 0, 1},       {"pan", &Voice::pan, -1, 1},
      {"to", &Voice::toFrequency, 0, 22050},  {"attack", &Voice::attack, 0, 3600},
      {"decay", &Voice::decay, 0, 3600},      {"sustain", &Voice::sustain, 0, 1},
      {"release", &Voice::release, 0, 3600},  {"duty", &Voice::duty, 0, 1},
  };
  if (key == "seed") {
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
  why = "unknown key '" + key + "'";
  return false;
}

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
  if (v.attack > 0 && t < v.attack) level = t / v.attack;
  else if (v.decay > 0 && t < v.attack + v.decay) level = 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
  const double left = length - t;
  if (v.release > 0 && left < v.release) level *= left > 0 ? left / v.release : 0.0;
  return level;
}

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

bool Parse(const std::string& text, Description& out, std::string& error) {
  Description d;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int openEnded = 0;  // line of the last voice lasting to the end of the sound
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
    if (w[0] == "channels" || w[0] == "length") {
      if (w.size() != 2 || !ReadNumber(w[1], value)) return fail(w[0] + " takes one number");
      if (w[0] == "channels") {
        if (value != 1 && value != 2) return fail("channels must be 1 or 2");
        d.channels = int(value);
      } else {
        if (value < 0 || value > 3600) return fail("length must lie between 0 and 3600 seconds");
        d.length = value;
      }
      continue;
    }
    Voice v;
    if (!WaveNamed(w[0], v.wave)) return fail("unknown word '" + w[0] + "'");
    if (w.size() < 2 || !ReadNumber(w[1], value)) return fail(w[0] + " needs a frequency");
    if (value < 0 || value > 22050) return fail("the frequency must lie between 0 and 22050 Hz");
    v.frequency = value;
    if (w.size() % 2 != 0) return fail("'" + w.back() + "' has no value");
    for (size_t i = 2; i + 1 < w.size(); i += 2) {
      std::string why;
      if (!ReadNumber(w[i + 1], value)) return fail("'" + w[i] + "' needs a number, not '" + w[i + 1] + "'");
      if (!SetKey(v, w[i], value, why)) return fail(why);
    }
    d.voices.push_back(v);
    if (v.length < 0) openEnded = number;
  }
  if (d.length < 0 && openEnded) {
    number = openEnded;
    return fail("a voice without a length needs the sound's length");
  }
  out = d;
  return true;
}

std::vector<int16_t> Render(const Description& d) {
  const int channels = d.channels == 2 ? 2 : 1;
  double total = d.length;
  if (total < 0) {
    total = 0;
    for (const Voice& v : d.voices) total = std::max(total, v.start + (v.length < 0 ? 0 : v.length));
  }
  const size_t frames = size_t(std::llround(total * kSampleRate));
  std::vector<double> mix(frames * size_t(channels), 0.0);

  for (const Voice& v : d.voices) {
    const size_t first = size_t(std::llround(v.start * kSampleRate));
    if (first >= frames) continue;
    size_t count = frames - first;
    if (v.length >= 0) count = std::min(count, size_t(std::llround(v.length * kSampleRate)));
    const double seconds = double(count) / kSampleRate;
    const double leftGain = channels == 2 && v.pan > 0 ? 1.0 - v.pan : 1.0;
    const double rightGain = channels == 2 && v.pan < 0 ? 1.0 + v.pan : 1.0;
    const double slope = v.toFrequency >= 0 && count > 1 ? (v.toFrequency - v.frequency) / double(count - 1) : 0.0;
    double previous = -1;
    uint32_t random = v.seed;
    double held = 0;
    for (size_t i = 0; i < count; ++i) {
      const double t = double(i) / kSampleRate;
      const double hertz = v.frequency + slope * double(i);
      // Cycles so far: the sum of every earlier sample's frequency, in closed
      // form so that rounding does not pile up.
      const double phase = (v.frequency * double(i) + slope * double(i) * (double(i) - 1.0) / 2.0) / kSampleRate;
      const double cycle = phase - std::floor(phase);
      double s = 0;
      switch (v.wave) {
        case Wave::Sine:
          s = std::sin(2.0 * M_PI * phase);
          break;
        case Wave::Square:
          s = cycle < v.duty ? 1.0 : -1.0;
          break;
        case Wave::Triangle:
          s = 4.0 * std::fabs(cycle - 0.5) - 1.0;
          break;
        case Wave::Saw:
          s = 2.0 * cycle - 1.0;
          break;
        case Wave::Noise:
          // A new level at every whole cycle, or every sample at 0 Hz.
          if (previous < 0 || hertz <= 0 || std::floor(phase) != std::floor(previous))
            held = double(NextRandom(random)) / 2147483647.5 - 1.0;
          s = held;
          break;
      }
      previous = phase;
      const double level = s * v.volume * Envelope(v, t, seconds);
      const size_t at = (first + i) * size_t(channels);
      if (channels == 2) {
        mix[at] += level * leftGain;
        mix[at + 1] += level * rightGain;
      } else {
        mix[at] += level;
      }
    }
  }

  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    const double clipped = mix[i] < -1.0 ? -1.0 : (mix[i] > 1.0 ? 1.0 : mix[i]);
    out[i] = int16_t(std::lround(clipped * 32767.0));
  }
  return out;
}

std::vector<uint8_t> EncodeWave(int channels, int bitsPerSample, int sampleRate, const uint8_t* data, size_t size) {
  std::vector<uint8_t> b;
  const uint32_t padded = uint32_t(size + (size & 1u));
  const uint16_t blockAlign = uint16_t(channels * (bitsPerSample / 8));
  PutId(b, "RIFF");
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: sfxgen <description.txt> <out.wav>\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "sfxgen: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) text.append(chunk, n);
  std::fclose(in);

  Description d;
  std::string error;
  if (!Parse(text, d, error)) {
    std::fprintf(stderr, "sfxgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> wave = EncodeWave16(Render(d), d.channels);
  FILE* out = std::fopen(argv[2], "wb");
  bool ok = out && std::fwrite(wave.data(), 1, wave.size(), out) == wave.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "sfxgen: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace sfxgen
