// The HTML wrapper editor: the panel on property dialogs that edits the hand-written HTML the export puts
// around or in place of an object, with placeholders for the object's references and template files.
#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/wrapper/WrapperTemplates.h"
#include "platform/Streams.h"

class QAbstractButton;

namespace vellum {

class TFloatListBox;
class TFwrapper;
class TKDXoggetto;
class TKDXset;

enum class TWrapperKind { wkNormal, wkPrototype };

// Placeholder sub-types (objects of kind shortObj in the editor's private document).
enum : uint8_t {
  kRefImage = 21,      // an image, value the image's object number (-1: generic)
  kRefPageOrFile = 22, // a page or file
  kRefTextPage = 23,   // the text of a page
  kRefMainObject = 24, // the main object
  kRefSizeX = 25,
  kRefSizeY = 26,
  kRefParameter = 27,  // value the index in ParamList, content its name
  kRefFile = 28,       // value the index in FileList, content the file name
};

// Sender, the placeholder sub-type asked for, the object number in and out (-1: none chosen).
using TGetRifEvent = std::function<void(QObject* sender, int tipo, int32_t& tagg)>;
// Sender, what asks for the change (the template list, or nullptr for a file chosen in the dialog),
// whether the change may go on.
using TChangeFileEvent = std::function<void(QObject* sender, QObject* source, bool& allowChange)>;
// The chooser of a list item: the items and, in and out, the selected row (-1: none). False when
// cancelled. The default shows the "Choose:" list dialog.
using TChooseFromList = std::function<bool(const QStringList& items, int& row)>;

class TWrapperPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TWrapperPanel(QWidget* parent = nullptr);
  ~TWrapperPanel() override;

  // ---- settings
  TWrapperKind Kind() const { return kind_; }
  void SetKind(TWrapperKind kind);
  const std::string& Mask() const { return mask_; }
  // Rebuilds the mask list and refreshes the template list when the mask changes.
  void SetMask(const std::string& mask);
  const std::vector<std::string>& Masks() const { return masks_; }
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory);
  bool DirApp() const { return dirApp_; }
  void SetDirApp(bool on);
  bool Confirm = false;
  bool CanInsObj() const { return canInsObj_; }
  bool CanInsDim() const { return canInsDim_; }
  bool CanInsText() const { return canInsText_; }
  void SetCanInsObj(bool on);
  void SetCanInsDim(bool on);
  void SetCanInsText(bool on);
  bool IsPercent() const;
  void SetIsPercent(bool on);
  int32_t GetWidthValue() const;
  int32_t GetHeightValue() const;
  void SetWidthValue(int32_t v);
  void SetHeightValue(int32_t v);
  // The panel's caption, shown above the editor.
  void SetTitle(const QString& text);
  TKDXset* MainKDXset() const { return main_; }
  // The document being edited; references in placeholders name its objects.
  void SetMainKDXset(TKDXset* document);
  // The main object's number (-1: none yet).
  int32_t MainObject = -1;

  TChangeFileEvent OnChangeFile;
  TGetRifEvent OnGetRif;
  TChooseFromList ChooseFromList;
  // Names offered by the parameter and file placeholders (the dialog that uses the editor fills them).
  QStringList ParamList, FileList;

  // ---- the wrapper text
  // Clears, then inserts the text of the wrapper stream; without a stream only clears. A damaged stream
  // leaves the text empty and says so. The text counts as not modified afterwards.
  void LoadFromStream(TStream* stream);
  // When the text was modified: the stream (made when null) is emptied and gets the wrapper stream;
  // answers its size. Otherwise nothing is written and the answer is 0.
  int64_t SaveToStream(std::unique_ptr<TMemoryStream>& stream);
  // A new private document with a single blank, not modified.
  void Clear();
  // The text as the wrapper stream holds it (placeholders in their notation).
  std::string Text();
  bool Modified() const;

  // ---- placeholders
  // A placeholder of the sub-type at the caret; false (with a box) when the editor has no text box.
  bool InsertReference(int32_t value, uint8_t subType);
  bool InsertNamedReference(const std::string& name, int32_t index, uint8_t subType);
  // Drops the parameter (27) or file (28) list under the button; the chosen item is inserted.
  TFloatListBox* PickFromList(uint8_t subType, QAbstractButton* button);
  // The list dropped by PickFromList while it is open.
  TFloatListBox* FloatList() const { return floatList_.data(); }
  // Asks for a new target of a reference (21 to 24) or a new name (27, 28) of a placeholder.
  void EditReferenceProperties(TKDXoggetto* object);
  // The placeholders of the text, in text order.
  std::vector<TKDXoggetto*> Placeholders();

  // ---- templates
  WrapperTemplateFolders TemplateFolders() const { return WrapperTemplateFolders::Current(directory_, dirApp_); }
  // Fills the template list again ("None" and the matching files), "None" chosen; an unmodified text
  // is cleared.
  void RefreshTemplates();
  // The template chosen in the list (row of CBmodelli): "None" clears the text, another loads its file;
  // both only when the change is allowed. A refused change chooses the current template again.
  void ChooseTemplate(int row);
  void LoadTemplate(const std::string& fileName);
  // Writes the text to the file (safely: a temporary file renamed over it); false after a message.
  bool SaveTemplate(const std::string& fileName);
  // "&Load..." and "&Save...": the file dialogs in the template folder.
  void LoadTemplateFromDialog();
  void SaveTemplateFromDialog();
  const std::string& CurrentTemplate() const { return currentTemplate_; }

  // ---- commands
  void Undo();
  void SelectAll();

  TFwrapper& Form() const { return *form_; }

 private:
  void Connect();
  void ReferenceButton(uint8_t subType);
  bool ChangeAllowed(QObject* source);
  void SelectionChanged();
  void ShowPlaceholderMenu();
  void ClearModified();
  void InsertText(const std::string& text);
  QWidget* ViewOf(TKDXoggetto* object) const;

  std::unique_ptr<TFwrapper> form_;
  QWidget* formerParent_ = nullptr;
  TWrapperKind kind_ = TWrapperKind::wkNormal;
  std::string mask_ = "*.*;";
  std::vector<std::string> masks_{"*.*"};
  std::string directory_;
  bool dirApp_ = false;
  bool canInsObj_ = true, canInsDim_ = true, canInsText_ = true;
  TKDXset* main_ = nullptr;
  std::string currentTemplate_ = "None";  // a file path, or "None"
  bool refreshing_ = false;
  bool inSelectionChange_ = false;
  QPointer<TFloatListBox> floatList_;
};

}  // namespace vellum
