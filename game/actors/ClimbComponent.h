#pragma once
// Lets an actor climb the ladders of the tile world: whether its collision
// box touches ladder cells, mounting and dismounting, the top of a ladder,
// and keeping a climbing actor on the ladder's centre line. It keeps no state
// of its own: the actor climbs exactly while its animation plays "Climb".
// Cells are 8 pixels; ladder cells are those of tile type 9, counted from
// the current room's origin.

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "game/world/VorlikRoomSize.h"

class ClimbComponent : public NSerialComponent {
  NRTTI_DECLARE(ClimbComponent, NSerialComponent)

 public:
  static constexpr float kCellSize = float(kCellPixels);
  static constexpr int kLadderType = 9;
  // Share of the distance to the ladder line closed per second.
  static constexpr float kCentringRate = 10.0f;
  // Squared share of the motion along the up axis above which a climber is
  // centred (about 33 degrees from the vertical).
  static constexpr float kVerticalMotion = 0.707107f;
  static constexpr float kNoAirFriction = 0.001f;

  ClimbComponent();
  ~ClimbComponent() override;

  // Only the base: the component reads no keys.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: climbing is the animation's state.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The animation plays "Climb"; false without an animation component.
  bool IsClimbing();
  // Plays "Climb" when IsOnLadder(bFromAbove, bFromAbove): from above only a
  // ladder in the row just under the feet counts.
  bool TryMount(bool bFromAbove);
  // Stops "Climb"; the animation falls back to its default sequence. Nothing
  // without an animation component.
  void Dismount();
  // Some ladder cell under the box (flags 0): its rows, plus the row under
  // the feet with bIncludeBelow, or only the lowest of those with
  // bLowestRowOnly. False without a collision box.
  bool IsOnLadder(bool bIncludeBelow, bool bLowestRowOnly);
  // While climbing: the feet (or the row under them) still on ladder cells,
  // the rest of the body above the ladder.
  bool IsAtTopOfLadder();
  // The current position with x on the centre line of the ladder the box
  // overlaps; the position unchanged without a collision box.
  NVec3 GuessLadderPos(bool bIncludeBelow);
  // Once per game-phase commit tick: dismounts an actor that left the
  // ladder, and pulls one that climbs onto the ladder's line.
  void Upkeep(float dt);
  void Update() {}

 private:
  struct CellBox {
    int xMin = 0, xMax = -1, yMin = 0, yMax = -1;
  };
  // The cells the active primitive's box covers at the current position.
  bool GetCellBox(unsigned flags, CellBox& out);
  static bool AnyLadder(int xMin, int xMax, int yMin, int yMax);
};
