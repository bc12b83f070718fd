// Writing and removing desktop entries; quoting of their Exec lines.
#include "install/DesktopEntry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/system/SystemFolders.h"
#include "platform/Streams.h"

namespace vellum::install {

namespace fs = std::filesystem;

// A "%" alone does not bring on quotes: 50% becomes 50%%, while "50% off", having a blank, becomes
// "50%% off" inside double quotes.
std::string QuoteExecArgument(const std::string& arg) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument must be written as a pair of quotes, or it would vanish between the blanks
  // that ExecValue puts between arguments.
  const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // Stands outside the test for quotes because a percent sign begins a field code in an Exec
    // line whether or not the argument is quoted.
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::string ExecValue(const std::vector<std::string>& command, const std::string& fieldCode) {
  std::string out;
  for (const auto& a : command) {
    if (!out.empty()) out += ' ';
    out += QuoteExecArgument(a);
  }
  // The field code bypasses QuoteExecArgument, which would double its percent sign and turn "%f"
  // into the literal text %f.
  if (!fieldCode.empty()) out += (out.empty() ? "" : " ") + fieldCode;
  return out;
}

// Works byte by byte, which is safe for UTF-8: the four bytes it looks for never occur inside a
// multi-byte character.
std::string DesktopStringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopEntryText(const DesktopEntry& e) {
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  t += "Name=" + DesktopStringValue(e.name) + "\n";
  // Two layers, in this order: quoting for the command line first, then escaping as a string
  // value, since a reader undoes them the other way round. The argument a$b is quoted as "a\$b"
  // and stands in the file as "a\\$b".
  t += "Exec=" + DesktopStringValue(ExecValue(e.command, e.fieldCode)) + "\n";
  if (!e.workingFolder.empty()) t += "Path=" + DesktopStringValue(e.workingFolder) + "\n";
  // The type is written as given and the closing semicolon is added here, so mimeType must come
  // without one.
  if (!e.mimeType.empty()) t += "MimeType=" + e.mimeType + ";\n";
  t += "Terminal=false\n";
  if (e.noDisplay) t += "NoDisplay=true\n";
  return t;
}

namespace {

// FNV-1a of the exact bytes, in eight hexadecimal digits.
std::string HashHex(const std::string& text) {
  uint32_t h = 2166136261u;
  // The bytes are taken unsigned: sign-extended ones from 0x80 up would give another hash, and
  // entries already written would no longer be found by name. The multiplication wraps at 32 bits,
  // as the hash requires.
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return hex;
}

// The readable part may coincide for different items, as "Open Me" and "open-me" do; the hash of
// the untouched item name tells them apart. For a program file "My Reader.bin" and the item "Open
// Me!" the name begins vellum-my-reader-open-me- and goes on with the hash. Any change here
// orphans the entries already on users' menus.
std::string FileIdOf(const std::string& programPath, const std::string& itemName, const std::string& suffix) {
  std::string base = fs::path(programPath).stem().string();
  std::string readable;
  for (unsigned char c : base + "-" + itemName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) readable += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    else if (!readable.empty() && readable.back() != '-') readable += '-';
  }
  return "vellum-" + readable + (readable.empty() || readable.back() == '-' ? "" : "-") + HashHex(itemName) + suffix +
         ".desktop";
}

}  // namespace

std::string DesktopFileId(const std::string& programPath, const std::string& itemName) {
  return FileIdOf(programPath, itemName, "");
}

std::string ProgramItemFileId(const std::string& programPath, const std::string& itemName) {
  // The folder is normalised as text only, so /a/./b and /a/b give one hash, but a folder reached
  // through a symbolic link gives another than its real path.
  return FileIdOf(programPath, itemName, "-" + HashHex(fs::path(programPath).parent_path().lexically_normal().string()));
}

std::string DesktopEntryPath(const std::string& fileId) {
  const std::string folder = GetProgramsFolder();
  // An empty result means there is nowhere to write; the callers test for it before touching the
  // disk.
  return folder.empty() ? std::string() : folder + "/" + fileId;
}

bool WriteDesktopEntry(const std::string& fileId, const DesktopEntry& entry) {
  const std::string path = DesktopEntryPath(fileId);
  if (path.empty()) return false;
  std::error_code ec;
  // The error code is not looked at: success is judged by the write that follows.
  fs::create_directories(fs::path(path).parent_path(), ec);
  try {
    const std::string text = DesktopEntryText(entry);
    WriteFileAtomically(path, text.data(), text.size(), 0644);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void RemoveDesktopEntry(const std::string& fileId) {
  const std::string path = DesktopEntryPath(fileId);
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

bool AddProgramItems(const ProgramItems& items) {
  const std::string shown = items.displayName.empty() ? items.itemName : items.displayName;
  DesktopEntry open;
  open.name = shown;
  open.command = {items.programPath};
  open.command.insert(open.command.end(), items.openArguments.begin(), items.openArguments.end());
  open.workingFolder = items.workingFolder;
  // Copied after the working folder is set, so both items share it; the name and the command are
  // then replaced.
  DesktopEntry uninstall = open;
  uninstall.name = "Uninstall " + shown;
  uninstall.command = {items.programPath};
  uninstall.command.insert(uninstall.command.end(), items.uninstallArguments.begin(), items.uninstallArguments.end());
  // The files are named after the item name and the program's folder, which uninstalling knows again.
  // The entries an earlier install of this program wrote under the names without the folder go.
  bool written = true;
  // File names come from itemName, not from the displayed name, so installing again with another
  // displayName overwrites the same files.
  for (const auto& [item, entry] : {std::pair(items.itemName, &open), std::pair("Uninstall " + items.itemName, &uninstall)}) {
    if (item != kKdxHandlerItemName && DesktopEntryRunsProgram(DesktopFileId(items.programPath, item), items.programPath))
      RemoveDesktopEntry(DesktopFileId(items.programPath, item));
    // The write stands before "&& written" so that the second entry is still written when the
    // first one failed.
    written = WriteDesktopEntry(ProgramItemFileId(items.programPath, item), *entry) && written;
  }
  RefreshDesktopDatabase();
  return written;
}

namespace {

// Whether the entry's file is there and its Exec line is the command: all of it (whole), or the command
// followed by more arguments.
bool DesktopEntryRuns(const std::string& fileId, const std::vector<std::string>& command, bool whole) {
  const std::string path = DesktopEntryPath(fileId);
  std::error_code ec;
  // The link itself is examined, so a symbolic link in the entry's place does not count as an
  // entry.
  if (path.empty() || !fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  std::string text;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    text.assign(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    return false;
  }
  // The leading newline ties the match to the start of a line, so "TryExec=" is not taken for it.
  // The command is built by the same functions that write entries, and is compared as text: a line
  // quoted in another way does not match.
  const std::string exec = "\nExec=" + DesktopStringValue(ExecValue(command));
  for (size_t at = text.find(exec); at != std::string::npos; at = text.find(exec, at + 1)) {
    const size_t end = at + exec.size();
    // What follows the match decides. For the command /opt/a/reader, a line going on as
    // /opt/a/reader2 is refused, and "/opt/a/reader /X" is accepted only when whole is false.
    if (end == text.size() || (!whole && text[end] == ' ') || text[end] == '\n' || text[end] == '\r') return true;
  }
  return false;
}

// The names one item of the program may have on the menu: its own, and that of an earlier install
// (never the name of the program's handler of the e-book type, which an item of that name would share).
std::vector<std::string> FileIdsOfItem(const std::string& programPath, const std::string& item) {
  std::vector<std::string> ids{ProgramItemFileId(programPath, item)};
  if (item != kKdxHandlerItemName) ids.push_back(DesktopFileId(programPath, item));
  return ids;
}

// The names of the program's item and of its uninstall item.
std::vector<std::string> ItemFileIds(const std::string& programPath, const std::string& itemName) {
  std::vector<std::string> ids = FileIdsOfItem(programPath, itemName);
  for (const std::string& id : FileIdsOfItem(programPath, "Uninstall " + itemName)) ids.push_back(id);
  return ids;
}

}  // namespace

bool DesktopEntryRunsProgram(const std::string& fileId, const std::string& programPath) {
  return DesktopEntryRuns(fileId, {programPath}, false);
}

bool DeleteProgramItems(const std::string& programPath, const std::string& itemName) {
  bool found = false;
  for (const std::string& id : ItemFileIds(programPath, itemName)) {
    // Each file is checked before it is removed, because a program of the same name in another
    // folder may own the entry under the shared name.
    if (!DesktopEntryRunsProgram(id, programPath)) continue;
    found = true;
    RemoveDesktopEntry(id);
  }
  RefreshDesktopDatabase();
  return found;
}

bool ProgramItemsThere(const std::string& programPath, const std::string& itemName,
                       const std::vector<std::string>& openArguments, const std::vector<std::string>& uninstallArguments) {
  for (const auto& [item, arguments] :
       {std::pair(itemName, &openArguments), std::pair("Uninstall " + itemName, &uninstallArguments)}) {
    std::vector<std::string> command{programPath};
    command.insert(command.end(), arguments->begin(), arguments->end());
    // One entry with the exact command is enough, under either file name and for either item.
    for (const std::string& id : FileIdsOfItem(programPath, item))
      if (DesktopEntryRuns(id, command, true)) return true;
  }
  return false;
}

void RefreshDesktopDatabase() {
  const std::string folder = GetProgramsFolder();
  if (folder.empty() || !fs::is_directory(folder)) return;
  std::error_code ec;
  bool entries = false;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".desktop") entries = true;
  // A folder that could not be opened counts as holding entries, so nothing is cleared away on a
  // guess.
  if (entries || ec) {
    const QString tool = QStandardPaths::findExecutable("update-desktop-database");
    if (!tool.isEmpty()) QProcess::execute(tool, {"-q", QString::fromStdString(folder)});
    return;
  }
  // No entry left: the cache made from ours goes, and the folder when nothing else is in it.
  fs::remove(folder + "/mimeinfo.cache", ec);
  // On an error is_empty answers false and the folder stays.
  if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
}

}  // namespace vellum::install
