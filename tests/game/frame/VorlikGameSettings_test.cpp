// The game's settings: what a first run writes to "Config.ini", the sliders,
// the reverb word the synthesizer gets and how a changed setting reaches a
// running synthesizer, the monitor housing switch, and the dialog sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/entity/NEntity.h"
#include "engine/renderer/NMesh.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/QuietGame.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/game/frame/FrameTestSupport.h"

namespace {

using frame_test::H;

using game_test::QuietGame;

// The game in the core slot and a fresh settings store around each test.
class GameSettings : public ::testing::Test {
 protected:
  // The settings callbacks are static and find the game through the core slot, so it has to be
  // there before a setting changes. Destroying the store first keeps values and registrations of
  // an earlier test out of this one.
  void SetUp() override {
    NConfigFile::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  // The store goes while the game whose callbacks it holds is still in the slot, and only then
  // does the earlier core return.
  void TearDown() override {
    NConfigFile::DestroyInstance();
    NCore::Instance = previous;
  }
  // As preinit registers: callbacks held back, then released.
  void Register() {
    NConfigFile* c = NConfigFile::GetInstance();
    c->ToggleSuppressCallbacks(true);
    game.registerConfigVars();
    c->ToggleSuppressCallbacks(false);
  }
  // A null section stands for the headerless one. The ASSERT leaves only this helper, so after a
  // failure the calling test still runs on.
  static void Set(const char* section, const char* name, const char* text) {
    ASSERT_TRUE(NConfigFile::GetInstance()->SetVariableValue(section ? H(section) : gNullStr, H(name), text))
        << name;
  }

  QuietGame game;
  NCore* previous = nullptr;
};

// "Config.ini" as sections in order, each with its "name: value" lines.
struct FileSection {
  std::string name;
  std::vector<std::string> lines;
};
// The first entry always exists and takes the lines before any header, so even empty text gives
// one section. "[CRT]\r\nSim: true\r\n" gives an unnamed section without lines, then CRT with one
// line.
std::vector<FileSection> ReadSections(const std::string& text) {
  std::vector<FileSection> out(1);  // the headerless section first
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // This skips the two characters of the line end. After a last line without one it lands past
    // the text, which ends the loop.
    at = end + 2;
    if (line.empty()) continue;
    // Two characters less than the whole line drops both brackets from the name.
    if (line.front() == '[') out.push_back({line.substr(1, line.size() - 2), {}});
    else out.back().lines.push_back(line);
  }
  return out;
}

// One row serves two tests: the line is compared with the written file, and its part before the
// colon is the name used to find the slider. The range is compared only where the step is not 0.
struct Row {
  const char* section;  // "" for the headerless section
  const char* line;     // as written by a first run
  float minimum, maximum, step;  // step 0: no slider
};
// The game's settings in registration order with their defaults as the file
// writes them (six decimals) and their slider ranges.
const Row kRows[] = {
    {"CRT", "Sim: true", 0, 0, 0},
    {"CRT", "PixelAspectRatio: 1.142857", 0.5f, 2, 0.02f},
    {"CRT", "PixelSharpness: 0.300000", 0, 1, 0.02f},
    {"CRT", "Overscan: 0.980000", 0.8f, 2, 0.02f},
    {"CRT", "Sharp: 0.330000", 0, 2, 0.08f},
    {"CRT", "Pers: 0.600000", 0, 1, 0.02f},
    {"CRT", "PersColor: 1.000000, 0.950000, 0.900000, 0.000000", 0, 0, 0},
    {"CRT", "Bleed: 0.500000", 0, 2, 0.04f},
    {"CRT", "Dim: 0.500000", 0, 2, 0.04f},
    {"CRT", "Sat: 1.350000", 0, 4, 0.08f},
    {"CRT", "Bloom: 0.250000", 0, 4, 0.04f},
    {"CRT", "BloomPower: 1.000000", 0.5f, 4, 0.08f},
    {"CRT", "BloomDown: 0.025000", 0, 0.25f, 0.005f},
    {"CRT", "BloomUp: 0.025000", 0, 0.25f, 0.005f},
    {"CRT", "BloomBufferScale: 0.062500", 0.03125f, 0.25f, 0.02f},
    {"CRT", "Refl: 0.450000", 0, 2, 0.04f},
    {"CRT", "ReflBlur: 0.010000", 0, 0.05f, 0.0025f},
    {"CRT", "ReflBlurInnerAmt: 0.200000", 0, 1, 0.005f},
    {"CRT", "ReflBlurInnerDir: 0.000000", 0, 1, 0.005f},
    {"CRT", "Barrel: -0.070000", -0.5f, 2, 0.04f},
    {"CRT", "ScanBright: 0.450000", 0, 1, 0.02f},
    {"CRT", "ScanOpacity: 1.000000", 0, 2, 0.04f},
    {"CRT", "NTSC: 0.260000", 0, 1, 0.02f},
    {"CRT", "NTSCBlend: 1.000000", 0, 1, 0.02f},
    {"CRT", "NTSCLUTBlend: 0.800000", 0, 1, 0.02f},
    {"CRT", "ChrAbbSpread: 0.010000", 0, 0.2f, 0.002f},
    {"CRT", "ChrAbbColor: 1.000000", 0, 1, 0.02f},
    {"CRT", "GrainIntensity: 0.150000", 0, 1, 0.02f},
    {"CRT", "CameraEffects: 1.000000", 0, 1, 0.02f},
    {"CRT", "ForceCameraEffects: false", 0, 0, 0},
    {"CRT", "ShakyCam: 0.250000", 0, 4, 0.02f},
    {"CRT", "ShakyCamRoll: 0.250000", 0, 4, 0.02f},
    {"CRT", "ShakyCamFOV: 0.125000", 0, 4, 0.02f},
    {"CRT", "ShakyCamPower: 2.000000", 0.5f, 4, 0.02f},
    {"CRT", "ShakyCamSpeed: 0.750000", 0, 4, 0.02f},
    {"CRT", "FilmicFOV: 24.000000", 0.05f, 60, 2},
    {"NTSC", "Tint: 5.183186", 4.6831856f, 5.6831856f, 0.02f},
    {"NTSC", "IScalar: 1.750000", 0.25f, 4, 0.08f},
    {"NTSC", "QScalar: 1.000000", 0.25f, 4, 0.08f},
    {"Lighting", "ShowBorder: true", 0, 0, 0},
    {"Lighting", "BorderBrightness: 0.060000", 0, 2, 0.04f},
    {"", "ShowInteractPrompts: true", 0, 0, 0},
    {"", "TransitionSpeed: 1.000000", 0, 0, 0},
    {"Lighting", "DiffuseLight: 0.500000", 0, 2, 0.04f},
    {"Lighting", "SpecularLight: 0.350000", 0, 5, 0.1f},
    {"Lighting", "SpecularPower: 50.000000", 5, 200, 4},
    {"Lighting", "FresnelLight: 1.000000", 0, 10, 0.2f},
    {"Lighting", "LightPosX: 5.000000", -20, 20, 0.8f},
    {"Lighting", "LightPosY: -10.000000", -20, 20, 0.8f},
    {"Audio", "Reverb: true", 0, 0, 0},
    {"Reverb", "HighDelay: 200.000000", 0, 0, 0},
    {"Reverb", "LowDelay: 40.000000", 0, 0, 0},
    {"Reverb", "DryMix: 1.000000", 0, 0, 0},
    {"Reverb", "WetMix: 0.200000", 0, 0, 0},
    {"Reverb", "AttenSpeed: 5.000000", 0, 0, 0},
    // The daily-challenge service: no host, so no request leaves the machine.
    {"VorDailies", "Host: ", 0, 0, 0},
    {"VorDailies", "Port: 80", 0, 0, 0},
    {"VorDailies", "IdleTimeout: 10.000000", 0, 0, 0},
};

TEST_F(GameSettings, AFirstRunWritesTheGamesSettingsAfterTheEnginesInTableOrder) {
  ASSERT_EQ(std::size(kRows), 58u);
  trov_test::TempUserFolder folder;
  // What the engine alone writes.
  NConfigFile::GetInstance()->ToggleSuppressCallbacks(true);
  // The qualified call bypasses the game's own override, so only the base class's settings are
  // registered and the text holds the engine's share alone.
  game.NBaseGame::registerConfigVars();
  const std::vector<FileSection> engine = ReadSections(NConfigFile::GetInstance()->BuildConfigText().text);
  // The store is dropped so that the full registration below starts from nothing and keeps its own
  // order.
  NConfigFile::DestroyInstance();

  Register();
  const std::string path = folder.root() + "/Config.ini";
  NConfigFile::GetInstance()->LoadConfigFile(path.c_str());  // no file yet: written from the defaults
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(path);
  const std::vector<FileSection> written = ReadSections(std::string(bytes.begin(), bytes.end()));

  std::vector<std::string> expectedNames;
  for (const FileSection& s : engine) expectedNames.push_back(s.name);
  // Only these five sections are new. The game's rows for Audio and for the headerless section
  // join sections that the engine has already opened, so they add no name here.
  for (const char* s : {"CRT", "NTSC", "Lighting", "Reverb", "VorDailies"}) expectedNames.push_back(s);
  std::vector<std::string> writtenNames;
  for (const FileSection& s : written) writtenNames.push_back(s.name);
  ASSERT_EQ(writtenNames, expectedNames);

  // Each section: the engine's lines first, then the game's in table order.
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].name);
    // Sections past the engine's count belong to the game alone and start with no expected lines.
    std::vector<std::string> expected = i < engine.size() ? engine[i].lines : std::vector<std::string>();
    for (const Row& r : kRows)
      if (written[i].name == r.section) expected.push_back(r.line);
    EXPECT_EQ(written[i].lines, expected);
  }
}

TEST_F(GameSettings, SlidersCarryTheTableRangesAndTheFieldOfViewGetsOne) {
  Register();
  NConfigFile* c = NConfigFile::GetInstance();
  for (const Row& r : kRows) {
    const std::string line = r.line;
    // The name ends at the first colon, so "Sim: true" gives Sim.
    const std::string name = line.substr(0, line.find(':'));
    SCOPED_TRACE(name);
    const NHashedString section = *r.section ? H(r.section) : gNullStr;
    const ConfigVariable* v = c->FindConfigVar(section, H(name.c_str()));
    ASSERT_NE(v, nullptr);
    // A step of 0 in the table means that the variable must not be marked as a slider at all,
    // which is why its range is skipped below.
    EXPECT_EQ(v->instrumented, r.step != 0.0f);
    if (r.step == 0.0f) continue;
    EXPECT_FLOAT_EQ(v->sliderMin.f, r.minimum);
    EXPECT_FLOAT_EQ(v->sliderMax.f, r.maximum);
    EXPECT_FLOAT_EQ(v->sliderStep.f, r.step);
  }
  // The field of view has no row in the table, being one of the engine's own settings, so its
  // range is checked by hand.
  const ConfigVariable* fov = c->FindConfigVar(gNullStr, H("FOV"));
  ASSERT_NE(fov, nullptr);
  EXPECT_TRUE(fov->instrumented);
  EXPECT_FLOAT_EQ(fov->sliderMin.f, 0.05f);
  EXPECT_FLOAT_EQ(fov->sliderMax.f, 60.0f);
  EXPECT_FLOAT_EQ(fov->sliderStep.f, 2.0f);
  // A slider bounds only its presentation: the store keeps what it is given.
  Set("CRT", "Bloom", "9");
  EXPECT_FLOAT_EQ(c->GetVariableValue_Float(H("CRT"), H("Bloom")), 9.0f);
}

// The high delay sits in bits 20 to 29, the low delay in 12 to 19, the dry mix in 8 to 11, the wet
// mix in 4 to 7 and the attenuation speed in 0 to 3. The mixes are scaled by 15 first, so the
// defaults pack as 200, 40, 15, 3 and 5, which is 0x0C828F35.
TEST_F(GameSettings, TheReverbWordPacksTheBoundedFields) {
  Register();
  struct Case {
    const char* what;
    float high, low, dry, wet, atten;
    bool on;
    uint32_t word;
  };
  // Converting NaN to an integer is undefined in C++, so the packing must settle on 0 for it
  // before any conversion.
  const float nan = std::nanf("");
  // A value beyond its field is held at the field's maximum, as 5000 becomes 1023, so that it
  // can't spill into its neighbour. Fractions are cut, not rounded: a dry mix of 0.13 gives 1.95
  // and packs as 1. Switching the reverb off clears the whole word, whatever the other settings
  // say.
  const Case kCases[] = {
      {"defaults", 200, 40, 1, 0.2f, 5, true, 0x0C828F35u},
      {"past the fields", 5000, 300, 0.5f, 0.2f, 20, true, 1023u << 20 | 255u << 12 | 7u << 8 | 3u << 4 | 15u},
      {"at the maxima", 1023, 255, 1, 1, 15, true, 1023u << 20 | 255u << 12 | 15u << 8 | 15u << 4 | 15u},
      {"truncated", 99.9f, 0.99f, 0.13f, 0.99f, 14.9f, true, 99u << 20 | 0u << 12 | 1u << 8 | 14u << 4 | 14u},
      {"negative", -5, -1, -0.5f, -0.2f, -3, true, 0u},
      {"NaN", nan, nan, nan, nan, nan, true, 0u},
      {"off", 200, 40, 1, 0.2f, 5, false, 0u},
      {"on again", 200, 40, 1, 0.2f, 5, true, 0x0C828F35u},
  };
  NConfigFile* c = NConfigFile::GetInstance();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    c->Access(H("Reverb"), H("HighDelay")) = k.high;
    c->Access(H("Reverb"), H("LowDelay")) = k.low;
    c->Access(H("Reverb"), H("DryMix")) = k.dry;
    c->Access(H("Reverb"), H("WetMix")) = k.wet;
    c->Access(H("Reverb"), H("AttenSpeed")) = k.atten;
    c->Access(H("Audio"), H("Reverb")) = k.on;
    EXPECT_EQ(VorlikGame::GetReverbWord(), k.word);
    // The five fields take 30 bits, so the top two must stay clear for any input.
    EXPECT_EQ(VorlikGame::GetReverbWord() >> 30, 0u);
  }
}

TEST_F(GameSettings, TheBorderSwitchShowsAndHidesTheMonitorOnceItExists) {
  Register();
  NMesh mesh;
  // The mesh alone is not enough for the callback, which also wants the monitor entity.
  game.MonitorMesh = &mesh;
  // No monitor entity yet: nothing changes.
  Set("Lighting", "ShowBorder", "false");
  EXPECT_TRUE(mesh.visible);

  NEntity monitor;
  game.MonitorEntity = &monitor;
  // The setting is already false from before the entity existed, so calling the callback directly
  // applies the stored value without another change.
  VorlikGame::ConfigCallback_ShowBorder();
  EXPECT_FALSE(mesh.visible);
  Set("Lighting", "ShowBorder", "true");
  EXPECT_TRUE(mesh.visible);
  Set("Lighting", "ShowBorder", "false");
  EXPECT_FALSE(mesh.visible);

  // Another object in the game's slot: nothing to act on.
  mesh.visible = true;
  NCore::Instance = nullptr;
  VorlikGame::ConfigCallback_ShowBorder();
  EXPECT_TRUE(mesh.visible);
  NCore::Instance = &game;
  // The entity and the mesh are locals of this test, while the game outlives them until the
  // fixture is gone, so its pointers are cleared before they dangle.
  game.MonitorEntity = nullptr;
  game.MonitorMesh = nullptr;
}

// The game with a running synthesizer: the test stands in for the music
// thread and the device.
class GameSynth : public audio_test::AudioTest, public audio_test::StreamDriver {
 protected:
  // The audio side is set up first and taken down last, so the sound system is there for as long
  // as the game is in the core slot.
  void SetUp() override {
    AudioTest::SetUp();
    NConfigFile::DestroyInstance();
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  void TearDown() override {
    // The sound comes from the audio manager, so the game lets go of its pointer before the audio
    // side is taken down.
    game.SynthSound = nullptr;
    NConfigFile::DestroyInstance();
    NCore::Instance = previous;
    AudioTest::TearDown();
  }
  void Register() {
    NConfigFile* c = NConfigFile::GetInstance();
    c->ToggleSuppressCallbacks(true);
    game.registerConfigVars();
    c->ToggleSuppressCallbacks(false);
  }
  // As the asset creation does: the stream made, started, then the reverb.
  void MakeSynth() {
    NAudioInterface* sound = NAudioMgr::GetInstance()->LoadSound(nullptr, H("MultiSynth"), gNullStr, true);
    ASSERT_NE(sound, nullptr);
    synth = static_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound());
    ASSERT_NE(synth, nullptr);
    synth->Play(true);
    game.SynthSound = sound;
    // Settings changed before the synthesizer existed reached nothing, so the callback is run once
    // by hand to hand over their current values. The pass after it does the music thread's share
    // before a test looks at the effects.
    VorlikGame::ConfigCallback_Reverb();
    Pass();
  }
  // The reverb links share one list with other effects, so they are told apart by type: the cast
  // gives null for anything else.
  int Links() const {
    int n = 0;
    for (NAudioEffect* e : synth->Effects) n += dynamic_cast<NReverbLink*>(e) ? 1 : 0;
    return n;
  }
  static void Set(const char* section, const char* name, const char* text) {
    ASSERT_TRUE(NConfigFile::GetInstance()->SetVariableValue(H(section), H(name), text)) << name;
  }

  QuietGame game;
  NCore* previous = nullptr;
  NStreamingAudio_NMS* synth = nullptr;
};

TEST_F(GameSynth, AChangedReverbSettingRebuildsTheRunningSynthesizersChain) {
  Register();
  // Before the assets exist a change reaches nothing.
  Set("Reverb", "HighDelay", "100");
  MakeSynth();
  // The stream starts with the current settings: 100 ms down by the golden
  // ratio to the 40 ms shortest delay gives 100 and 61.8.
  EXPECT_EQ(synth->Effects.size(), 3u + 2u);
  EXPECT_EQ(Links(), 2);

  struct Step {
    const char* section;
    const char* name;
    const char* value;
    int links;
  };
  // The steps build on one another: the high delay stays at 200 after the first, which is why
  // restoring the wet mix or the switch brings back four links. A fifth would be 29.2 ms, below
  // the 40 ms limit.
  const Step kSteps[] = {
      {"Reverb", "HighDelay", "200", 4},  // 200, 123.6, 76.4, 47.2
      {"Reverb", "WetMix", "0", 0},      // no wet mix: no reverb
      {"Reverb", "WetMix", "0.2", 4},
      {"Audio", "Reverb", "false", 0},
      {"Audio", "Reverb", "true", 4},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(testing::Message() << s.name << " " << s.value);
    Set(s.section, s.name, s.value);
    // The links are counted only after a pass, which stands for the music thread's next turn with
    // the changed setting.
    Pass();
    EXPECT_EQ(Links(), s.links);
    EXPECT_EQ(synth->Effects.size(), 3u + unsigned(s.links));
  }
}

// Dividing a delay by the golden ratio again and again never brings it down to 0, so with a
// shortest delay of 0 the length of the chain needs a limit of its own.
TEST_F(GameSynth, AShortestDelayOfZeroFromTheFileLeavesTheMusicRunning) {
  Register();
  const std::string path = folder.root() + "/Config.ini";
  ASSERT_TRUE(trov_test::WriteFileText(path, "[Reverb]\r\nLowDelay: 0\r\nHighDelay: 1000\r\n"));
  NConfigFile::GetInstance()->LoadConfigFile(path.c_str());
  // The shift is done before the mask, so this reads the low delay's eight bits and shows that the
  // file's 0 was taken over.
  EXPECT_EQ(VorlikGame::GetReverbWord() >> 12 & 0xFFu, 0u);
  MakeSynth();
  EXPECT_GT(Links(), 0);
  // The limit must hold, but some links must remain: a shortest delay of 0 does not turn the
  // reverb off.
  EXPECT_LE(Links(), NStreamingAudio_NMS::kMaxReverbLinks);
  // A second of music is made and played.
  const size_t target = captured.size() + 44100;
  // The count of steps is bounded so that a stream which stops producing fails the check below
  // instead of hanging the test.
  for (int i = 0; i < 10000 && captured.size() < target; ++i) Step();
  EXPECT_GE(captured.size(), target);
}

// The typing sound is a tune playing under the name DialogText. Of the seven cues only 1 and 6 end
// it, and the others must leave it running.
TEST_F(GameSynth, ClosingADialogOrFinishingItsPageStopsTheTypingSound) {
  const NHashedString dialogText("DialogText");
  const NM2Tune typing = synth_test::PulseTune({synth_test::Word(69, 15, 2, 0)});
  for (int cue = 0; cue <= 6; ++cue) {
    SCOPED_TRACE(cue);
    // Without a synthesizer every cue does nothing.
    game.PlayDialogAudio(DialogAudioCue{cue});
  }
  MakeSynth();
  for (int cue = 0; cue <= 6; ++cue) {
    SCOPED_TRACE(cue);
    // The tune is started anew for each cue, since the one before may have stopped it, and the
    // ASSERT makes sure that a silent tune afterwards is the cue's doing.
    synth->PlayTune(typing, dialogText, NMSTU_Sound);
    ASSERT_TRUE(synth->IsTunePlaying(dialogText));
    game.PlayDialogAudio(DialogAudioCue{cue});
    EXPECT_EQ(synth->IsTunePlaying(dialogText), cue != 1 && cue != 6);
    // Cues that leave the tune running would otherwise pass it on to the next round.
    synth->StopTune(dialogText);
  }
}

}  // namespace
