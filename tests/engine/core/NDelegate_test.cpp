#include "engine/core/NDelegate.h"

#include <gtest/gtest.h>

static bool AnswerTrue(int) { return true; }

TEST(NDelegate, EmptyAnswersDefault) {
  NDelegate<bool, int> d;
  EXPECT_FALSE(d(1));
  d.add(AnswerTrue);
  EXPECT_TRUE(d(1));
}
