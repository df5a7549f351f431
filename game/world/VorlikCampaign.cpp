#include "game/world/VorlikCampaign.h"

#include "engine/core/NLogger.h"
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
#include "game/world/WorldMesh.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The definition named by a file name; the shared null node when no source
// holds it.
NDefFileNode& Definition(NString const& name) {
  return NDefMgr::GetInstance()->GetDefMapRef(NHashedString(name.text));
}

bool HasKey(NDefFileNode const& node, const char* key) { return node.Keys(H(key)) != nullptr; }

void AppendChildren(NDefFileNode const& owner, const char* list, const char* item,
                    NUtilVector<NDefFileNode>& out) {
  const NDefFileNode& node = owner.GetChildByName(H(list));
  for (NDefFileNodeIterator it = node.IterBegin(H(item)); it(); it.Advance()) out.push(it.Get());
}

NSpriteComponent* SpriteOf(NEntity* entity) {
  return entity ? entity->GetComponent<NSpriteComponent>() : nullptr;
}

NEntity* EntityOf(NHandle handle) { return Cast<NEntity>(static_cast<NRTTIBase*>(handle)); }

}  // namespace

// ---- Content-free pieces -----------------------------------------------------

namespace VorlikCampaign {

void GatherNodes(NDefFileNode const& campaignRoot, NDefFileNode const& kernelRoot,
                 NUtilVector<NDefFileNode>& maps, NUtilVector<NDefFileNode>& swatches,
                 NUtilVector<NDefFileNode>& palettes) {
  maps.clear();
  swatches.clear();
  palettes.clear();
  const NDefFileNode& campaign = campaignRoot.GetChildByName(H("Campaign"));
  const NDefFileNode& kernel = kernelRoot.GetChildByName(H("Kernel"));
  for (const NDefFileNode* owner : {&campaign, &kernel}) {
    AppendChildren(*owner, "Maps", "Map", maps);
    AppendChildren(*owner, "Swatches", "Swatch", swatches);
    AppendChildren(*owner, "Palettes", "Palette", palettes);
  }
}

void ReadEntry(NDefFileNode const& campaignRoot, NString& mapName, POINT& room) {
  const NDefFileNode& entry =
      campaignRoot.GetChildByName(H("Campaign")).GetChildByName(H("Metadata")).GetChildByName(H("Entry"));
  mapName = HasKey(entry, "MapName") ? entry.GetKeyValue(H("MapName")) : NString();
  room.x = HasKey(entry, "MapX") ? entry.GetKeyValue(H("MapX")).GetInt() : 0;
  room.y = HasKey(entry, "MapY") ? entry.GetKeyValue(H("MapY")).GetInt() : 0;
}

NString PrefixOf(NDefFileNode const& node, const char* what) {
  const NString& id = node.GetKeyValue(H("ID"));
  if (VorlikGame::IsSafeContentId(id)) return id + "_";
  NLog("Campaign: the %s ID \"%s\" holds characters a file name may not; its prefix is \"_\"", what, id.text);
  return NString("_");
}

}  // namespace VorlikCampaign

// ---- Enumeration -------------------------------------------------------------

void CampaignEnumeration::AppendCampaigns(NUtilVector<NString> const& names,
                                          NUtilVector<EnumeratedCampaign>& out) {
  for (const NString& name : names) {
    const NDefFileNode& campaign = Definition(name).GetChildByName(H("Campaign"));
    if (campaign.Null) continue;
    const NDefFileNode& entry = campaign.GetChildByName(H("Metadata")).GetChildByName(H("Entry"));
    EnumeratedCampaign listed;
    listed.FileName = name;
    listed.HasEntry = HasKey(entry, "MapName") && HasKey(entry, "MapX") && HasKey(entry, "MapY");
    out.push(listed);
  }
}

void CampaignEnumeration::EnumerateCampaigns(NUtilVector<EnumeratedCampaign>& out) {
  NUtilVector<NString> names;
  NStreamMgr::GetInstance()->ListFiles(names, "*.xdd", false);
  AppendCampaigns(names, out);
}

void CampaignEnumeration::EnumerateMaps(NString const& campaign, NUtilVector<EnumeratedMap>& out) {
  const NDefFileNode& maps = Definition(campaign).GetChildByName(H("Campaign")).GetChildByName(H("Maps"));
  for (NDefFileNodeIterator it = maps.IterBegin(H("Map")); it(); it.Advance()) {
    const NDefFileNode& map = it.Get();
    if (!HasKey(map, "Name")) continue;
    const NDefFileNode& entry = map.GetChildByName(H("Metadata")).GetChildByName(H("Entry"));
    EnumeratedMap listed;
    listed.Name = map.GetKeyValue(H("Name"));
    listed.HasEntry = HasKey(entry, "MapX") && HasKey(entry, "MapY");
    out.push(listed);
  }
}

void CampaignEnumeration::KeepPlayableCharacters(NUtilVector<NString>& names) {
  // Compacting in one pass: a removed name never makes the walk skip the
  // one that follows it.
  unsigned kept = 0;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (Definition(names[i]).GetChildByName(H("PlayerController")).Null) continue;
    if (kept != i) names[kept] = names[i];
    ++kept;
  }
  if (kept < names.size()) names.erase(kept, names.size() - kept);
}

void CampaignEnumeration::EnumeratePlayableCharacters(NUtilVector<NString>& out) {
  NUtilVector<NString> names;
  NStreamMgr::GetInstance()->ListFiles(names, "*.ndd", false);
  KeepPlayableCharacters(names);
  out.append(names);
}

// ---- The game object's campaign steps ----------------------------------------

void VorlikGame::SelectCampaign(NString const& campaign) {
  CampaignWorldInterface& world = CampaignWorldInterface::Get();
  world.RebuildSessionEntities();

  const NDefFileNode& campaignRoot = Definition(campaign);
  const NDefFileNode& campaignNode = campaignRoot.GetChildByName(H("Campaign"));
  const NString kernelName = campaignNode.GetChildByName(H("Kernel")).GetKeyValue(H("Cooked"));
  const NDefFileNode& kernelRoot = Definition(kernelName);
  VorlikCampaign::GatherNodes(campaignRoot, kernelRoot, CampaignMaps, CampaignSwatches, CampaignPalettes);

  GUIDRooms.clear();

  const NDefFileNode& preload = campaignNode.GetChildByName(H("PreLoad"));
  if (!preload.Null) {
    NDefMgr* defs = NDefMgr::GetInstance();
    for (NDefFileNodeIterator it = preload.IterBegin(H("Entity")); it(); it.Advance()) {
      const NHashedString name(it.Get().GetKeyValue(H("Name")).text);
      defs->MapNameToFilename(name, NHashedString(it.Get().GetKeyValue(H("Filename")).text));
      defs->GetDefByName(name);
    }
  }

  if (PlayerEntity) {
    NScriptComponent* script = PlayerEntity->GetComponent<NScriptComponent>();
    if (script && PlayerEntity->GetComponent<NDataComponent>()) {
      const NHandle self = PlayerEntity->GetHandle();
      script->RunFunctionNode(campaignNode.GetChildByName(H("Metadata")).GetChildByName(H("InitPlayer")),
                              self, self);
      // Data saved for the player's GUID lands after the initialisation.
      NEntityFactory::PostBuildEntity(PlayerEntity, NHashedString(), NHandle());
    }
  }

  CampaignPrefix = VorlikCampaign::PrefixOf(campaignNode, "campaign");
  KernelPrefix = VorlikCampaign::PrefixOf(kernelRoot.GetChildByName(H("Kernel")), "kernel");

  const NString subpaletteDefinition = CampaignPrefix + "Subpalettes.ndd";
  const NString subpaletteImage = CampaignPrefix + "Subpalettes.bmp";
  NImage atlas;
  atlas.loadBMP(subpaletteImage.text);
  NSpriteComponent::UploadSubPalAtlas(Definition(subpaletteDefinition), atlas);
  WorldMesh::UploadSubPalAtlas(Definition(subpaletteDefinition));
  world.FlushWorldShaderParams();
  if (NRenderer::Instance && NRenderer::Instance->initialised) {
    const NHashedString texture = H("Texture_Subpalette_Atlas");
    NRenderer::Instance->unloadTexture(texture);
    NRenderer::Instance->loadTexture(subpaletteImage.text, texture, nullptr);
  }

  for (const NHandle& handle : dynamicEntities)
    if (NSpriteComponent* sprite = SpriteOf(EntityOf(handle))) sprite->TrySubpaletteLookup();
  for (const auto& node : persistentEntities)
    if (NSpriteComponent* sprite = SpriteOf(EntityOf(node.value))) sprite->TrySubpaletteLookup();
  if (NSpriteComponent* sprite = SpriteOf(PlayerEntity)) sprite->TrySubpaletteLookup();
}

void VorlikGame::GetEntryMap(NString const& campaign, NString& mapName, POINT& room) {
  if (!CampaignWorldInterface::Get().HasWorldComponent()) return;
  if (EntryMapOverride.length > 0) {
    mapName = EntryMapOverride;
    room = POINT(0, 0);
    return;
  }
  VorlikCampaign::ReadEntry(Definition(campaign), mapName, room);
}

void VorlikGame::PrimaryRoomLoad(NString const& map, POINT room, NHashedString entrance, uint32_t flags) {
  CampaignWorldInterface& world = CampaignWorldInterface::Get();
  PlayerBase* player = Cast<PlayerBase>(PlayerEntity);
  if (!world.HasWorldComponent() || !player) {
    NLog("PrimaryRoomLoad: no %s; map \"%s\" room (%d, %d) not loaded",
         world.HasWorldComponent() ? "player" : "world component", map.text, room.x, room.y);
    return;
  }
  world.SetPendingMapRoom(NHashedString(map.text), room);
  world.CommitPending("PrimaryRoomLoad", flags);
  // A map of the other kind (overworld or side view) replaces the player.
  player = Cast<PlayerBase>(PlayerEntity);
  if (!player) {
    NLog("PrimaryRoomLoad: map \"%s\" left no player to place", map.text);
    return;
  }
  player->OnRoomLoad(DebugStartHandles, entrance);
}

void VorlikGame::PreSelectZeroContent() {
  CharacterFile = "VK_Arlo.ndd";
  OverworldCharacterFile = "VK_Arlo Overworld.ndd";
  CampaignFile = "ZT_Vorlik Sidra.xdd";
}
