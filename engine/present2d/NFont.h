#pragma once
// Bitmap fonts. A font is a texture sheet holding the characters and a glyph
// mapping (".uv" file) telling, per character code, where its picture lies on
// the sheet and how far it moves the pen. Text is not drawn when asked for:
// every request of a frame is copied into a fixed buffer and queued, and when
// the font's render group is drawn the font lays the queue out and draws it
// as quads of one dynamic mesh, up to 512 characters per draw call. Measuring
// follows the same layout rules, so callers can centre, wrap and page text
// before queueing it.
//
// Text is UTF-8 and may hold line breaks and 13-byte inline images (0x7F, the
// glyph-set group id, the glyph id, a no-override byte, three padding bytes)
// that draw a glyph of a glyph set inside the line at the font's line height.
//
// Layout: lh is the line height in texture pixels, sx and sy the scales, ls
// the line spacing, W the wrap width and H the box height. A glyph covers
// pen + A*sx to pen + (A+B)*sx and moves the pen by (A+B+C)*sx; a line break
// moves the next line lh*sy*ls down. With W > 0 or H > 0, before each
// character a line whose bottom falls below the box ends the string, and a
// word that would cross the wrap width moves whole to the next line.
//
// ".uv" file, little-endian. Current form: "font", a u32 (ignored), i32 glyph
// count N, a 56-byte metrics block whose first i32 is lh, then N records of
// 30 bytes: u16 code, u32 B, f32 uMin, vMin, uMax, vMax, i32 A, i32 C.
// Legacy form (no magic): i32 N, the metrics block, N records of 29 bytes
// whose code is one byte. A later record of a code replaces an earlier one.

#include <cstddef>
#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NColor.h"
#include "engine/entity/NTickable.h"
#include "engine/renderer/NMesh.h"

class NGlyphSet;

// One character's picture and advance: texture coordinates of its cell's
// corners, then the picture's width B and the space before (A) and after (C)
// it, in texture pixels.
struct NFontMapping {
  float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
  float B = 0, A = 0, C = 0;
};

// One inline image as a text names it.
struct NInlinedImage {
  NHashedString group;
  NHashedString glyph;
  bool noOverride = false;
};

// A drawing or measuring request.
struct NFontParams {
  NFontParams() = default;
  // The text at one scale; everything else at its default.
  NFontParams(const NString& text, float scale);

  NString text;
  int32_t length = -1;  // negative: the whole text
  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;
  NColor8 colour = NColor8(255, 255, 255, 255);
  NColor8 bottomColour = NColor8(255, 255, 255, 255);
  bool gradient = false;
  float wrapWidth = 0, boxHeight = 0;
  bool insertBreaks = false;  // measuring: report where wrapping breaks lines
  int32_t unused = 0;
  float lineSpacing = 0;
  float shadowX = 0, shadowY = 0;
  NColor8 unusedColour = NColor8(0, 0, 0, 255);
};

class NFont : public NMesh, public NTickableEngine {
 public:
  // One string queued this frame; text points into the character buffer.
  struct QueuedString {
    const char* text = nullptr;
    int32_t length = 0;  // bytes, without the zero byte that follows
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float wrapWidth = 0, boxHeight = 0, lineSpacing = 0;
    NColor8 colour = NColor8(0, 0, 0, 255);
    NColor8 bottomColour = NColor8(0, 0, 0, 255);
  };

  static constexpr int kBufferSize = 8192;
  static constexpr int kMaxQuads = 512;
  static constexpr int kMaxVertices = 4 * kMaxQuads;
  static constexpr int kMetricsSize = 56;
  // A frame that runs out of room logs at most once in this many frames.
  static constexpr int kRefusalLogInterval = 300;

  // Joins the engine tick and the renderer's dynamic resources and makes
  // the dynamic buffers.
  NFont();
  ~NFont() override;
  NFont(const NFont&) = delete;
  NFont& operator=(const NFont&) = delete;

  // Reads a mapping file through the stream manager. False, with a log line,
  // when it is missing or not read whole; what was read is kept.
  bool LoadMapping(const char* fileName);
  // The same from bytes in memory; where names them in the log.
  bool LoadMappingFromBytes(const uint8_t* data, size_t size, const char* where);
  // The reader behind both: fills metrics and sets the glyphs the bytes hold
  // (a damaged file gives the records that are whole, and the metrics when
  // the header is). False, with a log line, when the bytes are not read whole.
  static bool ParseMapping(const uint8_t* data, size_t size, const char* where,
                           uint8_t (&metrics)[kMetricsSize], NUtilMap<NFontMapping, unsigned short>& glyphs);
  // The line height in texture pixels: the first field of the metrics block.
  int32_t GetLineHeight() const;
  // The line spacing of running text in a font whose letters fill their
  // whole line (no clear rows of its own, as the game's 8 x 8 font and the
  // notice's): the line height and a quarter of it, so a clear gap stands
  // between the lines and a line's shadow never meets the next one.
  static constexpr float kGappedLineSpacing = 1.25f;

  // Queues one string. A length below 1 or a null text queues nothing; a
  // length past the text's end is cut to it. With reuseLast set and the same
  // text and length as the string copied last, that copy is drawn again.
  void DrawText_Legacy(const char* text, int32_t length, float x, float y, float scaleX, float scaleY,
                       NColor8 colour, NColor8 bottomColour, bool gradient, float wrapWidth, float boxHeight,
                       float lineSpacing, bool reuseLast);
  // The shadow (shifted, black of the colour's opacity), then the text; one
  // copy serves both.
  void DrawShadowedText_Legacy(const char* text, int32_t length, float x, float y, float scaleX, float scaleY,
                               NColor8 colour, NColor8 bottomColour, bool gradient, float wrapWidth,
                               float boxHeight, float lineSpacing, float shadowX, float shadowY);
  void DrawText(const NFontParams& params);

  // Width and height of the text as drawing would lay it out (the height
  // starts at one line); at most length characters are taken (negative: all).
  // Returns where measuring stopped: the end of the text, the first
  // character past the limit, or the first character of the first line that
  // did not fit the box. With insertBreaks set and breaks given, the byte
  // offset of each character that wrapping moved to a new line is appended
  // to breaks; the text itself is never written.
  const char* MeasureText_Legacy(const char* text, int32_t length, float& width, float& height, float scaleX,
                                 float scaleY, float wrapWidth, float boxHeight, float lineSpacing,
                                 bool insertBreaks, NUtilVector<int32_t>* breaks = nullptr);
  const char* MeasureText(const NFontParams& params, float& width, float& height,
                          NUtilVector<int32_t>* breaks = nullptr);
  // A copy of the text with a line break at each offset: the space before it
  // becomes the break, or one is put in where there is no space.
  static NString InsertBreaks(const NString& text, const NUtilVector<int32_t>& breaks);
  // A copy of params.text wrapped as measuring params would wrap it.
  NString WrapText(const NFontParams& params);
  // The lines of the text at scale with none wider than width: a line ends
  // at each line break of the text, a word that would cross the width
  // starts the next line (the space before it dropped), and a word wider
  // than a whole line is cut where the line fills. Inline images stay whole.
  // A width of 0 or less only splits at the line breaks; an empty text is
  // one empty line.
  NUtilVector<NString> WrapLines(const NString& text, float scale, float width);

  // One piece of a laid-out string where drawing puts it, in the units of
  // the font's material with y downwards: a glyph's cell (the whole line
  // height, as wide as the picture) or an inline image's quad.
  struct PlacedQuad {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool image = false;
  };
  // Lays a queued string out as drawing does and appends each piece drawing
  // would put on the screen, drawing and queueing nothing: what the layout
  // checks read a frame's text through.
  void LayOutQueued(const QueuedString& q, NUtilVector<PlacedQuad>& out);

  // Lays out and draws the queue, then empties it and the character buffer.
  void RenderWith(NRenderer* renderer, NRenderableInst* instance) override;
  bool DrawsNothing() const override { return queue.empty(); }
  void Tick_CalcUpdate(float, unsigned char) override {}
  // The next frame starts empty, drawn or not.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;
  void ReleaseDynamic() override;
  void RenewDynamic() override;

  // Decodes the inline image at escape (13 bytes) and finds the glyph set
  // this font draws it from: the controller family of the selected pad and
  // the configured override apply unless the image says no; the variant is
  // this font's for the group (a group it does not know gets an entry with
  // the null name). Null when there is no such set.
  NGlyphSet* ResolveImage(const char* escape, NInlinedImage& image);

  uint8_t metrics[kMetricsSize] = {};
  NUtilMap<NFontMapping, unsigned short> glyphMap;
  // Glyph-set group to the set name this font uses for it; filled by the
  // font's creator.
  NUtilMap<NHashedString, NHashedString> glyphSetNames;
  // Inline images keep their own colours instead of the text's.
  bool keepImageColours = false;
  NUtilVector<QueuedString> queue;
  const char* lastSource = nullptr;
  int32_t lastLength = 0;  // length + 1 of the last copy
  char buffer[kBufferSize] = {};
  int32_t charactersUsed = 0;

  // Strings refused for want of room since the font was made, and the frame
  // count behind the rate limit of their log line.
  int32_t refusedStrings = 0;
  int32_t refusedSinceLog = 0;
  int32_t frameCount = 0;
  int32_t lastRefusalLogFrame = -kRefusalLogInterval;

 private:
  struct Layout;
  class DrawSink;
  // Walks the layout as measuring does, inline images measured by their set.
  void RunMeasuring(Layout& layout);
  // The cell of a glyph at the layout's pen; drawing and LayOutQueued share it.
  static void PlaceGlyph(const QueuedString& q, const Layout& layout, const NFontMapping& m, PlacedQuad& out);
};

// The engine's default font: its constructor loads "Font_Tahoma_8_256.uv".
class NDefaultFont : public NFont {
 public:
  NDefaultFont();
};
