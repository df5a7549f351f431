// The save-slot screen: what a slot's summary reads from a save, where and
// how it is drawn, which input acts when, deleting a slot, and how the
// screen's end starts play.

#include "game/menus/ThreeSlot.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/player/MapPlayer.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/engine/present2d/AnimTestSupport.h"
#include "tests/game/QuietGame.h"
#include "tests/game/menus/WorldPresentSupport.h"
#include "tests/support/SourceFolder.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using game_menu_test::WorldPresent;

NHashedString H(const char* text) { return NHashedString(text); }
std::string S(const NString& s) { return s.text ? std::string(s.text, size_t(s.length)) : std::string(); }

// A component child of a package with its values under "EZNode".
NDefFileNode Component(const char* name, std::vector<std::pair<const char*, const char*>> values) {
  NDefFileNode ez;
  ez.Name = H("EZNode");
  for (const auto& [key, value] : values) ez.SetKeyValue(H(key), value);
  NDefFileNode child;
  child.Name = H(name);
  child.AddChild(ez);
  return child;
}

// A "Data" child with one "Datum" per (name, value), in order.
NDefFileNode DataComponent(std::vector<std::pair<const char*, const char*>> data) {
  NDefFileNode node;
  node.Name = H("Data");
  for (const auto& [name, value] : data) {
    NDefFileNode datum;
    datum.Name = H("Datum");
    datum.SetKeyValue(H("Name"), name);
    datum.SetKeyValue(H("Value"), value);
    node.AddChild(datum);
  }
  return node;
}

NSerialDataPackage Package(std::vector<NDefFileNode> children) {
  NSerialDataPackage package;
  for (const NDefFileNode& child : children) package.node.AddChild(child);
  return package;
}

// The localisation manager listing the string files the summary may name,
// with the game's texts loaded from the data build.
class LocFixture {
 public:
  LocFixture() {
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    NLocMgr::DestroyInstance();
    NLocMgr* loc = NLocMgr::GetInstance();
    for (const char* file : {"General.txt", "VorlikGame.txt", "VorlikMaps.txt", "VS_Strings.txt", "Plain_Strings.txt"})
      loc->AddStringFile(file);
    loc->SetDefaultPath("", false);
  }
  ~LocFixture() {
    NLocMgr::DestroyInstance();
    NStreamMgr::GetInstance()->RemoveSourceFolder(trov_test::RuntimeDir().c_str());
  }
};

TEST(SlotSummary, FillsEachFieldFromThePackages) {
  LocFixture loc;
  const NSerialDataPackage kFull = Package({
      Component("Health", {{"Health", "5"}, {"MaxHealth", "8"}}),
      Component("PlayTime", {{"PlayTime", "3725.9"}}),
      DataComponent({{"Keys", "2"}, {"Coins", "10"}, {"Ammo", "3"}, {"Bombs", "1"}, {"Gems", "99"}, {"Coins", "15"}}),
      Component("Lives", {{"Lives", "2"}, {"StartingLives", "3"}}),
  });
  const NSerialDataPackage kGameOver = Package({Component("Health", {{"Health", "3"}, {"MaxHealth", "6"}}),
                                                Component("Lives", {{"Lives", "-1"}, {"StartingLives", "3"}})});
  const NSerialDataPackage kLivesWithoutKeys = Package({Component("Lives", {})});
  const NSerialDataPackage kForged = Package({
      Component("Health", {{"Health", "-7"}, {"MaxHealth", "2000000000"}}),
      Component("PlayTime", {{"PlayTime", "nan"}}),
      DataComponent({{"Keys", "-5"}, {"Coins", "2000000000"}, {"Ammo", "123456"}, {"Bombs", "100"}}),
      Component("Lives", {{"Lives", "2147483647"}}),
  });
  const NSerialDataPackage kLongPlay = Package({Component("PlayTime", {{"PlayTime", "1e30"}})});
  const NSerialDataPackage kNone;
  auto world = [](const char* campaign) {
    std::vector<std::pair<const char*, const char*>> values = {{"NextLoc.Map", "Sample"}};
    if (campaign) values.push_back({"NextLoc.Campaign", campaign});
    return Package({Component("World", values)});
  };

  struct Case {
    const char* name;
    NSerialDataPackage player, world;
    bool gameOver;
    int health, maxHealth, keys, coins, ammo, bombs, lives;
    float playTime;
    const char* map;
    const char* strings;  // null: the null name
  };
  const Case kCases[] = {
      {"nothing saved: defaults, yet a slot with data", kNone, kNone, false, 0, 0, 0, 0, 0, 0, 0, 0.0f, nullptr, nullptr},
      {"every field; the later Coins wins, Gems is ignored", kFull, world("VS_Sidra.xdd"), false, 5, 8, 2, 15, 3, 1, 3,
       3725.9f, "Sample", "VS_Strings"},
      // What its continue gives: a run started afresh.
      {"a game over shows full hearts and the starting lives", kGameOver, kNone, true, 6, 6, 0, 0, 0, 0, 3, 0.0f,
       nullptr, nullptr},
      {"Lives without keys at a death", kLivesWithoutKeys, kNone, false, 0, 0, 0, 0, 0, 0, 1, 0.0f, nullptr, nullptr},
      {"Lives without keys at a game over", kLivesWithoutKeys, kNone, true, 0, 0, 0, 0, 0, 0, 0, 0.0f, nullptr,
       nullptr},
      // Two rows of hearts, two digits a counter: what the slot's frame holds.
      {"forged values are held in range", kForged, kNone, false, 0, 32, 0, 99, 99, 99, 99, 0.0f, nullptr, nullptr},
      {"a forged play time is held to 99:59:59", kLongPlay, kNone, false, 0, 0, 0, 0, 0, 0, 0, 359999.0f, nullptr,
       nullptr},
      {"a campaign without '_' names its whole text", kNone, world("Plain"), false, 0, 0, 0, 0, 0, 0, 0, 0.0f,
       "Sample", "Plain_Strings"},
      {"no NextLoc.Campaign: \"_Strings\", which no file is", kNone, world(nullptr), false, 0, 0, 0, 0, 0, 0, 0,
       0.0f, "Sample", nullptr},
      {"a campaign naming an unlisted file", kNone, world("ZZ_Other.xdd"), false, 0, 0, 0, 0, 0, 0, 0, 0.0f,
       "Sample", nullptr},
      {"a campaign naming a path", kNone, world("../../etc/passwd"), false, 0, 0, 0, 0, 0, 0, 0, 0.0f, "Sample",
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SnoopedData slot;
    ThreeSlot::FillOutSlotFromPackages(slot, c.player, c.world, c.gameOver);
    EXPECT_TRUE(slot.HasData);
    EXPECT_FALSE(slot.GameOver);
    EXPECT_EQ(slot.Health, c.health);
    EXPECT_EQ(slot.MaxHealth, c.maxHealth);
    EXPECT_EQ(slot.Keys, c.keys);
    EXPECT_EQ(slot.Coins, c.coins);
    EXPECT_EQ(slot.Ammo, c.ammo);
    EXPECT_EQ(slot.Bombs, c.bombs);
    EXPECT_EQ(slot.Lives, c.lives);
    EXPECT_FLOAT_EQ(slot.PlayTime, c.playTime);
    EXPECT_EQ(slot.MapName, c.map ? H(c.map) : NHashedString());
    EXPECT_EQ(slot.StringsFile, c.strings ? H(c.strings) : NHashedString());
  }
}

TEST(SlotSummary, PlayTimeTextsAreFilledInNeverFormatted) {
  LocFixture loc;
  // The data's parts: "%d:", "%02d:", "%02d".
  const struct {
    float seconds;
    const char* text;
  } kTimes[] = {{3725.9f, "1:02:05"}, {0.0f, "0:00:00"}, {59.99f, "0:00:59"}, {-3.0f, "0:00:00"},
                {NAN, "0:00:00"},     {INFINITY, "0:00:00"}, {360000.0f, "100:00:00"}};
  for (const auto& c : kTimes) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(S(ThreeSlot::PlayTimeText(c.seconds)), c.text);
  }
  // A translated text with other conversions keeps them as text.
  EXPECT_EQ(S(ThreeSlot::ReplaceNumber(NString("%s%n %d h %x"), 7)), "%s%n 7 h %x");
  EXPECT_EQ(S(ThreeSlot::ReplaceNumber(NString("%02d/%d"), 3)), "03/3");
}

TEST(SlotSummary, ConfirmFlashCyclesEveryEighthOfASecond) {
  const NColor8 light(252, 224, 168, 255), orange(252, 160, 68, 255), red(228, 92, 16, 255);
  const struct {
    float time;
    NColor8 ink;
  } kCases[] = {{0.0f, light}, {0.124f, light}, {0.125f, orange}, {0.25f, red},
                {0.375f, orange}, {0.5f, light}, {10.3f, red}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.time);
    const NColor8 ink = ThreeSlot::FlashInk(c.time);
    EXPECT_EQ(ink.r, c.ink.r);
    EXPECT_EQ(ink.g, c.ink.g);
    EXPECT_EQ(ink.b, c.ink.b);
  }
}

// A game object in the core slot with a recording font (every character 8
// pixels wide), the game's texts, saves in a temporary per-user folder, the
// menu and gameplay controls, and the screen's own data definitions.
class ThreeSlotTest : public anim_test::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    previousCore = NCore::Instance;
    NCore::Instance = &game;
    r->CreateRenderGroup(game.GetSpriteRenderableGroupName());
    game.GameFontObject = std::make_unique<NFont>();
    font = game.GameFontObject.get();
    int32_t lineHeight = 8;
    std::memcpy(font->metrics, &lineHeight, 4);
    for (int c = 33; c < 127; ++c) font->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
    font->glyphMap.insert(NFontMapping{0, 0, 0, 0, 0, 0, 8}, uint16_t(' '));
    NLocMgr::DestroyInstance();
    NLocMgr* loc = NLocMgr::GetInstance();
    for (const char* file : {"General.txt", "VorlikGame.txt", "VorlikMaps.txt", "Controls.txt"}) loc->AddStringFile(file);
    loc->SetDefaultPath("", false);
    NControlConfig* controls = NControlConfig::GetInstance();
    controls->RegisterGroup(H("Menus"), false, false, false, false);
    controls->RegisterGroup(H("Gameplay"), true, true, false, false);
    for (const char* c : {"NavUp", "NavDown", "Accept", "Cancel"}) controls->RegisterControl(H("Menus"), H(c), false);
    for (const char* c : {"Interact", "AltWeapon"}) controls->RegisterControl(H("Gameplay"), H(c), false);
    VorlikGameFactories::NewLevelTitleCard = &RecordCard;
    Cards().clear();
  }
  void TearDown() override {
    VorlikGameFactories::NewLevelTitleCard = nullptr;
    NAppServices::MenusEmpty = nullptr;
    screen.reset();
    NSubroutineMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
    NControlConfig::DestroyInstance();
    NSerialResource::DestroyInstance();
    NSubPalMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    game.GameFontObject.reset();
    font = nullptr;
    NCore::Instance = previousCore;
    AnimTest::TearDown();
  }

  // The title cards the screen's end started: fresh or continuing.
  struct CardRecord : NSubroutine {
    explicit CardRecord(bool fresh) : fresh(fresh) { Name = NHashedString("Level Title Card"); }
    bool fresh;
  };
  static std::vector<bool>& Cards() {
    static std::vector<bool> cards;
    return cards;
  }
  static NSubroutine* RecordCard(bool fresh, float playTime) {
    EXPECT_FLOAT_EQ(playTime, -1.0f);
    Cards().push_back(fresh);
    return new CardRecord(fresh);
  }

  // Presses (a down edge now) and releases of controls.
  static NNamedControl* Control(const char* group, const char* name) {
    return NControlConfig::GetInstance()->GetNamedControl(H(group), H(name));
  }
  static void Press(const char* group, const char* name) {
    NNamedControl* c = Control(group, name);
    c->previousValue = 0.0f;
    c->value = 1.0f;
    c->repeatTimer = 0.0f;
  }
  static void ReleaseAll() {
    for (const char* c : {"NavUp", "NavDown", "Accept", "Cancel"}) Control("Menus", c)->value = Control("Menus", c)->previousValue = 0.0f;
    for (const char* c : {"Interact", "AltWeapon"}) Control("Gameplay", c)->value = Control("Gameplay", c)->previousValue = 0.0f;
  }

  // Writes "defaultsave" of a slot's profile with both checkpoint sets
  // holding the given player package.
  static void WriteSlot(int index, const NSerialDataPackage& player) { WriteSets(index, player, player); }
  // The same with a player package of its own in each set.
  static void WriteSets(int index, const NSerialDataPackage& death, const NSerialDataPackage& gameOver) {
    NSerialResource* saves = NSerialResource::GetInstance();
    saves->ClearMemory();
    saves->SetSerialData(ThreeSlot::kPlayerGUID, death, H("checkpoint_death"));
    saves->SetSerialData(ThreeSlot::kPlayerGUID, gameOver, H("checkpoint_gameover"));
    const NPlayerProfile profile = ThreeSlot::SlotProfile(index);
    ASSERT_TRUE(saves->Save(profile, saves->GetSavedGame(profile, H("defaultsave"))));
    saves->ClearMemory();
  }
  static bool SlotOnDisk(int index) {
    NHashedString a, b;
    return VorlikGame::GetBothSaves(ThreeSlot::SlotProfile(index), a, b);
  }

  void Start() {
    screen = std::make_unique<ThreeSlot>();
    screen->Init();
  }
  // One render-phase frame of delta seconds; the font's queue holds what it drew.
  bool Frame(float delta) {
    font->queue.clear();
    font->charactersUsed = 0;
    const bool keep = screen->Update(0.0f, delta);
    ReleaseAll();
    return keep;
  }
  // Steps without input to just past the fade-in.
  void PastFadeIn() {
    while (screen->Elapsed <= screen->FadeInEnd) Frame(0.1f);
  }
  // What the font was asked to draw, as "x,y:text".
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (const NFont::QueuedString& q : font->queue)
      out.push_back(std::to_string(int(q.x)) + "," + std::to_string(int(q.y)) + ":" + std::string(q.text, size_t(q.length)));
    return out;
  }
  bool DrewAt(int x, int y) const {
    for (const NFont::QueuedString& q : font->queue)
      if (int(q.x) == x && int(q.y) == y) return true;
    return false;
  }
  static float Fade() { return NSubPalMgr::GetInstance()->GetFadePct(); }

  trov_test::TempUserFolder folder;
  game_test::QuietGame game;
  NCore* previousCore = nullptr;
  NFont* font = nullptr;
  std::unique_ptr<ThreeSlot> screen;
};

TEST_F(ThreeSlotTest, HeartsRowsAndCountersAreLaidOutFromTheOrigin) {
  Start();
  const std::string full = S(screen->HeartFull), half = S(screen->HeartHalf), empty = S(screen->HeartEmpty);
  ASSERT_EQ(full.size(), 13u);
  const struct {
    int health, maxHealth;
    std::vector<std::string> hearts;  // "x,y:kind" relative to the origin
  } kCases[] = {
      // On the summary's last line, its lines 10 apart; a second row a line higher.
      {0, 0, {}},
      {5, 5, {"8,30:full", "16,30:full", "24,30:half"}},
      {5, 8, {"8,30:full", "16,30:full", "24,30:half", "32,30:empty"}},
      {20, 20,
       {"8,30:full", "16,30:full", "24,30:full", "32,30:full", "40,30:full", "48,30:full", "56,30:full", "64,30:full",
        "8,20:full", "16,20:full"}},
      // Beyond what the store allows: held to 32 points, two rows.
      {1000, 100000, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.maxHealth);
    screen->Slots[1] = SnoopedData();
    screen->Slots[1].HasData = true;
    screen->Slots[1].Health = c.health;
    screen->Slots[1].MaxHealth = c.maxHealth;
    font->queue.clear();
    font->charactersUsed = 0;
    screen->DrawHUDAt(1, NVec2(100.0f, 50.0f));
    std::vector<std::string> hearts;
    for (const NFont::QueuedString& q : font->queue) {
      const std::string text(q.text, size_t(q.length));
      const char* kind = text == full ? "full" : text == half ? "half" : text == empty ? "empty" : nullptr;
      if (kind) hearts.push_back(std::to_string(int(q.x) - 100) + "," + std::to_string(int(q.y) - 50) + ":" + kind);
    }
    if (c.maxHealth > 32) {
      EXPECT_EQ(hearts.size(), 16u);
      EXPECT_EQ(hearts.back(), "64,20:full");
    } else {
      EXPECT_EQ(hearts, c.hearts);
    }
  }
}

TEST_F(ThreeSlotTest, SummaryTextsStandWhereTheScreenPutsThem) {
  // A map whose name is longer than the room beside the lives.
  trov_test::SourceFolder names;
  const std::string file = "[Long]\r\nName = THE LONGEST CAVERN NAME\r\n";
  names.write("SlotNames.txt", std::vector<uint8_t>(file.begin(), file.end()));
  NLocMgr::GetInstance()->AddStringFile("SlotNames.txt");
  NLocMgr::GetInstance()->SetDefaultPath("", false);
  Start();
  SnoopedData& slot = screen->Slots[0];
  slot.HasData = true;
  slot.PlayTime = 3725.9f;
  slot.Coins = 7;
  slot.Keys = 123;
  slot.Lives = 3;
  slot.MapName = H("Sample");
  slot.StringsFile = H("VorlikMaps");
  // A map no string file names: its line stays empty rather than showing
  // the lookup's long notice.
  screen->Slots[1] = slot;
  screen->Slots[1].MapName = H("Nowhere");
  screen->Slots[2] = slot;
  screen->Slots[2].MapName = H("Long");
  screen->Slots[2].StringsFile = H("SlotNames");
  screen->DrawHUDAt(0, NVec2(56.0f, 32.0f));
  screen->DrawHUDAt(1, NVec2(56.0f, 88.0f));
  screen->DrawHUDAt(2, NVec2(56.0f, 144.0f));
  const std::vector<std::string> drawn = Drawn();
  auto has = [&drawn](const std::string& entry) {
    for (const std::string& d : drawn)
      if (d == entry) return true;
    return false;
  };
  EXPECT_TRUE(has("64,32:SLOT 1"));
  // The summary's lines 10 apart: the font's one clear row at the foot of
  // its letters is not gap enough.
  EXPECT_TRUE(has("64,42:THE SIDRA CAVES"));
  EXPECT_TRUE(has("64,88:SLOT 2"));
  for (const std::string& d : drawn) EXPECT_NE(d.rfind("64,98:", 0), 0u) << d;
  // "1:02:05" is 7 characters of 8 pixels, ending 24 short of 256.
  EXPECT_TRUE(has("176,32:1:02:05"));
  // Sixteen characters of 8 pixels end a cell short of the lives at x + 144.
  EXPECT_TRUE(has("64,154:THE LONGEST CAVE"));
  // The counters at x + 72 on lines 2 and 3, three digits in full, the
  // braces beside both from a row under line 2's top; the lives at
  // (x + 144, y + 10).
  std::vector<std::string> found;
  for (const NFont::QueuedString& q : font->queue) {
    const std::string text(q.text, size_t(q.length));
    const std::string at = std::to_string(int(q.x)) + "," + std::to_string(int(q.y));
    const size_t images = size_t(std::count(text.begin(), text.end(), char(NString::ImageEscapeByte)));
    const std::string plain = text.size() >= 13 * images ? std::to_string(text.size() - 13 * images) : "?";
    if (at == "128,52" && text.find("07 ") != std::string::npos && text.substr(text.size() - 3) == "123")
      found.push_back("coins and keys");
    if (at == "128,62" && images == 2 && text.substr(text.size() - 2) == "00") found.push_back("ammo and bombs");
    if (at == "200,53" && images == 2 && plain == "2") found.push_back("braces");
    if (at == "200,42" && images == 1 && text.substr(13) == "03") found.push_back("lives");
  }
  EXPECT_EQ(found, (std::vector<std::string>{"coins and keys", "ammo and bombs", "braces", "lives"}));
}

TEST_F(ThreeSlotTest, AGameOverSlotSaysSoOnlyInDevMode) {
  Start();
  screen->Slots[0].HasData = true;
  screen->Slots[0].GameOver = true;
  NConfigFile* config = NConfigFile::GetInstance();
  config->RegisterConfigVariable(NHashedString(), H("DevMode"), false, nullptr);
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev);
    config->Access(NHashedString(), H("DevMode")) = dev;
    Frame(0.01f);
    const std::vector<std::string> drawn = Drawn();
    const std::string title = dev ? "64,32:SLOT 1 (over)" : "64,32:SLOT 1";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), title), drawn.end());
  }
  NConfigFile::DestroyInstance();
}

TEST_F(ThreeSlotTest, OnlyTheSlotBeingDeletedFlashes) {
  WriteSlot(0, Package({Component("Health", {{"Health", "4"}, {"MaxHealth", "4"}})}));
  WriteSlot(1, Package({Component("Health", {{"Health", "4"}, {"MaxHealth", "4"}})}));
  Start();
  PastFadeIn();
  Press("Menus", "NavDown");
  Frame(0.01f);
  Press("Gameplay", "AltWeapon");
  Frame(0.01f);
  ASSERT_TRUE(screen->Confirming);
  game.engineTime = 0.3f;  // phase 2
  Frame(0.01f);
  for (const NFont::QueuedString& q : font->queue) {
    const bool slot1 = q.y >= 88.0f && q.y < 144.0f;
    SCOPED_TRACE(std::to_string(int(q.x)) + "," + std::to_string(int(q.y)));
    if (q.y >= 200.0f) continue;  // the prompts
    EXPECT_EQ(q.colour.r, slot1 ? 228 : 252);
    EXPECT_EQ(q.colour.g, slot1 ? 92 : 252);
  }
  EXPECT_TRUE(game.suppressPauseMenu);
}

TEST_F(ThreeSlotTest, InputWaitsForTheFadeInAndStopsWhilePausedOrChosen) {
  Start();
  EXPECT_FLOAT_EQ(Fade(), 1.0f);
  // Before 0.75 s, and at it: nothing moves.
  for (float step : {0.5f, 0.25f}) {
    Press("Menus", "NavDown");
    Frame(step);
    EXPECT_EQ(screen->Selection, 0) << screen->Elapsed;
  }
  EXPECT_FLOAT_EQ(Fade(), 0.0f);
  // A menu open pauses the game: input is ignored.
  NAppServices::MenusEmpty = [] { return false; };
  Press("Menus", "NavDown");
  Frame(0.1f);
  EXPECT_EQ(screen->Selection, 0);
  NAppServices::MenusEmpty = nullptr;
  Press("Menus", "NavDown");
  Frame(0.1f);
  EXPECT_EQ(screen->Selection, 1);
  // After a choice nothing more is read.
  Press("Menus", "Accept");
  Frame(0.1f);
  ASSERT_TRUE(screen->Chosen);
  Press("Menus", "NavDown");
  Frame(0.1f);
  EXPECT_EQ(screen->Selection, 1);
}

// What is pressed while the screen fades in does nothing then, but acts on
// the first frame after the fade-in, in the order pressed. It stops at a
// choice or at the delete question: a press made before the question showed
// never answers it.
TEST_F(ThreeSlotTest, PressesDuringTheFadeInActOnceItHasEnded) {
  WriteSlot(1, Package({Component("Lives", {{"Lives", "2"}})}));
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<const char*, const char*>>> during;  // one frame's presses each
    int selection;
    bool chosen, confirming;
  };
  const Case kCases[] = {
      {"a move", {{{"Menus", "NavDown"}}}, 1, false, false},
      {"two moves, one a wrap", {{{"Menus", "NavUp"}}, {}, {{"Menus", "NavUp"}}}, 1, false, false},
      {"a choice", {{{"Menus", "Accept"}}}, 0, true, false},
      {"a move, then Interact's choice", {{{"Menus", "NavDown"}}, {{"Gameplay", "Interact"}}}, 1, true, false},
      {"Cancel with Accept in one frame", {{{"Menus", "Cancel"}, {"Menus", "Accept"}}}, 0, false, false},
      {"the delete question, then Accept: the question stays",
       {{{"Menus", "NavDown"}}, {{"Gameplay", "AltWeapon"}}, {{"Menus", "Accept"}}},
       1,
       false,
       true},
      {"a choice ends them: the move after it does nothing",
       {{{"Menus", "Accept"}}, {{"Menus", "NavDown"}}},
       0,
       true,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Start();
    for (const auto& presses : c.during) {
      for (const auto& [group, control] : presses) Press(group, control);
      Frame(0.1f);
      EXPECT_EQ(screen->Selection, 0);
      EXPECT_FALSE(screen->Chosen);
      EXPECT_FALSE(screen->Confirming);
    }
    ASSERT_LE(screen->Elapsed, screen->FadeInEnd);
    PastFadeIn();
    EXPECT_EQ(screen->Selection, c.selection);
    EXPECT_EQ(screen->Chosen, c.chosen);
    EXPECT_EQ(screen->Confirming, c.confirming);
    EXPECT_TRUE(SlotOnDisk(1));
    // Acted on once: the frames after take only their own presses.
    Frame(0.1f);
    EXPECT_EQ(screen->Selection, c.selection);
    screen->Deinit(true);
  }

  // A menu opened over the screen took what was pressed: nothing is left
  // for the screen when it closes.
  Start();
  Press("Menus", "NavDown");
  Frame(0.1f);
  NAppServices::MenusEmpty = [] { return false; };
  Frame(0.1f);
  NAppServices::MenusEmpty = nullptr;
  PastFadeIn();
  EXPECT_EQ(screen->Selection, 0);
  screen->Deinit(true);
}

TEST_F(ThreeSlotTest, NavigationWrapsAndCancelWithAcceptDoesNothing) {
  Start();
  PastFadeIn();
  const struct {
    const char* control;
    int expected;
  } kSteps[] = {{"NavUp", 2}, {"NavUp", 1}, {"NavDown", 2}, {"NavDown", 0}};
  for (const auto& s : kSteps) {
    Press("Menus", s.control);
    Frame(0.01f);
    EXPECT_EQ(screen->Selection, s.expected) << s.control;
  }
  // The marker's place follows the selection when it has a spatial component.
  Press("Menus", "NavDown");
  Frame(0.01f);
  ASSERT_NE(screen->Marker, nullptr);
  NSpatialComponent* spatial = screen->Marker->GetComponent<NSpatialComponent>();
  ASSERT_NE(spatial, nullptr);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.x, 24.0f);
  EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.y, 72.0f);

  Press("Menus", "Cancel");
  Press("Menus", "Accept");
  Frame(0.01f);
  EXPECT_FALSE(screen->Chosen);
  // AltWeapon on an empty slot opens no question.
  Press("Gameplay", "AltWeapon");
  Frame(0.01f);
  EXPECT_FALSE(screen->Confirming);
  // Alt+Return switches the window mode: neither control chooses with Alt
  // held.
  uint8_t* keys = NInputHandler::GetInstance()->currentState.keys;
  for (int alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT})
    for (const char* control : {"Menus Accept", "Gameplay Interact"}) {
      SCOPED_TRACE(control);
      keys[alt] = 1;
      const std::string name(control);
      Press(name.substr(0, name.find(' ')).c_str(), name.substr(name.find(' ') + 1).c_str());
      Frame(0.01f);
      keys[alt] = 0;
      EXPECT_FALSE(screen->Chosen);
    }
  // Interact chooses as Accept does.
  Press("Gameplay", "Interact");
  Frame(0.01f);
  EXPECT_TRUE(screen->Chosen);
}

TEST_F(ThreeSlotTest, FramesAndMarkerAreBuiltFromTheScreensDefinitions) {
  Start();
  for (int i = 0; i < ThreeSlot::kSlots; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(screen->SlotFrames[i], nullptr);
    NSpatialComponent* spatial = screen->SlotFrames[i]->GetComponent<NSpatialComponent>();
    ASSERT_NE(spatial, nullptr);
    EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.x, 48.0f);
    EXPECT_FLOAT_EQ(spatial->Game_Curr.Position.y, 16.0f + 56.0f * float(i));
  }
  ASSERT_NE(screen->Marker, nullptr);
  NAnimComponent* anim = screen->Marker->GetComponent<NAnimComponent>();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsPlayingSequence(H("Walk"), true));
  PastFadeIn();
  Press("Menus", "NavDown");
  Frame(0.01f);
  Press("Menus", "Accept");
  Frame(0.01f);
  EXPECT_TRUE(anim->IsPlayingSequence(H("AttackHighWindup"), true));
  // Only the chosen slot's frame stays.
  EXPECT_EQ(screen->SlotFrames[0], nullptr);
  EXPECT_NE(screen->SlotFrames[1], nullptr);
  EXPECT_EQ(screen->SlotFrames[2], nullptr);
  screen->Deinit(true);
  EXPECT_EQ(screen->SlotFrames[1], nullptr);
  EXPECT_EQ(screen->Marker, nullptr);
}

TEST_F(ThreeSlotTest, DeletingAfterConfirmationEmptiesTheSlotAndItsFiles) {
  WriteSlot(1, Package({Component("Lives", {{"Lives", "2"}})}));
  WriteSlot(2, Package({Component("Lives", {{"Lives", "4"}})}));
  Start();
  ASSERT_FALSE(screen->Slots[0].HasData);
  ASSERT_TRUE(screen->Slots[1].HasData);
  EXPECT_EQ(screen->Slots[1].Lives, 3);
  PastFadeIn();
  Press("Menus", "NavDown");
  Frame(0.01f);
  // The question, then Cancel: nothing deleted.
  Press("Gameplay", "AltWeapon");
  Frame(0.01f);
  ASSERT_TRUE(screen->Confirming);
  Frame(0.01f);
  EXPECT_TRUE(DrewAt(64, 200));
  Frame(0.3f);
  Press("Menus", "Cancel");
  Frame(0.01f);
  EXPECT_FALSE(screen->Confirming);
  EXPECT_TRUE(SlotOnDisk(1));
  // Again, then Accept: read in the frame the question first shows, and
  // in any frame before it has shown for a quarter of a second, it was made
  // before the player read the question, and answers nothing.
  Press("Gameplay", "AltWeapon");
  Frame(0.01f);
  for (float delta : {0.01f, 0.2f}) {
    Press("Menus", "Accept");
    Frame(delta);
    EXPECT_TRUE(screen->Confirming);
    EXPECT_TRUE(SlotOnDisk(1));
  }
  // Accept once it has: this slot's files go, the others stay.
  Press("Menus", "Accept");
  Frame(0.1f);
  EXPECT_FALSE(screen->Confirming);
  EXPECT_FALSE(screen->Chosen);
  EXPECT_FALSE(screen->Slots[1].HasData);
  EXPECT_FALSE(SlotOnDisk(1));
  EXPECT_TRUE(SlotOnDisk(2));
  // Shown as "NO DATA" at once.
  Frame(0.01f);
  const std::vector<std::string> drawn = Drawn();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "176,88:NO DATA"), drawn.end());
  // The scratch profile the title screen uses is not a slot.
  for (int i = 0; i < ThreeSlot::kSlots; ++i) EXPECT_NE(ThreeSlot::SlotProfile(i).name, H("etc"));
}

TEST_F(ThreeSlotTest, AChoiceFadesOutAndEndsTheScreen1_45sLater) {
  Start();
  PastFadeIn();
  const float chosenAt = screen->Elapsed;
  Press("Menus", "Accept");
  EXPECT_TRUE(Frame(0.0f));
  EXPECT_NEAR(screen->FadeOutStart, chosenAt + 0.8f, 1e-5f);
  EXPECT_NEAR(screen->Duration, chosenAt + 1.45f, 1e-5f);
  // From the next frame only the chosen slot's summary is drawn, no prompts.
  Frame(0.0f);
  EXPECT_FALSE(font->queue.size() == 0);
  for (const NFont::QueuedString& q : font->queue) EXPECT_LT(q.y, 88.0f);
  Frame(0.8f);
  EXPECT_FLOAT_EQ(Fade(), 0.0f);
  Frame(0.325f);
  EXPECT_NEAR(Fade(), 0.5f, 1e-4f);
  EXPECT_TRUE(Frame(0.3f));
  EXPECT_FALSE(Frame(0.03f));
  EXPECT_FLOAT_EQ(Fade(), 1.0f);
}

TEST_F(ThreeSlotTest, EndingFromOutsideStartsNothingAndUnfades) {
  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  ThreeSlot::Open();
  ThreeSlot* running = dynamic_cast<ThreeSlot*>(subroutines->GetSubroutine(H("Three Slot")));
  ASSERT_NE(running, nullptr);
  // Opening again replaces the running screen.
  ThreeSlot::Open();
  EXPECT_NE(dynamic_cast<ThreeSlot*>(subroutines->GetSubroutine(H("Three Slot"))), nullptr);
  running = dynamic_cast<ThreeSlot*>(subroutines->GetSubroutine(H("Three Slot")));
  running->Chosen = true;  // even after a choice
  subroutines->FinishAllSubroutines(true);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Three Slot")));
  EXPECT_FLOAT_EQ(Fade(), 0.0f);
  EXPECT_TRUE(Cards().empty());
  EXPECT_EQ(game.ProfileName, H("etc"));
}

TEST_F(ThreeSlotTest, ASavedSlotLoadsItsSaveAndContinues) {
  WriteSlot(2, Package({Component("Lives", {{"Lives", "1"}})}));
  Start();
  PastFadeIn();
  Press("Menus", "NavUp");
  Frame(0.01f);
  Press("Menus", "Accept");
  Frame(0.01f);
  screen->Deinit(false);
  EXPECT_EQ(game.ProfileName, H("slot3"));
  EXPECT_FLOAT_EQ(Fade(), 1.0f);
  ASSERT_EQ(Cards(), std::vector<bool>{false});
  // "defaultsave" is in memory for the title card.
  EXPECT_TRUE(NSerialResource::GetInstance()->HasSerialData(ThreeSlot::kPlayerGUID, H("checkpoint_death")));
  EXPECT_TRUE(NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Level Title Card")));
}

// The world's commit steps, as text.
class RecordingCommit : public WorldCommitSteps {
 public:
  RecordingCommit() { SetInstance(this); }
  ~RecordingCommit() override { SetInstance(nullptr); }
  void ClearDynamicEntities() override { calls.push_back("clear"); }
  void SelectCampaign(NString const& campaign) override { calls.push_back("campaign " + S(campaign)); }
  void LoadMap(NString const& map) override { calls.push_back("map " + S(map)); }
  void ApplyDestructionRecord(int, int, int, int) override {}
  void CompileRoom(POINT room, bool) override {
    calls.push_back("room " + std::to_string(room.x) + "," + std::to_string(room.y));
  }
  bool HasPlayerBase() override { return false; }
  void PlacePlayerAt(NHandle) override {}
  std::vector<std::string> calls;
};

TEST_F(ThreeSlotTest, AnEmptySlotStartsANewGameAtTheEntryMap) {
  RecordingCommit commit;
  WorldPresent present;
  WorldEntity world;
  WorldComponent* component = world.AddComponent<WorldComponent>();
  MapPlayer player;  // any player base
  BGMusicComponent* music = player.AddComponent<BGMusicComponent>();
  game.StaticWorldEntity = &world;
  game.PlayerEntity = &player;
  game.EntryMapOverride = NString("Sample");

  Start();
  PastFadeIn();
  Press("Menus", "Accept");
  Frame(0.01f);
  screen->Deinit(false);
  game.StaticWorldEntity = nullptr;
  game.PlayerEntity = nullptr;

  EXPECT_EQ(game.ProfileName, H("slot1"));
  EXPECT_EQ(component->CurrentLoc.Map, H("Sample"));
  EXPECT_EQ(component->CurrentLoc.Campaign, game.CampaignFile.GetHashed(false));
  ASSERT_FALSE(commit.calls.empty());
  EXPECT_EQ(commit.calls.back(), "room 0,0");
  EXPECT_FALSE(music->AutoPlay);
  EXPECT_EQ(Cards(), std::vector<bool>{true});
}

TEST_F(ThreeSlotTest, WithoutAWorldOrPlayerPlayDoesNotStart) {
  RecordingCommit commit;
  WorldEntity world;
  world.AddComponent<WorldComponent>();
  const struct {
    const char* name;
    bool withWorld;
  } kCases[] = {{"no world component", false}, {"no player", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Cards().clear();
    game.StaticWorldEntity = c.withWorld ? &world : nullptr;
    game.PlayerEntity = nullptr;
    Start();
    PastFadeIn();
    Press("Menus", "Accept");
    Frame(0.01f);
    screen->Deinit(false);
    EXPECT_TRUE(Cards().empty());
    EXPECT_FLOAT_EQ(Fade(), 0.0f);
  }
  game.StaticWorldEntity = nullptr;
}

// A slot shows the set its continue restores, as the level title card
// chooses it: the death set, or the game-over set, afresh, when the death
// set was saved at a game over.
TEST_F(ThreeSlotTest, ASlotShowsTheSetItsContinueRestores) {
  const NSerialDataPackage gameOverSet = Package({Component("Health", {{"Health", "2"}, {"MaxHealth", "6"}}),
                                                  Component("Lives", {{"Lives", "1"}, {"StartingLives", "3"}})});
  const NSerialDataPackage deathSet = Package({Component("Health", {{"Health", "4"}, {"MaxHealth", "6"}}),
                                               Component("Lives", {{"Lives", "1"}, {"StartingLives", "3"}})});
  const NSerialDataPackage gameOverDeathSet = Package({Component("Health", {{"Health", "6"}, {"MaxHealth", "8"}}),
                                                       Component("Lives", {{"Lives", "-1"}, {"StartingLives", "3"}})});
  const struct {
    const char* name;
    const NSerialDataPackage& death;
    bool gameOver;
    int health, maxHealth, lives;
  } kCases[] = {
      {"a death set", deathSet, false, 4, 6, 2},
      {"a death set saved at a game over", gameOverDeathSet, true, 6, 6, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteSets(0, c.death, gameOverSet);
    Start();
    const SnoopedData& slot = screen->Slots[0];
    EXPECT_TRUE(slot.HasData);
    EXPECT_EQ(slot.GameOver, c.gameOver);
    EXPECT_EQ(slot.Health, c.health);
    EXPECT_EQ(slot.MaxHealth, c.maxHealth);
    EXPECT_EQ(slot.Lives, c.lives);
    screen->Deinit(true);
  }
}

TEST_F(ThreeSlotTest, ADamagedSaveShowsNoData) {
  WriteSlot(0, Package({Component("Lives", {{"Lives", "2"}})}));
  // Cut the file short: the slot reads as empty.
  NSerialResource* saves = NSerialResource::GetInstance();
  const NPlayerProfile profile = ThreeSlot::SlotProfile(0);
  const NString path = saves->GetNSDFilename(profile, saves->GetSavedGame(profile, H("defaultsave")), false);
  FILE* file = std::fopen(path.text, "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  ASSERT_EQ(::truncate(path.text, size / 2), 0);
  Start();
  EXPECT_FALSE(screen->Slots[0].HasData);
  Frame(0.01f);
  const std::vector<std::string> drawn = Drawn();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "176,32:NO DATA"), drawn.end());
}

}  // namespace
