/*
 * Turns a map name into loaded world data and a player of the fitting kind. SelectMapContent
 * follows names from the map to its swatches and on to their palettes, giving parallel lists of
 * sheets and side files, and ReadMapDefaults reads the metadata. LoadMap, which needs the node
 * lists SelectCampaign filled, packs the sheets into one atlas, loads each palette's side files,
 * opens the map file and replaces a player of the wrong kind. One index means the same palette
 * throughout, so no step may drop an entry.
 */
#include "game/world/VorlikMapLoad.h"

#include <memory>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NTexture.h"
#include "engine/ui/NPopupComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/player/MapPlayer.h"
#include "game/player/Player.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/TileAtlas.h"

namespace {

NHashedString MapLoadHash(const char* text) { return NHashedString(text); }

bool MapLoadHasKey(NDefFileNode const& node, const char* key) {
  return node.Keys(MapLoadHash(key)) != nullptr;
}

bool RendererRunning() { return NRenderer::Instance && NRenderer::Instance->initialised; }

// The largest texture side the driver takes, never more than an image may
// hold; the image limit alone without a running renderer.
int32_t MaxAtlasSide() {
  int32_t side = NImage::kMaxDimension;
  if (RendererRunning() && NRenderer::Instance->GetGLApi()) {
    constexpr uint32_t kGLMaxTextureSize = 0x0D33;
    int32_t driver = 0;
    NRenderer::Instance->GetGLApi()->GetIntegerv(kGLMaxTextureSize, &driver);
    // An answer of 0, which is also what stays if the query writes nothing, is ignored, so the
    // image limit still holds.
    if (driver > 0 && driver < side) side = driver;
  }
  return side;
}

}  // namespace

namespace VorlikMapLoad {

MapContent SelectMapContent(NUtilVector<NDefFileNode> const& maps, NUtilVector<NDefFileNode> const& swatches,
                            NUtilVector<NDefFileNode> const& palettes, NString const& map) {
  MapContent content;
  // Starting from the shared null node lets LoadMap dereference MapNode without a test when no map
  // matches.
  content.MapNode = &NDefFileNode::GetDummyNode();
  if (map.length > 0) {
    // Several nodes may carry the name. The palettes of all of them are collected, while the map
    // file, the back colour and the node itself are overwritten by each match, so the last one
    // stands.
    for (const NDefFileNode& mapNode : maps) {
      if (!(mapNode.GetKeyValue(MapLoadHash("Name")) ^ map)) continue;
      for (NDefFileNodeIterator s = mapNode.IterBegin(MapLoadHash("Swatch")); s(); s.Advance()) {
        // Skipping a reference without a name keeps it from pairing with a swatch that has no name
        // either.
        if (!MapLoadHasKey(s.Get(), "Name")) continue;
        const NString& swatchName = s.Get().GetKeyValue(MapLoadHash("Name"));
        for (const NDefFileNode& swatch : swatches) {
          if (!(swatch.GetKeyValue(MapLoadHash("Name")) ^ swatchName)) continue;
          for (NDefFileNodeIterator p = swatch.IterBegin(MapLoadHash("Palette")); p(); p.Advance()) {
            if (!MapLoadHasKey(p.Get(), "Name")) continue;
            const NString& paletteName = p.Get().GetKeyValue(MapLoadHash("Name"));
            bool known = false;
            // Two swatches may use the same palette. If its name were kept twice, the loop below
            // would push its files twice and shift the index of every palette after it.
            for (const NString& name : content.PaletteNames) known = known || name == paletteName;
            if (!known) content.PaletteNames.push(paletteName);
          }
        }
      }
      content.MapFile = mapNode.GetKeyValue(MapLoadHash("Src"));
      content.BackColor = mapNode.GetKeyValue(MapLoadHash("BackColor"));
      content.MapNode = &mapNode;
    }
  }
  // The outer loop walks the definitions, so they set the index order and not the swatches: with
  // definitions A, B, C and wanted names C, A, palette A gets index 0 and C gets 1. Two
  // definitions of one name take an index each.
  for (const NDefFileNode& palette : palettes) {
    const NString& name = palette.GetKeyValue(MapLoadHash("Name"));
    for (const NString& wanted : content.PaletteNames) {
      if (!(wanted == name)) continue;
      // These four pushes belong together: LoadMap reads the lists with one shared index, up to
      // the number of sheets.
      content.CollisionFiles.push(palette.GetKeyValue(MapLoadHash("Collision")));
      content.CustomFiles.push(palette.GetKeyValue(MapLoadHash("Custom")));
      content.AnimationFiles.push(palette.GetKeyValue(MapLoadHash("Animation")));
      content.Sheets.push(palette.GetKeyValue(MapLoadHash("Src")));
    }
  }
  return content;
}

MapDefaults ReadMapDefaults(NDefFileNode const& mapNode) {
  MapDefaults defaults;
  const NDefFileNode& metadata = mapNode.GetChildByName(MapLoadHash("Metadata"));
  // The node's presence alone counts, whatever it contains; the same goes for "Underwater" below.
  defaults.Overworld = !metadata.GetChildByName(MapLoadHash("Overworld")).Null;
  const NDefFileNode& music = metadata.GetChildByName(MapLoadHash("BGMusic"));
  defaults.Music = MapLoadHasKey(music, "Name") ? music.GetKeyValue(MapLoadHash("Name")) : NString();
  const NDefFileNode& underwater = metadata.GetChildByName(MapLoadHash("Underwater"));
  defaults.Underwater = !underwater.Null;
  defaults.Toxic = defaults.Underwater && (underwater.GetKeyValue(MapLoadHash("Toxic")) ^ "true");
  return defaults;
}

}  // namespace VorlikMapLoad

bool VorlikGame::LoadMap(NString const& map) {
  CampaignWorldInterface& worldSeam = CampaignWorldInterface::Get();
  // The steps below add to World palette by palette, so the former map's data has to go first.
  World.ClearMapData();

  const NHashedString section = worldSeam.GetCurrentCampaign();
  World.NameHeader = ResolveLocSource("Strings", section, MapLoadHash("NameHeader"));
  World.Name = ResolveLocSource("Strings", section, MapLoadHash("Name"));
  World.DescHeader = ResolveLocSource("Strings", section, MapLoadHash("DescHeader"));
  World.Desc = ResolveLocSource("Strings", section, MapLoadHash("Desc"));

  const MapContent content =
      VorlikMapLoad::SelectMapContent(CampaignMaps, CampaignSwatches, CampaignPalettes, map);

  // The clear pass and the dialog material each hold a colour of their own, so a new map has to
  // write it to them as well as to World.
  World.ClearColor = NColor8::FromHex(content.BackColor.text);
  if (NRenderer::Instance)
    if (NRenderPass_Clear* clear =
            NRenderer::Instance->GetRenderPass<NRenderPass_Clear>(MapLoadHash("Clear Pass (Game Scene)")))
      clear->color = World.ClearColor;
  // A dialog box that is not solid black is filled with the same colour.
  if (DialogBackdropQuad* box =
          NDialogBackdrop::QuadOf(GetPersistentEntity(NDialogBackdrop::PersistentName())))
    if (DialogBackdropMaterial* material = box->GetDialogMaterial())
      material->backdropColour = World.ClearColor;
  worldSeam.FlushWorldShaderParams();

  const NHashedString atlasName = MapLoadHash("Texture_WorldTiles");
  // The texture built further down takes the same name, so the former map's one is unloaded first.
  if (RendererRunning()) NRenderer::Instance->unloadTexture(atlasName);

  // The sheets; one that fails to load, or is not 8-bit, takes no room.
  const unsigned count = content.Sheets.size();
  std::vector<NImage> sheets(count);
  NUtilVector<AtlasSheet> sizes;
  for (unsigned i = 0; i < count; ++i) {
    NImage& sheet = sheets[i];
    if (sheet.loadBMP(content.Sheets[i].text) && sheet.bytesPerPixel != 1) {
      NLog("LoadMap: tile sheet \"%s\" is not 8-bit palettised; left out",
           PrintablePath(content.Sheets[i].text).c_str());
      sheet.free();
    }
    // A sheet without pixels still gets an entry, of default size, so index i keeps meaning the
    // same palette in `sheets`, `sizes`, `places` and the file lists.
    AtlasSheet size;
    if (sheet.pixels) size = AtlasSheet{sheet.width, sheet.height};
    sizes.push(size);
  }
  // Read below at every index up to `count`, so packing has to yield an entry for each sheet,
  // placed or not.
  NUtilVector<AtlasPlacement> places;
  const int32_t side = TileAtlas::Pack(sizes, MaxAtlasSide(), places);
  NImage atlas;
  atlas.init(side, side, 1, 8);
  atlas.loadPAL("nes_palette_w_trans.pal");
  for (unsigned i = 0; i < count; ++i) {
    if (!places[i].Placed) {
      NLog("LoadMap: tile sheet \"%s\" (%d x %d) does not fit an atlas of %d x %d; left out",
           PrintablePath(content.Sheets[i].text).c_str(), places[i].Width, places[i].Height, side, side);
      continue;
    }
    // A sheet that did not load may still be marked as placed; it has no pixels to copy.
    if (sheets[i].pixels) TileAtlas::CopySheet(atlas, sheets[i], places[i].X, places[i].Y);
  }
  // Runs once all the sheets are in and before the conversion to RGBA, so the texels are made from
  // the prepared image.
  NSpriteComponent::PrepareTextureForSubpalette(atlas);
  if (RendererRunning()) {
    // Neither a missing texture nor a failed lock stops the load: the map's data is still read.
    // The unlock is paired only with a lock that returned memory.
    if (NTexture* texture = NRenderer::Instance->makeTexture(side, side, NTextureFormat_RGBA, atlasName,
                                                             false, false, false)) {
      if (uint8_t* texels = texture->lock(0)) {
        TileAtlas::ToRGBA(atlas, texels);
        texture->unlock(0);
      }
    }
  }

  // The size of one atlas pixel in texture coordinates. On an atlas of side 1024, a sheet placed
  // at X = 256 gets a U offset of 256 / 1024 = 0.25.
  const float scale = 1.0f / float(side);
  for (unsigned i = 0; i < count; ++i) {
    PerPaletteDatum datum;
    // A palette whose sheet was left out keeps the default offsets but is pushed all the same,
    // because map cells refer to palettes by index.
    if (places[i].Placed) {
      datum.AtlasOffsetU = float(places[i].X) * scale;
      datum.AtlasOffsetV = float(places[i].Y) * scale;
    }
    datum.AtlasScaleU = scale;
    datum.AtlasScaleV = scale;
    // The loaders receive the datum with its atlas place already set, and it is stored in World
    // only when all three are done.
    World.LoadCollisionFile(content.CollisionFiles[i].text, datum);
    World.LoadCustomsFile(content.CustomFiles[i].text, datum);
    World.LoadAnimationsFile(content.AnimationFiles[i].text, datum);
    World.Palettes.push(datum);
  }

  // Opened after the loop, so the palettes that the map's cells index are already complete.
  World.OpenMapFile(content.MapFile.text);

  const MapDefaults defaults = VorlikMapLoad::ReadMapDefaults(*content.MapNode);
  // The messages the replaced player was showing or had waiting: the player
  // who walks on into the other kind of map still reads them.
  NUtilVector<PopupMessage> messages;
  if (PlayerEntity) {
    // This names the class that has to go: an overworld map replaces a Player, a side-view map a
    // MapPlayer. A player of the right kind is kept as it is.
    const NHashedString wrongKind =
        defaults.Overworld ? Player::StaticGetClassName() : MapPlayer::StaticGetClassName();
    if (PlayerEntity->IsA(wrongKind)) {
      // The queue is copied out before the entity that holds the component is destroyed. Clearing
      // the pointer afterwards is what makes the next block build a successor.
      if (NPopupComponent* popup = PlayerEntity->GetComponent<NPopupComponent>()) messages = popup->queue;
      NEntityFactory::DestroyEntity(PlayerEntity);
      PlayerEntity = nullptr;
    }
  }
  // Also reached when there was no player to begin with; `messages` is then empty.
  if (!PlayerEntity) {
    constexpr unsigned int kUnassignedGUID = 0xFFFFFFFFu;
    PlayerBase* built = nullptr;
    if (defaults.Overworld)
      built = NEntityFactory::BuildEntity<MapPlayer>(NHashedString(OverworldCharacterFile.text), NHandle(),
                                                     kUnassignedGUID);
    else
      built =
          NEntityFactory::BuildEntity<Player>(NHashedString(CharacterFile.text), NHandle(), kUnassignedGUID);
    // Assigned before PostDefinition, so code that reads PlayerEntity during that call finds the
    // new player. A failed build leaves it null.
    PlayerEntity = built;
    if (built) {
      built->PostDefinition();
      if (NPopupComponent* popup = built->GetComponent<NPopupComponent>())
        for (const PopupMessage& message : messages) popup->queue.push(message);
    } else
      NLog("LoadMap: no %s player could be built from \"%s\"", defaults.Overworld ? "overworld" : "side-view",
           PrintablePath((defaults.Overworld ? OverworldCharacterFile : CharacterFile).text).c_str());
  }
  // Without a player the map keeps the world's previous defaults.
  if (PlayerEntity) {
    World.DefaultBGMusic = defaults.Music;
    World.DefaultUnderwater = defaults.Underwater;
    World.DefaultToxic = defaults.Toxic;
  }
  // The result does not tell whether a player was built or every sheet found room. PrimaryRoomLoad
  // checks the player itself for that reason.
  return true;
}
