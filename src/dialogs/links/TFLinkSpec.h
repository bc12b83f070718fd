// The special-links dialog: makes or edits a special link, a link that says where and how its target is
// shown (at an anchor, in a named frame or window, an independent window or a pop-up, a new browser
// window) or that does something (close a window, the keyword search, previous or next page, a
// shopping-cart item, an automatic import path). A new link becomes part of the page only with OK.
#pragma once
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "authoring/commands/DialogServices.h"
#include "document/SpecialLinkRecord.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vellum {

struct CommandContext;
class TDatiFinPanel;
class TKDXoggetto;
class TOvSpinEdit;

class TFLinkSpec : public QDialog {
  Q_OBJECT
 public:
  enum Tab { TSancora, TSnormal, TSfinestra, TScornice, TSchiudiFinestra, TSvarie, TSht, TSCarrello, TabCount };

  explicit TFLinkSpec(QWidget* parent = nullptr);
  ~TFLinkSpec() override;

  // FormShow with the request (kept, with the context, until the dialog ends).
  void Prepare(CommandContext& c, const SpecialLinkRequest& request);
  // Prepare, exec; true after OK.
  bool Run(CommandContext& c, const SpecialLinkRequest& request);

  bool TabShown(Tab t) const;
  Tab ActiveTab() const;
  void ActivateTab(Tab t);
  bool OkEnabled() const;
  // BOkClick: the record is written by the active tab; a new jump asks the link editor for its target.
  void OkClick();
  // The record and streams OK wrote last (also for a link the dialog made and handed to the page).
  const SpecialLinkRecord& Written() const { return written_; }
  TKDXoggetto* Link() const { return link_; }

  // The sub-type and target window each tab writes (the "Normal" tab by its choice, "Other" by its).
  static void TabRecord(Tab tab, int choice, SpecialLinkRecord& r);

  QTabWidget* PageControl1;
  QLabel *LabelAnchorInfo, *LabelAnchorWarning;
  TOvSpinEdit* Eancora;
  QPushButton* BDefAncora;
  QButtonGroup* RGnormal;
  TDatiFinPanel* DatiFinPanel1;
  QButtonGroup* RGpopup;
  QLineEdit* EditNome;
  QListWidget* FrameNames;  // the frames of the page being edited; a click names one
  QComboBox* Echiudif;
  QCheckBox* CBchiudi;
  QButtonGroup* RGvarie;
  QLineEdit* EditHt;
  QLineEdit *Eproductcode, *Eproductprice, *Ecurrency, *Edesc;
  QWidget* PanelPagDest;
  QButtonGroup* RGappare;
  QPushButton* BscegliPag;
  QLabel* LabelPag;
  QPushButton *BOk, *BAnnulla;

 private:
  void PageControl1Change();
  void FillWindowNames();
  void ChooseTargetPage(bool anchorOnly);
  // Applies the link to the text selection or the area it is for, with the chosen object as its target.
  void InsertSpecialLink(TKDXoggetto* chosen);
  void Cancelled();

  CommandContext* c_ = nullptr;
  SpecialLinkRequest request_;
  bool pageHasAnchors_ = false;
  TKDXoggetto* link_ = nullptr;       // the link edited, or the one made by OK
  std::unique_ptr<TKDXoggetto> new_;  // a link made by OK and not yet part of the page
  SpecialLinkRecord written_;
  // The target and anchor chosen with "Link target page..." for the link edited, written by OK.
  struct Picked {
    bool chosen = false;
    int32_t target = -1;
    int32_t anchor = -1;
  } picked_;
  // What a new link is for, as the dialog found it: the control and, for a text box, its selection, which
  // the link editor opened in between on the page being edited may have moved.
  QPointer<QWidget> target_;
  const void* targetText_ = nullptr;  // the page text the selection belongs to
  bool targetSelected_ = false;
  int32_t selStart_[2] = {0, 0}, selEnd_[2] = {0, 0};  // paragraph, character
};

// Puts the special-links dialog into the window's services.
void InstallSpecialLinkDialog(DialogServices& services);

}  // namespace vellum
