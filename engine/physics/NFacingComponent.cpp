/*
 * Loads an entity's facing from definition text, writes it back as the same word, and turns it
 * into vectors. Load and save share one key and one word table, so a saved facing reads back
 * unchanged. The vector and mirror queries work from the two fields on each call, so a direct
 * write to Facing takes effect at once.
 */
#include "engine/physics/NFacingComponent.h"

namespace {
const NHashedString& FacingKey() {
  static const NHashedString name("Facing");
  return name;
}

// The facing words in the order they are tried; index + 1 is the facing.
constexpr const char* kFacingWords[] = {"left", "right", "up", "down"};
}  // namespace

NFacingComponent::NFacingComponent() = default;
NFacingComponent::~NFacingComponent() = default;

void NFacingComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (const NString* text = node.Keys(FacingKey())) {
    for (int i = 0; i < 4; ++i) {
      if (*text ^ kFacingWords[i]) {
        Facing = EFacing(i + 1);
        break;
      }
    }
  }
  static const NHashedString sourceFacesLeft("SourceFacesLeft");
  if (const NString* text = node.Keys(sourceFacesLeft)) SourceFacesLeft = text->GetBool();
}

NHashedString NFacingComponent::GetSerialDataTag() { return FacingKey(); }

void NFacingComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // The range test keeps Facing - 1 inside the word table; EFacing_None would give index -1.
  if (Facing >= EFacing_Left && Facing <= EFacing_Down) section.SetKeyValue(FacingKey(), kFacingWords[Facing - 1]);
}

NVec3 NFacingComponent::GetFacingVector() const {
  switch (Facing) {
    case EFacing_Left:
      return NVec3(-1.0f, 0.0f, 0.0f);
    case EFacing_Right:
      return NVec3(1.0f, 0.0f, 0.0f);
    case EFacing_Up:
      return NVec3(0.0f, -1.0f, 0.0f);
    case EFacing_Down:
      return NVec3(0.0f, 1.0f, 0.0f);
    default:
      return NVec3();
  }
}

// Up, down and none match neither branch, so such an entity is drawn unmirrored whichever way its
// art faces.
bool NFacingComponent::FacingOppositeSource() const {
  return SourceFacesLeft ? Facing == EFacing_Right : Facing == EFacing_Left;
}

NVec3 NFacingComponent::GetFacingScalar() const {
  return FacingOppositeSource() ? NVec3(-1.0f, 1.0f, 1.0f) : NVec3(1.0f, 1.0f, 1.0f);
}
