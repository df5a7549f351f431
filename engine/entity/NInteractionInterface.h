#pragma once
// What logic texts ask of the gameplay's pickup, collect and dialog
// components. The gameplay folder registers itself here when it starts;
// until then no entity has any of them and the logic leaves "pickup",
// "trycollect" and "initdialog" to the game.
//
// Components are reached from the objects by the Resolve rules; every call
// does nothing (or answers null) without them.

class NDefinedComponent;
class NEntity;
class NRTTIBase;

class NInteractionInterface {
 public:
  virtual ~NInteractionInterface() = default;

  // The pickup related to object becomes a based child of the carrier and
  // plays the sound "Pickup"; a null carrier picks up nothing.
  virtual void PickedUpBy(NRTTIBase* /*pickup*/, NEntity* /*carrier*/) {}
  // The collect component related to object, with its two roles; null
  // (roles untouched) without one. The logic runs its events.
  virtual NDefinedComponent* GetCollectComponent(NRTTIBase* /*object*/, bool& /*collectable*/,
                                                 bool& /*collector*/) {
    return nullptr;
  }
  // When provider has a dialog provider and consumer a dialog consumer:
  // raises the game's dialog audio cue 0, plays the sound "Throw" at volume
  // 0.45, stores the consumer in the provider, starts the provider's dialog
  // from its template and attaches the consumer to it. Nothing otherwise.
  virtual void InitDialog(NRTTIBase* /*provider*/, NRTTIBase* /*consumer*/) {}

  // The registered gameplay, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NInteractionInterface* Instance;
  static void SetInstance(NInteractionInterface* interaction) { Instance = interaction; }
};
