// The HUD drawn for real on Mesa through the game font and the HUD glyph
// set that the game's start-up makes from the data build: a 256 x 240 frame
// read back shows the hearts, the counters' icons and the enemy bar in their
// colours at their game-pixel positions, and the HUD's effects build.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "game/actors/CombatComponent.h"
#include "game/crt/GameFonts.h"
#include "game/crt/HUDComponent.h"
#include "game/player/TitleComponent.h"
#include "tests/game/crt/CRTGLStage.h"

using namespace crt_gl;

namespace {

class TestHealth : public NHealthInterface {
 public:
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  bool GetHealthValues(NRTTIBase* object, bool, int& health, int& maximum) override {
    auto it = values.find(dynamic_cast<NEntity*>(object));
    if (it == values.end()) return false;
    health = it->second.first;
    maximum = it->second.second;
    return true;
  }
  std::map<NEntity*, std::pair<int, int>> values;
};

}  // namespace

TEST(HUDGL, HeartsCountersAndTheEnemyBarLandOnTheirGamePixels) {
  Stage s(kFrameW, kFrameH);
  if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
  s.ApplyPath(kDrawTheHUD);
  VorlikGame& game = s.game.game;
  game.PreLoadEngineAssets();
  NFont* font = game.GetDefaultInGameFont();
  ASSERT_NE(dynamic_cast<GameFont*>(font), nullptr);
  EXPECT_EQ(font->GetLineHeight(), 8);
  ASSERT_NE(NGlyphSetMgr::GetInstance()->GetGlyphSet(NHashedString("hud"), NHashedString("hud_glyphs")), nullptr);
  {
    HUDClearMaterial clear;
    ExpectEffectBuilt(clear, "HUDClear");
  }

  TestHealth health;
  NHealthInterface::SetInstance(&health);
  NEntity player, enemy;
  HUDComponent* hud = player.AddComponent<HUDComponent>();
  hud->ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
  CombatComponent* combat = player.AddComponent<CombatComponent>();
  enemy.AddComponent<TitleComponent>();
  combat->TargetEnemy = enemy.GetHandle();
  health.values[&player] = {3, 6};     // full, half, empty
  health.values[&enemy] = {32, 64};    // four full segments, four empty
  hud->Tick_CommitUpdate(1.0f / 60.0f, 4);
  s.Draw();
  s.Screenshot("hud");

  // A pixel of a glyph cell whose top-left corner is (x, y) on the frame.
  auto at = [&](int x, int y) { return At(s.ctx, x, kFrameH - 1 - y); };
  const RGB red{228, 40, 40}, grey{84, 84, 84}, gold{252, 212, 60};
  struct Check {
    const char* what;
    int x, y;
    RGB colour;
  };
  const Check kChecks[] = {
      {"full heart", 8 + 3, 24 + 3, red},   {"half heart, left", 16 + 1, 24 + 3, red},
      {"half heart, right", 16 + 6, 24 + 2, grey}, {"empty heart's rim", 24 + 0, 24 + 3, grey},
      {"empty heart's middle", 24 + 3, 24 + 3, {0, 0, 0}},
      {"coin", 80 + 0, 16 + 3, gold},       {"full bar segment", 184 + 3, 24 + 2, red},
      {"last full segment", 208 + 7, 24 + 4, red}, {"empty bar segment", 216 + 3, 24 + 2, grey},
      {"no fourth heart", 32 + 3, 24 + 3, {0, 0, 0}},
  };
  for (const Check& c : kChecks) {
    SCOPED_TRACE(c.what);
    ExpectRGB(at(c.x, c.y), c.colour.r, c.colour.g, c.colour.b, 2);
  }
  // The hearts' row ends above the frame's 32nd line; nothing lit below it
  // in the hearts' columns.
  for (int x = 8; x < 32; ++x) ExpectRGB(at(x, 34), 0, 0, 0, 0);

  NHealthInterface::SetInstance(nullptr);
  player.RemoveAllComponents();
  game.DeleteFontAssets();
}
