/*
 * Exercises the temporary texts that Text() hands out and the string helpers declared beside it. A
 * text stays readable until update() runs on the NStringMgr of the thread that made it, so the
 * first tests count pending() around update() calls, and one passes control back and forth with a
 * worker to show that threads do not free each other's texts. The helper tests need no fixture;
 * they compare results directly, with null, empty and out-of-range input among the cases.
 */
#include "engine/core/NText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/NString.h"

#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime: bytes currently allocated.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define TROV_HAVE_ALLOCATOR_STATS 1
#endif

namespace {

// Draining the manager on both sides lets each test count from zero and leaves no buffers pending
// for the next one.
class TemporaryText : public ::testing::Test {
 protected:
  void SetUp() override { NStringMgr::GetInstance()->update(); }
  void TearDown() override { NStringMgr::GetInstance()->update(); }
};

}  // namespace

TEST_F(TemporaryText, FormatsIntoAnExactlySizedText) {
  const char* t = Text("%d", 12345);
  EXPECT_STREQ(t, "12345");
  EXPECT_EQ(std::strlen(t), 5u);
  EXPECT_STREQ(Text("%s-%02d", "lives", 3), "lives-03");
  EXPECT_STREQ(Text("%s", ""), "");
}

TEST_F(TemporaryText, LongTextStaysWholeUntilUpdateAndEveryBufferIsFreedThere) {
  NStringMgr* mgr = NStringMgr::GetInstance();
  ASSERT_EQ(mgr->pending(), 0u);
  // Warm up, so the list's own storage is already in place when we measure.
  for (int i = 0; i < 100; ++i) Text("%d", i);
  // The warm-up made 100 texts, as many as the measured part (1 + 99), so the list need not grow
  // after the reading below.
  mgr->update();
#if TROV_HAVE_ALLOCATOR_STATS
  const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
  // The * takes the width from the arguments: 7 padded to 10,000 characters is 9,999 zeros and a
  // final 7.
  const char* big = Text("%0*d", 10000, 7);
  ASSERT_EQ(std::strlen(big), 10000u);

  // A frame's worth of other texts does not disturb it.
  for (int i = 0; i < 99; ++i)
    EXPECT_STREQ(Text("key%d", i), (std::string("key") + std::to_string(i)).c_str());
  EXPECT_EQ(mgr->pending(), 100u);
  EXPECT_EQ(std::strlen(big), 10000u);
  EXPECT_EQ(big[9999], '7');
  EXPECT_EQ(std::string(big, 9999), std::string(9999, '0'));

  // From here on big points to freed memory and must not be read.
  mgr->update();
  EXPECT_EQ(mgr->pending(), 0u);
#if TROV_HAVE_ALLOCATOR_STATS
  // All 100 buffers, the 10,001-byte one included, are gone.
  EXPECT_LE(__sanitizer_get_current_allocated_bytes(), before);
#endif
}

TEST_F(TemporaryText, WorkerTextsSurviveTheMainUpdateAndAreFreedByTheWorker) {
  // The two promises fix the order: the worker makes its text, the main thread updates, and only
  // then does the worker read. Without them the read could come before the update and prove
  // nothing.
  std::promise<void> made, mainUpdated;
  std::future<void> mainUpdatedSeen = mainUpdated.get_future();
  std::string seenAfterMainUpdate;
  // Both start at values the checks at the end reject, so a worker that never stored its counts
  // fails the test.
  unsigned pendingAfterMainUpdate = 0, pendingAfterOwnUpdate = 99;

  std::thread worker([&] {
    const char* t = Text("request %d", 42);
    made.set_value();
    mainUpdatedSeen.wait();
    // Copied out, because the worker's own update() below frees t while the check runs later on
    // the main thread.
    seenAfterMainUpdate = t;
    pendingAfterMainUpdate = NStringMgr::GetInstance()->pending();
    NStringMgr::GetInstance()->update();
    pendingAfterOwnUpdate = NStringMgr::GetInstance()->pending();
    // Left for the thread's exit to free (the leak checker would notice).
    Text("unfreed %d", 1);
  });
  made.get_future().wait();
  Text("main %d", 1);
  NStringMgr::GetInstance()->update();
  EXPECT_EQ(NStringMgr::GetInstance()->pending(), 0u);
  mainUpdated.set_value();
  // Joining makes the worker's plain variables safe to read below, as its writes are then
  // finished.
  worker.join();

  EXPECT_EQ(seenAfterMainUpdate, "request 42");
  EXPECT_EQ(pendingAfterMainUpdate, 1u);
  EXPECT_EQ(pendingAfterOwnUpdate, 0u);
}

TEST_F(TemporaryText, DestroyingTheManagerFreesTextsAndItComesBackOnUse) {
  Text("%s", "gone soon");
  EXPECT_EQ(NStringMgr::GetInstance()->pending(), 1u);
  NStringMgr::DestroyInstance();
  EXPECT_EQ(NStringMgr::Instance, nullptr);
  // The manager is built anew on demand, which TearDown also relies on after this test.
  NStringMgr* again = NStringMgr::GetInstance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pending(), 0u);
}

TEST(TextHelpers, StringToBoolReadsWordsAndNumbers) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Words count in either letter case and any non-zero number is true, so "2" and "-1" pass;
  // empty, unknown and null texts are false.
  const Case kCases[] = {
      {"true", true}, {"T", true},   {"YeS", true},    {"y", true},      {"oN", true}, {"false", false},
      {"F", false},   {"no", false}, {"N", false},     {"OFF", false},   {"2", true},  {"-1", true},
      {"0", false},   {"", false},   {"maybe", false}, {nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(StringToBool(c.text), c.expected);
  }
}

TEST(TextHelpers, RomanNumerals) {
  struct Case {
    int n;
    const char* expected;
  };
  // Numerals exist for 1 to 3999 only, and other values give an empty text. 1994 splits into M,
  // CM, XC and IV.
  const Case kCases[] = {
      {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"},       {4, "IV"}, {1, "I"},
      {40, "XL"},        {3888, "MMMDCCCLXXXVIII"}, {0, ""},   {-5, ""},
      {4000, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.n);
    const NString r = RomanNumeral(c.n);
    EXPECT_STREQ(r.text, c.expected);
    EXPECT_EQ(r.length, int(std::strlen(c.expected)));
  }
  // 3888 is MMM, DCCC, LXXX and VIII, so 3 + 4 + 4 + 4 letters.
  EXPECT_EQ(TotalRomanNumeralChars(3888), 15);
  EXPECT_EQ(TotalRomanNumeralChars(0), 0);
  EXPECT_EQ(TotalRomanNumeralChars(-12), 0);
  // Indexed by the digit: 4 and 9 take two letters because they subtract (IV, IX), while 8 needs
  // four.
  const int kDigitLetters[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
  for (int d = 0; d < 10; ++d) EXPECT_EQ(RomanNumeralChars(d), kDigitLetters[d]) << d;
}

TEST(TextHelpers, HexCharToInt) {
  EXPECT_EQ(HexCharToInt('0'), 0);
  EXPECT_EQ(HexCharToInt('9'), 9);
  EXPECT_EQ(HexCharToInt('F'), 15);
  EXPECT_EQ(HexCharToInt('f'), 15);
  EXPECT_EQ(HexCharToInt('a'), 10);
  EXPECT_EQ(HexCharToInt('g'), -1);
  EXPECT_EQ(HexCharToInt(' '), -1);
}

TEST(TextHelpers, StristrIgnoresLetterCase) {
  const char* text = "open the Door now";
  // The result points into the searched text itself, here at the D at index 9.
  EXPECT_EQ(stristr(text, "DOOR"), text + 9);
  EXPECT_STREQ(stristr("door", "Door"), "door");
  EXPECT_EQ(stristr(text, ""), text);
  EXPECT_EQ(stristr("ab", "abc"), nullptr);
  EXPECT_EQ(stristr(text, "window"), nullptr);
  // The match at index 0 fails on its second letter, so the search has to start again from index
  // 1.
  EXPECT_STREQ(stristr("aab", "AB"), "ab");
  EXPECT_EQ(stristr(nullptr, "a"), nullptr);
}

TEST(TextHelpers, CopyAndJoin) {
  // Each count limits the text before it. The caller owns the result and frees it with delete[],
  // hence unique_ptr<char[]>.
  std::unique_ptr<char[]> joined(StringCat("abcdef", 3, "xyz", 0));
  EXPECT_STREQ(joined.get(), "abc");
  joined.reset(StringCat("ab", "cd"));
  EXPECT_STREQ(joined.get(), "abcd");
  // A negative count takes nothing here, so only the c remains. StringCopy below differs: there -1
  // copies the whole text.
  joined.reset(StringCat("ab", -4, "cd", 1));
  EXPECT_STREQ(joined.get(), "c");
  EXPECT_EQ(StringCat(nullptr, "cd"), nullptr);
  EXPECT_EQ(StringCat("ab", 2, nullptr, 0), nullptr);

  std::unique_ptr<char[]> copy(StringCopy("hello", 3));
  EXPECT_STREQ(copy.get(), "hel");
  // A count past the end stops at the terminator.
  copy.reset(StringCopy("hi", 10));
  EXPECT_STREQ(copy.get(), "hi");
  copy.reset(StringCopy("hi", -1));
  EXPECT_STREQ(copy.get(), "hi");
  EXPECT_EQ(StringCopy(static_cast<const char*>(nullptr), 2), nullptr);
}

TEST(TextHelpers, StripNonAlphanumericKeepsLowerCasedWordBytes) {
  // An array rather than a pointer to a literal, since the inline variant writes into it. The
  // allocating variant runs first, while the text is still unchanged.
  char text[] = "Hello, World_1!";
  std::unique_ptr<char[]> copy(StripNonAlphanumeric_Alloc(text));
  EXPECT_STREQ(copy.get(), "helloworld_1");
  EXPECT_STREQ(text, "Hello, World_1!");
  EXPECT_EQ(StripNonAlphanumeric_Inline(text), 0);
  EXPECT_STREQ(text, "helloworld_1");
  EXPECT_EQ(StripNonAlphanumeric_Alloc(nullptr), nullptr);
}
