#pragma once
// The file layer under the renderer's image and mesh readers and writers,
// also used by the texture converter tool.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// Reads the whole file that the stream manager finds under this name in its
// pack files and loose folders. False, with a log line, when none holds it.
bool NReadImageFile(const char* name, std::unique_ptr<uint8_t[]>& data, size_t& size);

// Opens the file that the stream manager finds under this name, unbuffered,
// for a reader that buffers itself (NFileByteReader), with its size. The
// caller closes it. False, with a log line, when none holds it.
bool NOpenImageFile(const char* name, FILE*& file, size_t& size);

// Writes the bytes at the plain path through a temporary file in the same
// folder, so a failed write never loses the previous file; only as a plain
// file (OutputTargets_PlainFiles): a fifo, device or socket at the name is
// refused and left, and nothing waits. False, with a log line, when the
// file cannot be written.
bool NWriteImageFile(const char* path, const std::vector<uint8_t>& bytes);
