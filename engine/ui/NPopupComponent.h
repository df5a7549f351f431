#pragma once
// Popup messages: short texts shown one after another at the bottom of the
// screen, each for 5 seconds from the moment it reaches the front of the
// queue, fading in over its first half second and out over its last. The
// component draws the front message with the game's popup font and drives
// the one popup panel ("Popup Backdrop"): it sizes and shows it and, as the
// panel material's informant, hands it the message's opacity. Made from the
// definition tag "Popup"; the owner calls Tick and then Render once per
// commit step. The queue is not saved.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NShaderParamInformant.h"

class PopupBackdropQuad;

struct PopupMessage {
  NString text;
  float remaining = 0;  // seconds
};

class NPopupComponent : public NSerialComponent, public NShaderParamInformant {
  NRTTI_DECLARE(NPopupComponent, NSerialComponent)

 public:
  static constexpr float kMessageTime = 5.0f;
  static constexpr float kFadeTime = 0.5f;

  // Hides the panel and becomes its material's informant (when there is a
  // panel).
  NPopupComponent();
  // Hides the panel and lets go of its material, when this component is the
  // informant: another popup component may have taken the panel since.
  ~NPopupComponent() override;

  void QueueMessage(NString const& text);
  // Drops every message, the one shown too, and hides the panel at once.
  void Clear();
  // Counts the front message down; it leaves the queue once its time is
  // below 0, and the next one starts its full time at the next tick.
  void Tick(float step);
  // The front message's opacity, 0 to 1; 0 with an empty queue.
  float GetOpacity() const;
  // Queues the front message on the default font and sizes and shows the
  // panel behind it.
  void Render();

  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // "BackdropOpacity": the opacity; anything else goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Arrival order; the front is shown.
  NUtilVector<PopupMessage> queue;

 private:
  // The opacity before it is held to 0..1.
  float RawOpacity() const;
  // The panel, while this component is its material's informant.
  PopupBackdropQuad* OwnQuad() const;
};
