// In place of the system registry: one INI-backed tree per root under $XDG_CONFIG_HOME/vellum/.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace vellum {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Keys are paths with "\" separators ("\SOFTWARE\BR\Vellumark_E\options\"); leading and trailing
// separators do not matter. Key and value names are compared without regard to case. Values are strings.
// Every write goes to the file at once through a temporary file and rename; a file changed by another
// process is read again before the next access.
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
  void Refresh();
  bool Save();
  std::string path_;
  IniDocument doc_;
  long long loadedStamp_ = -1;
  std::recursive_mutex mutex_;
};

}  // namespace vellum
