// The HUD as the game font's queue receives it: hearts for the health, the
// counters from the data variables, the secondary weapon's icon (and item
// names that may not go into markup), the enemy bar with its fallback
// target, and what is drawn when pieces are missing or the HUD is hidden.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NShaderMgr.h"
#include "game/actors/CombatComponent.h"
#include "game/crt/HUDComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/TitleComponent.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/support/TestCore.h"

namespace {

using crt_test::H;

// Health by entity, own and governing alike.
class TestHealth : public NHealthInterface {
 public:
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  // An object that is not an entity, or has no entry, yields false and leaves both outputs
  // untouched. The resolve flag is noted only on a successful lookup.
  bool GetHealthValues(NRTTIBase* object, bool resolve, int& health, int& maximum) override {
    auto* entity = dynamic_cast<NEntity*>(object);
    auto it = values.find(entity);
    if (it == values.end()) return false;
    if (resolve) resolvedAsked = true;
    health = it->second.first;
    maximum = it->second.second;
    return true;
  }
  // Keyed by address without owning the entity, so a test that destroys one and still needs the
  // map exact erases its entry as well.
  std::map<NEntity*, std::pair<int, int>> values;
  // Latches on and is never cleared by the fixture, so it tells that some lookup asked for
  // resolving, not which one.
  bool resolvedAsked = false;
};

class TestEquipment : public HUDEquipmentInterface {
 public:
  // Answers for the one slot the HUD is tested with; an empty string stands for nothing equipped.
  // The explicit length passes names with control characters on whole.
  bool GetFirstItem(NEntity*, NHashedString location, NString& name) override {
    if (location != H("Secondary") || secondary.empty()) return false;
    name = NString(secondary.c_str(), int(secondary.size()));
    return true;
  }
  std::string secondary;
};

class HUDGame : public crt_test::QuietGame {
 public:
  NFont* GetDefaultInGameFont() override { return font; }
  NFont* font = nullptr;
};

// Null becomes an empty string. The cast to unsigned char is needed because tolower is undefined
// for negative char values.
std::string Lower(const char* text) {
  std::string out(text ? text : "");
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One queued string: where, and its text with each inline image written
// as [group:glyph].
struct Drawn {
  std::string text;
  float x, y;
};

class HUD : public RecordedRenderer {
 protected:
  // The game must exist before the font can be put in it, and both static interface pointers are
  // set before any entity is made. Combat is added after the HUD has been set up, so the HUD has
  // to find it later than that. Health of 6 of 6 gives each test a HUD that draws unless the test
  // changes something.
  void SetUp() override {
    RecordedRenderer::SetUp();
    scoped = std::make_unique<present_test::ScopedGame<HUDGame>>();
    font = std::make_unique<NFont>();
    scoped->game.font = font.get();
    NHealthInterface::SetInstance(&health);
    HUDEquipmentInterface::Instance = &equipment;
    player = std::make_unique<NEntity>();
    hud = player->AddComponent<HUDComponent>();
    hud->ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
    combat = player->AddComponent<CombatComponent>();
    health.values[player.get()] = {6, 6};
  }
  // Entities go first, while the font, the game and the interfaces they may use still exist. The
  // refusal flag is static and would otherwise carry over from one test into the next.
  void TearDown() override {
    enemy.reset();
    player.reset();
    font.reset();
    HUDEquipmentInterface::Instance = nullptr;
    NHealthInterface::SetInstance(nullptr);
    HUDComponent::LoggedRefusedItem = false;
    scoped.reset();
    NTickableManager::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // One render tick of the HUD; what the font was given.
  std::vector<Drawn> Frame(unsigned char mask = 4) {
    font->queue.clear();
    font->charactersUsed = 0;
    hud->Tick_CommitUpdate(1.0f / 60.0f, mask);
    std::vector<Drawn> out;
    for (const NFont::QueuedString& q : font->queue) {
      std::string text;
      // No step in the loop header: an image advances by its 13 bytes, anything else by one.
      for (int i = 0; i < q.length;) {
        // 0x7F opens an inline image of 13 bytes. The length check keeps ResolveImage inside the
        // string; a cut-off image would come out as plain characters.
        if (q.text[i] == 0x7F && i + 13 <= q.length) {
          NInlinedImage image;
          font->ResolveImage(q.text + i, image);
          // Names match without regard to case; the first spelling interned is kept.
          text += "[" + Lower(image.group.getString()) + ":" + Lower(image.glyph.getString()) + "]";
          i += 13;
        } else {
          text += q.text[i++];
        }
      }
      out.push_back({text, q.x, q.y});
    }
    return out;
  }
  // Keeps queue order. Searching backwards from position 0 matches at the very start only, which
  // is why the counters' prefix begins with their leading space.
  static std::vector<Drawn> Only(const std::vector<Drawn>& all, const char* prefix) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
      if (d.text.rfind(prefix, 0) == 0) out.push_back(d);
    return out;
  }
  // Runs once per SetCount. The counters test sets three values through three calls and expects
  // all of them on the HUD, so each call must reach the component the HUD reads.
  NDataComponent* Data() {
    NDataComponent* data = player->AddComponent<NDataComponent>();
    return data;
  }
  void SetCount(const char* name, int value) {
    NDataComponent* data = Data();
    data->CreateMappedValue(H(name));
    data->SetValue(H(name), GenericData::MakeInt(value));
  }
  // Replaces and destroys the previous enemy, so handles to it must be taken anew. Health is
  // written last, so a reused address gets the new figures.
  NEntity* MakeEnemy(int hp, int maximum, bool titled = true) {
    enemy = std::make_unique<NEntity>();
    if (titled) enemy->AddComponent<TitleComponent>();
    health.values[enemy.get()] = {hp, maximum};
    return enemy.get();
  }

  // Declared first and therefore destroyed last, after every member below it.
  trov_test::ScopedCore core{"HUDTest", false};
  crt_test::PictureSettings settings;
  std::unique_ptr<present_test::ScopedGame<HUDGame>> scoped;
  std::unique_ptr<NFont> font;
  TestHealth health;
  TestEquipment equipment;
  std::unique_ptr<NEntity> player, enemy;
  // Borrowed from the player, as is combat: both dangle once the player or its components are
  // removed.
  HUDComponent* hud = nullptr;
  CombatComponent* combat = nullptr;
};

}  // namespace

TEST_F(HUD, HeartsShowTwoPointsEachInTwoRowsOfEight) {
  struct Case {
    int health, maximum;
    std::vector<Drawn> hearts;
  };
  std::vector<Drawn> sixteen;
  // The second row lies above the first: k = 7 is at (64, 24), k = 8 at (8, 16).
  for (int k = 0; k < 16; ++k) sixteen.push_back({"[hud:heart_full]", float(8 + 8 * (k % 8)), k < 8 ? 24.0f : 16.0f});
  // With 3 of 6, the first heart takes two points, the second the one left, the third none. A
  // maximum of 40 would need twenty hearts but stops at sixteen, and an odd maximum of 5 rounds up
  // to three. Negative health counts as zero, and a maximum of zero or less draws no hearts
  // whatever the health.
  const Case kCases[] = {
      {3, 6, {{"[hud:heart_full]", 8, 24}, {"[hud:heart_half]", 16, 24}, {"[hud:heart_empty]", 24, 24}}},
      {40, 40, sixteen},
      {5, 5, {{"[hud:heart_full]", 8, 24}, {"[hud:heart_full]", 16, 24}, {"[hud:heart_half]", 24, 24}}},
      {0, 4, {{"[hud:heart_empty]", 8, 24}, {"[hud:heart_empty]", 16, 24}}},
      {-3, 2, {{"[hud:heart_empty]", 8, 24}}},
      {5, 0, {}},
      {5, -4, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.health << " of " << c.maximum);
    health.values[player.get()] = {c.health, c.maximum};
    const std::vector<Drawn> all = Frame();
    const std::vector<Drawn> hearts = Only(all, "[hud:heart");
    // Must stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(hearts.size(), c.hearts.size());
    for (size_t i = 0; i < hearts.size(); ++i) {
      EXPECT_EQ(hearts[i].text, c.hearts[i].text) << i;
      EXPECT_EQ(hearts[i].x, c.hearts[i].x) << i;
      EXPECT_EQ(hearts[i].y, c.hearts[i].y) << i;
    }
    // The counters come whatever the hearts do.
    EXPECT_EQ(Only(all, " [hud:coin]").size(), 1u);
  }
  EXPECT_TRUE(health.resolvedAsked);
}

TEST_F(HUD, CountersPrintTwoDigitsOrMoreAndZeroForWhatIsMissing) {
  const std::string kBraces = " [hud:brace_left]  [hud:brace_right]\n";
  // Draws a fresh frame on each call. ASSERT macros need a function returning void, so a missing
  // string is reported with EXPECT and an empty one is returned.
  auto counters = [&] {
    const std::vector<Drawn> c = Only(Frame(), " [hud:coin]");
    EXPECT_EQ(c.size(), 1u);
    if (c.empty()) return std::string();
    EXPECT_EQ(c[0].x, 72.0f);
    EXPECT_EQ(c[0].y, 16.0f);
    return c[0].text;
  };
  // No data component at all.
  EXPECT_EQ(counters(), " [hud:coin]00 [hud:key]00" + kBraces + " [hud:ammo]00 [hud:bomb]00     ");
  SetCount("Coins", 7);  // "Keys" is not held
  // Two digits are a minimum width, not a limit: 7 is padded to 07, 123 keeps its three digits,
  // and -4 already fills two places with its sign.
  SetCount("Ammo", 123);
  SetCount("Bombs", -4);
  EXPECT_EQ(counters(), " [hud:coin]07 [hud:key]00" + kBraces + " [hud:ammo]123 [hud:bomb]-4     ");
}

TEST_F(HUD, TheSecondaryWeaponShowsItsIconAndUnsafeNamesAreRefusedOnce) {
  EXPECT_TRUE(Only(Frame(), "[hud:knife").empty());  // nothing equipped
  equipment.secondary = "Knife";
  std::vector<Drawn> icon = Only(Frame(), "[hud:knife]");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].x, 152.0f);
  EXPECT_EQ(icon[0].y, 16.0f);

  // Markup brackets are refused even singly, as are control characters, among them the 0x7F that
  // opens an inline image, and names over the length limit.
  const char* kUnsafe[] = {"axe<img>hud:bomb", "a>b", "knife\n", "\x7f", "axe\x01",
                           "an_item_name_that_is_far_too_long_for_the_hud"};
  for (const char* name : kUnsafe) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(HUDComponent::IsSafeItemName(NString(name, int(strlen(name)))));
    equipment.secondary = name;
    const std::vector<Drawn> all = Frame();
    // Checked by position rather than text, so nothing at all may stand in the icon's place, not
    // even the raw name.
    for (const Drawn& d : all) EXPECT_EQ(d.x == 152.0f && d.y == 16.0f, false) << d.text;
    EXPECT_TRUE(HUDComponent::LoggedRefusedItem);
  }
  // The limit itself is still accepted and one more is not. The temporary strings live until the
  // end of the full expression, so their pointers stay valid during the call.
  EXPECT_TRUE(HUDComponent::IsSafeItemName(NString(std::string(HUDComponent::kMaxItemName, 'a').c_str())));
  EXPECT_FALSE(HUDComponent::IsSafeItemName(NString(std::string(HUDComponent::kMaxItemName + 1, 'a').c_str())));
  EXPECT_FALSE(HUDComponent::IsSafeItemName(NString("")));
}

TEST_F(HUD, TheEnemyBarFillsByEighthsOfItsSegments) {
  struct Case {
    int health, maximum;
    int segments[8];
  };
  // The bar has 8 segments of 8 steps, 64 in all. 7 of 16 is 28 steps: three full segments take 24
  // and the fourth shows 4. A maximum of zero still draws the bar, with every segment empty.
  const Case kCases[] = {
      {64, 64, {8, 8, 8, 8, 8, 8, 8, 8}}, {10, 20, {8, 8, 8, 8, 0, 0, 0, 0}}, {1, 64, {1, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  {7, 16, {8, 8, 8, 4, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.health << " of " << c.maximum);
    combat->TargetEnemy = MakeEnemy(c.health, c.maximum)->GetHandle();
    const std::vector<Drawn> all = Frame();
    const std::vector<Drawn> bar = Only(all, "[hud:bar_");
    // Eight segments, then the two end pieces, in the order they were queued.
    ASSERT_EQ(bar.size(), 10u);
    for (int s = 0; s < 8; ++s) {
      EXPECT_EQ(bar[s].text, "[hud:bar_" + std::to_string(c.segments[s]) + "]") << s;
      EXPECT_EQ(bar[s].x, float(184 + 8 * s));
      EXPECT_EQ(bar[s].y, 24.0f);
    }
    EXPECT_EQ(bar[8].text, "[hud:bar_left]");
    EXPECT_EQ(bar[8].x, 184.0f);  // over the first segment
    EXPECT_EQ(bar[9].text, "[hud:bar_right]");
    EXPECT_EQ(bar[9].x, 240.0f);  // over the last, clear of the frame's edge
    // The title last, as plain text.
    const Drawn& title = all.back();
    EXPECT_EQ(title.text, std::string(enemy->GetComponent<TitleComponent>()->GetTitle().text));
    EXPECT_EQ(title.x, 184.0f);
    EXPECT_EQ(title.y, 16.0f);
  }
}

TEST_F(HUD, AGoneTargetFallsBackToTheDefaultAndWithoutOneNoBarIsDrawn) {
  auto bars = [&] { return Only(Frame(), "[hud:bar_").size(); };
  EXPECT_EQ(bars(), 0u);  // no target at all
  NEntity fallback;
  fallback.AddComponent<TitleComponent>();
  // Half health, so the count of full segments tells who is shown: 8 for the enemy, 4 for this
  // one.
  health.values[&fallback] = {32, 64};
  combat->DefaultTargetEnemy = fallback.GetHandle();
  combat->TargetEnemy = MakeEnemy(64, 64)->GetHandle();
  EXPECT_EQ(Only(Frame(), "[hud:bar_8]").size(), 8u);
  // Erased before the reset, because afterwards enemy.get() is null and the key is lost.
  health.values.erase(enemy.get());
  enemy.reset();  // destroyed: the default target shows
  EXPECT_EQ(Only(Frame(), "[hud:bar_8]").size(), 4u);
  health.values.erase(&fallback);
  EXPECT_EQ(bars(), 0u);  // the default has no health
  // Full health and a live handle leave the missing title as the enemy's only shortcoming.
  combat->TargetEnemy = MakeEnemy(64, 64, false)->GetHandle();
  EXPECT_EQ(bars(), 0u);  // no title, no bar
}

TEST_F(HUD, NothingIsQueuedWhenHiddenOffTheRenderTickOrWithoutFontHealthOrCombat) {
  // The baseline: the same setup does draw, so each empty frame below comes from the one thing
  // changed. Each change is undone before the next.
  EXPECT_FALSE(Frame().empty());
  EXPECT_TRUE(Frame(2).empty());  // a game step
  hud->bHUDShown = false;
  EXPECT_TRUE(Frame().empty());
  hud->bHUDShown = true;
  // Only the game loses the font; Frame still reads the fixture's own, so a string queued there
  // would be seen.
  scoped->game.font = nullptr;
  EXPECT_TRUE(Frame().empty());
  scoped->game.font = font.get();
  // A failed health lookup silences the whole HUD, unlike a maximum of zero, which drops the
  // hearts but keeps the counters.
  health.values.clear();
  EXPECT_TRUE(Frame().empty());
  health.values[player.get()] = {6, 6};
  // This removes the HUD along with combat, so hud is fetched again and combat must not be used
  // from here on.
  player->RemoveAllComponents();
  hud = player->AddComponent<HUDComponent>();
  hud->ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
  EXPECT_TRUE(Frame().empty());  // no combat component
}

TEST_F(HUD, TheHUDClearMaterialLoadsItsEffectAndAnswersNothingItself) {
  {
    // The inner scope sets the material's lifetime: its effect is loaded while it exists and gone
    // once it is destroyed.
    HUDClearMaterial clear;
    EXPECT_TRUE(NShaderMgr::GetInstance()->isLoaded(H("HUD Clear Shader")));
    present_test::RecordingMapping m("Anything");
    EXPECT_FALSE(clear.SetParam(&m, gNullStr, nullptr));
  }
  EXPECT_FALSE(NShaderMgr::GetInstance()->isLoaded(H("HUD Clear Shader")));
  EXPECT_EQ(hud->GetSerialDataTag(), H("HUD"));
  // The same 13 bytes that Frame steps over for one inline image.
  EXPECT_EQ(hud->HUDGlyphStrings[HUDComponent::kBar0 + 3].length, 13);
}
