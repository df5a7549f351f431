/*
 * Checks the registry that tells objects of a language change. Constructing a Sensitive registers
 * it and destroying it unregisters it, so the tests steer the registry mostly through object
 * lifetimes. InvalidateAll calls OnLanguageChanged on the entries in turn, and the names collected
 * in gTold show who was told and in what order.
 */
#include "engine/entity/NLangSens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gTold;

class Sensitive : public NLangSens {
 public:
  explicit Sensitive(std::string name) : name(std::move(name)) {}
  void OnLanguageChanged() override {
    gTold.push_back(name);
    if (spawn) late = std::make_unique<Sensitive>(name + "+late");
    // Cleared so that a later pass does not make another late object.
    spawn = false;
  }
  std::string name;
  bool spawn = false;
  std::unique_ptr<Sensitive> late;
};

class LangSensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry outlives a test unless destroyed, and entries left in it would upset the
    // counts.
    NLangMgr::DestroyInstance();
    gTold.clear();
  }
  void TearDown() override { NLangMgr::DestroyInstance(); }
};

TEST_F(LangSensTest, EveryRegisteredObjectIsToldInOrder) {
  NLangMgr::GetInstance()->InvalidateAll();
  EXPECT_TRUE(gTold.empty());

  Sensitive a("a"), b("b"), c("c");
  ASSERT_EQ(NLangMgr::Instance->Registered.size(), 3u);
  // An object made while the others are told is told in the same pass.
  b.spawn = true;
  NLangMgr::Instance->InvalidateAll();
  EXPECT_EQ(gTold, (std::vector<std::string>{"a", "b", "c", "b+late"}));

  gTold.clear();
  b.late.reset();
  NLangMgr::Instance->InvalidateAll();
  EXPECT_EQ(gTold, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(LangSensTest, UnregisteringRemovesOneEntryAndKeepsTheOrder) {
  Sensitive a("a"), b("b");
  NLangMgr* langs = NLangMgr::GetInstance();
  langs->Register(&a);  // twice now: told twice
  langs->InvalidateAll();
  EXPECT_EQ(gTold, (std::vector<std::string>{"a", "b", "a"}));

  gTold.clear();
  // The earliest entry goes: a, b, a becomes b, a.
  langs->Unregister(&a);
  langs->InvalidateAll();
  EXPECT_EQ(gTold, (std::vector<std::string>{"b", "a"}));

  // Its constructor makes three entries, and the first Unregister brings them back to two.
  Sensitive stranger("s");
  langs->Unregister(&stranger);
  langs->Unregister(&stranger);  // not registered any more: ignored
  EXPECT_EQ(langs->Registered.size(), 2u);
}

TEST_F(LangSensTest, ObjectsOutlivingTheRegistryLeaveNothingBehind) {
  auto survivor = std::make_unique<Sensitive>("s");
  NLangMgr::DestroyInstance();
  // The destructor runs with no registry and must not create one.
  survivor.reset();
  EXPECT_EQ(NLangMgr::Instance, nullptr);
}

}  // namespace
