/*
 * Turns a definition's GUID text into the number the component holds. ApplyDefinitionData lets the
 * base class read the node, has ParseGUIDText sort the text into assign, value or bad, and goes to
 * NSerialResource to take or give back run-time numbers. Nodes applied one after another build on
 * the guid the earlier ones left.
 */
#include "engine/entity/NGUIDComponent.h"

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSerialResource.h"

namespace {
const NHashedString& GUIDKey() {
  static const NHashedString name("GUID");
  return name;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}
}  // namespace

NGUIDComponent::NGUIDComponent() = default;
NGUIDComponent::~NGUIDComponent() = default;

unsigned int NGUIDComponent::GetGUIDOf(NRTTIBase* object) {
  const NGUIDComponent* component = Resolve<NGUIDComponent>(object);
  return component ? component->GetGUID() : 0xFFFFFFFFu;
}

NGUIDComponent::TextKind NGUIDComponent::ParseGUIDText(NString const& text, unsigned int& value) {
  const NString trimmed = text.Trimmed();
  if (trimmed ^ "assign") return TextKind::Assign;
  const char* p = trimmed.text ? trimmed.text : "";
  const char* end = p + (trimmed.text ? trimmed.length : 0);
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // Empty text and a bare "0x" stop here. The caller's value is written only on the Value return,
  // so other outcomes leave it as it was.
  if (p == end) return TextKind::Bad;
  while (end - p > 1 && *p == '0') ++p;
  // Leading zeros no longer count: "0x00000001F" is down to "1F" and passes, while nine
  // significant digits would not fit 32 bits.
  if (end - p > 8) return TextKind::Bad;
  uint32_t result = 0;
  for (; p != end; ++p) {
    const int digit = HexDigit(*p);
    if (digit < 0) return TextKind::Bad;
    // "1F" gives 1 after the first digit, then 1 * 16 + 15 = 31.
    result = (result << 4) | uint32_t(digit);
  }
  value = result;
  return TextKind::Value;
}

void NGUIDComponent::ApplyDefinitionData(NDefFileNode const& node,
                                         NUtilVector<NString> const& strings, bool fromSave) {
  NDefinedComponent::ApplyDefinitionData(node, strings, fromSave);
  if (node.Null) return;
  const NString* text = node.Keys(GUIDKey());
  if (!text) return;
  unsigned int value = 0;
  switch (ParseGUIDText(*text, value)) {
    case TextKind::Assign:
      // A GUID already held (one the entity was rebuilt under) stays.
      if (guid == 0xFFFFFFFFu) guid = NSerialResource::GetInstance()->GetNextAssignedGUID();
      return;
    case TextKind::Value:
      // A run-time GUID goes back before it is overwritten, unless the text names that same
      // number, which then stays in use.
      if (guid != 0xFFFFFFFFu && NSerialResource::IsAssignedGUID(guid) && guid != value)
        NSerialResource::GetInstance()->RecallAssignedGUID(guid);
      guid = value;
      return;
    case TextKind::Bad:
      NLog("NGUIDComponent: bad GUID \"%s\" in a definition of \"%s\"; GUID left at %08x",
           text->text ? text->text : "",
           Owner && Owner->DefinitionName.getString() ? Owner->DefinitionName.getString() : "",
           guid);
      return;
  }
}
