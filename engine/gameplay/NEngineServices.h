#pragma once
// Every engine folder's services at once, in the order the folders build on
// each other: what a program installs before its game object runs.

class NEngineServices {
 public:
  // Renderer, input, physics, logic, presentation, menus, audio, gameplay;
  // each Install registers nothing twice.
  static void InstallAll();
};
