// Bitmap fonts without a GPU: the glyph mapping reader against byte images,
// the layout rules by measuring and by the quads drawn, the per-frame text
// budget, and inline images through the glyph-set manager with its
// overrides.
#include "engine/present2d/NFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/input/NInputHandler.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NVertBuf.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/MessageBoxSink.h"

namespace {

using present_test::H;

using Bytes = std::vector<uint8_t>;

// Joins byte lists in argument order, so an image can be written field by field in the order the
// reader consumes it. Nothing is padded or aligned: each offset in an image is simply the sum of
// the lengths before it.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Metrics block: line height 12, then 52 bytes the font keeps unread.
Bytes Metrics12() { return Cat({{12, 0, 0, 0}, Bytes(52, 0)}); }

// clang-format off
// Current form: two glyphs, U+263A and 'A', both 16-bit codes.
Bytes CurrentImage() {
  // The header is 4 + 4 + 4 + 56 = 68 bytes and each record is 2 + 7 x 4 = 30, so the whole image
  // is 128 bytes. The damage test below counts on those two sizes and on the glyph count sitting
  // at byte 8. Adding or widening a field here means changing the numbers there.
  return Cat({{'f', 'o', 'n', 't'},  // magic
              {7, 0, 0, 0},          // read and ignored
              {2, 0, 0, 0},          // glyph count
              Metrics12(),
              {0x3A, 0x26,           // code U+263A
               5, 0, 0, 0,           // B = 5
               0, 0, 0x80, 0x3E,     // uMin 0.25
               0, 0, 0, 0x3F,        // vMin 0.5
               0, 0, 0x40, 0x3F,     // uMax 0.75
               0, 0, 0x80, 0x3F,     // vMax 1
               0xFF, 0xFF, 0xFF, 0xFF,  // A = -1
               2, 0, 0, 0},          // C = 2
              {0x41, 0x00, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0, 0, 0,
               1, 0, 0, 0}});
}

// Legacy form: no magic, one-byte codes; 'A' twice, the second wins.
Bytes LegacyImage() {
  // Without the magic and the ignored word the header is 4 + 56 = 60 bytes, and with one-byte
  // codes each record is 29. The reader has to tell the two forms apart by the first four bytes
  // alone, here the count 2 instead of the magic.
  return Cat({{2, 0, 0, 0},  // glyph count
              Metrics12(),
              {0x41, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0,
               0},
              {0x41,  // 'A' again
               4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 1, 0, 0, 0, 1, 0, 0, 0}});
}
// clang-format on

class FontTest : public RecordedRenderer {
 protected:
  // The singletons outlive a single test unless destroyed, so glyph sets, overrides and pads would
  // leak into the next one. They go before the base class takes the recorded renderer down.
  void TearDown() override {
    NGlyphSetMgr::DestroyInstance();
    NInputHandler::DestroyInstance();
    RecordedRenderer::TearDown();
  }

  // A font with line height lh whose letters, digits and space all move the
  // pen 8: a 6-pixel picture and 2 pixels after it (space: no picture).
  std::unique_ptr<NFont> MakeFont(int32_t lh = 16) {
    // The map is filled directly rather than through a loader, so layout tests don't depend on the
    // file reader. With equal advances every expected width is a character count times 8 times the
    // scale.
    auto font = std::make_unique<NFont>();
    // The line height is the first four bytes of the metrics block, the same place the loader puts
    // it, and GetLineHeight reads it back from there.
    std::memcpy(font->metrics, &lh, 4);
    // Codes 33 to 126 are the printable ASCII characters without the space, which gets its own
    // entry below because it has an advance but no picture.
    for (int c = 33; c < 127; ++c)
      font->glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
    font->glyphMap.insert(NFontMapping{0, 0, 0, 0, 0, 0, 8}, uint16_t(' '));
    return font;
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the game object
  // is there for as long as the singletons and the renderer are.
  present_test::ScopedGame<> scoped;
  // Records the message boxes raised during a test. Tests of failing or refused input check that
  // it stayed empty, meaning the failure was reported by return value or counter only.
  trov_test::RecordingMessageBoxSink boxes;
};

}  // namespace

// Loads one image of each form, then loads the current form over the legacy font to show that a
// second load merges into the map instead of replacing it.
TEST_F(FontTest, ReadsBothFormsOfTheGlyphMapping) {
  NFont current;
  // The pointer and the size come from two separate temporaries with equal contents. Both live
  // until the end of the full expression, so the bytes are valid during the load, and the checks
  // after it only pass if the font copied what it needs.
  EXPECT_TRUE(current.LoadMappingFromBytes(CurrentImage().data(), CurrentImage().size(), "current.uv"));
  EXPECT_EQ(current.GetLineHeight(), 12);
  ASSERT_EQ(current.glyphMap.size(), 2u);
  const NFontMapping* smile = current.glyphMap(uint16_t(0x263A));
  ASSERT_NE(smile, nullptr);
  EXPECT_EQ(smile->uMin, 0.25f);
  EXPECT_EQ(smile->vMin, 0.5f);
  EXPECT_EQ(smile->uMax, 0.75f);
  EXPECT_EQ(smile->vMax, 1.0f);
  // These three are stored as 32-bit integers and come back as floats. The bytes FF FF FF FF must
  // give -1, so the reader has to treat them as signed; read as unsigned they would give about
  // 4.29 billion.
  EXPECT_EQ(smile->B, 5.0f);
  EXPECT_EQ(smile->A, -1.0f);
  EXPECT_EQ(smile->C, 2.0f);

  NFont legacy;
  EXPECT_TRUE(legacy.LoadMappingFromBytes(LegacyImage().data(), LegacyImage().size(), "legacy.uv"));
  EXPECT_EQ(legacy.GetLineHeight(), 12);
  // Two records with the same code leave one entry, so the map size can be smaller than the count
  // in the file.
  ASSERT_EQ(legacy.glyphMap.size(), 1u);
  EXPECT_EQ(legacy.glyphMap(uint16_t('A'))->B, 4.0f);  // the later record
  EXPECT_EQ(legacy.glyphMap(uint16_t('A'))->A, 1.0f);

  // Loading again keeps what the new file does not mention.
  EXPECT_TRUE(legacy.LoadMappingFromBytes(CurrentImage().data(), CurrentImage().size(), "current.uv"));
  // The smile is new and 'A' already exists, so one entry becomes two, and the value stored for
  // 'A' goes from 4 to 6.
  EXPECT_EQ(legacy.glyphMap.size(), 2u);
  EXPECT_EQ(legacy.glyphMap(uint16_t('A'))->B, 6.0f);
}

// Cuts the image at every length short of the full one, then forges the glyph count. A short read
// must report failure yet keep the records that were complete.
TEST_F(FontTest, DamagedMappingsReadWhatIsWholeAndNeverPastTheEnd) {
  const Bytes image = CurrentImage();
  // Runs from 0 to 127 bytes. The full 128 is left out because that load succeeds, while every
  // shorter one has to return false.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A copy of exactly cut bytes, so reading one more is an overread.
    Bytes part(image.begin(), image.begin() + long(cut));
    NFont font;
    EXPECT_FALSE(font.LoadMappingFromBytes(part.data(), part.size(), "cut.uv"));
    // 68 is the header and 30 a record. A cut at 97 leaves 29 bytes of the first record and gives
    // no glyph, 98 gives one, and 127 still gives one because the second record lacks its last
    // byte.
    const size_t whole = cut < 68 ? 0 : (cut - 68) / 30;
    EXPECT_EQ(font.glyphMap.size(), whole);
    // The metrics are taken as a whole block or not at all. At a cut of 20 the four line height
    // bytes are already present, but the block is not complete, so the height stays 0.
    EXPECT_EQ(font.GetLineHeight(), cut < 68 ? 0 : 12);
  }

  // The field whole is the expected return value and glyphs the expected map size, for an image
  // whose records are intact and whose count alone is wrong.
  struct Forged {
    const char* what;
    uint8_t count[4];
    bool whole;
    size_t glyphs;
  };
  // The counts are little-endian and signed: the first is 2147483647, the third -2. Too large a
  // count reads the two records that exist and then fails, so it must not be used to size or index
  // anything before the bytes are checked. Zero and negative counts read no record and count as
  // success.
  const Forged kForged[] = {{"count far past the records", {0xFF, 0xFF, 0xFF, 0x7F}, false, 2},
                            {"count one past", {3, 0, 0, 0}, false, 2},
                            {"negative count", {0xFE, 0xFF, 0xFF, 0xFF}, true, 0},
                            {"no glyphs", {0, 0, 0, 0}, true, 0}};
  for (const Forged& f : kForged) {
    SCOPED_TRACE(f.what);
    Bytes forged = image;
    // Bytes 8 to 11 hold the glyph count, after the magic and the ignored word.
    std::memcpy(&forged[8], f.count, 4);
    NFont font;
    EXPECT_EQ(font.LoadMappingFromBytes(forged.data(), forged.size(), "forged.uv"), f.whole);
    EXPECT_EQ(font.glyphMap.size(), f.glyphs);
    EXPECT_EQ(font.GetLineHeight(), 12);  // the metrics are taken either way
  }

  // A font whose mapping failed to load must remain usable: measuring with an empty map gives no
  // width.
  NFont missing;
  EXPECT_FALSE(missing.LoadMapping("No Such Font.uv"));
  EXPECT_TRUE(missing.glyphMap.empty());
  // Starting at -1 shows that measuring really writes its results, since an untouched output would
  // fail the check for 0.
  float w = -1, h = -1;
  missing.MeasureText_Legacy("abc", -1, w, h, 1, 1, 0, 0, 1, false);
  EXPECT_EQ(w, 0.0f);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Each case fixes width, height and stopping point together. Height is the line height times the
// scale for the first line, plus that times the spacing for each further line: with spacing 2, two
// lines of 16 give 16 + 32 = 48.
TEST_F(FontTest, MeasuresByTheLayoutRules) {
  auto font = MakeFont(16);
  struct Case {
    const char* what;
    const char* text;
    // -1 measures up to the terminator. Other values are a limit: 2 stops "abcd" after "ab".
    int32_t length;
    // Wrap and box both 0 mean no wrapping at all. If just one of them is 0, the text is still
    // laid out in a box, one that has no room for a word.
    float scale, wrap, box, spacing;
    float width, height;
    int32_t stop;  // byte offset where measuring stopped
  };
  // Ten seven-letter words: three and their spaces fill a line of 224.
  const char* kTen = "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh iiiiiii jjjjjjj";
  // In the case of 80, three words with their spaces take 24 x 8 = 192 and a fourth would end at
  // 248, past 224. Three lines need 16 + 32 + 32 = 80, a fourth 112, so measuring stops at byte 3
  // x 24 = 72. The eight letters in a box of 100 need 64 of 20 and never fit: empty lines are
  // added up to 6 x 16 = 96. With spacing 0 or below the height would never reach the box, so the
  // layout must end by itself. The b after \xFF is written \x62 because a plain b would be read as
  // another hex digit.
  const Case kCases[] = {
      {"one line", "ab", -1, 1, 0, 0, 1, 16, 16, 2},
      {"twice the scale", "ab", -1, 2, 0, 0, 1, 32, 32, 2},
      {"a line break moves one spaced line down", "a\nbc", -1, 1, 0, 0, 1, 16, 32, 4},
      {"line spacing 2", "a\nb", -1, 1, 0, 0, 2, 8, 48, 3},
      {"tab and carriage return take no room", "a\tb\rc", -1, 1, 0, 0, 1, 24, 16, 5},
      {"a character limit", "abcd", 2, 1, 0, 0, 1, 16, 16, 2},
      {"a byte that starts no character is passed over", "a\xFF\x62", -1, 1, 0, 0, 1, 16, 16, 3},
      {"the word moves whole; the line keeps its space", "ab cd", -1, 1, 36, 100, 1, 24, 32, 5},
      {"three lines fit a box of 80, the fourth stops", kTen, -1, 1, 224, 80, 2, 192, 80, 72},
      {"a wrap width with no box height shows nothing", "ab", -1, 1, 50, 0, 1, 0, 0, 0},
      {"an over-wide word fills the box with empty lines", "abcdefgh", -1, 1, 20, 100, 1, 0, 96, 0},
      {"an over-wide word with line spacing 0 ends", "abcdefgh", -1, 1, 20, 100, 0, 0, 16, 0},
      {"an over-wide word with negative spacing ends", "ab abcdefgh", -1, 1, 20, 100, -1, 24, 0, 3},
      {"a box height with no wrap width holds no word", "ab", -1, 1, 0, 100, 1, 0, 96, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Poisoned with -1 so that cases expecting 0 prove the outputs were written.
    float w = -1, h = -1;
    const char* stop =
        font->MeasureText_Legacy(c.text, c.length, w, h, c.scale, c.scale, c.wrap, c.box, c.spacing, false);
    EXPECT_FLOAT_EQ(w, c.width);
    EXPECT_FLOAT_EQ(h, c.height);
    // The returned pointer points into the text that was passed in, so the difference is a byte
    // offset. It counts bytes passed over as well, which is why the case with the stray byte stops
    // at 3 with two characters measured.
    EXPECT_EQ(stop - c.text, c.stop);
  }
}

// Covers the two ways of using a wrap result: MeasureText only reports where lines start, while
// WrapText returns a new string with the breaks in it.
TEST_F(FontTest, WrappingReportsBreaksAndLeavesTheTextAlone) {
  auto font = MakeFont(16);
  // "abc " is 32 wide; "def" would end at 56, past 40.
  const NString text("abc def ghi");
  // The parameters are built from a string that outlives them, and the same block serves both the
  // measuring and the wrapping call.
  NFontParams p(text, 1);
  p.wrapWidth = 40;
  p.boxHeight = 1000;
  p.lineSpacing = 1;
  // Even with this set, MeasureText must not write into the text; the positions go to the list
  // given as its last argument.
  p.insertBreaks = true;
  NUtilVector<int32_t> breaks;
  float w = 0, h = 0;
  font->MeasureText(p, w, h, &breaks);
  ASSERT_EQ(breaks.size(), 2u);
  // A break is the byte offset of the first character of the new line: 4 is the d and 8 the g. The
  // spaces at 3 and 7 belong to the lines before them.
  EXPECT_EQ(breaks[0], 4);
  EXPECT_EQ(breaks[1], 8);
  EXPECT_EQ(text, "abc def ghi");
  // The space in front of each break is turned into the line feed, so the result is still 11 bytes
  // long and the reported offsets stay true for it.
  EXPECT_EQ(font->WrapText(p), "abc\ndef\nghi");
  // Without a space before it, a break is put in.
  NUtilVector<int32_t> at3;
  at3.push(3);
  // Byte 2 is a c, not a space, so nothing may be overwritten and the line feed is inserted,
  // growing the text from 6 to 7 bytes.
  EXPECT_EQ(NFont::InsertBreaks(NString("abcdef"), at3), "abc\ndef");
}

// WrapLines has no box height and differs from the measuring rules above: a word too wide for a
// line is cut instead of producing empty lines, and the space at a break is dropped from the line.
TEST_F(FontTest, WrappedLinesCutOnlyWordsWiderThanALine) {
  auto font = MakeFont(16);
  struct Case {
    const char* what;
    const char* text;
    // A width of 40 holds five characters at scale 1, so "fg hi" fills a line exactly and "jk"
    // moves on. At scale 2, "abc def" would end at 7 x 16 = 112, past 100. A width of 5 is less
    // than one character, yet each line must take at least one or the cutting would never end. A
    // width of 0 turns wrapping off.
    float scale, width;
    std::vector<std::string> lines;
  };
  // Every character, space included, moves the pen 8 at scale 1.
  const Case kCases[] = {
      {"a text that fits stays one line", "ab cd", 1, 100, {"ab cd"}},
      {"a word crossing the width starts the next line without its space", "abc def ghi", 1, 40,
       {"abc", "def", "ghi"}},
      {"a line exactly as wide as the width stays whole", "abc def", 1, 56, {"abc def"}},
      {"one unit less breaks it", "abc def", 1, 55, {"abc", "def"}},
      {"the scale widens every character", "abc def", 2, 100, {"abc", "def"}},
      {"the text's own line breaks are kept", "ab\n\ncd", 1, 100, {"ab", "", "cd"}},
      {"a word wider than a line is cut where the line fills", "abcdefghij", 1, 40, {"abcde", "fghij"}},
      {"a long word after a short one starts its own line, then is cut", "ab cdefghijkl", 1, 40,
       {"ab", "cdefg", "hijkl"}},
      {"after the cut word, words move whole again", "abcdefg hi jk", 1, 40, {"abcde", "fg hi", "jk"}},
      {"a character wider than the width takes a line of its own", "abc", 1, 5, {"a", "b", "c"}},
      {"no width only splits at the line breaks", "abc def\ngh", 1, 0, {"abc def", "gh"}},
      {"an empty text is one empty line", "", 1, 40, {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const NUtilVector<NString> lines =
        font->WrapLines(NString::ResolveEscapeChars(NString(c.text)), c.scale, c.width);
    std::vector<std::string> got;
    // Copied by length into std::string, so the whole list can be compared at once and is printed
    // readably when a case fails.
    for (const NString& line : lines) got.emplace_back(line.text, size_t(line.length));
    EXPECT_EQ(got, c.lines);
  }
}

// An image is a fixed-size run of bytes inside the text. Wrapping has to step over it as one unit,
// because testing its bytes one by one would find a line feed and a space in it.
TEST_F(FontTest, WrappedLinesKeepInlineImagesWhole) {
  auto font = MakeFont(16);
  // An image whose ids hold a line-break byte and a space byte: neither
  // splits the line nor is taken for a place to break.
  const char kImage[NString::ImageEscapeSize] = {0x7F, 0x0A, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0};
  // Built with an explicit size because the escape contains zero bytes, which would end a C string
  // early. The NString below gets its length for the same reason.
  const std::string image(kImage, sizeof kImage);
  const std::string text = "ab" + image + "cd ef";
  const NUtilVector<NString> lines = font->WrapLines(NString(text.data(), int(text.size())), 1, 40);
  ASSERT_EQ(lines.size(), 2u);
  // "ab" and "cd" take 32 of the 40 and "ef" would end at 56, so the only break is at the real
  // space. The image comes back byte for byte.
  EXPECT_EQ(std::string(lines[0].text, size_t(lines[0].length)), "ab" + image + "cd");
  EXPECT_EQ(std::string(lines[1].text, size_t(lines[1].length)), "ef");
}

// The text of queued strings is copied into a budget of 8192 bytes per frame, terminators
// included.
TEST_F(FontTest, QueuesWithinAFixedBudgetPerFrame) {
  auto font = MakeFont();
  // 8191 characters and the terminator fill the budget exactly, so this is the longest string that
  // can be accepted.
  const std::string big(8191, 'x');
  font->DrawText_Legacy(big.c_str(), int32_t(big.size()), 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1,
                        false);
  EXPECT_EQ(font->charactersUsed, 8192);
  ASSERT_EQ(font->queue.size(), 1u);
  // One more byte in any string is refused, without a box, and the frame
  // goes on.
  font->DrawText_Legacy("y", 1, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  font->DrawText_Legacy("y", 1, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  EXPECT_EQ(font->queue.size(), 1u);
  // Each refused string is counted, and neither changes the queue; with the terminator "y" would
  // need two bytes.
  EXPECT_EQ(font->refusedStrings, 2);
  EXPECT_TRUE(boxes.boxes.empty());

  // The next frame starts empty; a shadowed string is copied once for both.
  font->Tick_CommitUpdate(0, 1);
  // The tick releases the budget and the queue together, even though nothing was rendered. Entries
  // refer to text in that budget, so one must not be emptied without the other.
  EXPECT_EQ(font->charactersUsed, 0);
  EXPECT_TRUE(font->queue.empty());
  font->DrawShadowedText_Legacy(big.c_str(), int32_t(big.size()), 5, 6, 1, 1, NColor8(200, 100, 50, 128),
                                NColor8(), false, 0, 0, 1, 2, 3);
  EXPECT_EQ(font->charactersUsed, 8192);
  ASSERT_EQ(font->queue.size(), 2u);
  // Two copies of this string would need twice the budget, so the shadow and the text have to
  // share one.
  EXPECT_EQ(font->queue[0].text, font->queue[1].text);
  // The shadow is queued first so that the text is drawn over it. It is shifted by the last two
  // arguments: 5 + 2 = 7 and 6 + 3 = 9.
  EXPECT_EQ(font->queue[0].x, 7.0f);
  EXPECT_EQ(font->queue[0].y, 9.0f);
  // The shadow is black but keeps the alpha of the text, so a fading text fades together with its
  // shadow.
  EXPECT_EQ(font->queue[0].colour, NColor8(0, 0, 0, 128));
  EXPECT_EQ(font->queue[1].colour, NColor8(200, 100, 50, 128));

  // A length past the text's end takes the text only; nothing or nothing
  // given queues nothing.
  font->Tick_CommitUpdate(0, 1);
  font->DrawText_Legacy("abc", 100, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  font->DrawText_Legacy("abc", 0, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  font->DrawText_Legacy(nullptr, 5, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  ASSERT_EQ(font->queue.size(), 1u);
  EXPECT_EQ(font->queue[0].length, 3);
  // Only the first call takes budget: three characters and a terminator. A length of 100 must not
  // copy beyond the end of "abc".
  EXPECT_EQ(font->charactersUsed, 4);
}

// Renders two lines and reads the vertex streams back, comparing the second glyph with positions
// worked out by hand.
TEST_F(FontTest, DrawsGlyphQuadsWhereTheLayoutPutsThem) {
  auto font = MakeFont(16);
  font->DrawText_Legacy("a\nb", 3, 10, 20, 1, 1, NColor8(255, 0, 0, 255), NColor8(0, 0, 255, 255), true, 0, 0,
                        1, false);
  gl.clearCalls();
  font->RenderWith(r, nullptr);
  EXPECT_EQ(gl.count("DrawElements"), 1);
  // Each quad takes 6 indices, so 12 indices mean two glyphs; the line feed between them produces
  // none.
  EXPECT_TRUE(gl.has("DrawElements(0x4, 12, 0x1403)"));  // two quads
  // Rendering empties the queue and gives the budget back by itself, without waiting for the next
  // tick.
  EXPECT_TRUE(font->queue.empty());
  EXPECT_EQ(font->charactersUsed, 0);

  // The vertex data is still in the buffer after the draw. Per vertex, stream 0 holds three
  // position floats, stream 2 two modulation coordinates and stream 3 four colour bytes.
  NVertBuf* vb = font->vertexBuffer;
  const float* pos = static_cast<const float*>(vb->lockStream(0, false));
  const float* mod = static_cast<const float*>(vb->lockStream(2, false));
  const uint8_t* colour = static_cast<const uint8_t*>(vb->lockStream(3, false));
  ASSERT_NE(pos, nullptr);
  // The "b": left 10, top 20 + 16, right 16, bottom 52, y stored negated.
  const float expected[12] = {10, -36, 0, 16, -36, 0, 10, -52, 0, 16, -52, 0};
  // A quad has four vertices of three floats, so index 12 starts the second glyph. The vertices
  // run top left, top right, bottom left, bottom right.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(pos[12 + i], expected[i]) << i;
  // The picture centred in a square cell: r = (16 - 6) / 32.
  EXPECT_FLOAT_EQ(mod[8], 0.3125f);
  EXPECT_FLOAT_EQ(mod[10], 0.6875f);
  // Top vertices in the top colour, bottom ones in the bottom colour.
  EXPECT_EQ(colour[16 + 0], 255);
  // The second quad's colours start at byte 16 and its third vertex, the first bottom one, 8 bytes
  // later. Its byte 2 is blue, so the order is red, green, blue, alpha, and the blue bottom colour
  // has no red.
  EXPECT_EQ(colour[16 + 8 + 2], 255);
  EXPECT_EQ(colour[16 + 8 + 0], 0);
  for (int s = 0; s < 4; ++s) vb->unlockStream(s);
}

// Characters of different strings share a batch: 600 glyphs become 512 + 88, and at 6 indices each
// that is 3072 and 528. Unlike a glyph set, the font draws what is left in a further batch.
TEST_F(FontTest, ManyStringsDrawInBatchesOf512Characters) {
  auto font = MakeFont();
  for (int i = 0; i < 600; ++i)
    font->DrawText_Legacy("a", 1, float(i), 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
  gl.clearCalls();
  font->RenderWith(r, nullptr);
  EXPECT_EQ(gl.count("DrawElements"), 2);
  EXPECT_TRUE(gl.has("DrawElements(0x4, 3072, 0x1403)"));
  EXPECT_TRUE(gl.has("DrawElements(0x4, 528, 0x1403)"));
}

namespace {

// Three families of one glyph "a" whose widths tell them apart, as the HUD
// font finds them.
class FontImagesTest : public FontTest {
 protected:
  // Registers each family in both places a lookup passes through: the manager files the set under
  // group and set name, and the font holds which set name to use for a group.
  void SetUp() override {
    FontTest::SetUp();
    font = MakeFont(16);
    const char* families[3] = {"xbox", "ps", "gen"};
    for (int i = 0; i < 3; ++i) {
      sets[i] = std::make_unique<NGlyphSet>();
      // The glyph widths are 1, 2 and 3 line heights, so at line height 16 a result of 16, 32 or
      // 48 tells which family was chosen.
      sets[i]->AddGlyph(NGlyph{0, 0, 0.25f, 0.125f, float(i + 1), 1, 0, 0}, H("a"));
      const NString setName = NString(families[i]) + "_hud";
      // The manager gets a plain pointer while the fixture keeps ownership. TearDown destroys the
      // manager before the members go, so it never outlives the sets.
      NGlyphSetMgr::GetInstance()->AddGlyphSet(sets[i].get(), H(families[i]), setName.GetHashed());
      font->glyphSetNames.insert(setName.GetHashed(), H(families[i]));
    }
  }

  // Measures a line of markup at scale 1 without wrapping. ResolveMarkup first turns each img tag
  // into the inline escape the font reads.
  float Width(const char* markup) {
    const NString text = NString::ResolveMarkup(markup);
    float w = 0, h = 0;
    font->MeasureText_Legacy(text.text, -1, w, h, 1, 1, 0, 0, 1, false);
    return w;
  }

  // Adds a pad and selects it by the index it just received, so it is the selected one however
  // many were added before.
  void SelectPad(const char* glyphSet) {
    NInputHandler* input = NInputHandler::GetInstance();
    AvailableEnumedJoystick pad;
    pad.glyphSetName = H(glyphSet);
    input->joysticks.push(pad);
    input->selectedIndex = int32_t(input->joysticks.size()) - 1;
  }

  std::unique_ptr<NFont> font;
  std::unique_ptr<NGlyphSet> sets[3];
};

}  // namespace

// The family named in the text is replaced by that of the selected pad, and the configured
// override is applied last. The ":no" suffix skips both replacements.
TEST_F(FontImagesTest, TheConfiguredFamilyWinsOverThePadWhichWinsOverTheText) {
  struct Case {
    const char* what;
    const char* pad;       // glyph set of the selected pad, or none
    const char* override;  // configured family for all three, or none
    const char* markup;
    float width;  // 16 x the width of the family's "a"
  };
  const Case kCases[] = {
      {"the text's family", nullptr, nullptr, "<img>xbox:a<img>", 16},
      {"the pad's family", "ps", nullptr, "<img>gen:a<img>", 32},
      {"the configured family over the pad", "ps", "gen", "<img>xbox:a<img>", 48},
      {"\":no\" keeps the text's family", "ps", "gen", "<img>xbox:a:no<img>", 16},
      {"any letter case names the family", nullptr, "PS", "<img>Xbox:a<img>", 32},
      {"an unknown glyph takes no room", nullptr, nullptr, "<img>xbox:zz<img>", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Pads are kept in the handler, so a pad from the case before would still be selected.
    // Dropping the instance makes the cases without a pad start with none.
    NInputHandler::DestroyInstance();
    if (c.pad) SelectPad(c.pad);
    // All three families are set or cleared each time, because the override may apply to the pad's
    // family as well as the text's, and because an override stays until it is cleared.
    for (const char* family : {"xbox", "gen", "ps"}) {
      if (c.override)
        NGlyphSetMgr::GetInstance()->SetOverride(H(family), H(c.override));
      else
        NGlyphSetMgr::GetInstance()->ClearOverride(H(family));
    }
    EXPECT_FLOAT_EQ(Width(c.markup), c.width);
    // Measuring and drawing agree.
    const NString text = NString::ResolveMarkup(c.markup);
    // Rendering the font doesn't draw the images itself; it queues them in the glyph set that was
    // chosen. Adding up the widths over all sets therefore shows the same choice was made as in
    // measuring.
    font->DrawText_Legacy(text.text, text.length, 0, 0, 1, 1, NColor8(), NColor8(), false, 0, 0, 1, false);
    font->RenderWith(r, nullptr);
    float drawnWidth = 0;
    for (auto& set : sets) {
      for (const NGlyphSet::QueuedGlyph& q : set->queue)
        drawnWidth += q.lineHeight * q.glyph.width * q.scaleX;
      // The sets are not rendered here, so their queues have to be emptied by hand or the next
      // case would count these glyphs again.
      set->queue.clear();
    }
    EXPECT_FLOAT_EQ(drawnWidth, c.width);
  }
}

TEST_F(FontImagesTest, OverridesTakeOneStepAndUnknownGroupsFindNoSet) {
  NGlyphSetMgr::GetInstance()->SetOverride(H("xbox"), H("ps"));
  NGlyphSetMgr::GetInstance()->SetOverride(H("ps"), H("gen"));
  // xbox leads to ps and stops there, giving 32. Following the second override as well would end
  // at gen with 48, and two groups pointing at each other could loop.
  EXPECT_FLOAT_EQ(Width("<img>xbox:a<img>"), 32);

  // The two letters give the 16; an image of a group without a set adds nothing and doesn't
  // disturb the text around it.
  EXPECT_FLOAT_EQ(Width("ab<img>other:a<img>"), 16);
  // Measuring itself created this entry. The null name marks a group the font knows no set for,
  // and a lookup with that name finds none.
  const NHashedString* entry = font->glyphSetNames(H("other"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, gNullStr);
}

// Covers how text colours reach inline images, with keepImageColours off and on.
TEST_F(FontImagesTest, ImagesTakeTheTextColoursUnlessTheyKeepTheirOwn) {
  struct Case {
    const char* what;
    bool keep;
    NColor8 top, bottom;
    bool gradient;
    NColor8 imageTop, imageBottom;
  };
  const NColor8 red(255, 0, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255), black(0, 0, 0, 255);
  // Images that keep their colours are drawn white, which leaves the texture unchanged. A shadow
  // pass is recognised by its opaque black colours, and there the image must turn black too or a
  // second bright image would appear behind the first. The last case has alpha 128 at the bottom
  // and is not taken for one.
  const Case kCases[] = {
      {"the text's gradient", false, red, blue, true, red, blue},
      {"no gradient: one colour", false, red, blue, false, red, red},
      {"own colours", true, red, blue, true, white, white},
      {"under an opaque shadow pass: black", true, black, black, false, black, black},
      {"under a see-through shadow: white", true, black, NColor8(0, 0, 0, 128), true, white, white},
  };
  const NString text = NString::ResolveMarkup("<img>xbox:a<img>");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    font->keepImageColours = c.keep;
    font->DrawText_Legacy(text.text, text.length, 0, 0, 1, 1, c.top, c.bottom, c.gradient, 0, 0, 1, false);
    font->RenderWith(r, nullptr);
    // Stops the test if nothing was queued, because the next checks index the first entry.
    ASSERT_EQ(sets[0]->queue.size(), 1u);
    EXPECT_EQ(sets[0]->queue[0].colour, c.imageTop);
    EXPECT_EQ(sets[0]->queue[0].bottomColour, c.imageBottom);
    sets[0]->queue.clear();
  }
}

// The seam passes calls on to a font given by pointer and accepts a null font, for which the
// height and the measured width are 0.
TEST_F(FontTest, TheEntityFrameworkMeasuresAndDrawsThroughThePresentationSeam) {
  auto font = MakeFont(16);
  NInterfacePresentation seam;
  EXPECT_EQ(seam.GetLineHeight(font.get()), 16);
  EXPECT_EQ(seam.GetLineHeight(nullptr), 0);
  float w = -1, h = -1;
  seam.MeasureText_Legacy(font.get(), "ab", 2, w, h, 2, 2, 0, 0, 1, false);
  EXPECT_FLOAT_EQ(w, 32);
  EXPECT_FLOAT_EQ(h, 32);
  // The width still holds 32 from the call before, so a 0 here shows that the null case writes its
  // output.
  seam.MeasureText_Legacy(nullptr, "ab", 2, w, h, 1, 1, 0, 0, 1, false);
  EXPECT_EQ(w, 0.0f);
  seam.DrawShadowedText_Legacy(font.get(), "ab", 2, 10, 20, 1, 1, NColor8(9, 9, 9, 200), NColor8(), false, 0,
                               0, 1, 3, 4);
  ASSERT_EQ(font->queue.size(), 2u);
  // The shadow comes first at 10 + 3 = 13, with the alpha 200 of the text, and the text itself
  // follows at its own unshifted position.
  EXPECT_EQ(font->queue[0].x, 13.0f);
  EXPECT_EQ(font->queue[0].colour, NColor8(0, 0, 0, 200));
  EXPECT_EQ(font->queue[1].y, 20.0f);
}
