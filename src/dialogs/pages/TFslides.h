// The slides: the chain of timed page changes that starts at a page, listed, changed (pages added,
// removed, reordered, their times) and written back into the page records on OK.
#pragma once
#include <QDialog>
#include <cstdint>
#include <vector>

#include "document/ObjectKinds.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vellum {

class TInsiemeCornici;
class TKDXoggetto;
class TKDXset;

class TFslides : public QDialog {
  Q_OBJECT
 public:
  explicit TFslides(TKDXset& document, QWidget* parent = nullptr);
  ~TFslides() override;  // keeps whether the preview is on ("SlidePreview")

  TKDXoggetto* StartPage = nullptr;

  // Lists the chain from StartPage; false without one.
  bool FormShow();
  // Where AddSlide puts a new slide: before or after the selected one (which it then selects), or at
  // the end of the list.
  enum class SlidePlace { End, Before, After };
  // Adds a page with a time at the place asked for (at the end when nothing is selected). A page
  // already listed is selected instead, and the start page is not added to an empty list.
  void AddSlide(TKDXoggetto* page, int seconds, SlidePlace atSelection);
  void AddSelectedPage();  // "Add selected page"
  void AllByNumber();      // "All (0,1..)"
  void AllByList();        // "All (A,B..)"
  void DeleteSelected();   // Delete
  void MoveSelected(int by);  // Ctrl+Q up (-1), Ctrl+A down (+1)
  // Drops on the slide list (under: the slide under the mouse, nullptr below the last): a slide moves
  // to the place of the slide under it; a page from the page list goes before it, with the time of
  // Etempo. The slide dropped is selected and previewed.
  void MoveSlideTo(int row, QTreeWidgetItem* under);
  void DropPage(TKDXoggetto* page, QTreeWidgetItem* under);
  void BOkClick();
  // Whether the last OK changed any page's timed change.
  bool Changed() const { return changed_; }

  // The listed slides in order: object numbers and times.
  std::vector<ObjectNumber> SlideNumbers() const;
  std::vector<int> SlideTimes() const;

  QLabel* LpagCorr = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QSpinBox* Etempo = nullptr;
  QSpinBox* EtempoCorr = nullptr;
  QListWidget* KDXListViewPag = nullptr;
  QPushButton *BAddPage = nullptr, *Btutte = nullptr, *SpeedButton4 = nullptr;
  QPushButton *BOk = nullptr, *BCancel = nullptr;
  // The preview of the slide or page chosen last; a link followed in it selects its page in the list.
  QCheckBox* CBpreview = nullptr;
  TInsiemeCornici* Preview = nullptr;

 private:
  bool eventFilter(QObject* watched, QEvent* e) override;
  TKDXoggetto* PageOf(const QTreeWidgetItem* item) const;
  TKDXoggetto* PageByNumber(ObjectNumber n) const;
  void FillPageList();
  void ShowInPreview(const TKDXoggetto* page);

  TKDXset& doc_;
  bool changed_ = false;
  std::vector<ObjectNumber> shownAtStart_;  // the chain as it was, for the slides removed meanwhile
  bool loading_ = false;
  bool previewing_ = false;
  int32_t chosenPage_ = -1;  // the page chosen last, shown again when the preview is switched on
};

// Puts the slides dialog into a window's dialog services.
void InstallSlidesDialog(class DialogServices& services);

}  // namespace vellum
