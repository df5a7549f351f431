/*
 * Formats log lines into a 1024-byte stack buffer, cutting longer text at 1023 characters, only
 * while a core object exists and allows logging, and reads boolean settings by case-insensitive
 * name.
 */
#include "engine/app/NAppInternal.h"

#include <cstdarg>
#include <cstdio>

#include "engine/app/NConfigFile.h"
#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/core/NTimer.h"

namespace {
bool Logging() {
  NCore* core = NCore::GetInstance();
  return core && core->DoLogging();
}
}  // namespace

void NAppLog(const char* format, ...) {
  if (!Logging()) return;
  gTimer->update();
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // Passed as an argument so that percent signs already in the text are not read as formats again.
  NLog("%s", buffer);
}

void NAppLogFile(const char* format, ...) {
  if (!Logging()) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  NLogger::GetInstance()->SafeWrite(buffer);
}

bool NAppReadBool(NHashedString section, const char* name) {
  return NConfigFile::GetInstance()->GetVariableValue_Bool(section, NAppName(name));
}
