#pragma once
// Shared by the logic tests: each test starts with empty callback chains and
// an empty deferred queue, and the chains the process had are put back
// afterwards.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"

namespace logic_test {

class ScopedLogicState {
 public:
  ScopedLogicState() : savedActions_(NLogicApplicator::ActionCallbacks), savedQueries_(NLogicApplicator::QueryCallbacks) {
    NLogicApplicator::ActionCallbacks.free();
    NLogicApplicator::QueryCallbacks.free();
    NLogicCore::DeferredActions.free();
  }
  ~ScopedLogicState() {
    NLogicApplicator::ActionCallbacks = savedActions_;
    NLogicApplicator::QueryCallbacks = savedQueries_;
    NLogicCore::DeferredActions.free();
  }
  ScopedLogicState(const ScopedLogicState&) = delete;
  ScopedLogicState& operator=(const ScopedLogicState&) = delete;

 private:
  NUtilVector<NActionCallback> savedActions_;
  NUtilVector<NQueryCallback> savedQueries_;
};

class LogicTest : public testing::Test {
 private:
  ScopedLogicState state_;
};

// The tokens joined by '|'.
inline std::string Joined(const NUtilVector<NString>& tokens) {
  std::string out;
  for (unsigned i = 0; i < tokens.size(); ++i) {
    if (i) out += '|';
    out += tokens[i].text;
  }
  return out;
}

}  // namespace logic_test
