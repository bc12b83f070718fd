// The export page list: rows from the converter's document and folder, sorting, renaming in place.
#include "convert/html/TKDXListHtmlToTx.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "common/system/FileTypeIcons.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

std::string SizeOf(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return info.exists() && info.isFile() ? std::to_string(info.size()) : std::string();
}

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
  Rows.clear();
  TKDXtoHtml* conv = Converter;
  TKDXset* doc = conv ? conv->LinkedKDXset : nullptr;
  if (!doc) return;
  conv->ExportPrefixText = LowerCase1252(conv->GetExportPrefix());
  const std::string folder = conv->ExportPath;
  if (ListType == ltHtml) {
    const std::string css = conv->StyleSheetName();
    Rows.push_back({-1, "Text styles", SizeOf(folder + "/" + css), "CSS", css, "", "", "", ".ini"});
  }
  const int count = doc->ObjectCount(testoHtml);
  for (int i = 0; i < count; ++i) {
    TKDXoggetto* page = doc->GetObject(testoHtml, i);
    if (!page || page->IsDeleted()) continue;
    ExportListRow row{i, page->GetName(), "", "Page", "", "", "", std::to_string(page->GetVersion()), ".txt"};
    if (ListType == ltHtml) {
      row.file = conv->TargetFileName(*page, 0);
      row.size = SizeOf(folder + "/" + row.file);
      const std::string frame = conv->TargetFileName(*page, 1);
      const std::string frameSize = SizeOf(folder + "/" + frame);
      if (!frameSize.empty()) {
        row.frameSize = frameSize;
        row.frameFile = frame;
      }
    }
    Rows.push_back(std::move(row));
  }
  Sort();
}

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

void ExportPageList::Sort() {
  const TFileSortType t = SortType;
  std::stable_sort(Rows.begin(), Rows.end(), [t](const ExportListRow& a, const ExportListRow& b) { return Less(a, b, t); });
}

bool ExportPageList::Rename(size_t row, const std::string& name) {
  if (row >= Rows.size() || Rows[row].page < 0 || !Converter || !Converter->LinkedKDXset) return false;
  TKDXoggetto* page = Converter->LinkedKDXset->GetObject(testoHtml, Rows[row].page);
  if (!page || page->IsDeleted()) return false;
  page->SetName(name);
  Rows[row].caption = page->GetName();
  return true;
}

TKDXListHtmlToTx::TKDXListHtmlToTx(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSortingEnabled(false);
  setHeaderLabels({"Title", "Size", "Type", "File", "Size", "File for frame", "Version"});
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setSectionsClickable(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { ColumnClick(c); });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { ItemEdited(item, column); });
}

void TKDXListHtmlToTx::Fill() {
  filling_ = true;
  clear();
  const SystemImageList *small = nullptr, *large = nullptr;
  GetSystemImageLists(small, large);
  for (size_t i = 0; i < model_.Rows.size(); ++i) {
    const ExportListRow& r = model_.Rows[i];
    auto* item = new QTreeWidgetItem(this);
    const std::string texts[7] = {r.caption, r.size, r.type, r.file, r.frameSize, r.frameFile, r.version};
    for (int c = 0; c < 7; ++c) item->setText(c, ToUnicode(texts[c]));
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(i));
    if (small) item->setIcon(0, small->Icon(GetFileTypeIcon(r.iconFile)));
    if (r.page >= 0) item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  filling_ = false;
}

void TKDXListHtmlToTx::Reload() {
  const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  setUpdatesEnabled(false);
  model_.Reload();
  Fill();
  setUpdatesEnabled(true);
  if (OnReload) OnReload();
  if (cursor) QGuiApplication::restoreOverrideCursor();
}

void TKDXListHtmlToTx::SetFileSortType(TFileSortType t) {
  if (t == model_.SortType) return;
  model_.SortType = t;
  model_.Sort();
  Fill();
}

void TKDXListHtmlToTx::ColumnClick(int column) {
  switch (column) {
    case 0: SetFileSortType(fsName); break;
    case 1: SetFileSortType(fsSize); break;
    case 2: SetFileSortType(fsType); break;
    case 6: SetFileSortType(fsVersion); break;
    default: break;
  }
}

void TKDXListHtmlToTx::ItemEdited(QTreeWidgetItem* item, int column) {
  if (filling_ || column != 0 || !item) return;
  // A check box ticked changes the same column: only a title that now reads otherwise renames the page.
  const size_t row = static_cast<size_t>(item->data(0, Qt::UserRole).toLongLong());
  const std::string name = FromUnicode(item->text(0));
  if (row < model_.Rows.size() && name == model_.Rows[row].caption) return;
  model_.Rename(row, name);
}

void TKDXListHtmlToTx::mousePressEvent(QMouseEvent* event) {
  if (RightMouseSelect && event->button() == Qt::RightButton) {
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
      setCurrentItem(item);
      Q_EMIT itemClicked(item, 0);
    }
  }
  QTreeWidget::mousePressEvent(event);
}

}  // namespace vellum
