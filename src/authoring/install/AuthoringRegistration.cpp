// The authoring program's registration with the desktop under "/INIT" and its removal under "/DEINST".
#include "authoring/install/AuthoringRegistration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "authoring/AuthoringMain.h"
#include "authoring/ObjectLibraryFile.h"
#include "authoring/install/DesktopEntry.h"
#include "authoring/install/KdxFileType.h"
#include "common/OptionStore.h"
#include "common/system/SystemFolders.h"
#include "install/InstallRecords.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"

namespace vellum::install {

namespace fs = std::filesystem;

namespace {

const char* const kTypeName = "Zettar hypertext";
const char* const kReport = " Please report it to support@vellum.invalid.";
const char* const kMarker = ".vellum-install";

void Box(PromptKind kind, const std::string& text) { Prompts().Message({kind, "Vellumark", text, PromptButtons::Ok}); }

bool HoldsMarker(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_regular_file(folder / kMarker, ec);
}

std::string RunningMarkerPath() {
  // The user's runtime folder (without XDG_RUNTIME_DIR, the private one Qt makes for the user, as for the
  // reading program's sockets): the marker stays out of the shared temp folder.
  std::string folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
  std::error_code ec;
  if (folder.empty()) folder = fs::temp_directory_path(ec).string();
  return folder + "/vellum-scrivel-" + std::to_string(::getuid()) + ".running";
}

}  // namespace

AuthoringRuns::AuthoringRuns() {
  fd_ = ::open(RunningMarkerPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_SH) != 0)
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
}

AuthoringRuns::~AuthoringRuns() {
  if (fd_ >= 0) ::close(fd_);  // lets the shared lock go
}

bool AuthoringProgramRuns() {
  const int fd = ::open(RunningMarkerPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;  // no program ever ran with this marker
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  const bool held = locked != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::string DeinstallQuestion(const std::string& programPath, const std::string& installFolder) {
  const std::string ask = "Are you sure you want to deinstall?";
  // What the user saved through the program (templates, dictionary words, the licence text) stays.
  const std::string kept = " The templates, dictionary words and other files you saved in " +
                           UserBaseFolder("XDG_DATA_HOME", "/.local/share") + " stay.";
  if (!installFolder.empty()) return ask + " This will delete all Vellumark directory. (" + installFolder + ")" + kept;
  // Nothing marks the folder as an installation (the program was put there by other means): only the
  // menu items and the setup values go.
  return ask + " The menu items and settings of Vellumark are removed; its folder " + fs::path(programPath).parent_path().string() +
         " stays with all its files, as no installation marked it: delete it yourself when you no longer need it." + kept;
}

std::string InstallFolderOf(const std::string& programPath) {
  const fs::path folder = fs::path(programPath).parent_path();
  if (HoldsMarker(folder)) return folder.string();
  if (folder.has_parent_path() && folder.parent_path() != folder && HoldsMarker(folder.parent_path()))
    return folder.parent_path().string();
  return {};
}

bool DoInit(const std::string& programPath) {
  try {
    WriteOption("demoShown", "0");
    WriteOption("LastFile", "");
    const std::string folder = fs::path(programPath).parent_path().string();
    const std::string file = fs::path(programPath).filename().string();
    ProgramItems items;
    items.itemName = kAuthoringItemName;
    items.programPath = programPath;
    items.workingFolder = folder;
    items.uninstallArguments = {"/DEINST"};
    if (!AddProgramItems(items)) Box(PromptKind::Warning, "PM error 2");
    // The authoring program takes the document type over, replacing an earlier registration of its own.
    UnregisterKdxType(programPath);
    if (!RegisterKdxType(kTypeName, programPath)) throw std::runtime_error("file type");
    WriteMachineSetupValue("App Paths\\" + file, "Path", programPath);
    WriteMachineSetupValue("Uninstall\\" + file, "DisplayName", "Brisolde " + fs::path(file).stem().string());
    WriteMachineSetupValue("Uninstall\\" + file, "UninstallString", ExecValue({programPath, "/DEINST"}));
  } catch (const std::exception&) {
    Box(PromptKind::Information, std::string("Error in DoInit.") + kReport + " Please reinstall.");
  }
  return true;
}

bool DoDeinst(const std::string& programPath, ExitAction& exitAction) {
  try {
    // A running authoring program writes its settings and window places back as it closes, and may
    // hold unsaved work: the deinstall waits for the user to close it.
    if (AuthoringProgramRuns()) {
      Box(PromptKind::Information, kCloseAuthoringFirst);
      return true;
    }
    const std::string installFolder = InstallFolderOf(programPath);
    const PromptAnswer a = Prompts().Message({PromptKind::Question, "Vellumark", DeinstallQuestion(programPath, installFolder),
                                              PromptButtons::YesNo});
    if (a != PromptAnswer::Yes) return true;
    // The library of objects the first run made goes when the user never put anything into it (its
    // folders then go empty with the settings); one holding the user's objects stays with their files.
    if (const std::string library = UserObjectLibraryPath(); ObjectLibraryAsMade(library)) {
      std::error_code removed;
      fs::remove(library, removed);
    }
    // Its entries, the file type (also when the folder stays: the program is no longer installed) and
    // its settings; this run writes none after.
    ForgetAuthoringProgram(programPath, true);
    // The uninstaller runs from a copy: the program folder, its own included, is what it deletes.
    const fs::path uninstaller = fs::path(programPath).parent_path() / kUninstallerName;
    const std::string copy = GetTempFolder() + kUninstallerName;
    std::error_code ec;
    fs::copy_file(uninstaller, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
      // Nothing is deleted from here: only the uninstaller deletes, after its own checks of the folder.
      Box(PromptKind::Information, "Something to remove manually!");
    } else if (!installFolder.empty()) {
      exitAction.file = copy;
      exitAction.arguments = {installFolder};
    }
  } catch (const std::exception&) {
    Box(PromptKind::Information, std::string("Error in DoDeinst.") + kReport);
  }
  return true;
}

}  // namespace vellum::install
