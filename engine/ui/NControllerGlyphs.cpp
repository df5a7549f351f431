/*
 * Fills each pad family's glyph set from constant tables of button names and sheet positions, and
 * makes the set for a family name. The constructors pass whole tables to AddCells, which gives
 * each row one cell of the sheet and a size of 1 by 1. The PlayStation set takes only the tables
 * it shares and adds rows of its own for the rest.
 */
#include "engine/ui/NControllerGlyphs.h"

namespace {

// Fractions of the sheet, 1/4 across and 1/8 down: "rsb" at (0.25, 0.5) is the second cell of the
// fifth row.
constexpr float kCellU = 0.25f;
constexpr float kCellV = 0.125f;

struct Cell {
  const char* name;
  float u, v;
};

// The cells shared by every family, in table order.
const Cell kFaceAndSticks[] = {{"a", 0, 0},
                               {"b", 0.25f, 0},
                               {"x", 0.5f, 0},
                               {"y", 0.75f, 0},
                               {"dp_up", 0, 0.125f},
                               {"dp_down", 0.25f, 0.125f},
                               {"dp_left", 0.5f, 0.125f},
                               {"dp_right", 0.75f, 0.125f},
                               {"lsy+", 0, 0.25f},
                               {"lsy-", 0.25f, 0.25f},
                               {"lsx-", 0.5f, 0.25f},
                               {"lsx+", 0.75f, 0.25f},
                               {"rsy+", 0, 0.375f},
                               {"rsy-", 0.25f, 0.375f},
                               {"rsx-", 0.5f, 0.375f},
                               {"rsx+", 0.75f, 0.375f},
                               {"lsb", 0, 0.5f},
                               {"rsb", 0.25f, 0.5f}};
// Kept out of the table above because the PlayStation set places these two names elsewhere, with
// wider pictures.
const Cell kMenuButtons[] = {{"back", 0.5f, 0.5f}, {"start", 0.75f, 0.5f}};
const Cell kShoulders[] = {
    {"lb", 0, 0.625f}, {"rb", 0.25f, 0.625f}, {"lt", 0.5f, 0.625f}, {"rt", 0.75f, 0.625f}};

void AddCells(NGlyphSet& set, const Cell* cells, size_t count) {
  for (size_t i = 0; i < count; ++i)
    set.AddGlyph(NGlyph{cells[i].u, cells[i].v, kCellU, kCellV, 1, 1, 0, 0}, NHashedString(cells[i].name));
}

// Takes the row count from the array type, so a table can grow without a count to update.
template <size_t N>
void AddCells(NGlyphSet& set, const Cell (&cells)[N]) {
  AddCells(set, cells, N);
}

void AddCommonLayout(NGlyphSet& set) {
  AddCells(set, kFaceAndSticks);
  AddCells(set, kMenuButtons);
  AddCells(set, kShoulders);
}

}  // namespace

NXboxGlyphs::NXboxGlyphs() { AddCommonLayout(*this); }

NGenGlyphs::NGenGlyphs() { AddCommonLayout(*this); }

// Doesn't call AddCommonLayout, which would also add the one-cell "back" and "start".
NPSGlyphs::NPSGlyphs() {
  AddCells(*this, kFaceAndSticks);
  AddCells(*this, kShoulders);
  // Wider pictures: a two-cell glyph is drawn two line heights wide.
  struct Wide {
    const char* name;
    float u, v, du, width;
  };
  // Change du and width together: 0.5 / 0.25 is two cells, so width 2; "home" covers one cell, so
  // width 1.
  const Wide kOwn[] = {{"back", 0, 0.875f, 0.5f, 2},
                       {"start", 0.5f, 0.875f, 0.5f, 2},
                       {"touchpad", 0, 0.75f, 0.5f, 2},
                       {"home", 0.5f, 0.75f, 0.25f, 1}};
  for (const Wide& w : kOwn)
    AddGlyph(NGlyph{w.u, w.v, w.du, kCellV, w.width, 1, 0, 0}, NHashedString(w.name));
}

// Each call makes a new set and keeps no pointer to it, so freeing it falls to the caller.
NGlyphSet* NewControllerGlyphSet(NHashedString family) {
  static const NHashedString xbox("xbox"), ps("ps"), gen("gen");
  if (family == xbox) return new NXboxGlyphs();
  if (family == ps) return new NPSGlyphs();
  if (family == gen) return new NGenGlyphs();
  return nullptr;
}
