/*
 * Saves a component's values as text in a section of a serial data package and reads them back.
 * SaveToSerialData and LoadFromSerialData pick the section by the component's tag and leave the
 * contents to CollateSerialData and ApplyDefinitionData. The DoEZSave and DoEZLoad overloads are
 * helpers for such contents: they keep values under a shared child node, and a load returns false
 * with out untouched when its key is missing. Handles are stored as GUIDs, because a handle itself
 * means nothing in a later run.
 */
#include "engine/entity/NSerialComponent.h"

#include <cstdio>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"

namespace {
const NHashedString& EZNodeName() {
  // Built on first use, so the hashed name does not depend on the order of static initialisers.
  static const NHashedString name("EZNode");
  return name;
}

// Written as "ffffffff" for a handle without a known GUID, and recognised again on loading.
constexpr unsigned int kNoGUID = 0xFFFFFFFFu;

// The format must hold exactly one conversion for an unsigned value. Keys are cut to 31
// characters, so a longer format could lose the index and make items share a key.
NHashedString ItemKey(const char* format, unsigned index) {
  char text[32];
  std::snprintf(text, sizeof text, format, index);
  return NHashedString(text);
}
}  // namespace

NSerialComponent::NSerialComponent() = default;
NSerialComponent::~NSerialComponent() = default;

void NSerialComponent::PostLoad(NHandle /*parent*/, bool /*loaded*/) {}

bool NSerialComponent::HasGUID(unsigned int guid) {
  const NGUIDComponent* component = Resolve<NGUIDComponent>(Owner);
  return component && component->GetGUID() == guid;
}

// Values written through DoEZSave sit in a child node, so they are dropped at each save and must
// all be written again by CollateSerialData; only keys directly on the section outlive a save.
void NSerialComponent::SaveToSerialData(NSerialDataPackage& package) {
  const NHashedString tag = GetSerialDataTag();
  NDefFileNode& section = package.node.GetChildForOutput(tag);
  // Keys stay: one written by an earlier save remains until written again.
  section.Children.free();
  package.strings.free();
  CollateSerialData(section, package.strings);
  // A section with nothing in it is removed again, so that a component without data leaves no
  // trace in the package.
  if (section.Keys.size() != 0 || section.Children.size() != 0) return;
  NUtilVector<NDefFileNode>& children = package.node.Children;
  // Runs from the back because erasing shifts the later children down. With 3 children i takes 2,
  // 1, 0 and stops without wrapping. The section reference points into this vector and must not be
  // used after an erase.
  for (unsigned i = children.size(); i-- > 0;)
    if (children[i].Name == tag) children.erase(i);
}

void NSerialComponent::LoadFromSerialData(NSerialDataPackage const& package) {
  const NDefFileNode& section = package.node.GetChildByName(GetSerialDataTag());
  // Called even when the package has no section for this tag, so ApplyDefinitionData must cope
  // with a node that holds nothing.
  ApplyDefinitionData(section, package.strings, true);
}

void NSerialComponent::StoreEZText(NDefFileNode& node, NHashedString key, const char* text) {
  node.GetChildForOutput(EZNodeName()).SetKeyValue(key, text);
}

// Looks only into the first matching child. The pointer refers to text inside node and lasts only
// as long as that stays unchanged.
const NString* NSerialComponent::FindEZText(NDefFileNode const& node, NHashedString key) {
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != EZNodeName()) continue;
    return child.Keys(key);
  }
  return nullptr;
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, int value) {
  // The longest value, -2147483648, takes 11 characters and the closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  StoreEZText(node, key, text);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, float value) {
  // Nine significant digits give back the very same float on reading.
  char text[32];
  // For example, 0.1f becomes "0.100000001".
  std::snprintf(text, sizeof text, "%.9g", double(value));
  StoreEZText(node, key, text);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, bool value) {
  StoreEZText(node, key, value ? "true" : "false");
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NHashedString value) {
  const char* text = value.getString();
  // A hashed string without text is saved as an empty text, so the key is still there on loading.
  StoreEZText(node, key, text ? text : "");
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NString const& value) {
  node.GetChildForOutput(EZNodeName()).SetKeyValue(key, value);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, const char* value) {
  StoreEZText(node, key, value ? value : "");
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NVec2 const& value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g %.9g", double(value.x), double(value.y));
  StoreEZText(node, key, text);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NVec3 const& value) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double(value.x), double(value.y),
                double(value.z));
  StoreEZText(node, key, text);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NVec4 const& value) {
  // One number takes at most 15 characters, as in -1.23456789e-38, so four with three spaces and
  // the closing zero need 64.
  char text[128];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", double(value.x), double(value.y),
                double(value.z), double(value.w));
  StoreEZText(node, key, text);
}

void NSerialComponent::DoEZSave(NDefFileNode& node, NHashedString key, NHandle value) {
  unsigned int guid = kNoGUID;
  if (NRTTIBase* target = value) {
    if (const NGUIDComponent* component = Resolve<NGUIDComponent>(target))
      guid = component->GetGUID();
  }
  // The target may be gone or have no GUID component; the handle table may still have a GUID
  // reserved for the handle's key. GUID 26 ends up as "0000001a".
  if (guid == kNoGUID && NHandleTable::Instance && !value.IsNull())
    guid = NHandleTable::Instance->LookUpReservationFromKey(value.GetKey());
  char text[16];
  std::snprintf(text, sizeof text, "%08x", guid);
  StoreEZText(node, key, text);
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, int& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = text->GetInt();
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, float& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = text->GetFloat();
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, bool& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = text->GetBool();
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NHashedString& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = text->GetHashed();
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NString& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = *text;
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NVec2& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  const NVec4 v = text->GetVector();
  out.x = v.x;
  out.y = v.y;
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NVec3& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  const NVec4 v = text->GetVector();
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NVec4& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  out = text->GetVector();
  return true;
}

bool NSerialComponent::DoEZLoad(NDefFileNode const& node, NHashedString key, NHandle& out) {
  const NString* text = FindEZText(node, key);
  if (!text) return false;
  const unsigned int guid = unsigned(text->GetHex());
  // The key was there but named no target, so the call succeeds and out keeps the value the caller
  // gave it.
  if (guid == kNoGUID) return true;
  if (NEntity* entity = NEntityFactory::FindEntityByGUID(guid)) {
    out = entity->GetHandle();
    return true;
  }
  // No entity has this GUID at the moment, so the handle is made from the key the table reserves
  // for it.
  out = NHandle(NHandleTable::GetInstance()->LookUpReservationFromGUID(guid));
  return true;
}

void NSerialComponent::DoEZSaveHandleList(NDefFileNode& node, NHashedString countKey, const char* itemFormat,
                                          NUtilVector<NHandle> const& list) {
  // The count goes in first, then one key per index, null handles included, so positions in the
  // list are kept.
  DoEZSave(node, countKey, int(list.size()));
  for (unsigned i = 0; i < list.size(); ++i) DoEZSave(node, ItemKey(itemFormat, i), list[i]);
}

void NSerialComponent::DoEZLoadHandleList(NDefFileNode const& node, NHashedString countKey,
                                          const char* itemFormat, NUtilVector<NHandle>& list) {
  int count = 0;
  DoEZLoad(node, countKey, count);
  if (count <= 0) return;
  // Every listed handle is a key of its own beside the count, so a count
  // beyond the keys present is damage: the list never grows past them.
  const NDefFileNode& values = node.GetChildByName(EZNodeName());
  // The count's own key is among these. With a count key and 3 items, present is 4: a stored count
  // of 3 gives size 3, while a damaged count of 1000 gives 4.
  const unsigned present = values.Null ? 0u : values.Keys.size();
  const unsigned size = unsigned(count) < present ? unsigned(count) : present;
  const unsigned old = list.size();
  list.setSize(size);
  // Added slots start as null handles, because DoEZLoad leaves a slot alone when its key is
  // missing or holds no GUID.
  for (unsigned i = old; i < size; ++i) list[i] = NHandle();
  for (unsigned i = 0; i < size; ++i) DoEZLoad(node, ItemKey(itemFormat, i), list[i]);
}
