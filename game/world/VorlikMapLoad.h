#pragma once
// What a map of the current campaign is made of, worked out from the
// gathered map, swatch and palette nodes without touching the world: the
// palettes it selects (and so the palette indices its cells use), its map
// file and clear colour, and the defaults its metadata gives every room.
// VorlikGame::LoadMap (VorlikMapLoad.cpp) acts on the result.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"

struct MapContent {
  // Palette names of the map's swatches, each once, in first-seen order.
  NUtilVector<NString> PaletteNames;
  // One entry per selected palette node, in the order of the palette
  // definitions: its tile sheet and side files.
  NUtilVector<NString> Sheets;
  NUtilVector<NString> CollisionFiles;
  NUtilVector<NString> CustomFiles;
  NUtilVector<NString> AnimationFiles;
  // From the last map node of the name.
  NString MapFile;
  NString BackColor;
  // That node, for its metadata; the shared null node when none matched.
  const NDefFileNode* MapNode = nullptr;
};

struct MapDefaults {
  bool Overworld = false;
  NString Music;
  bool Underwater = false;
  bool Toxic = false;
};

namespace VorlikMapLoad {

// Map and swatch names compare ignoring letter case, palette names exactly.
// An empty map name matches nothing. MapNode points into `maps` and lives
// as long as it does.
MapContent SelectMapContent(NUtilVector<NDefFileNode> const& maps, NUtilVector<NDefFileNode> const& swatches,
                            NUtilVector<NDefFileNode> const& palettes, NString const& map);

// A map node's "Metadata": "Overworld"; "BGMusic" "Name"; "Underwater" and
// its "Toxic" = "true" in any letter case.
MapDefaults ReadMapDefaults(NDefFileNode const& mapNode);

}  // namespace VorlikMapLoad
