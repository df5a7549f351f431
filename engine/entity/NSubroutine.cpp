/*
 * Times a subroutine and lets the player cut it short. Each Update runs down the prompt timer,
 * handles a skip press, draws the prompt while it is up, and only then advances Elapsed and tests
 * it against Duration. A press either raises the prompt or finishes the subroutine, depending on
 * whether the prompt is already showing.
 */
#include "engine/entity/NSubroutine.h"

#include <cmath>

#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NLocInterface.h"
#include "engine/entity/NPresentationInterface.h"

namespace {
constexpr float kSkipThreshold = 0.5f;
// SDL scancodes of the Alt keys; the frame has Alt combinations of its own.
constexpr int kLeftAlt = 226;
constexpr int kRightAlt = 230;

struct SkipNames {
  NHashedString menus{"Menus"};
  NHashedString gameTimeSubs{"GameTimeSubs"};
  NHashedString controls[3] = {NHashedString("Accept"), NHashedString("Cancel"), NHashedString("Click")};
  NHashedString general{"General"};
  NHashedString confirm{"Confirm"};
};

const SkipNames& Names() {
  static const SkipNames names;
  return names;
}

// The control last used to raise a prompt, shared by every timed subroutine
// so the next prompt names the same button.
NHashedString& LastUsedControl() {
  static NHashedString last;
  return last;
}

// The first match in the order Accept, Cancel, Click wins; without one, which keeps its value.
bool AnyDownEdge(NControlInterface& controls, NHashedString group, NHashedString* which) {
  for (const NHashedString& control : Names().controls) {
    if (controls.IsDownEdge(group, control, kSkipThreshold)) {
      if (which) *which = control;
      return true;
    }
  }
  return false;
}
}  // namespace

// A negative Duration, which has no time limit, counts too; only one within 0.0001 of zero does
// not.
bool NTimedSubroutine::NeedsRecord() { return std::fabs(Duration) > 0.0001f; }

bool NTimedSubroutine::SkipPressed() const {
  NControlInterface* controls = NControlInterface::Instance;
  if (!controls) return false;
  const NHashedString group = (TickFlags & kTickMaskGame) ? Names().gameTimeSubs : Names().menus;
  if (!AnyDownEdge(*controls, group, nullptr)) return false;
  return !controls->IsKeyDown(kLeftAlt) && !controls->IsKeyDown(kRightAlt);
}

bool NTimedSubroutine::Update(float time, float delta) {
  (void)time;
  if (SkipPromptTimer >= 0.0f) SkipPromptTimer -= delta;

  // A negative SkipDelay turns skipping off. Elapsed does not yet include this frame's delta.
  if (SkipDelay >= 0.0f && Elapsed >= SkipDelay && !NEntityGameHooks::Get().GamePaused() && SkipPressed()) {
    // With SkipPromptTime 3, the first press shows the prompt and a second within three seconds
    // finishes; a later one raises the prompt again. With 0 the first press finishes.
    if (SkipPromptTime > 0.0f && SkipPromptTimer <= 0.0f) {
      SkipPromptTimer = SkipPromptTime;
      // SkipPressed has just returned true, so the control interface is known to exist.
      AnyDownEdge(*NControlInterface::Instance, Names().menus, &LastUsedControl());
    } else {
      Finished = true;
    }
  }

  if (SkipPromptTimer > 0.0f) DrawSkipPrompt();

  Elapsed += delta;
  // A Duration of 0 ends on the first update, while a negative one leaves the end to Finished.
  if (Duration >= 0.0f && Elapsed >= Duration) {
    Finished = true;
    return false;
  }
  return !Finished;
}

void NTimedSubroutine::DrawSkipPrompt() {
  NFont* font = NEntityGameHooks::Get().GetDefaultMenuFont();
  NPresentationInterface* presentation = NPresentationInterface::Instance;
  // Before the presentation subsystem and its fonts exist there is nothing
  // to draw with.
  if (!font || !presentation) return;

  SkipControlText.Group = Names().menus;
  SkipControlText.Control = LastUsedControl();
  bool changed = false;
  const NString& controlText = SkipControlText.GetString(&changed);
  // The wording is rebuilt only when the control's text changes; otherwise the stored
  // SkipPromptText is drawn again.
  if (changed) {
    const NString confirm = NLocInterface::Instance ? NLocInterface::Instance->GetString(
                                                          Names().general, NHashedString(), Names().confirm)
                                                    : NString();
    SkipPromptText = confirm.Replace("%s", controlText);
  }

  const int lineHeight = presentation->GetLineHeight(font);
  // Guards the division below, which scales any font to a line kPromptLineHeight high.
  if (lineHeight <= 0) return;
  const float scale = kPromptLineHeight / float(lineHeight);
  const char* text = SkipPromptText.text ? SkipPromptText.text : "";
  const int length = SkipPromptText.text ? SkipPromptText.length : 0;
  float width = 0.0f;
  float height = 0.0f;
  // Measured first because the prompt is anchored by its right and bottom edges.
  presentation->MeasureText_Legacy(font, text, length, width, height, scale, scale, 0.0f, 0.0f, 1.0f, false);
  const NColor8 white(255, 255, 255, 255);
  presentation->DrawShadowedText_Legacy(font, text, length, kPromptRight - width, kPromptBottom - height,
                                        scale, scale, white, white, false, 0.0f, 0.0f, 1.0f, kPromptShadow,
                                        kPromptShadow);
}
