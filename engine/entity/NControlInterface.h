#pragma once
// What the entity framework needs of the input subsystem: down edges of named
// controls, the keyboard state of the latest poll and the display text of the
// input bound to a control. The input folder registers itself here when it
// starts; until then no control is pressed, no key is held and no control
// has a text.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"

class NControlInterface {
 public:
  virtual ~NControlInterface() = default;

  // The control reached the threshold in its latest update while its previous
  // value was below it; false for unknown groups and controls.
  virtual bool IsDownEdge(NHashedString group, NHashedString control, float threshold) = 0;
  // The key with this SDL scancode was held at the latest poll.
  virtual bool IsKeyDown(int scancode) = 0;
  // Display text of the input currently bound best to the control.
  virtual NString GetControlString(NHashedString group, NHashedString control) = 0;

  // The registered input, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NControlInterface* Instance;
  static void SetInstance(NControlInterface* controls) { Instance = controls; }
};

// The display text of one control, kept between requests so that whoever
// builds something from it rebuilds only when the text changed. The caller
// sets Group and Control before asking.
class NControlTextCache {
 public:
  // The current text; *changed (when given) is true exactly when the text
  // differs from the previous request's, or on the first request.
  const NString& GetString(bool* changed);

  NHashedString Group;
  NHashedString Control;

 private:
  NString Text;
  bool Built = false;
};
