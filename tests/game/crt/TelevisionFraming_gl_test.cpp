// The television as a player sees it: the game's program, in fullscreen and
// in a window, at 4:3 and 16:9, each run on an X server of its own with the
// screen of that size, read back from the X screen with xwd. A test card
// fills the game frame: a red band of 8 pixels (the walls, the top and the
// bottom row) round a grey field. The whole tube must be in view with its
// four rounded corners, the housing around it while "ShowBorder" is on, and
// the card up to what the overscan crops.
//
// The program's life cycle runs once per process, so each run is a child
// process of the test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NDefaultVideoMenu.h"
#include "game/frame/VorlikGame.h"
#include "tests/e2e/XwdImage.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

// Last: the window system's header defines short macros the others would meet.
#include <SDL2/SDL_syswm.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success

namespace {

using Shot = game_test::WindowShot;

// ---- The program's side (in the child) ----

constexpr int kCardBand = 8;

// The card: red round the frame's edge, grey inside. Both colours are
// palette colours, so the NTSC snap keeps them apart.
NImage MakeCard() {
  NImage card;
  card.init(256, 240, 4, -1);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool band = x < kCardBand || x >= 256 - kCardBand || y < kCardBand || y >= 240 - kCardBand;
      card.setPixel(x, y, band ? NColor8(248, 56, 0, 255) : NColor8(188, 188, 188, 255));
    }
  return card;
}

struct Step {
  int frame;
  const char* line;  // typed at the console at the start of the frame
  const char* shot;  // the X screen read then (it shows the frame before)
  void (*act)(VorlikGame&) = nullptr;  // then done to the game, before the frame is drawn
};

// How the program starts: on the desktop's whole screen (a first run), in
// a window of the size, or in an exclusive mode of the size, as Config.ini
// may have it.
enum class Start { Fullscreen, Window, Exclusive };

class FramingGame : public VorlikGame {
 public:
  FramingGame(Start start, int width, int height, std::vector<Step> script, std::string shotDir)
      : start_(start),
        width_(width),
        height_(height),
        script_(std::move(script)),
        shotDir_(std::move(shotDir)) {}

  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    NConfigFile* c = NConfigFile::GetInstance();
    const NHashedString video("Video");
    if (start_ == Start::Window) {
      c->Access(video, NHashedString("Fullscreen")) = false;
      c->Access(video, NHashedString("WidthWindowed")) = int32_t(width_);
      c->Access(video, NHashedString("HeightWindowed")) = int32_t(height_);
    } else if (start_ == Start::Exclusive) {
      c->Access(video, NHashedString("Fullscreen")) = true;
      c->Access(video, NHashedString("FullscreenWindowed")) = false;
      c->Access(video, NHashedString("WidthFullscreen")) = int32_t(width_);
      c->Access(video, NHashedString("HeightFullscreen")) = int32_t(height_);
    }
  }
  // Straight into play: the start-up notice and the intro would fade the card.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame_;
    if (frame_ == 2) {
      screenFade = 1.0f;
      consoleCommand("crtref");
      // The reference card's picture becomes the test card, under its name.
      static const NHashedString kCard("CRT Reference Texture");
      NRenderer::GetInstance()->unloadTexture(kCard);
      NRenderer::GetInstance()->makeTexture(MakeCard(), kCard, nullptr);
    }
    int last = 0;
    for (const Step& s : script_) {
      last = std::max(last, s.frame);
      if (s.frame != frame_) continue;
      if (s.line) consoleCommand(s.line);
      if (s.shot) DumpWindow(s.shot);
      if (s.act) s.act(*this);
    }
    if (frame_ == last + 1) game_test::CloseGameWindow(*this);
  }

 private:
  // The window as X holds it, with where it stands on the screen and the
  // video settings then. (The root window's picture is no good here: where
  // a child window has another visual, as the GL window does, X leaves its
  // contents undefined.)
  void DumpWindow(const char* name) {
    SDL_Window* window = gameWindow ? gameWindow->Window : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (FILE* where = std::fopen((shotDir_ + "/" + name + ".where").c_str(), "w")) {
      NConfigFile* c = NConfigFile::GetInstance();
      const NHashedString video("Video");
      auto i = [&](const char* n) { return int(c->GetVariableValue_Int(video, NHashedString(n))); };
      auto b = [&](const char* n) { return int(c->GetVariableValue_Bool(video, NHashedString(n))); };
      std::fprintf(where, "%d %d %d %d %d %d %d %d\n", x, y, i("WidthFullscreen"), i("HeightFullscreen"),
                   i("WidthWindowed"), i("HeightWindowed"), b("Fullscreen"), b("FullscreenWindowed"));
      std::fclose(where);
    }
    const std::string id = std::to_string(static_cast<unsigned long>(info.info.x11.window));
    const std::string path = shotDir_ + "/" + name + ".xwd";
    trov_test::ChildSetup xwd;
    xwd.argv = {"xwd", "-id", id, "-silent", "-out", path};
    trov_test::GuardedChild dump;
    if (dump.Start(xwd)) dump.Wait();
  }

  Start start_;
  int width_, height_;
  std::vector<Step> script_;
  std::string shotDir_;
  int frame_ = 0;
};

// ---- The test's side ----

struct ProgramRun {
  const char* name;
  int screenWidth, screenHeight;  // the X screen
  bool fullscreen;
  int width, height;       // the window, when not fullscreen; the mode, when exclusive
  bool exclusive = false;  // starts in an exclusive mode rather than on the desktop
};

// The video settings as they stood when a window was dumped.
struct VideoSettings {
  int widthFullscreen = -1, heightFullscreen = -1, widthWindowed = -1, heightWindowed = -1;
  int fullscreen = -1, fullscreenWindowed = -1;
};

// The program's window as the script dumped it, its place on the screen and
// the settings then.
struct WindowPicture {
  Shot picture;
  int x = -1, y = -1;
  VideoSettings settings;
};

// Runs the program on its own X server and reads the windows the script
// dumps; false with the reason when the run did not give them.
bool RunProgram(const ProgramRun& run, const std::vector<Step>& script, std::map<std::string, WindowPicture>& shots,
                std::string& why) {
  trov_test::PrivateXServer server(run.screenWidth, run.screenHeight);
  if (server.display().empty()) {
    why = "Xvfb did not start";
    return false;
  }
  const char* kept = std::getenv("TROV_CRT_SCREENSHOT_DIR");
  const std::string dir = std::filesystem::temp_directory_path() / ("trov_framing_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const pid_t child = trov_test::ForkTiedToTest();
  if (child == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    int result = 1;
    {
      trov_test::TempUserFolder folder;
      const Start start = run.exclusive    ? Start::Exclusive
                          : run.fullscreen ? Start::Fullscreen
                                           : Start::Window;
      result = game_test::RunGameProgram(new FramingGame(start, run.width, run.height, script, dir));
    }
    std::fflush(nullptr);
    _exit(result);
  }
  if (child < 0) {
    why = "fork failed";
    return false;
  }
  // A hung program would hold the suite; it is ended after five minutes. The
  // run through every video mode, sanitized on two busy cores, was seen to
  // take more than two.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      why = "the program did not end";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) why = "the program ended with status " + std::to_string(status);
  for (const Step& s : script) {
    if (!s.shot) continue;
    // Where the window stood is kept even when its picture could not be read
    // (X gives none of a window partly off the screen).
    WindowPicture& shot = shots[s.shot];
    if (FILE* where = std::fopen((dir + "/" + s.shot + ".where").c_str(), "r")) {
      VideoSettings& v = shot.settings;
      if (std::fscanf(where, "%d %d %d %d %d %d %d %d", &shot.x, &shot.y, &v.widthFullscreen,
                      &v.heightFullscreen, &v.widthWindowed, &v.heightWindowed, &v.fullscreen,
                      &v.fullscreenWindowed) != 8) {
        shot.x = shot.y = -1;
        v = VideoSettings{};
      }
      std::fclose(where);
    }
    std::string error;
    if (!e2e::ReadXwdFile(dir + "/" + s.shot + ".xwd", shot.picture, error)) {
      why += std::string(" no window \"") + s.shot + "\": " + error;
      ok = false;
      continue;
    }
    if (kept && *kept)
      shot.picture.Save("TROV_CRT_SCREENSHOT_DIR", std::string("framing_") + run.name + "_", s.shot);
  }
  std::filesystem::remove_all(dir);
  return ok;
}

// ---- Reading the picture ----

struct Pixel {
  int r, g, b;
};

int Luma(const Pixel& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }
// The card's band; the housing's bevel, which mirrors it dimly, is not.
bool Red(const Pixel& p) { return p.r - std::max(p.g, p.b) > 80; }
// The card's field: light and without colour (the housing is darker).
bool Grey(const Pixel& p) {
  return Luma(p) > 120 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 48;
}
bool Lit(const Pixel& p) { return std::max({p.r, p.g, p.b}) > 24; }

// A window of the X screen: the part of the dump the program's window covers.
struct View {
  const Shot& shot;
  int x0, y0, width, height;
  // The brightest of three rows about y, so that a scanline's dark gap does
  // not hide a colour.
  Pixel At(int x, int y) const {
    Pixel best{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy) {
      const int yy = std::clamp(y + dy, 0, height - 1);
      const Pixel p{shot.R(x0 + x, y0 + yy), shot.G(x0 + x, y0 + yy), shot.B(x0 + x, y0 + yy)};
      if (Luma(p) > Luma(best)) best = p;
    }
    return best;
  }
  // The same across three columns about x, for runs down a column.
  Pixel AtColumn(int x, int y) const {
    Pixel best{0, 0, 0};
    for (int dx = -1; dx <= 1; ++dx) {
      const int xx = std::clamp(x + dx, 0, width - 1);
      const Pixel p{shot.R(x0 + xx, y0 + y), shot.G(x0 + xx, y0 + y), shot.B(x0 + xx, y0 + y)};
      if (Luma(p) > Luma(best)) best = p;
    }
    return best;
  }
};

// Where the card shows along one line through the tube's middle: the first
// and last card pixel, and where the red band meets the grey on each side.
struct Crossing {
  int outerStart = -1, innerStart = -1, innerEnd = -1, outerEnd = -1;
  bool found() const { return outerStart >= 0 && innerStart > outerStart && innerEnd > innerStart && outerEnd > innerEnd; }
};

template <typename Sample>
Crossing Cross(int length, Sample sample) {
  Crossing c;
  for (int i = 0; i < length; ++i) {
    const Pixel p = sample(i);
    if (c.outerStart < 0) {
      if (Red(p)) c.outerStart = i;
    } else if (c.innerStart < 0) {
      if (Grey(p)) c.innerStart = i;
    } else if (Red(p)) {
      c.innerEnd = i;
      break;
    }
  }
  for (int i = length - 1; i > c.innerEnd && c.innerEnd >= 0; --i)
    if (Red(sample(i))) {
      c.outerEnd = i;
      break;
    }
  return c;
}

// The tube as measured on the screen: its lit box, and how many screen
// pixels a game pixel takes across and down.
struct Tube {
  int left = 0, top = 0, right = 0, bottom = 0;
  double across = 0, down = 0;
  // Visible parts of the card's bands, in game pixels.
  double leftBand = 0, rightBand = 0, topBand = 0, bottomBand = 0;
};

bool Measure(const View& v, Tube& t, std::string& why) {
  const int midY = v.height / 2, midX = v.width / 2;
  const Crossing row = Cross(v.width, [&](int x) { return v.At(x, midY); });
  const Crossing column = Cross(v.height, [&](int y) { return v.AtColumn(midX, y); });
  if (!row.found() || !column.found()) {
    why = "the card's bands are not seen across and down the middle";
    return false;
  }
  t.left = row.outerStart;
  t.right = row.outerEnd;
  t.top = column.outerStart;
  t.bottom = column.outerEnd;
  // The grey field is 240 game pixels wide and 224 high.
  t.across = double(row.innerEnd - row.innerStart) / double(256 - 2 * kCardBand);
  t.down = double(column.innerEnd - column.innerStart) / double(240 - 2 * kCardBand);
  t.leftBand = (row.innerStart - row.outerStart) / t.across;
  t.rightBand = (row.outerEnd + 1 - row.innerEnd) / t.across;
  t.topBand = (column.innerStart - column.outerStart) / t.down;
  t.bottomBand = (column.outerEnd + 1 - column.innerEnd) / t.down;
  return true;
}

// Mean luma of a small square.
int MeanLuma(const View& v, int cx, int cy, int half) {
  long sum = 0, n = 0;
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x) {
      if (x < 0 || y < 0 || x >= v.width || y >= v.height) continue;
      sum += Luma(Pixel{v.shot.R(v.x0 + x, v.y0 + y), v.shot.G(v.x0 + x, v.y0 + y), v.shot.B(v.x0 + x, v.y0 + y)});
      ++n;
    }
  return n ? int(sum / n) : 0;
}

// Nothing lit along the view's outermost rows and columns: whatever the
// program draws (tube and housing) lies inside the picture.
int LitAtTheEdges(const View& v) {
  int lit = 0;
  for (int x = 0; x < v.width; x += 2)
    for (int y : {0, 1, v.height - 2, v.height - 1})
      lit += Lit(Pixel{v.shot.R(v.x0 + x, v.y0 + y), v.shot.G(v.x0 + x, v.y0 + y), v.shot.B(v.x0 + x, v.y0 + y)});
  for (int y = 0; y < v.height; y += 2)
    for (int x : {0, 1, v.width - 2, v.width - 1})
      lit += Lit(Pixel{v.shot.R(v.x0 + x, v.y0 + y), v.shot.G(v.x0 + x, v.y0 + y), v.shot.B(v.x0 + x, v.y0 + y)});
  return lit;
}

// The checks every picture of the tube passes: in view, centred, rounded,
// at the game's pixel aspect, and showing the card up to the overscan.
void ExpectWholeTube(const View& v, Tube& t) {
  std::string why;
  ASSERT_TRUE(Measure(v, t, why)) << why;
  SCOPED_TRACE(testing::Message() << "tube " << t.left << ".." << t.right << " x " << t.top << ".." << t.bottom
                                  << " in " << v.width << " x " << v.height << "; a game pixel " << t.across
                                  << " x " << t.down << "; bands left " << t.leftBand << ", right " << t.rightBand
                                  << ", top " << t.topBand << ", bottom " << t.bottomBand);
  EXPECT_EQ(LitAtTheEdges(v), 0) << "something is cut by the picture's edge";
  // Inside the picture with room to spare, and in its middle.
  const int marginX = v.width / 50, marginY = v.height / 50;
  EXPECT_GT(t.left, marginX);
  EXPECT_LT(t.right, v.width - 1 - marginX);
  EXPECT_GT(t.top, marginY);
  EXPECT_LT(t.bottom, v.height - 1 - marginY);
  EXPECT_NEAR(t.left + t.right, v.width - 1, v.width / 100 + 2);
  EXPECT_NEAR(t.top + t.bottom, v.height - 1, v.height / 100 + 2);
  // A game pixel is 8/7 as wide as it is high, at every window shape.
  EXPECT_NEAR(t.across / t.down, 8.0 / 7.0, 0.04);
  // Each band is cut by at most the overscan's share of the frame (1% at
  // 0.98) and a pixel of blur; the glass's bend and the blur may widen it by
  // less than two.
  for (auto [side, band, size] : {std::tuple{"left", t.leftBand, 256}, {"right", t.rightBand, 256},
                                  {"top", t.topBand, 240}, {"bottom", t.bottomBand, 240}}) {
    SCOPED_TRACE(side);
    EXPECT_GT(band, kCardBand - 0.01 * size - 1.0);
    EXPECT_LT(band, kCardBand + 2.0);
  }
  // Rounded corners: dark right in each corner of the box, the card lit along
  // both edges a little way from it. The card's band is looked for down to a
  // band's depth in from the box, which the filmed look's slight tilt of the
  // set moves by a few pixels.
  const int h = t.bottom - t.top;
  const int in = std::max(2, h / 200), along = h / 8;
  const int depth = int(std::ceil(std::max({t.leftBand, t.rightBand, t.topBand, t.bottomBand})));
  auto redAcross = [&](int x, int y, int dy) {
    for (int k = in; k <= in + depth; ++k)
      if (Red(v.At(x, y + dy * k))) return true;
    return false;
  };
  auto redDown = [&](int x, int y, int dx) {
    for (int k = in; k <= in + depth; ++k)
      if (Red(v.AtColumn(x + dx * k, y))) return true;
    return false;
  };
  struct Corner {
    int x, y, dx, dy;
  };
  for (const Corner& c : {Corner{t.left, t.top, 1, 1}, Corner{t.right, t.top, -1, 1}, Corner{t.left, t.bottom, 1, -1},
                          Corner{t.right, t.bottom, -1, -1}}) {
    SCOPED_TRACE(testing::Message() << "corner " << c.x << ", " << c.y);
    EXPECT_FALSE(Red(v.At(c.x + c.dx * in, c.y + c.dy * in)));
    EXPECT_TRUE(redAcross(c.x + c.dx * along, c.y, c.dy));
    EXPECT_TRUE(redDown(c.x, c.y + c.dy * along, c.dx));
  }
}

// The housing's front a little outside the middle of each side of the tube.
std::vector<int> HousingLuma(const View& v, const Tube& t) {
  const int h = t.bottom - t.top, out = h / 25, half = std::max(1, h / 200);
  const int midX = (t.left + t.right) / 2, midY = (t.top + t.bottom) / 2;
  return {MeanLuma(v, t.left - out, midY, half), MeanLuma(v, t.right + out, midY, half),
          MeanLuma(v, midX, t.top - out, half), MeanLuma(v, midX, t.bottom + out, half)};
}

const std::vector<Step> kPlain = {{12, nullptr, "play"}};

// A fullscreen window covers the screen; a window has the size asked and
// stands in the middle of the screen.
void ExpectPlaced(const ProgramRun& run, const WindowPicture& w) {
  if (run.fullscreen) {
    EXPECT_EQ(w.picture.width, run.screenWidth);
    EXPECT_EQ(w.picture.height, run.screenHeight);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
  } else {
    EXPECT_EQ(w.picture.width, run.width);
    EXPECT_EQ(w.picture.height, run.height);
    EXPECT_EQ(w.x, (run.screenWidth - run.width) / 2);
    EXPECT_EQ(w.y, (run.screenHeight - run.height) / 2);
  }
}

void ExpectTelevision(const ProgramRun& run) {
  std::map<std::string, WindowPicture> shots;
  std::string why;
  ASSERT_TRUE(RunProgram(run, kPlain, shots, why)) << why;
  const WindowPicture& w = shots["play"];
  ExpectPlaced(run, w);
  const View v{w.picture, 0, 0, w.picture.width, w.picture.height};
  Tube t;
  ExpectWholeTube(v, t);
  if (testing::Test::HasFatalFailure()) return;
  for (int luma : HousingLuma(v, t)) EXPECT_GT(luma, 16) << "the housing does not show";
}

bool HaveXTools() { return trov_test::OnPath("Xvfb") && trov_test::OnPath("xwd"); }

}  // namespace

TEST(TelevisionFraming, FullscreenAt4To3ShowsTheWholeTubeInItsHousing) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  ExpectTelevision({"fullscreen_4x3", 1024, 768, true, 0, 0});
}

TEST(TelevisionFraming, FullscreenAt16To9ShowsTheWholeTubeInItsHousing) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  ExpectTelevision({"fullscreen_16x9", 1280, 720, true, 0, 0});
}

TEST(TelevisionFraming, AWindowAt16To9ShowsTheWholeTubeInItsHousing) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  ExpectTelevision({"window_16x9", 1440, 900, false, 1280, 720});
}

// In a 4:3 window: the housing goes with "ShowBorder", and the filmed look of
// the menus (a wider field of view, the camera's wander) keeps the set in view.
TEST(TelevisionFraming, AWindowAt4To3FollowsShowBorderAndKeepsTheSetInViewUnderTheFilmedLook) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  const ProgramRun run{"window_4x3", 1280, 1024, false, 1024, 768};
  const std::vector<Step> script = {{12, nullptr, "play"},
                                    {13, "set lighting showborder 0", nullptr},
                                    {18, nullptr, "no border"},
                                    {19, "set lighting showborder 1", nullptr},
                                    {20, "set crt forcecameraeffects 1", nullptr},
                                    {40, nullptr, "filmed"}};
  std::map<std::string, WindowPicture> shots;
  std::string why;
  ASSERT_TRUE(RunProgram(run, script, shots, why)) << why;
  for (const char* name : {"play", "no border", "filmed"}) {
    SCOPED_TRACE(name);
    const WindowPicture& w = shots[name];
    ExpectPlaced(run, w);
    const View v{w.picture, 0, 0, w.picture.width, w.picture.height};
    Tube t;
    ExpectWholeTube(v, t);
    if (HasFatalFailure()) return;
    const bool border = std::string(name) != "no border";
    for (int luma : HousingLuma(v, t)) {
      if (border)
        EXPECT_GT(luma, 16) << "the housing does not show";
      else
        EXPECT_LT(luma, 4) << "the housing shows without ShowBorder";
    }
  }
}

namespace {

// ---- A window smaller than the screen, through every change of its size ----

// The mean colour of a box of the view.
Pixel MeanColour(const View& v, int cx, int cy, int halfX, int halfY) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = cy - halfY; y <= cy + halfY; ++y)
    for (int x = cx - halfX; x <= cx + halfX; ++x) {
      if (x < 0 || y < 0 || x >= v.width || y >= v.height) continue;
      r += v.shot.R(v.x0 + x, v.y0 + y);
      g += v.shot.G(v.x0 + x, v.y0 + y);
      b += v.shot.B(v.x0 + x, v.y0 + y);
      ++n;
    }
  return n ? Pixel{int(r / n), int(g / n), int(b / n)} : Pixel{0, 0, 0};
}

// What a picture of the card is, whatever the window's size: where the card
// stands as shares of the window, the shape of a game pixel, and the colours
// of its band and field.
struct CardLook {
  double centreX = 0, centreY = 0, width = 0, height = 0, pixelAspect = 0;
  Pixel band{}, field{};
};

bool Look(const View& v, CardLook& look, std::string& why) {
  Tube t;
  if (!Measure(v, t, why)) return false;
  look.centreX = (t.left + t.right) * 0.5 / v.width;
  look.centreY = (t.top + t.bottom) * 0.5 / v.height;
  look.width = double(t.right - t.left) / v.width;
  look.height = double(t.bottom - t.top) / v.height;
  look.pixelAspect = t.across / t.down;
  const int midY = (t.top + t.bottom) / 2, midX = (t.left + t.right) / 2;
  // Boxes of four game pixels, so that scanlines and their gaps weigh alike
  // at every size: in the middle of the left band, and in the field left of
  // the middle.
  const int halfX = std::max(1, int(2 * t.across)), halfY = std::max(1, int(2 * t.down));
  look.band = MeanColour(v, t.left + int(t.leftBand * t.across * 0.5), midY, halfX, halfY);
  look.field = MeanColour(v, midX - int(40 * t.across), midY, halfX, halfY);
  return true;
}

// The window's picture is the fullscreen picture, letterboxed the same way
// into another size: the same place and shape, the same colours.
void ExpectSameLook(const CardLook& window, const CardLook& full) {
  SCOPED_TRACE(testing::Message() << "window: centre " << window.centreX << ", " << window.centreY << ", size "
                                  << window.width << " x " << window.height << ", pixel " << window.pixelAspect << ", band " << window.band.r
                                  << "/" << window.band.g << "/" << window.band.b << ", field " << window.field.r
                                  << "/" << window.field.g << "/" << window.field.b << "; fullscreen: centre "
                                  << full.centreX << ", " << full.centreY << ", size " << full.width << " x "
                                  << full.height
                                  << ", pixel " << full.pixelAspect << ", band " << full.band.r << "/"
                                  << full.band.g << "/" << full.band.b << ", field " << full.field.r << "/"
                                  << full.field.g << "/" << full.field.b);
  EXPECT_NEAR(window.centreX, 0.5, 0.01);
  EXPECT_NEAR(window.centreY, 0.5, 0.01);
  EXPECT_NEAR(full.centreX, 0.5, 0.01);
  // Letterboxed: the picture takes the same share of the window's side that
  // limits it as of the screen's.
  EXPECT_LT(std::min(std::abs(window.width - full.width), std::abs(window.height - full.height)), 0.02);
  EXPECT_NEAR(window.pixelAspect, full.pixelAspect, 0.04);
  for (auto [name, w, f] : {std::tuple{"band", window.band, full.band}, {"field", window.field, full.field}}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(w.r, f.r, 24);
    EXPECT_NEAR(w.g, f.g, 24);
    EXPECT_NEAR(w.b, f.b, 24);
  }
}

// The video options as the video menu applies them, the rest as stored.
void SetVideoMode(VorlikGame& game, int width, int height, bool fullscreen, bool fullscreenWindowed) {
  NConfigFile* c = NConfigFile::GetInstance();
  const NHashedString video("Video");
  auto b = [&](const char* n) { return c->GetVariableValue_Bool(video, NHashedString(n)); };
  auto i = [&](const char* n) { return c->GetVariableValue_Int(video, NHashedString(n)); };
  game.SetAllVideoOptions(width, height, b("VSync"), fullscreen, fullscreenWindowed, b("FullscreenWindowedStretch"),
                          i("FXAA"), i("Tate"));
}

}  // namespace

// The game in a window smaller than the screen shows the picture it shows
// fullscreen, from the first frame drawn at each new size: after Alt + Return
// both ways, after the window is resized from outside the game's own video
// road, and after the video options set another mode, an exclusive one
// included; in the CRT picture, the flat picture and HighPerfMode.
TEST(TelevisionFraming, AWindowSmallerThanTheScreenShowsTheFullscreenPictureAtEverySize) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  const ProgramRun run{"window_in_5x4", 1280, 1024, false, 1024, 768};
  auto toggle = [](VorlikGame& game) { game.ToggleFullscreen(); };
  auto resize = [](VorlikGame& game) { SDL_SetWindowSize(game.gameWindow->Window, 800, 600); };
  // The road Options > Video takes: a 1152 x 864 window, then its
  // "Fullscreen" display, an exclusive mode of the screen's size.
  auto videoMode = [](VorlikGame& game) { SetVideoMode(game, 1152, 864, false, true); };
  auto exclusive = [](VorlikGame& game) { SetVideoMode(game, 1280, 1024, true, false); };
  // Each change is made before a frame is drawn; the screen read at the next
  // frame shows that first frame.
  const std::vector<Step> script = {
      {12, nullptr, "crt window"},
      {12, nullptr, nullptr, toggle},
      {13, nullptr, "crt fullscreen"},
      {13, nullptr, nullptr, toggle},
      {14, nullptr, "crt window again"},
      {14, nullptr, nullptr, resize},
      {15, nullptr, "crt resized"},
      {15, nullptr, nullptr, videoMode},
      {16, nullptr, "crt video mode"},
      {16, "set crt sim 0", nullptr},
      {17, nullptr, "flat window"},
      {17, nullptr, nullptr, toggle},
      {18, nullptr, "flat fullscreen"},
      {18, nullptr, nullptr, toggle},
      {19, nullptr, "flat window again"},
      {19, "set crt sim 1", nullptr},
      {19, "set highperfmode 1", nullptr},
      {20, nullptr, "fast window"},
      {20, nullptr, nullptr, toggle},
      {21, nullptr, "fast fullscreen"},
      {21, "set highperfmode 0", nullptr},
      {21, nullptr, nullptr, toggle},
      {22, nullptr, nullptr, exclusive},
      {23, nullptr, "crt exclusive"},
      {23, nullptr, nullptr, toggle},
      {24, nullptr, "crt window after exclusive"},
      {24, nullptr, nullptr, toggle},
      {25, nullptr, "crt exclusive again"},
  };
  std::map<std::string, WindowPicture> shots;
  std::string why;
  ASSERT_TRUE(RunProgram(run, script, shots, why)) << why;

  struct Expected {
    const char* shot;
    int width, height;  // the window's size then
    const char* fullscreen;  // the picture it must match
  };
  const Expected kExpected[] = {
      {"crt window", 1024, 768, "crt fullscreen"},      {"crt window again", 1024, 768, "crt fullscreen"},
      {"crt resized", 800, 600, "crt fullscreen"},      {"crt video mode", 1152, 864, "crt fullscreen"},
      {"flat window", 1152, 864, "flat fullscreen"},    {"flat window again", 1152, 864, "flat fullscreen"},
      {"fast window", 1152, 864, "fast fullscreen"},    {"crt exclusive", 1280, 1024, "crt fullscreen"},
      {"crt window after exclusive", 1152, 864, "crt fullscreen"},
      {"crt exclusive again", 1280, 1024, "crt fullscreen"},
  };
  for (const char* full : {"crt fullscreen", "flat fullscreen", "fast fullscreen"}) {
    SCOPED_TRACE(full);
    EXPECT_EQ(shots[full].picture.width, run.screenWidth);
    EXPECT_EQ(shots[full].picture.height, run.screenHeight);
  }
  EXPECT_EQ(shots["crt window"].x, (run.screenWidth - run.width) / 2);
  EXPECT_EQ(shots["crt window"].y, (run.screenHeight - run.height) / 2);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.shot);
    const WindowPicture& w = shots[e.shot];
    const WindowPicture& f = shots[e.fullscreen];
    ASSERT_EQ(w.picture.width, e.width);
    ASSERT_EQ(w.picture.height, e.height);
    const View wv{w.picture, 0, 0, w.picture.width, w.picture.height};
    const View fv{f.picture, 0, 0, f.picture.width, f.picture.height};
    CardLook windowLook, fullLook;
    ASSERT_TRUE(Look(wv, windowLook, why)) << why;
    ASSERT_TRUE(Look(fv, fullLook, why)) << "fullscreen: " << why;
    ExpectSameLook(windowLook, fullLook);
    // The television keeps its whole tube, housing and rounded corners.
    if (std::string(e.shot).rfind("crt", 0) == 0) {
      Tube t;
      ExpectWholeTube(wv, t);
    }
  }
}

namespace {

// ---- Exclusive modes through the video options ----

// The video options' Yes (Options > Video, a resolution and a display, Yes):
// the menu as the options build it, its held choices set, accepted.
void AcceptVideoOptions(VorlikGame& game, int width, int height, bool fullscreen) {
  NGameMenu* built = game.GetVideoMenu();
  auto* menu = dynamic_cast<NDefaultVideoMenu*>(built);
  if (!menu) {
    delete built;
    return;
  }
  for (unsigned i = 0; i < menu->Resolutions.size(); ++i)
    if (int(menu->Resolutions[i].width) == width && int(menu->Resolutions[i].height) == height)
      menu->ResolutionIndex = int32_t(i);
  menu->WindowMode = fullscreen ? 1 : 0;
  menu->ChangesPending = true;
  NDefaultVideoMenu::OnAcceptedChanges(menu);
  delete menu;
}

// What the window system may do to an exclusive window some time after it
// went fullscreen: send a restore (back from the task bar), pass on a
// request for another size, which SDL answers for a fullscreen window by
// reporting the size of its mode again, and size the window itself.
void RestoreWindow(VorlikGame& game) {
  SDL_Event restored;
  SDL_zero(restored);
  restored.type = SDL_WINDOWEVENT;
  restored.window.event = SDL_WINDOWEVENT_RESTORED;
  restored.window.windowID = SDL_GetWindowID(game.gameWindow->Window);
  SDL_PushEvent(&restored);
}
void AskForAnotherSize(VorlikGame& game) { SDL_SetWindowSize(game.gameWindow->Window, 1024, 768); }
void ResizeFromOutside(VorlikGame& game) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(game.gameWindow->Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XResizeWindow(info.info.x11.display, info.info.x11.window, 1024, 768);
  XFlush(info.info.x11.display);
}

// A mode's first frame, then those events, then a frame some game frames
// later: each change is made before a frame is drawn, and the screen read at
// the next frame shows that frame. Gives the frame after the last step.
int AddModeSteps(std::vector<Step>& script, int frame, void (*change)(VorlikGame&), const char* first,
                 const char* later) {
  script.push_back({frame, nullptr, nullptr, change});
  script.push_back({frame + 1, nullptr, first});
  script.push_back({frame + 4, nullptr, nullptr, &RestoreWindow});
  script.push_back({frame + 10, nullptr, nullptr, &AskForAnotherSize});
  script.push_back({frame + 16, nullptr, nullptr, &ResizeFromOutside});
  script.push_back({frame + 40, nullptr, later});
  return frame + 41;
}

struct ExpectedWindow {
  const char* shot;
  int width, height, x, y;
  VideoSettings settings;
};

void ExpectWindow(const ExpectedWindow& e, const WindowPicture& w) {
  EXPECT_EQ(w.x, e.x);
  EXPECT_EQ(w.y, e.y);
  const VideoSettings& got = w.settings;
  EXPECT_EQ(got.fullscreen, e.settings.fullscreen);
  EXPECT_EQ(got.fullscreenWindowed, e.settings.fullscreenWindowed);
  if (e.settings.fullscreen) {
    EXPECT_EQ(got.widthFullscreen, e.settings.widthFullscreen);
    EXPECT_EQ(got.heightFullscreen, e.settings.heightFullscreen);
  } else {
    EXPECT_EQ(got.widthWindowed, e.settings.widthWindowed);
    EXPECT_EQ(got.heightWindowed, e.settings.heightWindowed);
  }
  EXPECT_EQ(w.picture.width, e.width);
  EXPECT_EQ(w.picture.height, e.height);
}

// The picture of a window is the fullscreen picture with the whole tube.
void ExpectFullscreenLook(const WindowPicture& w, const WindowPicture& full) {
  ASSERT_GT(w.picture.width, 0) << "no picture";
  const View wv{w.picture, 0, 0, w.picture.width, w.picture.height};
  const View fv{full.picture, 0, 0, full.picture.width, full.picture.height};
  CardLook windowLook, fullLook;
  std::string why;
  ASSERT_TRUE(Look(wv, windowLook, why)) << why;
  ASSERT_TRUE(Look(fv, fullLook, why)) << "fullscreen: " << why;
  ExpectSameLook(windowLook, fullLook);
  Tube t;
  ExpectWholeTube(wv, t);
}

}  // namespace

// From a window, through the video options' Yes: exclusive 1280 x 720 and
// 800 x 600 on a screen whose one mode is larger, then 1920 x 1080, larger
// than the screen, each from the one before, then back to a window and from
// there to 800 x 600 again. An
// exclusive window takes the display's mode (this screen's own, whatever was
// chosen), stands at its corner and shows the fullscreen picture, on its
// first frame and after the window system's later events; the settings keep
// the resolution chosen. A window that would no longer fit where it stood
// is centred on the screen.
TEST(TelevisionFraming, TheVideoOptionsShowTheWholePictureInEveryExclusiveModeAndKeepTheChosenResolution) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  const ProgramRun run{"video_options_5x4", 1280, 1024, false, 1024, 768};
  const int W = run.screenWidth, H = run.screenHeight;
  std::vector<Step> script = {
      {12, nullptr, nullptr, [](VorlikGame& game) { game.ToggleFullscreen(); }},
      {13, nullptr, "crt fullscreen"},
      {13, nullptr, nullptr, [](VorlikGame& game) { game.ToggleFullscreen(); }},
  };
  int frame = AddModeSteps(
      script, 15, [](VorlikGame& game) { AcceptVideoOptions(game, 1280, 720, true); }, "1280x720",
      "1280x720 later");
  frame = AddModeSteps(
      script, frame, [](VorlikGame& game) { AcceptVideoOptions(game, 800, 600, true); }, "800x600",
      "800x600 later");
  frame = AddModeSteps(
      script, frame, [](VorlikGame& game) { AcceptVideoOptions(game, 1920, 1080, true); }, "1920x1080",
      "1920x1080 later");
  // Back to a window, moved from outside to where it fits at its size but
  // not at the next.
  script.push_back(
      {frame, nullptr, nullptr, [](VorlikGame& game) { AcceptVideoOptions(game, 800, 600, false); }});
  script.push_back({frame + 1, nullptr, "window 800x600"});
  script.push_back({frame + 1, nullptr, nullptr,
                    [](VorlikGame& game) { SDL_SetWindowPosition(game.gameWindow->Window, 400, 300); }});
  script.push_back(
      {frame + 3, nullptr, nullptr, [](VorlikGame& game) { AcceptVideoOptions(game, 1152, 864, false); }});
  script.push_back({frame + 4, nullptr, "window 1152x864"});
  // And from that window to an exclusive mode again.
  AddModeSteps(
      script, frame + 5, [](VorlikGame& game) { AcceptVideoOptions(game, 800, 600, true); },
      "800x600 from a window", "800x600 from a window later");

  std::map<std::string, WindowPicture> shots;
  std::string why;
  EXPECT_TRUE(RunProgram(run, script, shots, why)) << why;
  const WindowPicture& full = shots["crt fullscreen"];
  ASSERT_EQ(full.picture.width, W);
  ASSERT_EQ(full.picture.height, H);

  // Settings: fullscreen, fullscreen windowed, then the fullscreen or the
  // windowed size as the mode has it.
  auto exclusive = [](int w, int h) { return VideoSettings{w, h, -1, -1, 1, 0}; };
  auto windowed = [](int w, int h) { return VideoSettings{-1, -1, w, h, 0, 0}; };
  const ExpectedWindow kExpected[] = {
      {"1280x720", W, H, 0, 0, exclusive(1280, 720)},
      {"1280x720 later", W, H, 0, 0, exclusive(1280, 720)},
      {"800x600", W, H, 0, 0, exclusive(800, 600)},
      {"800x600 later", W, H, 0, 0, exclusive(800, 600)},
      {"1920x1080", W, H, 0, 0, exclusive(1920, 1080)},
      {"1920x1080 later", W, H, 0, 0, exclusive(1920, 1080)},
      {"window 800x600", 800, 600, (W - 800) / 2, (H - 600) / 2, windowed(800, 600)},
      {"window 1152x864", 1152, 864, (W - 1152) / 2, (H - 864) / 2, windowed(1152, 864)},
      {"800x600 from a window", W, H, 0, 0, exclusive(800, 600)},
      {"800x600 from a window later", W, H, 0, 0, exclusive(800, 600)},
  };
  for (const ExpectedWindow& e : kExpected) {
    SCOPED_TRACE(e.shot);
    const WindowPicture& w = shots[e.shot];
    ExpectWindow(e, w);
    ExpectFullscreenLook(w, full);
  }
}

// Exclusive at 1280 x 720 from the settings, on a screen whose one mode is
// larger: the window takes the mode and shows the whole picture in its
// housing, also after the window system's later events, and the settings
// keep 1280 x 720.
TEST(TelevisionFraming, AnExclusiveModeFromTheSettingsShowsTheWholePictureAndKeepsTheChosenResolution) {
  if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb and xwd";
  const ProgramRun run{"exclusive_at_start", 1280, 1024, true, 1280, 720, true};
  std::vector<Step> script = {{12, nullptr, "start"}};
  script.push_back({16, nullptr, nullptr, &RestoreWindow});
  script.push_back({22, nullptr, nullptr, &AskForAnotherSize});
  script.push_back({28, nullptr, nullptr, &ResizeFromOutside});
  script.push_back({52, nullptr, "later"});
  std::map<std::string, WindowPicture> shots;
  std::string why;
  EXPECT_TRUE(RunProgram(run, script, shots, why)) << why;
  for (const char* name : {"start", "later"}) {
    SCOPED_TRACE(name);
    const WindowPicture& w = shots[name];
    ExpectWindow({name, run.screenWidth, run.screenHeight, 0, 0, VideoSettings{1280, 720, -1, -1, 1, 0}}, w);
    ASSERT_GT(w.picture.width, 0) << "no picture";
    const View v{w.picture, 0, 0, w.picture.width, w.picture.height};
    Tube t;
    ExpectWholeTube(v, t);
    if (HasFatalFailure()) return;
    for (int luma : HousingLuma(v, t)) EXPECT_GT(luma, 16) << "the housing does not show";
  }
}
