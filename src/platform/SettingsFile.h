// Files the programs keep for themselves (the option store, the lists of recent files, kept passwords):
// read as regular files of a bounded size only, so that a pipe or a huge file in their place neither
// hangs nor swamps a program.
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

// No settings file is ever near this size: one beyond it holds something spoilt.
inline constexpr int64_t kSettingsFileLimit = 16LL * 1024 * 1024;

enum class SettingsFileRead { Read, Missing, SetAside, NotAFile, Unreadable };

// Reads path into out (cleared when not Read). A file larger than limit is set aside: renamed to
// "<path>.too-large" (or "<path>.too-large-2"... when that name is taken) so that the program starts
// afresh without it and the user can still look at it; a device, a pipe or a socket is not read and stays
// where it is. Either is told to the user once per file and process (TellSettingsProblem).
SettingsFileRead ReadSettingsFile(const std::string& path, std::string& out, int64_t limit = kSettingsFileLimit);

// Tells the user, once per text and process, in a warning box shown when the program's event loop next
// runs (the settings are often read where no box may be shown, in a worker thread or mid-layout); without
// an application it goes to the standard error.
void TellSettingsProblem(const std::string& utf8Text);

}  // namespace vellum
