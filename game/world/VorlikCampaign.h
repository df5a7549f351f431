#pragma once
// Campaigns: cooked definitions whose root holds a "Campaign" node naming a
// kernel (a shared definition with a "Kernel" node), their maps, swatches and
// palettes, their entry map and room. Here are the pieces that need no game
// object: gathering a campaign's and its kernel's nodes, reading the entry,
// checking an ID before it becomes a file prefix, and listing campaigns,
// maps and playable characters for the menus. The game object's campaign
// steps (SelectCampaign, GetEntryMap, PrimaryRoomLoad, PreSelectZeroContent)
// are in VorlikCampaign.cpp; map loading in VorlikMapLoad.cpp.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NPointRect.h"
#include "engine/deffile/NDefFile.h"

struct EnumeratedCampaign {
  // The definition file name as listed, e.g. "ZT_Vorlik Sidra.xdd".
  NString FileName;
  // "Metadata"/"Entry" exists with all of "MapName", "MapX" and "MapY".
  bool HasEntry = false;
};

struct EnumeratedMap {
  NString Name;
  // The map's "Metadata"/"Entry" has both "MapX" and "MapY".
  bool HasEntry = false;
};

class CampaignEnumeration {
 public:
  // Each appends to `out` and never clears it first.
  // Every "*.xdd" of the stream sources whose root holds "Campaign", in
  // listing order; kernels are not listed.
  static void EnumerateCampaigns(NUtilVector<EnumeratedCampaign>& out);
  // The campaign's own "Map" nodes that carry a "Name"; kernel maps are not
  // listed.
  static void EnumerateMaps(NString const& campaign, NUtilVector<EnumeratedMap>& out);
  // Every "*.ndd" of the stream sources whose root holds "PlayerController",
  // in listing order.
  static void EnumeratePlayableCharacters(NUtilVector<NString>& out);

  // The filtering steps over given names, for callers that list otherwise.
  static void AppendCampaigns(NUtilVector<NString> const& names, NUtilVector<EnumeratedCampaign>& out);
  // Removes, in place and keeping the order, every name whose definition has
  // no "PlayerController".
  static void KeepPlayableCharacters(NUtilVector<NString>& names);
};

namespace VorlikCampaign {

// Replaces the three lists with the "Map", "Swatch" and "Palette" children
// of the campaign root's "Campaign"/"Maps", "Swatches", "Palettes", each
// followed by those of the kernel root's "Kernel" node. Children of other
// names are ignored.
void GatherNodes(NDefFileNode const& campaignRoot, NDefFileNode const& kernelRoot,
                 NUtilVector<NDefFileNode>& maps, NUtilVector<NDefFileNode>& swatches,
                 NUtilVector<NDefFileNode>& palettes);

// The campaign root's "Campaign"/"Metadata"/"Entry": the map name if the
// key exists (else empty) and the room from "MapX" and "MapY" (decimal; 0
// for a missing key).
void ReadEntry(NDefFileNode const& campaignRoot, NString& mapName, POINT& room);
// The entry room a map of the campaign's own "Maps" declares in its
// "Metadata"/"Entry" ("MapX", "MapY"; the last map of the name, compared
// ignoring case, as loading picks it); (0, 0) when it declares none.
POINT ReadMapEntryRoom(NDefFileNode const& campaignRoot, NString const& mapName);

// "ID" + "_" of a "Campaign" or "Kernel" node; an ID that could reach out of
// the data folder (VorlikGame::IsSafeContentId) is logged and counts as
// empty, so its prefix is "_" alone.
NString PrefixOf(NDefFileNode const& node, const char* what);

}  // namespace VorlikCampaign
