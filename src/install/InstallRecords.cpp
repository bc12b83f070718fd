// The installed list and what each install recorded besides its folder, taken away by every uninstall.
#include "install/InstallRecords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "common/system/RecentDocuments.h"
#include "install/DesktopEntry.h"
#include "install/KdxFileType.h"
#include "install/ReadingWindows.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"

namespace vellum::install {

namespace fs = std::filesystem;

namespace {

const char* const kInstalledSection = "installed";
// The reading program's keys in the user's store, and those it shares with the authoring program.
const char* const kReadingRoot = "\\SOFTWARE\\BR\\Vellumview_E\\";
const char* const kReadingToolbar = "\\Software\\BR\\Zettar3.0rd\\";
const char* const kAuthoringRoot = "\\SOFTWARE\\BR\\Vellumark_E\\";
const char* const kSharedKeys[] = {"\\Software\\BR\\printerProfiles\\", "\\SOFTWARE\\BR\\ZettarRD\\"};
// How many recent files the reading program keeps ("RecentFile\0" ... "4").
constexpr size_t kRecentFiles = 5;

RegistryStore& UserStore() { return RegistryStore::Open(RegistryRoot::CurrentUser); }
std::string InstalledKey() { return std::string(kReadingRoot) + kInstalledSection + "\\"; }

// The list, the recent files and the count are the reading program's, whichever program changes them.
class ReadingProfile {
 public:
  ReadingProfile() : was_(CurrentProgramProfile()) { SetProgramProfile(ProgramProfile::Reading); }
  ~ReadingProfile() { SetProgramProfile(was_); }
  ReadingProfile(const ReadingProfile&) = delete;
  ReadingProfile& operator=(const ReadingProfile&) = delete;

 private:
  ProgramProfile was_;
};

// The uninstalled document leaves no entry behind: not among the reading program's recent files, not
// on the desktop's list of recently used files.
void ForgetDocument(const std::string& document) {
  const auto same = [&](const std::string& entry) {
    std::error_code ec;
    return !entry.empty() && (entry == document || fs::weakly_canonical(entry, ec) == fs::weakly_canonical(document, ec));
  };
  std::vector<std::string> kept;
  bool found = false;
  for (size_t i = 0; i < kRecentFiles; ++i) {
    const std::string f = ReadSectionValue("RecentFile", std::to_string(i));
    if (same(f)) found = true;
    else if (!f.empty()) kept.push_back(f);
  }
  if (same(ReadOption("LastFile"))) WriteOption("LastFile", "");
  if (found && kept.empty()) DeleteSection("RecentFile");
  else if (found)
    for (size_t i = 0; i < kRecentFiles; ++i)
      WriteSectionValue("RecentFile", std::to_string(i), i < kept.size() ? kept[i] : std::string());
  RemoveFromRecentDocuments(document);
}

// The machine-wide entries under the program's file name are shared by every e-book installed with a
// program of that name. An uninstall takes away only what names it: the uninstall command of its own
// e-book, the program's path when its program goes. An e-book still installed whose program is there
// takes them over, so that they go with the last one.
void HandOverMachineEntries(const std::string& programPath, const std::string& documentArgument, bool programGoes,
                            const std::vector<std::string>& installed) {
  const std::string file = fs::path(programPath).filename().string();
  std::string otherDocument, otherProgram;
  for (auto it = installed.rbegin(); it != installed.rend() && otherProgram.empty(); ++it) {
    std::error_code ec;
    const fs::path program = fs::path(*it).parent_path() / file;
    if (fs::is_regular_file(program, ec)) {
      otherDocument = fs::path(*it).filename().string();
      otherProgram = program.string();
    }
  }
  const std::string paths = "App Paths\\" + file;
  if (programGoes && ReadMachineSetupValue(paths, "Path") == programPath) {
    if (otherProgram.empty()) DeleteMachineSetupKey(paths);
    else WriteMachineSetupValue(paths, "Path", otherProgram);
  }
  const std::string uninstall = "Uninstall\\" + file;
  if (ReadMachineSetupValue(uninstall, "UninstallString") == ExecValue({programPath, "/DEINST", documentArgument})) {
    if (otherProgram.empty()) DeleteMachineSetupKey(uninstall);
    else WriteMachineSetupValue(uninstall, "UninstallString", ExecValue({otherProgram, "/DEINST", otherDocument}));
  }
}

// A program of ours that opened the type goes (a reading program with the last e-book of its folder,
// the authoring program at its deinstall): its handler entry goes, and when it was the type's default,
// the program of an installed e-book of another folder (readerName there) takes the type over; with none
// left, the type goes with the handler. Handler entries are named after the program's file name: an
// entry that starts a program of that name in another folder is that program's, and stays.
void HandOverKdxType(const std::string& programPath, const std::string& readerName, const std::vector<std::string>& installed) {
  const std::string id = KdxHandlerFileId(programPath);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(DesktopEntryPath(id), ec)) && !DesktopEntryRunsProgram(id, programPath)) return;
  std::string other;
  for (const std::string& e : installed) {
    const fs::path program = fs::path(e).parent_path() / readerName;
    if (program != fs::path(programPath) && fs::is_regular_file(program, ec)) {
      other = program.string();
      break;
    }
  }
  const bool wasDefault = RegisteredKdxHandler() == id;
  UnregisterKdxType(programPath);
  if (!other.empty() && wasDefault) RegisterKdxType(kKdxTypeName, other);
}

}  // namespace

namespace {
std::string InstalledListLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::string folder = runtime && *runtime == '/' ? std::string(runtime) : fs::temp_directory_path(ec).string();
  return folder + "/vellum-installed-" + std::to_string(::getuid()) + ".lock";
}
}  // namespace

InstalledListLock::InstalledListLock() : lock_(InstalledListLockPath()) {}

std::vector<std::string> InstalledEbooks() {
  RegistryStore& store = UserStore();
  if (!store.KeyExists(InstalledKey())) return {};
  return store.ValueNames(InstalledKey());
}

void ListInstalledEbook(const std::string& documentPath) {
  ReadingProfile reading;
  WriteSectionValue(kInstalledSection, documentPath, "1");
  WriteOption("inst", std::to_string(InstalledEbooks().size()));
}

std::string InstalledDocumentPath(const std::string& programFolder, const std::string& document) {
  const fs::path p = fs::path(document).is_absolute() ? fs::path(document) : fs::path(programFolder) / document;
  return p.lexically_normal().string();
}

Unlisted UnlistInstalledEbooks(const std::string& programPath, const std::vector<std::string>& documents, bool force) {
  ReadingProfile reading;
  Unlisted result;
  const std::string folder = fs::path(programPath).parent_path().string();
  RegistryStore& store = UserStore();
  for (const std::string& d : documents) {
    const std::string document = InstalledDocumentPath(folder, d);
    if (store.KeyExists(InstalledKey()) && store.ValueExists(InstalledKey(), document)) {
      store.DeleteValue(InstalledKey(), document);
      result.listed = true;
    }
  }
  if (!result.listed && !force) return result;
  const std::vector<std::string> installed = InstalledEbooks();
  if (installed.empty()) store.DeleteKey(InstalledKey());
  WriteOption("inst", std::to_string(installed.size()));
  result.programGoes = true;
  for (const std::string& e : installed)
    if (fs::path(e).parent_path() == fs::path(folder).lexically_normal()) result.programGoes = false;
  for (const std::string& d : documents) HandOverMachineEntries(programPath, d, result.programGoes, installed);
  if (result.programGoes) HandOverKdxType(programPath, fs::path(programPath).filename().string(), installed);
  return result;
}

void ForgetRemovedEbooks(const Removal& removal, const std::function<std::string(const std::string& line)>& askWindows) {
  if (removal.documents.empty() && removal.programFolder.empty()) return;
  // The windows first: each writes its recent files whole as it ends, and one that shows the e-book or
  // runs the program that goes closes now, so that what they write is on the disk before the e-books
  // are taken off it.
  CloseReadingWindowsOf(removal, askWindows);
  ReadingProfile reading;
  for (const std::string& d : removal.documents) ForgetDocument(d);
}

void ForgetInstallFolder(const std::string& folder, const std::vector<std::string>& ebooks) {
  ForgetInstallFolderAsking(folder, ebooks, {});
}

void ForgetInstallFolderAsking(const std::string& folder, const std::vector<std::string>& ebooks,
                               const std::function<std::string(const std::string& line)>& askWindows) {
  if (folder.empty() || folder[0] != '/') return;
  const fs::path inside = fs::path(folder).lexically_normal();
  // The authoring program installed in the folder (or in its bin folder) goes with it: what its
  // install registered, when that names it, and its settings.
  for (const fs::path& program : {inside / kAuthoringProgramFile, inside / "bin" / kAuthoringProgramFile}) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(program, ec))) ForgetAuthoringProgram(program.string(), false);
  }
  const auto documentsInside = [&] {
    std::vector<std::string> documents;
    for (const std::string& e : InstalledEbooks())
      if (fs::path(e).parent_path() == inside) documents.push_back(e);
    return documents;
  };
  std::vector<std::string> going = documentsInside();
  for (const std::string& e : ebooks)
    if (std::find(going.begin(), going.end(), e) == going.end()) going.push_back(e);
  // Off the list before the windows close: a window closed after the last e-book went writes no settings.
  bool last = false;
  {
    InstalledListLock lock;
    std::vector<std::string> documents;
    for (const std::string& e : documentsInside()) documents.push_back(fs::path(e).filename().string());
    if (!documents.empty()) {
      const std::string program = (inside / kInstalledReaderName).string();
      last = UnlistInstalledEbooks(program, documents, false).listed && InstalledEbooks().empty();
    }
  }
  // Outside the lock: the windows may take a moment to close.
  ForgetRemovedEbooks({going, inside.string()}, askWindows);
  if (last) ForgetReadingSettingsAfterTheLast();
}

bool ForgetAuthoringProgram(const std::string& programPath, bool force) {
  const std::string file = fs::path(programPath).filename().string();
  bool named = DeleteProgramItems(programPath, kAuthoringItemName);
  const std::string paths = "App Paths\\" + file, uninstall = "Uninstall\\" + file;
  if (force || ReadMachineSetupValue(paths, "Path") == programPath) {
    named = named || ReadMachineSetupValue(paths, "Path") == programPath;
    DeleteMachineSetupKey(paths);
  }
  if (force || ReadMachineSetupValue(uninstall, "UninstallString") == ExecValue({programPath, "/DEINST"})) {
    named = named || ReadMachineSetupValue(uninstall, "UninstallString") == ExecValue({programPath, "/DEINST"});
    DeleteMachineSetupKey(uninstall);
  }
  if (!force && !named) return false;
  // The e-book type stays while an installed program opens it: an installed e-book's program takes it
  // over; with none, it goes with the program's handler.
  HandOverKdxTypeOf(programPath);
  ForgetAuthoringSettings();
  return true;
}

namespace {

// The folder and the folders below it that hold no file; a symbolic link is never followed.
bool RemoveEmptyFolders(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
  bool empty = true;
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  if (ec) return false;
  for (const fs::path& e : entries)
    if (!RemoveEmptyFolders(e)) empty = false;
  return empty && fs::remove(folder, ec);
}

// One program's settings went: the keys that only held ours go with them, and once the settings file
// is gone, what the toolkit's dialogs remembered beside it, the settings folder and the programs' data
// folder when nothing else is in them.
void ForgetWhatHeldOnlyOurs(RegistryStore& store) {
  for (const char* key : {"\\SOFTWARE\\BR\\", "\\SOFTWARE\\"})
    if (store.KeyExists(key) && store.SubKeys(key).empty() && store.ValueNames(key).empty()) store.DeleteKey(key);
  std::error_code ec;
  const fs::path settings = fs::path(store.FileName()).parent_path();
  if (fs::exists(store.FileName(), ec)) return;
  fs::remove(settings / "QtProject.conf", ec);
  // The mail set-up's password, kept beside the settings that name the server and the login.
  fs::remove(settings / "mail-password", ec);
  fs::remove(settings, ec);  // only when nothing else is in it
  // The folder of the programs' own data, made when a data file was looked for: only when it is empty.
  fs::remove(UserBaseFolder("XDG_DATA_HOME", "/.local/share"), ec);
}

}  // namespace

void ForgetReadingSettingsAfterTheLast() {
  InstalledListLock lock;
  if (!InstalledEbooks().empty()) return;
  RegistryStore& store = UserStore();
  for (const char* key : {kReadingRoot, kReadingToolbar})
    if (store.KeyExists(key)) store.DeleteKey(key);
  // Printer profiles and the disc folder are written by both programs: they stay with the authoring
  // program's settings.
  if (!store.KeyExists(kAuthoringRoot))
    for (const char* key : kSharedKeys)
      if (store.KeyExists(key)) store.DeleteKey(key);
  ForgetWhatHeldOnlyOurs(store);
}

void HandOverKdxTypeOf(const std::string& programPath) {
  HandOverKdxType(programPath, kInstalledReaderName, InstalledEbooks());
}

void ForgetAuthoringSettings() {
  InstalledListLock lock;
  RegistryStore& store = UserStore();
  if (store.KeyExists(kAuthoringRoot)) store.DeleteKey(kAuthoringRoot);
  if (!store.KeyExists(kReadingRoot))
    for (const char* key : kSharedKeys)
      if (store.KeyExists(key)) store.DeleteKey(key);
  // Every file in the data folder is the user's (templates saved, the user dictionary's words, frame and
  // page templates, the licence text): they stay with the folders holding them. Only the folders the
  // program made and left empty go.
  RemoveEmptyFolders(UserBaseFolder("XDG_DATA_HOME", "/.local/share"));
  ForgetWhatHeldOnlyOurs(store);
}

}  // namespace vellum::install
