#pragma once
// Fills the application frame's input entries (device start-up and polling,
// joystick choice, the control tick, the engine's controls and bindings
// file, the mouse multiplier, the cursor, the input recorder's mode and
// fixed step), registers the controller components and the entity
// framework's control seam, and puts the input singletons at their shut-down
// steps. The program calls Install before run.

class NInputServices {
 public:
  static void Install();
};
