// The property list of custom objects: defining properties (name and kind) or editing their values,
// with an editor suited to each kind of property.
#pragma once
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <vector>

#include "document/TOvPropLoader.h"
#include "platform/Streams.h"

namespace vellum {

enum TOvPropListType { pgPropCreate = 0, pgPropEdit = 1 };

// The name the kind chooser shows for a property kind (1-9); empty for others.
QString PropertyKindName(int kind);
// A property name as an identifier: a first character that is no letter and no "_", and later ones
// that are no letter, digit or "_", become "_".
std::string SanitizePropName(const std::string& name);

class TOvPropList : public QTableWidget {
  Q_OBJECT
 public:
  explicit TOvPropList(QWidget* parent = nullptr);
  ~TOvPropList() override;

  TOvPropListType Kind() const { return kind_; }
  // A new kind empties the list.
  void SetKind(TOvPropListType kind);
  bool DisplayColorNames = true;

  // Asked to choose a reference (pages, images, stored files): may change the property's value.
  std::function<void(TOvPropList&, TProp&)> OnEdit;
  // Tells the name to show for a reference value.
  std::function<void(TOvPropList&, const std::string& value, std::string& shown)> OnGetName;
  // The selection reached a reference property.
  std::function<void(TOvPropList&, TProp&)> OnShowObj;
  // Asked for a colour when "Custom..." is chosen, starting from the current one; false when the
  // question was cancelled. The colour dialog answers unless a caller (or a test) sets another.
  std::function<bool(TOvPropList&, QColor& colour)> ChooseColour;

  void LoadDefinitions(TStream& stream);
  // Only in pgPropEdit ("incorrect usage" otherwise): values of the listed properties, by name.
  void LoadValues(TStream& stream);
  void SaveValues(TStream& stream);
  // In pgPropCreate: the definitions as a property stream (names and kind numbers).
  void SaveDefinitions(TStream& stream);
  void Clear();

  int PropCount() const { return static_cast<int>(props_.size()); }
  TProp& Prop(int row) { return *props_[static_cast<size_t>(row)]; }
  // Adds a property row (sorted by lower-case name); the list owns it.
  void AddProp(std::unique_ptr<TProp> prop);
  // The text shown for a value: reference kinds through OnGetName.
  QString GetValueName(const TProp& prop) const;
  // Runs OnEdit for the property in row (the "..." button of reference kinds).
  void DoEdit(int row);
  // The name a property defined in row gets when it is typed as text: cleaned (SanitizePropName) and
  // made unique among the other rows.
  void RenameProp(int row, const std::string& text);
  // name, or with the lowest number appended that no row but skipRow has as its lower-case name;
  // an empty name is "NewProperty".
  std::string UniquePropName(const std::string& name, int skipRow = -1) const;

  // Where the name column ends and the value column starts: half the width whenever the list is sized,
  // then wherever the user drags it (within 20 pixels of either side).
  int SplitterX() const { return splitter_; }
  void SetSplitterX(int x);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  friend class TOvPropDelegate;
  void Refill();
  void ValueChanged(QTableWidgetItem* item);

  TOvPropListType kind_ = pgPropEdit;
  std::vector<std::unique_ptr<TProp>> props_;
  bool filling_ = false;
  int splitter_ = 0;
  bool draggingSplitter_ = false;
};

// Makes the editor of a cell by the property's kind: a line edit (strings, numbers, outside files),
// a colour chooser, a font chooser, a read-only name with a "..." button (pages, images, stored
// files), or the kind chooser when properties are defined.
class TOvPropDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TOvPropDelegate(TOvPropList& list) : QStyledItemDelegate(&list), list_(list) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  TOvPropList& list_;
};

}  // namespace vellum
