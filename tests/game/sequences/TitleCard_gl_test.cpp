// The level title card drawn for real on Mesa in the game font: its five
// lines come out centred on the 256-pixel frame over black, with the scene
// pass it hides left undrawn.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/entity/NEntity.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NMaterial.h"
#include "engine/ui/NLocMgr.h"
#include "game/player/LivesComponent.h"
#include "game/sequences/StagingSequences.h"
#include "tests/game/crt/CRTGLStage.h"
#include "tests/game/sequences/StagingTestSupport.h"

using namespace crt_gl;

TEST(TitleCardGL, FiveLinesAreDrawnCentredOverBlack) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  // The scene clears white; hidden by the card, the black ground stays.
  s.ApplyPath(R"xml(
<pass Name="Ground"><clear Name="Black Ground" Color="#000000FF" Depth="1"/></pass>
<pass Name="Scene View (Inner)"><clear Name="Scene Ground" Color="#FFFFFFFF" Depth="1"/></pass>
<pass Name="Card"><draw Name="Card Text"><group Name="Font Group"/></draw></pass>)xml");
  VorlikGame& vorlik = s.game.game;
  vorlik.PreLoadEngineAssets();
  NLocMgr::DestroyInstance();
  NLocMgr::GetInstance()->AddStringFile("VorlikGame.txt");
  NLocMgr::GetInstance()->SetDefaultPath("", false);

  staging_test::RecordingGame game;
  game.font = vorlik.GetDefaultInGameFont();
  ASSERT_NE(game.font, nullptr);
  NEntity player;
  player.AddComponent<LivesComponent>()->Lives = 2;
  game.player = player.GetHandle();

  {
    Staging_LevelTitleCard card(false, -1.0f);
    card.Init();
    card.Update(1.0f, 1.0f);
    s.Draw();
    s.Screenshot("titlecard");
  }

  // Lit columns of the rows [top, top + 8) of the frame, y from the top.
  auto span = [&](int top) {
    int left = kFrameW, right = -1;
    for (int y = top; y < top + 8; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const RGB p = At(s.ctx, x, kFrameH - 1 - y);
        if (p.r + p.g + p.b > 300) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    return std::pair<int, int>(left, right);
  };
  for (int top : {72, 80, 96, 104, 136}) {
    SCOPED_TRACE(top);
    const auto [left, right] = span(top);
    ASSERT_LE(left, right) << "nothing drawn";
    // Centred: as much black on the left as on the right, within a glyph's
    // trailing gap.
    EXPECT_NEAR(left, kFrameW - 1 - right, 3);
  }
  // Between the lines and around them: black, not the white scene.
  for (int y : {0, 60, 90, 120, 160, 239}) {
    SCOPED_TRACE(y);
    ExpectRGB(At(s.ctx, 128, kFrameH - 1 - y), 0, 0, 0, 0);
    ExpectRGB(At(s.ctx, 2, kFrameH - 1 - y), 0, 0, 0, 0);
  }

  NSubroutineMgr::DestroyInstance();
  NSubPalMgr::DestroyInstance();
  NLocMgr::DestroyInstance();
  vorlik.DeleteFontAssets();
}
