// The export page list: rows from the converter's document and folder, sorting, renaming in place.
#include "convert/html/TKDXListHtmlToTx.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>
#include <map>
#include <optional>

#include "common/system/FileTypeIcons.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "platform/RegularFile.h"
#include "platform/Win1252.h"
#include "views/lists/TKDXListView.h"

namespace vellum {
namespace {

// Adds up the decimal digits from left to right, so "1204" goes 1, 12, 120, 1204. A character that
// is not a digit makes the whole result 0, and an empty text gives 0 too, so a row without a size
// sorts as one of 0 bytes.
int64_t Whole(const std::string& text) {
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

void ExportPageList::Reload() {
  // The old rows go before the converter is tested, so a list without a converter or a document
  // ends up empty instead of showing stale pages.
  Rows.clear();
  TKDXtoHtml* conv = Converter;
  TKDXset* doc = conv ? conv->LinkedKDXset : nullptr;
  if (!doc) return;
  conv->ExportPrefixText = LowerCase1252(conv->GetExportPrefix());
  // The folder is listed once: the sizes of thousands of pages need no look-up of each missing file.
  const FolderFileSizes files(conv->ExportPath);
  // A negative size turns into an empty text while a file of 0 bytes reads "0". The frame columns
  // below rely on that difference.
  auto sizeOf = [&files](const std::string& name) {
    const int64_t size = files.SizeOf(name);
    return size < 0 ? std::string() : std::to_string(size);
  };
  if (ListType == ltHtml) {
    const std::string css = conv->StyleSheetName();
    // Page -1 marks the style sheet's row: Rename refuses it, and the view gives it no check box
    // and no editing.
    Rows.push_back({-1, "Text styles", sizeOf(css), "CSS", css, "", "", "", ".ini"});
  }
  const int count = doc->ObjectCount(testoHtml);
  // The max keeps a negative count from turning into a huge size_t.
  Rows.reserve(Rows.size() + size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    TKDXoggetto* page = doc->GetObject(testoHtml, i);
    // Skipped pages leave gaps in the numbers, because a row keeps the object index and not its
    // place in the list: with page 1 deleted, the rows carry pages 0 and 2.
    if (!page || page->IsDeleted()) continue;
    ExportListRow row{i, page->GetName(), "", "Page", "", "", "", std::to_string(page->GetVersion()), ".txt"};
    if (ListType == ltHtml) {
      row.file = conv->TargetFileName(*page, 0);
      row.size = sizeOf(row.file);
      // Mode 1 asks for the name of the page's version shown inside a frame. Its two columns are
      // filled only when that file is already in the folder.
      const std::string frame = conv->TargetFileName(*page, 1);
      const std::string frameSize = sizeOf(frame);
      if (!frameSize.empty()) {
        row.frameSize = frameSize;
        row.frameFile = frame;
      }
    }
    Rows.push_back(std::move(row));
  }
  Sort();
}

// Must give the same order as the comparison inside Sort, so a change to one belongs in the other.
// Names compare in lower case, while the tie between equal types compares the captions as they are
// written.
bool ExportPageList::Less(const ExportListRow& a, const ExportListRow& b, TFileSortType type) {
  const std::string ca = LowerCase1252(a.caption), cb = LowerCase1252(b.caption);
  switch (type) {
    case fsName: return ca < cb;
    case fsSize: return Whole(a.size) < Whole(b.size);
    case fsType: return a.type != b.type ? a.type < b.type : a.caption < b.caption;
    case fsVersion:
      if (Whole(a.version) != Whole(b.version)) return Whole(a.version) < Whole(b.version);
      if (a.size != b.size) return a.size < b.size;
      return ca < cb;
  }
  return false;
}

// The same order as Less, with each row's keys worked out once instead of at every comparison.
void ExportPageList::Sort() {
  const TFileSortType t = SortType;
  struct Key {
    std::string lower;
    int64_t size = 0, version = 0;
  };
  std::vector<Key> keys(Rows.size());
  for (size_t i = 0; i < Rows.size(); ++i) {
    // Only the orders by name and by version compare lower-case captions, so the other two skip
    // that work.
    if (t == fsName || t == fsVersion) keys[i].lower = LowerCase1252(Rows[i].caption);
    keys[i].size = Whole(Rows[i].size);
    keys[i].version = Whole(Rows[i].version);
  }
  std::vector<size_t> order(Rows.size());
  // Indexes are sorted instead of rows, so keys[x] still belongs to Rows[x] during the sort. Sizes
  // 30, 10 and 20 start as 0, 1, 2 and end as 1, 2, 0.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort leaves rows with equal keys in the order they had before, so the previous sort
  // still shows among them.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const ExportListRow &a = Rows[x], &b = Rows[y];
    const Key &ka = keys[x], &kb = keys[y];
    switch (t) {
      case fsName: return ka.lower < kb.lower;
      case fsSize: return ka.size < kb.size;
      case fsType: return a.type != b.type ? a.type < b.type : a.caption < b.caption;
      case fsVersion:
        if (ka.version != kb.version) return ka.version < kb.version;
        if (a.size != b.size) return a.size < b.size;
        return ka.lower < kb.lower;
    }
    return false;
  });
  std::vector<ExportListRow> sorted;
  sorted.reserve(Rows.size());
  // Each index occurs once in order, so no row is moved from twice.
  for (size_t i : order) sorted.push_back(std::move(Rows[i]));
  Rows = std::move(sorted);
}

bool ExportPageList::Rename(size_t row, const std::string& name) {
  if (row >= Rows.size() || Rows[row].page < 0 || !Converter || !Converter->LinkedKDXset) return false;
  TKDXoggetto* page = Converter->LinkedKDXset->GetObject(testoHtml, Rows[row].page);
  if (!page || page->IsDeleted()) return false;
  page->SetName(name);
  // The caption is read back from the page, so the row shows the name the page now reports. The
  // rows are not sorted again here.
  Rows[row].caption = page->GetName();
  return true;
}

TKDXListHtmlToTx::TKDXListHtmlToTx(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  // The order belongs to the model. If Qt sorted the items itself, they would no longer stand in
  // the order of the model's rows.
  setSortingEnabled(false);
  // Every row is one line beside an icon of the same size: the view places a row without measuring the
  // rows above it, so a change to one row of a long list costs no walk down the list.
  setUniformRowHeights(true);
  setHeaderLabels({"Title", "Size", "Type", "File", "Size", "File for frame", "Version"});
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setSectionsClickable(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { ColumnClick(c); });
  // Qt sends itemChanged for check marks as well as for titles, so ItemEdited has to tell the two
  // apart.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { ItemEdited(item, column); });
}

int32_t TKDXListHtmlToTx::ItemPage(const QTreeWidgetItem& item) const {
  // The item holds the index of its row, which is right only while the items and the rows match.
  // Whatever reorders or replaces the rows must therefore call Fill afterwards.
  const size_t row = item.data(0, Qt::UserRole).toULongLong();
  return row < model_.Rows.size() ? model_.Rows[row].page : -1;
}

// The table reaches as far as the highest checked page: with pages 1 and 4 checked it holds 0, 1,
// 0, 0, 1. It is empty when the list has no check boxes.
std::vector<char> TKDXListHtmlToTx::ChecksByPage() const {
  std::vector<char> checks;
  if (!checkable_) return checks;
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) {
    const QTreeWidgetItem* item = topLevelItem(i);
    const int32_t page = ItemPage(*item);
    if (page < 0 || item->checkState(0) != Qt::Checked) continue;
    if (size_t(page) >= checks.size()) checks.resize(size_t(page) + 1, 0);
    checks[size_t(page)] = 1;
  }
  return checks;
}

// The items are made apart from the view and handed to it together: the view hears of the rows once.
void TKDXListHtmlToTx::Fill(const std::vector<char>& checks) {
  // While this is set ItemEdited returns at once, so filling the view cannot rename a page.
  filling_ = true;
  clear();
  const SystemImageList *small = nullptr, *large = nullptr;
  GetSystemImageLists(small, large);
  std::map<std::string, QIcon> icons;  // one per kind of row
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(model_.Rows.size()));
  for (size_t i = 0; i < model_.Rows.size(); ++i) {
    const ExportListRow& r = model_.Rows[i];
    auto* item = new QTreeWidgetItem(QStringList{ToUnicode(r.caption), ToUnicode(r.size), ToUnicode(r.type), ToUnicode(r.file),
                                                 ToUnicode(r.frameSize), ToUnicode(r.frameFile), ToUnicode(r.version)});
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(i));
    if (small) {
      auto icon = icons.find(r.iconFile);
      // The icon is fetched once for each iconFile and then reused, since thousands of page rows
      // share one.
      if (icon == icons.end()) icon = icons.emplace(r.iconFile, small->Icon(GetFileTypeIcon(r.iconFile))).first;
      item->setIcon(0, icon->second);
    }
    if (r.page >= 0) item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (checkable_) {
      if (r.page >= 0) {
        // A page beyond the end of the table counts as unchecked, so a page that is new since the
        // last reading starts without a check.
        const bool on = size_t(r.page) < checks.size() && checks[size_t(r.page)];
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);  // the style sheet goes with the pages
      }
    }
    items.push_back(item);
  }
  addTopLevelItems(items);
  filling_ = false;
}

void TKDXListHtmlToTx::Reload() {
  // The wait cursor needs a GUI application, and the same flag guards its removal so that the two
  // calls stay paired.
  const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  setUpdatesEnabled(false);
  // The checks have to be read before the model reloads, because ItemPage finds an item's page
  // through the rows the items were made from.
  const std::vector<char> checks = ChecksByPage();
  model_.Reload();
  Fill(checks);
  setUpdatesEnabled(true);
  // Runs after the new rows are in place, so the callback can already read the new model and
  // checks.
  if (OnReload) OnReload();
  if (cursor) QGuiApplication::restoreOverrideCursor();
}

void TKDXListHtmlToTx::SetFileSortType(TFileSortType t) {
  // A second click on the same column changes nothing; there is no descending order.
  if (t == model_.SortType) return;
  const std::vector<char> checks = ChecksByPage();
  model_.SortType = t;
  model_.Sort();
  Fill(checks);
}

std::vector<int32_t> TKDXListHtmlToTx::CheckedPages() const {
  std::vector<int32_t> pages;
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) {
    const QTreeWidgetItem* item = topLevelItem(i);
    const int32_t page = ItemPage(*item);
    if (page >= 0 && item->checkState(0) == Qt::Checked) pages.push_back(page);
  }
  return pages;
}

void TKDXListHtmlToTx::SetPagesChecked(const std::vector<int32_t>& pages, bool checked) {
  // The pages are marked in a table by their index first: no look-up of each page in the list.
  std::vector<char> wanted;
  for (int32_t page : pages) {
    if (page < 0) continue;
    // The table grows only as far as the highest page asked for, and a page given twice just sets
    // its entry again.
    if (size_t(page) >= wanted.size()) wanted.resize(size_t(page) + 1, 0);
    wanted[size_t(page)] = 1;
  }
  if (wanted.empty()) return;
  SetRowChecks(*this, [&](QTreeWidgetItem& item) -> std::optional<Qt::CheckState> {
    const int32_t page = ItemPage(item);
    // Rows outside the wanted pages, and the style sheet's row, yield no state.
    if (page < 0 || size_t(page) >= wanted.size() || !wanted[size_t(page)] || !(item.flags() & Qt::ItemIsUserCheckable))
      return std::nullopt;
    return checked ? Qt::Checked : Qt::Unchecked;
  });
}

void TKDXListHtmlToTx::SetAllChecked(bool checked) {
  SetRowChecks(*this, [&](QTreeWidgetItem& item) -> std::optional<Qt::CheckState> {
    if (ItemPage(item) < 0 || !(item.flags() & Qt::ItemIsUserCheckable)) return std::nullopt;
    return checked ? Qt::Checked : Qt::Unchecked;
  });
}

void TKDXListHtmlToTx::ColumnClick(int column) {
  switch (column) {
    case 0: SetFileSortType(fsName); break;
    case 1: SetFileSortType(fsSize); break;
    case 2: SetFileSortType(fsType); break;
    case 6: SetFileSortType(fsVersion); break;
    // The columns "File", "File for frame" and the second "Size" have no sort type.
    default: break;
  }
}

void TKDXListHtmlToTx::ItemEdited(QTreeWidgetItem* item, int column) {
  if (filling_ || column != 0 || !item) return;
  // A check box ticked changes the same column: only a title that now reads otherwise renames the page.
  const size_t row = static_cast<size_t>(item->data(0, Qt::UserRole).toLongLong());
  const std::string name = FromUnicode(item->text(0));
  // The text equals the stored caption after a check mark changes, so the page is left alone.
  if (row < model_.Rows.size() && name == model_.Rows[row].caption) return;
  model_.Rename(row, name);
}

void TKDXListHtmlToTx::mousePressEvent(QMouseEvent* event) {
  if (RightMouseSelect && event->button() == Qt::RightButton) {
    // The row becomes current and itemClicked is sent before the base class sees the press, so
    // listeners treat a right press like a click on the title. A press on empty space selects
    // nothing here.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
      setCurrentItem(item);
      Q_EMIT itemClicked(item, 0);
    }
  }
  QTreeWidget::mousePressEvent(event);
}

}  // namespace vellum
