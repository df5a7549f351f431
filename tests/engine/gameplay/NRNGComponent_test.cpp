// Named random streams: how definitions seed them, the draws they give, and
// how a stream's place survives saving (or deliberately does not).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/entity/NGUIDComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::H;
using gameplay_test::Node;

// The reference MT19937 outputs for the seed 5489 (0x1571): the first five
// and the 10,000th.
constexpr uint32_t kReference[5] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
constexpr uint32_t kReference10000 = 4123659995u;
// The first outputs for the seed 0.
constexpr uint32_t kSeedZero[2] = {2357136044u, 2546248239u};
// Outputs 1,000 and 1,001 for the seed 0xabcd.
constexpr uint32_t kAbcd1000 = 3262821274u, kAbcd1001 = 184261554u;

NDefFileNode Rand(const char* name, const char* seed) {
  return Node("Rand", {{"Name", name}, {"Seed", seed}});
}

class RNGComponent : public gameplay_test::GameplayTest {
 protected:
  // An entity with the streams the "Rand" nodes declare, and a GUID when
  // one is given; built and finished.
  NEntity* Streams(std::initializer_list<NDefFileNode> rands, const char* guid = nullptr) {
    NDefFileNode rng = Node("RNG");
    for (const NDefFileNode& rand : rands) rng.AddChild(rand);
    return guid ? Make({Node("GUID", {{"GUID", guid}}), rng}) : Make({rng});
  }
  static NRNGComponent* RNG(NEntity* entity) { return entity->GetComponent<NRNGComponent>(); }
  static uint32_t Next(NEntity* entity, const char* stream) {
    return RNG(entity)->GetRNG(H(stream))->Twister->Extract();
  }

  // What the factory does to rebuild an entity from its definition and its
  // saved section.
  NEntity* Reload(std::initializer_list<NDefFileNode> rands, const char* guid, const NDefFileNode& saved) {
    NDefFileNode rng = Node("RNG");
    for (const NDefFileNode& rand : rands) rng.AddChild(rand);
    NEntity* entity = new NEntity;
    NDefFileNode root;
    if (guid) root.AddChild(Node("GUID", {{"GUID", guid}}));
    root.AddChild(rng);
    NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
    RNG(entity)->ApplyDefinitionData(saved, NUtilVector<NString>(), true);
    RNG(entity)->PostLoad(NHandle(), true);
    reloaded_.emplace_back(entity);
    return entity;
  }
  static NDefFileNode Save(NEntity* entity) {
    NDefFileNode section;
    NUtilVector<NString> strings;
    RNG(entity)->CollateSerialData(section, strings);
    return section;
  }

 private:
  std::vector<std::unique_ptr<NEntity>> reloaded_;
};

}  // namespace

TEST_F(RNGComponent, ADeclaredValueSeedGivesTheReferenceSequence) {
  NEntity* entity = Streams({Rand("Loot", "1571")});
  for (uint32_t expected : kReference) EXPECT_EQ(Next(entity, "Loot"), expected);
  for (int i = 6; i < 10000; ++i) Next(entity, "Loot");
  EXPECT_EQ(Next(entity, "Loot"), kReference10000);

  // Every kind of draw takes the stream's next output, scaled: outputs 1 to
  // 4 over 2^32 - 1, over 2^32, plus 1 and plus a half over 2^32.
  NRNGComponent* rng = RNG(Streams({Rand("Loot", "1571")}));
  const NHashedString loot = H("Loot");
  EXPECT_FLOAT_EQ(rng->GetFloat_1Inc(loot), 0.8147236920927473f);
  EXPECT_FLOAT_EQ(rng->GetFloat_1Exc(loot), 0.13547700410708785f);
  EXPECT_FLOAT_EQ(rng->GetFloat_0Exc(loot), 0.9057919343467802f);
  EXPECT_FLOAT_EQ(rng->GetFloat_01Exc(loot), 0.8350085899000987f);
  // Output 5 is 0.127 of the range: 1 + trunc(0.127 x 6).
  EXPECT_EQ(rng->GetInt(6, 1, loot), 1);
}

TEST_F(RNGComponent, GetIntCoversItsRangeAndAlwaysTakesADraw) {
  NRNGComponent* rng = RNG(Streams({Rand("Die", "1571")}));
  const NHashedString die = H("Die");
  EXPECT_EQ(rng->GetInt(6, 1, die), 5);  // 3499211612 x 6 / 2^32 is 4.89
  // n = 0 gives b and still uses up the second output.
  EXPECT_EQ(rng->GetInt(0, 5, die), 5);
  EXPECT_EQ(rng->GetRNG(die)->Twister->Extract(), kReference[2]);
  // A negative n counts down from b: outputs 4 and 5 give trunc(-3.34) and
  // trunc(-0.51).
  EXPECT_EQ(rng->GetInt(-4, 0, die), -3);
  EXPECT_EQ(rng->GetInt(-4, 0, die), 0);
  bool seen[2] = {false, false};
  for (int i = 0; i < 200; ++i) {
    const int coin = rng->GetInt(2, 0, die);
    ASSERT_TRUE(coin == 0 || coin == 1) << coin;
    seen[coin] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(RNGComponent, NormalsAndVectorsHaveTheirShape) {
  NRNGComponent* rng = RNG(Streams({Rand("Scatter", "2a")}));
  const NHashedString scatter = H("Scatter");
  // No spread: the mean itself, after at least two draws.
  EXPECT_EQ(rng->GetNormal(7.25f, 0.0f, scatter), 7.25f);
  EXPECT_GE(rng->GetRNG(scatter)->Twister->Index, 2);

  // 20,000 deviates of mean 3 and sigma 2 (fixed seed): their mean and
  // spread within a few standard errors.
  double sum = 0, squares = 0;
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    const double x = rng->GetNormal(3.0f, 2.0f, scatter);
    sum += x;
    squares += x * x;
  }
  const double mean = sum / kCount;
  const double variance = squares / kCount - mean * mean;
  EXPECT_NEAR(mean, 3.0, 0.06);
  EXPECT_NEAR(std::sqrt(variance), 2.0, 0.06);

  // Unit vectors, spread over both ends of every axis.
  double axes[3] = {0, 0, 0};
  for (int i = 0; i < 2000; ++i) {
    const NVec3 v = rng->GetVector(scatter);
    ASSERT_NEAR(v.length(), 1.0f, 1e-5f);
    axes[0] += v.x;
    axes[1] += v.y;
    axes[2] += v.z;
  }
  for (double total : axes) EXPECT_NEAR(total / 2000.0, 0.0, 0.06);
}

TEST_F(RNGComponent, SeedKeywordsNameTheirSources) {
  game.FixedTimeSeed = 0x1234u;
  struct Case {
    const char* seed;
    const char* guid;  // null: no GUID component
    RandomSeed type;
    uint32_t expected;
  };
  const Case kCases[] = {
      {"TIME", "00ff00ff", RS_Time, 0x1234u},
      {"guid", "00ff00ff", RS_GUID, 0x00ff00ffu},
      {"TimeGUID", "00ff00ff", RS_TimeGUID, 0x1234u ^ 0x00ff00ffu},
      {"guidtime", "00ff00ff", RS_TimeGUID, 0x1234u ^ 0x00ff00ffu},
      {"1f", "00ff00ff", RS_Value, 31u},
      {"guid", nullptr, RS_GUID, 0u},
      {"timeguid", nullptr, RS_TimeGUID, 0x1234u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.seed << (c.guid ? " with a GUID" : " without a GUID"));
    NEntity* entity = Streams({Rand("S", c.seed)}, c.guid);
    LiveTwister* stream = RNG(entity)->GetRNG(H("S"));
    EXPECT_EQ(stream->SeedType, c.type);
    unsigned int seed = 0;
    int sets = -1, index = -1;
    stream->Twister->GetInitializers(seed, sets, index);
    EXPECT_EQ(seed, c.expected);
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(index, 0);
  }
  // Two names with one seed give one sequence; a "Rand" without "Seed"
  // declares nothing.
  NEntity* twins = Streams({Rand("A", "99"), Rand("B", "99"), Node("Rand", {{"Name", "C"}})});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Next(twins, "A"), Next(twins, "B"));
  EXPECT_EQ(RNG(twins)->Streams.size(), 2u);
}

TEST_F(RNGComponent, AThousandDrawsSaveAsTwoSetsAndIndex376AndTheReloadGoesOn) {
  const std::initializer_list<NDefFileNode> rands = {Rand("Brain", "guid")};
  NEntity* entity = Streams(rands, "0000abcd");
  for (int i = 0; i < 999; ++i) Next(entity, "Brain");
  EXPECT_EQ(Next(entity, "Brain"), kAbcd1000);

  const NDefFileNode saved = Save(entity);
  const NDefFileNode& rand = saved.GetChildByName(H("Rand"));
  EXPECT_STREQ(rand.GetKeyValue(H("Name")).text, "Brain");
  EXPECT_STREQ(rand.GetKeyValue(H("Seed")).text, "init");
  EXPECT_STREQ(rand.GetKeyValue(H("INIT_Seed")).text, "0000abcd");
  EXPECT_STREQ(rand.GetKeyValue(H("INIT_Sets")).text, "2");
  EXPECT_STREQ(rand.GetKeyValue(H("INIT_Index")).text, "376");

  NEntity* reloaded = Reload(rands, "0000abcd", saved);
  EXPECT_EQ(Next(reloaded, "Brain"), kAbcd1001);
  EXPECT_TRUE(RNG(reloaded)->PendingSeeds.empty());
}

TEST_F(RNGComponent, AStreamWhoseSeedChangedStartsAgainFromTheNewSeed) {
  const std::initializer_list<NDefFileNode> rands = {Rand("Wave", "time")};
  game.FixedTimeSeed = 0x1571u;
  NEntity* entity = Streams(rands, "00000001");
  Next(entity, "Wave");
  const NDefFileNode saved = Save(entity);

  // The same fixed-time seed: the stream resumes.
  EXPECT_EQ(Next(Reload(rands, "00000001", saved), "Wave"), kReference[1]);
  // Rerolled to 0: it starts over from 0.
  game.FixedTimeSeed = 0u;
  EXPECT_EQ(Next(Reload(rands, "00000001", saved), "Wave"), kSeedZero[0]);
}

TEST_F(RNGComponent, AnUndeclaredStreamStartsAtSeedZeroAndIsNotResumed) {
  NEntity* entity = Streams({}, "00000002");
  EXPECT_EQ(Next(entity, "Stray"), kSeedZero[0]);
  EXPECT_EQ(Next(entity, "Stray"), kSeedZero[1]);
  const NDefFileNode saved = Save(entity);
  EXPECT_FALSE(saved.GetChildByName(H("Rand")).Null);
  EXPECT_EQ(Next(Reload({}, "00000002", saved), "Stray"), kSeedZero[0]);
  // Without a GUID nothing is saved at all.
  NEntity* anonymous = Streams({Rand("Loot", "1")});
  Next(anonymous, "Loot");
  EXPECT_TRUE(Save(anonymous).Children.empty());
}

TEST_F(RNGComponent, DamagedSavedPlacesStartTheStreamAfreshFromItsSeed) {
  const std::initializer_list<NDefFileNode> rands = {Rand("Loot", "1571")};
  struct Case {
    const char* sets;
    const char* index;
  };
  // A count that would regenerate for hours, negative ones, indices outside
  // the 624-word block.
  const Case kCases[] = {{"2000000000", "5"}, {"-1", "5"}, {"3", "624"}, {"3", "-1"}, {"3", "99999999999"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.sets << " / " << c.index);
    NDefFileNode saved = Node("RNG", {},
                              {Node("Rand", {{"Name", "Loot"},
                                             {"Seed", "init"},
                                             {"INIT_Seed", "00001571"},
                                             {"INIT_Sets", c.sets},
                                             {"INIT_Index", c.index}})});
    EXPECT_EQ(Next(Reload(rands, "00000003", saved), "Loot"), kReference[0]);
  }
  // A sound place in the same form is taken.
  NDefFileNode sound = Node("RNG", {},
                            {Node("Rand", {{"Name", "Loot"},
                                           {"Seed", "init"},
                                           {"INIT_Seed", "00001571"},
                                           {"INIT_Sets", "1"},
                                           {"INIT_Index", "3"}})});
  EXPECT_EQ(Next(Reload(rands, "00000003", sound), "Loot"), kReference[3]);
}
