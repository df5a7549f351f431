/*
 * Draws the notice afresh on each update and drives the game's screen fade beside it. Init makes
 * the font and its material; Update runs the base class first, refines the text scale by a few
 * search steps, submits the text and then sets the fade from the elapsed time; Deinit frees both
 * objects and leaves the fade at 1. The font pointer stays null without a running renderer, and
 * Update and Deinit both test it.
 */
#include "game/sequences/PublicTestIntroSplash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/NBaseGame.h"
#include "engine/renderer/NRenderer.h"
#include "game/frame/VorlikGame.h"

namespace {

// Zero slope at both ends, so a fade starts and stops gently; 0, 0.5 and 1 map to themselves.
float SplashSmooth(float f) { return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f); }

void SetScreenFade(float value) {
  if (NBaseGame* game = NBaseGame::GetInstance()) game->screenFade = value;
}

}  // namespace

const char PublicTestIntroSplash::kNoticeText[] =
    "You are playing a public test build. It holds the first part of the game, the Sidra Vale, put together so "
    "that we can hear what you think of how it plays before the full release.\n"
    "\n"
    "The Sidra Vale is where the adventure begins, so you set out with empty hands and a few bombs: every "
    "weapon and charm you carry, you find along the way.\n"
    "\n"
    "We would be glad to hear from you: what felt good, what felt unfair, where you got lost. Every note is "
    "read by the team, and the most common reports shape the changes we make before launch.\n"
    "\n"
    "This build will not receive updates. Fixes, new levels and everything else we learn from you will go "
    "into the full game instead.\n"
    "\n"
    "Thank you for playing and for helping us make it better.\n"
    "\n"
    "- The Cindervale team";

NoticeFontMaterial::NoticeFontMaterial() {
  SetNames("__TROV_Default_HUD.fxo", "__Default_Font Shader", "vor_notice_font.dds", "FONT_vor_notice_font");
}

void NoticeFit::Step(bool fits) {
  if (fits)
    lower = scale;
  else
    upper = scale;
  // If the first try at 1 fits, lower meets upper and the search settles at once. If it fails, 0.5
  // is next, then 0.25 or 0.75; the half-gap drops below kClose after 17 steps, which is four
  // frames at five steps each.
  scale = lower + (upper - lower) * 0.5f;
  // Ends on lower, the last scale that passed, rather than on an untried midpoint.
  if (std::fabs(scale - upper) <= kClose) scale = lower;
  if (std::fabs(scale - lower) <= kClose) settled = true;
}

PublicTestIntroSplash::PublicTestIntroSplash() {
  Name = NHashedString("Intro Splash Cinematic (PUBLIC_TEST_BUILD)");
  NBaseGame* game = NBaseGame::GetInstance();
  Duration = game && game->QuickStart() != 0 ? 0.0f : kDuration;
  TickFlags = kTickMaskEngine;
  BlockInput = true;
  SkipDelay = 3.0f;
  SkipPromptTime = 4.0f;
  Priority = 0;
}

void PublicTestIntroSplash::Init() {
  NDefaultSplashCinematic::Init();
  SetScreenFade(0.0f);
  // A font holds GPU buffers: without a running renderer the notice keeps
  // its timing and shows nothing.
  NRenderer* r = NRenderer::Instance;
  if (!r || !r->initialised) return;
  font = new NoticeFont();
  font->LoadMapping(NoticeFont::kMapping);
  auto* material = new NoticeFontMaterial();
  material->Init();
  font->material = material;
  if (NBaseGame* game = NBaseGame::GetInstance()) r->AddRenderableToRenderGroup(font, game->GetHUDGroupName());
}

bool PublicTestIntroSplash::Fits(NFont& font, float scale, float width, float height) {
  float w = 0.0f, h = 0.0f;
  const int32_t length = int32_t(sizeof(kNoticeText) - 1);
  // The measuring stops early when the box is full, so the text fits only if the stop is at its
  // terminator.
  const char* stop =
      font.MeasureText_Legacy(kNoticeText, length, w, h, scale, scale, width, height, kLineSpacing, false);
  return stop && *stop == '\0';
}

// For 120 s, k is 35.925: the value rises from 0.2 s to 36.125 s, holds 1 until 84.025 s and is
// back at 0 by 119.95 s. A zero duration makes k negative and gives 1 throughout.
float PublicTestIntroSplash::FadeAt(float elapsed, float duration) {
  const float k = 0.3f * (duration - 0.25f);
  float f;
  if (elapsed <= 0.2f + k) {
    f = k > 0.0f ? (elapsed - 0.2f) / k : 1.0f;
  } else {
    const float hold = duration - 0.05f;
    f = elapsed < hold - k ? 1.0f : (hold - elapsed) / k;
  }
  return SplashSmooth(std::clamp(f, 0.0f, 1.0f));
}

bool PublicTestIntroSplash::Update(float time, float delta) {
  const bool going = NDefaultSplashCinematic::Update(time, delta);
  NBaseGame* game = NBaseGame::GetInstance();
  if (font && game) {
    const float mx = Margin(game->screenWidth), my = Margin(game->screenHeight);
    const float w = float(game->screenWidth) - 2.0f * mx;
    const float h = float(game->screenHeight) - 2.0f * my;
    fit.Run([&](float scale) { return Fits(*font, scale, w, h); });
    const NColor8 white(255, 255, 255, 255);
    font->DrawText_Legacy(kNoticeText, int32_t(sizeof(kNoticeText) - 1), mx, my, fit.scale, fit.scale,
                          white, white, false, w, 2000.0f, kLineSpacing, false);
  }
  SetScreenFade(FadeAt(Elapsed, Duration));
  return going;
}

void PublicTestIntroSplash::Deinit(bool forced) {
  if (font) {
    // The renderer must let go of the font before it is deleted, or its groups would keep a
    // dangling pointer.
    if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(font);
    delete font->material;
    font->material = nullptr;
    delete font;
    font = nullptr;
  }
  SetScreenFade(1.0f);
  NDefaultSplashCinematic::Deinit(forced);
}

// A new window size changes the box, so the old bounds prove nothing and the search starts over
// from 1.
void PublicTestIntroSplash::ResolutionChanged(int, int) { fit.Restart(); }

float PublicTestIntroSplash::Margin(int length) { return std::fmax(kMargin, VorlikGame::WindowTextInset(length)); }
