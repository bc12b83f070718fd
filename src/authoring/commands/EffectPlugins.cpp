// The effect programs and their runs.
#include "authoring/commands/EffectPlugins.h"

#include <QPointer>
#include <memory>

#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "common/HexText.h"
#include "document/TKDXoggetto.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "text/TMyFont.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

// Reads effect programs from two per-user registry branches, one for text and one for pictures,
// and builds the request that runs one of them. Both runs split the effect's parameter line into
// words and hand an ImageEditRequest to EditImageOutside. The text run adds arguments describing
// the selection and supplies a callback that inserts the resulting object into the text box; the
// picture run passes the existing picture's model and refreshes its view afterwards. Views are
// held through QPointer, because they may be destroyed before a callback or the code after the
// call uses them.
constexpr const char* kTextEffects = "\\SOFTWARE\\BR\\zettar\\PluginText\\";
constexpr const char* kImageEffects = "\\SOFTWARE\\BR\\zettar\\PluginImage\\";

}  // namespace

std::vector<EffectPlugin> ReadEffectPlugins(bool pictures) {
  RegistryStore& store = RegistryStore::Open(RegistryRoot::CurrentUser);
  const std::string root = pictures ? kImageEffects : kTextEffects;
  std::vector<EffectPlugin> out;
  for (const std::string& sub : store.SubKeys(root)) {
    const std::string key = root + sub + "\\";
    EffectPlugin e;
    e.name = store.ReadString(key, "effectName");
    // Only the name decides whether an entry is kept; one with an empty path or no parameters is
    // still returned.
    if (e.name.empty()) continue;
    e.path = store.ReadString(key, "effectPath");
    e.parameters = store.ReadString(key, "effectPars");
    out.push_back(std::move(e));
  }
  return out;
}

// Scans once with two flags: quoted makes blanks ordinary characters, inWord tells an empty word
// from no word. For example, a "b c"d "" gives three words: a, then b cd (a closing quote does not
// end the word), then an empty one.
std::vector<std::string> SplitEffectParameters(const std::string& parameters) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const char ch = parameters[i];
    if (quoted) {
      // The bounds test comes before the look-ahead, so a quote at the very end simply closes.
      // "a""b" yields a"b.
      if (ch == '"' && i + 1 < parameters.size() && parameters[i + 1] == '"') {
        word += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        word += ch;
      }
    } else if (ch == '"') {
      inWord = quoted = true;
    } else if (ch == ' ' || ch == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      word += ch;
    }
  }
  // The last word has no blank after it to push it; an unclosed quote also ends here, keeping its
  // text.
  if (inWord) words.push_back(word);
  return words;
}

std::vector<std::string> TextEffectArguments(const EffectPlugin& effect, const std::string& text, const std::string& font,
                                             int size, uint32_t colour, uint32_t background, bool bold, bool italic) {
  // Only the effect's own parameters are split. The caption and font are appended afterwards as
  // whole elements, so blanks or quotes in them cannot break an argument apart.
  std::vector<std::string> args = SplitEffectParameters(effect.parameters);
  args.push_back("/Icaption=" + text);
  args.push_back("/Ifont=" + font);
  args.push_back("/Isize=" + std::to_string(size));
  args.push_back("/Icolor=#" + ColorToHtml(colour));
  // The mask drops the top byte, so 0xFF123456 is passed on as 0x123456.
  args.push_back("/Ibg=#" + ColorToHtml(background & 0xFFFFFF));
  args.push_back(std::string("/Ib=") + (bold ? "1" : "0"));
  args.push_back(std::string("/Ii=") + (italic ? "1" : "0"));
  return args;
}

void RunTextEffect(CommandContext& c, const EffectPlugin& effect) {
  if (c.state.helpViewerMode || !c.editor || !c.services) return;
  auto* box = dynamic_cast<TKDXbox*>(EditedControl(*c.editor));
  if (!box || box->ReadOnly()) {
    c.editor->setFocus();
    return;
  }
  TKDXTextAttributes& attributes = box->TextAttributes();
  std::string text;
  try {
    text = attributes.GetSelText();
  } catch (const std::exception&) {
    // A selection that cannot be read is treated like an empty one and leads to the same message.
    text.clear();
  }
  if (text.empty()) {
    c.prompts.Message({PromptKind::Information, "Information", "Select a text block, please.", PromptButtons::Ok});
    c.editor->setFocus();
    return;
  }
  ReadyGuard ready(c.state);
  const uint8_t style = attributes.GetStyleBits();
  ImageEditRequest request;
  request.mode = 2;
  request.program = effect.path;
  // The program gets the text and the font name in the system's encoding, not the document's.
  const auto local = [](const std::string& s) { return ToUnicode(s).toLocal8Bit().toStdString(); };
  request.parameters = TextEffectArguments(effect, local(text), local(attributes.GetFontName()), attributes.GetSize(),
                                           uint32_t(attributes.GetColor()), uint32_t(box->BackColor()),
                                           (style & fsBold) != 0, (style & fsItalic) != 0);
  QPointer<TKDXbox> target = box;
  request.insertPlaced = [target, &c](TKDXoggetto* placed) {
    // Ownership is taken before the box is tested, so the object is deleted if the box has gone.
    // The callback holds the context by reference and must not outlive it.
    std::unique_ptr<TKDXoggetto> owned(placed);
    if (target && owned && target->TextAttributes().InsertObject(std::move(owned), true) && c.state.editMode)
      c.state.modified = true;
  };
  c.services->EditImageOutside(c, request);
  c.editor->setFocus();
}

void RunImageEffect(CommandContext& c, const EffectPlugin& effect) {
  if (c.state.helpViewerMode || !c.editor || !c.services) return;
  QWidget* control = EditedControl(*c.editor);
  if (!control) control = c.window.PopupTarget();
  // A zone stands for the picture inside it; if it has none, the cast below gives null and the
  // command ends quietly.
  if (auto* area = dynamic_cast<TMyyZona*>(control)) control = area->Picture();
  auto* picture = dynamic_cast<TMyyImage*>(control);
  if (!picture || !picture->Model() || !picture->Model()->GetPictureObject()) return;
  ReadyGuard ready(c.state);
  QPointer<TMyyImage> view = picture;
  ImageEditRequest request;
  request.mode = 1;
  request.placed = picture->Model();
  request.program = effect.path;
  request.parameters = SplitEffectParameters(effect.parameters);
  request.beforeWrite = [view] {
    if (view) view->RecordStep("Image edit");
  };
  // The view is tested after the call, since it may vanish while the call runs. When the call
  // returns false, nothing is refreshed or marked as modified here.
  if (c.services->EditImageOutside(c, request) && view) {
    view->ObjectChanged();
    view->RequestPlacement(false);
    if (c.state.editMode) c.state.modified = true;
  }
  c.editor->setFocus();
}

}  // namespace vellum
