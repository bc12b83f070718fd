// Fuzzes the stub's archive walk and installation: the input is a packed file (16-byte stub); the
// list pass reads the licence and its command into a private temporary folder, then Install extracts
// into a folder of a scratch area (new, or already holding a user's file, by the first byte) and
// resolves the command, with scripted answers to every question. The installation is then taken
// away by each route a reader has (the reading program's uninstall, the uninstaller program): whatever
// marker the folder got, the files the reader had there, before the install or put there after it,
// stay as they were.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/UserPrompts.h"
#include "reader/ReadingStartup.h"
#include "stub/Unspool.h"
#include "uninstall/Purgel.h"

namespace {

namespace fs = std::filesystem;

struct Answers : vellum::stub::StubQuestions {
  int asked = 0;
  void Message(const std::string&, const std::string&) override {}
  std::string AskPassword() override { return ++asked % 2 ? "pw" : ""; }
  bool AskOverwrite(const std::string&, bool& dontAskAgain) override {
    dontAskAgain = ++asked % 3 == 0;
    return asked % 2;
  }
  void Status(const std::string&) override {}
  void ShowLicence(const std::string&) override {}
};

// Starts nothing; the program it is handed must be a regular file inside the destination.
struct CheckedLaunch : vellum::stub::StubLauncher {
  std::string dest;
  bool Launch(const std::string& program, const std::vector<std::string>&, const std::string& folder) override {
    std::error_code ec;
    const std::string base = fs::canonical(dest, ec).string();
    if (ec || folder != base || program.rfind(base + "/", 0) != 0) std::abort();
    if (!fs::is_regular_file(fs::symlink_status(program, ec))) std::abort();
    return false;
  }
};

// The scratch folder lives for the whole run and is removed at exit; its name is kept on the heap so
// that it outlives the static destructors. The private temporary folders of the stub go below it.
const std::string& Scratch() {
  static const std::string* base = [] {
    std::string pattern = fs::temp_directory_path().string() + "/fuzz-unspool-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    auto* path = new std::string(buf.data());
    fs::create_directories(*path + "/tmp");
    if (setenv("TMPDIR", (*path + "/tmp").c_str(), 1) != 0) std::abort();
    // The installed list's lock lives in the session's runtime folder, as it does in a desktop
    // session; without one it would go to TMPDIR, where only the stub's private folders are looked for.
    fs::create_directories(*path + "/run");
    fs::permissions(*path + "/run", fs::perms::owner_all, fs::perm_options::replace);
    if (setenv("XDG_RUNTIME_DIR", (*path + "/run").c_str(), 1) != 0) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Scratch(), ec);
    });
    return path;
  }();
  return *base;
}

// A marker anywhere below the folder other than the one allowed (empty: none allowed).
bool StrayMarker(const std::string& folder, const std::string& allowed) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() == vellum::stub::kInstallMarker && it->path().string() != allowed) return true;
  return false;
}

// The reading program's uninstall asks before deleting: a reader who is told that the folder holds
// files that were not installed keeps them (the default answer), and says Yes to the rest.
struct UninstallAnswers : vellum::UserPrompts {
  vellum::PromptAnswer Message(const vellum::PromptBox& box) override {
    switch (box.buttons) {
      case vellum::PromptButtons::YesNoCancel: return vellum::PromptAnswer::No;
      case vellum::PromptButtons::YesNo: return vellum::PromptAnswer::Yes;
      default: return vellum::PromptAnswer::Ok;
    }
  }
  bool InputBox(const std::string&, const std::string&, std::string&, bool) override { return false; }
  bool ChooseFile(vellum::FileQuestion&) override { return false; }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
};

// The reading program's uninstall of the folder, wired as the reading program wires it.
void ReaderUninstall(const std::string& folder, const std::string& home) {
  namespace purgel = vellum::purgel;
  vellum::reader::StartupContext context;
  context.deleteWait = std::chrono::milliseconds(0);
  context.checkDeleteFolder = [&](const std::string& f) { return purgel::PurgelFolderArgument(f, home); };
  context.purgeFolder = purgel::PurgeFolderTree;
  context.filesNotInstalled = purgel::FilesNotInstalled;
  context.purgeInstalled = purgel::PurgeInstalledFiles;
  context.deleteRefusal = [&](const std::string& f) { return purgel::PurgelFolderRefusal(f, home); };
  context.folderHeldOtherFiles = purgel::FolderHeldOtherFiles;
  context.filesLeft = purgel::FilesLeftIn;
  vellum::reader::StartRequest request;
  request.mode = vellum::reader::StartMode::Delete;
  request.document = folder;
  UninstallAnswers answers;
  vellum::SetPrompts(&answers);
  vellum::reader::DoDelete(request, context);
  vellum::SetPrompts(nullptr);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string("(none)");
}

// The stub's own marker: its heading, then the files this installation wrote, each a path below the
// folder (never absolute, never through "..").
bool OwnMarker(const std::string& marker) {
  std::ifstream in(marker, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) ||
      (line != vellum::stub::kInstallMarkerHeading && line != vellum::stub::kInstallMarkerSharedHeading))
    return false;
  while (std::getline(in, line)) {
    const fs::path p(line);
    if (line.empty() || p.is_absolute()) return false;
    for (const fs::path& part : p)
      if (part == "..") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = fs::canonical(Scratch()).string();
  const std::string dest = root + "/dest";
  const std::string home = root + "/home";
  std::error_code ec;
  fs::create_directories(root + "/outside", ec);
  fs::create_directories(home, ec);
  const bool folderHeldFiles = size > 0 && (data[0] & 1);
  enum class Route { Reader, Uninstaller };
  for (const Route route : {Route::Reader, Route::Uninstaller}) {
    fs::remove_all(dest, ec);
    if (folderHeldFiles) {
      fs::create_directories(dest, ec);
      std::ofstream(dest + "/mine.txt") << "mine";
    }
    vellum::stub::MemoryArchiveSource source(data, size);
    Answers answers;
    CheckedLaunch launcher;
    launcher.dest = dest;
    {
      vellum::stub::TUnspool core(source, 24, answers, launcher);
      core.overwriteMode = vellum::stub::TUnspool::AskEach;
      core.ExtractArchive(vellum::stub::TUnspool::Pass::List);
      core.Install(dest);
    }
    // Nothing may ever land beside the destination, the private folders go with the stub, and the
    // only marker is the installation's own, in its folder, listing paths inside it.
    if (!fs::is_empty(root + "/outside", ec) || fs::exists(root + "/evil", ec)) std::abort();
    if (!fs::is_empty(root + "/tmp", ec)) std::abort();
    const std::string ownMarker = dest + "/" + vellum::stub::kInstallMarker;
    if (StrayMarker(dest, ownMarker)) std::abort();
    if (fs::exists(ownMarker, ec) && !OwnMarker(ownMarker)) std::abort();
    // The reader's files: the one there before (unless the reader let the archive overwrite it), and for
    // the reading program's uninstall, which asks about them, one put beside the installed files
    // afterwards (the uninstaller program asks nothing: what it finds in a folder that was the
    // installation's own goes with it).
    std::vector<std::string> readers;
    if (folderHeldFiles && Contents(dest + "/mine.txt") == "mine") readers.push_back(dest + "/mine.txt");
    if (route == Route::Reader && fs::is_directory(fs::symlink_status(dest, ec)) &&
        !fs::exists(fs::symlink_status(dest + "/notes.txt", ec))) {
      std::ofstream(dest + "/notes.txt") << "notes";
      readers.push_back(dest + "/notes.txt");
    }
    if (route == Route::Reader)
      ReaderUninstall(dest, home);
    else
      vellum::purgel::PurgelMain({dest}, std::chrono::milliseconds(0), home);
    for (const std::string& file : readers) {
      const std::string kept = Contents(file);
      if (kept != "mine" && kept != "notes") std::abort();
    }
  }
  fs::remove_all(dest, ec);
  return 0;
}
