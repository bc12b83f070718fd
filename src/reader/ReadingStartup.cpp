// Install, uninstall and delete switches of the reading program.
#include "reader/ReadingStartup.h"

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "authoring/widgets/ToolbarPictures.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "common/system/RecentDocuments.h"
#include "common/system/SystemFolders.h"
#include "install/DesktopEntry.h"
#include "install/KdxFileType.h"
#include "install/InstallRecords.h"
#include "document/storage/DocumentHeader.h"
#include "platform/PromptDefault.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "reader/InstanceServer.h"
#include "reader/ReaderWindowState.h"

namespace vellum::reader {

namespace fs = std::filesystem;

namespace {

const char* const kReport = " Please report it to support@vellum.invalid.";
// The marker an install writes into its folder (the uninstaller and the self-extracting stub name it too).
const char* const kInstallMarkerName = ".vellum-install";

void Box(PromptKind kind, const std::string& text, const std::string& caption = kReadingCaption) {
  Prompts().Message({kind, caption, text, PromptButtons::Ok});
}

int ToInt(const std::string& s, int missing) {
  try {
    size_t used = 0;
    const int v = std::stoi(s, &used);
    return used == s.size() ? v : missing;
  } catch (const std::exception&) {
    return missing;
  }
}

std::string ProgramFolderOf(const std::string& programPath) { return fs::path(programPath).parent_path().string(); }
std::string ProgramFileName(const std::string& programPath) { return fs::path(programPath).filename().string(); }

// A document argument names a file inside the program folder: a bare name, not "." or "..".
bool IsBareName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The document an install or uninstall names, as a path (the argument is relative to the program folder).
std::string DocumentPath(const std::string& folder, const std::string& document) {
  return install::InstalledDocumentPath(folder, document);
}

// The reading windows the removal would close, asked through the context's line when it has one.
install::WindowsClosed WindowsClosedBy(const StartupContext& context, const install::Removal& removal) {
  return install::ReadingWindowsClosedBy(removal, context.askReadingWindow);
}

}  // namespace

std::vector<std::string> InstalledEbooks() { return install::InstalledEbooks(); }

std::string InstalledEbookNamed(const std::string& fileName) {
  if (fileName.empty()) return {};
  for (const std::string& installed : InstalledEbooks()) {
    std::error_code ec;
    if (fs::path(installed).filename() == fileName && fs::is_regular_file(installed, ec)) return installed;
  }
  return {};
}

std::string DeinstallQuestion(const std::string& ebookName) {
  return "Are you sure you want to deinstall \"" + ebookName + "\"?";
}

std::string ProgramWindowsNote(const std::vector<std::string>& shown) {
  if (shown.empty()) return {};
  const auto named = [](const std::string& file) {
    if (file.empty()) return std::string("a window showing no e-book");
    std::string title = EbookTitle(file);
    if (title.empty()) title = fs::path(file).filename().string();
    return "\"" + FromUnicode(QString::fromStdString(title)) + "\" (" + FromUnicode(QString::fromStdString(file)) + ")";
  };
  std::string text = shown.size() == 1 ? "\r\rThis reading window runs the reading program that is deleted with the folder, and will be closed:"
                                       : "\r\rThese reading windows run the reading program that is deleted with the folder, and will be closed:";
  constexpr size_t kListed = 12;
  for (size_t i = 0; i < shown.size() && i < kListed; ++i) text += "\r    " + named(shown[i]);
  if (shown.size() > kListed) text += "\r    and " + std::to_string(shown.size() - kListed) + " more";
  return text;
}

std::string UnderscoreToBlank(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return text;
}

std::string EbookItemName(const std::string& documentArgument) {
  return UnderscoreToBlank(fs::path(documentArgument).stem().string());
}

std::string EbookTitle(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  DocumentHeader header;
  if (!in.read(reinterpret_cast<char*>(header.Data()), DocumentHeader::kBytes)) return {};
  std::string magic = header.Magic();
  for (char& c : magic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (magic != "NORO") return {};
  return ToUnicode(header.Title()).trimmed().toStdString();
}

std::string ReadingApplicationTitle(const StartRequest& r) {
  if (r.mode == StartMode::Install) return "Vellumark INST";
  if (r.mode == StartMode::Uninstall) return "Vellumark DEINST";
  return "Vellumark";
}

bool ReadingStartup(const StartRequest& request, StartupContext& context) {
  SetProgramProfile(ProgramProfile::Reading);
  // The window's bars get the style's pictures of their overflow arrows when an arrow first shows, and
  // their faces are painted without the painter's threads.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) InstallProgramStyle();
  DoInit(request, context);
  if (request.mode == StartMode::Uninstall) DoDeinst(request, context);
  if (request.mode == StartMode::Delete) DoDelete(request, context);
  return true;
}

bool DoInit(const StartRequest& request, StartupContext& context) {
  if (request.mode != StartMode::Install) return true;
  try {
    const std::string folder = ProgramFolderOf(context.programPath);
    const std::string file = ProgramFileName(context.programPath);
    install::ProgramItems items;
    items.itemName = EbookItemName(request.document);
    // The menu shows the e-book's title; its file name when it has none.
    const fs::path document = fs::path(request.document).is_absolute() ? fs::path(request.document) : fs::path(folder) / request.document;
    items.displayName = EbookTitle(document.string());
    items.programPath = context.programPath;
    items.workingFolder = folder;
    items.openArguments = {request.document};
    items.uninstallArguments = {"/DEINST", request.document};
    if (!install::AddProgramItems(items)) Box(PromptKind::Warning, "PM error 2");
    if (install::RegisteredKdxHandler().empty()) {
      install::RegisterKdxType(install::kKdxTypeName, context.programPath);
      WriteMachineSetupValue("App Paths\\" + file, "Path", context.programPath);
    }
    WriteMachineSetupValue("Uninstall\\" + file, "DisplayName", "Brisolde " + fs::path(file).stem().string());
    WriteMachineSetupValue("Uninstall\\" + file, "UninstallString",
                           install::ExecValue({context.programPath, "/DEINST", request.document}));
    // Counted per e-book: installing the same e-book again counts once, and each install folder goes
    // with the last e-book in it.
    install::InstalledListLock lock;
    install::ListInstalledEbook(DocumentPath(folder, request.document));
  } catch (const std::exception&) {
    Box(PromptKind::Information, std::string("Error in DoInit.") + kReport + " Please reinstall.");
  }
  return true;
}

namespace {

// The folder's install marker is of an earlier build: it lists no installed file, so the reader's own
// files cannot be told from the installed ones. What the program knows it installed goes then: its own
// file, the e-book named in the uninstall, and the marker.
bool MarkerListsNothing(const std::string& folder, const StartupContext& context) {
  if (!context.installedFiles || !context.filesLeft || !context.installedFiles(folder).empty()) return false;
  const std::vector<std::string> files = context.filesLeft(folder);
  return std::find(files.begin(), files.end(), kInstallMarkerName) != files.end();
}

}  // namespace

namespace {

// The installed e-book an uninstall names, and the program it was installed with.
struct DeinstTarget {
  bool found = false;
  std::string programPath, folder;
  std::string documentArgument;  // as the install of that program was given it
  std::string document;          // its path, as on the installed list
  std::vector<std::string> several;       // the e-books of that bare name in several other folders
  std::vector<std::string> otherFolders;  // the other folders of the installed list, looked in
};

// Resolves the name given to an uninstall, before anything is removed. A name means an e-book beside
// the program; one given by its path, or a bare name that none of the program's own e-books has, an
// installed e-book of another folder, which is then uninstalled as its own program does it (each e-book
// is installed into a folder of its own; a listed document elsewhere with no program beside it is this
// program's). Installed means on the installed list, or on the menu with
// the program under exactly that name (an install cut short before it listed the e-book). A name
// without extension that no installed e-book has means the document of that name with ".kdx", on every
// route; names are compared as they are written, capitals included.
DeinstTarget ResolveDeinstName(const std::string& programPath, const std::string& argument) {
  const std::string folder = fs::path(ProgramFolderOf(programPath)).lexically_normal().string();
  const std::vector<std::string> installed = InstalledEbooks();
  const auto listed = [&](const std::string& path) { return std::find(installed.begin(), installed.end(), path) != installed.end(); };
  const auto resolve = [&](const std::string& name) {
    DeinstTarget t;
    const std::string document = DocumentPath(ProgramFolderOf(programPath), name);
    const fs::path documentFolder = fs::path(document).parent_path();
    std::error_code looked;
    if (documentFolder == fs::path(folder)) {
      if (listed(document) || install::ProgramItemsThere(programPath, EbookItemName(name), {name}, {"/DEINST", name}))
        t = {true, programPath, ProgramFolderOf(programPath), name, document, {}, {}};
    } else if (listed(document) && fs::is_regular_file(documentFolder / install::kInstalledReaderName, looked)) {
      t = {true, (documentFolder / install::kInstalledReaderName).string(), documentFolder.string(),
           fs::path(document).filename().string(), document, {}, {}};
    } else if (listed(document)) {
      // A document elsewhere that no program lies beside: this program installed it by its path.
      t = {true, programPath, ProgramFolderOf(programPath), name, document, {}, {}};
    }
    if (t.found || !IsBareName(name)) return t;
    for (const std::string& e : installed) {
      const fs::path at = fs::path(e).parent_path();
      if (at == fs::path(folder)) continue;
      if (std::find(t.otherFolders.begin(), t.otherFolders.end(), at.string()) == t.otherFolders.end())
        t.otherFolders.push_back(at.string());
      std::error_code ec;
      if (fs::path(e).filename() == name && fs::is_regular_file(at / install::kInstalledReaderName, ec)) t.several.push_back(e);
    }
    if (t.several.size() == 1) {
      const std::string e = t.several.front();
      const std::string at = fs::path(e).parent_path().string();
      t = {true, (fs::path(at) / install::kInstalledReaderName).string(), at, name, e, {}, std::move(t.otherFolders)};
    }
    return t;
  };
  DeinstTarget t = resolve(argument);
  if (t.found || t.several.size() > 1 || !fs::path(argument).extension().empty() || !IsBareName(fs::path(argument).filename().string()))
    return t;
  DeinstTarget withExtension = resolve(argument + ".kdx");
  return withExtension.found || withExtension.several.size() > 1 ? withExtension : t;
}

}  // namespace

bool DoDeinst(const StartRequest& request, StartupContext& context) {
  try {
    const std::string& given = request.document;
    const DeinstTarget target = ResolveDeinstName(context.programPath, given);
    const auto shown = [](const std::string& utf8) { return FromUnicode(QString::fromStdString(utf8)); };
    if (target.several.size() > 1) {
      // Several folders hold an e-book of that name: none is guessed.
      std::string text = "E-books named \"" + shown(fs::path(target.several.front()).filename().string()) +
                         "\" are installed in several folders:";
      for (const std::string& e : target.several) text += "\r    " + shown(fs::path(e).parent_path().string());
      text += "\rUninstall the one you mean from its own menu item, or name it by its full path: nothing was uninstalled.";
      Box(PromptKind::Information, text);
      return true;
    }
    if (!target.found) {
      // No installed e-book has the name (or it was uninstalled already): the reader is told where it
      // was looked for, and nothing is asked.
      const std::string folder = ProgramFolderOf(context.programPath);
      std::string text = "No e-book named \"" + shown(given) + "\" is installed with the reading program in " +
                         shown(folder);
      if (!IsBareName(given)) {
        text += ": nothing was uninstalled.";
      } else if (target.otherFolders.empty()) {
        text += ", and the list of installed e-books names no other folder: nothing was uninstalled.";
      } else {
        text += ", nor in the other folders on the list of installed e-books:";
        constexpr size_t kListed = 12;
        for (size_t i = 0; i < target.otherFolders.size() && i < kListed; ++i) text += "\r    " + shown(target.otherFolders[i]);
        if (target.otherFolders.size() > kListed)
          text += "\r    and " + std::to_string(target.otherFolders.size() - kListed) + " more";
        text += "\rNothing was uninstalled.";
      }
      Box(PromptKind::Information, text);
      return true;
    }
    const std::string &programPath = target.programPath, &folder = target.folder, &documentArgument = target.documentArgument,
                      &document = target.document;
    const std::string file = ProgramFileName(programPath);
    // A reading window that shows the e-book is named in the question, and closed on Yes; it then
    // writes nothing about the removed e-book. With the last e-book of the folder the program goes too:
    // a window running it, whatever it shows, is named as well, and closed with the folder.
    bool folderGoes = true;
    for (const std::string& e : InstalledEbooks())
      if (e != document && fs::path(e).parent_path() == fs::path(folder).lexically_normal()) folderGoes = false;
    const install::WindowsClosed windows = WindowsClosedBy(context, {{document}, folderGoes ? folder : std::string()});
    std::string name = EbookTitle(document);
    if (name.empty()) name = EbookItemName(documentArgument);
    const PromptAnswer a = Prompts().Message({PromptKind::Question, kReadingCaption,
                                              DeinstallQuestion(FromUnicode(QString::fromStdString(name))) +
                                                  (windows.showRemoved ? kDeinstallOpenWindow : "") +
                                                  ProgramWindowsNote(windows.programGoes),
                                              PromptButtons::YesNo});
    if (a != PromptAnswer::Yes) return true;
    install::Unlisted unlisted;
    {
      install::InstalledListLock lock;
      const bool hadItems = install::DeleteProgramItems(programPath, EbookItemName(documentArgument));
      // Off the installed list, with what it recorded (shared entries and the file type handed over).
      unlisted = install::UnlistInstalledEbooks(programPath, {documentArgument}, hadItems);
      // Neither its menu items nor its entry: another uninstall of the same e-book took it away.
      if (!hadItems && !unlisted.listed) return true;
    }
    if (!unlisted.programGoes) {
      // Only a document that lies in the program folder itself is deleted: the reading windows showing
      // it close and the recent files forget it first.
      if (IsBareName(documentArgument)) {
        install::ForgetRemovedEbooks({{document}, {}}, context.askReadingWindow);
        std::error_code ec;
        fs::remove(fs::path(folder) / documentArgument, ec);
      }
    } else {
      // The last e-book of this folder: the program goes, and the e-book with the folder. Its windows
      // close and the recent files forget it when the delete is answered (Cancel there keeps them).
      // A marker that lists nothing cannot name the e-book to the delete: it goes here.
      if (MarkerListsNothing(folder, context) && IsBareName(documentArgument)) {
        install::ForgetRemovedEbooks({{document}, {}}, context.askReadingWindow);
        std::error_code removed;
        fs::remove(fs::path(folder) / documentArgument, removed);
      }
      std::error_code ec;
      const std::string copy = GetTempFolder() + file;
      fs::copy_file(programPath, copy, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, ec);
      if (ec) {
        Box(PromptKind::Information, "Something to remove manually!");
      } else {
        context.exitAction = {copy, {"/DELETE", folder}};
      }
    }
  } catch (const std::exception&) {
    Box(PromptKind::Information, std::string("Error in DoDeinst.") + kReport);
  }
  return true;
}

std::string DeleteFolderQuestion(const std::string& folder, const std::vector<std::string>& notInstalled) {
  const auto shown = [](const std::string& utf8) { return FromUnicode(QString::fromStdString(utf8)); };
  std::string text = "Can I delete " + shown(folder) + "?";
  if (notInstalled.empty()) return text;
  constexpr size_t kListed = 12;
  text += notInstalled.size() == 1 ? "\r\rIt also holds a file that was not installed with the e-book:"
                                   : "\r\rIt also holds files that were not installed with the e-book:";
  for (size_t i = 0; i < notInstalled.size() && i < kListed; ++i) text += "\r    " + shown(notInstalled[i]);
  if (notInstalled.size() > kListed) text += "\r    and " + std::to_string(notInstalled.size() - kListed) + " more";
  text += notInstalled.size() == 1 ? "\r\rYes deletes it with the folder. No keeps it: only what was installed is deleted"
                                   : "\r\rYes deletes them with the folder. No keeps them: only what was installed is deleted";
  text += " and the folder stays with your files. Cancel deletes nothing.";
  return text;
}

namespace {

// The uninstall took the menu items, the file type and the installed-list entries away before the
// question that was cancelled: the e-books still in the folder are registered again, as their install
// registered them, with the program of the folder.
void RegisterAgain(const std::string& folder, const StartupContext& context) {
  if (!context.installedFiles) return;
  StartupContext again;
  again.programPath = (fs::path(folder) / ProgramFileName(context.programPath)).string();
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(again.programPath, ec))) return;
  for (const std::string& file : context.installedFiles(folder)) {
    std::string extension = fs::path(file).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!IsBareName(file) || extension != ".kdx" || !fs::is_regular_file(fs::symlink_status(fs::path(folder) / file, ec)))
      continue;
    DoInit(ParseReadingCommandLine({"/INIT", file}), again);
  }
}

}  // namespace

using install::ForgetReadingSettingsAfterTheLast;

namespace {

// The e-books that the purge deletes from the folder (with keepNotInstalled, that of purgeInstalled):
// their reading windows close and the recent files forget them before they go; every e-book installed
// in the folder goes off the list with what it recorded, as through the uninstaller (the folder's
// program goes).
void ForgetEbooksThatGo(const std::string& folder, bool keepNotInstalled, const StartupContext& context) {
  install::ForgetInstallFolderAsking(
      folder, context.ebooksThatGo ? context.ebooksThatGo(folder, keepNotInstalled) : std::vector<std::string>(),
      context.askReadingWindow);
}

}  // namespace

void DoDelete(const StartRequest& request, StartupContext& context) {
  std::this_thread::sleep_for(context.deleteWait);
  if (request.document.empty() || !context.checkDeleteFolder || !context.purgeFolder) return;
  const auto shown = [](const std::string& utf8) { return FromUnicode(QString::fromStdString(utf8)); };
  const std::string folder = context.checkDeleteFolder(request.document);
  if (folder.empty()) {
    // The uninstall never leaves a folder behind without saying so, and why.
    const std::string why = context.deleteRefusal ? context.deleteRefusal(request.document) : std::string();
    if (!why.empty()) Box(PromptKind::Information, "The folder " + shown(request.document) + " was not deleted: " + shown(why));
    return;
  }
  // Every answer but Cancel deletes the folder's reading program: the windows that run it are named.
  const std::string windowsNote = ProgramWindowsNote(WindowsClosedBy(context, {{}, folder}).programGoes);
  if (context.purgeInstalled && MarkerListsNothing(folder, context)) {
    // Only what the program knows it installed goes: its own file and the marker, with the folder
    // when nothing else is in it.
    const std::string program = ProgramFileName(context.programPath);
    const PromptAnswer a = Prompts().Message(
        {PromptKind::Question, kReadingCaption,
         "Can I delete the reading program " + shown(program) + " from " + shown(folder) +
             "?\r\rThe folder's install marker, written by an earlier version, does not list what was installed: "
             "the other files in it stay, and so does the folder while it holds them." + windowsNote,
         PromptButtons::YesNo});
    if (a != PromptAnswer::Yes) return;
    ForgetEbooksThatGo(folder, true, context);
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(fs::path(folder) / program, ec))) fs::remove(fs::path(folder) / program, ec);
    context.purgeInstalled(folder);
    ForgetReadingSettingsAfterTheLast();
    return;
  }
  if (context.folderHeldOtherFiles && context.purgeInstalled && context.folderHeldOtherFiles(folder)) {
    // The e-book was installed into a folder of the reader's: only what the installation wrote goes.
    const PromptAnswer a = Prompts().Message(
        {PromptKind::Question, kReadingCaption,
         "Can I delete the e-book's files from " + shown(folder) +
             "?\r\rThe folder held other files before the e-book was installed into it: they stay, and so does the folder." +
             windowsNote,
         PromptButtons::YesNo});
    if (a == PromptAnswer::Yes) {
      ForgetEbooksThatGo(folder, true, context);
      context.purgeInstalled(folder);
      ForgetReadingSettingsAfterTheLast();
    } else {
      // Nothing was deleted: the e-books stay registered, as after Cancel below.
      RegisterAgain(folder, context);
    }
    return;
  }
  const std::vector<std::string> others =
      context.filesNotInstalled && context.purgeInstalled ? context.filesNotInstalled(folder) : std::vector<std::string>();
  PromptAnswer a;
  {
    // Enter keeps the reader's own files.
    std::optional<DefaultAnswerScope> keep;
    if (!others.empty()) keep.emplace(PromptAnswer::No);
    a = Prompts().Message({PromptKind::Question, kReadingCaption, DeleteFolderQuestion(folder, others) + windowsNote,
                           others.empty() ? PromptButtons::YesNo : PromptButtons::YesNoCancel});
  }
  if (a == PromptAnswer::No && !others.empty()) {
    ForgetEbooksThatGo(folder, true, context);
    context.purgeInstalled(folder);
    ForgetReadingSettingsAfterTheLast();
    return;
  }
  if (a == PromptAnswer::Cancel) {
    RegisterAgain(folder, context);
    return;
  }
  if (a != PromptAnswer::Yes) return;
  ForgetEbooksThatGo(folder, false, context);
  context.purgeFolder(folder);
  context.purgeFolder(folder);
  ForgetReadingSettingsAfterTheLast();
  std::error_code ec;
  if (!context.filesLeft || !fs::exists(fs::symlink_status(folder, ec))) return;
  const std::vector<std::string> left = context.filesLeft(folder);
  std::string text = "The folder " + shown(folder) + " could not be deleted whole";
  if (left.empty()) {
    text += ": it could not be removed (no permission, or in use).";
  } else {
    text += left.size() == 1 ? ". This file could not be deleted (no permission, or in use):"
                             : ". These files could not be deleted (no permission, or in use):";
    for (size_t i = 0; i < left.size() && i < 12; ++i) text += "\r    " + shown(left[i]);
    if (left.size() > 12) text += "\r    and " + std::to_string(left.size() - 12) + " more";
  }
  Box(PromptKind::Information, text);
}

bool RunExitAction(const ExitAction& action) {
  if (action.params.empty() || action.file.empty()) return false;
  QStringList args;
  for (const auto& p : action.params) args << QString::fromStdString(p);
  return QProcess::startDetached(QString::fromStdString(action.file), args);
}

}  // namespace vellum::reader
