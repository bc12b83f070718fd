// INI-backed registry trees.
#include "platform/RegistryStore.h"

#include "platform/Folders.h"
#include "platform/SettingsFile.h"
#include "platform/Streams.h"
#include "platform/Win1252.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Names in the file: "%" and two hexadecimal digits stand for a character that would otherwise end
// the line, the section header or the name early, or that the reader would drop: "%", CR and LF always,
// "]" in key names, "=" in value names, and in value names a leading "[" or ";" and blanks at either end.
// Key separators stay as they are.
std::string EscapeName(const std::string& name, bool valueName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool edge = i == 0 || i + 1 == name.size();
    const bool escape = c == '%' || c == '\r' || c == '\n' || (!valueName && c == ']') ||
                        (valueName && (c == '=' || (i == 0 && (c == '[' || c == ';')) ||
                                       (edge && (c == ' ' || c == '\t'))));
    if (!escape) {
      out.push_back(c);
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    out += {'%', kHex[u >> 4], kHex[u & 15]};
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string UnescapeName(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string KeyText(const std::string& key) { return EscapeName(RegistryStore::NormalizeKey(key), false); }
std::string ValueText(const std::string& name) { return EscapeName(name, true); }

// Identifies the file's current version: a replaced file has another inode, a rewritten one another
// change time; the times alone can repeat within the clock's resolution.
std::array<long long, 4> Stamp(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, 0, 0, 0};
  return {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
          static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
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

namespace {
// The lock file of a store: in the user's runtime folder, which the session clears, so that no lock
// file stays in the settings folder; beside the store when there is no runtime folder.
std::string LockFileOf(const std::string& store) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (!runtime || *runtime != '/' || !std::filesystem::is_directory(runtime, ec)) return store + ".lock";
  return std::string(runtime) + "/vellum-" + std::to_string(std::hash<std::string>{}(store)) + ".lock";
}
}  // namespace

// Held by every change: an exclusive advisory lock on the store's lock file for as long as the change takes,
// from reading the file afresh to renaming the new one into place. Without a lock file (a folder that
// cannot be written) the change goes ahead unlocked; saving it fails there anyway.
class RegistryStore::ChangeLock {
 public:
  explicit ChangeLock(RegistryStore& store) : lock_((MakeFolderOf(store.path_), LockFileOf(store.path_))) {
    store.Refresh(true);
  }

 private:
  static void MakeFolderOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  }
  // Its file goes as the change ends: none stays beside a store, nor after the store is removed.
  HeldLockFile lock_;
};

void RegistryStore::Refresh(bool force) {
  const auto stamp = Stamp(path_);
  if (!force && stamp == loadedStamp_) return;
  doc_ = IniDocument();
  // A regular file of a settings file's size only: a pipe in its place would hang the start, a huge
  // one (a spoilt value) would be read and written whole at every change; it is set aside instead.
  std::string text;
  const SettingsFileRead read = ReadSettingsFile(path_, text);
  doc_.Parse(text);
  loadedStamp_ = read == SettingsFileRead::SetAside ? Stamp(path_) : stamp;
}

bool RegistryStore::Save() {
  const std::string text = doc_.Serialize();
  if (doc_.Sections().empty()) {
    // A store left without keys leaves no file behind.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    loadedStamp_ = Stamp(path_);
    return !ec;
  }
  try {
    WriteFileAtomically(path_, text.data(), text.size(), 0600);
    loadedStamp_ = Stamp(path_);
    return true;
  } catch (const EStreamError&) {
    // What could not be written is forgotten: the next access reads the file again.
    loadedStamp_ = {-1, -1, -1, -1};
    return false;
  }
}

bool RegistryStore::KeyExists(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = KeyText(key);
  if (doc_.HasSection(k)) return true;
  for (const auto& s : doc_.Sections())
    if (IsBelow(s, k)) return true;
  return false;
}

bool RegistryStore::CreateKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string k = KeyText(key);
  Refresh();
  if (doc_.HasSection(k)) return true;  // the common case, a key opened for reading, takes no lock
  ChangeLock change(*this);
  if (doc_.HasSection(k)) return true;
  doc_.EnsureSection(k);
  return Save();
}

bool RegistryStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string k = KeyText(key);
  // Nothing to delete: the store is neither locked nor read again.
  Refresh();
  bool found = doc_.HasSection(k);
  for (const auto& s : doc_.Sections()) found = found || IsBelow(s, k);
  if (!found) return false;
  ChangeLock change(*this);
  bool any = doc_.EraseSection(k);
  for (const auto& s : doc_.Sections())
    if (IsBelow(s, k)) any = doc_.EraseSection(s) || any;
  return any ? Save() : false;
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  return doc_.HasKey(KeyText(key), ValueText(name));
}

std::string RegistryStore::ReadString(const std::string& key, const std::string& name, const std::string& def) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = KeyText(key);
  const std::string n = ValueText(name);
  if (!doc_.HasKey(k, n)) return def;
  return Unescape(doc_.Read(k, n, ""));
}

bool RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string k = KeyText(key), n = ValueText(name), v = Escape(value);
  // A value the file already holds is not written again: a write puts a new file in place and syncs it
  // to the disk, which programs that set a value at every start would wait for each time.
  Refresh();
  if (doc_.HasKey(k, n) && doc_.Read(k, n, "") == v) return true;
  ChangeLock change(*this);
  doc_.Write(k, n, v);
  return Save();
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  if (!doc_.HasKey(KeyText(key), ValueText(name))) return false;  // nothing to delete: nothing written
  ChangeLock change(*this);
  return doc_.DeleteKey(KeyText(key), ValueText(name)) ? Save() : false;
}

std::vector<std::string> RegistryStore::SubKeys(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  const std::string k = KeyText(key);
  std::vector<std::string> out;
  for (const auto& s : doc_.Sections()) {
    if (!IsBelow(s, k) && !(k.empty() && !s.empty())) continue;
    const std::string rest = k.empty() ? s : s.substr(k.size() + 1);
    const std::string first = UnescapeName(rest.substr(0, rest.find('\\')));
    bool seen = false;
    for (const auto& o : out) seen = seen || SameText1252(o, first);
    if (!seen) out.push_back(first);
  }
  return out;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Refresh();
  std::vector<std::string> names = doc_.Keys(KeyText(key));
  for (auto& n : names) n = UnescapeName(n);
  return names;
}

}  // namespace vellum
