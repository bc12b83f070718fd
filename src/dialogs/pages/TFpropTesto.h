// The page properties: title, background colour and picture, header and footer pages, the timed change
// to another page and the HTML of the page head, of the page a page view shows. The dialog edits the
// view's copy of the page; OK stores them only while that view still shows that page.
#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vellum {

class TFColorComboBox;
class TKDXFrame;
class TInsiemeCornici;
class TKDXoggetto;
class TKDXset;
class TWrapperPanel;
class UserPrompts;

class TFpropTesto : public QDialog {
  Q_OBJECT
 public:
  enum Tab { TabScript = 0, TabFrame = 1, TabHeader = 2, TabText = 3, TabMore = 4 };
  // The header and footer settings, by radio button.
  enum Part { PartNone = 0, PartGlobal = 1, PartHere = 2 };
  // The page of the frame, by radio button.
  enum FramePage { FrameExisting = 0, FrameMaster = 1, FrameNew = 2 };

  TFpropTesto(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFpropTesto() override;

  // Set by the opener before FormShow.
  TKDXoggetto* EditedPage = nullptr;
  // The frame of the editor that shows the page; its fields are edited only when it has a parent frame.
  TKDXFrame* EditedFrame = nullptr;
  uint8_t StartTab = TabText;
  // Whether the page edited is still where the dialog found it (checked by OK).
  std::function<bool()> PageStillThere;
  // Choosing: an image (true with the image, which may be unregistered) and a page (true with it).
  std::function<bool(TKDXoggetto* current, TKDXoggetto*& chosen)> ChooseImage;
  std::function<bool(TKDXoggetto* current, TKDXoggetto*& chosen)> ChoosePage;
  // "Password for current page": the hypertext options on their password tab.
  std::function<void()> EditPasswords;

  // Fills the controls from the page; false (with "OggettoTesto NIL") without a page.
  bool FormShow();
  // OK: checks, stores into the page and closes with 1; a refused OK leaves the dialog open.
  void BOkClick();
  bool HeaderFooterChanged() const { return headerFooterChanged_; }
  // Whether OK changed the page's frame (its record, its parent's bar or the page it shows).
  bool FrameChanged() const { return frameChanged_; }

  // The chosen pages and image, for tests.
  TKDXoggetto* HeaderPage() const { return part_[0]; }
  TKDXoggetto* FooterPage() const { return part_[1]; }
  TKDXoggetto* NextPage() const { return next_; }
  TKDXoggetto* BackgroundImage() const { return image_; }
  void ChoosePart(int part);     // "browse page..." of the header (0) or footer (1)
  void ChooseNextPage();         // "browse page..." of the timed change
  void ChooseBackground();       // "Background image"
  void GlobalBackground();       // "Global"

  QTabWidget* PageControl1 = nullptr;
  QLineEdit* EditTit = nullptr;
  TFColorComboBox* SColSfondo2 = nullptr;
  QCheckBox* CBsfondo = nullptr;
  QPushButton* BVisImmagine = nullptr;
  QLabel* DisplaySf = nullptr;
  class TAImageDisplay* ImageSf = nullptr;
  QCheckBox* CBfixed = nullptr;
  QPushButton* FromHypSf = nullptr;
  QLabel* EhypVer = nullptr;
  QLabel* PassLabel = nullptr;
  QPushButton* Bpass = nullptr;
  QRadioButton* RGhead[3] = {};
  QRadioButton* RGfoot[3] = {};
  QPushButton *Bhead = nullptr, *Bfoot = nullptr;
  QLabel *HeadLabel = nullptr, *FootLabel = nullptr;
  // Read-only previews of the header, the footer and the next page; a link followed in one makes its
  // page the header, footer or next page.
  TInsiemeCornici *ICheader = nullptr, *ICfooter = nullptr, *icCambia = nullptr;
  QCheckBox* CBchangepage = nullptr;
  QSpinBox* Ecambia = nullptr;
  QPushButton* BscegliPagC = nullptr;
  QLabel* Label8 = nullptr;
  TWrapperPanel* WrapperPanel1 = nullptr;
  // "Frame properties"
  QLineEdit* EditTitCor = nullptr;
  QCheckBox *CBscroll = nullptr, *CBsize = nullptr, *CBborder = nullptr;
  QRadioButton* RGdim[3] = {};
  QSpinBox* EditPerc = nullptr;
  QSpinBox* EditSpaz = nullptr;
  QRadioButton* RGnuova[3] = {};
  QListWidget* KDXListViewPag = nullptr;
  QPushButton *BOk = nullptr, *BAnnulla = nullptr;

 private:
  void ShowPart(int part);
  void ShowNext();
  void ShowBackground();
  void ShowPassword();
  TInsiemeCornici* MakePreview(QWidget* parent, int which);
  void PreviewPage(TInsiemeCornici* preview, const TKDXoggetto* page);
  void FollowedInPreview(int which);
  QWidget* BuildFrameTab();
  void ShowFrame();
  void ShowFrameSize();
  bool FrameEditable() const;
  // Stores the frame fields; last of OK, as showing another page in the frame replaces the page view.
  void StoreFrame();
  int PartChoice(int part) const;
  std::string PageText(const TKDXoggetto* page) const;

  TKDXset& doc_;
  UserPrompts& prompts_;
  TKDXoggetto* part_[2] = {nullptr, nullptr};
  TKDXoggetto* next_ = nullptr;
  TKDXoggetto* image_ = nullptr;
  std::unique_ptr<TKDXoggetto> unregisteredImage_;  // an image chosen from outside, freed unless kept
  bool moreShown_ = false;
  bool frameShown_ = false;
  bool frameShowedNew_ = false;
  int32_t framePageAtOpen_ = -1;
  bool headerFooterChanged_ = false;
  bool frameChanged_ = false;
  bool loading_ = false;
  bool previewing_ = false;  // a preview is being given its page (not a link followed in it)
};

// Puts the page properties into a window's dialog services.
void InstallPageDialogs(class DialogServices& services);

}  // namespace vellum
