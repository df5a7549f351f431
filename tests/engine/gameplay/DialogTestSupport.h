/*
 * Turns small definition trees into running conversations and records what they caused. A test
 * nests the element helpers inside Conversation, passes the result to Speaker, which builds and
 * links the two entities, and then steps through it by hand or with ReadAll. The logic callbacks
 * are static and have no fixture to write to, so they share the list behind Ran, which SetUp
 * empties before each test.
 */
#pragma once
// Shared by the dialog tests: a speaker built from a "DialogProvider"
// element, a listener as its partner, logic actions that record what they
// were run with ("say <word>") and queries answered by name ("yes", "no"),
// and helpers that read a conversation out line by line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace dialog_test {

using gameplay_test::Node;

struct RanAction {
  std::string word;
  NHandle self;
  NHandle other;
};

// A static inside an inline function gives one list for the whole program, even when several test
// files include this header.
inline std::vector<RanAction>& Ran() {
  static std::vector<RanAction> ran;
  return ran;
}

inline std::vector<std::string> RanWords() {
  std::vector<std::string> words;
  for (const RanAction& a : Ran()) words.push_back(a.word);
  return words;
}

// Gives an empty string for null or empty text and otherwise copies by length, without relying on
// a terminator.
inline std::string Str(const NString& text) {
  return text.text && text.length > 0 ? std::string(text.text, size_t(text.length)) : std::string();
}

// Element helpers, as a definition writes them.
inline NDefFileNode Line(const char* text, gameplay_test::KeyList extra = {}) {
  NDefFileNode line = Node("Dialog", {{"Text", text}, {"NoLoc", "True"}});
  for (const auto& key : extra) line.SetKeyValue(NHashedString(key.first), key.second);
  return line;
}
// Takes the node by value, so the caller's node stays unchanged and can be reused in another tree.
inline NDefFileNode With(NDefFileNode node, std::initializer_list<NDefFileNode> children) {
  for (const NDefFileNode& child : children) node.AddChild(child);
  return node;
}
inline NDefFileNode Say(const char* word, bool defer = false) {
  // Say("hi") writes "say hi", which reaches RecordSay as two tokens. The local string keeps the
  // characters alive while Node reads them.
  const std::string text = std::string("say ") + word;
  return defer ? Node("Action", {{"Text", text.c_str()}, {"Defer", "True"}})
               : Node("Action", {{"Text", text.c_str()}});
}
inline NDefFileNode Option(const char* text, std::initializer_list<NDefFileNode> content = {},
                           bool isDefault = false) {
  NDefFileNode option = Node("Option", {{"Text", text}, {"NoLoc", "True"}});
  // The key is left out altogether for other options rather than written as false.
  if (isDefault) option.SetKeyValue(NHashedString("Default"), "True");
  return With(option, content);
}
inline NDefFileNode Query(const char* text, std::initializer_list<NDefFileNode> whenTrue,
                          std::initializer_list<NDefFileNode> whenFalse) {
  // Both branches are written even when one is empty.
  return Node("Query", {{"Text", text}}, {With(Node("True"), whenTrue), With(Node("False"), whenFalse)});
}
inline NDefFileNode Conversation(std::initializer_list<NDefFileNode> children, const char* name = "Talk") {
  return With(Node("DialogProvider", {{"Name", name}}), children);
}

class DialogTest : public gameplay_test::GameplayTest {
 protected:
  // The base fixture is set up first. Ran outlives the tests, so it must be cleared here.
  void SetUp() override {
    GameplayTest::SetUp();
    Ran().clear();
    NLogicApplicator::AddActionCallback(&RecordSay);
    NLogicApplicator::AddQueryCallback(&AnswerByName);
  }

  // A speaker with the conversation and the further components, talking to
  // a fresh listener.
  NDialogProviderComponent* Speaker(const NDefFileNode& conversation,
                                    std::initializer_list<NDefFileNode> more = {}) {
    NEntity* owner = Make({conversation});
    // Each further component is applied as a root of its own to the same entity, after the
    // conversation is in place.
    for (const NDefFileNode& component : more) {
      NDefFileNode extra;
      extra.AddChild(component);
      NDefinitionApplicator::ApplyDefinitionRoot(owner, extra);
    }
    NDialogProviderComponent* provider = owner->GetComponent<NDialogProviderComponent>();
    // Replaced on each call, so after a second Speaker this points to the newer listener only.
    listener = Make({Node("DialogConsumer")})->GetComponent<NDialogConsumerComponent>();
    provider->Partner = listener->GetHandle();
    return provider;
  }

  // The lines shown from the start until the conversation runs out.
  static std::vector<std::string> ReadAll(NDialogProviderComponent* provider) {
    std::vector<std::string> lines;
    provider->TryInitFromTemplate();
    // The guard stops a conversation that loops back on itself after 100 lines.
    for (int guard = 0; provider->Current && guard < 100; ++guard) {
      // Read before advancing, since that moves the provider on to the next line.
      lines.push_back(Str(provider->Text));
      provider->AdvanceDialog(-1, false, false);
    }
    return lines;
  }

  NDialogConsumerComponent* listener = nullptr;

 private:
  static bool RecordSay(const NHashedString& name, const NUtilVector<NString>& tokens, NHandle self,
                        NHandle other) {
    // Other action names are declined and leave the list untouched.
    if (name != NHashedString("say")) return false;
    // Token 0 is the action name and token 1 the word; a bare "say" is recorded with an empty
    // word.
    Ran().push_back({tokens.size() > 1 ? Str(tokens[1]) : std::string(), self, other});
    return true;
  }
  // Sets the answer only for the two known names; for others it returns false and leaves the
  // answer as it was.
  static bool AnswerByName(bool& answer, const NHashedString& name, const NUtilVector<NString>&, NHandle,
                           NHandle) {
    if (name == NHashedString("yes"))
      answer = true;
    else if (name == NHashedString("no"))
      answer = false;
    else
      return false;
    return true;
  }
};

}  // namespace dialog_test
