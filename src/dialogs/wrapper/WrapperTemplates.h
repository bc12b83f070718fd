// Template files of HTML wrapper texts: the masks that choose them, and the folders they are read from
// and written to.
#pragma once
#include <string>
#include <vector>

namespace vellum {

// The masks of a mask text: the parts ended by ";" and a non-empty last part ("*.ogg_txt;*.jav_txt"
// gives two masks).
std::vector<std::string> SplitTemplateMasks(const std::string& mask);
// The extension a saved template gets: the mask text from its second character up to the first ";"
// (".ogg_txt" for "*.ogg_txt;*.jav_txt"); empty when that holds a wildcard ("*.*;") or is no extension.
std::string TemplateDefaultExtension(const std::string& mask);
// Whether a file name matches a mask of "*" and "?" wildcards; letters compare without regard to case.
bool MatchesTemplateMask(const std::string& name, const std::string& mask);

// Where the templates of one use lie. The templates beside the program are only read (that folder is
// read-only); the user's own ones live in the user's data folder, where new templates are written and
// where a template of the same name takes the place of the one beside the program. A folder given as is
// (the caller's own) is both read and written.
struct WrapperTemplateFolders {
  std::string writable;  // the user's folder (or the caller's own)
  std::string shipped;   // beside the program; empty for a caller's own folder

  // "HtmlTemplates" and the subfolder below the program's folder and below the user's data folder; with
  // asIs, the directory itself.
  static WrapperTemplateFolders For(const std::string& programFolder, const std::string& userDataFolder,
                                    const std::string& directory, bool asIs);
  // The folders of the running program and user.
  static WrapperTemplateFolders Current(const std::string& directory, bool asIs);

  // Makes the writable folder when it is missing; false when it cannot be made.
  bool MakeWritable() const;
  // The names of the regular files that match the masks, mask by mask, each sorted; a name is listed once.
  std::vector<std::string> List(const std::vector<std::string>& masks) const;
  // The path of a listed name: the user's file when there is one, else the one beside the program.
  std::string PathOf(const std::string& name) const;
};

}  // namespace vellum
