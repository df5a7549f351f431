#pragma once
// The engine's own control groups and their default bindings: "General"
// (Pause), "Utility" (OpenConsole, and DeviceRecognition, which binds every
// stick, hat and mouse axis so that any movement moves the primary device),
// "Menus", "VisOnly" (PressStart) and "GameTimeSubs". The game object's
// CreateControls and SetUpDefaultControlBindings call these; a game adds its
// own groups before and its own defaults after.

class NControlConfig;

class NEngineControls {
 public:
  static void CreateControls(NControlConfig& config);
  static void SetUpDefaultControlBindings(NControlConfig& config);
};
