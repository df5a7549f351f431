// The title theme heard from the running game: the program's whole life
// cycle in a real window with SDL's disk audio driver writing what the
// device plays to a file. The game has no title menu of its own yet, so
// the test's game object opens the title from its first frame, as the title
// menu does when it opens; it lets the theme play a little over five
// seconds, then closes the window. The first five seconds of the theme in
// the capture, aligned and level-normalised, must match an offline render of
// the shipped "theme.nm2". Shut-down takes the process's engine singletons
// down, so this runs in an executable of its own.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/app/NWindowFactory.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NStreamMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/audio/SynthTestSupport.h"
#include "tests/game/RunGame.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kCompared = 5.0;  // seconds of the theme compared

struct Heard {
  bool opened = false;
  uint32_t reverb = 0;
  float musicVolume = 1.0f;
  std::string failure;
};
Heard gHeard;

class TitleThemeGame : public VorlikGame {
 public:
  // The data build's folder, wherever the test runs from.
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  }
  // A small window with the flat picture and no reverb: the test listens,
  // and a busy software renderer or the reverb's delay lines would only take
  // time from the music thread, which on a loaded test machine then falls
  // behind the device and lets it play stale blocks.
  void preinit() override {
    VorlikGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    config->Access(NHashedString("Video"), NHashedString("Fullscreen")) = false;
    config->Access(NHashedString("Video"), NHashedString("WidthWindowed")) = int32_t(320);
    config->Access(NHashedString("Video"), NHashedString("HeightWindowed")) = int32_t(240);
    config->Access(NHashedString("CRT"), NHashedString("Sim")) = false;
    config->Access(NHashedString("Audio"), NHashedString("Reverb")) = false;
  }
  void update_engine() override {
    VorlikGame::update_engine();
    if (!gHeard.opened) {
      gHeard.opened = true;
      gHeard.reverb = GetReverbWord();
      if (NAudioMgr::Instance) gHeard.musicVolume = NAudioMgr::Instance->MusicVolume.load();
      OnTitleScreenOpened(nullptr);
      openedAt = SDL_GetTicks64();
      return;
    }
    auto* synth = SynthSound ? dynamic_cast<NStreamingAudio_NMS*>(SynthSound->GetStreamingSound()) : nullptr;
    if (!synth) {
      Fail("no synthesizer");
      return;
    }
    const Uint64 now = SDL_GetTicks64();
    if (now - openedAt > 40000) {
      Fail("the theme never played five seconds");
      return;
    }
    // Rendered that far, then a moment for the device to play it out.
    NUtilVector<NM2Tune_Playing> playing;
    synth->GetTunesPlaying(playing);
    for (const NM2Tune_Playing& tune : playing)
      if (tune.Name == NHashedString("TitleThemeTune") && tune.ElapsedTime >= kCompared + 0.6 && !doneAt)
        doneAt = now;
    if (doneAt && now - doneAt > 600 && !closed) {
      closed = true;
      game_test::CloseGameWindow(*this);
    }
  }

 private:
  void Fail(const char* why) {
    if (closed) return;
    gHeard.failure = why;
    closed = true;
    game_test::CloseGameWindow(*this);
  }
  Uint64 openedAt = 0;
  Uint64 doneAt = 0;
  bool closed = false;
};

// First sample louder than the threshold, or the length.
size_t Onset(const std::vector<int16_t>& s, int threshold) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(int(s[i])) > threshold) return i;
  return s.size();
}

double Dot(const std::vector<int16_t>& a, size_t at, const std::vector<int16_t>& b, size_t from, size_t n) {
  double sum = 0, ea = 0, eb = 0;
  for (size_t k = 0; k < n; k += 2) {
    sum += double(a[at + k]) * b[from + k];
    ea += double(a[at + k]) * a[at + k];
    eb += double(b[from + k]) * b[from + k];
  }
  return ea > 0 && eb > 0 ? sum / std::sqrt(ea * eb) : -2.0;
}

TEST(TitleTheme, TheRunningGamePlaysTheShippedThemeOnTheTitle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string capture = folder.root() + "/capture.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  ASSERT_EQ(game_test::RunGameProgram(new TitleThemeGame), 0);
  ASSERT_TRUE(gHeard.opened);
  ASSERT_EQ(gHeard.failure, "");

  const trov_test::Bytes raw = trov_test::ReadFileBytes(capture);
  const std::vector<int16_t> left = trov_test::Channel16(raw, 0, 4);

  // The tune as the data build wrote it.
  const trov_test::Bytes themeBytes = trov_test::ReadFileBytes(trov_test::RuntimePath("theme.nm2"));
  NM2Tune theme;
  ASSERT_TRUE(theme.ReadFromBytes(themeBytes.data(), themeBytes.size(), "theme.nm2"));
  ASSERT_GT(theme.Rows.size(), 1u);
  const size_t compared = size_t(kCompared * kRate);
  const size_t block = size_t(0.5 * kRate);
  const std::vector<int16_t> reference = synth_test::OnePass({theme}, compared, gHeard.reverb, gHeard.musicVolume);

  // Where the theme begins: the first loud sample of each, then the best
  // match of the first half second around it.
  const size_t heardOnset = Onset(left, 600), renderedOnset = Onset(reference, 600);
  int loudest = 0;
  for (int16_t v : left) loudest = std::max(loudest, std::abs(int(v)));
  ASSERT_LT(heardOnset, left.size()) << "the capture is silent (" << left.size() << " frames, loudest " << loudest
                                     << ")";
  ASSERT_LT(renderedOnset, reference.size());
  const long kSearch = 2048;
  long offset = long(heardOnset) - long(renderedOnset);
  {
    double best = -2.0;
    long at = offset;
    for (long o = offset - kSearch; o <= offset + kSearch; ++o) {
      if (o < 0 || size_t(o) + block > left.size()) continue;
      const double c = Dot(left, size_t(o), reference, 0, block);
      if (c > best) best = c, at = o;
    }
    offset = at;
  }
  ASSERT_GE(offset, 0);
  ASSERT_LE(size_t(offset) + compared, left.size()) << "less than five seconds of the theme were captured";

  // One correlation over the five seconds, means removed, so neither the
  // level nor an offset of the signal counts.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t k = 0; k < compared; ++k) {
    const double x = left[size_t(offset) + k], y = reference[k];
    n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
  EXPECT_GE(r, 0.95) << "captured " << left.size() << " frames, theme from " << heardOnset;
}

}  // namespace
