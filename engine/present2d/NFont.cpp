/*
 * Lays out, measures, wraps and draws text with bitmap glyphs and inline images. Drawing calls
 * only copy the string into a per-frame buffer and queue it; RenderWith later walks the queue and
 * turns each string into quads. Measuring, wrapping and drawing share one walk, Layout, so they
 * agree on where lines end, and a change to its rules reaches them all. Glyph sizes and the line
 * height come from a mapping that must be loaded first. Buffer and queue are emptied together,
 * after rendering and at each tick, because queued strings point into the buffer.
 */
#include "engine/present2d/NFont.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/core/NUTF8.h"
#include "engine/input/NInputHandler.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NQuadBatch.h"
#include "engine/renderer/NRenderer.h"

namespace {

constexpr int kEscapeSize = NString::ImageEscapeSize;

// End stands for the end of the range, a zero byte and a cut image alike.
enum class Kind { End, LineBreak, Image, Control, Glyph };

// One step of a walk: size is the number of bytes to move on by, and 0 only at the end.
struct Char {
  Kind kind = Kind::End;
  int32_t size = 0;
  uint16_t code = 0;
  bool breaks = false;  // ends a word
};

// Single bytes that draw nothing and do not advance.
bool IsControlByte(unsigned char c) {
  // A line feed is left out because it starts a new line. The five high bytes are continuation
  // bytes in UTF-8, so none of them can begin a valid character.
  return (c >= 0x01 && c <= 0x1F && c != 0x0A) || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
         c == 0x9D;
}

// The character starting at pos of a text of bytes bytes. An inline image
// cut short by the end of the text ends it; a byte that starts no valid
// UTF-8 sequence is one character of its own.
Char Classify(const char* text, int32_t pos, int32_t bytes) {
  Char ch;
  if (pos >= bytes) return ch;
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c == 0) return ch;
  if (c == 0x0A) return {Kind::LineBreak, 1, 0, true};
  // Tested before the control bytes, and stepped over whole, because the ids inside an image may
  // contain zero bytes or line feeds that must not be read as text.
  if (c == NString::ImageEscapeByte) {
    if (bytes - pos < kEscapeSize) return ch;
    return {Kind::Image, kEscapeSize, 0, false};
  }
  if (IsControlByte(c)) return {Kind::Control, 1, 0, true};
  int length = 0;
  const int code = NUTF8Helper::GetCodePoint(text + pos, int(bytes - pos), &length);
  // A walk must move on by at least one byte, or it would not end on a malformed sequence.
  if (length < 1) length = 1;
  // Glyphs are keyed by 16 bits, so a larger code point keeps its low half: 0x1F600 is looked up
  // as 0xF600.
  return {Kind::Glyph, length, uint16_t(code & 0xFFFF), c == 0x20};
}

uint32_t ReadU32(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  // Put together byte by byte, lowest first, so the address needs no alignment: 01 02 00 00 reads
  // as 513.
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Bytes of text up to its end (a zero byte outside an image) and at most
// limit, an image counting whole; an image cut by the limit is left out.
int32_t BoundedLength(const char* text, int32_t limit) {
  int32_t i = 0;
  while (i < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;
    if (c == NString::ImageEscapeByte) {
      if (limit - i < kEscapeSize) break;
      i += kEscapeSize;
    } else {
      ++i;
    }
  }
  return i;
}

// Within the float range the layout can step through; avoids a product of
// huge values becoming a never-ending count.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

NFontParams::NFontParams(const NString& t, float scale) : text(t), scaleX(scale), scaleY(scale) {}

// One walk over one string with the shared rules; measuring and drawing
// differ only in what they do with each glyph and image.
struct NFont::Layout {
  // Why the walk stopped; Height needs it to tell what the last offset means. End also covers
  // reaching the character limit.
  enum class Stop { End, Box, OverWide };

  NFont& font;
  const char* text;
  int32_t bytes;
  int32_t charLimit;  // negative: none
  // The start position, the horizontal and vertical scale, the wrap width W, the box height H and
  // the line spacing factor ls.
  float x, y, sx, sy, W, H, ls;
  bool measuring;
  // When set, it receives the byte offset of the first character moved to each new line, in rising
  // order.
  NUtilVector<int32_t>* breaks = nullptr;
  // A word wider than the wrap width is cut where a line fills instead of
  // ending the walk.
  bool cutLongWords = false;

  // Line height unscaled, scaled, and the distance from one line to the next. A height of 13 at
  // scale 2 and spacing 1.5 gives 13, 26 and 39.
  float lh = 0, lineH = 0, step = 0;
  float M = 0;       // pen relative to x
  float width = 0;   // widest finished line
  float offset = 0;  // line top relative to y
  // Byte offset of the next character; after the walk it tells how far the text got.
  int32_t pos = 0;
  Stop stop = Stop::End;

  Layout(NFont& f, const char* t, int32_t b, int32_t limit, float x_, float y_, float sx_, float sy_,
         float W_, float H_, float ls_, bool measuring_)
      : font(f),
        text(t),
        bytes(b),
        charLimit(limit),
        x(x_),
        y(y_),
        sx(sx_),
        sy(sy_),
        W(W_),
        H(H_),
        ls(ls_),
        measuring(measuring_) {
    lh = float(font.GetLineHeight());
    lineH = lh * sy;
    step = lineH * ls;
  }

  float Advance(const Char& ch, int32_t at) {
    if (ch.kind == Kind::Glyph) {
      // A code without a mapping has no width. The sum must match what Run adds to the pen, or
      // lines would wrap in the wrong place.
      const NFontMapping* m = font.glyphMap(ch.code);
      return m ? (m->A + m->B + m->C) * sx : 0.0f;
    }
    if (ch.kind == Kind::Image) {
      NInlinedImage image;
      NGlyphSet* set = font.ResolveImage(text + at, image);
      // An image's width is a share of the line height, so it grows with the font.
      return set ? lh * set->GetGlyph(image.glyph).width * sx : 0.0f;
    }
    return 0.0f;
  }

  // Advances from at up to the next character that ends a word.
  float WordWidth(int32_t at) {
    float sum = 0;
    for (;;) {
      const Char ch = Classify(text, at, bytes);
      if (ch.kind == Kind::End || ch.breaks) return sum;
      sum += Advance(ch, at);
      at += ch.size;
    }
  }

  // The height measuring reports.
  float Height() const {
    switch (stop) {
      case Stop::Box: {
        // The offset already belongs to the line that did not fit, so one step is taken back. With
        // lines of 13 and three of them placed, 39 + 13 - 13 gives 39.
        const float h = offset + lineH - step;
        return h > 0.0f ? h : 0.0f;
      }
      case Stop::OverWide: {
        // A word wider than the wrap width would start empty lines until the
        // box is full; the height is where that ends.
        float k = 0;
        // Counts the further lines that would fit: with H 100, lines and steps of 13 and offset 0,
        // 87 / 13 rounds down to 6, and the height is 6 * 13 + 13 = 91.
        if (step > 0.0f) k = std::floor(Finite((H - lineH - offset) / step));
        if (!(k > 0.0f)) k = 0;
        return offset + k * step + lineH;
      }
      default:
        return offset + lineH;
    }
  }

  // The last line does not pass through NewLine, so its pen position is compared here.
  float Width() const { return M > width ? M : width; }

  void NewLine() {
    // The width has to be taken before the pen goes back to the start.
    if (M > width) width = M;
    M = 0;
    offset += step;
  }

  // Walks until the text, the character limit or the box ends it.
  template <typename OnGlyph, typename OnImage>
  void Run(OnGlyph onGlyph, OnImage onImage) {
    // Either limit switches both tests on. A wrap width with a box height of 0 therefore stops
    // before the first character, which is why WrapLines passes a huge height.
    const bool wrapMode = W > 0.0f || H > 0.0f;
    bool lineHasChars = false;
    bool cutting = false;  // inside a word being cut
    int32_t chars = 0;
    for (;;) {
      // The limit counts characters, not bytes: an image, a line break or a control byte is one
      // each.
      if (charLimit >= 0 && chars >= charLimit) return;
      const Char ch = Classify(text, pos, bytes);
      if (ch.kind == Kind::End) return;
      // Drawing lets a line break pass in a full box, as it puts nothing on screen; the next
      // character stops the walk. Measuring stops at the break itself, so the extra line is not
      // counted.
      if (wrapMode && (ch.kind != Kind::LineBreak || measuring)) {
        // A line must fit with its full height: with H 30 and lines of 13, those at 0 and 13 are
        // placed and the one at 26 is not.
        if (offset + lineH > H) {
          stop = Stop::Box;
          return;
        }
        if (ch.breaks) cutting = false;
        // The width is that of the rest of the word. As the pen moves on the rest shrinks by as
        // much, so a word that fits at its first character is not split later. Characters that end
        // a word count as 0, which lets a space hang over the edge. A word being cut is tested one
        // character at a time.
        const float F = ch.breaks ? 0.0f : cutting ? Advance(ch, pos) : WordWidth(pos);
        if (M + F > W) {
          if (lineHasChars) {
            NewLine();
            lineHasChars = false;
            if (breaks && pos > 0) breaks->push(pos);
            // The same character is tried again on the new line, where the box test comes first.
            continue;
          }
          // Nothing on this line yet, so no later line will hold the word
          // either: it ends the walk, or is cut (a character wider than a
          // line still taking a line of its own).
          if (!cutLongWords) {
            stop = Stop::OverWide;
            return;
          }
          // Falls through to place the character even if it is too wide. Each line thus takes at
          // least one, and the walk moves on.
          cutting = true;
        }
      }
      switch (ch.kind) {
        case Kind::LineBreak:
          NewLine();
          break;
        case Kind::Image:
          // The callback moves the pen for an image, while a glyph's advance is added below.
          onImage(pos);
          break;
        case Kind::Glyph:
          if (const NFontMapping* m = font.glyphMap(ch.code)) {
            // Called before the pen moves, so the callback sees where the glyph starts.
            onGlyph(*m);
            M += (m->A + m->B + m->C) * sx;
          }
          break;
        default:
          break;
      }
      // Control bytes and codes without a glyph count too, so a line holding only these can still
      // be ended by a wrap.
      lineHasChars = ch.kind != Kind::LineBreak;
      pos += ch.size;
      ++chars;
    }
  }
};

// Fills the mapped buffer quad by quad and draws every full batch.
class NFont::DrawSink {
 public:
  DrawSink(NFont& f, NRenderer* r) : font(f), renderer(r) {}
  ~DrawSink() { Flush(); }
  DrawSink(const DrawSink&) = delete;
  DrawSink& operator=(const DrawSink&) = delete;

  void Quad(const float pos[12], const float tex[8], const float mod[8], NColor8 top, NColor8 bottom) {
    // Opened with the first quad, so a frame without visible glyphs maps nothing.
    if (!batch) batch.emplace(font);
    // Without a usable batch the quad is dropped and not counted, so Flush does not draw vertices
    // that were not written.
    if (!batch->ok()) return;
    batch->Write(vertices, pos, tex, mod, top, bottom);
    vertices += 4;
    if (vertices >= kMaxVertices) Flush();
  }

  void Flush() {
    if (!batch) return;
    // The batch has to end before the renderer draws from the buffer it was filling.
    batch.reset();
    if (vertices > 0 && renderer) {
      renderer->setVertexBuffer(font.vertexBuffer);
      renderer->setIndexBuffer(font.indexBuffer);
      // Four vertices make a quad of two triangles, so 40 vertices are 20 triangles.
      renderer->render(vertices / 2);
    }
    vertices = 0;
  }

 private:
  NFont& font;
  NRenderer* renderer;
  std::optional<NQuadBatch> batch;
  int vertices = 0;
};

NFont::NFont() {
  queue.noShrink = true;
  RenewDynamic();
  NRenderer::GetInstance()->RegisterDynamicResource(this);
}

NFont::~NFont() {
  // Taken off the renderer's list before the buffers are freed, so the renderer keeps no pointer
  // to a font that is going away.
  if (NRenderer::Instance) NRenderer::Instance->UnregisterDynamicResource(this);
  ReleaseDynamic();
}

// The first four bytes of the metrics block hold the line height.
int32_t NFont::GetLineHeight() const { return int32_t(ReadU32(reinterpret_cast<const char*>(metrics))); }

bool NFont::LoadMapping(const char* fileName) {
  uint8_t* data = nullptr;
  int size = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(fileName ? fileName : "", data, size,
                                               SourceFlag_Packs | SourceFlag_Folders);
  if (!data || size < 0) {
    delete[] data;
    NLog("NFont: glyph mapping \"%s\" not found; the font has no new glyphs",
         PrintablePath(fileName ? fileName : "").c_str());
    return false;
  }
  // Parsing copies what it keeps, so the bytes can be freed straight after.
  const bool whole = LoadMappingFromBytes(data, size_t(size), fileName);
  delete[] data;
  return whole;
}

bool NFont::LoadMappingFromBytes(const uint8_t* data, size_t size, const char* where) {
  return ParseMapping(data, size, where, metrics, glyphMap);
}

bool NFont::ParseMapping(const uint8_t* data, size_t size, const char* where,
                         uint8_t (&metrics)[kMetricsSize], NUtilMap<NFontMapping, unsigned short>& glyphs) {
  // Named in the log escaped: a name may be any bytes.
  const std::string shown = PrintablePath(where ? where : "(memory)");
  where = shown.c_str();
  NByteReader r(data, size);
  const bool current = size >= 4 && std::memcmp(data, "font", 4) == 0;
  if (current) r.skip(8);
  int32_t count = 0;
  // Read into a local block so that a file too short for its header leaves the font's metrics as
  // they were.
  uint8_t block[kMetricsSize];
  r.read(count);
  r.readBytes(block, sizeof block);
  if (r.failed()) {
    NLog("NFont: \"%s\" is %zu bytes, too short for the header of a glyph mapping; nothing read", where,
         size);
    return false;
  }
  // A record is a code of two bytes, or one in the older form, followed by seven values of four
  // bytes each.
  const size_t recordSize = current ? 30 : 29;
  size_t wanted = count > 0 ? size_t(count) : 0;
  // The claimed count is checked against the bytes left before memory is reserved for it: 95 bytes
  // hold 3 records of 30, whatever the header says.
  const size_t room = r.remaining() / recordSize;
  bool whole = true;
  if (wanted > room) {
    NLog("NFont: \"%s\" claims %zu glyphs at offset %zu but holds %zu; those are read", where, wanted,
         current ? size_t(8) : size_t(0), room);
    wanted = room;
    whole = false;
  }

  struct Record {
    uint16_t code = 0;
    NFontMapping mapping;
  };
  NUtilVector<Record> records;
  records.setMinCapacity(unsigned(wanted));
  for (size_t i = 0; i < wanted; ++i) {
    Record rec;
    if (current) {
      r.read(rec.code);
    } else {
      uint8_t code = 0;
      r.read(code);
      rec.code = code;
    }
    // The file stores B first and A and C after the texture coordinates, so the reading order
    // below must stay as it is.
    uint32_t b = 0;
    int32_t a = 0, c = 0;
    r.read(b);
    r.read(rec.mapping.uMin);
    r.read(rec.mapping.vMin);
    r.read(rec.mapping.uMax);
    r.read(rec.mapping.vMax);
    r.read(a);
    r.read(c);
    if (r.failed()) break;  // cannot happen: the count was bounded by the room
    rec.mapping.B = float(b);
    rec.mapping.A = float(a);
    rec.mapping.C = float(c);
    records.push(rec);
  }
  std::memcpy(metrics, block, sizeof block);
  // Added to the glyphs already there, so codes from an earlier mapping that this one lacks
  // remain.
  for (const Record& rec : records) glyphs.insert(rec.mapping, rec.code);
  return whole;
}

void NFont::DrawText_Legacy(const char* text, int32_t length, float x, float y, float scaleX, float scaleY,
                            NColor8 colour, NColor8 bottomColour, bool gradient, float wrapWidth,
                            float boxHeight, float lineSpacing, bool reuseLast) {
  if (!text || length < 1) return;
  // Cuts before an image that does not fit whole, so the copy does not end inside one.
  const int32_t n = BoundedLength(text, length);
  if (n < 1) return;
  QueuedString q;
  // Matches only if the string stored last came from the same pointer with the same length. Its
  // copy then ends at charactersUsed: with 10 bytes used and a last length of 6, it starts at
  // offset 4.
  if (reuseLast && text == lastSource && n + 1 == lastLength && charactersUsed >= lastLength) {
    q.text = buffer + charactersUsed - lastLength;
  } else {
    // The extra byte is the closing zero; a string that fills the buffer exactly is still taken.
    if (charactersUsed + n + 1 > kBufferSize) {
      // An overflowing frame usually overflows every frame: say so now and
      // then, and draw the rest of the frame.
      ++refusedStrings;
      ++refusedSinceLog;
      if (frameCount - lastRefusalLogFrame >= kRefusalLogInterval) {
        NLog("NFont: font rendering exceeded maximum characters per frame (%d bytes); %d strings dropped",
             kBufferSize, refusedSinceLog);
        lastRefusalLogFrame = frameCount;
        refusedSinceLog = 0;
      }
      return;
    }
    // Copied because drawing happens later, when the caller's text may have changed or gone.
    std::memcpy(buffer + charactersUsed, text, size_t(n));
    buffer[charactersUsed + n] = 0;
    q.text = buffer + charactersUsed;
    // Kept only to be compared with a later call's pointer, not to be read through.
    lastSource = text;
    lastLength = n + 1;
    charactersUsed += n + 1;
  }
  q.length = n;
  q.x = x;
  q.y = y;
  q.scaleX = scaleX;
  q.scaleY = scaleY;
  q.wrapWidth = wrapWidth;
  q.boxHeight = boxHeight;
  q.lineSpacing = lineSpacing;
  q.colour = colour;
  // Without a gradient both ends get the same colour, so the drawing code needs no second case.
  q.bottomColour = gradient ? bottomColour : colour;
  queue.push(q);
}

void NFont::DrawShadowedText_Legacy(const char* text, int32_t length, float x, float y, float scaleX,
                                    float scaleY, NColor8 colour, NColor8 bottomColour, bool gradient,
                                    float wrapWidth, float boxHeight, float lineSpacing, float shadowX,
                                    float shadowY) {
  // Black with the text's own alpha, so the shadow fades along with it.
  const NColor8 shadow(0, 0, 0, colour.a);
  const NColor8 shadowBottom(0, 0, 0, bottomColour.a);
  // The shadow is queued first so that the text lies over it. The second call asks for reuse, so
  // both passes share one copy in the buffer.
  DrawText_Legacy(text, length, x + shadowX, y + shadowY, scaleX, scaleY, shadow, shadowBottom, false,
                  wrapWidth, boxHeight, lineSpacing, false);
  DrawText_Legacy(text, length, x, y, scaleX, scaleY, colour, bottomColour, gradient, wrapWidth, boxHeight,
                  lineSpacing, true);
}

void NFont::DrawText(const NFontParams& p) {
  // A negative length stands for the whole string.
  const int32_t length = p.length < 0 ? p.text.length : p.length;
  // Compares the squared distance, so an offset of 0.01 or less in total counts as no shadow and
  // saves a pass.
  if (p.shadowX * p.shadowX + p.shadowY * p.shadowY > 0.0001f)
    DrawShadowedText_Legacy(p.text.text, length, p.x, p.y, p.scaleX, p.scaleY, p.colour, p.bottomColour,
                            p.gradient, p.wrapWidth, p.boxHeight, p.lineSpacing, p.shadowX, p.shadowY);
  else
    DrawText_Legacy(p.text.text, length, p.x, p.y, p.scaleX, p.scaleY, p.colour, p.bottomColour, p.gradient,
                    p.wrapWidth, p.boxHeight, p.lineSpacing, false);
}

const char* NFont::MeasureText_Legacy(const char* text, int32_t length, float& width, float& height,
                                      float scaleX, float scaleY, float wrapWidth, float boxHeight,
                                      float lineSpacing, bool insertBreaks, NUtilVector<int32_t>* breaks) {
  width = 0;
  height = 0;
  if (!text) return text;
  // Here length limits characters, with the bytes bounded separately; in the drawing calls it
  // limits bytes.
  Layout layout(*this, text, NString::StrLen(text), length, 0, 0, scaleX, scaleY, wrapWidth, boxHeight,
                lineSpacing, true);
  if (insertBreaks) layout.breaks = breaks;
  RunMeasuring(layout);
  width = layout.Width();
  height = layout.Height();
  // Points at the first character that was not placed, so a caller can continue from there.
  return text + layout.pos;
}

void NFont::RunMeasuring(Layout& layout) {
  // Run moves the pen for glyphs, so nothing is left to do for them. An image moves it through
  // layout.M, and one whose set is not found leaves it where it is.
  layout.Run([](const NFontMapping&) {},
             [&](int32_t at) {
               NInlinedImage image;
               if (NGlyphSet* set = ResolveImage(layout.text + at, image)) {
                 float unusedHeight = 0;
                 set->MeasureGlyph(image.glyph, layout.lh, layout.M, unusedHeight, layout.sx, layout.sy, layout.W,
                                   layout.H, layout.ls);
               }
             });
}

NUtilVector<NString> NFont::WrapLines(const NString& text, float scale, float width) {
  NString wrapped = text;
  // Without a usable width the text is split only at the line breaks it already has.
  if (text.text && text.length > 0 && width > 0.0f && std::isfinite(width)) {
    // A box no text reaches, so only the width ends lines.
    Layout layout(*this, text.text, text.length, -1, 0, 0, scale, scale, width, FLT_MAX, 1, true);
    layout.cutLongWords = true;
    NUtilVector<int32_t> breaks;
    layout.breaks = &breaks;
    RunMeasuring(layout);
    wrapped = InsertBreaks(text, breaks);
  }
  NUtilVector<NString> lines;
  int32_t start = 0, pos = 0;
  for (;;) {
    const Char ch = Classify(wrapped.text, pos, wrapped.length);
    if (ch.kind == Kind::End) break;
    if (ch.kind == Kind::LineBreak) {
      // The break belongs to neither line: "ab\ncd" gives "ab" from bytes 0 to 2, and the next
      // line starts at 3.
      lines.push(NString(wrapped.text + start, pos - start));
      start = pos + ch.size;
    }
    pos += ch.size;
  }
  // The rest is added even when empty, so there is at least one line, and a text ending in a break
  // has an empty last one.
  lines.push(NString(wrapped.text + start, pos - start));
  return lines;
}

const char* NFont::MeasureText(const NFontParams& p, float& width, float& height,
                               NUtilVector<int32_t>* breaks) {
  const int32_t length = p.length < 0 ? p.text.length : p.length;
  return MeasureText_Legacy(p.text.text, length, width, height, p.scaleX, p.scaleY, p.wrapWidth, p.boxHeight,
                            p.lineSpacing, p.insertBreaks, breaks);
}

NString NFont::InsertBreaks(const NString& text, const NUtilVector<int32_t>& breaks) {
  if (breaks.empty() || !text.text) return text;
  std::string out;
  out.reserve(size_t(text.length) + breaks.size());
  unsigned next = 0;
  bool previousWasSpace = false;
  int32_t pos = 0;
  for (;;) {
    while (next < breaks.size() && breaks[next] < pos) ++next;
    // The offsets must rise, as the walk records them. "one two" with a break at 4 becomes
    // "one\ntwo", the space being replaced; a word cut at 3, as in "abcdef", gains a byte and
    // becomes "abc\ndef".
    if (next < breaks.size() && breaks[next] == pos) {
      // The space before the moved word becomes the break.
      if (previousWasSpace && !out.empty())
        out.back() = '\n';
      else
        out.push_back('\n');
      ++next;
    }
    const Char ch = Classify(text.text, pos, text.length);
    if (ch.kind == Kind::End) break;
    out.append(text.text + pos, size_t(ch.size));
    previousWasSpace = ch.kind == Kind::Glyph && ch.size == 1 && text.text[pos] == ' ';
    pos += ch.size;
  }
  // Whatever follows an end inside the text is kept as it was.
  if (pos < text.length) out.append(text.text + pos, size_t(text.length - pos));
  return NString(out.data(), int(out.size()));
}

NString NFont::WrapText(const NFontParams& params) {
  // Works on a copy, so the caller's parameters keep their own insertBreaks.
  NFontParams p = params;
  p.insertBreaks = true;
  NUtilVector<int32_t> breaks;
  float w = 0, h = 0;
  // The measured size is not needed. The walk ends at a word wider than the wrap width or at a
  // full box, and the text after that gets no new breaks.
  MeasureText(p, w, h, &breaks);
  return InsertBreaks(params.text, breaks);
}

NGlyphSet* NFont::ResolveImage(const char* escape, NInlinedImage& image) {
  // After the escape byte come four bytes of group, four of glyph and one flag, ten in all; the
  // caller must have made sure they are there.
  image.group = NHashedString::FromID(int32_t(ReadU32(escape + 1)));
  image.glyph = NHashedString::FromID(int32_t(ReadU32(escape + 5)));
  image.noOverride = escape[9] != 0;
  NHashedString group = image.group;
  if (!image.noOverride) {
    // The pad in use first, then the configured family.
    if (NInputHandler::Instance) NInputHandler::Instance->OverrideGlyphSetName(group);
    if (NGlyphSetMgr::Instance) NGlyphSetMgr::Instance->OverrideGlyphSetName(group);
  }
  // Looked up with the group as overridden, so each pad or family can have its own set name.
  const NHashedString setName = glyphSetNames[group];
  return NGlyphSetMgr::Instance ? NGlyphSetMgr::Instance->GetGlyphSet(group, setName) : nullptr;
}

void NFont::PlaceGlyph(const QueuedString& q, const Layout& layout, const NFontMapping& m, PlacedQuad& out) {
  // A is the gap before the picture and B its width: pen 100, A 1, B 6 and scale 2 give edges at
  // 102 and 114. C only moves the pen afterwards.
  out.left = q.x + layout.M + m.A * q.scaleX;
  out.right = out.left + m.B * q.scaleX;
  out.top = q.y + layout.offset;
  out.bottom = out.top + layout.lineH;
  out.image = false;
}

void NFont::LayOutQueued(const QueuedString& q, NUtilVector<PlacedQuad>& out) {
  if (!q.text || q.length < 1) return;
  Layout layout(*this, q.text, q.length, -1, q.x, q.y, q.scaleX, q.scaleY, q.wrapWidth, q.boxHeight,
                q.lineSpacing, false);
  auto onGlyph = [&](const NFontMapping& m) {
    // A glyph without a picture makes no quad, though Run still moves the pen by its advance.
    if (!(m.B > 0.0f)) return;
    PlacedQuad quad;
    PlaceGlyph(q, layout, m, quad);
    out.push(quad);
  };
  // As the set would queue the image: its quad, and the pen moved on by it.
  auto onImage = [&](int32_t at) {
    NInlinedImage image;
    NGlyphSet* set = ResolveImage(q.text + at, image);
    if (!set || !set->HasGlyph(image.glyph)) return;
    NGlyphSet::QueuedGlyph g;
    g.glyph = set->GetGlyph(image.glyph);
    g.x = q.x + layout.M;
    g.y = q.y + layout.offset;
    g.scaleX = q.scaleX;
    g.scaleY = q.scaleY;
    g.lineHeight = layout.lh;
    float pos[12], tex[8], mod[8];
    NGlyphSet::BuildQuad(g, pos, tex, mod);
    PlacedQuad quad;
    quad.left = pos[0];
    quad.right = pos[3];
    // The set builds quads with y pointing up, so the sign is turned back to the downward y used
    // for text here.
    quad.top = -pos[1];
    quad.bottom = -pos[7];
    quad.image = true;
    out.push(quad);
    // The same width Advance counts for an image, so wrapping and placement agree.
    layout.M += layout.lh * g.glyph.width * q.scaleX;
  };
  layout.Run(onGlyph, onImage);
}

void NFont::RenderWith(NRenderer* renderer, NRenderableInst*) {
  DrawSink sink(*this, renderer);
  const float lh = float(GetLineHeight());
  for (const QueuedString& q : queue) {
    Layout layout(*this, q.text, q.length, -1, q.x, q.y, q.scaleX, q.scaleY, q.wrapWidth, q.boxHeight,
                  q.lineSpacing, false);
    // The picture sits centred in a square cell as wide as the line is high,
    // so the modulation texture lies over every glyph the same way.
    auto onGlyph = [&](const NFontMapping& m) {
      if (!(m.B > 0.0f)) return;
      PlacedQuad quad;
      PlaceGlyph(q, layout, m, quad);
      const float left = quad.left, right = quad.right, top = quad.top, bottom = quad.bottom;
      // The margin left on each side of the cell: a line height of 16 and a picture 8 wide give
      // 0.25, so the modulation runs from 0.25 to 0.75.
      const float r = lh != 0.0f ? (lh - m.B) / (2.0f * lh) : 0.0f;
      // Corners run top left, top right, bottom left, bottom right, and the texture arrays must
      // keep that order. Text has y growing downwards, hence the signs.
      const float pos[12] = {left, -top, 0, right, -top, 0, left, -bottom, 0, right, -bottom, 0};
      const float tex[8] = {m.uMin, m.vMin, m.uMax, m.vMin, m.uMin, m.vMax, m.uMax, m.vMax};
      const float mod[8] = {r, 0, 1 - r, 0, r, 1, 1 - r, 1};
      sink.Quad(pos, tex, mod, q.colour, q.bottomColour);
    };
    auto onImage = [&](int32_t at) {
      NInlinedImage image;
      NGlyphSet* set = ResolveImage(q.text + at, image);
      if (!set) return;
      NColor8 top = q.colour, bottom = q.bottomColour;
      if (keepImageColours) {
        const NColor8 white(255, 255, 255, 255), black(0, 0, 0, 255);
        // White leaves an image's own colours untinted.
        top = bottom = white;
        // A shadow pass of opaque text puts black images under images that
        // keep their own colours.
        if (q.colour == black && q.bottomColour.r == 0 && q.bottomColour.g == 0 && q.bottomColour.b == 0)
          top = bottom = q.bottomColour.a == 255 ? black : white;
      }
      float pen = q.x + layout.M;
      float negatedTop = -(q.y + layout.offset);
      set->DrawGlyph(image.glyph, lh, pen, negatedTop, q.scaleX, q.scaleY, top, bottom, true, q.wrapWidth,
                     q.boxHeight, q.lineSpacing);
      // The set moved the pen past the image; it is stored relative to the string's start, as the
      // walk expects.
      layout.M = pen - q.x;
    };
    layout.Run(onGlyph, onImage);
  }
  // Draws the last, partly filled batch.
  sink.Flush();
  charactersUsed = 0;
  queue.clear();
  // The buffer starts over, so a later call must not take the old copy for its own text.
  lastSource = nullptr;
  lastLength = 0;
}

void NFont::Tick_CommitUpdate(float, unsigned char) {
  // Drops text that was queued but not rendered, so it neither shows up in a later frame nor uses
  // up the buffer.
  charactersUsed = 0;
  queue.clear();
  lastSource = nullptr;
  lastLength = 0;
  ++frameCount;
}

void NFont::ReleaseDynamic() { NQuadBatch::FreeBuffers(*this); }

// Sized for the largest batch DrawSink collects before it draws.
void NFont::RenewDynamic() { NQuadBatch::MakeBuffers(*this, kMaxQuads); }

// If the file is not found, the font still exists but has no glyphs, and its characters have no
// width.
NDefaultFont::NDefaultFont() { LoadMapping("Font_Tahoma_8_256.uv"); }
