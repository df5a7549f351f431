#pragma once
// What logic texts ask of the gameplay's named random streams: one draw from
// a stream of an entity's random-number component. The gameplay folder
// registers itself here when it starts; until then no entity has streams and
// the logic leaves its "roll" query to the game.

#include "engine/core/NHashedString.h"

class NRTTIBase;

class NRNGInterface {
 public:
  virtual ~NRNGInterface() = default;

  // A float in [0, 1) from the named stream of the random-number component
  // related to object (Resolve rules), which advances the stream. False,
  // with out untouched and nothing drawn, without such a component.
  virtual bool GetFloat_1Exc(NRTTIBase* /*object*/, NHashedString const& /*stream*/, float& /*out*/) {
    return false;
  }

  // The registered streams, or null. Not owned: whoever registers them
  // clears them (SetInstance(nullptr)) before they die.
  static NRNGInterface* Instance;
  static void SetInstance(NRNGInterface* rng) { Instance = rng; }
};
