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

  // Reads the rows again; in a list of check boxes each page keeps its check.
  void Reload();
  // A click on a column header: "Title", the first "Size", "Type" and "Version" sort.
  void ColumnClick(int column);
  const ExportPageList& Model() const { return model_; }

  // Page rows carry a check box (the export dialog's list); read again or sorted, a row keeps its page's.
  void SetCheckable(bool on) { checkable_ = on; }
  // The pages of the checked rows, in list order.
  std::vector<int32_t> CheckedPages() const;
  // Checks or unchecks the rows of the pages given, or every page row: one pass, one change of the view.
  void SetPagesChecked(const std::vector<int32_t>& pages, bool checked);
  void SetAllChecked(bool checked);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The page of an item's row; -1 for the style sheet or an item of no row.
  int32_t ItemPage(const QTreeWidgetItem& item) const;
  // Which pages are checked now, by page index (read before the rows change).
  std::vector<char> ChecksByPage() const;
  void Fill(const std::vector<char>& checks);
  void ItemEdited(QTreeWidgetItem* item, int column);

  ExportPageList model_;
  bool filling_ = false;
  bool checkable_ = false;
};

}  // namespace vellum
