// The sound-effect generator: its description language, what it renders and
// the wave bytes it writes.
#include "tools/sfxgen/SfxGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/ToolRun.h"

namespace {

using trov_test::Bytes;

sfxgen::Description Parsed(const std::string& text) {
  sfxgen::Description d;
  std::string error;
  EXPECT_TRUE(sfxgen::Parse(text, d, error)) << error;
  return d;
}

TEST(SfxGen, BadDescriptionsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"hum 440", "line 1: unknown word 'hum'"},
      {"# fine\nchannels 3", "line 2: channels must be 1 or 2"},
      {"sine", "line 1: sine needs a frequency"},
      {"sine 440 volume", "line 1: 'volume' has no value"},
      {"sine 440 volume loud", "line 1: 'volume' needs a number, not 'loud'"},
      {"sine 440 volume 2", "line 1: volume must lie between 0 and 1"},
      {"sine 440 wobble 1", "line 1: unknown key 'wobble'"},
      {"sine 30000", "line 1: the frequency must lie between 0 and 22050 Hz"},
      {"length -1", "line 1: length must lie between 0 and 30 seconds"},
      {"noise 0 seed 1.5", "line 1: seed must be a whole number from 0 to 4294967295"},
      {"sine 440 length 1\nsine 220", "line 2: a voice without a length needs the sound's length"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    sfxgen::Description d;
    std::string error;
    EXPECT_FALSE(sfxgen::Parse(c.text, d, error));
    EXPECT_EQ(error, c.error);
  }
}

// A garbage source's words come back escaped: control bytes, broken UTF-8
// and a NUL never reach the terminal, and a long word is cut.
TEST(SfxGen, WordsOfAGarbageSourceAreShownEscaped) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"\x1b[2Jhum 440", "line 1: unknown word '\\x1B[2Jhum'"},
      {std::string("hum\0x 440", 9), "line 1: unknown word 'hum\\x00x'"},
      {"sine 440 vol\xff 1", "line 1: unknown key 'vol\\xFF'"},
      {"sine 440 volume \a\x7f", "line 1: 'volume' needs a number, not '\\x07\\x7F'"},
      {"sine 440 \xe2\x82", "line 1: '\\xE2\\x82' has no value"},
      {"sine 440 a\\b", "line 1: 'a\\\\b' has no value"},
      // Whole UTF-8 characters stand as they are.
      {"kl\xc3\xa4nge 440", "line 1: unknown word 'kl\xc3\xa4nge'"},
      {std::string(100, 'x') + " 440", "line 1: unknown word '" + std::string(64, 'x') + "...'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    sfxgen::Description d;
    std::string error;
    EXPECT_FALSE(sfxgen::Parse(c.text, d, error));
    EXPECT_EQ(error, c.error);
  }
}

// A sound effect lasts at most 30 seconds and has 1 to 64 voices; the
// refusal names the line that goes past, before anything is mixed.
TEST(SfxGen, DescriptionsPastTheLimitsOrWithoutSoundAreRefused) {
  std::string voices64, voices65;
  for (int i = 0; i < 64; ++i) voices64 += "sine 440 length 0.01\n";
  voices65 = voices64 + "# one more\nsine 220 length 0.01\n";
  struct Case {
    std::string text;
    const char* error;  // empty: accepted
  };
  const Case kCases[] = {
      // An hour in three lines.
      {"channels 2\nlength 3600\nsine 440", "line 2: length must lie between 0 and 30 seconds"},
      {"sine 440 length 3600", "line 1: length must lie between 0 and 30"},
      {"length 1\nsine 440 start 3600", "line 2: start must lie between 0 and 30"},
      {"sine 440 attack 31 length 1", "line 1: attack must lie between 0 and 30"},
      {"sine 440 start 20 length 10.5", "line 1: the voice ends at 30.5 seconds, past the 30 seconds a sound may last"},
      {voices65, "line 66: a sound has at most 64 voices"},
      {"", "the description has no voice: a sound needs a sine, square, triangle, saw or noise line"},
      {"# nothing but settings\nchannels 2\nlength 1\n",
       "the description has no voice: a sound needs a sine, square, triangle, saw or noise line"},
      {"length 0\nsine 440", "the sound lasts less than one sample"},
      {"sine 440 length 0.00001", "the sound lasts less than one sample"},
      // At the limits.
      {"sine 440 start 20 length 10", ""},
      {"channels 2\nlength 30\nsine 440", ""},
      {voices64, ""},
      {"sine 440 length 0.00002", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    sfxgen::Description d;
    std::string error;
    EXPECT_EQ(sfxgen::Parse(c.text, d, error), !*c.error);
    EXPECT_EQ(error, c.error);
  }
  sfxgen::Description longest;
  std::string error;
  ASSERT_TRUE(sfxgen::Parse("channels 2\nlength 30\nsine 440", longest, error));
  EXPECT_EQ(sfxgen::FrameCount(longest), 30u * 44100u);
}

// A voice that would play no sample (it starts at or after the sound's end,
// or lasts less than a sample) is a mistake in its times: the tool refuses
// it, naming the file and the voice's line, and writes nothing.
TEST(SfxGen, TheToolRefusesAVoiceThatPlaysNoSampleAtItsLine) {
  trov_test::TempUserFolder folder;
  const std::string source = folder.root() + "/Voices.wav.txt";
  const std::string out = folder.root() + "/Voices.wav";
  struct Case {
    const char* text;
    const char* said;  // after "sfxgen: <file>: "; empty: written
  };
  const Case kCases[] = {
      {"length 0.5\nsine 440 start 1 length 0.1\n",
       "line 2: the voice starts at 1 seconds, not before the sound ends at 0.5 seconds"},
      {"sine 440 length 0.5\n# late\nsine 220 start 0.5 length 0\n",
       "line 3: the voice starts at 0.5 seconds, not before the sound ends at 0.5 seconds"},
      {"length 0.5\nsine 440\nsine 220 start 0.1 length 0\n", "line 3: the voice lasts less than one sample"},
      {"length 0.5\nsine 440\nnoise 0 length 0.00001\n", "line 3: the voice lasts less than one sample"},
      // One sample before the end is a voice; the sound's end cuts it.
      {"length 0.5\nsine 440 start 0.4999 length 1\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(trov_test::WriteFileText(source, c.text));
    const trov_test::ToolRun run = trov_test::RunInProcess(sfxgen::Run, "sfxgen", {source, out});
    trov_test::ExpectSourceOutcome(run, *c.said ? "sfxgen: " + source + ": " + c.said : "", {out});
  }
}

// Mixed a block at a time, a sound is the same whatever the blocks: noise
// keeps its level and sequence, slides and envelopes their place.
TEST(SfxGen, BlocksOfAnySizeMixTheSameSound) {
  const sfxgen::Description d = Parsed(
      "channels 2\nlength 0.05\n"
      "noise 3000 volume 0.4 seed 9 attack 0.01 release 0.02 pan 0.3\n"
      "square 880 to 220 start 0.013 length 0.03 duty 0.3 volume 0.5\n"
      "noise 0 start 0.02 volume 0.2 seed 4\n"
      "sine 100 to 2000 volume 0.6 decay 0.03 sustain 0.2 pan -0.7\n");
  const std::vector<int16_t> whole = sfxgen::Render(d);
  ASSERT_EQ(whole.size(), 2u * 2205u);
  for (size_t block : {size_t(1), size_t(7), size_t(573), size_t(2205)}) {
    SCOPED_TRACE(block);
    sfxgen::Mixer mixer(d);
    std::vector<int16_t> pieces(whole.size(), 0);
    size_t at = 0;
    for (size_t n; (n = mixer.Next(pieces.data() + at * 2, block)) > 0; at += n) ASSERT_LE(n, block);
    EXPECT_EQ(at, 2205u);
    EXPECT_EQ(pieces, whole);
  }
}

TEST(SfxGen, ASineIsSampledAtFullScale) {
  const std::vector<int16_t> s = sfxgen::Render(Parsed("length 0.01\nsine 440"));
  ASSERT_EQ(s.size(), 441u);
  for (size_t i : {size_t(0), size_t(25), size_t(100), size_t(440)})
    EXPECT_EQ(s[i], int16_t(std::lround(32767.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0)))) << i;
}

TEST(SfxGen, WavesHaveTheirShapes) {
  // 1102.5 Hz is a period of 40 samples.
  const std::vector<int16_t> square = sfxgen::Render(Parsed("length 0.001\nsquare 1102.5 duty 0.25"));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(square[size_t(i)], i < 10 ? 32767 : -32767) << i;
  const std::vector<int16_t> saw = sfxgen::Render(Parsed("length 0.001\nsaw 1102.5"));
  EXPECT_EQ(saw[0], -32767);
  EXPECT_EQ(saw[20], 0);
  const std::vector<int16_t> triangle = sfxgen::Render(Parsed("length 0.001\ntriangle 1102.5"));
  EXPECT_EQ(triangle[0], 32767);
  EXPECT_EQ(triangle[10], 0);
  EXPECT_EQ(triangle[20], -32767);
  // Noise repeats with its seed and differs without it.
  const std::string noise = "length 0.01\nnoise 0 volume 0.5 seed ";
  EXPECT_EQ(sfxgen::Render(Parsed(noise + "7")), sfxgen::Render(Parsed(noise + "7")));
  EXPECT_NE(sfxgen::Render(Parsed(noise + "7")), sfxgen::Render(Parsed(noise + "8")));
}

TEST(SfxGen, EnvelopesShapeTheLevel) {
  // A square at 0 Hz stays high: the level is the envelope alone.
  const std::vector<int16_t> s =
      sfxgen::Render(Parsed("length 0.1\nsquare 0 attack 0.01 decay 0.01 sustain 0.5 release 0.02"));
  ASSERT_EQ(s.size(), 4410u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[147], int16_t(std::lround(32767.0 / 3.0)));         // a third of the attack
  EXPECT_EQ(s[441], 32767);                                        // peak
  EXPECT_EQ(s[441 + 441 / 2 + 1], int16_t(std::lround(32767.0 * (1.0 - 0.5 * 221.0 / 441.0))));
  EXPECT_EQ(s[2000], int16_t(std::lround(32767.0 * 0.5)));         // sustain
  EXPECT_EQ(s[4410 - 441], int16_t(std::lround(32767.0 * 0.5 * 0.5)));  // half the release left
}

TEST(SfxGen, VoicesAreSummedPannedAndClipped) {
  const std::vector<int16_t> stereo = sfxgen::Render(Parsed("channels 2\nsquare 0 length 0.001 volume 0.5 pan 0.5"));
  ASSERT_EQ(stereo.size(), 88u);
  EXPECT_EQ(stereo[0], int16_t(std::lround(32767.0 * 0.25)));
  EXPECT_EQ(stereo[1], int16_t(std::lround(32767.0 * 0.5)));
  const std::vector<int16_t> loud = sfxgen::Render(Parsed("square 0 length 0.001 volume 0.8\nsquare 0 length 0.001 volume 0.8"));
  EXPECT_EQ(loud[0], 32767);
  // A later start leaves silence before it; the sound ends with its last voice.
  const std::vector<int16_t> late = sfxgen::Render(Parsed("square 0 start 0.001 length 0.001"));
  ASSERT_EQ(late.size(), 88u);
  EXPECT_EQ(late[43], 0);
  EXPECT_EQ(late[44], 32767);
}

TEST(SfxGen, WritesACanonicalWave) {
  const Bytes wave = sfxgen::EncodeWave16({1, -2, 300}, 1, 8000);
  const Bytes expected = {
      'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',  // RIFF size 36 + 6
      'f', 'm', 't', ' ', 16, 0, 0, 0,                       // fmt chunk of 16 bytes
      1, 0, 1, 0,                                            // PCM, 1 channel
      0x40, 0x1F, 0, 0,                                      // 8000 Hz
      0x80, 0x3E, 0, 0,                                      // 16000 bytes per second
      2, 0, 16, 0,                                           // block align 2, 16 bits
      'd', 'a', 't', 'a', 6, 0, 0, 0,                        // 6 sample bytes
      1, 0, 0xFE, 0xFF, 0x2C, 0x01,
  };
  EXPECT_EQ(wave, expected);
  // An odd data size is followed by a pad byte the size does not count.
  const uint8_t three[3] = {0x80, 0x81, 0x82};
  const Bytes odd = sfxgen::EncodeWave(1, 8, 11025, three, 3);
  ASSERT_EQ(odd.size(), 48u);
  EXPECT_EQ(odd[40], 3);
  EXPECT_EQ(odd[4], 40);
  EXPECT_EQ(odd[47], 0);
}

// The tool writes the wave or nothing; a refusal says why on standard error,
// naming the file (and the line where there is one), with nothing a
// terminal would obey.
TEST(SfxGen, TheToolWritesTheWaveOrNothing) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const std::string good = at + "Good.wav.txt";
  const std::string bad = at + "Bad.wav.txt";
  ASSERT_TRUE(trov_test::WriteFileText(good, "length 0.01\nsine 440\n"));
  ASSERT_TRUE(trov_test::WriteFileText(bad, "sine 440 volume 9\n"));
  const std::string empty = at + "Empty.wav.txt";
  const std::string hour = at + "Hour.wav.txt";
  ASSERT_TRUE(trov_test::WriteFileText(empty, ""));
  ASSERT_TRUE(trov_test::WriteFileText(hour, "channels 2\nlength 3600\nsine 440\n"));
  const std::string escape = at + "Odd\x1b[2J.wav.txt";
  ASSERT_TRUE(trov_test::WriteFileText(escape, "length 0.01\nsine 440 pitch\xc2\x9b 2\n"));
  struct Case {
    std::string in, out;
    int result;
    std::string said;  // part of standard error
  };
  const Case kCases[] = {
      {good, at + "Good.wav", 0, ""},
      {bad, at + "Bad.wav", 1, "sfxgen: " + bad + ": line 1: volume must lie between 0 and 1"},
      {at + "Missing.wav.txt", at + "Missing.wav", 1,
       "sfxgen: cannot read \"" + at + "Missing.wav.txt\": No such file or directory"},
      {folder.root(), at + "Folder.wav", 1, "sfxgen: cannot read \"" + folder.root() + "\": Is a directory"},
      {empty, at + "Empty.wav", 1, "sfxgen: " + empty + ": the description has no voice"},
      {hour, at + "Hour.wav", 1, "sfxgen: " + hour + ": line 2: length must lie between 0 and 30 seconds"},
      {escape, at + "Odd.wav", 1,
       "sfxgen: " + at + "Odd\\x1B[2J.wav.txt: line 2: unknown key 'pitch\\xC2\\x9B'"},
      {good, at + "no/such/folder/Good.wav", 1,
       "sfxgen: cannot write \"" + at + "no/such/folder/Good.wav\": No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    const trov_test::ToolRun run = trov_test::RunInProcess(sfxgen::Run, "sfxgen", {c.in, c.out});
    trov_test::ExpectRefusal(run, c.result, {c.said});
    EXPECT_EQ(trov_test::Exists(c.out), c.result == 0);
  }
  EXPECT_EQ(trov_test::ReadFileBytes(at + "Good.wav").size(), 44u + 882u);
  EXPECT_EQ(trov_test::RunInProcess(sfxgen::Run, "sfxgen", {}).status, 2);
}

}  // namespace
