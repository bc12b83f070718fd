// Option store routines on the registry store; every call opens the key afresh, so nothing is cached.
#include "common/OptionStore.h"

#include <atomic>
#include <charconv>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Keeps the program's settings as strings in the current user's store, and set-up values in the
// local machine's. Section and option calls build a full key with SectionKey and pass through
// WriteValue or ReadValue, which open the key before each access. Failed writes to the user's
// store meet in WriteFailed, whose flag limits the messages; the machine routines bypass it and
// stay silent. Numbers are stored as decimal text.
RegistryStore& User() { return RegistryStore::Open(RegistryRoot::CurrentUser); }

// The root already ends in a backslash and another is added, so "options" becomes the root
// followed by "options\".
std::string SectionKey(const std::string& section) { return OptionStoreRoot() + section + "\\"; }

// Opens the key with creation, as every routine does also for reading.
bool OpenKey(const std::string& key) { return User().CreateKey(key); }

// A settings file that cannot be written is told once, not at every value; a write that works again
// lets the next failure be told.
std::atomic<bool> writeFailureTold{false};

void WriteFailed() {
  // The exchange sets the flag and returns its old value in one step, so of several threads
  // failing together only one shows the message.
  if (writeFailureTold.exchange(true)) return;
  const std::string text = "The settings could not be saved: " +
                           FromUnicode(QDir::toNativeSeparators(QString::fromLocal8Bit(User().FileName().c_str()))) +
                           " cannot be written.";
  // Widgets belong to the application's thread, so a failure on another thread is queued to it.
  // The text is captured by copy because this function has returned by the time the box opens.
  // Without an application object the message is shown directly.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread())
    QMetaObject::invokeMethod(app, [text] { ShowError(text); }, Qt::QueuedConnection);
  else
    ShowError(text);
}

void WriteValue(const std::string& key, const std::string& name, const std::string& value) {
  if (OpenKey(key) && User().WriteString(key, name, value)) {
    // Only a write that went through rearms the message; opening the key alone does not.
    writeFailureTold = false;
    return;
  }
  WriteFailed();
}

std::string ReadValue(const std::string& key, const std::string& name) {
  // A key that cannot be opened and a value that is absent look the same to the caller: both give
  // an empty text.
  if (!OpenKey(key)) return std::string();
  return User().ReadString(key, name, "");
}

const char* const kMachineSetupKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

}  // namespace

std::string OptionStoreRoot() {
  // Asked anew at each call, so the program profile must be settled before the first setting is
  // read or written, or values would land under the other program's key.
  return CurrentProgramProfile() == ProgramProfile::Reading ? "\\SOFTWARE\\BR\\Vellumview_E\\"
                                                            : "\\SOFTWARE\\BR\\Vellumark_E\\";
}

void WriteOption(const std::string& name, const std::string& value) { WriteValue(SectionKey("options"), name, value); }
std::string ReadOption(const std::string& name) { return ReadValue(SectionKey("options"), name); }
void WriteOptionByte(const std::string& name, uint8_t value) { WriteOption(name, std::to_string(value)); }

void WriteSectionValue(const std::string& section, const std::string& name, const std::string& value) {
  WriteValue(SectionKey(section), name, value);
}

std::string ReadSectionValue(const std::string& section, const std::string& name) {
  return ReadValue(SectionKey(section), name);
}

void WriteSectionByte(const std::string& section, const std::string& name, uint8_t value) {
  WriteSectionValue(section, name, std::to_string(value));
}

void DeleteSection(const std::string& section) {
  User().DeleteKey(SectionKey(section));
}

namespace {
// Set once by ResetWindowSettings and not cleared again while the program runs, since windows
// still open could otherwise store their places anew after the deletion.
bool gWindowSettingsReset = false;
}

void ResetWindowSettings() {
  DeleteSection("forms");
  gWindowSettingsReset = true;
}

bool WindowSettingsReset() { return gWindowSettingsReset; }

void ListSectionKeys(const std::string& section, std::vector<std::string>& keys) {
  // Cleared before the key is opened, so a failure leaves an empty list and not the caller's old
  // names.
  keys.clear();
  const std::string key = SectionKey(section);
  if (OpenKey(key)) keys = User().SubKeys(key);
}

void WriteRegistryValue(const std::string& keyPath, const std::string& name, const std::string& value) {
  WriteValue(keyPath, name, value);
}

std::string ReadRegistryValue(const std::string& keyPath, const std::string& name) {
  // Opening creates a missing key, so an absent key normally reads as empty too; "notfound" means
  // that even creating it failed.
  if (!OpenKey(keyPath)) return "notfound";
  return User().ReadString(keyPath, name, "");
}

void AccessRegistryValue(const std::string& combinedPath, std::string& value, bool read) {
  // The last backslash separates the value name: "\SOFTWARE\X\Name" gives key "\SOFTWARE\X" and
  // name "Name". On each early return value keeps what the caller put in it.
  const size_t cut = combinedPath.rfind('\\');
  if (cut == std::string::npos) return;
  const std::string key = combinedPath.substr(0, cut);
  const std::string name = combinedPath.substr(cut + 1);
  if (key.empty() || name.empty()) return;
  if (!OpenKey(key)) {
    Prompts().Message({PromptKind::Information, ProgramTitle,
                       "Key not found in registry:" + key + ", (string \"" + name + "\")", PromptButtons::Ok});
    return;
  }
  if (read) value = User().ReadString(key, name, "");
  else if (!User().WriteString(key, name, value)) WriteFailed();
}

int GetExtensionOpenMode(const std::string& extension, int defaultMode) {
  std::vector<std::string> keys;
  ListSectionKeys("ext", keys);
  bool found = false;
  // The list is searched first because ReadSectionValue would create the key for an extension that
  // was never set up.
  for (const auto& k : keys) found = found || SameText1252(k, extension);
  if (!found) return defaultMode;
  const std::string comp = ReadSectionValue("ext\\" + extension, "comp");
  if (comp.empty()) return OpenModeAsk;
  long long number = 0;
  const auto [end, ec] = std::from_chars(comp.data(), comp.data() + comp.size(), number);
  // Text that is not a number asks the user, the one mode that works for any file.
  if (ec != std::errc() || end != comp.data() + comp.size()) return OpenModeAsk;
  // Just the low byte counts, so "259" gives 259 - 256 = 3 and "-1" gives 255. The result may lie
  // outside the named modes.
  return static_cast<int>(static_cast<unsigned long long>(number) & 0xFF);
}

std::string GetExtensionProgram(const std::string& extension) {
  return ReadSectionValue("ext\\" + extension, "appPath");
}

void WriteMachineSetupValue(const std::string& subKey, const std::string& name, const std::string& value) {
  // Tested on the normalized form, so a sub-key that normalizes to nothing is refused as well and
  // no value is written directly into the system key.
  if (RegistryStore::NormalizeKey(subKey).empty()) return;
  RegistryStore& machine = RegistryStore::Open(RegistryRoot::LocalMachine);
  const std::string key = kMachineSetupKey + subKey;
  if (machine.CreateKey(key)) machine.WriteString(key, name, value);
}

void DeleteMachineSetupKey(const std::string& subKey) {
  // An empty sub-key would take the whole system key with it.
  if (RegistryStore::NormalizeKey(subKey).empty()) return;
  RegistryStore::Open(RegistryRoot::LocalMachine).DeleteKey(kMachineSetupKey + subKey);
}

std::string ReadMachineSetupValue(const std::string& subKey, const std::string& name) {
  if (RegistryStore::NormalizeKey(subKey).empty()) return {};
  RegistryStore& machine = RegistryStore::Open(RegistryRoot::LocalMachine);
  const std::string key = kMachineSetupKey + subKey;
  // Asks whether key and value exist instead of using CreateKey, so that reading leaves no new key
  // in the machine's store.
  return machine.KeyExists(key) && machine.ValueExists(key, name) ? machine.ReadString(key, name) : std::string();
}

}  // namespace vellum
