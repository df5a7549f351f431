#pragma once
// Presses made while their reader does not act on input (a menu about to
// open or fading in, a screen fading in), kept in the order they were made
// so that they act once it does instead of being lost. A reader holds each
// press as its own small number (a menu message, a screen's action) and
// takes them back oldest first. The list is short: presses beyond it are
// dropped, since a player who pressed that often while nothing moved is not
// waiting on each one.

#include <cstdint>

class NHeldPresses {
 public:
  static constexpr int kCapacity = 8;

  // Appends a press; a full list keeps its earlier ones.
  void Hold(int32_t press);
  // The oldest press, removed; false when none is held.
  bool Take(int32_t& press);
  void Clear();
  bool Empty() const { return Count == 0; }
  int Size() const { return Count; }

 private:
  int32_t Presses[kCapacity] = {};
  int First = 0;
  int Count = 0;
};

// The presses one frame read, in the order they were made: each comes with
// its place among the poll's key presses (NControlConfig::ReadPresses, 0
// not known), and those of the same place, the unknown ones (a pad, a key
// held and repeating) first, stay in the order they were added.
class NFramePresses {
 public:
  static constexpr int kCapacity = 16;

  // Placed after every press of a lower or the same place; a full list
  // keeps its earlier ones.
  void Add(int32_t press, int order);
  // Keeps the first count presses.
  void KeepFirst(int count);
  // Whether the press is held at that place.
  bool Holds(int32_t press, int order) const;
  int Count() const { return Size; }
  int32_t Press(int i) const { return Presses[i]; }
  int Order(int i) const { return Orders[i]; }
  // The place of the first press that has one (a key's), or 0.
  int FirstKnownOrder() const;

 private:
  int32_t Presses[kCapacity] = {};
  int Orders[kCapacity] = {};
  int Size = 0;
};
