// Whole files as byte strings, for tests that write inputs and read results.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Creates or replaces the file with data.
inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

// Points the desktop's folders (settings, data and the system-wide ones) into home, emptied of the
// user's settings and data from an earlier case.
inline void UseFreshDesktopFolders(const std::string& home) {
  std::filesystem::remove_all(home + "/config");
  std::filesystem::remove_all(home + "/data");
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (home + "/system").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (home + "/system-config").c_str(), 1);
}

}  // namespace testfiles
