// In place of the system registry: one INI-backed tree per root under $XDG_CONFIG_HOME/vellum/.
#pragma once
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace vellum {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Keys are paths with "\" separators ("\SOFTWARE\BR\Vellumark_E\options\"); leading and trailing
// separators do not matter. Key and value names are compared without regard to case and may hold any
// character: the file keeps them escaped, so no name can reach into another key. Values are strings.
// Every change reads the file afresh, changes it and replaces it (through the safe-write routine) while
// holding an advisory lock on a lock file (in the runtime folder, else beside it; removed as the change
// ends), so changes made at once by several processes all survive; a file changed by another process is read again before the next access.
class RegistryStore {
 public:
  static RegistryStore& Open(RegistryRoot root);
  // Forgets every loaded tree (tests point XDG_CONFIG_HOME elsewhere and start afresh).
  static void ResetAll();

  bool KeyExists(const std::string& key);
  bool CreateKey(const std::string& key);
  bool DeleteKey(const std::string& key);  // with everything below it
  bool ValueExists(const std::string& key, const std::string& name);
  std::string ReadString(const std::string& key, const std::string& name, const std::string& def = "");
  bool WriteString(const std::string& key, const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& key, const std::string& name);
  std::vector<std::string> SubKeys(const std::string& key);
  std::vector<std::string> ValueNames(const std::string& key);
  const std::string& FileName() const { return path_; }

  static std::string NormalizeKey(const std::string& key);

 private:
  explicit RegistryStore(std::string path) : path_(std::move(path)) {}
  class ChangeLock;
  // Reads the file again when it differs from what was loaded (always with force).
  void Refresh(bool force = false);
  bool Save();
  std::string path_;
  IniDocument doc_;
  std::array<long long, 4> loadedStamp_{-1, -1, -1, -1};
  std::recursive_mutex mutex_;
};

}  // namespace vellum
