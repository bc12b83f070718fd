// INI profile files: sections and keys compared without regard to case, values as stored bytes.
#pragma once
#include <string>
#include <vector>

namespace vellum {

// The parsed content of an INI text; keeps the order of sections and keys as first written.
class IniDocument {
 public:
  void Parse(const std::string& text);
  std::string Serialize() const;  // CR LF line ends

  bool HasSection(const std::string& section) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  std::string Read(const std::string& section, const std::string& key, const std::string& def) const;
  void Write(const std::string& section, const std::string& key, const std::string& value);
  void EnsureSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool EraseSection(const std::string& section);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

 private:
  struct Entry { std::string key, value; };
  struct Section { std::string name; std::vector<Entry> entries; };
  Section* Find(const std::string& section);
  const Section* Find(const std::string& section) const;
  std::vector<Section> sections_;
};

// A profile file with the profile API's behaviour: a missing file reads as empty, every write
// rewrites the file at once (through a temporary file and rename) with the given mode.
class TIniFile {
 public:
  explicit TIniFile(std::string path, unsigned fileMode = 0644);
  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names

  // Writes return false when the file could not be written (the content in memory is changed anyway).
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool EraseSection(const std::string& section);

 private:
  bool Save();
  std::string path_;
  unsigned mode_;
  IniDocument doc_;
};

}  // namespace vellum
