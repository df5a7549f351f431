#pragma once
// The session's fixed-time seed: one number taken from the calendar clock
// when a game begins and saved with it, so the random streams seeded "by
// fixed time" repeat across loads of one game. It lives on the session
// entity; 0 means not chosen yet, and a chosen seed is never 0.

#include <cstdint>

#include "engine/entity/NSerialComponent.h"

class SeedComponent : public NSerialComponent {
  NRTTI_DECLARE(SeedComponent, NSerialComponent)

 public:
  SeedComponent();
  ~SeedComponent() override;

  // "FixedTimeSeed" when the node has it; the same key serves the
  // definition and the saved data.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // A seed still unchosen after the definition and any saved data takes
  // the clock: a new game.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // Written as a signed 32-bit number, the bits of the seed unchanged.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // step: one on from a chosen seed (wrapping past the top value, skipping
  // 0); otherwise, or while unchosen, the clock.
  void Reroll(bool step);

  // The low 32 bits of the calendar time (seconds since 1970), never 0, so
  // neither 2038 nor 2106 breaks it.
  static uint32_t ClockSeed();
  // The calendar clock; tests put a fixed one here.
  static int64_t (*CalendarTime)();

  // Fills the slot of the "Seed" tag; withdrawn at shut-down.
  static void Register();
  static void Withdraw();

  uint32_t FixedTimeSeed = 0;
};
