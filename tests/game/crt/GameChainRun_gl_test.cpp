// The running game's picture, from its program entry in a real window: a
// room of sprites with the HUD drawn over it, shown through the whole chain
// as a CRT picture, then switched at the console to the flat picture (CRT
// Sim off, then HighPerfMode on) and back, and with another NTSC tint.
// Shut-down takes the process's engine singletons down, so this runs in an
// executable of its own.
//
// The room is the CRT reference card (here the palette swatches that stand
// in for it, flat areas to look at) with test sprites over it; world tiles
// come with the maps.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NStreamMgr.h"
#include "engine/app/NWindowFactory.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "game/frame/VorlikGame.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using Shot = game_test::WindowShot;

std::map<std::string, Shot> gShots;


// The game, scripted frame by frame: the room and the HUD, then console
// lines, a picture read back at the end of chosen frames, and a close.
class ChainGame : public VorlikGame {
 public:
  // The data build's folder, which the program finds beside itself.
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::BuildPath(GAME_CRT_FIXTURE_DIR).c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    // The frame is shown when the next one starts, so the back buffer still
    // holds it after this one's drawing.
    NConfigFile::GetInstance()->Access(NHashedString("Video"), NHashedString("DelayPresentation")) = true;
  }

  // Straight into the room: the start-up notice and intro would fade it.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    if (frame == 2) MakeRoom();
    if (NFont* font = GetDefaultInGameFont())
      font->DrawText_Legacy("1UP 004200", 10, 16.0f, 16.0f, 1.0f, 1.0f, NColor8(255, 255, 255, 255),
                            NColor8(255, 255, 255, 255), false, 0.0f, 0.0f, 1.0f, false);
    for (const Step& s : kScript)
      if (s.frame == frame && s.line) consoleCommand(s.line);
    if (frame == kLast) {
      game_test::CloseGameWindow(*this);
    }
  }

  void postrender() override {
    for (const Step& s : kScript)
      if (s.frame == frame && s.shot) Capture(s.shot);
    VorlikGame::postrender();
  }

  struct Step {
    int frame;
    const char* line;  // typed at the console at the start of the frame
    const char* shot;  // read back at its end
  };
  static constexpr Step kScript[] = {
      {2, "crtref", nullptr},
      {8, nullptr, "crt"},
      {9, "set crt sim 0", "flat"},
      {10, "set crt sim 1", "crt again"},
      {11, "set highperfmode 1", "high performance"},
      {12, "set highperfmode 0", "crt after high performance"},
      {20, nullptr, "tint before"},
      {21, "set ntsc tint 4.7", nullptr},
      {28, nullptr, "tint after"},
  };
  static constexpr int kLast = 29;

 private:
  void MakeRoom() {
    // Where the opening sequences leave it: faded in.
    screenFade = 1.0f;
    // Still sprites across the lower half of the room, as a map's entities
    // would stand, clear of the parts of the card the checks look at.
    const float kAt[][2] = {{70, 170}, {110, 150}, {150, 180}, {190, 160}, {220, 185}};
    for (const auto& at : kAt) {
      NEntity* sprite = NEntityFactory::BuildEntity<NEntity>(NHashedString("RoomSprite.ndd"));
      if (!sprite) continue;
      AddDynamicEntity(sprite);
      if (NSpatialComponent* spatial = sprite->GetComponent<NSpatialComponent>()) {
        spatial->Game_Curr.Position.x = at[0];
        spatial->Game_Curr.Position.y = at[1];
        spatial->Init();
      }
    }
  }

  void Capture(const char* name) {
    Shot shot = Shot::Read(windowWidth, windowHeight);
    shot.Save("TROV_CRT_SCREENSHOT_DIR", "run_", name);
    gShots[name] = std::move(shot);
  }

  int frame = 0;
};

// Brightness down a column through the middle of the picture: a CRT's
// scanlines make it rise and fall once per game line; a flat picture of a
// flat area keeps it.
int Ripple(const Shot& s, int x, int y0, int y1) {
  int low = 255, high = 0;
  for (int y = y0; y < y1; ++y) {
    low = std::min(low, s.Luma(x, y));
    high = std::max(high, s.Luma(x, y));
  }
  return high - low;
}

// How many points of a 16-pixel grid over the card's top row (right of the
// HUD text) differ clearly in colour; the region in window fractions.
int Changed(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1, int& samples) {
  int changed = 0;
  samples = 0;
  for (int y = a.height * y0 / 100 + 4; y < a.height * y1 / 100; y += 16)
    for (int x = a.width * x0 / 100 + 4; x < a.width * x1 / 100; x += 16) {
      ++samples;
      if (std::abs(a.R(x, y) - b.R(x, y)) + std::abs(a.G(x, y) - b.G(x, y)) + std::abs(a.B(x, y) - b.B(x, y)) > 24)
        ++changed;
    }
  return changed;
}

bool Dark(const Shot& s, int x, int y) { return s.R(x, y) < 16 && s.G(x, y) < 16 && s.B(x, y) < 16; }

TEST(GameChainRun, TheRoomIsACRTPictureAndTheConsoleSwitchesToTheFlatPictureAndBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  // Every folder in place, as the program's entry installs them.
  ASSERT_EQ(game_test::RunGameProgram(new ChainGame), 0);
  for (const ChainGame::Step& s : ChainGame::kScript) {
    if (!s.shot) continue;
    ASSERT_EQ(gShots.count(s.shot), 1u) << s.shot;
  }

  const Shot& crt = gShots["crt"];
  const Shot& flat = gShots["flat"];
  const int w = crt.width, h = crt.height;
  ASSERT_GT(w, 64);
  ASSERT_GT(h, 64);
  // In this 5:4 window the tube spans about 13% to 87% across and 12% to
  // 88% down, inside its housing; the flat picture spans 3% to 97% across,
  // the whole height. A column through the swatches' second row, left of the
  // sprites, in each: flat colours over several game lines.
  const int bx = w * 20 / 100, y0 = h * 36 / 100, y1 = h * 46 / 100;
  const int fx = w * 12 / 100, fy0 = h * 30 / 100, fy1 = h * 40 / 100, cy = h / 2;
  // Scanlines: the CRT picture ripples line by line, the flat one does not.
  EXPECT_GT(Ripple(crt, bx, y0, y1), 30);
  EXPECT_LT(Ripple(flat, fx, fy0, fy1), 8);
  // The whole set in the middle of the window: the tube's corners curved and
  // black inside the lit housing, black around the housing where the flat
  // picture has its bars and its picture.
  for (auto [x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) EXPECT_LT(crt.Luma(x, y), 60);
  for (auto [x, y] : {std::pair{w * 138 / 1000, h * 130 / 1000}, {w * 862 / 1000, h * 870 / 1000}})
    EXPECT_TRUE(Dark(crt, x, y)) << x << ", " << y;
  EXPECT_GT(crt.Luma(w * 10 / 100, cy), 30);
  EXPECT_TRUE(Dark(crt, 2, cy));
  EXPECT_TRUE(Dark(flat, 2, cy));
  EXPECT_FALSE(Dark(flat, w * 10 / 100, cy));
  EXPECT_FALSE(Dark(flat, fx, (fy0 + fy1) / 2));

  // HighPerfMode gives the same flat picture, and both switches come back.
  const Shot& fast = gShots["high performance"];
  EXPECT_LT(Ripple(fast, fx, fy0, fy1), 8);
  EXPECT_TRUE(Dark(fast, 2, cy));
  for (int y = fy0; y < fy1; y += 8) {
    EXPECT_NEAR(fast.R(fx, y), flat.R(fx, y), 8);
    EXPECT_NEAR(fast.G(fx, y), flat.G(fx, y), 8);
    EXPECT_NEAR(fast.B(fx, y), flat.B(fx, y), 8);
  }
  for (const char* back : {"crt again", "crt after high performance"}) {
    SCOPED_TRACE(back);
    EXPECT_GT(Ripple(gShots[back], bx, y0, y1), 30);
    EXPECT_GT(gShots[back].Luma(w * 10 / 100, cy), 30);
  }

  // Another tint snaps the colours of the card's top row to other palette
  // colours; the same settings some frames apart give the same picture.
  const Shot& before = gShots["tint before"];
  const Shot& after = gShots["tint after"];
  int samples = 0;
  const int same = Changed(crt, before, 40, 15, 84, 28, samples);
  EXPECT_LT(same, samples / 20);
  const int tinted = Changed(before, after, 40, 15, 84, 28, samples);
  EXPECT_GT(tinted, samples / 2);
}

}  // namespace
