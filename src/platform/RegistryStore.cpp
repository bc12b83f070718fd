// INI-backed registry trees.
#include "platform/RegistryStore.h"

#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/Win1252.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace vellum {
namespace {

std::mutex gStoresMutex;
std::map<int, std::unique_ptr<RegistryStore>>& Stores() {
  static std::map<int, std::unique_ptr<RegistryStore>> stores;
  return stores;
}

std::string ConfigFolder() { return UserBaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::string Escape(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      out.push_back(n == 'r' ? '\r' : n == 'n' ? '\n' : n);
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

long long Stamp(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size;
}

bool IsBelow(const std::string& candidate, const std::string& key) {
  return candidate.size() > key.size() + 1 && candidate[key.size()] == '\\' &&
         SameText1252(std::string_view(candidate).substr(0, key.size()), key);
}

}  // namespace

RegistryStore& RegistryStore::Open(RegistryRoot root) {
  std::lock_guard<std::mutex> lock(gStoresMutex);
  auto& slot = Stores()[static_cast<int>(root)];
  if (!slot) {
    const std::string name = root == RegistryRoot::CurrentUser ? "hkcu.ini" : "hklm.ini";
    slot.reset(new RegistryStore(ConfigFolder() + "/" + name));
  }
  return *slot;
}

void RegistryStore::ResetAll() {
  std::lock_guard<std::mutex> lock(gStoresMutex);
  Stores().clear();
}

std::string RegistryStore::NormalizeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    const char d = c == '/' ? '\\' : c;
    if (d == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(d);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

void RegistryStore::Refresh() {
  const long long stamp = Stamp(path_);
  if (stamp == loadedStamp_) return;
  doc_ = IniDocument();
  try {
    const auto bytes = ReadWholeFile(path_);
    doc_.Parse(std::string(bytes.begin(), bytes.end()));
  } catch (const EStreamError&) {
  }
  loadedStamp_ = stamp;
}

bool RegistryStore::Save() {
  const std::string text = doc_.Serialize();
  try {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    WriteFileAtomically(path_, text.data(), text.size(), 0600);
    loadedStamp_ = Stamp(path_);
    return true;
  } catch (const EStreamError&) {
    // What could not be written is forgotten: the next access reads the file again.
    loadedStamp_ = -1;
    return false;
  }
}

bool RegistryStore::KeyExists(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = NormalizeKey(key);
  if (doc_.HasSection(k)) return true;
  for (const auto& s : doc_.Sections())
    if (IsBelow(s, k)) return true;
  return false;
}

bool RegistryStore::CreateKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = NormalizeKey(key);
  if (doc_.HasSection(k)) return true;
  doc_.EnsureSection(k);
  return Save();
}

bool RegistryStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = NormalizeKey(key);
  bool any = doc_.EraseSection(k);
  for (const auto& s : doc_.Sections())
    if (IsBelow(s, k)) any = doc_.EraseSection(s) || any;
  return any ? Save() : false;
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  return doc_.HasKey(NormalizeKey(key), name);
}

std::string RegistryStore::ReadString(const std::string& key, const std::string& name, const std::string& def) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = NormalizeKey(key);
  if (!doc_.HasKey(k, name)) return def;
  return Unescape(doc_.Read(k, name, ""));
}

bool RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  doc_.Write(NormalizeKey(key), name, Escape(value));
  return Save();
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  return doc_.DeleteKey(NormalizeKey(key), name) ? Save() : false;
}

std::vector<std::string> RegistryStore::SubKeys(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = NormalizeKey(key);
  std::vector<std::string> out;
  for (const auto& s : doc_.Sections()) {
    if (!IsBelow(s, k) && !(k.empty() && !s.empty())) continue;
    const std::string rest = k.empty() ? s : s.substr(k.size() + 1);
    const std::string first = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto& o : out) seen = seen || SameText1252(o, first);
    if (!seen) out.push_back(first);
  }
  return out;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  return doc_.Keys(NormalizeKey(key));
}

}  // namespace vellum
