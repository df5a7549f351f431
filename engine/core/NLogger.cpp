#include "engine/core/NLogger.h"

#include <cstdarg>
#include <cstdio>

void NLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputs("\r\n", stdout);
}
