// Writes the seed corpus of every fuzz target: valid files made by the
// engine's own writers (named "valid-…", which the replay test expects the
// readers to accept) and a few hand-made edge cases.
//
//   fuzz_make_corpus <corpus folder>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/core/NByteCursor.h"
#include "engine/core/NCore.h"
#include "engine/core/NPack.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputRecorder.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NM3D.h"
#include "game/frame/VorlikGame.h"
#include "tools/ddsconv/DDSConv.h"
#include "tools/fontbake/FontBake.h"
#include "tools/nm2c/Nm2c.h"
#include "tools/mapc/MapCompiler.h"
#include "tools/sfxgen/SfxGen.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string gRoot;
bool gOk = true;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = gRoot + "/" + target;
  ::mkdir(folder.c_str(), 0777);
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    gOk = false;
  }
  if (f) std::fclose(f);
}

void PutText(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

void U16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void BE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void Text(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// ---------------------------------------------------------------------------

void Packs() {
  const std::string scratch = gRoot + "/.pack-scratch.npk";
  struct Entry {
    const char* name;
    const char* data;
  };
  const std::vector<std::vector<Entry>> packs = {
      {},
      {{"Entities\\Hero.ndd", "hero bytes"}, {"config/Settings.ini", "[Video]\nWidth=320\n"}, {"empty.txt", ""}},
      {{"a", "1"}, {"A", "2"}, {"dir/b.ndd", "three"}},
  };
  const char* names[] = {"valid-empty.npk", "valid-three-entries.npk", "valid-folded-names.npk"};
  for (size_t i = 0; i < packs.size(); ++i) {
    ::unlink(scratch.c_str());
    NPackFile pack;
    bool ok = pack.OpenForWrite(scratch.c_str());
    for (const Entry& e : packs[i]) ok = ok && pack.AddEntryFromData(e.name, e.data, uint32_t(std::strlen(e.data)));
    ok = ok && pack.Close();
    if (!ok) {
      std::fprintf(stderr, "cannot write pack %s\n", names[i]);
      gOk = false;
    }
    Put("pack", names[i], ReadAll(scratch));
  }
  ::unlink(scratch.c_str());

  // The older form: "npk." then offset and size, a 12-byte header.
  Bytes legacy;
  Text(legacy, "npk.");
  U32(legacy, 16);
  U32(legacy, 256);
  Text(legacy, "data");
  Bytes record(248, 0);
  std::memcpy(record.data(), "old.txt", 7);
  legacy.insert(legacy.end(), record.begin(), record.end());
  U32(legacy, 12);
  U32(legacy, 4);
  Put("pack", "valid-legacy-header.npk", legacy);

  // A directory that claims more records than the file holds.
  Bytes forged = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  U32(forged, 16);
  U32(forged, 256 * 1000);
  Put("pack", "directory-past-end.npk", forged);
}

// ---------------------------------------------------------------------------

void Definitions() {
  NDefFile def;
  def.Root.Name = NHashedString("Entity");
  def.Root.SetKeyValue(NHashedString("Name"), "Hero");
  def.Root.SetKeyValue(NHashedString("Speed"), 2.5f);
  def.Root.SetKeyValue(NHashedString("Lives"), 3);
  NDefFileNode& sprite = def.Root.GetChildForOutput(NHashedString("Sprite"));
  sprite.SetKeyValue(NHashedString("File"), "hero.dds");
  sprite.SetKeyValue(NHashedString("Flip"), true);
  NDefFileNode frame;
  frame.Name = NHashedString("Frame");
  frame.SetKeyValue(NHashedString("Time"), 0.1f);
  sprite.AddChild(frame);
  sprite.AddChild(frame);
  NByteWriter w;
  def.SaveCookedToMemory(w);
  Put("ndd", "valid-entity.ndd", w.bytes());
  Put("xml", "cooked-bytes.ndd", w.bytes());  // binary noise for the text reader

  NDefFile empty;
  NByteWriter e;
  empty.SaveCookedToMemory(e);
  Put("ndd", "valid-empty.ndd", e.bytes());

  // Header, then a root record whose name claims 4 GB.
  Bytes forged = {'.', 'n', 'd', 'd', 1, 0, 2, 0};
  U32(forged, 0xFFFFFFFFu);
  Put("ndd", "name-length-forged.ndd", forged);
  Put("ndd", "header-only.ndd", Bytes(e.bytes().begin(), e.bytes().begin() + 8));

  NString xml;
  def.OutputXMLText(xml, 0);
  PutText("xml", "valid-entity-written.xml", xml.text);
  NString compact;
  def.OutputXMLText(compact, 1 | 4);
  PutText("xml", "valid-entity-compact.xml", compact.text);
}

void Texts() {
  PutText("ini", "valid-settings.ini",
          "; settings\n[Video]\nWidth = 1280\nHeight=720\r\nFullscreen=0\n\n[Audio]\nVolume=0.8\n# comment\n"
          "Name = Two words  \n");
  PutText("ini", "valid-before-section.ini", "Loose=1\n[Section]\n=no name\nno separator\n[]\n[Open\nKey=\n");
  std::string longLines = "[" + std::string(100, 's') + "]\n" + std::string(90, 'n') + "=" + std::string(400, 'v') +
                          "\n" + std::string(700, 'x') + "\n";
  PutText("ini", "valid-long-lines.ini", longLines);
  Bytes nul;
  Text(nul, "[A]\nKey=va");
  nul.push_back(0);
  Text(nul, "lue\n[B]\rK2=2");
  Put("ini", "embedded-zero.ini", nul);

  PutText("xml", "valid-document.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a comment -->\n<Entity name=\"Hero\" speed='2.5'>\n"
          "  <Sprite file=\"hero.dds\" flip=\"true\"/>\n  <Text>Tom &amp; Jerry &lt;3 &quot;x&quot; &apos;y&apos;"
          "</Text>\n  <Empty></Empty>\n</Entity>\n<Second/>\n");
  PutText("xml", "unclosed.xml", "<A><B x=\"1\"><C>text");
  std::string deepXml;
  for (int i = 0; i < 300; ++i) deepXml += "<a>";
  PutText("xml", "deep.xml", deepXml);
  PutText("xml", "valid-comments-and-cdata.xml",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE m [ <!ENTITY e \"a>b\"> ]>\n<m>\n"
          "<!-- <t type=\"old\"/> by <name@host> -->\n<t type=\"new\"><![CDATA[ <b/> & ]]></t>\n"
          "<?pi x > y ?>\n<n v=\"&#10;&#x41;&#233;\">&#x1F600;</n>\n</m>\n");
  PutText("xml", "unterminated-comment.xml", "<a/><!-- <b/>");
  PutText("xml", "unterminated-cdata.xml", "<a><![CDATA[ <b/> ]]</a>");
  PutText("xml", "broken-attributes.xml", "<A x=\"1 y='2\" z=\n<B =\"3\"/></A><!-- open comment");

  PutText("simple_xml", "valid-reply.xml",
          "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE reply>\n<!-- from the server -->\n"
          "<reply status=\"ok\" count='2'>\n  <user id=\"5\">Ann</user>\n  <user id=\"6\">Bob</user>\n"
          "  <empty/>\n  <note></note>\n</reply>\n");
  PutText("simple_xml", "valid-bare.xml", "<a>b</a>");
  std::string deep;
  for (int i = 0; i < 80; ++i) deep += "<d>";
  PutText("simple_xml", "deep.xml", deep);
  PutText("simple_xml", "unterminated.xml", "<a x=\"1\"><b y='");

  PutText("http", "valid-content-length.txt",
          "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nhello");
  PutText("http", "valid-chunked.txt",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nX-A: 1\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n"
          "0\r\nTrailer: x\r\n\r\n");
  PutText("http", "valid-until-close.txt", "HTTP/1.0 200 OK\r\nServer: test\r\n\r\nbody until the close");
  PutText("http", "length-beyond-data.txt", "HTTP/1.1 206 Partial\r\nContent-Length: 99999999999\r\n\r\nabc");
  PutText("http", "valid-not-found.txt", "HTTP/1.1 404 Not Found\r\ncontent-length: 10\r\n\r\n<missing/>");
  PutText("http", "negative-length.txt", "HTTP/1.1 404 Not Found\r\ncontent-length: -3\r\n\r\n");
  PutText("http", "valid-resumed-range.txt",
          "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 8-15/16\r\nContent-Length: 8\r\n\r\n89abcdef");
  PutText("http", "valid-chunked-then-more.txt",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n");
  PutText("http", "valid-no-content.txt", "HTTP/1.1 204 No Content\r\nServer: x\r\n\r\n");
  PutText("http", "length-cut-short.txt", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
  PutText("http", "chunks-cut-short.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n4\r\nmo");
  PutText("http", "unknown-coding.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n");
  PutText("http", "bad-chunk-size.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n");
  PutText("http", "chunk-size-overflow.txt",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\nab\r\n");
  PutText("http", "bad-content-length.txt", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nhello");
  PutText("http", "header-never-ends.txt", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n");

  PutText("console", "valid-command.txt", "give sword 3");
  PutText("console", "valid-quoted.txt", "say \"hello world\" 'single quoted' end");
  PutText("console", "valid-help.txt", "  help\tgive  ");
  PutText("console", "open-quote.txt", "echo \"never closed");
  PutText("console", "separators-only.txt", " \t ");
  PutText("console", "game-pack.txt", "pack 1F");
  PutText("console", "game-unpack.txt", "UNPACK abcdefghijklmnopq");
  PutText("console", "game-unpack-short.txt", "unpack ABC");
  PutText("console", "game-glitch.txt", "glitch 1e308 -nan");
  PutText("console", "game-daily.txt", "daily check");
}

// ---------------------------------------------------------------------------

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
      const int32_t negative = -p.h;
      for (int i = 0; i < 4; ++i) flipped[22 + i] = uint8_t(uint32_t(negative) >> (8 * i));
      Put("bmp", "valid-top-down.bmp", flipped);
    }
  }
  // 4-bit, 16 colours, 3 x 2: rows of 4 bytes.
  Bytes four;
  Text(four, "BM");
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
  Put("bmp", "truncated-header.bmp", Bytes(four.begin(), four.begin() + 30));
  // The same with a gap between the palette and the pixels, which start at
  // the header's pixel offset.
  Bytes gap = four;
  gap.insert(gap.begin() + 54 + 64, {0xEE, 0xEE, 0xEE, 0xEE});
  for (int i = 0; i < 4; ++i) gap[10 + i] = uint8_t(uint32_t(54 + 64 + 4) >> (8 * i));
  Put("bmp", "valid-pixel-offset.bmp", gap);
  Bytes inside = four;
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
    b.push_back(depth == 32 ? 8 : 0);
    for (int i = 0; i < idLength; ++i) b.push_back('i');
  };
  for (uint8_t depth : {uint8_t(24), uint8_t(32), uint8_t(8)}) {
    Bytes raw;
    tgaHeader(raw, 2, 3, 2, depth, depth == 24 ? 3 : 0);
    for (int i = 0; i < 3 * 2 * depth / 8; ++i) raw.push_back(uint8_t(i * 11));
    Put("tga", "valid-raw-" + std::to_string(depth) + ".tga", raw);
  }
  // 5 x 2 at 24 bits: a run of 7 crossing the row end, then 3 literal pixels.
  Bytes rle;
  tgaHeader(rle, 10, 5, 2, 24, 0);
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
  Put("master_palette", "repeated-colours.pal",
      masterPalette(64, [](int i, int which) { return uint8_t(which == 0 ? i % 5 * 40 : which == 3 ? i : 20); }));
  Put("master_palette", "entries-cut.pal", Bytes(distinct.begin(), distinct.begin() + 24 + 4 * 30 + 2));
  Bytes negative = distinct;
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
    legacy.resize(legacy.size() + 52, 0);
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
  dxt.resize(dxt.size() + 16 * (4 + 1 + 1 + 1), 0x5A);
  Put("dds", "valid-dxt5-mips.dds", dxt);
  Put("dds", "levels-cut.dds", Bytes(dxt.begin(), dxt.end() - 1));
}

// ---------------------------------------------------------------------------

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
  static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  const size_t rowBytes = (size_t(w) * kChannels[colorType] * depth + 7) / 8;
  Bytes raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(uint8_t(y % 5));
    for (size_t i = 0; i < rowBytes; ++i) raw.push_back(uint8_t(colorType == 3 ? 0 : (i * 37 + y * 11)));
  }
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
    Chunk(png, "tRNS", Bytes{0, 128});
  }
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

void PNGs() {
  Put("png", "valid-grey.png", PNG(4, 3, 8, 0, false, false));
  Put("png", "valid-rgb.png", PNG(5, 5, 8, 2, false, true));
  Put("png", "valid-grey-alpha.png", PNG(3, 2, 8, 4, false, false));
  Put("png", "valid-rgba.png", PNG(2, 6, 8, 6, false, false));
  Put("png", "valid-palette-1bit.png", PNG(9, 2, 1, 3, true, false));
  Put("png", "valid-palette-2bit.png", PNG(5, 3, 2, 3, true, false));
  Put("png", "valid-palette-4bit.png", PNG(3, 3, 4, 3, true, true));
  Put("png", "valid-palette-8bit.png", PNG(2, 2, 8, 3, true, false));
  // A small file whose header claims the largest picture allowed.
  Bytes big = PNG(2, 2, 8, 6, false, false);
  for (int i = 0; i < 8; ++i) big[16 + i] = uint8_t(i % 4 == 2 ? 0x40 : 0);  // 16384 x 16384
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, big.data() + 12, 17);
  for (int i = 0; i < 4; ++i) big[29 + i] = uint8_t(uint32_t(crc) >> (8 * (3 - i)));
  Put("png", "size-beyond-data.png", big);
  Bytes cut = PNG(4, 4, 8, 2, false, false);
  cut.resize(cut.size() - 14);  // no IEND, last IDAT cut
  Put("png", "cut.png", cut);
}

// ---------------------------------------------------------------------------

void Meshes() {
  // A quad: positions, normals, texture coordinates and colours.
  NMeshData quad;
  quad.vertexCount = 4;
  quad.AddStream(StreamUsage_Position, std::vector<NVec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  quad.AddStream(StreamUsage_Normal, std::vector<NVec3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  quad.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  NMeshStream colours;
  colours.usage = StreamUsage_Color;
  colours.elementSize = 4;
  colours.data = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
  quad.streams.push_back(colours);
  quad.indices = {0, 1, 2, 0, 2, 3};
  NM3DFileInfo info;
  DescribeM3D(quad, info);
  std::vector<uint8_t> bytes;
  if (!WriteM3D(info, bytes)) gOk = false;
  Put("m3d", "valid-quad.m3d", bytes);

  // The same with the tangent flag: the reader computes the tangent stream.
  info.tangentFlag = 1;
  std::vector<uint8_t> tangents;
  if (!WriteM3D(info, tangents)) gOk = false;
  Put("m3d", "valid-quad-tangents.m3d", tangents);

  // Version 2.0 has no tangent flag byte.
  info.tangentFlag = 0;
  info.minor = 0;
  std::vector<uint8_t> older;
  if (!WriteM3D(info, older)) gOk = false;
  Put("m3d", "valid-version-2.0.m3d", older);

  Put("m3d", "cut-in-streams.m3d", Bytes(bytes.begin(), bytes.end() - 5));
  Bytes badIndex = bytes;
  badIndex[25] = 9;  // first index past the four vertices
  Put("m3d", "index-past-vertices.m3d", badIndex);
}

// ---------------------------------------------------------------------------

uint32_t PinnedClock() { return 1700000000u; }

// One hand-made image of an older version: each version adds fields.
Bytes OlderSave(int16_t minor) {
  Bytes b;
  Text(b, ".nsd");
  U16(b, 1);
  U16(b, uint16_t(minor));
  if (minor >= 5) U32(b, 1600000000u);
  if (minor >= 3) {
    U32(b, 11);
    U32(b, 22);
  }
  if (minor >= 6) {
    U32(b, 1);  // one data set
    U32(b, 0);  // under the empty name
  }
  if (minor >= 2) U32(b, 0xC0000005u);
  U32(b, 2);  // packages
  for (uint32_t guid : {0x80000001u, 0x00000042u}) {
    U32(b, guid);
    if (minor >= 4) {
      U32(b, 1);  // has a node
      NDefFileNode node;
      node.Name = NHashedString("KVPs");
      node.GetChildForOutput(NHashedString("Health")).SetKeyValue(NHashedString("Value"), 7);
      NByteWriter w;
      NDefFile::SaveCooked_Node(w, node);
      b.insert(b.end(), w.bytes().begin(), w.bytes().end());
      U32(b, 1);  // strings
      U32(b, 5);
      Text(b, "loose");
    }
  }
  return b;
}

// The world entity's sections: a good destroyed cell, one past its room and a
// level name too short to read; a dynamic entity recorded in two rooms and
// one whose entity has no saved data.
void WorldSave() {
  NSerialResource store;
  NSerialDataPackage world;
  world.node.Name = NHashedString("KVPs");
  NDefFileNode& section = world.node.GetChildForOutput(NHashedString("World"));
  NDefFileNode& ez = section.GetChildForOutput(NHashedString("EZNode"));
  ez.SetKeyValue(NHashedString("NextLoc.Campaign"), "Alpha");
  ez.SetKeyValue(NHashedString("NextLoc.Map"), "Caves");
  ez.SetKeyValue(NHashedString("NextLoc.Room.x"), "-1");
  ez.SetKeyValue(NHashedString("NextLoc.Room.y"), "0");
  ez.SetKeyValue(NHashedString("NextLoc.Checkpoint"), "ffffffff");
  NDefFileNode& map = section.GetChildForOutput(NHashedString("DestRec")).GetChildForOutput(NHashedString("Caves"));
  NDefFileNode& room = map.GetChildForOutput(NHashedString("wx_-1")).GetChildForOutput(NHashedString("wy_0"));
  room.GetChildForOutput(NHashedString("rx_3")).GetChildForOutput(NHashedString("ry_4")).SetKeyValue(
      NHashedString("Dest"), "true");
  room.GetChildForOutput(NHashedString("rx_40")).GetChildForOutput(NHashedString("ry_4")).SetKeyValue(
      NHashedString("Dest"), "true");
  room.GetChildForOutput(NHashedString("r")).GetChildForOutput(NHashedString("ry_1")).SetKeyValue(
      NHashedString("Dest"), "true");
  NDefFileNode& records = world.node.GetChildForOutput(NHashedString("DynEntRec"));
  NDefFileNode& campaign = records.GetChildForOutput(NHashedString("Campaign"));
  campaign.SetKeyValue(NHashedString("Name"), "Alpha");
  NDefFileNode& caves = campaign.GetChildForOutput(NHashedString("Map"));
  caves.SetKeyValue(NHashedString("Name"), "Caves");
  for (int x : {-1, 0}) {
    NDefFileNode roomNode;
    roomNode.Name = NHashedString("Room");
    roomNode.SetKeyValue(NHashedString("X"), x);
    roomNode.SetKeyValue(NHashedString("Y"), 0);
    for (const char* guid : {"c0000001", "c0000002"}) {
      NDefFileNode entry;
      entry.Name = NHashedString("DynEnt");
      entry.SetKeyValue(NHashedString("DefFile"), "Coin.ndd");
      entry.SetKeyValue(NHashedString("GUID"), guid);
      roomNode.AddChild(entry);
    }
    caves.AddChild(roomNode);
  }
  store.SetSerialData(0xBFFFFFFFu, world);
  NSerialDataPackage coin;
  coin.node.Name = NHashedString("KVPs");
  coin.node.GetChildForOutput(NHashedString("Spatial")).SetKeyValue(NHashedString("X"), 1);
  store.SetSerialData(0xC0000001u, coin);
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string scratch = gRoot + "/.world-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  NSaveFile::Clock = clock;
  Put("nsd", "world-sections.nsd", ReadAll(scratch));
  ::unlink(scratch.c_str());
}

void Saves() {
  NSerialResource store;
  NSerialDataPackage package;
  package.node.Name = NHashedString("KVPs");
  package.node.GetChildForOutput(NHashedString("Position")).SetKeyValue(NHashedString("X"), 1.5f);
  package.strings.push(NString("note"));
  store.SetSerialData(0x80000001u, package);
  store.SetSerialData(0xC0000003u, package, NHashedString("Checkpoint"));
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string scratch = gRoot + "/.save-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  NSaveFile::Clock = clock;
  const Bytes current = ReadAll(scratch);
  ::unlink(scratch.c_str());
  Put("nsd", "valid-current.nsd", current);
  for (int16_t minor = 0; minor <= 5; ++minor)
    Put("nsd", "valid-version-1." + std::to_string(minor) + ".nsd", OlderSave(minor));
  Put("nsd", "cut-in-package.nsd", Bytes(current.begin(), current.end() - 6));
  Bytes forged = OlderSave(6);
  for (int i = 0; i < 4; ++i) forged[20 + i] = 0x7F;  // data set count
  Put("nsd", "set-count-forged.nsd", forged);
  WorldSave();
}

// Slot summaries: a save holding both checkpoint sets of a player and a
// world, written by the save store as the game writes it; one with values
// out of every range the summary draws with; and one cut inside the player.
Bytes SlotSave(std::initializer_list<std::pair<const char*, const char*>> values, const char* campaign) {
  NSerialResource store;
  NSerialDataPackage player;
  player.node.Name = NHashedString("KVPs");
  auto ez = [&player](const char* component) -> NDefFileNode& {
    return player.node.GetChildForOutput(NHashedString(component)).GetChildForOutput(NHashedString("EZNode"));
  };
  for (const auto& [key, value] : values) {
    const char* component = std::strcmp(key, "PlayTime") == 0                            ? "PlayTime"
                            : std::strcmp(key, "Health") == 0 || std::strcmp(key, "MaxHealth") == 0 ? "Health"
                                                                                                  : "Lives";
    ez(component).SetKeyValue(NHashedString(key), value);
  }
  NDefFileNode& data = player.node.GetChildForOutput(NHashedString("Data"));
  for (const char* name : {"Coins", "Keys", "Ammo", "Bombs", "Coins"}) {
    NDefFileNode datum;
    datum.Name = NHashedString("Datum");
    datum.SetKeyValue(NHashedString("Name"), name);
    datum.SetKeyValue(NHashedString("Value"), int(std::strlen(name)));
    data.AddChild(datum);
  }
  NSerialDataPackage world;
  world.node.Name = NHashedString("KVPs");
  NDefFileNode& location = world.node.GetChildForOutput(NHashedString("World")).GetChildForOutput(NHashedString("EZNode"));
  location.SetKeyValue(NHashedString("NextLoc.Map"), "Sample");
  location.SetKeyValue(NHashedString("NextLoc.Campaign"), campaign);
  for (const char* set : {"checkpoint_death", "checkpoint_gameover"}) {
    store.SetSerialData(0x80000001u, player, NHashedString(set));
    store.SetSerialData(0x80000002u, world, NHashedString(set));
  }
  uint32_t (*clock)() = NSaveFile::Clock;
  NSaveFile::Clock = PinnedClock;
  const std::string scratch = gRoot + "/.slot-scratch.nsd";
  if (!store.SaveToDisk(scratch.c_str())) gOk = false;
  NSaveFile::Clock = clock;
  const Bytes bytes = ReadAll(scratch);
  ::unlink(scratch.c_str());
  return bytes;
}

void SlotSummaries() {
  const Bytes plain = SlotSave(
      {{"Health", "5"}, {"MaxHealth", "8"}, {"PlayTime", "3725.9"}, {"Lives", "2"}, {"StartingLives", "3"}},
      "ZT_Vorlik Sidra.xdd");
  Put("slot_summary", "valid-store-written.nsd", plain);
  Put("slot_summary", "valid-out-of-range.nsd",
      SlotSave({{"Health", "-9"}, {"MaxHealth", "2147483647"}, {"PlayTime", "1e39"}, {"Lives", "2147483647"},
                {"StartingLives", "-2147483648"}},
               "../../Config/Config.ini_x"));
  Put("slot_summary", "cut-in-player.nsd", Bytes(plain.begin(), plain.begin() + plain.size() / 2));
}

// Waves from the sound-effect generator, chunks it does not write, and cut files.
void Waves() {
  auto render = [](const char* text) {
    sfxgen::Description d;
    std::string error;
    if (!sfxgen::Parse(text, d, error)) {
      std::fprintf(stderr, "wave seed: %s\n", error.c_str());
      gOk = false;
    }
    return sfxgen::EncodeWave16(sfxgen::Render(d), d.channels);
  };
  const Bytes mono = render("length 0.002\nsine 440\n");
  Put("wav", "valid-mono16.wav", mono);
  Put("wav", "valid-stereo16.wav", render("channels 2\nlength 0.002\nsquare 880 pan -0.5\nnoise 0 volume 0.2\n"));
  const uint8_t bytes8[] = {0x80, 0xC0, 0xFF, 0xC0, 0x80, 0x40, 0x00, 0x40, 0x80};
  Put("wav", "valid-mono8-odd.wav", sfxgen::EncodeWave(1, 8, 11025, bytes8, sizeof(bytes8)));
  Put("wav", "valid-stereo8-22050.wav", sfxgen::EncodeWave(2, 8, 22050, bytes8, 8));
  Put("wav", "valid-empty.wav", sfxgen::EncodeWave(2, 16, 44100, nullptr, 0));

  // A LIST chunk before "fmt " and an odd-sized one, with its pad byte, before "data".
  Bytes chunky(mono.begin(), mono.begin() + 12);
  Text(chunky, "LIST");
  U32(chunky, 4);
  Text(chunky, "INFO");
  chunky.insert(chunky.end(), mono.begin() + 12, mono.begin() + 36);
  Text(chunky, "JUNK");
  U32(chunky, 3);
  Text(chunky, "abc");
  chunky.push_back(0);
  chunky.insert(chunky.end(), mono.begin() + 36, mono.end());
  Put("wav", "valid-chunks.wav", chunky);

  Put("wav", "cut-in-data.wav", Bytes(mono.begin(), mono.begin() + 60));
  Put("wav", "cut-in-fmt.wav", Bytes(mono.begin(), mono.begin() + 30));
  Bytes floats = mono;
  floats[20] = 3;
  Put("wav", "float-format.wav", floats);
  Bytes huge = mono;
  for (int i = 0; i < 4; ++i) huge[16 + i] = 0xFF;  // "fmt " size
  Put("wav", "chunk-size-forged.wav", huge);
}

// Tunes from the tune compiler, an older header, and damaged ones.
void Tunes() {
  auto compile = [](const char* text) {
    nm2c::Tune tune;
    std::string error;
    if (!nm2c::Compile(text, tune, error)) {
      std::fprintf(stderr, "tune seed: %s\n", error.c_str());
      gOk = false;
    }
    return nm2c::Encode(tune);
  };
  const Bytes all = compile(
      "loop 2.5\npulse1 d25 v12 g1 C4:3 E4:3 G4:3 -:3\npulse2 d12 v8 E4:6 G4:6\ntriangle v15 C2:12\n"
      "noise [ v15 f3 long n100:2 v6 short n140:1 ]4\n");
  Put("nm2", "valid-four-channels.nm2", all);
  Put("nm2", "valid-once.nm2", compile("loop off\npulse1 A4:3\n"));
  Put("nm2", "valid-version-1.0.nm2", compile("version 1.0\ntriangle A2:2 E3:2\n"));
  Put("nm2", "cut-in-rows.nm2", Bytes(all.begin(), all.begin() + 29 + 16 * 3 + 5));
  Put("nm2", "cut-in-header.nm2", Bytes(all.begin(), all.begin() + 22));
  Bytes rows = all;
  for (int i = 0; i < 4; ++i) rows[20 + i] = i == 3 ? 0x7F : 0xFF;  // data bytes
  Put("nm2", "rows-forged.nm2", rows);
  Bytes noRowSize = all;
  for (int i = 0; i < 4; ++i) noRowSize[16 + i] = 0;
  Put("nm2", "bytes-per-row-zero.nm2", noRowSize);
  Bytes loopForged = all;
  const uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
  for (int i = 0; i < 4; ++i) loopForged[25 + i] = nan[i];
  Put("nm2", "loop-point-not-a-number.nm2", loopForged);
}

// Play strings: every word of the language, the clamps, and no notes at all.
void PlayStrings() {
  PutText("playstring", "valid-a440.txt", "T120 O4 A");
  PutText("playstring", "valid-melody.txt", "T150 L8 O4 C D E F G4 P75 A B > C2 < R4 B. A# Ab <<G");
  PutText("playstring", "valid-clamps.txt", "<<<<<<C O9 B O99999999999999999999 D P250 E P0 F");
  PutText("playstring", "valid-idle.txt", "1R");
  PutText("playstring", "valid-tiny-notes.txt", "T999999999 999999999 C D E");
  PutText("playstring", "zero-tempo-and-length.txt", "T0 0 O");
  PutText("playstring", "lower-case-only.txt", "c d e f g a b r");
  PutText("playstring", "empty.txt", "");
}

// Damage rule texts: every operation and field, letter case, extra tokens,
// results that are no number or past the integer, and texts that make no
// rule.
void DamageRules() {
  PutText("damage_rules", "valid-scale.txt", "Scale Damage 0.5");
  PutText("damage_rules", "valid-every-operation.txt",
          "Set Damage 5\nAdd Knockback 16\nScale Falloff 0.25\nPower Damage 2\nSet CanBounce 0\n"
          "Add CanBounce 1\nSet Speed 4\nDouble Damage 2");
  PutText("damage_rules", "valid-letter-case.txt", "set damage 5\nSCALE KNOCKBACK 2\nsEt cAnBoUnCe 0.00005");
  PutText("damage_rules", "valid-extra-tokens.txt", "Scale Damage 2 extra tokens here");
  PutText("damage_rules", "valid-no-number.txt",
          "Power Damage 0.5\nPower Damage 40\nScale Knockback inf\nSet Falloff nan\nPower Knockback 0.5");
  PutText("damage_rules", "valid-past-the-integer.txt", "Scale Damage 1000000000\nAdd Damage -3000000000");
  PutText("damage_rules", "valid-quoted-and-symbols.txt", "\"Set\" 'Damage' 5\n& Damage 1e39 ;\n-.5 -.5 -.5");
  PutText("damage_rules", "two-tokens.txt", "Scale Damage");
  PutText("damage_rules", "empty.txt", "");
}

// Dialog texts: every value type and format, times, glyph and control
// references, unmatched and odd brackets, hostile formats, and an image
// escape whose ids hold bracket bytes.
void DialogMarkup() {
  PutText("dialog_markup", "valid-coins.txt", "You have [Coins:%03d] coins. Press {Menus:Accept}.");
  PutText("dialog_markup", "valid-every-form.txt",
          "[a] [b:roman] [c:time] [d:%.2f] [e:loc] [f:%+5x] [g] [h] [i:%e] {img:Icons:Heart} {img:Icons} {Pad:Jump}");
  PutText("dialog_markup", "nesting-and-unmatched.txt", "[a[b]] ]x[ {a{b}} [open {open");
  PutText("dialog_markup", "hostile-formats.txt",
          "[a:%s] [a:%n] [a:%d%d] [a:%*d] [a:%1$d] [a:%ld] [a:%99999d] [c:%.99999f] [a:%] [a:%%] [a:%lf] [c:%#+#5x] [e:%#0-#g]");
  PutText("dialog_markup", "inserted-brackets.txt", "[[loc] [{x:loc] [{img:a:b}:loc]");
  PutText("dialog_markup", "escape-with-brackets.txt",
          std::string("\x7f[x]{y}\0\0\0\0\0\0[Coins]", 20) + std::string("[tail\x7f", 6));
  PutText("dialog_markup", "image-inside-brackets.txt",
          std::string("{a:\x7f[x]{y}\0\0\0\0\0\0} [\x7f]]]]]]]]]]]]:%d] {b:c}", 42));
  PutText("dialog_markup", "empty.txt", "");
}

// ---------------------------------------------------------------------------

void Recordings() {
  NInputRecorder recorder;
  recorder.fixedStep = 1.0f / 60;
  const int32_t kEvents[][3] = {{1, 3, 0x3F800000}, {0, 4, 0x3F000000}, {1, 13, 0}, {0, 30, 0}};
  for (const auto& e : kEvents) recorder.events.push(RecEvent{e[0], uint32_t(e[2]), e[1]});
  Bytes current;
  recorder.WriteRecording(current);
  Put("nir", "valid-current.nir", current);

  // Version 1.0 has no fixed step: the count follows the versions.
  Bytes older = {'.', 'n', 'i', 'r'};
  U16(older, 1);
  U16(older, 0);
  U32(older, 1);
  U32(older, 0);
  U32(older, 5);
  U32(older, 0x3F800000u);
  Put("nir", "valid-version-1.0.nir", older);

  Put("nir", "cut-in-events.nir", Bytes(current.begin(), current.end() - 7));
  Bytes forged = current;
  for (int i = 0; i < 4; ++i) forged[12 + size_t(i)] = 0x7F;  // event count
  Put("nir", "count-forged.nir", forged);
  Bytes magic = current;
  magic[3] = 's';
  Put("nir", "bad-magic.nir", magic);
}

}  // namespace

// ---------------------------------------------------------------------------

// Map and side-file sources through the map compiler.
Bytes Compiled(const std::string& source, const mapc::Version* version = nullptr) {
  Bytes out;
  std::string error;
  if (!mapc::Compile(source, "seed", out, error, version)) {
    std::fprintf(stderr, "cannot compile a seed: %s\n", error.c_str());
    gOk = false;
  }
  return out;
}

void Maps() {
  // Short rooms keep the seeds small; the reader centres them.
  const std::string small =
      "map 5.0\nsize 4 3 3\ntile # static 1 0 palette 0 sub 2\ntile ~ animated 0 sub none\ntile C custom 0\n"
      "tile x raw 255 7 1\n"
      "room 0 0\ninstance 7 text \"Bat\" \"Bat.ndd\" \"x\" numbers 1 2 extra 1 2 3 4 5 6 7 8\n"
      "edge top kind 1 room 0 -1 map \"Other\" entry \"Door\" alt 2 3 flagged\nedge right room 1 0\n"
      "layer 1\n#~C#\n#..x\n####\nlayer 0\n....\n.##.\n....\n"
      "room 1 0\nlayer 2\n#..#\n....\n#..#\n"
      "room 0 0\ninstance 8\n"
      "region 0 0 2 1 color 203040 metadata <BGMusic Name=\"Cave\"/><Underwater Toxic=\"true\"/>\n"
      "remap 0 5\nremap 3 -1\n";
  const int versions[][2] = {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}, {5, 0}};
  for (const auto& v : versions) {
    const mapc::Version version{v[0], v[1]};
    Put("map", "valid-small-" + std::to_string(v[0]) + "." + std::to_string(v[1]) + ".map", Compiled(small, &version));
  }
  std::string full = "map 5.0\ntile # static 1 0\ntile H static 3 0 sub 1\nroom 0 0\nlayer 1\n";
  for (int y = 0; y < 26; ++y) full += y < 22 ? "#......................HH......#\n" : "################################\n";
  full += "room 1 0\nregion 0 0 2 1\n";
  Put("map", "valid-full-rooms.map", Compiled(full));

  const Bytes base = Compiled(small);
  Put("map", "cut-in-a-room.map", Bytes(base.begin(), base.begin() + 60));
  Bytes layers = base;
  layers[10] = 4;
  Put("map", "four-layers.map", layers);
  Bytes rooms = base;
  rooms[30] = 0xFF;
  rooms[31] = 0xFF;
  rooms[32] = 0xFF;
  rooms[33] = 0x7F;
  Put("map", "room-count-past-end.map", rooms);
  Bytes major = base;
  major[0] = 6;
  Put("map", "unknown-major.map", major);
}

// The shipped maps and palette side files, compiled from data/maps/Maps as the
// data build compiles them: real content as seeds next to the small ones.
void CampaignMaps() {
  const std::string folder = std::string(TROV_SOURCE_DIR) + "/data/maps/Maps";
  struct Kind {
    const char* suffix;
    const char* target;
  };
  const Kind kKinds[] = {{".map.txt", "map"},
                         {".col.txt", "tile_collision"},
                         {".anim.txt", "tile_animations"},
                         {".cust.txt", "tile_customs"}};
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    for (const Kind& kind : kKinds) {
      const size_t n = std::strlen(kind.suffix);
      if (name.size() <= n || name.compare(name.size() - n, n, kind.suffix) != 0) continue;
      FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
      std::string text;
      char chunk[4096];
      size_t got;
      while (f && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
      if (f) std::fclose(f);
      // "Sample.map.txt" becomes "valid-data-Sample.map".
      Put(kind.target, "valid-data-" + name.substr(0, name.size() - 4), Compiled(text));
    }
  }
}

void SideFiles() {
  Put("tile_collision", "valid-sheet.col",
      Compiled("collision 1.0\nsize 4 3\ntype # Solid\ntype H Ladder\ntype w HintWall\ngrid\n#H.\n.w#\n#..\nH.#\n"));
  Put("tile_collision", "valid-empty.col", Compiled("collision 1.0\nsize 0 8\n"));
  const Bytes sheet = Compiled("collision 1.0\nsize 4 4\ntype # Solid\ngrid\n####\n####\n####\n####\n");
  Put("tile_collision", "valid-short-table.col", Bytes(sheet.begin(), sheet.begin() + 15));
  Bytes negative = sheet;
  negative[5] = 0x80;
  Put("tile_collision", "negative-stride.col", negative);
  Bytes huge = sheet;
  huge[9] = 0x7F;
  Put("tile_collision", "huge-columns.col", huge);

  const Bytes animations = Compiled(
      "animations 1.0\nanimation Water duration 0.5 random frames 4 0 4 1 4 2\nanimation \"No Frames\" duration 1\n"
      "animation Phase duration 0.125 phase 2 frames 0 0\n");
  Put("tile_animations", "valid-three.anim", animations);
  Put("tile_animations", "valid-none.anim", Compiled("animations 1.0\n"));
  Put("tile_animations", "cut-in-frames.anim", Bytes(animations.begin(), animations.begin() + 30));

  const Bytes customs = Compiled(
      "customs 1.0\ncustom Spikes definition <Replace Visual=\"1\" Collision=\"0\"/>\n"
      "state Down 0 2\nstate Up 1 2 definition <Sound Name=\"up\"/>\n"
      "custom Ladder definition <NoClimb/>\nstate A 3 0\nstate B 3 1\ncustom Bare\n");
  Put("tile_customs", "valid-three.cust", customs);
  Put("tile_customs", "valid-none.cust", Compiled("customs 1.0\n"));
  Put("tile_customs", "cut-in-a-definition.cust", Bytes(customs.begin(), customs.begin() + 25));
}

namespace {
// ---------------------------------------------------------------------------
// The host tools' sources: the project's own from data/, a few small ones
// and the kinds of mistake each tool refuses.

// A file of the checkout, by its path from the checkout's top.
std::string SourceText(const std::string& relative) {
  const Bytes bytes = ReadAll(std::string(TROV_SOURCE_DIR) + "/" + relative);
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", relative.c_str());
    gOk = false;
  }
  return std::string(bytes.begin(), bytes.end());
}

// A file of the checkout as "valid-data-<file name>", or "data-<file name>"
// when the tool is not expected to accept it on its own.
void PutSource(const std::string& target, const std::string& relative, bool valid = true) {
  const size_t slash = relative.find_last_of('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  PutText(target, (valid ? "valid-data-" : "data-") + name, SourceText(relative));
}

// data/<relative>, as PutSource puts it.
void PutData(const std::string& target, const std::string& relative, bool valid = true) {
  PutSource(target, "data/" + relative, valid);
}

void MapSources() {
  for (const char* name : {"Sample.map.txt", "Annex.map.txt", "SampleTiles.col.txt", "SampleTiles.anim.txt",
                           "SampleTiles.cust.txt", "SampleSky.col.txt"})
    PutData("mapc", std::string("maps/Maps/") + name);
  PutText("mapc", "valid-small-rooms.txt",
          "map 4.4\nsize 4 3 2\ntile # static 1 0 palette 2 sub 3\ntile ~ animated 0 sub none\ntile x raw -1 7 9\n"
          "# a comment\nroom 0 0\ninstance 7 text \"Bat \\\"x\\\"\" \"Bat.ndd\" \"\" numbers -1 2 extra 1 2 3 4 5 6 7 8\n"
          "edge top kind 1 room 0 -1 map \"Other\" entry Door alt 2 3 flagged\nlayer 1\n#~x#\n#..#\n####\n"
          "room 0 0\nlayer 0\n....\n.##.\n....\nregion 0 0 2 1 color 203040AA metadata <Music Name=\"Cave\"/>\n"
          "remap 0 5\n");
  PutText("mapc", "valid-older-map.txt", "map 2.0\nroom -3 2147483647\nregion 1 1 -1 0\n");
  PutText("mapc", "valid-collision-names.txt",
          "collision 1.0\nsize 3 2\ntype # Solid\ntype H Ladder\ntype 9 200\ngrid\n#H\n.9\nH#\n");
  PutText("mapc", "valid-animations.txt",
          "animations 1.0\nanimation \"Slow water\" duration 1.5 phase 3 frames 4 0 4 1\nanimation Still duration 0\n");
  PutText("mapc", "valid-customs.txt",
          "customs 1.0\ncustom Door definition <Replace Visual=\"1\"/>\nstate Shut 0 2\nstate Open 1 2 definition "
          "<Sound Name=\"creak\"/>\ncustom Bare\n");
  PutText("mapc", "grid-cut-short.txt", "map 5.0\nsize 3 3\nroom 0 0\nlayer 0\n...\n...\n");
  PutText("mapc", "unnamed-tile.txt", "map 5.0\nsize 2 1\nroom 0 0\nlayer 0\n.?\n");
  PutText("mapc", "quote-left-open.txt", "map 5.0\nroom 0 0\ninstance 1 text \"open");
  PutText("mapc", "unknown-kind.txt", "palette 1.0\n");
  PutText("mapc", "version-out-of-range.txt", "map 6.0\n");
  PutText("mapc", "state-before-custom.txt", "customs 1.0\nstate A 0 0\n");
  PutText("mapc", "empty.txt", "");
  PutText("mapc", "animation-running-backwards.txt", "animations 1.0\nanimation A duration -1 frames 0 0\n");
  PutText("mapc", "frame-left-of-the-sheet.txt", "animations 1.0\nanimation A duration 1 frames -1 0\n");
  PutText("mapc", "definition-left-open.txt", "customs 1.0\ncustom Door definition <Replace Visual=\"1\">\n");
  std::string deep;
  for (int i = 0; i < 300; ++i) deep = "<a>" + deep + "</a>";
  PutText("mapc", "definition-nested-too-deep.txt", "customs 1.0\ncustom A\nstate s 0 0 definition " + deep + "\n");
}

void TuneSources() {
  for (const char* name : {"Tunes/bass.nm2.txt", "Tunes/drums.nm2.txt", "Tunes/scale.nm2.txt", "sickle.nm2.txt"})
    PutData("nm2c", std::string("tunes/") + name);
  PutText("nm2c", "valid-every-word.txt",
          "# all of it\nversion 1.1\nloop 2.5\nrows 40\npulse1 l3 v12 d25 f1 g1 C4 D#4:2 Eb4:6 -:3 n100:2\n"
          "pulse2 d12 d75 [ E4 G4 ]3\ntriangle C-1:2 G9\nnoise long n3:2 short n255 [ v15 [ n1 ]2 ]2\n");
  PutText("nm2c", "valid-once.txt", "loop off\nnoise n200:12\n");
  PutText("nm2c", "loop-past-the-end.txt", "loop 99\npulse1 C4:2\n");
  PutText("nm2c", "bracket-left-open.txt", "pulse1 [ C4 D4\n");
  PutText("nm2c", "no-rows.txt", "version 2.0\n");
  PutText("nm2c", "note-out-of-range.txt", "triangle H4 C10\n");
  PutText("nm2c", "repeat-too-deep.txt", "pulse1 [ [ [ C4 ]1000 ]1000 ]1000\n");
}

void SoundSources() {
  for (const char* name : {"Chime.wav.txt", "Pickup.wav.txt", "Talky.wav.txt", "Throw.wav.txt"})
    PutData("sfxgen", std::string("sounds/Sounds/") + name);
  PutText("sfxgen", "valid-every-key.txt",
          "# short, so that it is drawn every run\nchannels 2\nlength 0.004\n"
          "sine 440 start 0 length 0.003 volume 0.5 pan -1 to 880 attack 0.001 decay 0.001 sustain 0.5 release 0.001\n"
          "square 1000 duty 0.25 pan 1\ntriangle 300\nsaw 20000 to 10\nnoise 0 seed 4294967295 volume 1\n");
  PutText("sfxgen", "valid-open-ended.txt", "length 0.002\nnoise 8000\n");
  PutText("sfxgen", "no-length.txt", "sine 440\n");
  PutText("sfxgen", "unknown-wave.txt", "length 1\nbuzz 440\n");
  PutText("sfxgen", "value-out-of-range.txt", "length 1\nsine 440 pan 2\n");
  PutText("sfxgen", "three-channels.txt", "channels 3\n");
  PutText("sfxgen", "an-hour-in-three-lines.txt", "channels 2\nlength 3600\nsine 440\n");
  PutText("sfxgen", "voice-past-the-end.txt", "sine 440 start 20 length 20\n");
  PutText("sfxgen", "no-voice.txt", "channels 2\nlength 1\n");
  PutText("sfxgen", "empty.txt", "");
}

void FontSources() {
  PutData("fontbake", "fonts/Font_Tahoma_8_256.uv.txt");
  PutText("fontbake", "valid-small.txt",
          "; two glyphs and a space\nheight 3\nsheet 16 8\nspace 32 2\nglyph A 1 0\n.#.\n###\n#.#\n"
          "glyph U+00E9\n#\n.\n#\nglyph \xE2\x82\xAC 0 2\n##\n#.\n##\n");
  PutText("fontbake", "sheet-too-small.txt", "height 2\nsheet 4 4\nglyph A\n###\n###\nglyph B\n###\n###\n");
  PutText("fontbake", "repeated-code.txt", "height 1\nsheet 8 8\nglyph A\n#\nglyph A\n#\n");
  PutText("fontbake", "row-of-another-width.txt", "height 2\nsheet 8 8\nglyph A\n##\n#\n");
  PutText("fontbake", "code-past-ffff.txt", "height 1\nsheet 8 8\nglyph U+10000\n#\n");
  PutText("fontbake", "glyph-cut-short.txt", "height 3\nsheet 8 8\nglyph A\n#\n");
  PutText("fontbake", "empty.txt", "");
}

void MeshSources() {
  for (const char* name : {"Screen.m3d.txt", "Monitor3.m3d.txt", "hbr.m3d.txt"}) PutData("crtmesh", std::string("meshes/") + name);
  PutText("crtmesh", "valid-small-screen.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=4\nColumns=2\nRows=1\n");
  PutText("crtmesh", "valid-logo.txt",
          "[Logo]\nScale=0.5\nDepth=0.1\nCentreX=1\nCentreY=-1\nPiece1=0 0 1 0 1 1 0 1\nPiece2=0 0 2 0 1 1 1 1\n");
  PutText("crtmesh", "radius-short-of-the-corners.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=2\nColumns=2\nRows=2\n");
  PutText("crtmesh", "too-many-vertices.txt", "[Screen]\nWidth=4\nHeight=3\nRadius=9\nColumns=256\nRows=256\n");
  PutText("crtmesh", "bevel-wider-than-bezel.txt",
          "[Housing]\nWidth=4\nHeight=3\nBevelWidth=1\nBevelDepth=0.1\nBezel=0.5\nDepth=2\n");
  PutText("crtmesh", "two-sections.txt", "[Screen]\nWidth=1\n[Logo]\nScale=1\n");
  PutText("crtmesh", "piece-of-seven-numbers.txt", "[Logo]\nScale=1\nDepth=1\nPiece1=0 0 1 0 1 1 0\n");
  PutText("crtmesh", "width-not-a-number.txt", "[Screen]\nWidth=nan\nHeight=3\nRadius=4\nColumns=2\nRows=1\n");
}

void CookSources() {
  for (const char* name : {"definitions/Entities/Crate.ndd.xml", "definitions/Logo.ndd.xml"})
    PutData("nddcook_xml", name);
  PutSource("nddcook_xml", "tests/engine/gameplay/fixtures/Dialogs/TestDialog.ndd.xml");
  // Its include names a file outside the fuzzers' data folder.
  PutData("nddcook_xml", "maps/VS_EntInst_0000010b.ndd.xml", false);
  // The fuzz entry's data folder holds Base.ndd.xml (which includes
  // Inner.xml), Loop.xml (which includes itself) and Broken.xml.
  PutText("nddcook_xml", "valid-include-override.ndd.xml",
          "<?xml version=\"1.0\"?>\n<Include File=\"./Base.ndd.xml\"/>\n<Name Value=\"Mine\"/>\n<Extra/>\n");
  PutText("nddcook_xml", "valid-include-twice.ndd.xml",
          "<Include File=\"Inner.xml\"/><Include File=\".\\\\Inner.xml\"/>");
  PutText("nddcook_xml", "include-loop.ndd.xml", "<Include File=\"Loop.xml\"/>");
  PutText("nddcook_xml", "include-itself.ndd.xml", "<A/><Include File=\"Source.ndd.xml\"/>");
  PutText("nddcook_xml", "include-broken.ndd.xml", "<Include File=\"Broken.xml\"/>");
  PutText("nddcook_xml", "include-outside.ndd.xml", "<Include File=\"../Base.ndd.xml\"/>");
  PutText("nddcook_xml", "include-absolute.ndd.xml", "<Include File=\"/etc/hostname\"/>");
  PutText("nddcook_xml", "include-without-file.ndd.xml", "<Include/>");
  PutText("nddcook_xml", "not-well-formed.ndd.xml", "<A><B></A>");

  for (const char* name : {"effects/Effects/Sprite_SpriteTech_P0_State.ini", "effects/cameffects_CameraEffects_P0_State.ini"})
    PutData("nddcook_ini", name);
  // Its one section is empty, and the cooker refuses a source without entries.
  PutData("nddcook_ini", "strings/Language List.ini", false);
  PutText("nddcook_ini", "valid-odd-lines.ini",
          "Loose=1\n[Section]\n=no name\nno separator\n[]\n[Open\nKey=\n; comment\n# comment\n[A]\r\nB = two words \r\n");
}

// "ControlBindings.bnd" as the game saves it with its defaults, and damaged.
void ControlBindings() {
  const std::string scratch = gRoot + "/.bindings-scratch.bnd";
  NControlConfig* previousConfig = NControlConfig::Instance;
  NCore* previousCore = NCore::Instance;
  NControlConfig config;
  NControlConfig::Instance = &config;
  // Kept for the process: the engine objects it registers live as long.
  static VorlikGame* game = new VorlikGame;
  NCore::Instance = game;
  NAppServices::CreateEngineControls = [] { NEngineControls::CreateControls(*NControlConfig::GetInstance()); };
  NAppServices::SetUpEngineControlBindings = [] {
    NEngineControls::SetUpDefaultControlBindings(*NControlConfig::GetInstance());
  };
  game->CreateControls();
  game->SetUpDefaultControlBindings();
  if (!config.SaveControlFile(scratch.c_str())) gOk = false;
  const Bytes defaults = ReadAll(scratch);
  Put("control_bindings", "valid-defaults.bnd", defaults);

  // One group, one control with a key and an axis half, and a control no
  // one has, its name padded after its zero.
  auto small = [](uint32_t direction) {
    Bytes b = {'x', 'b', 'n', 'd', 3, 0, 0, 0, 'v', 'e', 'l', 'm'};
    U32(b, 1);
    U32(b, 9);
    b.insert(b.end(), {'G', 'a', 'm', 'e', 'p', 'l', 'a', 'y', 0});
    U32(b, 2);
    U32(b, 5);
    b.insert(b.end(), {'J', 'u', 'm', 'p', 0});
    U32(b, 2);
    U32(b, 1);   // a button
    U32(b, 1);   // on the keyboard
    U32(b, 44);  // space
    U32(b, 2);   // an axis half
    U32(b, 3);
    U32(b, direction);
    U32(b, 6);
    b.insert(b.end(), {'F', 'l', 'y', 0, 'x', 'x'});
    U32(b, 1);
    U32(b, 1);
    U32(b, 1);
    U32(b, 4);
    return b;
  };
  Put("control_bindings", "valid-small.bnd", small(0x3F800000u));
  Put("control_bindings", "axis-without-a-direction.bnd", small(0x7FC00000u));
  Put("control_bindings", "cut-in-a-control.bnd", Bytes(defaults.begin(), defaults.begin() + defaults.size() / 2));
  Bytes counts = small(0xBF800000u);
  counts[12] = 0xFF;
  counts[13] = 0xFF;
  counts[14] = 0xFF;
  counts[15] = 0x7F;
  Put("control_bindings", "group-count-past-end.bnd", counts);
  Bytes old = small(0x3F800000u);
  old[0] = '.';
  Put("control_bindings", "old-format.bnd", old);
  Bytes version = small(0x3F800000u);
  version[4] = 2;
  Put("control_bindings", "other-version.bnd", version);
  Bytes magic = small(0x3F800000u);
  std::memcpy(magic.data(), "abcd", 4);
  Put("control_bindings", "other-magic.bnd", magic);
  Put("control_bindings", "empty.bnd", Bytes());

  ::unlink(scratch.c_str());
  NAppServices::CreateEngineControls = nullptr;
  NAppServices::SetUpEngineControlBindings = nullptr;
  NCore::Instance = previousCore;
  NControlConfig::Instance = previousConfig;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
    return 2;
  }
  gRoot = argv[1];
  ::mkdir(gRoot.c_str(), 0777);
  Packs();
  Definitions();
  Texts();
  Images();
  PNGs();
  Meshes();
  Saves();
  SlotSummaries();
  Waves();
  PlayStrings();
  DamageRules();
  DialogMarkup();
  Tunes();
  Recordings();
  Maps();
  SideFiles();
  CampaignMaps();
  MapSources();
  TuneSources();
  SoundSources();
  FontSources();
  MeshSources();
  CookSources();
  ControlBindings();
  return gOk ? 0 : 1;
}
