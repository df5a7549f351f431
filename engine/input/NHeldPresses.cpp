#include "engine/input/NHeldPresses.h"

void NHeldPresses::Hold(int32_t press) {
  if (Count >= kCapacity) return;
  Presses[(First + Count) % kCapacity] = press;
  ++Count;
}

bool NHeldPresses::Take(int32_t& press) {
  if (Count == 0) return false;
  press = Presses[First];
  First = (First + 1) % kCapacity;
  --Count;
  return true;
}

void NHeldPresses::Clear() {
  First = 0;
  Count = 0;
}
