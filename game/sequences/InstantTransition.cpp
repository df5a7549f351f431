#include "game/sequences/InstantTransition.h"

#include "game/sequences/SequenceGameInterface.h"

InstantTransition::InstantTransition(NHashedString map, POINT room, NHashedString entrance)
    : Map(map), Room(room), Entrance(entrance) {}

void InstantTransition::Init() {
  Duration = 0.0f;
  NTimedSubroutine::Init();
}

void InstantTransition::Deinit(bool /*forced*/) {
  NTimedSubroutine::Deinit(false);
  SequenceGameInterface& game = SequenceGameInterface::Get();
  // Flags 256: the room loads even when it is the current one.
  game.PrimaryRoomLoad(NString(Map), Room, Entrance, 256u);
  game.EndCycleMeshes();
}
