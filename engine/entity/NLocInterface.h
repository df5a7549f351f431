#pragma once
// What the entity framework needs of the localisation manager: a localised
// text by file, section and key. The menus folder registers the manager here
// when it starts; until then every text is empty.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"

class NLocInterface {
 public:
  virtual ~NLocInterface() = default;

  // The chosen language's text, else the default language's; a missing entry
  // gives the manager's own "not found" text.
  virtual NString GetString(NHashedString file, NHashedString section, NHashedString key) = 0;

  // The registered manager, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NLocInterface* Instance;
  static void SetInstance(NLocInterface* loc) { Instance = loc; }
};
