/*
 * Checks a base-32 codec from single characters up to whole round trips. The two helpers wrap the
 * encoder and decoder, check that they return 0, turn raw arrays into standard containers and free
 * what was allocated; the tests for empty input call the codec directly. Lengths are counted in
 * bits on both sides, with 8 per text character although a character carries only 5. Decoded
 * output is rounded up to whole bytes, so it may end in a zero byte that the original did not
 * have.
 */
#include "engine/core/NBase32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
// Base32Encode allocates the text, ends it with a zero and leaves it to the caller to free with
// delete[]. The reported length is 8 bits per character and does not count that zero.
std::string Encode(std::vector<unsigned char> bytes, int bitLength) {
  unsigned char* text = nullptr;
  int textLength = -1;
  EXPECT_EQ(Base32Encode(bytes.data(), bitLength, text, textLength), 0);
  std::string out(reinterpret_cast<char*>(text));
  EXPECT_EQ(textLength, 8 * int(out.size()));
  delete[] text;
  return out;
}

// Works on a copy because the decoder is handed a writable pointer. The added zero ends the text
// but is not part of the length passed in.
std::vector<unsigned char> Decode(const std::string& text, int* bitLengthOut = nullptr) {
  std::vector<unsigned char> copy(text.begin(), text.end());
  copy.push_back(0);
  unsigned char* bytes = nullptr;
  int bitLength = -1;
  EXPECT_EQ(Base32Decode(copy.data(), 8 * int(text.size()), bytes, bitLength), 0);
  std::vector<unsigned char> out(bytes, bytes + bitLength / 8);
  delete[] bytes;
  if (bitLengthOut) *bitLengthOut = bitLength;
  return out;
}
}  // namespace

TEST(NBase32, TableHasThirtyTwoDistinctPrintableCharactersWithoutLowerCase) {
  for (int i = 0; i < 32; ++i) {
    const unsigned char c = Base32Table[i];
    EXPECT_TRUE(c > ' ' && c < 0x7F) << i;
    EXPECT_FALSE(c >= 'a' && c <= 'z') << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(c, Base32Table[j]) << i << " " << j;
    // DecodeBase32Char replaces the character by its value in place, so it gets a copy and c keeps
    // the original.
    unsigned char decoded = c;
    DecodeBase32Char(decoded);
    EXPECT_EQ(decoded, i);
  }
}

TEST(NBase32, EncodesFiveBitsPerCharacterMostSignificantFirst) {
  // 0xFF: 11111 111(00) -> values 31 and 28.
  const std::string ff = Encode({0xFF}, 8);
  ASSERT_EQ(ff.size(), 2u);
  EXPECT_EQ((unsigned char)ff[0], Base32Table[31]);
  EXPECT_EQ((unsigned char)ff[1], Base32Table[28]);

  // With this alphabet the bit order matches the standard test vectors.
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case kCases[] = {{"f", "MY"},         {"fo", "MZXQ"},         {"foo", "MZXW6"},
                         {"foob", "MZXW6YQ"}, {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<unsigned char> bytes(c.bytes, c.bytes + std::strlen(c.bytes));
    EXPECT_EQ(Encode(bytes, 8 * int(bytes.size())), c.text);
    // Decoding gives 5 bits per character, rounded up to bytes: "MY" is 10 bits and so 2 bytes,
    // 'f' and a zero. "MZXW6YTB" is exactly 40 bits and needs no filling.
    EXPECT_EQ(Decode(c.text), [&] {
      std::vector<unsigned char> padded = bytes;
      padded.resize((5 * std::strlen(c.text) + 7) / 8, 0);
      return padded;
    }());
  }

  // Bits past the last whole byte read as zero.
  const std::string partial = Encode({0xFF, 0xFF}, 12);
  // Twelve bits hold one whole byte, so the second 0xFF counts as zeros. The groups are 11111,
  // 11100 and 00000, giving the values 31, 28 and 0.
  const std::string expected = {char(Base32Table[31]), char(Base32Table[28]), char(Base32Table[0])};
  EXPECT_EQ(partial, expected);
}

TEST(NBase32, EmptyInputGivesEmptyOutput) {
  // Zero and negative lengths still yield an allocated text holding just its terminator, which has
  // to be freed like any other.
  for (int bitLength : {0, -8}) {
    unsigned char* text = nullptr;
    int textLength = -1;
    Base32Encode(nullptr, bitLength, text, textLength);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(textLength, 0);
    delete[] text;
  }
  // Seven bits are less than one 8-bit character, so nothing is decoded.
  for (int textLength : {0, 7, -16}) {
    unsigned char* bytes = nullptr;
    int bitLength = -1;
    unsigned char text[] = "AB";
    Base32Decode(text, textLength, bytes, bitLength);
    EXPECT_EQ(bitLength, 0);
    delete[] bytes;
  }
}

TEST(NBase32, DecodingFoldsCaseAndReadsUnknownCharactersAsZero) {
  EXPECT_EQ(Decode("mzxw6ytboi"), Decode("MZXW6YTBOI"));
  EXPECT_EQ(Decode("MzXw6"), Decode("MZXW6"));
  int bitLength = 0;
  // '?' and '0' are not in the table: both decode as value 0, like 'A'.
  EXPECT_EQ(Decode("7?", &bitLength), Decode("7A"));
  EXPECT_EQ(bitLength, 16);
  // Two unknown characters still take up 10 bits, which round up to two zero bytes.
  EXPECT_EQ(Decode("0!"), (std::vector<unsigned char>{0, 0}));
  unsigned char ch = 'q';
  DecodeBase32Char(ch);
  EXPECT_EQ(ch, 16);
  ch = '~';
  DecodeBase32Char(ch);
  EXPECT_EQ(ch, 0);
}

TEST(NBase32, ThirteenCharactersCarrySixtyFourBits) {
  const std::vector<unsigned char> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};
  const std::string text = Encode(bytes, 64);
  EXPECT_EQ(text.size(), 13u);
  int bitLength = 0;
  const std::vector<unsigned char> back = Decode(text, &bitLength);
  // 13 x 5 = 65 bits round up to 9 bytes, or 72 bits. Whoever wants the 64-bit value back must
  // take the first 8 bytes and leave the ninth.
  EXPECT_EQ(bitLength, 72);
  ASSERT_EQ(back.size(), 9u);
  EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + 8), bytes);
  EXPECT_EQ(back[8], 0);
}

TEST(NBase32, RoundTripsRandomBytes) {
  // A fixed seed makes every run use the same bytes, so a failure can be repeated.
  const unsigned kSeed = 1234;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 gen(kSeed);
  for (int n = 0; n <= 40; ++n) {
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(gen());
    const std::string text = Encode(bytes, 8 * n);
    // This is 8n / 5 rounded up: 1 byte needs 2 characters and 5 bytes need exactly 8.
    EXPECT_EQ(text.size(), size_t((8 * n + 4) / 5));
    const std::vector<unsigned char> back = Decode(text);
    ASSERT_GE(back.size(), bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + n), bytes);
    for (size_t i = n; i < back.size(); ++i) EXPECT_EQ(back[i], 0);
  }
}

TEST(NBase32, TryClaimReadsAcrossBytesAndZeroesPastTheEnd) {
  unsigned char bytes[3] = {0b10110011, 0b11100001, 0xFF};
  struct Case {
    int bitLength, position, width;
    // What is left in value even when the claim is refused: the bits read if they were readable,
    // or 0 when the width or position is not allowed.
    unsigned char value;
    bool ok;
  };
  // Bits count from the top of byte 0. At position 5, 011 from byte 0 and 11 from byte 1 join to
  // 01111. With only 8 bits declared, the same claim reads 011 and then zeros, giving 01100.
  const Case kCases[] = {
      {24, 0, 5, 0b10110, true},
      {24, 5, 5, 0b01111, true},   // straddles bytes 0 and 1
      {24, 0, 8, 0xB3, false},     // more than 31
      {24, 4, 8, 0x3E, false},
      {8, 5, 5, 0b01100, true},    // byte 1 is past the whole bytes: zeros
      {16, 14, 5, 0b01000, true},
      {24, 22, 5, 0b11000, true},  // past the buffer itself
      {24, 0, 9, 0, false},        // wider than a byte
      {24, -1, 5, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bitLength << " @" << c.position << " w" << c.width);
    // 0xAA is no case's expected value, so value must have been written on refusal as well.
    unsigned char value = 0xAA;
    EXPECT_EQ(TryClaim(bytes, c.bitLength, c.position, c.width, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}
