#pragma once
// The file layer under the image readers and writers; used only inside the
// renderer folder.

#include <cstdint>
#include <vector>

// Reads the whole file found under this name. False, with a log line, when no
// source holds it.
bool NReadImageFile(const char* name, std::vector<uint8_t>& bytes);

// Writes the bytes at the plain path through a temporary file in the same
// folder, so a failed write never loses the previous file. False, with a log
// line, when the file cannot be written.
bool NWriteImageFile(const char* path, const std::vector<uint8_t>& bytes);
