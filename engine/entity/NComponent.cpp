#include "engine/entity/NComponent.h"

NComponent::NComponent() = default;

NComponent::~NComponent() = default;

int NComponent::CompareComponents(NComponent* const* a, NComponent* const* b, void* /*context*/) {
  if (!a || !b || !*a || !*b) return 0;
  // Widened so extreme priorities cannot overflow; the sign is what sorts.
  const int64_t difference = int64_t((*a)->Priority) - int64_t((*b)->Priority);
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < INT32_MIN) return INT32_MIN;
  return int(difference);
}
