/*
 * Drives the client's two-step exchange against a loopback HTTP server: a handshake POST whose
 * reply holds a key, then an action POST that sends the key back, then a callback given the parsed
 * reply tree. The fixture installs a test client as the singleton and records console output in
 * gConsole, which tests compare line by line. Workers only queue their replies; nothing is
 * delivered until the main-thread queue is dispatched. A network test therefore sets the port,
 * opens a request and dispatches before it checks results. Form building, command checks, tree
 * printing and URL filtering are tested without a server.
 */
#include "engine/app/NPloventa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NHTTP.h"
#include "engine/core/NFileIO.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

using trov_test::LoopbackHTTPServer;

using app_test::gConsole;

// Answers the id and project name itself, so most tests need no game object. The id is a plain
// member because one test sets it to 0 to reach the missing-id error; the default 7 shows up in
// the action form as id%5Fgame=7.
class TestClient : public NPloventaClient {
 public:
  int GetPloventaID() override { return ploventaID; }
  const char* GetProjectName() override { return "Test Project"; }
  int ploventaID = 7;
};

// Counts in a global because the callback is a plain function and its void* argument goes unused.
// SetUp zeroes it once per test, so a test that loops over cases must zero it again itself.
int gCallbackRuns = 0;
void CountingCallback(NSXMLElement&, void*) { ++gCallbackRuns; }

class PloventaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gConsole.clear();
    gCallbackRuns = 0;
    NPloventaClient::ConsoleOutput = &app_test::RecordConsole;
    // The old configuration goes before the variables are registered, so no test inherits the port
    // of an earlier test's server.
    NConfigFile::DestroyInstance();
    NPloventaClient::RegisterConfigVars();
    client = new TestClient;
    NPloventaClient::Instance = client;
  }
  // The order matters: workers must finish first, then their queued replies run while the client
  // still exists, and only then is the client destroyed. Some tests have already destroyed it, so
  // DestroyInstance also runs here with no instance left.
  void TearDown() override {
    EXPECT_TRUE(NHTTPMgr::WaitForThreads(10000));
    NHTTPMgr::DispatchMainThreadQueue();
    NPloventaClient::DestroyInstance();
    NPloventaClient::ConsoleOutput = nullptr;
    NConfigFile::DestroyInstance();
  }

  // Call this after the server is built, since the port is known only then, and before the request
  // is opened.
  void PointAt(int port) {
    NConfigFile::GetInstance()->SetVariableValue(NHashedString("Ploventa"), NHashedString("Port"),
                                                 std::to_string(port).c_str());
    NConfigFile::GetInstance()->SetVariableValue(NHashedString("Ploventa"), NHashedString("IdleTimeout"), "5");
  }

  // Runs queued replies on this (the main) thread until the workers are done.
  static void Pump() {
    // The round limit turns a request that never ends into a test failure instead of an endless
    // loop.
    for (int i = 0; i < 200; ++i) {
      NHTTPMgr::DispatchMainThreadQueue(50);
      if (!NHTTPMgr::ThreadsAreActive()) {
        // A worker may queue its last reply between the dispatch and the thread check, so the
        // queue is drained once more. That drain can deliver a handshake reply and so start the
        // action request, which is why the threads are checked again before returning.
        NHTTPMgr::DispatchMainThreadQueue();
        if (!NHTTPMgr::ThreadsAreActive()) return;
      }
    }
    ADD_FAILURE() << "requests did not finish";
  }

  // Members are built in declaration order and destroyed in reverse, so the temporary folder
  // exists before the core starts and outlasts it.
  trov_test::TempUserFolder folder;
  trov_test::ScopedCore core{"TROV Ploventa Test"};
  // Points at the same object as NPloventaClient::Instance, which DestroyInstance deletes. A test
  // that destroys the instance early sets this to null.
  TestClient* client = nullptr;
};

TEST_F(PloventaTest, ClientIdIsTheELFHashOfTheComputerNameOrItsOverride) {
  // The game object's computer name decides the id unless a debug name is set.
  NBaseGame game;
  // The game is a local object, so the previous core is put back before the test returns;
  // otherwise TearDown would run with Instance pointing at a dead object.
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  struct Case {
    const char* computerName;
    const char* override;
    const char* id;
  };
  const Case kCases[] = {
      // ((0x61 << 4) + 0x62) << 4) + 0x63 = 0x6783.
      {"abc", "", "0x00006783"},
      {"abc", "b", "0x00000062"},
      // A byte above 0x7F counts as negative: 0xFFFFFFE9, then the top nibble
      // folds into bits 4..7 and is cleared: 0x0FFFFF19.
      {"\xE9", "", "0x0fffff19"},
  };
  // In the second row the override is one byte, so the hash is that byte, 0x62, and "abc" takes no
  // part.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.computerName) + " / " + c.override);
    game.computerName = c.computerName;
    client->computerNameOverride = c.override;
    EXPECT_STREQ(client->GetHashedComputerName().text, c.id);
  }
  // Every later request carries the id of the current override.
  client->computerNameOverride = "b";
  EXPECT_NE(std::string(client->BuildHandshakeForm().text).find("id%5Fclient=0x00000062"), std::string::npos);
  NCore::Instance = previous;
}

TEST_F(PloventaTest, FormsListKeysInOrderWithUnderscoresEncoded) {
  const std::string id = client->GetHashedComputerName().text;
  EXPECT_EQ(std::string(client->BuildHandshakeForm().text),
            "action=handshake&context=hbr%5Fclient&id%5Fclient=" + id);

  // insert takes the value first and the key second, so "action" is the key here.
  client->pendingPloventaFields.insert(NString("createevent"), NString("action"));
  client->pendingPloventaFields.insert(NString("500 gold coins"), NString("%loot"));
  client->pendingPloventaFields.insert(NString("a shambling horror"), NString("%thing"));
  client->pendingPloventaFields.insert(NString("Placeholdermans"), NString("%player"));
  client->pendingPloventaFields.insert(NString("other"), NString("context"));  // a saved pair wins
  // Pairs come out in key order, not insertion order: '%' is 0x25 and sorts before the letters, so
  // %loot, %player and %thing lead. The key argument "K 1" lands in key%5Fact, with its space
  // written as %20.
  EXPECT_EQ(std::string(client->BuildActionForm(NString("K 1")).text),
            "%25loot=500%20gold%20coins&%25player=Placeholdermans&%25thing=a%20shambling%20horror&"
            "action=createevent&context=other&id%5Fclient=" +
                id + "&key%5Fact=K%201");
}

TEST_F(PloventaTest, CommandChecksTheServiceIdAndTheAction) {
  NUtilVector<char*> args;
  // The argument list holds non-const char pointers, so the words are writable arrays rather than
  // string literals.
  char name[] = "ploventa", other[] = "delete";
  args.push(name);

  client->ploventaID = 0;
  NPloventaClient::CC_Ploventa(args, nullptr);
  client->ploventaID = 7;
  NPloventaClient::CC_Ploventa(args, nullptr);
  args.push(other);
  NPloventaClient::CC_Ploventa(args, nullptr);

  // Three calls leave two lines: id 0 gives the first, a missing action the second. The "delete"
  // call prints nothing, starts no thread and stores no callback.
  EXPECT_EQ(gConsole, (std::vector<std::string>{"Error: Test Project does not specify a Talmer ID.",
                                                "\"ploventa\" command requires action"}));
  EXPECT_EQ(NHTTPMgr::GetThreadCount(), 0);
  EXPECT_EQ(client->pendingPloventaCallback, nullptr);
}

// Overrides the same two queries as TestClient, but on the game, to show where a default client
// gets its answers.
class PloventaGame : public NBaseGame {
 public:
  int GetPloventaID() override { return ploventaID; }
  const char* GetProjectName() override { return "Game Project"; }
  int ploventaID = 0;
};

TEST_F(PloventaTest, DefaultExchangeAsksTheGameObject) {
  // The fixture's client must go first, or GetInstance would return it instead of making a default
  // one. The game is made current before that call because the new client picks up its game
  // pointer there.
  NPloventaClient::DestroyInstance();
  client = nullptr;
  PloventaGame game;
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;

  NPloventaClient* made = NPloventaClient::GetInstance();
  EXPECT_EQ(made->game, &game);
  NUtilVector<char*> args;
  char name[] = "plov";
  args.push(name);
  NPloventaClient::CC_Ploventa(args, nullptr);
  // The same client now passes the id check, so the id is asked of the game on each command rather
  // than kept from creation.
  game.ploventaID = 5;
  NPloventaClient::CC_Ploventa(args, nullptr);
  EXPECT_EQ(gConsole, (std::vector<std::string>{"Error: Game Project does not specify a Talmer ID.",
                                                "\"ploventa\" command requires action"}));
  // Destroyed while the local game is still alive, because the client holds a pointer to it.
  NPloventaClient::DestroyInstance();
  NCore::Instance = previous;
}

TEST_F(PloventaTest, CommandIsRegisteredUnderThreeNames) {
  NConsoleCommandRegistry registry;
  NPloventaClient::RegisterConsoleCommands(registry);
  struct Case {
    const char* name;
    bool developerOnly;
  };
  // The three names share one handler and differ only in the flag: "talmer" is the one not limited
  // to developers.
  for (const Case& c : {Case{"plov", true}, Case{"ploventa", true}, Case{"talmer", false}}) {
    SCOPED_TRACE(c.name);
    const ConsoleCommandData* data = registry.Find(NHashedString(c.name));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->handler, &NPloventaClient::CC_Ploventa);
    EXPECT_EQ(data->developerOnly, c.developerOnly);
  }
}

TEST_F(PloventaTest, TwoStepExchangeDeliversTheReplyTreeToTheConsole) {
  // The handler tells the steps apart by the body, as the handshake form alone carries
  // action=handshake. The K42 it hands out must come back in the second request.
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    if (c.body.find("action=handshake") != std::string::npos) {
      c.send(LoopbackHTTPServer::Reply(200, "<ploventa><plov_action key=\"K42\"/></ploventa>",
                                       "Content-Type: text/xml\r\n"));
    } else {
      c.send(LoopbackHTTPServer::Reply(
          200, "<?xml version=\"1.0\"?><ploventa status=\"ok\"><plov_event url=\"http://x.test/e\" id=\"9\">"
               "<detail level=\"2\">text</detail></plov_event></ploventa>"));
    }
  });
  PointAt(server.port());

  NUtilVector<char*> args;
  char name[] = "talmer", action[] = "create";
  args.push(name);
  args.push(action);
  NPloventaClient::CC_Ploventa(args, nullptr);
  // No reply can have been handled yet, because only Pump dispatches the queue. The callback and
  // fields must be held until the handshake has supplied the key.
  EXPECT_EQ(client->pendingPloventaCallback, &NPloventaClient::DEBUG_PlovCallback);
  EXPECT_EQ(client->pendingPloventaFields.size(), 8u);
  Pump();

  // Each level indents by four spaces, and attributes sit one level deeper than their element.
  // They print in name order, so id precedes url although the document has url first; an element's
  // text follows its attributes.
  EXPECT_EQ(gConsole, (std::vector<std::string>{"[ploventa]", "    status: ok", "    [plov_event]",
                                                "        id: 9", "        url: http://x.test/e",
                                                "        [detail]", "            level: 2", "            text"}));
  EXPECT_EQ(client->pendingPloventaCallback, nullptr);
  EXPECT_EQ(client->pendingPloventaFields.size(), 0u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("POST /plov/dev/index.php HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Referer: Ploventa\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  // The blank line ends the headers, so this also proves that %25loot is the first pair of the
  // body.
  EXPECT_NE(requests[1].find("\r\n\r\n%25loot=500%20gold%20coins&"), std::string::npos);
  EXPECT_NE(requests[1].find("&id%5Fgame=7&key%5Fact=K42&uses=15"), std::string::npos);
}

TEST_F(PloventaTest, FailureAtEitherStepPrintsAndClearsThePendingState) {
  struct Case {
    const char* name;
    bool failHandshake;
  };
  for (const Case& c : {Case{"handshake", true}, Case{"action", false}}) {
    SCOPED_TRACE(c.name);
    // Both recorders are cleared per row, since SetUp runs once for the whole loop.
    gConsole.clear();
    gCallbackRuns = 0;
    LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& connection) {
      const bool handshake = connection.body.find("action=handshake") != std::string::npos;
      if (handshake && !c.failHandshake)
        connection.send(LoopbackHTTPServer::Reply(200, "<ploventa><plov_action key=\"K\"/></ploventa>"));
      else
        connection.send(LoopbackHTTPServer::Reply(500, "<error/>"));
    });
    PointAt(server.port());
    NUtilMap<NString, NString> fields;
    fields.insert(NString("v"), NString("k"));
    client->OpenPloventaRequest(fields, &CountingCallback);
    Pump();
    EXPECT_EQ(gConsole, std::vector<std::string>{"PLOVENTA CONNECTION FAILED."});
    EXPECT_EQ(gCallbackRuns, 0);
    EXPECT_EQ(client->pendingPloventaCallback, nullptr);
    EXPECT_EQ(client->pendingPloventaFields.size(), 0u);
    // A failed handshake stops the exchange after one request. In the other row the handshake
    // succeeds and the action is refused, which makes two.
    EXPECT_EQ(server.requests().size(), c.failHandshake ? 1u : 2u);
  }
}

TEST_F(PloventaTest, RepliesLackingElementsReadAsEmpty) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    c.send(LoopbackHTTPServer::Reply(200, "not xml at all"));
  });
  PointAt(server.port());
  client->OpenPloventaRequest(NUtilMap<NString, NString>(), &CountingCallback);
  Pump();
  // Status 200 decides success, not the content: the unreadable handshake gives an empty key, the
  // action is still sent, and the callback still runs once.
  EXPECT_EQ(gCallbackRuns, 1);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("&key%5Fact=\r\n"), std::string::npos);
}

TEST_F(PloventaTest, LateRepliesForAGoneClientAreDropped) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) { c.send(LoopbackHTTPServer::Reply(200, "")); });
  PointAt(server.port());
  client->OpenPloventaRequest(NUtilMap<NString, NString>(), &CountingCallback);
  // Waiting without dispatching leaves the handshake reply in the queue, so the client can be
  // destroyed before the reply is delivered. The dropped reply starts no action step, hence the
  // single request below.
  ASSERT_TRUE(NHTTPMgr::WaitForThreads(10000));
  NPloventaClient::DestroyInstance();
  client = nullptr;
  NHTTPMgr::DispatchMainThreadQueue();  // must not touch the deleted client
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(PloventaTest, ConsoleTreeIsIndentedAndLinesAreCut) {
  NSXMLElement document;
  const std::string longValue(400, 'v');
  ASSERT_TRUE(document.Parse(("<a x=\"1\"><b y=\"2\"><c z=\"3\" long=\"" + longValue + "\"/></b></a>").c_str()));
  client->DEBUG_PlovCallback_RecConsoleLog(document, 0);
  // Three elements and four attributes make seven lines.
  ASSERT_EQ(gConsole.size(), 7u);
  EXPECT_EQ(gConsole[0], "[a]");
  EXPECT_EQ(gConsole[1], "    x: 1");
  EXPECT_EQ(gConsole[2], "    [b]");
  EXPECT_EQ(gConsole[3], "        y: 2");
  EXPECT_EQ(gConsole[4], "        [c]");
  // A line is cut at 255 characters. Twelve spaces plus "long: " take 18, which leaves 237 of the
  // 400 v's.
  EXPECT_EQ(gConsole[5], "            long: " + longValue.substr(0, 255 - 18));
  EXPECT_EQ(gConsole[6], "            z: 3");
}

TEST(PloventaHelperTest, OnlyPlainWebURLsReachTheClipboard) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case kCases[] = {
      {"http://x.test/e?id=1", true},
      {"HTTPS://x.test/", true},
      {"http://", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://x.test/", false},
      {"http://x.test/\nrm -rf", false},
      {"http://x.test/a b", false},
      {"http://x.test/\x1b[2J", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(NPloventaHelper::IsAcceptableURL(NString(c.url)), c.accepted);
    // Only refused addresses are passed on, with a null first argument, so the refusal has to come
    // before that argument is needed.
    if (!c.accepted) {
      EXPECT_FALSE(NPloventaHelper::SetPloventaURL(nullptr, NString(c.url)));
    }
  }
}

}  // namespace
