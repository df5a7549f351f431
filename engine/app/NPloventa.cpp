/*
 * Drives a two-request exchange through one client object. OpenPloventaRequest stores the fields
 * and the callback in the client, and Launch posts each form with a ticket that ties the reply to
 * that client. The worker callbacks only queue a main-thread handler: the first handler sends the
 * second form, the second passes the parsed reply to the stored callback. There is one slot for
 * fields and one for the callback, so a client carries one exchange at a time, and a failure at
 * either step empties both. The console command runs the whole path with sample fields.
 */
#include "engine/app/NPloventa.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_stdinc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/core/NCore.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NLogger.h"

// ---- Clipboard ----

NString NPloventaHelper::GetClipboardText(SDL_Window* /*window*/) {
  char* text = SDL_GetClipboardText();
  // By count: clipboard bytes are foreign, and the walk of a bare text
  // would take any 0x7F byte for the start of a 13-byte image.
  NString out(text ? text : "", text ? int(std::strlen(text)) : 0);
  // SDL allocated this text, so it must be released by SDL_free, and only after out has been built
  // from it.
  SDL_free(text);
  return out;
}

bool NPloventaHelper::SetClipboardText(SDL_Window* /*window*/, NString text) {
  return SDL_SetClipboardText(text.text) == 0;
}

bool NPloventaHelper::SetPloventaURL(SDL_Window* window, NString url) {
  if (!IsAcceptableURL(url)) {
    NLog("NPloventaHelper: refusing to put a reply's URL on the clipboard (%d bytes)", url.length);
    return false;
  }
  return SetClipboardText(window, url);
}

bool NPloventaHelper::IsAcceptableURL(const NString& url) {
  const char* text = url.text ? url.text : "";
  int rest = 0;
  if (strncasecmp(text, "http://", 7) == 0)
    rest = 7;
  else if (strncasecmp(text, "https://", 8) == 0)
    rest = 8;
  else
    return false;
  if (url.length <= rest) return false;
  for (int i = 0; i < url.length; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the blank test without
    // this cast.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// ---- The exchange ----

NPloventaClient* NPloventaClient::Instance = nullptr;
void (*NPloventaClient::ConsoleOutput)(const char* line) = nullptr;

namespace {

const NHashedString& SettingsSection() {
  static const NHashedString section("Ploventa");
  return section;
}

// What travels with one request as its callback data: it outlives the
// client when need be, so a late reply finds out the client is gone.
struct PloventaTicket {
  NPloventaClient* client = nullptr;
  std::weak_ptr<int> alive;
};

// Runs on the worker thread and takes ownership of the ticket at once, so it is freed whether or
// not the queued task finds a living client. The handle argument selects the step's main-thread
// handler.
void QueueReply(void* data, const char* reply, int length, void (NPloventaClient::*handle)(const char*)) {
  std::shared_ptr<PloventaTicket> ticket(static_cast<PloventaTicket*>(data));
  // The worker's buffer dies with the worker: keep an owned copy.
  std::shared_ptr<std::string> copy;
  // A negative length counts as 0. The string also adds the terminator the handlers' parser input
  // needs, while a null reply stays null and is parsed as "" later.
  if (reply) copy = std::make_shared<std::string>(reply, size_t(length > 0 ? length : 0));
  // The alive check happens when the task runs, not when it is queued, since the client may be
  // destroyed in between. It holds only if the client is destroyed on the main thread as well.
  NHTTPMgr::QueueForMainThread([ticket, copy, handle] {
    if (ticket->alive.expired()) return;
    (ticket->client->*handle)(copy ? copy->c_str() : nullptr);
  });
}

}  // namespace

namespace {

// The exchange of the game object: the service id, the project name and the
// debugger hook come from the game, so a game's overrides answer.
class NGamePloventaClient : public NPloventaClient {
 public:
  // The game is looked up on each call, so one created after the client still answers. Without a
  // game the id is 0, which makes CC_Ploventa stop with an error.
  int GetPloventaID() override {
    NBaseGame* game = NBaseGame::GetInstance();
    return game ? game->GetPloventaID() : 0;
  }
  const char* GetProjectName() override {
    NBaseGame* game = NBaseGame::GetInstance();
    return game ? game->GetProjectName() : NPloventaClient::GetProjectName();
  }
  void DebuggerHook() override {
    if (NBaseGame* game = NBaseGame::GetInstance()) game->DebuggerHook();
  }
};

}  // namespace

// The game pointer is filled in only for a client made here. A subclass installed in Instance
// beforehand is returned as it is and has to set its own.
NPloventaClient* NPloventaClient::GetInstance() {
  if (!Instance) {
    Instance = new NGamePloventaClient;
    Instance->game = NBaseGame::GetInstance();
  }
  return Instance;
}

// Deleting the client releases its alive token, so replies still in flight are dropped when their
// tasks run.
void NPloventaClient::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NPloventaClient::NPloventaClient() : alive(std::make_shared<int>(0)) {}

NPloventaClient::~NPloventaClient() {
  if (Instance == this) Instance = nullptr;
}

void NPloventaClient::RegisterConfigVars() {
  NConfigFile* config = NConfigFile::GetInstance();
  config->RegisterConfigVariable(SettingsSection(), NHashedString("Host"), NHashedString(kDefaultHost), nullptr);
  config->RegisterConfigVariable(SettingsSection(), NHashedString("Port"), int32_t(kDefaultPort), nullptr);
  config->RegisterConfigVariable(SettingsSection(), NHashedString("IdleTimeout"), kDefaultIdleTimeout, nullptr);
}

void NPloventaClient::RegisterConsoleCommands(NConsoleCommandRegistry& registry) {
  registry.Register(NHashedString("plov"), &CC_Ploventa, NString("create"), true);
  registry.Register(NHashedString("ploventa"), &CC_Ploventa, NString("create"), true);
  registry.Register(NHashedString("talmer"), &CC_Ploventa, NString("create"), false);
}

void NPloventaClient::DebuggerHook() {
  if (NCore::Instance) NCore::Instance->DebuggerHook();
}

NString NPloventaClient::GetComputerName() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (game && game->computerName.length > 0) return game->computerName;
  // Before the game object has read it (or without one).
  return NBaseGame::ReadComputerName();
}

// The text takes 10 characters plus the terminator, so 16 bytes are enough: a hash of 0x1a2b gives
// "0x00001a2b".
NString NPloventaClient::GetHashedComputerName() {
  const NString name = computerNameOverride.length > 0 ? computerNameOverride : GetComputerName();
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", uint32_t(GetTextHashValue_ELF(name.text)));
  return NString(text);
}

// In these maps insert takes the value first and the key second, so this line yields
// context=hbr_client. Swapping the two would reverse the form's fields.
NString NPloventaClient::BuildHandshakeForm() {
  NUtilMap<NString, NString> form;
  form.insert(NString("hbr_client"), NString("context"));
  form.insert(GetHashedComputerName(), NString("id_client"));
  form.insert(NString("handshake"), NString("action"));
  NString out;
  NURLEncoder::AllocURLEncodedPOSTData(form, out);
  return out;
}

NString NPloventaClient::BuildActionForm(const NString& keyAct) {
  NUtilMap<NString, NString> form;
  form.insert(NString("hbr_client"), NString("context"));
  form.insert(GetHashedComputerName(), NString("id_client"));
  form.insert(keyAct, NString("key_act"));
  for (const auto& node : pendingPloventaFields) form.insert(node.value, node.key);
  NString out;
  NURLEncoder::AllocURLEncodedPOSTData(form, out);
  return out;
}

// Starts from the built-in defaults and lets registered settings replace them one by one. An empty
// Host keeps the default, while Port and IdleTimeout are taken as they are read. False means
// nothing was started and the failure handling has already run.
bool NPloventaClient::Launch(const NString& form, void (*onComplete)(const char*, int, int, void*)) {
  const NConfigFile* config = NConfigFile::Instance;
  NHTTPMsg msg;
  msg.method = NHTTPMsg::kMethodPOST;
  msg.host = NString(kDefaultHost);
  msg.port = kDefaultPort;
  msg.idleTimeout = kDefaultIdleTimeout;
  if (config) {
    const NHashedString section = SettingsSection();
    if (config->HasVariable(section, NHashedString("Host"))) {
      const char* host = config->GetVariableValue_String(section, NHashedString("Host")).getString();
      if (host && *host) msg.host = NString(host);
    }
    if (config->HasVariable(section, NHashedString("Port")))
      msg.port = config->GetVariableValue_Int(section, NHashedString("Port"));
    if (config->HasVariable(section, NHashedString("IdleTimeout")))
      msg.idleTimeout = config->GetVariableValue_Float(section, NHashedString("IdleTimeout"));
  }
  msg.path = NString(kPath);
  msg.referer = NString("Ploventa");
  msg.contentType = NString("application/x-www-form-urlencoded");
  msg.body.assign(form.text, size_t(form.length));
  msg.onComplete = onComplete;
  msg.onFailure = &OnPloventaConnectionFailed;
  // One ticket serves both callbacks, and whichever runs deletes it, so a request must end in
  // exactly one of them. It holds alive weakly; a strong reference would keep the token from ever
  // expiring while a request runs.
  auto* ticket = new PloventaTicket{this, alive};
  msg.completionData = ticket;
  msg.failureData = ticket;
  if (!NHTTPMgr::LaunchHTTPThread(msg)) {
    // Nothing runs, so no callback will free the ticket or report.
    delete ticket;
    HandleConnectionFailed();
    return false;
  }
  return true;
}

// The state is stored before Launch because a failed launch clears it again before this call
// returns.
void NPloventaClient::OpenPloventaRequest(NUtilMap<NString, NString> fields, PloventaCallback callback) {
  pendingPloventaFields = std::move(fields);
  pendingPloventaCallback = callback;
  Launch(BuildHandshakeForm(), &OnPloventaRequestOpened);
}

void NPloventaClient::ClosePloventaRequest(NString keyAct) {
  // The form must be built before the fields are cleared, as it copies them in. The callback stays
  // stored for the second reply.
  const NString form = BuildActionForm(keyAct);
  pendingPloventaFields.clear();
  Launch(form, &OnPloventaRequestClosed);
}

void NPloventaClient::OnPloventaRequestOpened(const char* data, int length, int /*expectedTotal*/, void* ticket) {
  QueueReply(ticket, data, length, &NPloventaClient::HandleRequestOpened);
}

void NPloventaClient::OnPloventaRequestClosed(const char* data, int length, int /*expectedTotal*/, void* ticket) {
  QueueReply(ticket, data, length, &NPloventaClient::HandleRequestClosed);
}

void NPloventaClient::OnPloventaConnectionFailed(void* data) {
  std::shared_ptr<PloventaTicket> ticket(static_cast<PloventaTicket*>(data));
  NHTTPMgr::QueueForMainThread([ticket] {
    if (!ticket->alive.expired()) ticket->client->HandleConnectionFailed();
  });
}

namespace {

const NSXMLElement* Child(const NSXMLElement* element, const char* name) {
  return element ? element->Children(NString(name)) : nullptr;
}

NString Attribute(const NSXMLElement* element, const char* name) {
  if (!element) return NString();
  const NString* value = element->Attributes(NString(name));
  return value ? *value : NString();
}

}  // namespace

// The key is read from ploventa/plov_action in the reply. A missing element or attribute gives an
// empty key, and the second request is still sent with it.
void NPloventaClient::HandleRequestOpened(const char* reply) {
  DebuggerHook();
  NSXMLElement document;
  document.Parse(reply ? reply : "");
  ClosePloventaRequest(Attribute(Child(Child(&document, "ploventa"), "plov_action"), "key"));
}

// The document lives only for the duration of the callback, which must copy whatever it wants to
// keep.
void NPloventaClient::HandleRequestClosed(const char* reply) {
  DebuggerHook();
  NSXMLElement document;
  document.Parse(reply ? reply : "");
  // Cleared before the call, so a callback may start the next exchange.
  const PloventaCallback callback = pendingPloventaCallback;
  pendingPloventaCallback = nullptr;
  if (callback) callback(document, game);
}

// Reached from a queued task or straight from Launch. The stored callback is dropped without being
// called, so a caller gets no notice of the failure beyond the console line.
void NPloventaClient::HandleConnectionFailed() {
  DebuggerHook();
  ConsolePrint("PLOVENTA CONNECTION FAILED.");
  pendingPloventaFields.clear();
  pendingPloventaCallback = nullptr;
}

// The id is checked before the arguments, so a game without one gets that error whatever was
// typed. The action matches in any case, and an unknown action returns without a message.
void NPloventaClient::CC_Ploventa(NUtilVector<char*>& args, void* /*context*/) {
  NPloventaClient* client = GetInstance();
  char line[256];
  const int id = client->GetPloventaID();
  if (id == 0) {
    std::snprintf(line, sizeof(line), "Error: %s does not specify a Talmer ID.", client->GetProjectName());
    client->ConsolePrint(line);
    return;
  }
  if (args.size() < 2 || !args[1]) {
    client->ConsolePrint("\"ploventa\" command requires action");
    return;
  }
  if (strcasecmp(args[1], "Create") != 0) return;
  NUtilMap<NString, NString> fields;
  std::snprintf(line, sizeof(line), "%d", id);
  fields.insert(NString("createevent"), NString("action"));
  fields.insert(NString(line), NString("id_game"));
  fields.insert(NString("2"), NString("id_event"));
  fields.insert(NString("4"), NString("id_award"));
  fields.insert(NString("15"), NString("uses"));
  fields.insert(NString("Placeholdermans"), NString("%player"));
  fields.insert(NString("a shambling horror"), NString("%thing"));
  fields.insert(NString("500 gold coins"), NString("%loot"));
  client->OpenPloventaRequest(std::move(fields), &DEBUG_PlovCallback);
}

// The reply is printed in full first, so it can be read in the console even when it has no url or
// SetPloventaURL refuses it.
void NPloventaClient::DEBUG_PlovCallback(NSXMLElement& reply, void* /*game*/) {
  NPloventaClient* client = GetInstance();
  client->DEBUG_PlovCallback_RecConsoleLog(reply, 0);
  const NString url = Attribute(Child(Child(&reply, "ploventa"), "plov_event"), "url");
  if (url.length > 0) NPloventaHelper::SetPloventaURL(nullptr, url);
}

void NPloventaClient::DEBUG_PlovCallback_RecConsoleLog(const NSXMLElement& element, int depth) {
  element.DumpLines([](const char* line, void* client) { static_cast<NPloventaClient*>(client)->ConsolePrint(line); },
                    this, depth);
}

void NPloventaClient::ConsolePrint(const char* line) {
  if (ConsoleOutput)
    ConsoleOutput(line);
  else
    NBaseGame::ConsoleLog(line);
}
