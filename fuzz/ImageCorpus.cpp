// The seeds of the fuzz targets that read pictures: BMP, TGA, palettes, NCI,
// DDS and PNG.
#include "fuzz/CorpusWriter.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/renderer/NImage.h"
#include "tools/ddsconv/DDSConv.h"
#include "tools/fontbake/FontBake.h"

namespace corpus {
namespace {

// Makes a picture whose neighbouring pixels differ, so swapped rows, columns or channels show. One
// byte per pixel stores palette indices, 0 to 13 for 7 x 2; the other depths store colours, whose
// channels wrap at 256: red at x = 7 is 280 - 256 = 24.
NImage Picture(int w, int h, int bytesPerPixel) {
  NImage image;
  image.init(w, h, bytesPerPixel, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bytesPerPixel == 1) image.setPixel(x, y, uint8_t((x + y * w) % 256));
      else image.setPixel(x, y, NColor8(uint8_t(x * 40), uint8_t(y * 30), uint8_t(x ^ y), uint8_t(255 - x)));
    }
  if (bytesPerPixel == 1)
    for (int i = 0; i < image.paletteSize; ++i) image.palette[i] = NPaletteEntry{uint8_t(i), uint8_t(255 - i), 7, 0};
  return image;
}

// Appends one PNG chunk: big-endian body length, type, body, checksum. The length counts the body
// alone, while the CRC covers type and body, hence the remembered start of the type. The type must
// be four letters, as the CRC length adds a fixed 4.
void Chunk(Bytes& png, const char* type, const Bytes& body) {
  BE32(png, uint32_t(body.size()));
  const size_t typeAt = png.size();
  Text(png, type);
  png.insert(png.end(), body.begin(), body.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, png.data() + typeAt, uInt(4 + body.size()));
  BE32(png, uint32_t(crc));
}

// Rows cycle through the five filters; the bytes are arbitrary, the decoder
// undoes whatever filter a row names.
Bytes PNG(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, bool palette, bool split) {
  // Channels per pixel, indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
  // RGBA. Types 1 and 5 do not exist and hold 0.
  static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  // Rounds up to whole bytes: 9 pixels of 1 bit need (9 + 7) / 8 = 2.
  const size_t rowBytes = (size_t(w) * kChannels[colorType] * depth + 7) / 8;
  Bytes raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(uint8_t(y % 5));
    // Palette rows stay zero because undoing any filter over zeros gives zeros again. Other bytes
    // could decode to an index past the four PLTE entries.
    for (size_t i = 0; i < rowBytes; ++i) raw.push_back(uint8_t(colorType == 3 ? 0 : (i * 37 + y * 11)));
  }
  // Goes in as the room available and comes back as the bytes used, so the buffer is trimmed
  // afterwards.
  uLongf packedSize = compressBound(uLong(raw.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
  packed.resize(packedSize);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  BE32(ihdr, w);
  BE32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Bytes text;
  Text(text, "Comment");
  text.push_back(0);
  Text(text, "made by the corpus tool");
  Chunk(png, "tEXt", text);
  if (palette) {
    Chunk(png, "PLTE", Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    // Shorter than the palette on purpose: entry 0 is transparent, entry 1 half so, and entries
    // without a value count as opaque.
    Chunk(png, "tRNS", Bytes{0, 128});
  }
  // Consecutive IDAT bodies form one zlib stream, so the cut may fall anywhere; a reader has to
  // join them before or while inflating.
  if (split) {
    const size_t half = packed.size() / 2;
    Chunk(png, "IDAT", Bytes(packed.begin(), packed.begin() + half));
    Chunk(png, "IDAT", Bytes(packed.begin() + half, packed.end()));
  } else {
    Chunk(png, "IDAT", packed);
  }
  Chunk(png, "IEND", Bytes{});
  return png;
}

}  // namespace

// Writes the seeds of every picture format here except PNG. Many damaged seeds are copies of a
// good one with a single field changed or the tail cut, so the rest of the file stays plausible.
// Such edits rely on fixed byte offsets: changing a layout above them means changing the offsets
// too.
void Images() {
  const struct {
    int w, h, bpp;
    const char* name;
  } kPictures[] = {{5, 3, 3, "valid-24bit.bmp"}, {4, 4, 4, "valid-32bit.bmp"}, {7, 2, 1, "valid-8bit.bmp"}};
  for (const auto& p : kPictures) {
    NByteWriter w;
    Picture(p.w, p.h, p.bpp).encodeBMP(w);
    Put("bmp", p.name, w.bytes());
    if (p.bpp == 3) {
      // The same rows stored top row first.
      Bytes flipped = w.bytes();
      // The height sits at offset 22, after the 14-byte file header, the info size and the width.
      // A negative height marks top-down rows: -3 is stored as FD FF FF FF. The pixel bytes
      // themselves do not move.
      const int32_t negative = -p.h;
      for (int i = 0; i < 4; ++i) flipped[22 + i] = uint8_t(uint32_t(negative) >> (8 * i));
      Put("bmp", "valid-top-down.bmp", flipped);
    }
  }
  // 4-bit, 16 colours, 3 x 2: rows of 4 bytes.
  Bytes four;
  Text(four, "BM");
  // 54 bytes of headers, 16 palette entries of 4 bytes and two rows of 4 give 126. A row's 3
  // pixels fill 12 bits, and BMP pads each row to a multiple of 4 bytes.
  U32(four, 54 + 64 + 8);
  U32(four, 0);
  U32(four, 54 + 64);
  U32(four, 40);
  U32(four, 3);
  U32(four, 2);
  U16(four, 1);
  U16(four, 4);
  for (int i = 0; i < 6; ++i) U32(four, 0);
  for (int i = 0; i < 16; ++i) U32(four, uint32_t(i * 0x101010));
  for (int i = 0; i < 8; ++i) four.push_back(uint8_t(0x12 + i));
  Put("bmp", "valid-4bit.bmp", four);
  // Thirty bytes end just after the bit depth, inside the info header.
  Put("bmp", "truncated-header.bmp", Bytes(four.begin(), four.begin() + 30));
  // The same with a gap between the palette and the pixels, which start at
  // the header's pixel offset.
  Bytes gap = four;
  gap.insert(gap.begin() + 54 + 64, {0xEE, 0xEE, 0xEE, 0xEE});
  // The pixel offset is the little-endian field at byte 10; it becomes 122, past the four filler
  // bytes.
  for (int i = 0; i < 4; ++i) gap[10 + i] = uint8_t(uint32_t(54 + 64 + 4) >> (8 * i));
  Put("bmp", "valid-pixel-offset.bmp", gap);
  Bytes inside = four;
  // One byte is enough, as the old offset 118 has zeros above its lowest byte.
  inside[10] = 60;  // pixels would start inside the palette
  Put("bmp", "offset-inside-palette.bmp", inside);
  // 32 bits under the plain header, each pixel's fourth byte left 0 as the
  // writers that take it for unused leave it: 2 x 2.
  Bytes plain;
  Text(plain, "BM");
  U32(plain, 54 + 16);
  U32(plain, 0);
  U32(plain, 54);
  U32(plain, 40);
  U32(plain, 2);
  U32(plain, 2);
  U16(plain, 1);
  U16(plain, 32);
  for (int i = 0; i < 6; ++i) U32(plain, 0);
  // Stored low byte first, so the zero top byte becomes each pixel's fourth; only the first byte
  // varies, 0x40 to 0x43.
  for (int i = 0; i < 4; ++i) U32(plain, uint32_t(0x00203040 + i));
  Put("bmp", "plain-32bit-no-alpha.bmp", plain);

  // TGA: 18-byte header; type 2 raw, type 10 run-length.
  auto tgaHeader = [](Bytes& b, uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t idLength) {
    b.push_back(idLength);
    b.push_back(0);
    b.push_back(type);
    U16(b, 0);
    U16(b, 0);
    b.push_back(0);
    U16(b, 0);
    U16(b, 0);
    U16(b, w);
    U16(b, h);
    b.push_back(depth);
    // The descriptor's low four bits give the number of alpha bits per pixel.
    b.push_back(depth == 32 ? 8 : 0);
    for (int i = 0; i < idLength; ++i) b.push_back('i');
  };
  for (uint8_t depth : {uint8_t(24), uint8_t(32), uint8_t(8)}) {
    Bytes raw;
    // Only the 24-bit seed carries an id field, so its pixels start at 18 + 3 = 21 instead of 18.
    tgaHeader(raw, 2, 3, 2, depth, depth == 24 ? 3 : 0);
    for (int i = 0; i < 3 * 2 * depth / 8; ++i) raw.push_back(uint8_t(i * 11));
    Put("tga", "valid-raw-" + std::to_string(depth) + ".tga", raw);
  }
  // 5 x 2 at 24 bits: a run of 7 crossing the row end, then 3 literal pixels.
  Bytes rle;
  tgaHeader(rle, 10, 5, 2, 24, 0);
  // The top bit marks a run and the low seven bits hold the length less one, so 6 means 7 pixels.
  // The literal packet's 2 means 3 pixels, and 7 + 3 fills the 5 x 2 picture.
  rle.push_back(0x80 | 6);
  rle.insert(rle.end(), {10, 20, 30});
  rle.push_back(2);
  for (int i = 0; i < 9; ++i) rle.push_back(uint8_t(100 + i));
  Put("tga", "valid-run-length.tga", rle);
  Bytes longRun;
  tgaHeader(longRun, 10, 2, 2, 32, 0);
  longRun.push_back(0xFF);  // 128 pixels for a picture of 4
  longRun.insert(longRun.end(), {1, 2, 3, 4});
  Put("tga", "run-past-last-pixel.tga", longRun);
  // The same pixels with the top-left origin bit set.
  Bytes topLeft = rle;
  topLeft[17] |= 0x20;
  Put("tga", "valid-top-left.tga", topLeft);
  Bytes other;
  tgaHeader(other, 1, 4, 4, 8, 0);
  Put("tga", "valid-unread-type.tga", other);

  // NCI: the engine's writer.
  NByteWriter nci;
  Picture(1, 6, 3).encodeNCI(nci);
  Put("nci", "valid-column.nci", nci.bytes());
  NByteWriter nciWide;
  Picture(3, 4, 4).encodeNCI(nciWide);
  Put("nci", "valid-wide.nci", nciWide.bytes());
  Bytes nciShort = {1, 0, 200, 0, 3, 0, 0, 0, 1, 2, 3};
  Put("nci", "rows-past-end.nci", nciShort);

  // RIFF palettes: 256 and 16 entries.
  for (int count : {256, 16}) {
    Bytes pal;
    Text(pal, "RIFF");
    // A RIFF size counts what follows it: form name 4, chunk header 8, version and count 4, then
    // the entries. For 16 entries that is 80, in a file of 88 bytes.
    U32(pal, uint32_t(4 + 8 + 4 + 4 * count));
    Text(pal, "PAL ");
    Text(pal, "data");
    U32(pal, uint32_t(4 + 4 * count));
    U16(pal, 0x0300);
    U16(pal, uint16_t(count));
    for (int i = 0; i < count; ++i) {
      pal.push_back(uint8_t(i));
      pal.push_back(uint8_t(255 - i));
      pal.push_back(uint8_t(i * 3));
      pal.push_back(0);
    }
    Put("pal", "valid-" + std::to_string(count) + ".pal", pal);
    // Nine bytes off the end leave 13 whole entries and 3 bytes of the next, while the count still
    // says 16.
    if (count == 16) Put("pal", "entries-cut.pal", Bytes(pal.begin(), pal.end() - 9));
  }

  // The master palette: a full table of distinct colours, one whose rows
  // repeat colours, entries cut short, and forged counts and forms.
  auto masterPalette = [](int count, uint8_t (*channel)(int entry, int which)) {
    Bytes pal;
    Text(pal, "RIFF");
    U32(pal, uint32_t(4 + 8 + 4 + 4 * count));
    Text(pal, "PAL ");
    Text(pal, "data");
    U32(pal, uint32_t(4 + 4 * count));
    U16(pal, 0x0300);
    U16(pal, uint16_t(count));
    for (int i = 0; i < count; ++i)
      for (int which = 0; which < 4; ++which) pal.push_back(channel(i, which));
    return pal;
  };
  const Bytes distinct = masterPalette(256, [](int i, int which) {
    return uint8_t(which == 0 ? i : which == 1 ? 255 - i : which == 2 ? i * 7 : (i == 55 ? 0 : 255));
  });
  Put("master_palette", "valid-256.pal", distinct);
  // Red takes five values and green and blue are fixed, so entries 0 and 5 share a colour but
  // differ in the fourth byte.
  Put("master_palette", "repeated-colours.pal",
      masterPalette(64, [](int i, int which) { return uint8_t(which == 0 ? i % 5 * 40 : which == 3 ? i : 20); }));
  // Keeps 30 whole entries and half of the next, under a count of 256.
  Put("master_palette", "entries-cut.pal", Bytes(distinct.begin(), distinct.begin() + 24 + 4 * 30 + 2));
  Bytes negative = distinct;
  // The count becomes 0xFFF0, which is -16 as a signed 16-bit number and 65520 as an unsigned one.
  negative[22] = 0xF0;
  negative[23] = 0xFF;
  Put("master_palette", "negative-count.pal", negative);
  Bytes tooMany = distinct;
  tooMany[22] = 0xFF;
  tooMany[23] = 0x7F;
  Put("master_palette", "count-past-table.pal", tooMany);
  Bytes wave = distinct;
  std::memcpy(wave.data() + 8, "WAVE", 4);
  Put("master_palette", "not-a-palette.pal", wave);

  // Glyph mappings: the font baker's current form, a legacy form made by
  // hand (one-byte codes), records cut short and forged counts.
  {
    fontbake::Font font;
    std::string error;
    const char* source = "height 4\nsheet 16 16\nspace 32 2\nglyph A\n.#.\n#.#\n###\n#.#\n"
                         "glyph U+263A 1 1\n##\n..\n##\n..\n";
    if (!fontbake::Parse(source, font, error) || !fontbake::Pack(font, error)) gOk = false;
    const Bytes current = fontbake::BuildMapping(font);
    Put("uv", "valid-current.uv", current);
    Bytes legacy;
    U32(legacy, 2);
    U32(legacy, 4);
    // Pads the header to 60 bytes. Each record after it takes 29: a one-byte code, a 4-byte
    // integer, four floats and two more integers.
    legacy.resize(legacy.size() + 52, 0);
    // 0xE9 is above 127, so a reader that takes the code as a signed char would see a negative
    // number.
    for (uint8_t code : {uint8_t('a'), uint8_t(0xE9)}) {
      legacy.push_back(code);
      U32(legacy, 3);
      for (float f : {0.0f, 0.0f, 0.25f, 0.25f}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        U32(legacy, bits);
      }
      U32(legacy, 0);
      U32(legacy, 1);
    }
    Put("uv", "valid-legacy.uv", legacy);
    Put("uv", "records-cut.uv", Bytes(current.begin(), current.end() - 7));
    Put("uv", "header-cut.uv", Bytes(current.begin(), current.begin() + 40));
    Bytes huge = current;
    huge[8] = huge[9] = huge[10] = 0xFF;
    huge[11] = 0x7F;
    Put("uv", "count-past-records.uv", huge);
    Bytes negative = legacy;
    negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
    Put("uv", "negative-count.uv", negative);
  }

  // DDS: the data build's converter, plus a compressed header made by hand.
  const struct {
    int w, h, bpp;
    ddsconv::Format format;
    bool mips;
    const char* name;
  } kTextures[] = {{4, 4, 4, ddsconv::Format::RGBA, true, "valid-rgba-mips.dds"},
                   {5, 3, 3, ddsconv::Format::RGB, false, "valid-rgb.dds"},
                   {8, 2, 3, ddsconv::Format::RGB, true, "valid-wide-mips.dds"}};
  for (const auto& t : kTextures) {
    std::vector<uint8_t> dds;
    // A failure clears gOk but does not stop the loop, so the remaining textures are still
    // written. In the 8 x 2 texture the height reaches 1 before the width does.
    if (!ddsconv::BuildDDS(Picture(t.w, t.h, t.bpp), t.format, t.mips, dds)) gOk = false;
    Put("dds", t.name, dds);
  }
  Bytes dxt;
  U32(dxt, 0x20534444);
  U32(dxt, 124);
  U32(dxt, 0x1007 | 0x20000);
  U32(dxt, 8);  // height
  U32(dxt, 8);  // width
  U32(dxt, 0);
  U32(dxt, 0);
  U32(dxt, 4);  // levels 8, 4, 2, 1
  for (int i = 0; i < 11; ++i) U32(dxt, 0);
  U32(dxt, 32);
  U32(dxt, 0x4);
  Text(dxt, "DXT5");
  for (int i = 0; i < 5; ++i) U32(dxt, 0);
  U32(dxt, 0x401008);
  U32(dxt, 0);
  for (int i = 0; i < 3; ++i) U32(dxt, 0);
  // DXT5 stores 4 x 4 pixels in 16 bytes, and a smaller level still takes a whole block. Levels 8,
  // 4, 2 and 1 need 4 + 1 + 1 + 1 blocks, 112 bytes in all, so one byte less cuts the last level.
  dxt.resize(dxt.size() + 16 * (4 + 1 + 1 + 1), 0x5A);
  Put("dds", "valid-dxt5-mips.dds", dxt);
  Put("dds", "levels-cut.dds", Bytes(dxt.begin(), dxt.end() - 1));
}

// Covers the grey, colour and palette types with both whole and split image data. Pictures of five
// rows or more go through every filter.
void PNGs() {
  Put("png", "valid-grey.png", PNG(4, 3, 8, 0, false, false));
  Put("png", "valid-rgb.png", PNG(5, 5, 8, 2, false, true));
  Put("png", "valid-grey-alpha.png", PNG(3, 2, 8, 4, false, false));
  Put("png", "valid-rgba.png", PNG(2, 6, 8, 6, false, false));
  // At 1, 2 and 4 bits these widths do not fill whole bytes, so each row ends in unused bits.
  Put("png", "valid-palette-1bit.png", PNG(9, 2, 1, 3, true, false));
  Put("png", "valid-palette-2bit.png", PNG(5, 3, 2, 3, true, false));
  Put("png", "valid-palette-4bit.png", PNG(3, 3, 4, 3, true, true));
  Put("png", "valid-palette-8bit.png", PNG(2, 2, 8, 3, true, false));
  // A small file whose header claims the largest picture allowed.
  Bytes big = PNG(2, 2, 8, 6, false, false);
  // Width and height are big-endian at offsets 16 and 20, after the signature and the chunk's
  // length and type; 0x40 in the third byte gives 0x4000.
  for (int i = 0; i < 8; ++i) big[16 + i] = uint8_t(i % 4 == 2 ? 0x40 : 0);  // 16384 x 16384
  uLong crc = crc32(0L, Z_NULL, 0);
  // The checksum must match the new size, or a reader that verifies it would stop there and never
  // weigh the size. It covers the 4-byte type and 13-byte body from offset 12 and is stored at 29,
  // high byte first.
  crc = crc32(crc, big.data() + 12, 17);
  for (int i = 0; i < 4; ++i) big[29 + i] = uint8_t(uint32_t(crc) >> (8 * (3 - i)));
  Put("png", "size-beyond-data.png", big);
  Bytes cut = PNG(4, 4, 8, 2, false, false);
  // IEND takes 12 bytes, so the other 2 come off the IDAT checksum and the compressed data stays
  // complete.
  cut.resize(cut.size() - 14);  // no IEND, last IDAT cut
  Put("png", "cut.png", cut);
}

}  // namespace corpus
