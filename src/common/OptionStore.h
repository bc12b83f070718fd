// The program's settings: string values under the program's key of the current user's registry store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// "\SOFTWARE\BR\Vellumark_E\" for the authoring program, "\SOFTWARE\BR\Vellumview_E\" for the reading
// program (by the program profile).
std::string OptionStoreRoot();

// General options under "options\". A value never written reads as empty.
void WriteOption(const std::string& name, const std::string& value);
std::string ReadOption(const std::string& name);
void WriteOptionByte(const std::string& name, uint8_t value);  // decimal text

// Sections: sub-keys of the program key; a section name may hold "\" and so name a deeper key.
void WriteSectionValue(const std::string& section, const std::string& name, const std::string& value);
std::string ReadSectionValue(const std::string& section, const std::string& name);
void WriteSectionByte(const std::string& section, const std::string& name, uint8_t value);
void DeleteSection(const std::string& section);
// Forgets the places and sizes of the program's windows ("forms\"); until the program ends, the windows
// open now do not write theirs back.
void ResetWindowSettings();
bool WindowSettingsReset();
// Replaces the content of keys by the names of the section's sub-keys.
void ListSectionKeys(const std::string& section, std::vector<std::string>& keys);

// Any key of the current user's store (key path from the root, beginning with "\").
void WriteRegistryValue(const std::string& keyPath, const std::string& name, const std::string& value);
// "notfound" when the key cannot be opened or created; empty when only the value is absent.
std::string ReadRegistryValue(const std::string& keyPath, const std::string& name);
// combinedPath is key path, "\", value name. Reads into value (read set) or writes value. A path
// without a key or a value name does nothing; a key that cannot be opened shows a message.
void AccessRegistryValue(const std::string& combinedPath, std::string& value, bool read);

// How files of an extension are opened (section "ext\" + extension, value "comp").
enum : int { OpenModeAsk = 0, OpenModeShell = 1, OpenModeShell2 = 2, OpenModeStoredProgram = 3 };
int GetExtensionOpenMode(const std::string& extension, int defaultMode);
std::string GetExtensionProgram(const std::string& extension);  // value "appPath"

// Reading program: values of its system-wide set-up entries under the local machine's
// "\SOFTWARE\Microsoft\Windows\CurrentVersion\" + subKey. Errors are ignored; an empty subKey does nothing.
void WriteMachineSetupValue(const std::string& subKey, const std::string& name, const std::string& value);
void DeleteMachineSetupKey(const std::string& subKey);
// Empty when the key or the value is missing.
std::string ReadMachineSetupValue(const std::string& subKey, const std::string& name);

}  // namespace vellum
