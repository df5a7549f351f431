/*
 * Turns a component tag from a definition into a component on an entity, in two lookups. A fixed
 * table leads from tag to class name, and Installed() leads from class name to handler. TryInitMap
 * joins the two into TagMap on first use, so DefaultCreation needs a single lookup per tag.
 * RegisterHandler may run before or after that fill: it always updates Installed(), and also
 * updates TagMap when that is already filled.
 */
#include "engine/entity/NDefaultCreationCallbacks.h"

#include "engine/core/NLogger.h"
#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NNameComponent.h"

namespace {

// Several rows may share a class name, which makes their tags aliases; both members point to
// string literals and are hashed where they are used.
struct TagRow {
  const char* tag;
  const char* className;
};

// Every tag the engine knows, with the class it makes.
constexpr TagRow kTagTable[] = {
    {"AI", "NAIComponent"},
    {"Allegiance", "NAllegianceComponent"},
    {"Alleg", "NAllegianceComponent"},
    {"Anim", "NAnimComponent"},
    {"Animate", "NAnimComponent"},
    {"Animation", "NAnimComponent"},
    {"Attach", "NAttachmentComponent"},
    {"Attachment", "NAttachmentComponent"},
    {"Audio", "NAudioComponent"},
    {"Base", "NBasingComponent"},
    {"Basing", "NBasingComponent"},
    {"Cam", "NCameraComponent"},
    {"Camera", "NCameraComponent"},
    {"Check", "NCheckpointComponent"},
    {"Checkpoint", "NCheckpointComponent"},
    {"Collect", "NCollectComponent"},
    {"Coll", "NCollisionComponent"},
    {"Collision", "NCollisionComponent"},
    {"Collide", "NCollisionComponent"},
    {"PlayerController", "NPlayerControllerComponent"},
    {"AIController", "NAIControllerComponent"},
    {"Data", "NDataComponent"},
    {"Delete", "NDeleteComponent"},
    {"Deletion", "NDeleteComponent"},
    {"DialogConsumer", "NDialogConsumerComponent"},
    {"DialogProvider", "NDialogProviderComponent"},
    {"Facing", "NFacingComponent"},
    {"Frob", "NFrobComponent"},
    {"God", "NGodModeComponent"},
    {"GodMode", "NGodModeComponent"},
    {"GUID", "NGUIDComponent"},
    {"Handler", "NHandlerComponent"},
    {"Health", "NHealthComponent"},
    {"Inventory", "NInventoryComponent"},
    {"Lifetime", "NLifetimeComponent"},
    {"Light", "NLightComponent"},
    {"Loc", "NLocProxyComponent"},
    {"LocProxy", "NLocProxyComponent"},
    {"Mana", "NManaComponent"},
    {"Melee", "NMeleeComponent"},
    {"Name", "NNameComponent"},
    {"Physics", "NPhysicsComponent"},
    {"Jump", "NPhysicsComponent"},
    {"Gravity", "NPhysicsComponent"},
    {"Pickup", "NPickupComponent"},
    {"Popup", "NPopupComponent"},
    {"Pusher", "NPusherComponent"},
    {"Renderable", "NRenderableComponent"},
    {"Render", "NRenderableComponent"},
    {"Respawn", "NRespawnComponent"},
    {"RNG", "NRNGComponent"},
    {"Script", "NScriptComponent"},
    {"Scripts", "NScriptComponent"},
    {"Scripted", "NScriptComponent"},
    {"Scripting", "NScriptComponent"},
    {"Shadow", "NShadowComponent"},
    {"Shield", "NShieldComponent"},
    {"Space", "NSpatialComponent"},
    {"Spatial", "NSpatialComponent"},
    {"Spawn", "NSpawnComponent"},
    {"SPI", "NSPIComponent"},
    {"SurfaceOverride", "NSurfaceOverrideComponent"},
    {"Sprite", "NSpriteComponent"},
    {"Tag", "NTagComponent"},
    {"Timer", "NTimerComponent"},
    {"Walk", "NWalkComponent"},
};
// A row added or removed stops the build until kTagCount is changed to match.
static_assert(sizeof kTagTable / sizeof kTagTable[0] == NDefaultCreationCallbacks::kTagCount);

using Handler = NDefaultCreationCallbacks::Handler;

// Installed handlers by class name; the classes of this folder from the start.
NUtilMap<Handler, NHashedString>& Installed() {
  // Filled by the lambda on the first call, with five classes already in it, so these need no
  // registration. The map outlives the call, which lets callers change it through the returned
  // reference.
  static NUtilMap<Handler, NHashedString> handlers = [] {
    NUtilMap<Handler, NHashedString> map;
    map.insert(&NDefaultCreationCallbacks::HandleGUID, NGUIDComponent::StaticGetClassName());
    map.insert(&NDefaultCreationCallbacks::HandleName, NNameComponent::StaticGetClassName());
    map.insert(&NDefaultCreationCallbacks::HandleComponent<NCheckpointComponent>,
               NCheckpointComponent::StaticGetClassName());
    map.insert(&NDefaultCreationCallbacks::HandleComponent<NDeleteComponent>,
               NDeleteComponent::StaticGetClassName());
    map.insert(&NDefaultCreationCallbacks::HandleComponent<NHandlerComponent>,
               NHandlerComponent::StaticGetClassName());
    return map;
  }();
  return handlers;
}

// Walks the rows in order and stops at the first match, so an alias further down costs nothing:
// NPhysicsComponent is found at "Physics", before "Jump" and "Gravity" are reached.
bool TableNamesClass(NHashedString className) {
  for (const TagRow& row : kTagTable)
    if (NHashedString(row.className) == className) return true;
  return false;
}

}  // namespace

NUtilMap<Handler, NHashedString> NDefaultCreationCallbacks::TagMap;

void NDefaultCreationCallbacks::TryInitMap() {
  // Size works as the "already filled" mark because the fill below inserts every row, even those
  // whose handler is null.
  if (TagMap.size() != 0) return;
  // A class without a handler still gets its tags, with null as the value. If nothing was
  // registered before the fill, "Delete" and "Deletion" both lead to the NDeleteComponent handler,
  // while "AI" leads to null.
  for (const TagRow& row : kTagTable) TagMap.insert(GetHandler(NHashedString(row.className)), NHashedString(row.tag));
}

NDefinedComponent* NDefaultCreationCallbacks::DefaultCreation(NEntity* entity, NHashedString tag) {
  TryInitMap();
  const Handler* handler = TagMap(tag);
  // Two cases end in null here: no entry means the tag is not in the table, and an entry holding
  // null means the tag is known but its class has no handler at present.
  return handler && *handler ? (*handler)(entity) : nullptr;
}

bool NDefaultCreationCallbacks::RegisterHandler(NHashedString className, Handler handler) {
  // Checked before anything changes, so a refused name leaves both Installed() and TagMap as they
  // were.
  if (!TableNamesClass(className)) {
    const char* text = className.getString();
    NLog("NDefaultCreationCallbacks: no tag makes a \"%s\"; handler not registered", text ? text : "");
    return false;
  }
  // A null handler takes the class out of Installed(), so GetHandler answers null for it and a
  // later fill stores null under its tags.
  if (handler)
    Installed().insert(handler, className);
  else
    Installed().remove(className);
  // Tags already in the map follow at once; a map filled later reads Installed().
  if (TagMap.size() != 0) {
    // Goes through all rows without stopping at a match, since one class can own several tags:
    // registering NScriptComponent reaches "Script", "Scripts", "Scripted" and "Scripting". On
    // withdrawal the null handler is inserted under the tags instead of the tags being removed, so
    // TagMap does not become empty and trigger another fill.
    for (const TagRow& row : kTagTable)
      if (NHashedString(row.className) == className) TagMap.insert(handler, NHashedString(row.tag));
  }
  return true;
}

Handler NDefaultCreationCallbacks::GetHandler(NHashedString className) {
  // The map answers with a pointer to the stored handler, or null when the class has none; the
  // handler itself is copied out for the caller.
  const Handler* handler = Installed()(className);
  return handler ? *handler : nullptr;
}

NDefinedComponent* NDefaultCreationCallbacks::HandleGUID(NEntity* entity) {
  return HandleComponent<NGUIDComponent>(entity);
}

NDefinedComponent* NDefaultCreationCallbacks::HandleName(NEntity* entity) {
  return HandleComponent<NNameComponent>(entity);
}
