#pragma once
// The feedback-service exchange: a handshake form post that returns a key,
// then the action post carrying that key, whose XML reply goes to the
// caller's callback. Also the client id sent with every request and the
// clipboard helpers the console shares.
//
// The HTTP replies arrive on worker threads; the exchange's state, the
// console and the second request are touched only on the main thread, from
// the tasks the workers queue (NHTTPMgr::DispatchMainThreadQueue runs them).

#include <SDL2/SDL_video.h>

#include <memory>

#include "engine/app/NConsoleCommand.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NSimpleXML.h"

class NHTTPMsg;

using PloventaCallback = void (*)(NSXMLElement& reply, void* game);

class NPloventaHelper {
 public:
  // Empty when the clipboard holds no text. The window is not used.
  static NString GetClipboardText(SDL_Window* window);
  static bool SetClipboardText(SDL_Window* window, NString text);
  // Puts the URL on the clipboard when IsAcceptableURL allows it.
  static bool SetPloventaURL(SDL_Window* window, NString url);
  // An http:// or https:// URL with something after the scheme and no
  // control characters or blanks: a reply cannot plant anything else.
  static bool IsAcceptableURL(const NString& url);
};

class NPloventaClient {
 public:
  // Settings, section "Ploventa": Host (text), Port (integer) and
  // IdleTimeout (seconds); missing ones read as these defaults.
  static constexpr const char* kDefaultHost = "127.0.0.1";
  static constexpr int kDefaultPort = 80;
  static constexpr float kDefaultIdleTimeout = 10.0f;
  static constexpr const char* kPath = "/plov/dev/index.php";

  // The game's exchange, made on first use: its service id, project name and
  // debugger hook are the game object's. A game that replaces a step of the
  // exchange installs its own subclass here before that.
  static NPloventaClient* Instance;
  static NPloventaClient* GetInstance();
  static void DestroyInstance();
  // Where console lines go; null: the game object's console.
  static void (*ConsoleOutput)(const char* line);

  NPloventaClient();
  virtual ~NPloventaClient();
  NPloventaClient(const NPloventaClient&) = delete;
  NPloventaClient& operator=(const NPloventaClient&) = delete;

  static void RegisterConfigVars();
  static void RegisterConsoleCommands(NConsoleCommandRegistry& registry);

  // The game's service id; 0 means it has none.
  virtual int GetPloventaID() { return 0; }
  virtual const char* GetProjectName() { return "TROV Base Game"; }
  virtual void DebuggerHook();
  // Starts an exchange: keeps the fields and the callback, sends the handshake.
  virtual void OpenPloventaRequest(NUtilMap<NString, NString> fields, PloventaCallback callback);
  // Sends the action request with the handshake's key and the kept fields.
  virtual void ClosePloventaRequest(NString keyAct);

  // The machine's name: the game object's computer name, else the host name.
  virtual NString GetComputerName();
  // "0x%08x": the ELF hash of the computer name, or of the debug name
  // override when one is set.
  NString GetHashedComputerName();
  // The forms the two steps send.
  NString BuildHandshakeForm();
  NString BuildActionForm(const NString& keyAct);

  // Worker side: copy the reply and queue its handling for the main thread.
  static void OnPloventaRequestOpened(const char* data, int length, int expectedTotal, void* ticket);
  static void OnPloventaRequestClosed(const char* data, int length, int expectedTotal, void* ticket);
  static void OnPloventaConnectionFailed(void* ticket);

  // Main thread side.
  void HandleRequestOpened(const char* reply);
  void HandleRequestClosed(const char* reply);
  void HandleConnectionFailed();

  static void CC_Ploventa(NUtilVector<char*>& args, void* context);
  static void DEBUG_PlovCallback(NSXMLElement& reply, void* game);
  void DEBUG_PlovCallback_RecConsoleLog(const NSXMLElement& element, int depth);
  void ConsolePrint(const char* line);

  NUtilMap<NString, NString> pendingPloventaFields;
  PloventaCallback pendingPloventaCallback = nullptr;
  // Passed to the reply callback (the game object).
  void* game = nullptr;
  // The debug PC name; when not empty it decides the client id.
  NString computerNameOverride;

 private:
  // Launches one step; onComplete is that step's worker callback.
  bool Launch(const NString& form, void (*onComplete)(const char*, int, int, void*));

  // Queued replies check this before touching a client that may be gone.
  std::shared_ptr<int> alive;
};
