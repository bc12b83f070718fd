// Fuzzes the stub's archive walk: the input is a packed file (16-byte stub); both passes run, the
// extract pass into a fresh temporary folder, with scripted answers to every question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stub/Unspool.h"

namespace {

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

struct NoLaunch : vellum::stub::StubLauncher {
  bool Launch(const std::string&, const std::vector<std::string>&, const std::string&) override { return false; }
};

// The scratch folder lives for the whole run and is removed at exit; its name is kept on the heap so
// that it outlives the static destructors.
const std::string& Scratch() {
  static const std::string* base = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz-unspool-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    auto* path = new std::string(buf.data());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return path;
  }();
  return *base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string root = Scratch();
  const std::string dest = root + "/dest";
  std::error_code ec;
  fs::remove_all(dest, ec);
  fs::create_directories(dest, ec);
  fs::create_directories(root + "/outside", ec);

  vellum::stub::MemoryArchiveSource source(data, size);
  Answers answers;
  NoLaunch launcher;
  {
    vellum::stub::TUnspool core(source, 24, answers, launcher);
    core.overwriteMode = vellum::stub::TUnspool::AskEach;
    core.ExtractArchive(vellum::stub::TUnspool::Pass::List);
    core.DestinationFolder = dest;
    core.ExtractArchive(vellum::stub::TUnspool::Pass::Extract);
  }
  // Nothing may ever land beside the destination.
  if (!fs::is_empty(root + "/outside", ec) || fs::exists(root + "/evil", ec)) std::abort();
  fs::remove_all(dest, ec);
  return 0;
}
