// The data folders of the authoring program: the read-only ones beside it and the user's own copies.
#pragma once
#include <string>

namespace vellum {

// Paths without a trailing separator.
struct ProgramFolders {
  std::string program;        // the program's folder
  std::string hypTemplates;   // document templates beside the program
  std::string templates;      // page templates beside the program
  std::string examples;       // es_kdx beside the program
  std::string clipart;        // the clip art of the image chooser beside the program
  std::string userData;       // the user's data folder
  std::string userHypTemplates, userTemplates, userExamples;  // the user's copies

  // The folders of a program folder and a user data folder. A templates or clip-art folder missing beside
  // the program is looked up in the folder three levels above it (a development tree), else kept beside it.
  static ProgramFolders For(const std::string& programFolder, const std::string& userDataFolder);
  // The folders of the running program.
  static ProgramFolders Current();

  // The file is in the examples folder (beside the program or the user's copy).
  bool IsExampleFile(const std::string& file) const;
  // The file is in a templates folder (page or document templates, beside the program or the user's).
  bool IsTemplateFile(const std::string& file) const;
  // The help and examples document: "indexE.kdx" in the examples folder, else "index.kdx".
  std::string ExamplesIndex() const;
};

// The folder part of a path, without the separator ("." for a bare name).
std::string FolderOf(const std::string& path);
// The extension with its dot in lower case ("" when none).
std::string LowerExtension(const std::string& path);

}  // namespace vellum
