/*
 * Holds one 32-bit seed through load, save and reroll. ApplyDefinitionData reads it from a node,
 * PostLoad fills it from the clock if it is still 0, and CollateSerialData writes it under the key
 * it is read by. ClockSeed and Reroll both pass their result through Chosen, so neither can yield
 * 0.
 */
#include "game/frame/SeedComponent.h"

#include <ctime>

#include "engine/app/NStartup.h"
#include "game/frame/VorlikCreationCallbacks.h"

namespace {

int64_t SystemCalendarTime() { return int64_t(std::time(nullptr)); }

const NHashedString& SeedKey() {
  static const NHashedString key("FixedTimeSeed");
  return key;
}

// 0 is kept for "not chosen", so the one chosen value that would read as
// 0 becomes 1.
uint32_t Chosen(uint32_t seed) { return seed ? seed : 1u; }

}  // namespace

int64_t (*SeedComponent::CalendarTime)() = &SystemCalendarTime;

SeedComponent::SeedComponent() = default;
SeedComponent::~SeedComponent() = default;

uint32_t SeedComponent::ClockSeed() {
  const int64_t now = CalendarTime ? CalendarTime() : SystemCalendarTime();
  return Chosen(uint32_t(uint64_t(now)));
}

void SeedComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  int value = 0;
  // A saved node without the key leaves the seed from the definition in place.
  if (DoEZLoad(node, SeedKey(), value)) FixedTimeSeed = uint32_t(value);
}

void SeedComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (FixedTimeSeed == 0) FixedTimeSeed = ClockSeed();
}

NHashedString SeedComponent::GetSerialDataTag() {
  static const NHashedString tag("Seed");
  return tag;
}

void SeedComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // A seed of 4294967295 is saved as -1, and the cast on loading turns -1 back into 4294967295.
  DoEZSave(section, SeedKey(), int(int32_t(FixedTimeSeed)));
}

void SeedComponent::Reroll(bool step) {
  // Stepping on from 4294967295 wraps to 0, which Chosen makes 1.
  FixedTimeSeed = step && FixedTimeSeed != 0 ? Chosen(FixedTimeSeed + 1u) : ClockSeed();
}

void SeedComponent::Register() {
  VorlikCreationCallbacks::RegisterGameComponentClass<SeedComponent>();
  NShutdown::AddRelease(&SeedComponent::Withdraw);
}

void SeedComponent::Withdraw() { VorlikCreationCallbacks::WithdrawGameComponentClass<SeedComponent>(); }
