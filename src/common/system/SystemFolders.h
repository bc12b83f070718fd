// The folders the system gives the program: temporary files and the user's program menu.
#pragma once
#include <stdexcept>
#include <string>

namespace vellum {

// Raised when a folder the program needs cannot be made.
class EFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder for temporary files, ending with "/": this process's private temp folder (never the
// shared one), made again with its parents when it has gone. Throws EFolderError
// ("Unable to create directory") when it cannot be made.
std::string GetTempFolder();
// The user's program-menu folder ($XDG_DATA_HOME/applications), without a trailing separator; empty
// when the system cannot tell.
std::string GetProgramsFolder();

}  // namespace vellum
