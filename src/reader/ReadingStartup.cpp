// Install, uninstall and delete switches of the reading program.
#include "reader/ReadingStartup.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "authoring/install/DesktopEntry.h"
#include "authoring/install/KdxFileType.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "common/system/RecentDocuments.h"
#include "common/system/SystemFolders.h"
#include "document/storage/DocumentHeader.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "reader/ReaderWindowState.h"

namespace vellum::reader {

namespace fs = std::filesystem;

namespace {

const char* const kTypeName = "Zettar hypertext/ebook";
const char* const kReport = " Please report it to support@vellum.invalid.";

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

// The uninstalled document leaves no entry behind: not among the reading program's recent files, not
// on the desktop's list of recently used files.
void ForgetDocument(const std::string& document) {
  const auto same = [&](const std::string& entry) {
    std::error_code ec;
    return !entry.empty() && (entry == document || fs::weakly_canonical(entry, ec) == fs::weakly_canonical(document, ec));
  };
  std::vector<std::string> kept;
  bool found = false;
  for (size_t i = 0; i < RecentFiles::kMax; ++i) {
    const std::string f = ReadSectionValue("RecentFile", std::to_string(i));
    if (same(f)) found = true;
    else if (!f.empty()) kept.push_back(f);
  }
  if (same(ReadOption("LastFile"))) WriteOption("LastFile", "");
  if (found && kept.empty()) DeleteSection("RecentFile");
  else if (found)
    for (size_t i = 0; i < RecentFiles::kMax; ++i)
      WriteSectionValue("RecentFile", std::to_string(i), i < kept.size() ? kept[i] : std::string());
  RemoveFromRecentDocuments(document);
}

}  // namespace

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
      install::RegisterKdxType(kTypeName, context.programPath);
      WriteMachineSetupValue("App Paths\\" + file, "Path", context.programPath);
    }
    WriteMachineSetupValue("Uninstall\\" + file, "DisplayName", "Brisolde " + fs::path(file).stem().string());
    WriteMachineSetupValue("Uninstall\\" + file, "UninstallString",
                           install::ExecValue({context.programPath, "/DEINST", request.document}));
    WriteOption("inst", std::to_string(ToInt(ReadOption("inst"), 0) + 1));
  } catch (const std::exception&) {
    Box(PromptKind::Information, std::string("Error in DoInit.") + kReport + " Please reinstall.");
  }
  return true;
}

bool DoDeinst(const StartRequest& request, StartupContext& context) {
  try {
    const PromptAnswer a =
        Prompts().Message({PromptKind::Question, kReadingCaption, "Are you sure you want to deinstall?", PromptButtons::YesNo});
    if (a != PromptAnswer::Yes) return true;
    const std::string folder = ProgramFolderOf(context.programPath);
    const std::string file = ProgramFileName(context.programPath);
    install::DeleteProgramItems(context.programPath, EbookItemName(request.document));
    DeleteMachineSetupKey("App Paths\\" + file);
    DeleteMachineSetupKey("Uninstall\\" + file);
    const int n = ToInt(ReadOption("inst"), 1);
    WriteOption("inst", std::to_string(n - 1));
    // The last document shown is not set to the removed one: it is forgotten with it.
    if (IsBareName(request.document)) ForgetDocument((fs::path(folder) / request.document).string());
    if (n - 1 > 0) {
      // Only a document that lies in the program folder itself is deleted.
      if (IsBareName(request.document)) {
        std::error_code ec;
        fs::remove(fs::path(folder) / request.document, ec);
      }
    } else {
      // The last e-book: nothing uses the program any more, so the type goes with it.
      install::UnregisterKdxType(context.programPath);
      std::error_code ec;
      const std::string copy = GetTempFolder() + file;
      fs::copy_file(context.programPath, copy, fs::copy_options::overwrite_existing, ec);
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

void DoDelete(const StartRequest& request, StartupContext& context) {
  std::this_thread::sleep_for(context.deleteWait);
  if (request.document.empty() || !context.checkDeleteFolder || !context.purgeFolder) return;
  const std::string folder = context.checkDeleteFolder(request.document);
  if (folder.empty()) return;
  const std::vector<std::string> others =
      context.filesNotInstalled && context.purgeInstalled ? context.filesNotInstalled(folder) : std::vector<std::string>();
  const PromptAnswer a = Prompts().Message({PromptKind::Question, kReadingCaption, DeleteFolderQuestion(folder, others),
                                            others.empty() ? PromptButtons::YesNo : PromptButtons::YesNoCancel});
  if (a == PromptAnswer::No && !others.empty()) {
    context.purgeInstalled(folder);
    return;
  }
  if (a != PromptAnswer::Yes) return;
  context.purgeFolder(folder);
  context.purgeFolder(folder);
}

bool RunExitAction(const ExitAction& action) {
  if (action.params.empty() || action.file.empty()) return false;
  QStringList args;
  for (const auto& p : action.params) args << QString::fromStdString(p);
  return QProcess::startDetached(QString::fromStdString(action.file), args);
}

}  // namespace vellum::reader
