#include "engine/entity/NShaderParamInformant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/TestCore.h"

namespace {

// Answers only for its own mapping pointer and records who asked.
class Answering : public NShaderParamInformant {
 public:
  explicit Answering(NShaderParamMapping* mine) : mine_(mine) {}
  bool SetParam(NShaderParamMapping* mapping, NHashedString pass, NShaderParamInformant* asker) override {
    askers.push_back(asker);
    passes.push_back(pass);
    if (mapping == mine_) return true;
    return NShaderParamInformant::SetParam(mapping, pass, asker);
  }
  std::vector<NShaderParamInformant*> askers;
  std::vector<NHashedString> passes;

 private:
  NShaderParamMapping* mine_;
};

NShaderParamMapping* Mapping(int n) {
  return reinterpret_cast<NShaderParamMapping*>(std::intptr_t(0x1000 + n));
}

TEST(NShaderParamInformant, AQuestionWalksTheDeferredChainUntilSomeoneAnswers) {
  NShaderParamInformant front;
  Answering middle(Mapping(1));
  Answering back(Mapping(2));
  front.SetDeferredSPI(&middle);
  middle.SetDeferredSPI(&back);
  const NHashedString pass("Main");

  EXPECT_TRUE(front.SetParam(Mapping(1), pass, &front));
  EXPECT_TRUE(back.askers.empty());
  EXPECT_TRUE(front.SetParam(Mapping(2), pass, &front));
  EXPECT_FALSE(front.SetParam(Mapping(3), pass, &front));
  // The asker and the pass travel unchanged to the end of the chain.
  ASSERT_EQ(back.askers.size(), 2u);
  EXPECT_EQ(back.askers[1], &front);
  EXPECT_EQ(back.passes[1], pass);

  NShaderParamInformant alone;
  EXPECT_FALSE(alone.SetParam(Mapping(1), pass, &alone));
}

TEST(NShaderParamInformant, ChainsThatLoopOrRunLongAreRefusedAndTheOldOneKept) {
  trov_test::ScopedCore core;
  NShaderParamInformant a, b, c, keep;
  a.SetDeferredSPI(&keep);

  a.SetDeferredSPI(&a);
  EXPECT_EQ(a.GetDeferredSPI(), &keep);

  // b -> c -> a: a deferring to b would close a loop.
  c.SetDeferredSPI(&a);
  b.SetDeferredSPI(&c);
  a.SetDeferredSPI(&b);
  EXPECT_EQ(a.GetDeferredSPI(), &keep);

  // A chain of exactly ten is accepted, one of eleven is not.
  std::vector<std::unique_ptr<NShaderParamInformant>> chain(11);
  for (auto& link : chain) link = std::make_unique<NShaderParamInformant>();
  for (size_t i = 1; i < chain.size(); ++i) chain[i]->SetDeferredSPI(chain[i - 1].get());
  NShaderParamInformant head;
  head.SetDeferredSPI(chain[9].get() /* ten long */);
  EXPECT_EQ(head.GetDeferredSPI(), chain[9].get());
  head.SetDeferredSPI(chain[10].get() /* eleven long */);
  EXPECT_EQ(head.GetDeferredSPI(), chain[9].get());

  head.SetDeferredSPI(nullptr);
  EXPECT_EQ(head.GetDeferredSPI(), nullptr);
}

}  // namespace
