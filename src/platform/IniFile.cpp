// INI documents and profile files.
#include "platform/IniFile.h"

#include "platform/SettingsFile.h"
#include "platform/Streams.h"
#include "platform/Win1252.h"

#include <charconv>

namespace vellum {
namespace {
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}
}  // namespace

void IniDocument::Parse(const std::string& text) {
  sections_.clear();
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const size_t close = t.find(']');
      const std::string name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      EnsureSection(name);
      current = Find(name);
      continue;
    }
    if (!current) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    bool found = false;
    for (auto& e : current->entries)
      if (SameText1252(e.key, key)) { e.value = line.substr(eq + 1); found = true; break; }
    if (!found) current->entries.push_back({key, line.substr(eq + 1)});
  }
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const auto& e : s.entries) out += e.key + "=" + e.value + "\r\n";
    out += "\r\n";
  }
  return out;
}

IniDocument::Section* IniDocument::Find(const std::string& section) {
  for (auto& s : sections_)
    if (SameText1252(s.name, section)) return &s;
  return nullptr;
}

const IniDocument::Section* IniDocument::Find(const std::string& section) const {
  return const_cast<IniDocument*>(this)->Find(section);
}

bool IniDocument::HasSection(const std::string& section) const { return Find(section) != nullptr; }

bool IniDocument::HasKey(const std::string& section, const std::string& key) const {
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (SameText1252(e.key, key)) return true;
  return false;
}

std::string IniDocument::Read(const std::string& section, const std::string& key, const std::string& def) const {
  if (const Section* s = Find(section))
    for (const auto& e : s->entries)
      if (SameText1252(e.key, key)) return e.value;
  return def;
}

void IniDocument::EnsureSection(const std::string& section) {
  if (!Find(section)) sections_.push_back({section, {}});
}

void IniDocument::Write(const std::string& section, const std::string& key, const std::string& value) {
  EnsureSection(section);
  Section* s = Find(section);
  // Line breaks would split the entry; they cannot be stored in a profile value.
  std::string v;
  for (char c : value) v.push_back(c == '\r' || c == '\n' ? ' ' : c);
  for (auto& e : s->entries)
    if (SameText1252(e.key, key)) { e.value = v; return; }
  s->entries.push_back({key, v});
}

bool IniDocument::DeleteKey(const std::string& section, const std::string& key) {
  if (Section* s = Find(section))
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
      if (SameText1252(it->key, key)) { s->entries.erase(it); return true; }
  return false;
}

bool IniDocument::EraseSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameText1252(it->name, section)) { sections_.erase(it); return true; }
  return false;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

std::vector<std::string> IniDocument::Keys(const std::string& section) const {
  std::vector<std::string> out;
  if (const Section* s = Find(section))
    for (const auto& e : s->entries) out.push_back(e.key);
  return out;
}

// ---- profile file

TIniFile::TIniFile(std::string path, unsigned fileMode) : path_(std::move(path)), mode_(fileMode) {
  // A missing or unreadable file reads as empty, as profile files do; only a regular file of a
  // settings file's size is read.
  std::string text;
  ReadSettingsFile(path_, text);
  doc_.Parse(text);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  return doc_.Read(section, key, def);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string v = Trim(doc_.Read(section, key, ""));
  int out = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return (ec == std::errc() && p == v.data() + v.size() && !v.empty()) ? out : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const { return doc_.HasSection(section); }
bool TIniFile::ValueExists(const std::string& section, const std::string& key) const { return doc_.HasKey(section, key); }
std::vector<std::string> TIniFile::ReadSections() const { return doc_.Sections(); }
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const { return doc_.Keys(section); }

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // A value the file holds already is not written again: nothing else changed.
  if (doc_.HasKey(section, key) && doc_.Read(section, key, "") == value) return true;
  doc_.Write(section, key, value);
  return Save();
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  return doc_.DeleteKey(section, key) ? Save() : true;
}

bool TIniFile::EraseSection(const std::string& section) {
  return doc_.EraseSection(section) ? Save() : true;
}

bool TIniFile::Save() {
  const std::string text = doc_.Serialize();
  try {
    WriteFileAtomically(path_, text.data(), text.size(), mode_);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

}  // namespace vellum
