// Opening files named from outside: only regular files are read, never devices, FIFOs or folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// A read-only descriptor for path when it is a regular file the user can read (links followed), else -1.
// The check is made on the opened descriptor, and the open never waits on a FIFO or a device.
int OpenRegularFileForReading(const std::string& path);
// Whether path names a regular file the user can read.
bool IsReadableRegularFile(const std::string& path);
// The whole regular file into out (at most maxBytes); false when it is no readable regular file, is
// larger than maxBytes or cannot be read.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes = INT64_MAX);

}  // namespace vellum
