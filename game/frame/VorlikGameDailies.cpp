// The daily-challenge requests: a form POST to the daily service, whose XML
// reply goes to the handler of the request. The service's host is a setting
// and empty by default, so nothing leaves the machine unless it is set: the
// request is plain HTTP and carries the machine's hashed name.
#include <strings.h>

#include <memory>
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/app/NPloventa.h"
#include "engine/core/NLogger.h"
#include "game/frame/VorlikGame.h"

namespace {

const NHashedString& Section() {
  static const NHashedString section("VorDailies");
  return section;
}

constexpr int kDefaultPort = 80;
constexpr float kIdleTimeoutSeconds = 10.0f;

void DailiesPrint(const char* line) { NBaseGame::ConsoleLog(line); }

void PrintLine(const char* line, void*) { DailiesPrint(line); }

NString HostSetting() {
  const NConfigFile* config = NConfigFile::Instance;
  if (!config || !config->HasVariable(Section(), NHashedString("Host"))) return NString();
  const char* host = config->GetVariableValue_String(Section(), NHashedString("Host")).getString();
  return NString(host ? host : "");
}

float IdleTimeoutSetting() {
  const NConfigFile* config = NConfigFile::Instance;
  if (!config || !config->HasVariable(Section(), NHashedString("IdleTimeout"))) return kIdleTimeoutSeconds;
  const float seconds = config->GetVariableValue_Float(Section(), NHashedString("IdleTimeout"));
  // Never without a time-out: a silent peer must end the request.
  return seconds > 0.0f ? seconds : kIdleTimeoutSeconds;
}

int PortSetting() {
  const NConfigFile* config = NConfigFile::Instance;
  if (!config || !config->HasVariable(Section(), NHashedString("Port"))) return kDefaultPort;
  return config->GetVariableValue_Int(Section(), NHashedString("Port"));
}

}  // namespace

void VorlikGame::RegisterDailiesConfigVars() {
  NConfigFile* config = NConfigFile::GetInstance();
  config->RegisterConfigVariable(Section(), NHashedString("Host"), NHashedString(""), nullptr);
  config->RegisterConfigVariable(Section(), NHashedString("Port"), int32_t(kDefaultPort), nullptr);
  config->RegisterConfigVariable(Section(), NHashedString("IdleTimeout"), kIdleTimeoutSeconds, nullptr);
}

void VorlikGame::OpenVorDailiesRequest(NUtilMap<NString, NString> fields, DailiesReplyHandler reply) {
  DailiesCallback = reply;
  fields.insert(NString("hbr_client"), NString("context"));
  fields.insert(NPloventaClient::GetInstance()->GetHashedComputerName(), NString("id_client"));
  NString body;
  NURLEncoder::AllocURLEncodedPOSTData(fields, body);

  NHTTPMsg msg;
  msg.method = NHTTPMsg::kMethodPOST;
  msg.host = HostSetting();
  msg.port = PortSetting();
  if (msg.host.length == 0 || msg.port <= 0 || msg.port > 65535) {
    NLog("VorlikGame: daily-challenge requests are off (no VorDailies Host and Port set)");
    HandleDailiesFailure();
    return;
  }
  msg.path = NString("/dailies/index.php");
  msg.referer = NString("VorDailies");
  msg.contentType = NString("application/x-www-form-urlencoded");
  msg.body.assign(body.text ? body.text : "", size_t(body.length));
  msg.idleTimeout = IdleTimeoutSetting();
  msg.maxReplyBytes = kMaxDailiesReplyBytes;
  msg.onComplete = &OnVorDailiesRequestOpened;
  msg.onFailure = &OnVorDailiesConnectionFailed;
  msg.completionData = this;
  msg.failureData = this;
  if (!NHTTPMgr::LaunchHTTPThread(msg)) HandleDailiesFailure();
}

void VorlikGame::CC_VorDailies(NUtilVector<char*>& args, void*) {
  if (args.size() < 2 || !args[1]) {
    DailiesPrint("\"daily\" command requires action");
    return;
  }
  VorlikGame* game = Running();
  if (!game) return;
  NUtilMap<NString, NString> fields;
  if (strcasecmp(args[1], "Check") == 0)
    fields.insert(NString("canclaimdaily"), NString("action"));
  else if (strcasecmp(args[1], "Claim") == 0)
    fields.insert(NString("claimdaily"), NString("action"));
  else
    return;
  game->OpenVorDailiesRequest(std::move(fields), &DEBUG_DailiesCallback);
}

// Worker side: the game object is looked up again on the main thread, so a
// reply arriving after shut-down finds nothing to touch.
void VorlikGame::OnVorDailiesRequestOpened(const char* data, int length, int, void*) {
  auto copy = std::make_shared<std::string>(data && length > 0 ? std::string(data, size_t(length)) : std::string());
  NHTTPMgr::QueueForMainThread([copy] {
    if (VorlikGame* game = Running()) game->HandleDailiesReply(*copy);
  });
}

void VorlikGame::OnVorDailiesConnectionFailed(void*) {
  NHTTPMgr::QueueForMainThread([] {
    if (VorlikGame* game = Running()) game->HandleDailiesFailure();
  });
}

void VorlikGame::HandleDailiesReply(std::string const& body) {
  const DailiesReplyHandler handler = DailiesCallback;
  DailiesCallback = nullptr;
  // A second reply after the first cleared the slot has nobody to go to.
  if (!handler) return;
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    DailiesPrint("VOR DAILIES CONNECTION FAILED.");
    return;
  }
  NSXMLElement reply;
  reply.Parse(body.c_str());
  handler(reply, this);
}

void VorlikGame::HandleDailiesFailure() {
  DailiesPrint("VOR DAILIES CONNECTION FAILED.");
  DailiesCallback = nullptr;
}

void VorlikGame::DEBUG_DailiesCallback(NSXMLElement& reply, void*) { DEBUG_DailiesCallback_RecConsoleLog(reply, 0); }

void VorlikGame::DEBUG_DailiesCallback_RecConsoleLog(NSXMLElement const& element, int depth) {
  element.DumpLines(&PrintLine, nullptr, depth);
}
