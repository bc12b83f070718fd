// The registered text and picture effect programs: read once at window creation, listed in the
// drop-down menus of their tool-bar buttons and run on the selected text or the picture being edited.
#pragma once
#include <string>
#include <vector>

#include "authoring/commands/CommandContext.h"

namespace vellum {

struct EffectPlugin {
  std::string name;        // the menu caption
  std::string path;        // the program
  std::string parameters;  // its own arguments, split at blanks outside double quotes
};

// The effects registered under "PluginText" (pictures: "PluginImage"), in the store's order; a sub-key
// without a name gives none.
std::vector<EffectPlugin> ReadEffectPlugins(bool pictures);
// Words of a parameter line: split at blanks outside double quotes, the quotes removed ("" inside
// quotes stands for one quote).
std::vector<std::string> SplitEffectParameters(const std::string& parameters);
// The arguments a text effect gets before the working file: its own parameters, then each piece about
// the text as one argument ("/Icaption=" and the text as it is, never through a shell).
std::vector<std::string> TextEffectArguments(const EffectPlugin& effect, const std::string& text, const std::string& font,
                                             int size, uint32_t colour, uint32_t background, bool bold, bool italic);

// The text effect on the selection of the active text box: a new picture made by the program, placed at
// the caret. Without a selection: "Select a text block, please."
void RunTextEffect(CommandContext& c, const EffectPlugin& effect);
// The picture effect on the picture being edited (or the one its pop-up menu was opened on).
void RunImageEffect(CommandContext& c, const EffectPlugin& effect);

}  // namespace vellum
