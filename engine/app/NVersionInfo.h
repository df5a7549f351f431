#pragma once
// The engine's version: the changelist number in the data folder's version
// file, read again on every call, and the build tags of the libraries.

class NVersionInfo {
 public:
  // "EngineVersion" of section "Version" of the game object's version file as
  // a decimal number; 0 when missing or not a number.
  static int GetChangelistNumber();
  // Any entry of section "Version" of that file read the same way; a game
  // keeps its own build number there beside the engine's.
  static int ReadVersionNumber(const char* key);
};

class TROV_Renderer_Info {
 public:
  static const char* GetConfigString();
};

class TROV_Audio_Info {
 public:
  static const char* GetConfigString();
};

class TROV_Game_Info {
 public:
  static const char* GetConfigString();
};
