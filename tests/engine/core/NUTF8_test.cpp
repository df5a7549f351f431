/*
 * Checks that UTF-8 text decodes and encodes correctly, including broken, cut and out-of-range
 * input. One table drives both decode forms, the zero-terminated and the size-bounded, and two
 * walks then step through a mixed text cut at each possible byte. The encoder test feeds its
 * output back to the bounded decoder. Decoding depends on the global NCore::Instance, which one
 * test swaps, so it must put the old pointer back for the others.
 */
#include "engine/core/NUTF8.h"

#include "engine/core/NCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A broken sequence yields this with length 1, however many bytes it spans, so a walk resumes at
// the very next byte.
constexpr int kReplacement = 0xFFFD;

struct DecodeCase {
  const char* name;
  std::string bytes;  // decoded as a zero-terminated text
  int codePoint;
  int length;
};

const DecodeCase kDecodeCases[] = {
    {"ascii", "A", 'A', 1},
    {"two bytes", "\xC3\xA9", 0xE9, 2},
    {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
    {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
    {"highest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    {"lone continuation byte", "\x80", kReplacement, 1},
    {"two-byte lead cut by the terminator", "\xC3", kReplacement, 1},
    {"three-byte lead cut after one continuation", "\xE2\x82", kReplacement, 1},
    {"four-byte lead cut after two continuations", "\xF0\x9F\x98", kReplacement, 1},
    {"continuation byte replaced by ASCII", "\xE2\x41\xAC", kReplacement, 1},
    {"overlong two-byte form", "\xC0\x80", kReplacement, 1},
    {"overlong three-byte form", "\xE0\x80\x80", kReplacement, 1},
    {"UTF-16 surrogate", "\xED\xA0\x80", kReplacement, 1},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", kReplacement, 1},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", kReplacement, 1},
    {"0xFF", "\xFF", kReplacement, 1},
};

}  // namespace

TEST(NUTF8Helper, DecodesValidSequencesAndReplacesBrokenOnes) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    // No decode yields -7, so a call that leaves the length unwritten fails the check.
    int length = -7;
    EXPECT_EQ(NUTF8Helper::GetCodePoint(c.bytes.c_str(), &length), c.codePoint);
    EXPECT_EQ(length, c.length);
    // The bounded form agrees when it is given the whole sequence.
    length = -7;
    EXPECT_EQ(NUTF8Helper::GetCodePoint(c.bytes.data(), int(c.bytes.size()), &length), c.codePoint);
    EXPECT_EQ(length, c.length);
  }
}

TEST(NUTF8Helper, NullPointerAndNullLengthAreSafe) {
  int length = -7;
  EXPECT_EQ(NUTF8Helper::GetCodePoint(nullptr, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(NUTF8Helper::GetCodePoint("\xE2\x82\xAC", nullptr), 0x20AC);
  length = -7;
  // Size 0 wins over the readable 'A': both results are 0. A walker must therefore test for the
  // end itself, since a length of 0 would never move it on.
  EXPECT_EQ(NUTF8Helper::GetCodePoint("A", 0, &length), 0);
  EXPECT_EQ(length, 0);
}

TEST(NUTF8Helper, BoundedDecodingNeverReadsPastTheGivenSize) {
  // Each prefix sits in a heap block of exactly its size with no terminator,
  // so any overread trips the address sanitizer.
  const std::string text = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::unique_ptr<char[]> bytes(new char[cut == 0 ? 1 : cut]);
    text.copy(bytes.get(), cut);
    size_t at = 0;
    while (at < cut) {
      int length = 0;
      NUTF8Helper::GetCodePoint(bytes.get() + at, int(cut - at), &length);
      // A zero length would loop for ever; the ASSERT leaves the test instead.
      ASSERT_GE(length, 1);
      at += size_t(length);
    }
    // Lengths must add up to the cut exactly. At cut 5 the text ends inside the three-byte
    // sequence, and the steps are 1, 2, 1, 1.
    EXPECT_EQ(at, cut);
  }
}

TEST(NUTF8Helper, WalkingAnyCutTextStopsAtItsTerminator) {
  const std::string text = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::unique_ptr<char[]> bytes(new char[cut + 1]);
    text.copy(bytes.get(), cut);
    bytes[cut] = 0;
    size_t at = 0;
    int characters = 0;
    while (bytes[at] != 0) {
      int length = 0;
      NUTF8Helper::GetCodePoint(bytes.get() + at, &length);
      ASSERT_GE(length, 1);
      at += size_t(length);
      ASSERT_LE(at, cut);
      ++characters;
    }
    EXPECT_EQ(at, cut);
    if (cut == text.size()) {
      // The 11 bytes are sequences of 1, 2, 3, 4 and 1 bytes, so five characters.
      EXPECT_EQ(characters, 5);
    }
  }
}

TEST(NUTF8Helper, ANonUTF8ProgramTakesEachByteAsACharacter) {
  struct SingleByteCore : NCore {
    bool IsUTF8() override { return false; }
  };
  SingleByteCore core;
  NCore* saved = NCore::Instance;
  NCore::Instance = &core;
  int length = 0;
  // The results are kept in locals and checked after the restore, so the pointer to a local object
  // is installed for these decodes only. The lead byte must come back as 226, not as a negative
  // char.
  const int euroLead = NUTF8Helper::GetCodePoint("\xE2\x82\xAC", &length);
  const int euroLength = length;
  const int ascii = NUTF8Helper::GetCodePoint("A", &length);
  NCore::Instance = saved;
  EXPECT_EQ(euroLead, 0xE2);
  EXPECT_EQ(euroLength, 1);
  EXPECT_EQ(ascii, 'A');
  EXPECT_EQ(length, 1);
}

TEST(NUTF8Helper, EncodesEveryRangeAndRefusesSurrogatesAndOverflow) {
  struct Case {
    int codePoint;
    std::string bytes;  // empty: refused
  };
  // The rows sit on both sides of each length change: 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000.
  const Case kCases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, ""},
      {0xDFFF, ""},
      {0x110000, ""},
      {-1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.codePoint);
    char out[4] = {};
    const int n = NUTF8Helper::EncodeCodePoint(c.codePoint, out);
    // The output has no terminator, so n alone bounds it. A refusal must return 0, which gives the
    // empty string; a negative n would become a huge size.
    EXPECT_EQ(std::string(out, size_t(n)), c.bytes);
    if (n > 0) {
      int length = 0;
      EXPECT_EQ(NUTF8Helper::GetCodePoint(out, n, &length), c.codePoint);
      EXPECT_EQ(length, n);
    }
  }
}
