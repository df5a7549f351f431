#pragma once
// A font of fixed metrics for the gameplay texts, over a renderer that
// records its GL calls: lines 8 high, every character (the double angle
// quotation mark included) moves the pen 8. Drawn strings are read back from
// the font's queue in their own colour, shadows left out.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "tests/support/GLRecorder.h"

namespace gameplay_test {

struct Drawn {
  std::string text;
  float x, y;
  float lineSpacing = 1;  // a line break moves kLine times this down
};

class FixedFont {
 public:
  static constexpr int32_t kLine = 8;

  FixedFont() {
    NRenderer::GetInstance()->SetGLApi(&gl_);
    font = std::make_unique<NFont>();
    std::memcpy(font->metrics, &kLine, 4);
    const NFontMapping glyph{0, 0, 0.1f, 0.1f, 6, 0, 2};
    for (int c = 33; c < 127; ++c) font->glyphMap.insert(glyph, uint16_t(c));
    font->glyphMap.insert(glyph, uint16_t(0xBB));
    font->glyphMap.insert(NFontMapping{0, 0, 0, 0, 0, 0, 8}, uint16_t(' '));
  }
  ~FixedFont() {
    font.reset();
    NShaderMgr::DestroyInstance();
    NRenderer::DestroyInstance();
  }
  FixedFont(const FixedFont&) = delete;
  FixedFont& operator=(const FixedFont&) = delete;

  // What was queued since the last call, in the text colour only.
  std::vector<Drawn> Take(uint8_t red = 252) {
    std::vector<Drawn> drawn;
    for (const NFont::QueuedString& q : font->queue)
      if (q.colour.r == red) drawn.push_back({std::string(q.text, size_t(q.length)), q.x, q.y, q.lineSpacing});
    font->queue.clear();
    return drawn;
  }

  std::unique_ptr<NFont> font;

 private:
  trov_test::GLRecorder gl_;
};

}  // namespace gameplay_test
