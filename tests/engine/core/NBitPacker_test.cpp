/*
 * Checks that fields of 0 to 32 bits, appended one after another to a vector of 32-bit words, come
 * back unchanged. PushData grows the buffer, and RetrieveData reads from a caller-held position
 * that it moves on; PackBits and UnpackBits handle a whole signature of fields. The later tests
 * send two packed words through Base32 and back, swapping the bytes of each word on both sides so
 * that text order follows bit order.
 */
#include "engine/core/NBitPacker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/NBase32.h"

namespace {
NBitPackerDatum Datum(uint32_t value, int width) {
  NBitPackerDatum d;
  d.Value = value;
  d.Width = width;
  return d;
}

std::vector<uint32_t> WordsOf(const NPackedBits& bits) {
  return std::vector<uint32_t>(bits.Words.begin(), bits.Words.end());
}
}  // namespace

TEST(NBitPacker, PushPlacesFieldsMostSignificantFirstAcrossWords) {
  NPackedBits bits;
  EXPECT_EQ(bits.PushData(Datum(0b10101, 5)), 5);
  EXPECT_EQ(bits.PushData(Datum(0b01110, 5)), 5);
  EXPECT_EQ(bits.PushData(Datum(0xDEADBEEF, 32)), 32);
  EXPECT_EQ(bits.BitCount, 42);
  // 10101 01110 then DEADBEEF: its top 22 bits end word 0, its low 10 start word 1.
  EXPECT_EQ(WordsOf(bits), (std::vector<uint32_t>{0xABB7AB6Fu, 0xBBC00000u}));
  // The position is the number of bits used in the last word, 42 - 32 = 10, and the capacity
  // counts whole words, 2 * 32 = 64.
  EXPECT_EQ(bits.GetPosition(), 10);
  EXPECT_EQ(bits.GetCapacity(), 64);

  NBitPackerDatum d[3] = {Datum(0, 5), Datum(0, 5), Datum(0, 32)};
  int position = 0;
  // The position is passed by reference and runs 0, 5, 10, 42, so fields must be read with the
  // widths and order they were pushed with.
  for (auto& datum : d) bits.RetrieveData(datum, position);
  EXPECT_EQ(d[0].Value, 0b10101u);
  EXPECT_EQ(d[1].Value, 0b01110u);
  EXPECT_EQ(d[2].Value, 0xDEADBEEFu);
  EXPECT_EQ(position, 42);
}

TEST(NBitPacker, PositionAndCapacityFollowTheBitCount) {
  struct Case {
    std::vector<int> widths;
    int position, capacity;
  };
  // A position of 0 can mean an empty buffer or a last word that is exactly full, as {32} shows;
  // {31, 2} makes 33 bits, so position 1 in a second word.
  const Case kCases[] = {
      {{}, 0, 0},        {{32, 8}, 8, 64}, {{1}, 1, 32}, {{32}, 0, 32},
      {{31, 2}, 1, 64},  {{0, 0}, 0, 0},   {{16, 16, 16}, 16, 64},
  };
  for (const auto& c : kCases) {
    NPackedBits bits;
    for (int w : c.widths) bits.PushData(Datum(0xFFFFFFFF, w));
    EXPECT_EQ(bits.GetPosition(), c.position);
    EXPECT_EQ(bits.GetCapacity(), c.capacity);
    // The word count is always the bit count rounded up to words.
    EXPECT_EQ(int(bits.Words.size()), (bits.BitCount + 31) / 32);
  }
}

TEST(NBitPacker, WideValuesAreMaskedToTheirField) {
  NPackedBits bits;
  bits.PushData(Datum(0, 4));
  bits.PushData(Datum(0xFF, 4));      // only 0xF fits
  bits.PushData(Datum(0x1FFFF, 16));  // only 0xFFFF fits
  bits.PushData(Datum(0, 8));
  EXPECT_EQ(WordsOf(bits), (std::vector<uint32_t>{0x0FFFFF00u}));
  // Straddling a word boundary must not spill either.
  NPackedBits straddle;
  // Two of the four ones land at the low end of word 0, giving 0x3, and two at the top of word 1,
  // giving 0xC0000000; the zero fields on both sides would reveal a stray bit.
  straddle.PushData(Datum(0, 30));
  straddle.PushData(Datum(0xFFFFFFFF, 4));
  straddle.PushData(Datum(0, 2));
  EXPECT_EQ(WordsOf(straddle), (std::vector<uint32_t>{0x00000003u, 0xC0000000u}));
}

TEST(NBitPacker, BadWidthsPushAndReadNothing) {
  NPackedBits bits;
  for (int w : {-1, 33, 0}) {
    EXPECT_EQ(bits.PushData(Datum(5, w)), 0);
    EXPECT_EQ(bits.BitCount, 0);
    EXPECT_EQ(bits.Words.size(), 0u);
  }
  bits.PushData(Datum(0xFFFFFFFF, 32));
  for (int w : {-1, 33, 0}) {
    NBitPackerDatum d = Datum(7, w);
    int position = 0;
    bits.RetrieveData(d, position);
    EXPECT_EQ(d.Value, 0u);
    EXPECT_EQ(position, 0);
  }
}

TEST(NBitPacker, ReadsPastTheEndGiveZeroBits) {
  NPackedBits bits;
  bits.PushData(Datum(0xFFFFFFFF, 32));
  struct Case {
    int position, width;
    uint32_t value;
  };
  // At 24 the word's last 8 ones are followed by 8 zeros, hence 0xFF00. At -5 the field would
  // overlap bits 0 to 2, which are ones, yet a negative start makes the whole result 0.
  const Case kCases[] = {
      {24, 16, 0xFF00},      // straddles the end of the only word
      {32, 32, 0},           // wholly past the end
      {1000, 7, 0},
      {0, 32, 0xFFFFFFFF},
      {31, 1, 1},
      {-5, 8, 0},            // before the start
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "@" << c.position << " w" << c.width);
    NBitPackerDatum d = Datum(0x12345678, c.width);
    int position = c.position;
    bits.RetrieveData(d, position);
    EXPECT_EQ(d.Value, c.value);
  }
  // An empty buffer reads zeros everywhere.
  NPackedBits empty;
  NBitPackerDatum d = Datum(1, 32);
  int position = 0;
  empty.RetrieveData(d, position);
  EXPECT_EQ(d.Value, 0u);
  // The position moves by the full width even where no bits are stored.
  EXPECT_EQ(position, 32);
}

TEST(NBitPacker, PackAndUnpackRoundTripEverySignature) {
  const unsigned kSeed = 99;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 gen(kSeed);
  NBitPacker packer;
  NPackedBits bits;
  bits.PushData(Datum(0xFFFFFFFF, 32));  // PackBits starts over
  for (int round = 0; round < 50; ++round) {
    NBitPackerSignature in, out;
    const int fields = 1 + int(gen() % 12);
    int total = 0;
    for (int i = 0; i < fields; ++i) {
      const int w = 1 + int(gen() % 32);
      // Shifting a 32-bit value by 32 is undefined, so the full width has its own mask.
      const uint32_t mask = w == 32 ? 0xFFFFFFFFu : (1u << w) - 1;
      in.Data.push(Datum(gen() & mask, w));
      // Unpacking needs the widths set beforehand, while the filler value must be replaced.
      out.Data.push(Datum(0xA5A5A5A5, w));
      total += w;
    }
    packer.PackBits(bits, in);
    EXPECT_EQ(bits.BitCount, total);
    EXPECT_EQ(int(bits.Words.size()), (total + 31) / 32);
    packer.UnpackBits(bits, out);
    for (unsigned i = 0; i < in.Data.size(); ++i) EXPECT_EQ(out.Data[i].Value, in.Data[i].Value);
  }
}

TEST(NBitPacker, BytesConstructorCopiesWholeBytesInMemoryOrder) {
  unsigned char bytes[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // 44 / 8 gives 5 bytes, so 0x66 is left out although the bit count stays 44; the second word is
  // filled up with zeros.
  NPackedBits bits(bytes, 44);  // five whole bytes, two words
  EXPECT_EQ(bits.BitCount, 44);
  ASSERT_EQ(bits.Words.size(), 2u);
  EXPECT_EQ(bits.Words[0], 0x44332211u);
  EXPECT_EQ(bits.Words[1], 0x00000055u);
  // The swap puts the first byte in memory at the top of its word, where reading begins:
  // 0x44332211 becomes 0x11223344.
  bits.EndianSwapBits();
  EXPECT_EQ(WordsOf(bits), (std::vector<uint32_t>{0x11223344u, 0x55000000u}));

  NPackedBits none(bytes, 0);
  EXPECT_EQ(none.BitCount, 0);
  EXPECT_EQ(none.Words.size(), 0u);
  NPackedBits negative(bytes, -8);
  EXPECT_EQ(negative.BitCount, 0);
}

namespace {
// The code form the console uses: two 32-bit fields, a mask and the value
// XOR the mask.
std::string PackCode(uint32_t value, uint32_t mask) {
  NBitPackerSignature signature;
  signature.Data.push(Datum(mask, 32));
  signature.Data.push(Datum(value ^ mask, 32));
  NPackedBits bits;
  NBitPacker().PackBits(bits, signature);
  // Without the swap a little-endian host would hand the encoder each word's lowest byte first,
  // and the text would not begin with the mask's top bits.
  bits.EndianSwapBits();
  unsigned char* text = nullptr;
  int textLength = 0;
  Base32Encode(reinterpret_cast<unsigned char*>(bits.GetBits()), (bits.BitCount + 31) / 32 * 32,
               text, textLength);
  std::string code(reinterpret_cast<char*>(text));
  delete[] text;
  return code;
}

uint32_t UnpackCode(const std::string& code) {
  std::vector<unsigned char> text(code.begin(), code.end());
  text.push_back(0);
  unsigned char* bytes = nullptr;
  int bitLength = 0;
  Base32Decode(text.data(), 8 * int(code.size()), bytes, bitLength);
  NPackedBits bits(bytes, bitLength);
  // The constructor has copied the bytes, so they can be freed before the fields are read.
  delete[] bytes;
  bits.EndianSwapBits();
  NBitPackerSignature signature;
  signature.Data.push(Datum(0, 32));
  signature.Data.push(Datum(0, 32));
  NBitPacker().UnpackBits(bits, signature);
  // XOR with the same mask cancels it: 0x12345678 and 0xCC99E897 give 0xDEADBEEF.
  return signature.Data[0].Value ^ signature.Data[1].Value;
}
}  // namespace

TEST(NBitPacker, AThirtyTwoBitValueTravelsAsThirteenCharacters) {
  struct Case {
    uint32_t value, mask;
  };
  const Case kCases[] = {{0xDEADBEEF, 0x12345678}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF},
                         {1, 0x80000000}, {0xCAFEF00D, 0x0F0F0F0F}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value << " " << c.mask);
    const std::string code = PackCode(c.value, c.mask);
    // 64 bits at 5 per character make 12.8, rounded up to 13.
    EXPECT_EQ(code.size(), 13u);
    EXPECT_EQ(UnpackCode(code), c.value);
  }
  // Different masks give different codes for the same value.
  EXPECT_NE(PackCode(0xDEADBEEF, 1), PackCode(0xDEADBEEF, 2));
  // The first character holds the mask's top five bits.
  EXPECT_EQ((unsigned char)PackCode(0, 0xF8000000)[0], Base32Table[31]);
}

TEST(NBitPacker, ShortOrGarbledCodesUnpackWithoutReadingPastTheBuffer) {
  const std::string code = PackCode(0xDEADBEEF, 0x13572468);
  for (size_t cut = 0; cut <= code.size(); ++cut) {
    SCOPED_TRACE(cut);
    UnpackCode(code.substr(0, cut));  // ASan watches the reads
  }
  EXPECT_EQ(UnpackCode(""), 0u);
  UnpackCode("!!!!~~~~????zzzzzzzzzzzzzzzzzzzzzzzzzzz");
}
