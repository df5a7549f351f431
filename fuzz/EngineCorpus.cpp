// The seeds of the fuzz targets that read packs, definition files and the
// texts the engine parses, and meshes.
#include "fuzz/CorpusWriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/NPack.h"
#include "engine/deffile/NDefFile.h"
#include "engine/renderer/NM3D.h"

namespace corpus {

// The valid packs are made by NPackFile itself, which writes to a path, so each goes to a scratch
// file and is read back for Put. The others are laid out by hand, byte by byte.
void Packs() {
  // Lies in the corpus root, outside the target folders, so it is not taken for a seed.
  const std::string scratch = gRoot + "/.pack-scratch.npk";
  struct Entry {
    const char* name;
    const char* data;
  };
  // Matched by index with names below, so a pack added here needs a name at the same place. The
  // sets cover no entries, both kinds of path separator, an entry with no bytes, and two names
  // that differ only in case.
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
    // After the first failure the && skips the remaining calls. The size comes from strlen, so
    // entry data here cannot contain a zero byte.
    for (const Entry& e : packs[i]) ok = ok && pack.AddEntryFromData(e.name, e.data, uint32_t(std::strlen(e.data)));
    ok = ok && pack.Close();
    if (!ok) {
      std::fprintf(stderr, "cannot write pack %s\n", names[i]);
      gOk = false;
    }
    // Read only after Close, so the pack is complete. After a failure a file is still put, but gOk
    // already marks the run as failed.
    Put("pack", names[i], ReadAll(scratch));
  }
  ::unlink(scratch.c_str());

  // The older form: "npk." then offset and size, a 12-byte header.
  Bytes legacy;
  Text(legacy, "npk.");
  // The directory starts at 16, after the 12-byte header and the 4 bytes of "data", and its 256
  // bytes are one record: a 248-byte name field, an offset and a size.
  U32(legacy, 16);
  U32(legacy, 256);
  Text(legacy, "data");
  Bytes record(248, 0);
  std::memcpy(record.data(), "old.txt", 7);
  legacy.insert(legacy.end(), record.begin(), record.end());
  // Offset 12 and size 4 point the record at "data", directly behind the header.
  U32(legacy, 12);
  U32(legacy, 4);
  Put("pack", "valid-legacy-header.npk", legacy);

  // Two records over the same bytes and one inside them: a pack still.
  Bytes shared = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  // This header has 16 bytes, so the eight letters take 16 to 23 and the directory begins at 24
  // with three records of 256 bytes.
  U32(shared, 16 + 8);
  U32(shared, 256 * 3);
  Text(shared, "ABCDEFGH");
  // Offset and size of each record. The tail starts at 20, four bytes into the letters, and so
  // reads "EFGH".
  const std::pair<const char*, std::pair<uint32_t, uint32_t>> sharing[] = {
      {"whole", {16, 8}}, {"again", {16, 8}}, {"tail", {20, 4}}};
  for (const auto& [name, where] : sharing) {
    Bytes r(248, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    shared.insert(shared.end(), r.begin(), r.end());
    U32(shared, where.first);
    U32(shared, where.second);
  }
  Put("pack", "valid-shared-bytes.npk", shared);

  // No magic at all: the game reads it as an empty pack of the older form,
  // a tool refuses it.
  Put("pack", "unknown-magic-zeros.npk", Bytes(64, 0));

  // A directory that claims more records than the file holds.
  Bytes forged = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  // The directory offset 16 is also the end of this file, while the size claims 256,000 bytes.
  U32(forged, 16);
  U32(forged, 256 * 1000);
  Put("pack", "directory-past-end.npk", forged);
}

// Builds one small tree and stores it both cooked and as XML text, so the binary and text readers
// get seeds with the same content.
void Definitions() {
  NDefFile def;
  def.Root.Name = NHashedString("Entity");
  def.Root.SetKeyValue(NHashedString("Name"), "Hero");
  def.Root.SetKeyValue(NHashedString("Speed"), 2.5f);
  def.Root.SetKeyValue(NHashedString("Lives"), 3);
  // A reference into the tree, so what is set on sprite below becomes part of def.
  NDefFileNode& sprite = def.Root.GetChildForOutput(NHashedString("Sprite"));
  sprite.SetKeyValue(NHashedString("File"), "hero.dds");
  sprite.SetKeyValue(NHashedString("Flip"), true);
  NDefFileNode frame;
  frame.Name = NHashedString("Frame");
  frame.SetKeyValue(NHashedString("Time"), 0.1f);
  // Added twice on purpose: siblings with the same name must both survive.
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
  // The file stops right after this length, at 12 bytes, so no byte of the claimed name is
  // present.
  U32(forged, 0xFFFFFFFFu);
  Put("ndd", "name-length-forged.ndd", forged);
  // Eight bytes, the same length as the header spelled out above, with no root record behind them.
  Put("ndd", "header-only.ndd", Bytes(e.bytes().begin(), e.bytes().begin() + 8));

  NString xml;
  def.OutputXMLText(xml, 0);
  PutText("xml", "valid-entity-written.xml", xml.text);
  NString compact;
  def.OutputXMLText(compact, 1 | 4);
  PutText("xml", "valid-entity-compact.xml", compact.text);
}

void Texts() {
  // Mixes both comment signs, spaces around the equals sign, both line endings and trailing spaces
  // after a value.
  PutText("ini", "valid-settings.ini",
          "; settings\n[Video]\nWidth = 1280\nHeight=720\r\nFullscreen=0\n\n[Audio]\nVolume=0.8\n# comment\n"
          "Name = Two words  \n");
  // In turn: a key before any section, a value without a name, a line without a separator, an
  // empty section name, an unclosed bracket and a key without a value.
  PutText("ini", "valid-before-section.ini", "Loose=1\n[Section]\n=no name\nno separator\n[]\n[Open\nKey=\n");
  // The key line comes to 90 + 1 + 400 = 491 characters, and the last line is 700 characters with
  // no separator at all.
  std::string longLines = "[" + std::string(100, 's') + "]\n" + std::string(90, 'n') + "=" + std::string(400, 'v') +
                          "\n" + std::string(700, 'x') + "\n";
  PutText("ini", "valid-long-lines.ini", longLines);
  Bytes nul;
  Text(nul, "[A]\nKey=va");
  // Pushed singly because Text measures with strlen and would stop at a zero inside its string.
  nul.push_back(0);
  Text(nul, "lue\n[B]\rK2=2");
  Put("ini", "embedded-zero.ini", nul);

  PutText("xml", "valid-document.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a comment -->\n<Entity name=\"Hero\" speed='2.5'>\n"
          "  <Sprite file=\"hero.dds\" flip=\"true\"/>\n  <Text>Tom &amp; Jerry &lt;3 &quot;x&quot; &apos;y&apos;"
          "</Text>\n  <Empty></Empty>\n</Entity>\n<Second/>\n");
  PutText("xml", "unclosed.xml", "<A><B x=\"1\"><C>text");
  std::string deepXml;
  // 300 nested elements, none of them closed, to test how the reader handles depth and not size.
  for (int i = 0; i < 300; ++i) deepXml += "<a>";
  PutText("xml", "deep.xml", deepXml);
  // The entity value and the processing instruction both contain a ">" that does not end them. The
  // last character reference is above 0xFFFF and takes four bytes in UTF-8.
  PutText("xml", "valid-comments-and-cdata.xml",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE m [ <!ENTITY e \"a>b\"> ]>\n<m>\n"
          "<!-- <t type=\"old\"/> by <name@host> -->\n<t type=\"new\"><![CDATA[ <b/> & ]]></t>\n"
          "<?pi x > y ?>\n<n v=\"&#10;&#x41;&#233;\">&#x1F600;</n>\n</m>\n");
  PutText("xml", "unterminated-comment.xml", "<a/><!-- <b/>");
  // The section is never closed: "]]" is followed by "<" and not by ">", so the end tag still
  // counts as its text.
  PutText("xml", "unterminated-cdata.xml", "<a><![CDATA[ <b/> ]]</a>");
  PutText("xml", "broken-attributes.xml", "<A x=\"1 y='2\" z=\n<B =\"3\"/></A><!-- open comment");

  // Opens with the three bytes of the UTF-8 byte order mark, which come before the XML
  // declaration.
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
  // Two chunks of 5 and 6 bytes join to "hello world". The coding name has a capital, the second
  // size carries an extension, and a trailer follows the zero chunk.
  PutText("http", "valid-chunked.txt",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nX-A: 1\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n"
          "0\r\nTrailer: x\r\n\r\n");
  PutText("http", "valid-until-close.txt", "HTTP/1.0 200 OK\r\nServer: test\r\n\r\nbody until the close");
  // The length does not fit in 32 bits, and only three bytes of body follow.
  PutText("http", "length-beyond-data.txt", "HTTP/1.1 206 Partial\r\nContent-Length: 99999999999\r\n\r\nabc");
  PutText("http", "valid-not-found.txt", "HTTP/1.1 404 Not Found\r\ncontent-length: 10\r\n\r\n<missing/>");
  PutText("http", "negative-length.txt", "HTTP/1.1 404 Not Found\r\ncontent-length: -3\r\n\r\n");
  // Range ends are inclusive, so 8-15 is eight bytes, in agreement with Content-Length and the
  // body.
  PutText("http", "valid-resumed-range.txt",
          "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 8-15/16\r\nContent-Length: 8\r\n\r\n89abcdef");
  // The body ends at the zero chunk, so the start of a second response must not be added to
  // "kept".
  PutText("http", "valid-chunked-then-more.txt",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n");
  PutText("http", "valid-no-content.txt", "HTTP/1.1 204 No Content\r\nServer: x\r\n\r\n");
  PutText("http", "length-cut-short.txt", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
  PutText("http", "chunks-cut-short.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n4\r\nmo");
  PutText("http", "unknown-coding.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n");
  PutText("http", "bad-chunk-size.txt", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n");
  // More hex digits than the 16 that fit in 64 bits, so adding up the size without a limit would
  // wrap.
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
  // 1e308 fits in a double but is beyond the range of a float, and the second argument is not a
  // number at all.
  PutText("console", "game-glitch.txt", "glitch 1e308 -nan");
  PutText("console", "game-daily.txt", "daily check");
}

// One quad is described once and written three times with different header fields; the damaged
// files are then cut or altered from the first result.
void Meshes() {
  // A quad: positions, normals, texture coordinates and colours.
  NMeshData quad;
  quad.vertexCount = 4;
  quad.AddStream(StreamUsage_Position, std::vector<NVec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  quad.AddStream(StreamUsage_Normal, std::vector<NVec3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  quad.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  NMeshStream colours;
  colours.usage = StreamUsage_Color;
  // Four bytes per vertex, so the 16 bytes below cover the four vertices, as the other streams do.
  colours.elementSize = 4;
  colours.data = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
  quad.streams.push_back(colours);
  // Two triangles that share the edge from vertex 0 to vertex 2.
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
  // The offset is fixed, so a change to what WriteM3D puts before the indices moves the target.
  // The valid indices are 0 to 3.
  badIndex[25] = 9;  // first index past the four vertices
  Put("m3d", "index-past-vertices.m3d", badIndex);
}

}  // namespace corpus
