/*
 * Walks a binding table row by row, hashing each row's names once and passing its inputs on in
 * written order.
 */
#include "engine/input/NDefaultBindings.h"

#include "engine/core/NHashedString.h"
#include "engine/input/NControlConfig.h"

void AddDefaultBindings(NControlConfig& config, std::initializer_list<NDefaultBinding> table) {
  for (const NDefaultBinding& row : table) {
    const NHashedString group(row.group), control(row.control);
    for (const NDefinedInput& input : row.inputs) config.AddInputForControl(group, control, input);
  }
}
