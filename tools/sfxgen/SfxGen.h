#pragma once
// Sound effects made from a text description: tones and noise with
// envelopes, rendered at 44,100 Hz into 16-bit samples and written as a RIFF
// wave. The data build turns every "<name>.wav.txt" into "<name>.wav".
//
// A description has one directive per line; '#' starts a comment.
//
//   channels 2          1 (the default) or 2
//   length 0.5          seconds in all; by default where the last voice ends
//   <wave> <hertz> [<key> <value>]...
//
// A voice line starts with its wave, sine, square, triangle, saw or noise,
// and its frequency (for noise, how often a new random level is drawn; 0
// draws one every sample). Keys, all optional:
//   start 0       seconds from the start of the sound
//   length        seconds it lasts (by default to the end of the sound)
//   volume 1      peak level, 1 is full scale
//   pan 0         -1 left .. 1 right (stereo only; the far side is attenuated)
//   to            frequency reached at its end, sliding from the first
//   attack 0      seconds rising from silence to the peak
//   decay 0       seconds falling from the peak to the sustain level
//   sustain 1     level held after the decay, a share of the peak
//   release 0     seconds fading to silence before its end
//   duty 0.5      share of a square wave's cycle spent high
//   seed 1        start of a noise voice's random sequence
// Voices are summed; the sum is clipped to full scale.
//
// A sound effect lasts at most kMaxSeconds (every time above is held to it,
// and no voice may end later) and has at least one and at most kMaxVoices
// voices; a description past these limits, one that makes no sample, or one
// with a voice that plays no sample (starting at or after the sound's end,
// or lasting less than a sample) is refused at the line. A voice may run on
// past the sound's length, which cuts it. The tool mixes and writes a block
// of frames at a time, so its memory does not grow with the sound's length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfxgen {

constexpr int kSampleRate = 44100;
constexpr double kMaxSeconds = 30;
constexpr size_t kMaxVoices = 64;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Voice {
  Wave wave = Wave::Sine;
  double frequency = 0;
  double toFrequency = -1;  // below 0: no slide
  double start = 0;
  double length = -1;  // below 0: to the end of the sound
  double volume = 1;
  double pan = 0;
  double attack = 0;
  double decay = 0;
  double sustain = 1;
  double release = 0;
  double duty = 0.5;
  uint32_t seed = 1;
};

struct Description {
  int channels = 1;
  double length = -1;  // below 0: where the last voice ends
  std::vector<Voice> voices;
};

// False with a message naming the line when the text is not a description.
bool Parse(const std::string& text, Description& out, std::string& error);
// How many frames the sound has.
size_t FrameCount(const Description& description);

// Renders a description a block of frames at a time, in order.
class Mixer {
 public:
  explicit Mixer(const Description& description);
  size_t Frames() const { return frames_; }
  // Fills out with the next frames (channels interleaved), at most maxFrames;
  // the number written, 0 once the sound is done.
  size_t Next(int16_t* out, size_t maxFrames);

 private:
  struct Playing {
    Voice voice;
    size_t first = 0;  // frame the voice starts at
    size_t count = 0;  // frames it lasts
    double seconds = 0;
    double leftGain = 1, rightGain = 1;
    double slope = 0;  // hertz gained a sample
    // A noise voice's level, held from one whole cycle to the next.
    double previous = -1;
    uint32_t random = 0;
    double held = 0;
  };

  int channels_;
  size_t frames_;
  size_t done_ = 0;
  std::vector<Playing> voices_;
  std::vector<double> block_;
};

// The frames of the sound, channels interleaved.
std::vector<int16_t> Render(const Description& description);

// A canonical wave: "RIFF", "WAVE", a 16-byte PCM "fmt " chunk and one "data"
// chunk with the given bytes (padded to an even size). WaveHeader is its
// first 44 bytes for a data chunk of dataSize bytes.
std::vector<uint8_t> WaveHeader(int channels, int bitsPerSample, int sampleRate, size_t dataSize);
std::vector<uint8_t> EncodeWave(int channels, int bitsPerSample, int sampleRate, const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeWave16(const std::vector<int16_t>& samples, int channels, int sampleRate = kSampleRate);

// sfxgen <description.txt> <out.wav>; 0 when written.
int Run(int argc, char** argv);

}  // namespace sfxgen
