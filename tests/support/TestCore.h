#pragma once
// An application object for one test: stands in NCore::Instance with its own
// per-user folder name and logging switch, and puts the previous one back.

#include "engine/core/NCore.h"

#include <string>

namespace trov_test {

class ScopedCore : public NCore {
 public:
  explicit ScopedCore(const char* localAppDataName = "TROV Test", bool doLogging = false);
  ~ScopedCore() override;
  ScopedCore(const ScopedCore&) = delete;
  ScopedCore& operator=(const ScopedCore&) = delete;

  const char* GetLocalAppDataPathName() override { return name_.c_str(); }
  bool DoLogging() override { return doLogging_; }
  void SetDoLogging(bool on) override { doLogging_ = on; }

 private:
  std::string name_;
  bool doLogging_;
  NCore* previous_;
};

}  // namespace trov_test
