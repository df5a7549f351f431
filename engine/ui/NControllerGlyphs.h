#pragma once
// Controller buttons as glyph sets, for prompts and binding lists: one set
// per family of pads, Xbox-type ("xbox"), PlayStation-type ("ps") and a
// generic pad ("gen"). All three use the same glyph names, so a text written
// for one family shows the matching button of whichever family is in use
// (the input subsystem follows the selected pad, the configuration may force
// one family). Each sheet is 4 cells across and 8 down; every glyph is one
// line height high. The PlayStation set has its back and start buttons two
// cells wide, and a touch pad and a home button of its own.

#include "engine/core/NHashedString.h"
#include "engine/present2d/NGlyphSet.h"

class NXboxGlyphs : public NGlyphSet {
 public:
  NXboxGlyphs();
};

class NPSGlyphs : public NGlyphSet {
 public:
  NPSGlyphs();
};

class NGenGlyphs : public NGlyphSet {
 public:
  NGenGlyphs();
};

// The set of a family by its group name; null for any other name.
NGlyphSet* NewControllerGlyphSet(NHashedString family);
