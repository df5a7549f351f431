#pragma once
// Which way an entity faces, and which way its source art faces. Readers get
// the facing as a unit vector, the mirror scale for drawing and offsets, and
// whether the art must be mirrored. Code turns an entity by writing Facing.

#include <cstdint>

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

enum EFacing : int32_t {
  EFacing_None = 0,
  EFacing_Left = 1,
  EFacing_Right = 2,
  EFacing_Up = 3,
  EFacing_Down = 4,
};

class NFacingComponent : public NSerialComponent {
  NRTTI_DECLARE(NFacingComponent, NSerialComponent)

 public:
  NFacingComponent();
  ~NFacingComponent() override;

  // "Facing" ("left", "right", "up" or "down", any case; other text keeps
  // the facing) and "SourceFacesLeft".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Only the facing, as its word; nothing when it faces nowhere.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Unit vector of the facing; y grows downwards. Zero for none.
  NVec3 GetFacingVector() const;
  // True when the entity faces left or right against its source art.
  bool FacingOppositeSource() const;
  // (-1, 1, 1) when the art is mirrored, else (1, 1, 1).
  NVec3 GetFacingScalar() const;

  EFacing Facing = EFacing_None;
  bool SourceFacesLeft = false;
};
