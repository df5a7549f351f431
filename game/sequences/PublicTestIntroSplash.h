#pragma once
// The splash the game shows at start-up: one screen of plain text saying
// what kind of build this is, scaled so the whole text fits the window with
// a margin of 32 pixels or the window's safe inset, whichever is larger. Up
// to 120 s; from 3 s a press shows the confirm prompt and a second press
// within 4 s ends it. Its end hands over to the intro.

#include "engine/present2d/NFont.h"
#include "engine/present2d/NHUDMaterial.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/ui/NDefaultSplashCinematic.h"

// The notice's font: our own sheet, nothing but its class.
class NoticeFont : public NFont {
 public:
  static constexpr const char* kMapping = "vor_notice_font.uv";
};

class NoticeFontMaterial : public NDefaultHUDMaterial {
 public:
  NoticeFontMaterial();
};

// The search for the largest text scale that fits: halves the interval
// between the largest scale known to fit and the smallest known not to.
struct NoticeFit {
  static constexpr int kStepsPerFrame = 5;
  static constexpr float kClose = 0.00001f;

  float scale = 1.0f;
  float lower = 0.0f;
  float upper = 1.0f;
  bool settled = false;

  void Restart() { *this = NoticeFit(); }
  // One step with the verdict for the current scale.
  void Step(bool fits);
  // Up to five steps while not settled; fits answers for a scale. Returns
  // the number of steps taken. A template, so that a capturing lambda is
  // not wrapped on the heap every frame.
  template <typename Fits>
  int Run(Fits&& fits) {
    int steps = 0;
    while (!settled && steps < kStepsPerFrame) {
      Step(fits(scale));
      ++steps;
    }
    return steps;
  }
};

class PublicTestIntroSplash : public NDefaultSplashCinematic, public NResolutionSensitive {
 public:
  static constexpr float kDuration = 120.0f;
  static constexpr float kMargin = 32.0f;
  // The notice's font fills its whole line: its wrapped lines need the gap.
  static constexpr float kLineSpacing = NFont::kGappedLineSpacing;
  static const char kNoticeText[];

  PublicTestIntroSplash();

  void Init() override;
  bool Update(float time, float delta) override;
  void Deinit(bool forced) override;
  void ResolutionChanged(int width, int height) override;

  // The pre-HUD fade value at elapsed time e of a splash lasting d.
  static float FadeAt(float elapsed, float duration);
  // Whether the text laid out at this scale fits a box of width x height.
  static bool Fits(NFont& font, float scale, float width, float height);
  // The text's margin from the window's edges of this length: 32 pixels, or
  // more where the window's safe inset is larger.
  static float Margin(int length);

  NoticeFont* font = nullptr;
  NoticeFit fit;
};
