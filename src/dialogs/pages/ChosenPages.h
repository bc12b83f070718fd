// A list of chosen pages in the order they were added, each at most once: the page chooser's "Selected
// pages" and the print dialog's "Pages to print".
#pragma once
#include <QTreeWidget>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXset;

class ChosenPages : public QTreeWidget {
 public:
  ChosenPages(const QString& column, QWidget* parent = nullptr);

  TKDXset* Document = nullptr;
  // Appends the page with that number; nothing for a negative number, a number that is not a live page
  // or a page already listed. True when it was added.
  bool AddPage(ObjectNumber number);
  // Appends the pages in the order given, each as AddPage would, in one change of the list; how many
  // were added.
  int AddPages(const std::vector<ObjectNumber>& numbers);
  std::vector<ObjectNumber> Pages() const;
  void ClearPages() { clear(); }
  // Removes every selected item: one removal for each run of neighbouring rows.
  void DeleteSelected();
  // Exchanges the selected item with its neighbour above (-1) or below (+1) and selects that one.
  void MoveSelected(int delta);

 protected:
  // Delete without Shift, Ctrl or Alt removes the selected items.
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vellum
