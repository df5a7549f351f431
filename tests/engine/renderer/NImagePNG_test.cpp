// PNG files are made here with zlib and a small filter encoder, so the
// decoder is checked against real deflate streams and every filter type.
#include "engine/renderer/NImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutBE32(Bytes& b, uint32_t v) {
  // PNG stores its numbers with the highest byte first: 258 goes out as 0, 0, 1, 2.
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBE32(png, uint32_t(data.size()));
  // The length field counts the data alone, while the CRC covers the type and the data. Taking the
  // start after the length is written keeps the length out of the CRC.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, png.data() + start, uInt(png.size() - start));
  PutBE32(png, uint32_t(crc));
}

Bytes IHDR(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
  Bytes d;
  PutBE32(d, w);
  PutBE32(d, h);
  d.push_back(depth);
  d.push_back(colorType);
  // These two zeros are the compression and filter methods, the only values PNG defines for them.
  // The header comes to 13 bytes.
  d.push_back(0);
  d.push_back(0);
  d.push_back(interlace);
  return d;
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. Ties must
// go to a, then b, then c, or encoder and decoder drift apart. With a = 8, b = 11, c = 10 the
// estimate is 9; a and c are both 1 away, and a wins.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Filters each row with the given type (cycling through `filters`).
Bytes FilterRows(const std::vector<Bytes>& rows, const std::vector<uint8_t>& filters, size_t pixelBytes) {
  // Each row becomes one filter byte followed by as many bytes as it had. Predictions come from
  // the unfiltered rows, not from the output, because a decoder has the restored bytes at hand
  // when it undoes them.
  Bytes out;
  for (size_t y = 0; y < rows.size(); ++y) {
    const Bytes& row = rows[y];
    const uint8_t f = filters[y % filters.size()];
    out.push_back(f);
    for (size_t i = 0; i < row.size(); ++i) {
      // The left neighbour is the same channel one whole pixel back. For depths below 8 bits the
      // distance is one byte. Neighbours outside the picture count as 0.
      const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const int b = y > 0 ? rows[y - 1][i] : 0;
      const int c = (y > 0 && i >= pixelBytes) ? rows[y - 1][i - pixelBytes] : 0;
      int pred = 0;
      switch (f) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: pred = PaethPredictor(a, b, c); break;
        default: break;
      }
      // The difference wraps modulo 256: a byte of 10 predicted as 20 is stored as 246, and adding
      // 20 in a byte gives 10 again.
      out.push_back(uint8_t(row[i] - pred));
    }
  }
  return out;
}

Bytes Deflate(const Bytes& raw) {
  // compress2 takes the room available in size and puts the length really used there, so the
  // buffer must be cut down afterwards.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

Bytes Signature() { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

// An empty plte, trns or idat leaves that chunk out of the file, which is how the refusal cases
// drop one.
struct PNGParts {
  Bytes ihdr;
  Bytes plte;
  Bytes trns;
  Bytes idat;
  bool iend = true;
  int idatSplit = 1;  // the image data spread over this many IDAT chunks
};

Bytes Assemble(const PNGParts& p) {
  Bytes png = Signature();
  Chunk(png, "IHDR", p.ihdr);
  // The lower-case first letter marks tEXt as a chunk a decoder may skip, so every file assembled
  // here also checks that it does.
  Chunk(png, "tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
  if (!p.plte.empty()) Chunk(png, "PLTE", p.plte);
  if (!p.trns.empty()) Chunk(png, "tRNS", p.trns);
  // Rounded up, so 10 bytes in 3 parts go out as 4, 4 and 2. With no image data the part is 0, but
  // the loop below then never runs.
  const size_t part = (p.idat.size() + size_t(p.idatSplit) - 1) / size_t(p.idatSplit);
  for (size_t at = 0; at < p.idat.size(); at += part) {
    const size_t n = std::min(part, p.idat.size() - at);
    Chunk(png, "IDAT", Bytes(p.idat.begin() + long(at), p.idat.begin() + long(at + n)));
  }
  if (p.iend) Chunk(png, "IEND", Bytes{});
  return png;
}

// For x up to 3 and y up to 4 no channel wraps: red reaches 154, blue 204, and alpha falls to 75.
NColor8 RGBAAt(int x, int y) { return NColor8(uint8_t(x * 50 + y), uint8_t(200 - y * 30), uint8_t(x * y * 17), uint8_t(255 - x * 60)); }

// A 4 x 5 RGBA picture whose rows use filters 0 to 4.
PNGParts RGBAParts() {
  std::vector<Bytes> rows;
  for (int y = 0; y < 5; ++y) {
    Bytes row;
    for (int x = 0; x < 4; ++x) {
      const NColor8 c = RGBAAt(x, y);
      row.insert(row.end(), {c.r, c.g, c.b, c.a});
    }
    rows.push_back(row);
  }
  PNGParts p;
  p.ihdr = IHDR(4, 5, 8, 6);
  // Five rows and five filters give each type one row, and filter 0 comes first. The 3-way split
  // below makes the decoder join one deflate stream across IDAT chunks.
  p.idat = Deflate(FilterRows(rows, {0, 1, 2, 3, 4}, 4));
  p.idatSplit = 3;
  return p;
}

}  // namespace

TEST(NImagePNG, DecodesRGBAWithEveryFilterType) {
  const Bytes png = Assemble(RGBAParts());
  NImage image;
  ASSERT_TRUE(image.decodePNG(png.data(), png.size(), "rgba"));
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 5);
  EXPECT_EQ(image.bytesPerPixel, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.getPixel(x, y), RGBAAt(x, y)) << x << "," << y;
}

TEST(NImagePNG, DecodesRGBAndGreyWithoutAlpha) {
  std::vector<Bytes> rgbRows = {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}};
  PNGParts rgb;
  rgb.ihdr = IHDR(2, 2, 8, 2);
  // Paeth on the first row has nothing above it and so falls back to the left pixel. The second
  // row averages left and above.
  rgb.idat = Deflate(FilterRows(rgbRows, {4, 3}, 3));
  const Bytes a = Assemble(rgb);
  NImage image;
  ASSERT_TRUE(image.decodePNG(a.data(), a.size(), "rgb"));
  EXPECT_EQ(image.bytesPerPixel, 3);
  EXPECT_EQ(image.getPixel(1, 0), NColor8(40, 50, 60, 255));
  EXPECT_EQ(image.getPixel(0, 1), NColor8(70, 80, 90, 255));
  // Rows of 6 bytes in a stride of 8: the padding is zero, as init leaves it.
  ASSERT_EQ(image.stride, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 6; x < 8; ++x) EXPECT_EQ(image.rowPointer(y)[x], 0) << "row " << y << " byte " << x;

  PNGParts grey;
  grey.ihdr = IHDR(3, 1, 8, 0);
  grey.idat = Deflate(FilterRows({{0, 128, 255}}, {1}, 1));
  const Bytes g = Assemble(grey);
  ASSERT_TRUE(image.decodePNG(g.data(), g.size(), "grey"));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(128, 128, 128, 255));
  EXPECT_EQ(image.getPixel(2, 0), NColor8(255, 255, 255, 255));
}

TEST(NImagePNG, DecodesPalettesAtEveryDepth) {
  const Bytes plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  const NColor8 colors[4] = {NColor8(255, 0, 0, 255), NColor8(0, 255, 0, 255), NColor8(0, 0, 255, 255),
                             NColor8(9, 9, 9, 255)};
  // Index pattern of a 5 x 2 picture: (x + 2y) mod 4.
  struct Case {
    uint8_t depth;
    std::vector<Bytes> rows;
  };
  // Pixels are packed from the high bits down. At depth 2 the first row 0, 1, 2, 3, 0 is 00 01 10
  // 11, or 0x1B, then 0x00, whose last six bits are padding.
  const Case kCases[] = {
      {8, {{0, 1, 2, 3, 0}, {2, 3, 0, 1, 2}}},
      {4, {{0x01, 0x23, 0x00}, {0x23, 0x01, 0x20}}},
      {2, {{0x1B, 0x00}, {0xB1, 0x80}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.depth));
    PNGParts p;
    p.ihdr = IHDR(5, 2, c.depth, 3);
    p.plte = plte;
    p.idat = Deflate(FilterRows(c.rows, {2, 1}, 1));
    const Bytes png = Assemble(p);
    NImage image;
    ASSERT_TRUE(image.decodePNG(png.data(), png.size(), "palette"));
    EXPECT_EQ(image.bytesPerPixel, 3);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(image.getPixel(x, y), colors[(x + 2 * y) % 4]) << x << "," << y;
  }

  // Palette transparency gives 4-byte pixels; entries past tRNS stay opaque.
  PNGParts t;
  t.ihdr = IHDR(3, 1, 8, 3);
  t.plte = plte;
  // Only entries 0 and 1 get an alpha; the third pixel uses entry 3, which has none stated.
  t.trns = {0, 128};
  t.idat = Deflate(FilterRows({{0, 1, 3}}, {0}, 1));
  const Bytes png = Assemble(t);
  NImage image;
  ASSERT_TRUE(image.decodePNG(png.data(), png.size(), "trns"));
  EXPECT_EQ(image.bytesPerPixel, 4);
  EXPECT_EQ(image.getPixel(0, 0), NColor8(255, 0, 0, 0));
  EXPECT_EQ(image.getPixel(1, 0), NColor8(0, 255, 0, 128));
  EXPECT_EQ(image.getPixel(2, 0), NColor8(9, 9, 9, 255));
}

TEST(NImagePNG, RefusesWhatItCannotDecode) {
  const PNGParts good = RGBAParts();
  // Each change is made before assembling, so the chunk CRCs are right and the refusal has to come
  // from the contents.
  auto variant = [&](auto change) {
    PNGParts p = good;
    change(p);
    return Assemble(p);
  };
  std::vector<Bytes> rows5 = {{0, 1, 2, 3, 0}};
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The image data unfilters from 5 rows of 17 bytes, 85 in all. Stating 6 rows asks for 102 and 4
  // rows for 68, so both must fail. The unknown-filter stream has the right 5 bytes for one RGBA
  // pixel, leaving only the filter type wrong.
  std::vector<Case> cases = {
      {"interlaced", variant([](PNGParts& p) { p.ihdr = IHDR(4, 5, 8, 6, 1); })},
      {"16-bit", variant([](PNGParts& p) { p.ihdr = IHDR(4, 5, 16, 6); })},
      {"colour type 5", variant([](PNGParts& p) { p.ihdr = IHDR(4, 5, 8, 5); })},
      {"zero width", variant([](PNGParts& p) { p.ihdr = IHDR(0, 5, 8, 6); })},
      {"forged size, tiny data", variant([](PNGParts& p) { p.ihdr = IHDR(16384, 16384, 8, 6); })},
      {"negative-looking size", variant([](PNGParts& p) { p.ihdr = IHDR(0x80000000u, 1, 8, 6); })},
      {"no IEND", variant([](PNGParts& p) { p.iend = false; })},
      {"no image data", variant([](PNGParts& p) { p.idat.clear(); })},
      {"image data cut", variant([](PNGParts& p) { p.idat.resize(p.idat.size() / 2); })},
      {"too few rows", variant([](PNGParts& p) { p.ihdr = IHDR(4, 6, 8, 6); })},
      {"too many rows", variant([](PNGParts& p) { p.ihdr = IHDR(4, 4, 8, 6); })},
      {"unknown filter",
       variant([](PNGParts& p) { p.idat = Deflate(Bytes{7, 1, 2, 3, 4}); p.ihdr = IHDR(1, 1, 8, 6); })},
      {"palette without PLTE",
       variant([&](PNGParts& p) { p.ihdr = IHDR(5, 1, 8, 3); p.idat = Deflate(FilterRows(rows5, {0}, 1)); })},
      {"index past the palette", variant([&](PNGParts& p) {
         p.ihdr = IHDR(5, 1, 8, 3);
         // Six bytes make two entries, while the row uses indices up to 3.
         p.plte = {1, 2, 3, 4, 5, 6};
         p.idat = Deflate(FilterRows(rows5, {0}, 1));
       })},
  };
  Bytes badSignature = Assemble(good);
  badSignature[1] = 'Q';
  cases.push_back({"bad signature", badSignature});
  Bytes badCrc = Assemble(good);
  // Counting back from the end, 12 bytes are IEND and 4 the CRC of the last IDAT, so this hits
  // that chunk's data and leaves its CRC stale.
  badCrc[badCrc.size() - 20] ^= 0x40;
  cases.push_back({"flipped byte in the data", badCrc});
  Bytes critical = Signature();
  Chunk(critical, "IHDR", IHDR(1, 1, 8, 6));
  // An upper-case first letter means a decoder must understand the chunk, so unlike tEXt it may
  // not be skipped.
  Chunk(critical, "ABCD", Bytes{1});
  cases.push_back({"unknown critical chunk", critical});
  Bytes forgedLength = Assemble(good);
  // The length follows the 8-byte signature; 13 becomes 0xFF00000D.
  forgedLength[8] = 0xFF;  // IHDR length
  cases.push_back({"chunk length past the end", forgedLength});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NImage image;
    image.init(1, 1, 3, -1);
    image.setPixel(0, 0, NColor8(1, 2, 3, 255));
    EXPECT_FALSE(image.decodePNG(c.bytes.data(), c.bytes.size(), c.what));
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.getPixel(0, 0), NColor8(1, 2, 3, 255));
  }
}

TEST(NImagePNG, RefusesEveryCutOfAValidFile) {
  const Bytes png = Assemble(RGBAParts());
  // The last cut lacks only the final byte of IEND's CRC, so even a file with all its image data
  // must be refused.
  for (size_t cut = 0; cut < png.size(); ++cut) {
    SCOPED_TRACE(cut);
    NImage image;
    EXPECT_FALSE(image.decodePNG(png.data(), cut, "cut"));
    EXPECT_EQ(image.pixels, nullptr);
  }
}

TEST(NImagePNG, SurvivesEveryFlippedByteBehindAValidCRC) {
  // The CRC is made right again after each flip, so the damage reaches the
  // header checks, the inflater and the unfilter.
  PNGParts parts;
  parts.ihdr = IHDR(5, 2, 4, 3);
  parts.plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  parts.trns = {7};
  parts.idat = Deflate(FilterRows({{0x01, 0x23, 0x00}, {0x23, 0x01, 0x20}}, {4, 3}, 1));
  const Bytes png = Assemble(parts);
  // Starts after the signature and steps by 12 + length: 4 bytes each for length, type and CRC
  // around the data.
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    // Only data bytes are flipped. Length and type stay as they are, and IEND, having no data,
    // adds no case.
    for (size_t i = at + 8; i < at + 8 + length; ++i)
      for (uint8_t mask : {uint8_t(0x01), uint8_t(0x10), uint8_t(0xFF)}) {
        Bytes damaged = png;
        damaged[i] ^= mask;
        const uLong crc = crc32(0L, damaged.data() + at + 4, uInt(length + 4));
        for (int k = 0; k < 4; ++k) damaged[at + 8 + length + size_t(k)] = uint8_t(crc >> (8 * (3 - k)));
        NImage image;
        image.decodePNG(damaged.data(), damaged.size(), "flipped");
        // Either outcome is allowed, but a picture must be 5 x 2. The stream unfilters from 8
        // bytes, 2 rows of 1 + 3, and no size these masks produce needs the same number. A width
        // of 6 would, but no mask turns 5 into 6.
        if (image.pixels) {
          EXPECT_EQ(image.width, 5);
          EXPECT_EQ(image.height, 2);
        }
      }
    at += 12 + length;
  }
}
