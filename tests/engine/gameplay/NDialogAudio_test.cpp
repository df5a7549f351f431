// The dialog's typing blip on SDL's disk audio driver: the shipped "Talky"
// sound is heard while a page is being typed, and nothing once it is whole.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/NAudioMgr.h"
#include "engine/audio/NAudioServices.h"
#include "engine/audio/NSound.h"
#include "engine/audio/VELMAudioMixer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NTimer.h"
#include "tests/engine/gameplay/DialogTestSupport.h"
#include "tests/support/TestPaths.h"

using dialog_test::Conversation;
using dialog_test::Line;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Magnitude of one frequency in a block of samples (Goertzel).
double Magnitude(const std::vector<double>& x, double hertz) {
  const double w = 2.0 * M_PI * hertz / 44100.0;
  const double k = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s = v + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2);
}

class DialogAudio : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    capture = testing::TempDir() + "dialog_capture_" + std::to_string(::getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    // A millisecond per block instead of the block's own time.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    gTimer->init();
    gTimer->update();
  }
  void TearDown() override {
    NAudioMgr::DestroyInstance();
    NAudioServices::Uninstall();
    NStreamMgr::DestroyInstance();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::remove(capture.c_str());
    DialogTest::TearDown();
  }

  static size_t PlayingCopies(NSound* sound) {
    VELMMixerLock lock;
    size_t playing = 0;
    for (NSoundInst* copy : sound->Copies) playing += copy->Finished() ? 0 : 1;
    return playing;
  }
  static size_t Copies(NSound* sound) {
    VELMMixerLock lock;
    return sound->Copies.size();
  }
  static size_t CaptureSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? size_t(file.tellg()) : 0;
  }

  std::string capture;
};

TEST_F(DialogAudio, TalkyIsHeardWhileTypingAndSilenceFollows) {
  NAudioMgr* m = NAudioMgr::GetInstance();
  NUtilVector<NHashedString> warnings;
  m->init(nullptr, warnings);
  ASSERT_NE(m->DeviceID, 0u) << SDL_GetError();
  auto* talky = static_cast<NSound*>(m->LoadSound("Sounds/Talky.wav", NHashedString("Talky"), gNullStr, false));
  ASSERT_NE(talky, nullptr);

  NDialogProviderComponent* provider = Speaker(Conversation({Line("Hello, traveller.")}));
  provider->TryInitFromTemplate();
  listener->SetProvider(provider);
  game.engineDelta = 1.0f / 64.0f;
  int frames = 0;
  for (; !listener->IsTypingComplete() && frames < 1000; ++frames) {
    gTimer->update();
    listener->Tick();
  }
  EXPECT_EQ(frames, 17) << "one character a frame at 64 a second";
  // Copies stay listed until the manager's update, which nothing runs here;
  // whether one still plays depends on how fast the driver drains it.
  const size_t started = Copies(talky);
  EXPECT_GT(started, 0u) << "the blip was asked for while typing";

  // A whole page asks for nothing more.
  gTimer->update();
  listener->Tick();
  EXPECT_EQ(Copies(talky), started);
  const Uint64 deadline = SDL_GetTicks64() + 30000;
  while (PlayingCopies(talky) > 0) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the blip never ended";
    std::this_thread::yield();
  }
  // Let the device write a good stretch after the last copy ended.
  const size_t ended = CaptureSize(capture);
  while (CaptureSize(capture) < ended + 44100 * 4 / 10) {
    ASSERT_LT(SDL_GetTicks64(), deadline) << "the device stopped writing";
    std::this_thread::yield();
  }
  NAudioMgr::DestroyInstance();  // closes the device and its file

  const std::vector<uint8_t> raw = ReadBytes(capture);
  const size_t count = raw.size() / 4;
  auto sample = [&](size_t frame) {
    const size_t at = frame * 4;
    return double(int16_t(uint16_t(raw[at] | raw[at + 1] << 8)));
  };
  size_t start = 0;
  while (start < count && std::fabs(sample(start)) < 100) ++start;
  ASSERT_LT(start, count) << "the capture is silent";
  // The blip is 50 ms long; its square wave stands at 1318.5 Hz.
  const size_t kBlip = 2205;
  ASSERT_GE(count, start + kBlip);
  std::vector<double> blip(kBlip);
  for (size_t i = 0; i < kBlip; ++i) blip[i] = sample(start + i);
  EXPECT_GT(Magnitude(blip, 1318.5), 10.0 * Magnitude(blip, 440.0));
  // The last tenth of a second the device wrote is silence.
  for (size_t frame = count - 4410; frame < count; ++frame) ASSERT_EQ(sample(frame), 0.0) << frame;
}

}  // namespace
