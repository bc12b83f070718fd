// The property list of custom objects and its editors by property kind.
#include "views/lists/TOvPropList.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "common/HexText.h"
#include "common/Messages.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Keeps the properties of a custom object and shows them as a two-column table, either to define
// names and kinds or to fill in values. props_ holds the data; the table items are a copy that
// Refill rebuilds, and a row number indexes both. An edit runs from the delegate's createEditor
// and setEditorData to setModelData, which writes into the TProp first and then updates the cell.
// filling_ is raised while the code writes cells itself, so that ValueChanged does not read those
// changes back as input.
constexpr int kKindRole = Qt::UserRole + 1;
const char* const kKindNames[10] = {"",     "String", "Number", "Color", "Font name", "Font style",
                                    "Page", "Image",  "File from internal archive", "External file or http://"};

QString FromText(const std::string& s) { return ToUnicode(s); }
std::string ToText(const QString& s) { return FromUnicode(s); }

// The low byte is red: 0x000080FF gives red 255, green 128, blue 0. ColourText packs the bytes in
// the same order, so the two must change together.
QColor ColourOf(const std::string& value) {
  const uint32_t c = HtmlColorToColor(value);  // 0x00BBGGRR
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
std::string ColourText(const QColor& c) {
  return "#" + ColorToHtml(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

// The "..." editor of reference kinds: the value's name, read-only, and a button that asks OnEdit.
class ReferenceEditor : public QWidget {
 public:
  ReferenceEditor(QWidget* parent, TOvPropList& list, int row) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    shown = new QLineEdit(this);
    shown->setReadOnly(true);
    shown->setBackgroundRole(QPalette::Button);
    button = new QToolButton(this);
    button->setText("...");
    layout->addWidget(shown, 1);
    layout->addWidget(button);
    // DoEdit refills the table but does not touch this open editor, so the name is fetched again
    // here after the value may have changed.
    QObject::connect(button, &QToolButton::clicked, this, [this, &list, row] {
      list.DoEdit(row);
      shown->setText(list.GetValueName(list.Prop(row)));
    });
    setFocusProxy(shown);
  }
  QLineEdit* shown;
  QToolButton* button;
};

}  // namespace

// Place 0 of kKindNames is empty so that a kind number is its own index; the range test keeps
// other numbers from reading outside the table.
QString PropertyKindName(int kind) { return kind >= 1 && kind <= 9 ? QString(kKindNames[kind]) : QString(); }

TOvPropList::TOvPropList(QWidget* parent) : QTableWidget(0, 2, parent) {
  // A view does not own its delegate; this one is deleted with the list because its constructor
  // makes the list its parent.
  setItemDelegate(new TOvPropDelegate(*this));
  ChooseColour = [](TOvPropList& list, QColor& colour) {
    const QColor chosen = QColorDialog::getColor(colour, &list);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
  };
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Column 0 has just the width SetSplitterX gives it and the last column fills the rest, so the
  // border between them stands at splitter_.
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(true);
  // Without tracking, moves arrive only while a button is held, and viewportEvent could not change
  // the pointer on hovering.
  viewport()->setMouseTracking(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed);
  setBackgroundRole(QPalette::Button);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  connect(this, &QTableWidget::itemChanged, this, &TOvPropList::ValueChanged);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // The row is -1 when the table is left without a current cell, so it is checked before Prop is
    // called.
    if (row < 0 || row >= PropCount() || kind_ != pgPropEdit) return;
    TProp& p = Prop(row);
    if (p.Kind >= 6 && p.Kind <= 8 && OnShowObj) OnShowObj(*this, p);
  });
}

TOvPropList::~TOvPropList() = default;

// Keeps the border 20 pixels from both sides: in a viewport 200 wide, 5 becomes 20 and 195 becomes
// 180. std::clamp needs a low bound that is not above the high one, so widths of 40 or less only
// keep x from being negative.
void TOvPropList::SetSplitterX(int x) {
  const int width = viewport()->width();
  splitter_ = width > 40 ? std::clamp(x, 20, width - 20) : std::max(x, 0);
  setColumnWidth(0, splitter_);
}

void TOvPropList::resizeEvent(QResizeEvent* e) {
  QTableWidget::resizeEvent(e);
  SetSplitterX(viewport()->width() / 2);
}

// The line between the columns is dragged with the mouse: within 3 pixels of it the pointer shows the
// split cursor and a press starts the drag (the open editor goes); elsewhere the mouse acts on the rows.
bool TOvPropList::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton && std::abs(m->position().toPoint().x() - splitter_) <= 3) {
        if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (state() == QAbstractItemView::EditingState) setCurrentIndex(currentIndex());
        draggingSplitter_ = true;
        // Handled here, the press does not reach the table and so does not select a row as well.
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      const int x = m->position().toPoint().x();
      if (draggingSplitter_) {
        SetSplitterX(x);
        return true;
      }
      viewport()->setCursor(std::abs(x - splitter_) <= 3 ? Qt::SplitHCursor : Qt::ArrowCursor);
      break;
    }
    case QEvent::MouseButtonRelease:
      if (draggingSplitter_) {
        draggingSplitter_ = false;
        return true;
      }
      break;
    default: break;
  }
  return QTableWidget::viewportEvent(e);
}

void TOvPropList::SetKind(TOvPropListType kind) {
  // Setting the kind already in force keeps the properties.
  if (kind == kind_) return;
  kind_ = kind;
  Clear();
}

void TOvPropList::Clear() {
  props_.clear();
  Refill();
}

// Inserts before the first property with a greater lower-case name, so an equal name lands behind
// the existing one. Nothing here makes the name unique; callers that need that use UniquePropName
// first.
void TOvPropList::AddProp(std::unique_ptr<TProp> prop) {
  const std::string key = LowerCase1252(prop->Name);
  auto at = std::find_if(props_.begin(), props_.end(),
                         [&](const std::unique_ptr<TProp>& p) { return LowerCase1252(p->Name) > key; });
  props_.insert(at, std::move(prop));
  Refill();
}

void TOvPropList::LoadDefinitions(TStream& stream) {
  TOvPropLoader loader;
  loader.LoadDefinitions(stream);
  // The old properties go only after the stream has been read, so they survive if the loader
  // throws.
  props_.clear();
  for (size_t i = 0; i < loader.Count(); ++i) {
    auto p = std::make_unique<TProp>(loader.Prop(i));
    const std::string key = LowerCase1252(p->Name);
    auto at = std::find_if(props_.begin(), props_.end(),
                           [&](const std::unique_ptr<TProp>& q) { return LowerCase1252(q->Name) > key; });
    props_.insert(at, std::move(p));
  }
  Refill();
  // The row must exist before it can become current, so this follows Refill.
  if (PropCount() > 0) setCurrentCell(0, 1);
}

void TOvPropList::LoadValues(TStream& stream) {
  if (kind_ == pgPropCreate) {
    ShowWarning("incorrect usage");
    return;
  }
  const std::vector<std::string> lines = ReadPropertyLines(stream);
  // Lines come in pairs, name then value; a last name without a value is dropped. Names match
  // regardless of case, unknown ones are passed over, a repeated one leaves its later value, and
  // properties that are not mentioned keep theirs.
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    for (auto& p : props_)
      if (LowerCase1252(p->Name) == LowerCase1252(lines[i])) p->Value = lines[i + 1];
  Refill();
  if (PropCount() > 0) setCurrentCell(0, 1);
}

void TOvPropList::SaveValues(TStream& stream) {
  if (kind_ == pgPropCreate) {
    ShowWarning("incorrect usage");
    return;
  }
  std::vector<std::string> lines;
  for (const auto& p : props_) {
    // Names go out in lower case here, while SaveDefinitions keeps their spelling; LoadValues
    // lowers both sides, so the pairs still match.
    lines.push_back(LowerCase1252(p->Name));
    lines.push_back(p->Value);
  }
  WritePropertyLines(stream, lines);
}

void TOvPropList::SaveDefinitions(TStream& stream) {
  std::vector<std::string> lines;
  for (const auto& p : props_) {
    lines.push_back(p->Name);
    lines.push_back(std::to_string(p->Kind));
  }
  WritePropertyLines(stream, lines);
}

// Works on single bytes and accepts only ASCII letters, so an accented letter also becomes "_".
// "1st name" gives "_st_name": the digit may not come first and the space may not appear at all.
// Empty text stays empty, which UniquePropName then replaces.
std::string SanitizePropName(const std::string& name) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && (i == 0 || !(c >= '0' && c <= '9'))) out[i] = '_';
  }
  return out;
}

// Tests lower-case names but returns the spelling it was given: with "size" and "size1" in the
// list, "Size" comes back as "Size2". The loop ends because the list has a finite number of names
// to collide with.
std::string TOvPropList::UniquePropName(const std::string& name, int skipRow) const {
  const std::string base = name.empty() ? std::string("NewProperty") : name;
  const std::string lower = LowerCase1252(base);
  auto taken = [&](const std::string& candidate) {
    for (int r = 0; r < PropCount(); ++r)
      if (r != skipRow && LowerCase1252(props_[static_cast<size_t>(r)]->Name) == candidate) return true;
    return false;
  };
  int n = 0;
  while (taken(n == 0 ? lower : lower + std::to_string(n))) ++n;
  return n == 0 ? base : base + std::to_string(n);
}

void TOvPropList::RenameProp(int row, const std::string& text) {
  if (row < 0 || row >= PropCount()) return;
  // Cleaning comes first because different texts can clean to one name: "a b" and "a-b" both give
  // "a_b". Leaving out the row itself lets a property keep its own name without gaining a number.
  // The row is not moved to its sorted place, so row numbers stay good for the edit in progress.
  Prop(row).Name = UniquePropName(SanitizePropName(text), row);
}

QString TOvPropList::GetValueName(const TProp& prop) const {
  if (prop.Kind >= 6 && prop.Kind <= 8) {
    if (!OnGetName) return FromText("val." + prop.Value);
    // Starting from the raw value means that it is what shows when OnGetName leaves shown alone.
    std::string shown = prop.Value;
    OnGetName(const_cast<TOvPropList&>(*this), prop.Value, shown);
    return FromText(shown);
  }
  if (prop.Kind == 4 && prop.Value.empty()) return "Times New Roman";
  return FromText(prop.Value);
}

void TOvPropList::DoEdit(int row) {
  if (row < 0 || row >= PropCount() || !OnEdit) return;
  OnEdit(*this, Prop(row));
  Refill();
}

// Makes new items for all rows; setItem deletes the one it replaces, so item pointers taken
// earlier must not be used afterwards.
void TOvPropList::Refill() {
  filling_ = true;
  setRowCount(PropCount());
  for (int r = 0; r < PropCount(); ++r) {
    const TProp& p = Prop(r);
    auto* name = new QTableWidgetItem(FromText(p.Name));
    // Names can be typed only while properties are being defined.
    if (kind_ == pgPropEdit) name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setData(kKindRole, p.Kind);
    setItem(r, 0, name);
    auto* value = new QTableWidgetItem(kind_ == pgPropCreate ? PropertyKindName(p.Kind) : GetValueName(p));
    value->setData(kKindRole, p.Kind);
    if (kind_ == pgPropEdit && p.Kind == 3) value->setData(Qt::DecorationRole, ColourOf(p.Value));
    if (kind_ == pgPropEdit && p.Kind == 0) value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    setItem(r, 1, value);
  }
  filling_ = false;
}

void TOvPropList::ValueChanged(QTableWidgetItem* item) {
  if (filling_ || !item || item->row() >= PropCount()) return;
  TProp& p = Prop(item->row());
  if (item->column() == 0) {
    if (kind_ == pgPropCreate) {
      RenameProp(item->row(), ToText(item->text()));
      // The cleaned name can differ from what was typed, so the cell is written again; the flag
      // stops setText from leading back into this method.
      filling_ = true;
      item->setText(FromText(p.Name));
      filling_ = false;
    }
  } else if (kind_ == pgPropCreate) {
    // The cell text is only the kind's display name; the number travels in kKindRole.
    p.Kind = item->data(kKindRole).toInt();
  } else if (p.Kind < 6 || p.Kind > 8) {
    // Kinds 6 to 8 are kept out because their cells show the name from GetValueName, which would
    // overwrite the reference itself.
    p.Value = ToText(item->text());
  }
}

// ---- editors

QWidget* TOvPropDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const int row = index.row();
  // Returning nullptr tells the view that the cell gets no editor.
  if (row < 0 || row >= list_.PropCount()) return nullptr;
  const TProp& p = list_.Prop(row);
  if (index.column() == 0) {
    if (list_.Kind() != pgPropCreate) return nullptr;
    return new QLineEdit(parent);
  }
  if (list_.Kind() == pgPropCreate) {
    auto* kinds = new QComboBox(parent);
    // Sorted by the shown name, so position and kind differ: "Color" (3) comes first and "String"
    // (1) last. The kind is therefore stored as item data and read from there.
    std::vector<std::pair<QString, int>> sorted;
    for (int k = 1; k <= 9; ++k) sorted.emplace_back(PropertyKindName(k), k);
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, k] : sorted) kinds->addItem(name, k);
    return kinds;
  }
  switch (p.Kind) {
    case 0: return nullptr;
    case 3: {
      auto* colours = new QComboBox(parent);
      const QStringList names = {"black", "maroon", "green", "olive", "navy", "purple", "teal", "gray",
                                 "silver", "red", "lime", "yellow", "blue", "fuchsia", "aqua", "white"};
      for (const QString& n : names) {
        const QColor c(n);
        // The text may be left out, but the colour is stored as data in either case, and
        // setModelData reads that.
        colours->addItem(list_.DisplayColorNames ? n : QString(), c);
        colours->setItemData(colours->count() - 1, c, Qt::DecorationRole);
      }
      // Invalid data marks this entry for setModelData, and setEditorData counts on it being the
      // last one.
      colours->addItem(QObject::tr("Custom..."), QVariant());
      return colours;
    }
    case 4: return new QFontComboBox(parent);
    case 6:
    case 7:
    case 8: return new ReferenceEditor(parent, list_, row);
    default: return new QLineEdit(parent);
  }
  (void)option;
}

void TOvPropDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const int row = index.row();
  if (row < 0 || row >= list_.PropCount()) return;
  const TProp& p = list_.Prop(row);
  // QFontComboBox is itself a QComboBox, so it has to be tried before the plain combo.
  // ReferenceEditor has no Q_OBJECT, hence the dynamic_cast for it.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(index.column() == 0 ? ToUnicode(p.Name) : ToUnicode(p.Value));
  } else if (auto* fonts = qobject_cast<QFontComboBox*>(editor)) {
    fonts->setCurrentFont(QFont(p.Value.empty() ? QString("Times New Roman") : ToUnicode(p.Value)));
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (list_.Kind() == pgPropCreate) {
      // findData gives -1 for a kind that is not offered, such as 0; the first entry is shown
      // then.
      combo->setCurrentIndex(std::max(0, combo->findData(p.Kind)));
    } else {
      const QColor c = ColourOf(p.Value);
      int at = -1;
      for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).value<QColor>() == c) at = i;
      if (at < 0) {  // a colour of its own stands before "Custom..."
        combo->insertItem(combo->count() - 1, ToUnicode(p.Value), c);
        // With 17 entries the new one goes in at 16; the count is then 18, so count() - 2 is 16
        // and "Custom..." moves to 17.
        combo->setItemData(combo->count() - 2, c, Qt::DecorationRole);
        at = combo->count() - 2;
      }
      combo->setCurrentIndex(at);
    }
  } else if (auto* ref = dynamic_cast<ReferenceEditor*>(editor)) {
    ref->shown->setText(list_.GetValueName(p));
  }
}

void TOvPropDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const int row = index.row();
  if (row < 0 || row >= list_.PropCount()) return;
  TProp& p = list_.Prop(row);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    if (index.column() == 0) list_.RenameProp(row, FromUnicode(line->text()));
    else p.Value = FromUnicode(line->text());
  } else if (auto* fonts = qobject_cast<QFontComboBox*>(editor)) {
    p.Value = FromUnicode(fonts->currentFont().family());
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (list_.Kind() == pgPropCreate) {
      p.Kind = combo->currentData().toInt();
    } else {
      QColor c = combo->currentData().value<QColor>();
      if (!combo->currentData().isValid()) {  // "Custom...": the colour question picks one
        c = ColourOf(p.Value);
        // A cancelled question leaves both the property and its cell as they were.
        if (!list_.ChooseColour(list_, c) || !c.isValid()) return;
      }
      p.Value = ColourText(c);
    }
  } else {
    return;  // references change through OnEdit
  }
  // The text written below is for display: a kind's name, or "Times New Roman" for an empty font.
  // Without the flag ValueChanged would store it as the value, or take the kind back from the
  // cell's kKindRole, which still holds the old one.
  list_.filling_ = true;
  model->setData(index, list_.Kind() == pgPropCreate && index.column() == 1 ? PropertyKindName(p.Kind)
                                                                              : (index.column() == 0 ? ToUnicode(p.Name)
                                                                                                     : list_.GetValueName(p)));
  // The colour swatch is a separate role, so the text alone would leave the old one beside the new
  // value.
  if (list_.Kind() == pgPropEdit && p.Kind == 3) model->setData(index, ColourOf(p.Value), Qt::DecorationRole);
  list_.filling_ = false;
}

}  // namespace vellum
