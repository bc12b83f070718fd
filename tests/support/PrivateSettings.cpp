// Linked into every test program that has the platform layer. A test never reads or writes the settings,
// recent files or data of the user who runs it: the programs keep them below $XDG_CONFIG_HOME and
// $XDG_DATA_HOME, else below $HOME. ctest names folders of the suite's own; a test program started by
// hand gets a private pair for its run instead of the user's, removed when it ends. Programs a test
// starts inherit them.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string gMadeFolder;
pid_t gMaker = 0;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value == '/';
}

void RemoveMadeFolder() {
  // A child forked by a test and ending through exit() leaves the folder to the run that made it.
  if (gMadeFolder.empty() || ::getpid() != gMaker) return;
  std::error_code ec;
  std::filesystem::remove_all(gMadeFolder, ec);
}

const bool privateSettings = [] {
  if (Named("XDG_CONFIG_HOME") && Named("XDG_DATA_HOME")) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vellum-test-home-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    // Better no test at all than one writing into the user's own settings.
    ::perror("no private settings folder for the tests");
    std::_Exit(2);
  }
  gMadeFolder = name.data();
  gMaker = ::getpid();
  if (!Named("XDG_CONFIG_HOME")) ::setenv("XDG_CONFIG_HOME", (gMadeFolder + "/config").c_str(), 1);
  if (!Named("XDG_DATA_HOME")) ::setenv("XDG_DATA_HOME", (gMadeFolder + "/data").c_str(), 1);
  std::atexit(RemoveMadeFolder);
  return true;
}();

}  // namespace
