/*
 * Runs a queue of timed messages and derives the text, its opacity and the panel's size from the
 * front entry. Tick counts the time down; Render then draws the text and writes the quad's
 * visibility and the material's size. Opacity travels the other way: the material asks its
 * informant for it through SetParam, so text and panel fade from the same GetOpacity.
 */
#include "engine/ui/NPopupComponent.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NPopupBackdrop.h"

NPopupComponent::NPopupComponent() {
  if (PopupBackdropQuad* quad = NPopupBackdrop::FindQuad()) {
    quad->visible = false;
    // This replaces any earlier informant, whose OwnQuad returns null from then on, so its Clear
    // and destructor no longer touch the panel.
    quad->GetPopupMaterial()->SetDeferredSPI(this);
  }
}

NPopupComponent::~NPopupComponent() {
  if (PopupBackdropQuad* quad = OwnQuad()) {
    quad->visible = false;
    quad->GetPopupMaterial()->SetDeferredSPI(nullptr);
  }
}

PopupBackdropQuad* NPopupComponent::OwnQuad() const {
  PopupBackdropQuad* quad = NPopupBackdrop::FindQuad();
  return quad && quad->GetPopupMaterial()->GetDeferredSPI() == this ? quad : nullptr;
}

void NPopupComponent::QueueMessage(NString const& text) { queue.push(PopupMessage{text, kMessageTime}); }

void NPopupComponent::Clear() {
  queue.clear();
  if (PopupBackdropQuad* quad = OwnQuad()) quad->visible = false;
}

void NPopupComponent::Tick(float step) {
  if (queue.empty()) return;
  queue[0].remaining -= step;
  // At most one message leaves per tick and the overshoot is not carried on: a step of 7 seconds
  // ends the front message, and the next still has its full 5.
  if (queue[0].remaining < 0) queue.erase(0);
}

float NPopupComponent::RawOpacity() const {
  if (queue.empty()) return 0;
  const float t = queue[0].remaining;
  // Time counts down, so small values are the fade out: 0.25 seconds left gives 0.5, and so does
  // 4.75 on the way in.
  if (t < kFadeTime) return t / kFadeTime;
  if (t > kMessageTime - kFadeTime) return (kMessageTime - t) / kFadeTime;
  return 1;
}

float NPopupComponent::GetOpacity() const { return std::clamp(RawOpacity(), 0.0f, 1.0f); }

void NPopupComponent::Render() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (!game || game->screenWidth <= 0 || game->screenHeight <= 0) return;
  const float W = float(game->screenWidth);
  const float H = float(game->screenHeight);
  NFont* font = game->GetPopupFont();
  // The font is drawn at half size on a screen 768 high and at full size on one 1536 high.
  const float scale = H / 768.0f * 0.5f;
  const float line = font ? scale * float(font->GetLineHeight()) : 0.0f;
  // Text and panel keep to a centred 4:3 area. At 1920 by 1080 it is 1440 wide, so the text starts
  // at 240 plus one line height and the panel takes 0.75 of the width; on a narrower screen W is
  // the limit.
  const float safeWidth = std::min(W, H * 1.3333334f);
  float textHeight = 0;
  if (!queue.empty() && font) {
    const NString& text = queue[0].text;
    float textWidth = 0;
    font->MeasureText_Legacy(text.text, text.length, textWidth, textHeight, scale, scale,
                             safeWidth - 2 * line, H, 1, false);
    const uint8_t alpha = uint8_t(GetOpacity() * 255.0f);
    const NColor8 white(255, 255, 255, alpha);
    font->DrawShadowedText_Legacy(text.text, text.length, (W - safeWidth) / 2 + line, H - line - textHeight,
                                  scale, scale, white, white, false, safeWidth - 2 * line, H, 1, 2, 2);
  }
  PopupBackdropQuad* quad = NPopupBackdrop::FindQuad();
  if (!quad) return;
  // A message that has not been ticked yet has opacity 0, so the panel stays hidden until its fade
  // begins.
  quad->visible = !queue.empty() && RawOpacity() > 0;
  PopupBackdropMaterial* material = quad->GetPopupMaterial();
  material->width = safeWidth / W;
  // Reaching one line above the text; nothing at all without a message.
  material->height = queue.empty() ? 0.0f : textHeight / H + 2 * line / H;
}

NHashedString NPopupComponent::GetSerialDataTag() {
  static const NHashedString tag("Popup");
  return tag;
}

void NPopupComponent::CollateSerialData(NDefFileNode&, NUtilVector<NString>&) {}

bool NPopupComponent::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                               NShaderParamInformant* asker) {
  static const NHashedString kOpacity("BackdropOpacity");
  if (mapping && mapping->name == kOpacity) {
    mapping->SetFloatValue(GetOpacity());
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}
