/*
 * Reads campaign definitions and carries out the game object's steps that depend on them.
 * Selecting a campaign finds its kernel, gathers the map, swatch and palette nodes of both into
 * the lists LoadMap later picks from, initialises the player by script and replaces the
 * sub-palette atlas. GetEntryMap answers where a campaign starts, and PrimaryRoomLoad commits a
 * map and room through the world interface, then places the player. Node lookups are chained
 * without tests in between, because a child that is not found comes back as a null node.
 */
#include "game/world/VorlikCampaign.h"

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NScriptComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderer.h"
#include "game/frame/VorlikGame.h"
#include "game/player/PlayerBase.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/VorlikMapLoad.h"
#include "game/world/WorldMesh.h"

namespace {

NHashedString CampaignHash(const char* text) { return NHashedString(text); }

// The definition named by a file name; the shared null node when no source
// holds it.
NDefFileNode& Definition(NString const& name) {
  return NDefMgr::GetInstance()->GetDefMapRef(NHashedString(name.text));
}

bool CampaignHasKey(NDefFileNode const& node, const char* key) {
  return node.Keys(CampaignHash(key)) != nullptr;
}

// Adds to `out` without clearing it, which lets GatherNodes call it for two owners in turn. The
// vector holds nodes by value, so the lists have their own copies.
void AppendChildren(NDefFileNode const& owner, const char* list, const char* item,
                    NUtilVector<NDefFileNode>& out) {
  const NDefFileNode& node = owner.GetChildByName(CampaignHash(list));
  for (NDefFileNodeIterator it = node.IterBegin(CampaignHash(item)); it(); it.Advance()) out.push(it.Get());
}

NSpriteComponent* SpriteOf(NEntity* entity) {
  return entity ? entity->GetComponent<NSpriteComponent>() : nullptr;
}

NEntity* CampaignEntityOf(NHandle handle) { return Cast<NEntity>(static_cast<NRTTIBase*>(handle)); }

}  // namespace

// ---- Content-free pieces -----------------------------------------------------

namespace VorlikCampaign {

void GatherNodes(NDefFileNode const& campaignRoot, NDefFileNode const& kernelRoot,
                 NUtilVector<NDefFileNode>& maps, NUtilVector<NDefFileNode>& swatches,
                 NUtilVector<NDefFileNode>& palettes) {
  maps.clear();
  swatches.clear();
  palettes.clear();
  const NDefFileNode& campaign = campaignRoot.GetChildByName(CampaignHash("Campaign"));
  const NDefFileNode& kernel = kernelRoot.GetChildByName(CampaignHash("Kernel"));
  // The campaign comes first, so its nodes stand before the kernel's in each list. Where the last
  // match wins, as for map names in SelectMapContent and IsOverworldMap, a kernel map therefore
  // takes the place of a campaign map of the same name.
  for (const NDefFileNode* owner : {&campaign, &kernel}) {
    AppendChildren(*owner, "Maps", "Map", maps);
    AppendChildren(*owner, "Swatches", "Swatch", swatches);
    AppendChildren(*owner, "Palettes", "Palette", palettes);
  }
}

void ReadEntry(NDefFileNode const& campaignRoot, NString& mapName, POINT& room) {
  const NDefFileNode& entry = campaignRoot.GetChildByName(CampaignHash("Campaign"))
                                  .GetChildByName(CampaignHash("Metadata"))
                                  .GetChildByName(CampaignHash("Entry"));
  // Each key is tested on its own, so an entry with "MapX" 3 and no "MapY" gives room (3, 0). All
  // three outputs are written in every case.
  mapName = CampaignHasKey(entry, "MapName") ? entry.GetKeyValue(CampaignHash("MapName")) : NString();
  room.x = CampaignHasKey(entry, "MapX") ? entry.GetKeyValue(CampaignHash("MapX")).GetInt() : 0;
  room.y = CampaignHasKey(entry, "MapY") ? entry.GetKeyValue(CampaignHash("MapY")).GetInt() : 0;
}

POINT ReadMapEntryRoom(NDefFileNode const& campaignRoot, NString const& mapName) {
  const NDefFileNode& maps =
      campaignRoot.GetChildByName(CampaignHash("Campaign")).GetChildByName(CampaignHash("Maps"));
  POINT room(0, 0);
  for (NDefFileNodeIterator it = maps.IterBegin(CampaignHash("Map")); it(); it.Advance()) {
    const NDefFileNode& map = it.Get();
    // Testing for the key first keeps a map without a name from matching an empty `mapName`.
    if (!CampaignHasKey(map, "Name") || !(map.GetKeyValue(CampaignHash("Name")) ^ mapName)) continue;
    const NDefFileNode& entry = map.GetChildByName(CampaignHash("Metadata")).GetChildByName(CampaignHash("Entry"));
    // The walk goes on after a match, so a later map of the same name overwrites both coordinates.
    // A key it lacks is written as 0 and does not keep the earlier map's value.
    room.x = CampaignHasKey(entry, "MapX") ? entry.GetKeyValue(CampaignHash("MapX")).GetInt() : 0;
    room.y = CampaignHasKey(entry, "MapY") ? entry.GetKeyValue(CampaignHash("MapY")).GetInt() : 0;
  }
  return room;
}

NString PrefixOf(NDefFileNode const& node, const char* what) {
  const NString& id = node.GetKeyValue(CampaignHash("ID"));
  // An accepted ID of "AB" gives "AB_", from which SelectCampaign builds "AB_Subpalettes.ndd" and
  // "AB_Subpalettes.bmp". `what` is only the word used in the log line.
  if (VorlikGame::IsSafeContentId(id)) return id + "_";
  NLog("Campaign: the %s ID \"%s\" holds characters a file name may not; its prefix is \"_\"", what,
       PrintablePath(id.text).c_str());
  return NString("_");
}

}  // namespace VorlikCampaign

// ---- Enumeration -------------------------------------------------------------

void CampaignEnumeration::AppendCampaigns(NUtilVector<NString> const& names,
                                          NUtilVector<EnumeratedCampaign>& out) {
  for (const NString& name : names) {
    const NDefFileNode& campaign = Definition(name).GetChildByName(CampaignHash("Campaign"));
    // A definition without the node is no campaign and is dropped. One that has the node but no
    // full entry is still listed, with HasEntry false.
    if (campaign.Null) continue;
    const NDefFileNode& entry =
        campaign.GetChildByName(CampaignHash("Metadata")).GetChildByName(CampaignHash("Entry"));
    EnumeratedCampaign listed;
    listed.FileName = name;
    // ReadEntry would fill a gap with 0 or an empty name; asking for all three keys here tells a
    // declared room (0, 0) from a missing one.
    listed.HasEntry =
        CampaignHasKey(entry, "MapName") && CampaignHasKey(entry, "MapX") && CampaignHasKey(entry, "MapY");
    out.push(listed);
  }
}

void CampaignEnumeration::EnumerateCampaigns(NUtilVector<EnumeratedCampaign>& out) {
  NUtilVector<NString> names;
  NStreamMgr::GetInstance()->ListFiles(names, "*.xdd", false);
  AppendCampaigns(names, out);
}

void CampaignEnumeration::EnumerateMaps(NString const& campaign, NUtilVector<EnumeratedMap>& out) {
  const NDefFileNode& maps =
      Definition(campaign).GetChildByName(CampaignHash("Campaign")).GetChildByName(CampaignHash("Maps"));
  // Nothing is merged: a name that two maps share is listed twice, though loading by that name
  // ends with the last one.
  for (NDefFileNodeIterator it = maps.IterBegin(CampaignHash("Map")); it(); it.Advance()) {
    const NDefFileNode& map = it.Get();
    if (!CampaignHasKey(map, "Name")) continue;
    const NDefFileNode& entry =
        map.GetChildByName(CampaignHash("Metadata")).GetChildByName(CampaignHash("Entry"));
    EnumeratedMap listed;
    listed.Name = map.GetKeyValue(CampaignHash("Name"));
    listed.HasEntry = CampaignHasKey(entry, "MapX") && CampaignHasKey(entry, "MapY");
    out.push(listed);
  }
}

void CampaignEnumeration::KeepPlayableCharacters(NUtilVector<NString>& names) {
  // Compacting in one pass: a removed name never makes the walk skip the
  // one that follows it.
  unsigned kept = 0;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (Definition(names[i]).GetChildByName(CampaignHash("PlayerController")).Null) continue;
    // `kept` never runs ahead of `i`, so a name only moves into a slot already examined. With A,
    // B, C and B dropped, C moves to slot 1 and `kept` ends at 2.
    if (kept != i) names[kept] = names[i];
    ++kept;
  }
  // Cuts off the leftover tail, given as a start and a count: in the example above, one name from
  // slot 2.
  if (kept < names.size()) names.erase(kept, names.size() - kept);
}

void CampaignEnumeration::EnumeratePlayableCharacters(NUtilVector<NString>& out) {
  NUtilVector<NString> names;
  NStreamMgr::GetInstance()->ListFiles(names, "*.ndd", false);
  // The filter runs on a local list because it works in place: run on `out`, it would also test,
  // and could remove, names the caller already had there.
  KeepPlayableCharacters(names);
  out.append(names);
}

// ---- The game object's campaign steps ----------------------------------------

void VorlikGame::SelectCampaign(NString const& campaign) {
  CampaignWorldInterface& world = CampaignWorldInterface::Get();
  // The rebuild comes before the steps that read PlayerEntity and the entity lists, so they work
  // on what it leaves behind.
  world.RebuildSessionEntities();

  const NDefFileNode& campaignRoot = Definition(campaign);
  const NDefFileNode& campaignNode = campaignRoot.GetChildByName(CampaignHash("Campaign"));
  const NString kernelName =
      campaignNode.GetChildByName(CampaignHash("Kernel")).GetKeyValue(CampaignHash("Cooked"));
  const NDefFileNode& kernelRoot = Definition(kernelName);
  // LoadMap selects from these three member lists, so a campaign has to be selected before one of
  // its maps is loaded.
  VorlikCampaign::GatherNodes(campaignRoot, kernelRoot, CampaignMaps, CampaignSwatches, CampaignPalettes);

  GUIDRooms.clear();

  const NDefFileNode& preload = campaignNode.GetChildByName(CampaignHash("PreLoad"));
  if (!preload.Null) {
    NDefMgr* defs = NDefMgr::GetInstance();
    for (NDefFileNodeIterator it = preload.IterBegin(CampaignHash("Entity")); it(); it.Advance()) {
      const NHashedString name(it.Get().GetKeyValue(CampaignHash("Name")).text);
      // The name is tied to its file first, because GetDefByName is given the name alone. Its
      // result is not used here; the call is made ahead of need.
      defs->MapNameToFilename(name, NHashedString(it.Get().GetKeyValue(CampaignHash("Filename")).text));
      defs->GetDefByName(name);
    }
  }

  if (PlayerEntity) {
    NScriptComponent* script = PlayerEntity->GetComponent<NScriptComponent>();
    // The data component is only tested for. Without it, or without a script component, neither
    // the "InitPlayer" script nor the saved-data step after it runs.
    if (script && PlayerEntity->GetComponent<NDataComponent>()) {
      const NHandle self = PlayerEntity->GetHandle();
      script->RunFunctionNode(
          campaignNode.GetChildByName(CampaignHash("Metadata")).GetChildByName(CampaignHash("InitPlayer")),
          self, self);
      // Data saved for the player's GUID lands after the initialisation.
      NEntityFactory::PostBuildEntity(PlayerEntity, NHashedString(), NHandle());
    }
  }

  // The prefixes have to be set before the sub-palette file names below are put together from
  // CampaignPrefix.
  CampaignPrefix = VorlikCampaign::PrefixOf(campaignNode, "campaign");
  KernelPrefix = VorlikCampaign::PrefixOf(kernelRoot.GetChildByName(CampaignHash("Kernel")), "kernel");

  const NString subpaletteDefinition = CampaignPrefix + "Subpalettes.ndd";
  const NString subpaletteImage = CampaignPrefix + "Subpalettes.bmp";
  NImage atlas;
  atlas.loadBMP(subpaletteImage.text);
  // Sprites and the world mesh take the same definition, and the renderer's texture below comes
  // from the same image file. They have to change together, or lookups would refer to a different
  // atlas from the one drawn.
  NSpriteComponent::UploadSubPalAtlas(Definition(subpaletteDefinition), atlas);
  WorldMesh::UploadSubPalAtlas(Definition(subpaletteDefinition));
  world.FlushWorldShaderParams();
  // Without an initialised renderer only the texture is left out; the uploads above and the
  // lookups below still run. The old texture is unloaded first because the new one takes the same
  // name.
  if (NRenderer::Instance && NRenderer::Instance->initialised) {
    const NHashedString texture = CampaignHash("Texture_Subpalette_Atlas");
    NRenderer::Instance->unloadTexture(texture);
    NRenderer::Instance->loadTexture(subpaletteImage.text, texture, nullptr);
  }

  // Sprites that already exist looked up their sub-palette under the former atlas, so they look it
  // up again. This has to follow the upload above. Dynamic entities, persistent entities and the
  // player are held in separate places, hence three passes.
  for (const NHandle& handle : dynamicEntities)
    if (NSpriteComponent* sprite = SpriteOf(CampaignEntityOf(handle))) sprite->TrySubpaletteLookup();
  for (const auto& node : persistentEntities)
    if (NSpriteComponent* sprite = SpriteOf(CampaignEntityOf(node.value))) sprite->TrySubpaletteLookup();
  if (NSpriteComponent* sprite = SpriteOf(PlayerEntity)) sprite->TrySubpaletteLookup();
}

void VorlikGame::GetEntryMap(NString const& campaign, NString& mapName, POINT& room) {
  // On this path `mapName` and `room` stay as the caller passed them in, so they need sensible
  // values beforehand.
  if (!CampaignWorldInterface::Get().HasWorldComponent()) return;
  if (EntryMapOverride.length > 0) {
    mapName = EntryMapOverride;
    // A chosen map starts at its own entry: not every map has a room (0, 0).
    room = VorlikCampaign::ReadMapEntryRoom(Definition(campaign), mapName);
    return;
  }
  VorlikCampaign::ReadEntry(Definition(campaign), mapName, room);
}

bool VorlikGame::IsOverworldMap(NString const& campaign, NString const& mapName) {
  const NDefFileNode& campaignRoot = Definition(campaign);
  const NString kernelName = campaignRoot.GetChildByName(CampaignHash("Campaign"))
                                 .GetChildByName(CampaignHash("Kernel"))
                                 .GetKeyValue(CampaignHash("Cooked"));
  // Local lists keep the current campaign's CampaignMaps, CampaignSwatches and CampaignPalettes
  // untouched, so the question can be asked about a campaign that is not selected.
  NUtilVector<NDefFileNode> maps, swatches, palettes;
  VorlikCampaign::GatherNodes(campaignRoot, Definition(kernelName), maps, swatches, palettes);
  bool overworld = false;
  // There is no early exit: the last map of the name decides, as in SelectMapContent, so the
  // answer agrees with the kind of player LoadMap builds. An empty or unknown name gives false.
  for (const NDefFileNode& map : maps)
    if (mapName.length > 0 && (map.GetKeyValue(CampaignHash("Name")) ^ mapName))
      overworld = VorlikMapLoad::ReadMapDefaults(map).Overworld;
  return overworld;
}

void VorlikGame::PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) {
  CampaignWorldInterface& world = CampaignWorldInterface::Get();
  PlayerBase* player = Cast<PlayerBase>(PlayerEntity);
  // The cast also leaves `player` null when PlayerEntity is not a PlayerBase. If both the world
  // component and the player are missing, the log names the world component.
  if (!world.HasWorldComponent() || !player) {
    NLog("PrimaryRoomLoad: no %s; map \"%s\" room (%d, %d) not loaded",
         world.HasWorldComponent() ? "player" : "world component", PrintablePath(map.text).c_str(), room.x,
         room.y);
    return;
  }
  // The target has to be set before the commit, since CommitPending is given only a caller's name
  // and the flags.
  world.SetPendingMapRoom(NHashedString(map.text), room);
  world.CommitPending("PrimaryRoomLoad", flags);
  // A map of the other kind (overworld or side view) replaces the player.
  player = Cast<PlayerBase>(PlayerEntity);
  // LoadMap can destroy the old player and fail to build the other kind, so the pointer taken
  // before the commit must not be used from here on.
  if (!player) {
    NLog("PrimaryRoomLoad: map \"%s\" left no player to place", PrintablePath(map.text).c_str());
    return;
  }
  player->OnRoomLoad(DebugStartHandles, entrance);
}

// Only file names are set; nothing is loaded yet. LoadMap reads the two character names when it
// has to build a player, so a change made later counts only from the next player built.
void VorlikGame::PreSelectZeroContent() {
  CharacterFile = "VK_Arlo.ndd";
  OverworldCharacterFile = "VK_Arlo Overworld.ndd";
  CampaignFile = "ZT_Vorlik Sidra.xdd";
}
