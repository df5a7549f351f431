// Wave files from loose folders and packs: where the samples are found, what
// the buffer holds, and how damaged files are refused.
#include "engine/audio/NWaveFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using audio_test::AudioTest;
using audio_test::Bytes;
using trov_test::PutU32;
using trov_test::PutText;

// Tests reach a wave in two ways: Load goes through the manager, as a caller in the engine would,
// while RunLoadSequence drives an NWaveFile held by the test itself, so its members can be looked
// at directly.
class WaveFile : public AudioTest {
 protected:
  // One text serves as both file name and hashed key, so a test can ask the manager for the sound
  // again with NHashedString(name).
  NAudioInterface* Load(const std::string& name, bool stream = false) {
    return NAudioMgr::GetInstance()->LoadSound(name.c_str(), NHashedString(name.c_str()), gNullStr, stream);
  }
  // An asset taken through the load sequence by hand, as the manager does.
  void RunLoadSequence(NWaveFile& wave, const char* name, bool stream) {
    // ASSERT_TRUE returns from the function it stands in and so needs one returning void, which is
    // why this helper reports nothing back.
    ASSERT_TRUE(wave.InitFromFile(name));
    wave.PostInit(stream);
    // Desc is read here, so the calls that settle it have to come first.
    wave.Buffer = VELMAudioBuffer::CreateFromDesc(wave.Desc);
    void* r1 = nullptr;
    void* r2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // The same four region variables pass through all three calls. They start null and zero, and
    // the order is fixed: regions are obtained, then filled, then handed back.
    wave.InitBuffer(r1, l1, r2, l2);
    wave.PreFillBuffer(r1, l1, r2, l2);
    wave.PostInitBuffer(r1, l1, r2, l2);
  }
  // Copies the whole buffer, so that a test can compare it with the source bytes in one
  // expectation. The asset must already have its Buffer.
  static Bytes BufferBytes(const NSoundAsset& asset) {
    return Bytes(asset.Buffer->Data, asset.Buffer->Data + asset.Buffer->Size);
  }
};

TEST_F(WaveFile, LooseWaveLoadsWholeIntoMemory) {
  const Bytes data = Counting(10000);
  Write("Beep.wav", Wave(2, 16, 44100, data));
  NAudioInterface* sound = Load("Beep.wav");
  ASSERT_NE(sound, nullptr);
  const NSoundAsset& a = *sound->Asset;
  EXPECT_EQ(a.BufferLen_Bytes(), 10000u);
  EXPECT_EQ(a.Format[0], 2);
  EXPECT_EQ(a.Format[1], 16);
  EXPECT_EQ(a.Format[2], 44100);
  // 12 bytes of RIFF header, 24 of "fmt " chunk and 8 of "data" chunk header come before the first
  // sample: 12 + 24 + 8 = 44.
  EXPECT_EQ(a.DataStart, 44);
  EXPECT_EQ(a.DataLength, 10000);
  EXPECT_EQ(a.FileOffset, 0);
  EXPECT_EQ(a.FileSize, 10044);
  // A loose file names itself, so it can be opened again.
  EXPECT_EQ(a.FilePath, folder.root() + "/Beep.wav");
  EXPECT_EQ(BufferBytes(a), data);
  EXPECT_EQ(a.Buffer->PlayCursor, 0u);
  EXPECT_EQ(a.Buffer->WriteCursor, 0u);
  EXPECT_FALSE(a.Buffer->bLocked);
  // A sound held whole in memory keeps no file open once it is loaded.
  EXPECT_EQ(static_cast<const NWaveFile&>(a).Handle, nullptr);
  // 44100 frames x 2 channels x 2 bytes = 176400. The "samples" of BufferLen_Samples are whole
  // frames: 10000 / 4 = 2500.
  EXPECT_EQ(a.BytesPerSecond(), 176400);
  EXPECT_EQ(a.BufferLen_Samples(), 2500u);
  EXPECT_FLOAT_EQ(a.BufferLen_Seconds(), 10000.0f / 176400.0f);
}

TEST_F(WaveFile, PackEntryReportsThePackAndWhereItsSamplesStart) {
  const Bytes data = Counting(10000);
  const Bytes wave = Wave(2, 16, 44100, data);
  const std::string pack = folder.root() + "/Sounds.npk";
  ASSERT_TRUE(trov_test::WriteFileBytes(
      pack, trov_test::PackImage({{"Readme.txt", std::string(100, 'r')},
                                  {"Sounds\\Beep.wav", std::string(wave.begin(), wave.end())}})));
  NStreamMgr::GetInstance()->AddSourcePack(pack.c_str());

  // The pack lists this entry as "Sounds\Beep.wav"; the request differs in case and in its slash
  // and must still find it.
  NAudioInterface* sound = Load("sounds/BEEP.wav");
  ASSERT_NE(sound, nullptr);
  const NSoundAsset& a = *sound->Asset;
  // The entry starts after the 16-byte header and the 100-byte entry before it.
  EXPECT_EQ(a.FileOffset, 116);
  EXPECT_EQ(a.FileSize, 10044);
  // DataStart counts from the start of the pack, not of the entry, so the samples are at byte 160
  // of the file that FilePath names.
  EXPECT_EQ(a.DataStart, 116 + 44);
  EXPECT_EQ(a.DataLength, 10000);
  EXPECT_EQ(a.FilePath, pack);
  EXPECT_EQ(BufferBytes(a), data);
}

// A wave whose entry starts past 2 GiB in its (sparse) pack is found there
// and loads: its place is not cut to 32 bits.
TEST_F(WaveFile, APackEntryPast2GiBLoadsFromItsPlace) {
  const Bytes data = Counting(1000);
  const Bytes wave = Wave(1, 16, 22050, data);
  const std::string pack = folder.root() + "/Far.npk";
  // 0x90000000 is 2,415,919,104, above the largest signed 32-bit value (2,147,483,647), so an
  // offset kept in an int32_t would turn negative.
  ASSERT_TRUE(trov_test::WriteSparsePack(pack, "Far.wav", std::string(wave.begin(), wave.end()), 0x90000000u));
  NStreamMgr::GetInstance()->AddSourcePack(pack.c_str());
  NAudioInterface* sound = Load("Far.wav");
  ASSERT_NE(sound, nullptr);
  const NSoundAsset& a = *sound->Asset;
  EXPECT_EQ(a.FileOffset, int64_t(0x90000000u));
  EXPECT_EQ(a.FileSize, int64_t(wave.size()));
  EXPECT_EQ(a.DataStart, int64_t(0x90000000u) + 44);
  EXPECT_EQ(a.FilePath, pack);
  EXPECT_EQ(BufferBytes(a), data);
  NStreamMgr::GetInstance()->RemoveSourcePack(pack.c_str());
}

TEST_F(WaveFile, ChunksBeforeFmtAndDataAreSkippedWithTheirPadBytes) {
  const Bytes data = Counting(1000);
  const Bytes canonical = Wave(1, 16, 22050, data);
  // Bytes 12 to 35 are the chunk's 8-byte header and its 16-byte body. What follows from byte 36
  // is the "data" chunk, which is appended separately below.
  const Bytes fmt(canonical.begin() + 12, canonical.begin() + 36);  // "fmt " chunk whole
  // The size field holds the unpadded length, while the chunk takes an even number of bytes: size
  // 7 gives 8 + 7 + 1 = 16 bytes. A reader that forgot the pad byte would look for the next id one
  // byte early.
  auto chunk = [](const char* id, size_t size) {
    Bytes b;
    PutText(b, id);
    PutU32(b, uint32_t(size));
    for (size_t i = 0; i < size; ++i) b.push_back(uint8_t('x'));
    if (size & 1) b.push_back(0);  // pad byte
    return b;
  };
  struct Case {
    const char* what;
    std::vector<Bytes> chunksBeforeFmt;
    std::vector<Bytes> chunksBeforeData;
  };
  const Case kCases[] = {
      {"LIST before each", {chunk("LIST", 26)}, {chunk("LIST", 40)}},
      {"odd sizes padded", {chunk("JUNK", 3)}, {chunk("LIST", 7), chunk("fact", 1)}},
      {"a data chunk before fmt is passed over", {chunk("data", 6)}, {}},
      {"empty chunks", {chunk("JUNK", 0)}, {chunk("LIST", 0)}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    PutText(file, "RIFF");
    // The RIFF size is left at zero, so these files load only if the reader does not depend on
    // that field.
    PutU32(file, 0);
    PutText(file, "WAVE");
    for (const Bytes& b : c.chunksBeforeFmt) file.insert(file.end(), b.begin(), b.end());
    file.insert(file.end(), fmt.begin(), fmt.end());
    for (const Bytes& b : c.chunksBeforeData) file.insert(file.end(), b.begin(), b.end());
    // The 8 bytes added are the id and size of the "data" chunk. In the first case this gives 12 +
    // 34 + 24 + 48 + 8 = 126.
    const size_t dataStart = file.size() + 8;
    file.insert(file.end(), canonical.begin() + 36, canonical.end());
    // A fresh name per case gives each layout its own file and its own key in the manager.
    const std::string name = "Layout" + std::to_string(n++) + ".wav";
    Write(name, file);
    NAudioInterface* sound = Load(name);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Asset->DataStart, int32_t(dataStart));
    EXPECT_EQ(sound->Asset->Format[2], 22050);
    EXPECT_EQ(BufferBytes(*sound->Asset), data);
  }
}

TEST_F(WaveFile, StreamedWaveTakesStreamLengthAndItsFirstSamples) {
  const Bytes data = Counting(100000);
  Write("Long.wav", Wave(2, 16, 44100, data));
  // Half a second at 176400 bytes per second is 88200 bytes, less than the 100000 in the file, so
  // only the first part fits the buffer. The length is set before the load sequence, which sizes
  // the buffer.
  NAudioMgr::GetInstance()->StreamLength = 0.5f;
  NWaveFile wave;
  RunLoadSequence(wave, "Long.wav", true);
  EXPECT_EQ(wave.BufferLen_Bytes(), 88200u);
  EXPECT_EQ(BufferBytes(wave), Bytes(data.begin(), data.begin() + 88200));
}

TEST_F(WaveFile, FillingPastTheEndStopsWithSilenceOrStartsAgain) {
  Bytes data;
  // The values run from 1 to 200 and are never 0, so a zero in the output can only be silence and
  // not a sample.
  for (int i = 0; i < 1000; ++i) data.push_back(uint8_t(1 + i % 200));
  Write("Fill.wav", Wave(1, 16, 44100, data));
  struct Case {
    bool stopAtEnd;
    // What FillBuffer returns: true when it met the end and stopped there, false when it went
    // round to the start.
    bool result;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.stopAtEnd ? "stop at end" : "loop");
    NWaveFile wave;
    ASSERT_TRUE(wave.InitFromFile("Fill.wav"));
    // 100 data bytes remain.
    ASSERT_EQ(fseeko(wave.Handle, wave.LocalDataStart() + 900, SEEK_SET), 0);
    // The 'z' filling would show any byte that FillBuffer left unwritten.
    std::vector<char> out(300, 'z');
    EXPECT_EQ(wave.FillBuffer(out.data(), 300, c.stopAtEnd, wave.Handle), c.result);
    for (int i = 0; i < 300; ++i) {
      // The first 100 bytes are data[900] to data[999]. The other 200 are zeros when stopping, or
      // data[0] to data[199] when looping.
      const uint8_t expected = i < 100 ? data[size_t(900 + i)] : (c.stopAtEnd ? 0 : data[size_t(i - 100)]);
      ASSERT_EQ(uint8_t(out[size_t(i)]), expected) << i;
    }
    // After stopping, the handle is back at the first sample, ready to play again. After looping,
    // it stands behind the 200 bytes already taken from the start, so the next fill goes on from
    // there.
    const int64_t backAt = c.stopAtEnd ? wave.LocalDataStart() : wave.LocalDataStart() + 200;
    EXPECT_EQ(ftello(wave.Handle), backAt);
  }
}

TEST_F(WaveFile, LoopingOverNoSamplesGivesSilence) {
  Write("Empty.wav", Wave(2, 16, 44100, {}));
  NWaveFile wave;
  ASSERT_TRUE(wave.InitFromFile("Empty.wav"));
  EXPECT_EQ(wave.DataLength, 0);
  std::vector<char> out(64, 'z');
  // Going back to the start can never supply the 64 bytes when there are none to repeat, so the
  // loop must give up, write zeros and return.
  EXPECT_FALSE(wave.FillBuffer(out.data(), 64, false, wave.Handle));
  for (char c : out) EXPECT_EQ(c, 0);
  // As a memory sound it loads with an empty buffer and plays out at once.
  NAudioInterface* sound = Load("Empty.wav");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->Asset->BufferLen_Bytes(), 0u);
}

TEST_F(WaveFile, EightBitSamplesBecomeSigned) {
  // 8-bit wave samples are unsigned with silence at 0x80, while the buffer holds signed ones.
  // Flipping the top bit converts them: 0x80 becomes 0, 0xFF becomes 127 and 0x00 becomes -128.
  Write("Byte.wav", Wave(1, 8, 11025, {0x80, 0xFF, 0x00, 0x81}));
  NAudioInterface* sound = Load("Byte.wav");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(BufferBytes(*sound->Asset), (Bytes{0x00, 0x7F, 0x80, 0x01}));
}

TEST_F(WaveFile, ASamplesChunkLongerThanTheFileKeepsWhatIsThere) {
  Bytes file = Wave(2, 16, 44100, Counting(600));
  // The size is little-endian at bytes 40 to 43. 0x2710 is 10000, and the two upper bytes are
  // already zero because the true size is 600.
  file[40] = 0x10;  // declares 10000 bytes
  file[41] = 0x27;
  Write("Cut.wav", file);
  trov_test::LoggedOutput log;
  NAudioInterface* sound = Load("Cut.wav");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->Asset->DataLength, 600);
  EXPECT_EQ(BufferBytes(*sound->Asset), Counting(600));
  EXPECT_EQ(log.Lines("\"data\" chunk of 10000 bytes, 600 present"), 1);
}

// Samples that end inside a frame, cut by a copy or declared so, play only
// their whole frames: a part frame would swap the channels' bytes.
TEST_F(WaveFile, SamplesEndingInsideAFrameKeepTheirWholeFrames) {
  // The kept length is the smaller of present and declared, rounded down to whole frames: 16639
  // bytes in 4-byte frames leave 16636, and 301 in 2-byte frames leave 300.
  struct Case {
    const char* what;
    int channels, bits;
    size_t present;    // sample bytes in the file
    uint32_t declared; // the data chunk's size
    int32_t kept;
    // Null means that no line about frames may be logged, since nothing was cut off inside one.
    const char* logged;
  };
  const Case kCases[] = {
      {"16-bit stereo cut short", 2, 16, 16639, 88200, 16636, "16639 sample bytes end inside a 4-byte frame"},
      {"16-bit stereo, odd size declared", 2, 16, 16639, 16639, 16636, "inside a 4-byte frame"},
      {"16-bit mono cut short", 1, 16, 301, 1000, 300, "301 sample bytes end inside a 2-byte frame"},
      {"8-bit stereo cut short", 2, 8, 301, 1000, 300, "inside a 2-byte frame"},
      {"8-bit mono, every length whole", 1, 8, 301, 1000, 301, nullptr},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes samples = Counting(c.present);
    Bytes file = Wave(c.channels, c.bits, 44100, samples);
    file.resize(44 + c.present);  // no pad byte: the file ends with the samples
    // Writes the declared size over the true one, lowest byte first.
    for (int b = 0; b < 4; ++b) file[40 + size_t(b)] = uint8_t(c.declared >> (8 * b));
    const std::string name = "Part" + std::to_string(n++) + ".wav";
    Write(name, file);
    trov_test::LoggedOutput log;
    NAudioInterface* sound = Load(name);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Asset->DataLength, c.kept);
    Bytes expected(samples.begin(), samples.begin() + c.kept);
    // The loaded buffer holds 8-bit samples as signed values, so the expected bytes need the same
    // top-bit flip.
    if (c.bits == 8)
      for (uint8_t& s : expected) s ^= 0x80;
    EXPECT_EQ(BufferBytes(*sound->Asset), expected);
    EXPECT_EQ(log.Lines(c.logged ? c.logged : "frame"), c.logged ? 1 : 0) << log.Text();
  }
}

TEST_F(WaveFile, DamagedFilesAreRefusedWithAReason) {
  const Bytes good = Wave(2, 16, 44100, Counting(64));
  // Overwrites bytes of a sound file in place, so each case has one thing wrong. The patch must
  // fit inside the file, because std::copy does not make it longer.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  // The order of the checks shows in the reasons. A "fmt " size of 0xFFFFFFF0 is not refused
  // itself, but stepping over it leaves the file, so it is "data" that is missing. Twelve bytes
  // are a complete RIFF header, so that case fails only at the search for "fmt ".
  const Case kCases[] = {
      {"not RIFF", with(0, {'R', 'I', 'F', 'X'}), "expected \"RIFF\" and \"WAVE\", found \"RIFX\" and \"WAVE\""},
      {"not WAVE", with(8, {'A', 'V', 'I', ' '}), "found \"RIFF\" and \"AVI \""},
      {"an id of control bytes", with(0, {0x1B, '[', '2', 'J'}), "found \"\\x1B[2J\" and \"WAVE\""},
      {"float samples", with(20, {3, 0}), "format 3, 2 channels, 16 bits, 44100 Hz"},
      {"three channels", with(22, {3, 0}), "format 1, 3 channels"},
      {"no channels", with(22, {0, 0}), "format 1, 0 channels"},
      {"24-bit", with(34, {24, 0}), "24 bits"},
      {"no rate", with(24, {0, 0, 0, 0}), "16 bits, 0 Hz"},
      {"short fmt", with(16, {14, 0, 0, 0}), "offset 12: \"fmt \" chunk of 14 bytes"},
      {"no fmt", with(12, {'f', 'm', 'x', ' '}), "no \"fmt \" chunk before the end"},
      {"no data", with(36, {'d', 'a', 't', 'x'}), "no \"data\" chunk before the end"},
      {"a chunk size past the end", with(16, {0xF0, 0xFF, 0xFF, 0xFF}), "no \"data\" chunk before the end"},
      {"twelve bytes", Bytes(good.begin(), good.begin() + 12), "no \"fmt \" chunk before the end (offset 12 of 12)"},
      {"three bytes", Bytes(good.begin(), good.begin() + 3), "3 bytes, too short for a RIFF header"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Bad" + std::to_string(n++) + ".wav";
    Write(name, c.file);
    trov_test::LoggedOutput log;
    EXPECT_EQ(Load(name), nullptr);
    // A refused file must not leave a half-made sound registered under its key.
    EXPECT_EQ(NAudioMgr::GetInstance()->GetSound(NHashedString(name.c_str())), nullptr);
    EXPECT_EQ(log.Lines(c.reason), 1) << log.Text();
  }
  // The file's name is escaped too.
  Write("Bad\x1b[2J.wav", kCases[0].file);
  trov_test::LoggedOutput log;
  EXPECT_EQ(Load("Bad\x1b[2J.wav"), nullptr);
  EXPECT_EQ(log.Lines("NWaveFile: \"Bad\\x1B[2J.wav\": offset 0: expected \"RIFF\""), 1) << log.Text();
  // A raw escape byte in the log could act on the terminal that shows it, so only the written form
  // \x1B may appear.
  EXPECT_EQ(log.Text().find('\x1b'), std::string::npos) << log.Text();
}

TEST_F(WaveFile, AWaveCutAtEveryLengthLoadsWhatIsWholeOrNothing) {
  const Bytes good = Wave(2, 16, 44100, Counting(40));
  // The bound is inclusive, so the uncut 84-byte file is tried as well as the empty one.
  for (size_t length = 0; length <= good.size(); ++length) {
    SCOPED_TRACE(length);
    Write("Cut.wav", Bytes(good.begin(), good.begin() + long(length)));
    trov_test::CapturedOutput quiet;
    NWaveFile wave;
    const bool loaded = wave.InitFromFile("Cut.wav");
    // At 44 bytes the "data" header is just complete, so the wave loads with no samples. One byte
    // less and it is refused.
    EXPECT_EQ(loaded, length >= 44);
    if (loaded) {
      // A length of 50 leaves 6 sample bytes, of which one 4-byte frame is kept.
      EXPECT_EQ(wave.DataLength, int32_t((length - 44) / 4 * 4));  // whole 4-byte frames
    }
  }
}

TEST_F(WaveFile, AMissingFileLoadsNothing) {
  trov_test::LoggedOutput log;
  EXPECT_EQ(Load("Nowhere.wav"), nullptr);
  EXPECT_EQ(NAudioMgr::GetInstance()->Sounds.size(), 0u);
  EXPECT_EQ(log.Lines("\"Nowhere.wav\" is in no data source"), 1);
}

TEST_F(WaveFile, AHandleOpenedAgainStandsAtTheSamples) {
  const Bytes data = Counting(300);
  Write("Again.wav", Wave(2, 16, 44100, data));
  NWaveFile wave;
  ASSERT_TRUE(wave.InitFromFile("Again.wav"));
  // The argument counts bytes from the first sample, not from the start of the file, so 100 lands
  // on data[100]. The caller owns the returned handle and closes it.
  FILE* again = wave.OpenAtSamples(100);
  ASSERT_NE(again, nullptr);
  char out[8] = {};
  // 200 bytes remain and 8 are asked for, so the end is not met and the result is false even with
  // stop-at-end set.
  EXPECT_FALSE(wave.FillBuffer(out, 8, true, again));
  EXPECT_EQ(uint8_t(out[0]), data[100]);
  std::fclose(again);
}

}  // namespace
