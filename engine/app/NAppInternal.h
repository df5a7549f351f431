#pragma once
// What the application frame's own files share, and no other folder
// includes: its log lines and settings looked up by name.

#include "engine/core/NHashedString.h"

// Log lines are written only while the core object's logging switch is on. A
// milestone goes to the log file and standard output with the global timer
// brought up to date first, so its time prefix is current.
void NAppLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line for the log file only.
void NAppLogFile(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A setting's or section's name as the settings compare them: without regard to case.
inline NHashedString NAppName(const char* text) { return NHashedString(text, false); }
// A boolean setting of the section (gNullStr: the root).
bool NAppReadBool(NHashedString section, const char* name);
