/*
 * Makes engine entities from a class name through a small table of maker functions.
 * DefaultEntityCreation and RegisterMaker both find their row with FindRow; the first calls the
 * row's maker and the second replaces it. The set of names is fixed, and only the makers change
 * while the program runs.
 */
#include "engine/entity/NDefaultEntityCreationCallbacks.h"

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NPlainEntity.h"

namespace {

using Maker = NDefaultEntityCreationCallbacks::Maker;

// The engine's entity classes; the backdrops join when their folders start.
struct EntityRow {
  const char* className;
  Maker maker;
};

// Not const, because RegisterMaker writes the makers. Two rows start with one; the three null rows
// are known names that make nothing until registered.
EntityRow gRows[] = {
    {"NEntity", &NDefaultEntityCreationCallbacks::MakeEntity<NEntity>},
    {"NPlainEntity", &NDefaultEntityCreationCallbacks::MakeEntity<NPlainEntity>},
    {"NDialogBackdrop", nullptr},
    {"NPopupBackdrop", nullptr},
    {"NDepthBackdrop", nullptr},
};

// Names interned once; compared as ids on every build.
const NHashedString* RowNames() {
  // The order must match gRows, since FindRow uses one index for both arrays and loops to the size
  // of gRows. A new row therefore needs its name added here as well.
  static const NHashedString names[] = {NHashedString(gRows[0].className), NHashedString(gRows[1].className),
                                        NHashedString(gRows[2].className), NHashedString(gRows[3].className),
                                        NHashedString(gRows[4].className)};
  return names;
}

EntityRow* FindRow(NHashedString className) {
  const NHashedString* names = RowNames();
  for (unsigned i = 0; i < sizeof gRows / sizeof gRows[0]; ++i)
    if (names[i] == className) return &gRows[i];
  return nullptr;
}

}  // namespace

NEntity* NDefaultEntityCreationCallbacks::DefaultEntityCreation(NHashedString className) {
  const EntityRow* row = FindRow(className);
  // An unknown name and a row without a maker both give null; otherwise the new entity is handed
  // to the caller.
  return row && row->maker ? row->maker() : nullptr;
}

bool NDefaultEntityCreationCallbacks::RegisterMaker(NHashedString className, Maker maker) {
  EntityRow* row = FindRow(className);
  if (!row) {
    const char* text = className.getString();
    NLog("NDefaultEntityCreationCallbacks: \"%s\" is not an engine entity class; not registered",
         text ? text : "");
    return false;
  }
  // Null is stored like any other maker, so a withdrawn class keeps its row and can be registered
  // again later.
  row->maker = maker;
  return true;
}
