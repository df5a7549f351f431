/*
 * Swaps itself into NCore::Instance and back, so nested objects must end in reverse order.
 */
#include "tests/support/TestCore.h"

namespace trov_test {

ScopedCore::ScopedCore(const char* localAppDataName, bool doLogging)
    : name_(localAppDataName), doLogging_(doLogging), previous_(NCore::Instance) {
  NCore::Instance = this;
}

ScopedCore::~ScopedCore() { NCore::Instance = previous_; }

}  // namespace trov_test
