#pragma once
// What logic texts and the player ask of the gameplay's pickup, collect,
// allegiance, dialog and interaction components. The gameplay folder
// registers itself here when it starts; until then no entity has any of them
// and the logic leaves "pickup", "trycollect" and "initdialog" to the game.
//
// Components are reached from the objects by the Resolve rules; every call
// does nothing (or answers null) without them.

#include <cstdint>

#include "engine/core/NHashedString.h"

class NDefFileNode;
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
  // How the sides of the two objects' allegiance components stand: enemy
  // when they differ, friendly when they agree. False (outputs untouched)
  // unless both have one, so a side-less entity is taken as either.
  virtual bool CompareAllegiance(NRTTIBase* /*a*/, NRTTIBase* /*b*/, bool& /*enemy*/, bool& /*friendly*/) {
    return false;
  }
  // When provider has a dialog provider and consumer a dialog consumer:
  // raises the game's dialog audio cue 0, plays the sound "Throw" at volume
  // 0.45, stores the consumer in the provider, starts the provider's dialog
  // from its template and attaches the consumer to it. Nothing otherwise.
  virtual void InitDialog(NRTTIBase* /*provider*/, NRTTIBase* /*consumer*/) {}
  // The dialog consumer related to object: false (outputs untouched)
  // without one; else providerOwner is the entity of its current provider
  // (null when none) and lineShowing tells whether a dialog text is on
  // screen.
  virtual bool GetDialogState(NRTTIBase* /*consumer*/, NEntity*& /*providerOwner*/, bool& /*lineShowing*/) {
    return false;
  }
  // Types out and draws the consumer's dialog; anchor 1 puts the box in the
  // lower half of the view (its owner stands in the upper half), 0 in the
  // upper. Nothing without a consumer.
  virtual void TickDialog(NRTTIBase* /*consumer*/, int32_t /*anchor*/) {}
  // Draws the prompt over the interaction target the frob component related
  // to object remembers; nothing without one.
  virtual void RenderFrobPrompt(NRTTIBase* /*object*/) {}
  // The frob component related to object: remember the best interaction
  // target now; interact with the remembered one (false when there is none).
  virtual void UpdateFrob(NRTTIBase* /*object*/) {}
  virtual bool Frob(NRTTIBase* /*object*/) { return false; }
  // The frob component's probe: its reach, the primitive it sweeps and the
  // filter bits of the sweep.
  virtual void SetUpFrob(NRTTIBase* /*object*/, float /*reach*/, NHashedString /*primitive*/,
                         uint32_t /*filter*/) {}
  // Makes handler the only entry of the consumer's dialog-closed delegate.
  virtual void SetDialogClosedHandler(NRTTIBase* /*consumer*/, void (*/*handler*/)(NEntity*)) {}
  // Whether object has both a dialog provider and a dialog consumer.
  virtual bool CanHoldOwnDialog(NRTTIBase* /*object*/) { return false; }
  // Opens a dialog of object's provider on its own consumer: the provider's
  // settings (instant text and box width 15 for a status screen, else all
  // back to their defaults), the provider serving the consumer, its template
  // cleared and built from the "DialogProvider" node, started, and the
  // consumer attached. Nothing without both components.
  virtual void OpenOwnDialog(NRTTIBase* /*object*/, NDefFileNode const& /*dialog*/, bool /*statusScreen*/) {}

  // The dialog of the consumer related to object. Moves the selected option
  // by step, wrapping (false while the line types out or without options).
  virtual bool MoveDialogSelection(NRTTIBase* /*consumer*/, int32_t /*step*/) { return false; }
  // False when the provider's current line may not be closed ("NoClose");
  // true without a provider.
  virtual bool CanCloseDialog(NRTTIBase* /*consumer*/) { return true; }
  virtual void CloseDialog(NRTTIBase* /*consumer*/) {}
  // True once the advance delay has run out.
  virtual bool CanAdvanceDialog(NRTTIBase* /*consumer*/) { return false; }
  // Completes a half-typed line or goes to the next node (true); false when
  // the dialog ended and was closed.
  virtual bool AdvanceDialog(NRTTIBase* /*consumer*/) { return false; }
  // Hands a dialog audio cue to the game: 0 a screen opens, 1 it closes, 2
  // it advances, 3 the selection moves up, 4 down, 6 a line is completed.
  virtual void PlayDialogAudio(int32_t /*cue*/) {}

  // The registered gameplay, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NInteractionInterface* Instance;
  static void SetInstance(NInteractionInterface* interaction) { Instance = interaction; }
};
