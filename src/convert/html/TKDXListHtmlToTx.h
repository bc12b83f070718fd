// The export page list: what an export will write, one row per page, as a model and a tree-widget view.
#pragma once
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum {

class TKDXtoHtml;
class TKDXset;

enum TOvListType : uint8_t { ltHtml = 0, ltOneFile = 1, ltManyFiles = 2 };
enum TFileSortType : uint8_t { fsName = 0, fsSize = 1, fsType = 2, fsVersion = 3 };

// One row: the page's object index (-1 for the style sheet) and the texts of the seven columns.
struct ExportListRow {
  int32_t page = -1;
  std::string caption, size, type, file, frameSize, frameFile, version;
  std::string iconFile;  // a file name whose type gives the row's icon
};

// The rows without a widget.
class ExportPageList {
 public:
  TKDXtoHtml* Converter = nullptr;
  TOvListType ListType = ltHtml;
  TFileSortType SortType = fsType;
  std::vector<ExportListRow> Rows;

  // Refills the rows from the converter's document, folder and settings, then sorts them.
  void Reload();
  void Sort();
  // Ascending order of two rows by a sort type.
  static bool Less(const ExportListRow& a, const ExportListRow& b, TFileSortType type);
  // Renames the row's page; false for the style-sheet row or a missing page.
  bool Rename(size_t row, const std::string& name);
};

class TKDXListHtmlToTx : public QTreeWidget {
 public:
  explicit TKDXListHtmlToTx(QWidget* parent = nullptr);

  void SetLinkedKDXtoHtml(TKDXtoHtml* converter) { model_.Converter = converter; }
  TKDXtoHtml* LinkedKDXtoHtml() const { return model_.Converter; }
  void SetListType(TOvListType t) { model_.ListType = t; }
  TOvListType ListType() const { return model_.ListType; }
  // Sorts the rows at once when the type changes.
  void SetFileSortType(TFileSortType t);
  TFileSortType FileSortType() const { return model_.SortType; }
  bool RightMouseSelect = true;
  std::function<void()> OnReload;

  void Reload();
  // A click on a column header: "Title", the first "Size", "Type" and "Version" sort.
  void ColumnClick(int column);
  const ExportPageList& Model() const { return model_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Fill();
  void ItemEdited(QTreeWidgetItem* item, int column);

  ExportPageList model_;
  bool filling_ = false;
};

}  // namespace vellum
