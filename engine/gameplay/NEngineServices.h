#pragma once
// Every engine folder's services at once, in the order the folders build on
// each other: what a program installs before its game object runs, and the
// seam slots those services fill, for the program's start-up check.

class NSeamReport;

class NEngineServices {
 public:
  // Renderer, input, physics, logic, presentation, menus, audio, gameplay;
  // each Install registers nothing twice.
  static void InstallAll();
  // Adds every slot of the engine's seams to the report: the frame's service
  // tables, the entity framework's registrations and hooks, the physics
  // hooks and the menus' entries in the renderer and the 2D folder. Once
  // InstallAll has run and start-up is done, none is empty but the ones
  // excused here.
  static void ListSeamSlots(NSeamReport& report);
};
