#pragma once
// The application object's base and the process-wide slot that holds it.
// Library code asks it for folder names, the publisher and application names
// of the per-user folder, text encoding and the logging switch. Until the game
// stores its object here, a bare NCore with these defaults answers.

class NCore {
 public:
  static NCore* Instance;
  static bool WantsToQuit;

  // The application object; a bare NCore is made on demand unless the game is
  // quitting, when null is returned.
  static NCore* GetInstance();

  virtual ~NCore() = default;
  virtual const char* GetConfigFolderName() { return "Config/"; }
  virtual const char* GetLocalizationFolderName() { return "Localization/"; }
  virtual const char* GetLogsFolderName() { return "Logs/"; }
  virtual const char* GetLocalAppDataPathName() { return "TROV Core"; }
  virtual const char* GetPublisherName() { return "Hollowbrine"; }
  virtual const char* GetLocalAppDataSubfolderName() { return "My Games"; }
  virtual bool IsUTF8() { return true; }
  virtual bool IsCommandLineTool() { return true; }
  virtual void DebuggerHook() {}
  virtual bool DoLogging() { return false; }
  virtual void SetDoLogging(bool) {}
  virtual void OnQuit() {}
};

// Build information of the engine's libraries.
class TROV_Util_Info {
 public:
  static const char* GetConfigString();
};

class TROV_Math_Info {
 public:
  static const char* GetConfigString();
};
