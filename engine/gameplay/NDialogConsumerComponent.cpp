#include "engine/gameplay/NDialogConsumerComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"

namespace {

const NColor8 kTextColour(252, 252, 252, 255);
// Everything is drawn 32 pixels down: the game screen's top border.
constexpr float kDrawShift = 32.0f;
// The box's view and the margin it keeps from its edge (the backdrop's);
// its text starts this far inside its top.
constexpr float kBackdropHeightUnit = NDialogBackdrop::kScreenHeightPixels;
constexpr float kBoxMargin = NDialogBackdrop::kMarginPixels;
constexpr float kTextInset = 16.0f;
// The in-game font fills its whole line: its lines need the gap.
constexpr float kLineSpacing = NFont::kGappedLineSpacing;
// The prompt stands this far below the text and its options.
constexpr float kPromptGap = 4.0f;

// The marker before the selected option: a right-pointing double angle
// quotation mark and a blank.
const char kMarker[] = "\xC2\xBB ";
constexpr int32_t kMarkerBytes = int32_t(sizeof(kMarker) - 1);

NBaseGame* DialogRunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

bool IsEmpty(const NString& text) { return !text.text || text.length <= 0; }

void DrawShadowed(NFont* font, const char* text, int32_t length, float x, float y, float wrap, float box) {
  font->DrawShadowedText_Legacy(text, length, x, y, 1.0f, 1.0f, kTextColour, kTextColour, false, wrap, box,
                                kLineSpacing, 1.0f, 1.0f);
}

}  // namespace

NDialogConsumerComponent::NDialogConsumerComponent() {
  AcceptPrompt.group = NHashedString("Menus");
  AcceptPrompt.control = NHashedString("Accept");
}

NDialogConsumerComponent::~NDialogConsumerComponent() {
  // Render stops game time while text shows; a listener destroyed mid-talk
  // would leave the world frozen for good.
  const bool open = !IsEmpty(Text) || static_cast<NRTTIBase*>(Provider);
  if (open) {
    CloseDialog();
    if (NBaseGame* game = DialogRunningGame()) game->timeScale = 1.0f;
  }
}

NHashedString NDialogConsumerComponent::GetSerialDataTag() {
  static const NHashedString tag("DialogConsumer");
  return tag;
}

void NDialogConsumerComponent::CollateSerialData(NDefFileNode& /*section*/,
                                                 NUtilVector<NString>& /*strings*/) {}

NDialogProviderComponent* NDialogConsumerComponent::LiveProvider() const {
  return Cast<NDialogProviderComponent>(static_cast<NRTTIBase*>(Provider));
}

int32_t NDialogConsumerComponent::FirstVisibleFor(int32_t selected, int32_t count) {
  return std::min(std::max(selected - 2, 0), std::max(count - kVisibleOptions, 0));
}

void NDialogConsumerComponent::Cue(int32_t value) {
  NBaseGame* game = DialogRunningGame();
  if (!game) return;
  DialogAudioCue cue;
  cue.Value = value;
  game->PlayDialogAudio(cue);
}

void NDialogConsumerComponent::StartPage(const NString& text) {
  Text = text;
  Typed = 0.0f;
  Shown = 0;
  AdvanceDelay = -1.0f;
}

void NDialogConsumerComponent::SetProvider(NDialogProviderComponent* provider) {
  Provider = GetHandle(provider);
  NDialogProviderComponent* live = LiveProvider();
  if (!live) return;
  Overflow = NString();
  StartPage(live->Text);
  live->Partner = GetHandle();
  const int32_t count = int32_t(GetOptions().size());
  if (count > 0) {
    Selected = live->DefaultOption;
    FirstVisible = FirstVisibleFor(Selected, count);
  } else {
    Selected = -1;
    FirstVisible = 0;
  }
}

NUtilVector<DialogOption>& NDialogConsumerComponent::GetOptions() {
  NDialogProviderComponent* live = LiveProvider();
  if (live && IsEmpty(Overflow)) return live->Options;
  return EmptyOptions;
}

void NDialogConsumerComponent::CompletePage() {
  Shown = GetPageLimit();
  Typed = float(Shown);
  Cue(6);
  AdvanceDelay = kAdvanceDelay;
}

void NDialogConsumerComponent::Tick() {
  if (IsEmpty(Text)) return;
  NBaseGame* game = DialogRunningGame();
  // Unscaled: the text types and the delay runs while game time stands.
  const float delta = game ? game->engineDelta : 0.0f;
  AdvanceDelay -= delta;
  if (IsTypingComplete()) return;
  NDialogProviderComponent* live = LiveProvider();
  const float speed = live && live->TextSpeed > 0.0f ? live->TextSpeed : kDefaultTextSpeed;
  Typed += speed * delta;
  const int32_t typed = int32_t(Typed);
  const int32_t limit = GetPageLimit();
  if (typed < limit) {
    Shown = typed;
    Cue(5);
  } else {
    Shown = limit;
    Cue(6);
    AdvanceDelay = kAdvanceDelay;
  }
  // Asked every typing frame; the audio manager's restart limit thins it.
  static const NHashedString talky("Talky");
  if (NAudioMgr* audio = NAudioMgr::Instance)
    if (NAudioInterface* sound = audio->PlaySound(talky, false)) sound->SetVolume(kTalkyVolume);
}

bool NDialogConsumerComponent::AdvanceDialog() {
  if (!IsTypingComplete()) {
    CompletePage();
    return true;
  }
  if (!IsEmpty(Overflow)) {
    const NString next = Overflow;
    Overflow = NString();
    StartPage(next);
    return true;
  }
  GetOptions();
  NDialogProviderComponent* live = LiveProvider();
  if (!live || !live->AdvanceDialog(Selected, false, false)) {
    CloseDialog();
    return false;
  }
  // The provider's line may have run logic that removed the provider.
  live = LiveProvider();
  StartPage(live ? live->Text : NString());
  const int32_t count = int32_t(GetOptions().size());
  if (count > 0) {
    Selected = live ? live->DefaultOption : 0;
    FirstVisible = FirstVisibleFor(Selected, count);
  } else {
    Selected = -1;
    FirstVisible = 0;
  }
  return true;
}

bool NDialogConsumerComponent::MoveSelectedOption(int32_t step) {
  if (Shown < Text.CalcPercLen()) return false;
  const int32_t count = int32_t(GetOptions().size());
  if (count <= 0) return false;
  // Wrapped in one step, however large the step.
  int32_t selected = int32_t((int64_t(Selected) + step) % count);
  if (selected < 0) selected += count;
  Selected = selected;
  FirstVisible = FirstVisibleFor(Selected, count);
  return true;
}

void NDialogConsumerComponent::CloseDialog() {
  NDialogProviderComponent* provider = LiveProvider();
  const NHandle self = Provider;
  const NHandle other = GetHandle();
  Provider = NHandle();
  Text = NString();
  Typed = 0.0f;
  Shown = 0;
  Overflow = NString();
  Selected = -1;
  FirstVisible = 0;
  AdvanceDelay = -1.0f;
  if (provider) {
    static const NHashedString onClosed("OnClosed");
    provider->RunEvent(onClosed, self, other);
    if (NDialogProviderComponent* still = Cast<NDialogProviderComponent>(static_cast<NRTTIBase*>(self)))
      still->Partner = NHandle();
  }
  // Taken first: an action may start the next conversation, whose deferred
  // actions wait for its own close.
  NUtilVector<NString> actions = DeferredActions;
  DeferredActions.free();
  for (const NString& action : actions) NLogicCore::Action(action, self, other);
  if (provider && static_cast<NRTTIBase*>(other)) ClosedCallbacks(Owner);
}

void NDialogConsumerComponent::Render(int32_t anchor) {
  NBaseGame* game = DialogRunningGame();
  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  // L, the font's line, sets the widths; a line's step down, the heights.
  const float L = font ? float(font->GetLineHeight()) : 0.0f;
  const float step = L * kLineSpacing;
  NDialogProviderComponent* live = LiveProvider();
  const int32_t width = live ? live->Width : -1;
  const float W = width > 0 ? float(width) * 8.0f : kDefaultBoxWidth;
  // Text keeps its left edge when the box is resized; the box grows right.
  const float widthShift = width > 0 ? float(width - 26) * 4.0f : 0.0f;
  float H = 0.0f;
  float O = 0.0f;
  // The box holds the text, the options, the prompt's line and their
  // margins.
  float boxHeight = 4.0f * step;

  if (!IsEmpty(Text) && font) {
    const int32_t maxLines = live ? live->MaxLines : -1;
    const int32_t minLines = live ? live->MinLines : -1;
    const float T = W - 2.0f * L;
    const float P = (maxLines > 0 ? float(maxLines) + 0.5f : 5.5f) * step;
    const float B = (kScreenWidth - W) * 0.5f;
    const float X = B + L + widthShift;

    // Measured once; only a page not yet broken at its wrap points is
    // measured again after the breaks are written in.
    static NUtilVector<int32_t> breaks;
    breaks.clear();
    float measuredWidth = 0.0f;
    const char* stop = font->MeasureText_Legacy(Text.text, -1, measuredWidth, H, 1.0f, 1.0f, T, P, kLineSpacing,
                                                true, &breaks);
    if (!breaks.empty()) {
      Text = NFont::InsertBreaks(Text, breaks);
      stop = font->MeasureText_Legacy(Text.text, -1, measuredWidth, H, 1.0f, 1.0f, T, P, kLineSpacing, false);
    }
    const int32_t rest = stop ? int32_t(Text.text + Text.length - stop) : 0;
    Overflow = rest > 0 ? NString(stop, rest) : NString();

    H = std::max(H, float(std::max(minLines, 0)) * step);
    NUtilVector<DialogOption>& options = GetOptions();
    const int32_t n = int32_t(options.size());
    O = n > 0 ? float(std::min(n, kVisibleOptions) + 1) * step : 0.0f;
    // The top text starts inside the box's top, the bottom box ends short
    // of the view's foot.
    boxHeight = H + O + 4.0f * step;
    const float Y = anchor == DialogAnchor_Top      ? kBoxMargin + kTextInset
                    : anchor == DialogAnchor_Bottom ? kBackdropHeightUnit - kBoxMargin - boxHeight + kTextInset
                                                    : 0.0f;
    const float x = std::floor(X);
    DrawShadowed(font, Text.text, Text.PercToRealLen(Shown), x, std::floor(Y) + kDrawShift, T, P);

    if (n > 0 && Shown >= Text.CalcPercLen()) {
      float markerWidth = 0.0f, markerHeight = 0.0f;
      font->MeasureText_Legacy(kMarker, kMarkerBytes, markerWidth, markerHeight, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
      const int32_t rows = std::min(n, kVisibleOptions);
      for (int32_t i = FirstVisible; i < FirstVisible + rows && i < n; ++i) {
        if (i < 0) continue;
        const float row = std::floor(Y + H + float(i - FirstVisible + 1) * step) + kDrawShift;
        if (i == Selected) DrawShadowed(font, kMarker, kMarkerBytes, x, row, 0.0f, 0.0f);
        const NString& option = options[unsigned(i)].Text;
        DrawShadowed(font, option.text, option.length, std::floor(X + markerWidth), row, T, 1.5f * L);
      }
    }

    // Under the text and the options, its right end at the text's right
    // edge: inside the box's frame, as far from it as the text is.
    AcceptPrompt.group = NHashedString("Menus");
    AcceptPrompt.control = NHashedString("Accept");
    const NString& prompt = AcceptPrompt.GetString(nullptr);
    float A = 0.0f, promptHeight = 0.0f;
    font->MeasureText_Legacy(prompt.text, -1, A, promptHeight, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false);
    const float promptX = std::floor(X + T - A);
    const float promptY = std::floor(Y + H + O + kPromptGap) + kDrawShift;
    DrawShadowed(font, prompt.text, prompt.length, promptX, promptY, T, 1.5f * L);
  }

  // Looked up without adding an entry: a game without the backdrop simply
  // shows none.
  NEntity* entity = game ? game->GetPersistentEntity(NDialogBackdrop::PersistentName()) : nullptr;
  if (DialogBackdropQuad* box = NDialogBackdrop::QuadOf(entity)) {
    box->visible = !IsEmpty(Text);
    if (DialogBackdropMaterial* material = box->GetDialogMaterial()) {
      material->width = width > 0 ? float(width + 2) * 8.0f / kScreenWidth : 0.875f;
      material->height = boxHeight / kBackdropHeightUnit;
      material->anchor = anchor;
    }
  }

  if (game) game->timeScale = IsEmpty(Text) ? 1.0f : 0.0f;
}
