/*
 * Checks the run-time class information that NRTTI_DECLARE adds to a small tree of classes under
 * NRTTIBase: class names, IsA queries by hashed name, checked casts and object handles. NCart also
 * has a second base without the macro, which shows that only the declared parent chain is
 * followed.
 */
#include "engine/core/NRTTIBase.h"

#include <gtest/gtest.h>

namespace {

class NThing : public NRTTIBase {
  NRTTI_DECLARE(NThing, NRTTIBase)
};
class NPart : public NRTTIBase {
  NRTTI_DECLARE(NPart, NRTTIBase)
};
class NWheel : public NPart {
  NRTTI_DECLARE(NWheel, NPart)
};
// A secondary base is outside the tree and is never answered.
class NSideBase {
 public:
  virtual ~NSideBase() = default;
  int side = 0;
};
class NCart : public NThing, public NSideBase {
  NRTTI_DECLARE(NCart, NThing)
};

TEST(NRTTIBase, ClassNamesAreTheClassSpelling) {
  NWheel w;
  EXPECT_STREQ(NRTTIBase::StaticGetClassName().getString(), "NRTTIBase");
  EXPECT_STREQ(w.GetClassName().getString(), "NWheel");
  const NRTTIBase& asBase = w;
  EXPECT_EQ(asBase.GetClassName(), NWheel::StaticGetClassName());
}

TEST(NRTTIBase, IsAWalksThePrimaryChainOnly) {
  NCart cart;
  struct Case {
    const char* name;
    bool expected;
  };
  // The lower-case "nrttibase" must match too, so name comparison ignores case. NPart and NWheel
  // are real classes, but on another branch.
  const Case kCases[] = {{"NCart", true},      {"NThing", true}, {"NRTTIBase", true}, {"nrttibase", true},
                         {"NSideBase", false}, {"NPart", false}, {"NWheel", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cart.IsA(NHashedString(c.name)), c.expected);
  }
}

TEST(NRTTIBase, CastTestsTheClassWithoutAdjustingThePointer) {
  NWheel wheel;
  NThing thing;
  NRTTIBase* asBase = &wheel;
  EXPECT_EQ(Cast<NPart>(asBase), static_cast<NPart*>(&wheel));
  EXPECT_EQ(Cast<NWheel>(asBase), &wheel);
  // NThing and NPart share only the root, so the cast yields null, as it does for a null pointer.
  EXPECT_EQ(Cast<NPart>(static_cast<NRTTIBase*>(&thing)), nullptr);
  EXPECT_EQ(Cast<NPart>(static_cast<NRTTIBase*>(nullptr)), nullptr);
  const NRTTIBase* constBase = &wheel;
  EXPECT_EQ(Cast<NWheel>(constBase), &wheel);
}

TEST(NRTTIBase, CopyRegistersUnderItsOwnKey) {
  NThing a;
  NThing b(a);
  EXPECT_NE(a.GetHandle(), b.GetHandle());
  EXPECT_EQ(static_cast<NRTTIBase*>(b.GetHandle()), &b);
  // Assignment must leave b's handle resolving to b, not to a.
  b = a;
  EXPECT_EQ(static_cast<NRTTIBase*>(b.GetHandle()), &b);
}

}  // namespace
