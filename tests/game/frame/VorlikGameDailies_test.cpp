// The daily-challenge requests against a stub server on the loopback: the
// request bytes, the console command's words, the reply handed to the main
// thread and printed as an indented tree, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/app/NPloventa.h"
#include "tests/game/frame/SaveTestSupport.h"
#include "tests/support/LoopbackHTTPServer.h"

using namespace save_game_test;
using trov_test::LoopbackHTTPServer;

namespace {

// Written by the handler and read by the tests without a lock: the tests look at it only after
// WaitForThreads has returned, when no worker is left to race with.
int gRuns = 0;
std::thread::id gRanOn;
void RecordingHandler(NSXMLElement&, void*) {
  ++gRuns;
  gRanOn = std::this_thread::get_id();
}

class DailiesTest : public SaveGameTest {
 public:
  // The config is destroyed before the dailies variables are registered, so a host or port set by
  // an earlier test is gone. The fixed computer name makes the client id in the request
  // predictable: it hashes to kClientId on every machine.
  void SetUp() override {
    SaveGameTest::SetUp();
    NConfigFile::DestroyInstance();
    VorlikGame::RegisterDailiesConfigVars();
    game.RegisterConsoleCommands();
    NPloventaClient::GetInstance()->computerNameOverride = NString("box");
    gRuns = 0;
  }
  // The workers are waited for and their queue is run before the singletons go, since a late
  // worker or a queued reply could still use them. EXPECT rather than ASSERT lets the clean-up go
  // on after a timeout.
  void TearDown() override {
    EXPECT_TRUE(NHTTPMgr::WaitForThreads(10000));
    NHTTPMgr::DispatchMainThreadQueue();
    NPloventaClient::DestroyInstance();
    NConfigFile::DestroyInstance();
    SaveGameTest::TearDown();
  }

  static void PointAt(int port, const char* idle = "5") {
    NConfigFile* config = NConfigFile::GetInstance();
    config->SetVariableValue(H("VorDailies"), H("Host"), "127.0.0.1");
    config->SetVariableValue(H("VorDailies"), H("Port"), std::to_string(port).c_str());
    config->SetVariableValue(H("VorDailies"), H("IdleTimeout"), idle);
  }
  // Lets the workers finish, then runs what they queued on this thread.
  static void Finish() {
    // A failed ASSERT leaves only this function: the queue is not run, but the calling test
    // carries on with its own checks.
    ASSERT_TRUE(NHTTPMgr::WaitForThreads(10000));
    NHTTPMgr::DispatchMainThreadQueue();
  }
};

// The ELF hash of "box": ((0x62 << 4) + 0x6f) << 4) + 0x78.
const char* const kClientId = "0x00006968";

TEST_F(DailiesTest, CheckAndClaimSendTheExactForm) {
  struct Case {
    const char* line;
    const char* action;
  };
  // The upper-case word in the second row shows that the action is matched without regard to case.
  const Case kCases[] = {{"daily check", "canclaimdaily"}, {"daily CLAIM", "claimdaily"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Each row has its own server, so requests() holds that row's request alone and a count of one
    // means nothing was sent twice.
    LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& connection) {
      connection.send(LoopbackHTTPServer::Reply(200, "<r/>"));
    });
    PointAt(server.port());
    game.consoleCommand(c.line);
    Finish();
    // The body is rebuilt here so that its length can be checked too: with "canclaimdaily" it has
    // 64 bytes, with "claimdaily" 61. The underscores count as three bytes each, being sent as
    // "%5F".
    const std::string body = std::string("action=") + c.action + "&context=hbr%5Fclient&id%5Fclient=" + kClientId;
    const std::string expected = "POST /dailies/index.php HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:" +
                                 std::to_string(server.port()) +
                                 "\r\n"
                                 "Accept-Encoding: identity;q=1.0, *;q=0.0\r\n"
                                 "TE: identity, chunked\r\n"
                                 "Connection: Close\r\n"
                                 "Range: bytes=0-\r\n"
                                 "Referer: VorDailies\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Only the leading bytes are compared. A request that is too short still fails, because substr
    // then returns less than the expected text.
    EXPECT_EQ(requests[0].substr(0, expected.size()), expected);
  }
}

TEST_F(DailiesTest, TheCommandNeedsAKnownActionAndAHost) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& connection) {
    connection.send(LoopbackHTTPServer::Reply(200, "<r/>"));
  });
  gConsole.clear();
  game.consoleCommand("daily");
  // The console echoes each line after "> " before the command prints anything, so the echo is the
  // first entry in every expectation.
  EXPECT_EQ(gConsole, (std::vector<std::string>{"> daily", "\"daily\" command requires action"}));
  // No host set: the request is off and says so as a failure.
  gConsole.clear();
  // Finish is not called before the check: without a host the failure is printed inside the
  // command itself, not by way of the queue.
  game.consoleCommand("daily check");
  EXPECT_EQ(gConsole, (std::vector<std::string>{"> daily check", "VOR DAILIES CONNECTION FAILED."}));
  // With a host set, the silence that follows can only come from the unknown word. The empty
  // request list confirms that nothing was sent for it.
  PointAt(server.port());
  gConsole.clear();
  game.consoleCommand("daily foo");
  Finish();
  EXPECT_EQ(gConsole, std::vector<std::string>{"> daily foo"});
  EXPECT_EQ(game.DailiesCallback, nullptr);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DailiesTest, TheReplyIsPrintedAsAnIndentedTreeInNameOrder) {
  // Attributes and children are written in reverse order of name, so the sorted output cannot come
  // from document order. Within an element the attributes come first, then the text, then the
  // children, each level four spaces further in: "deep" is at level two, its attribute at twelve
  // spaces.
  const std::string reply =
      "<?xml version=\"1.0\"?><root b=\"2\" a=\"1\">hi<y><deep k=\"v\"/></y><x q=\"r\">text</x></root>";
  LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& connection) {
    connection.send(LoopbackHTTPServer::Reply(200, reply));
  });
  PointAt(server.port());
  game.consoleCommand("daily check");
  Finish();
  const std::vector<std::string> expected = {"> daily check",
                                             "[root]",
                                             "    a: 1",
                                             "    b: 2",
                                             "    hi",
                                             "    [x]",
                                             "        q: r",
                                             "        text",
                                             "    [y]",
                                             "        [deep]",
                                             "            k: v"};
  EXPECT_EQ(gConsole, expected);
  EXPECT_EQ(game.DailiesCallback, nullptr);
}

TEST_F(DailiesTest, LongLinesAreCutAndDeepTreesStop) {
  NSXMLElement root;
  const std::string longValue(400, 'v');
  // The map's insert takes the value first and the key second, so this attribute is named "key"
  // and holds the 400 letters.
  root.Attributes.insert(NString(longValue.c_str()), NString("key"));
  // Nested past the parser's limit by hand.
  NSXMLElement* at = &root;
  for (int i = 0; i < NSXMLElement::MaxDepth + 10; ++i) {
    at->Children.insert(NSXMLElement(), NString("n"));
    // What was inserted is a temporary, so the walk goes on from the map's own element; the next
    // level has to hang from that one.
    at = &at->Children[NString("n")];
  }
  gConsole.clear();
  VorlikGame::DEBUG_DailiesCallback(root, &game);
  ASSERT_FALSE(gConsole.empty());
  // "key: " and the value make 405 characters, of which 255 are kept: the five of the prefix and
  // 250 of the value.
  EXPECT_EQ(gConsole[0].size(), 255u);
  EXPECT_EQ(gConsole[0].substr(0, 7), "key: vv");
  // One "[n]" line per level down to the deepest one printed.
  EXPECT_EQ(gConsole.size(), size_t(1 + NSXMLElement::MaxDepth + 1));
}

TEST_F(DailiesTest, RefusedIdleAndEmptyRepliesPrintTheFailure) {
  struct Case {
    const char* name;
    int mode;  // 0 refused, 1 silent peer, 2 empty body
  };
  const Case kCases[] = {{"refused", 0}, {"idle", 1}, {"empty body", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int port = 0;
    {
      // This server is gone at the end of the block. What stays is a port number on which the test
      // no longer listens, so a connection to it is refused.
      LoopbackHTTPServer closed([](LoopbackHTTPServer::Connection&) {});
      port = closed.port();
    }
    std::unique_ptr<LoopbackHTTPServer> server;
    // The peer accepts and then says nothing until the client hangs up, so only the client's idle
    // timeout can end this request.
    if (c.mode == 1)
      server = std::make_unique<LoopbackHTTPServer>(
          [](LoopbackHTTPServer::Connection& connection) { connection.waitForClientClose(); });
    if (c.mode == 2)
      server = std::make_unique<LoopbackHTTPServer>(
          [](LoopbackHTTPServer::Connection& connection) { connection.send(LoopbackHTTPServer::Reply(200, "")); });
    // In the refused row there is no server and the closed port is used. The short idle time keeps
    // the silent row from waiting for the default of "5".
    PointAt(server ? server->port() : port, "0.3");
    gRuns = 0;
    gConsole.clear();
    NUtilMap<NString, NString> fields;
    fields.insert(NString("canclaimdaily"), NString("action"));
    game.OpenVorDailiesRequest(fields, &RecordingHandler);
    Finish();
    EXPECT_EQ(gConsole, std::vector<std::string>{"VOR DAILIES CONNECTION FAILED."});
    // A failure prints its line and empties the slot, but the caller's handler is not run, so a
    // handler need not expect an element for a failed request.
    EXPECT_EQ(gRuns, 0);
    EXPECT_EQ(game.DailiesCallback, nullptr);
  }
}

TEST_F(DailiesTest, RepliesAreHandledOnTheMainThreadAndTheSlotHoldsTheLastRequest) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& connection) {
    connection.send(LoopbackHTTPServer::Reply(200, "<r/>"));
  });
  PointAt(server.port());
  NUtilMap<NString, NString> fields;
  fields.insert(NString("canclaimdaily"), NString("action"));
  game.OpenVorDailiesRequest(fields, &VorlikGame::DEBUG_DailiesCallback);
  game.OpenVorDailiesRequest(fields, &RecordingHandler);
  // The game has one slot, not one for each request: the second call has replaced the first
  // handler while the first request may still be under way.
  EXPECT_EQ(game.DailiesCallback, &RecordingHandler);
  ASSERT_TRUE(NHTTPMgr::WaitForThreads(10000));
  // Both replies wait in the queue until the frame runs it.
  EXPECT_EQ(gRuns, 0);
  gConsole.clear();
  NHTTPMgr::DispatchMainThreadQueue();
  // The first reply took the slot; the second found it empty and was dropped.
  EXPECT_EQ(gRuns, 1);
  EXPECT_EQ(gRanOn, std::this_thread::get_id());
  // The printing handler of the first request would have left lines here. The reply to that
  // request was therefore given to the second request's handler.
  EXPECT_TRUE(gConsole.empty());
  EXPECT_EQ(game.DailiesCallback, nullptr);
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
