/*
 * Two fixed-capacity stores of presses: a ring that returns them first in, first out, and a list
 * kept sorted by press order.
 */
#include "engine/input/NHeldPresses.h"

void NHeldPresses::Hold(int32_t press) {
  // When full, the new press is dropped and those already waiting keep their turn.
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

void NFramePresses::Add(int32_t press, int order) {
  if (Size >= kCapacity) return;
  int at = Size;
  // Only strictly greater orders move up, so equal ones keep arrival order: adding 2 to 0, 2, 3
  // places it third.
  for (; at > 0 && Orders[at - 1] > order; --at) {
    Presses[at] = Presses[at - 1];
    Orders[at] = Orders[at - 1];
  }
  Presses[at] = press;
  Orders[at] = order;
  ++Size;
}

void NFramePresses::KeepFirst(int count) {
  if (count >= 0 && count < Size) Size = count;
}

bool NFramePresses::Holds(int32_t press, int order) const {
  for (int i = 0; i < Size; ++i)
    if (Presses[i] == press && Orders[i] == order) return true;
  return false;
}

int NFramePresses::FirstKnownOrder() const {
  // Ordered by place, the unknown ones first.
  for (int i = 0; i < Size; ++i)
    if (Orders[i] > 0) return Orders[i];
  return 0;
}
