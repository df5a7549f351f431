#pragma once
// The engine's log. NLog is what the rest of the engine calls: it formats like
// printf and, when logging is on, appends the line to the log file and echoes
// it to standard output.
//
// Placeholder until the logger module lands: NLog echoes to standard output.

void NLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
