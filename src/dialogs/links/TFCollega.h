// The link editor: the one dialog that picks the target of a link (a page of this e-book, a page of
// another e-book, a web or mail address or a program, a file stored in the e-book) or the source of a new
// or pasted page (a page copied from this or another e-book, a template, an HTML file, an empty page).
// The opener sets a mode and a few inputs, shows it and reads the result. The open document gains
// nothing until OK: address entries typed in it and files taken from disk are added then.
#pragma once
#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "authoring/commands/DialogServices.h"
#include "document/TKDXset.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace vellum {

struct CommandContext;
class TKDXframeSet;
class TKDXListView;
class TOvSpinEdit;

class TFCollega : public QDialog {
  Q_OBJECT
 public:
  // The tabs of PageControl1, in their order.
  enum Tab { TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip, TSmodelli, TSlinkInternoC, TSaltroIpertestoC, TShtml, TSvuota, TabCount };

  explicit TFCollega(QWidget* parent = nullptr);
  ~TFCollega() override;

  // FormShow: takes the request and the window's context for this use (both are kept until Finish).
  void Prepare(CommandContext& c, const LinkEditorRequest& request);
  // The answer once the dialog has ended (OK or Cancel); FormClose: forgets the context and the previews.
  LinkEditorResult Finish();
  // Prepare, exec, Finish.
  LinkEditorResult Run(CommandContext& c, const LinkEditorRequest& request);

  // ---- what the tests and the caption show
  int Mode() const { return mode_; }
  bool TabShown(Tab t) const;
  Tab ActiveTab() const;
  void ActivateTab(Tab t);
  QString TabCaption(Tab t) const;
  bool OkEnabled() const;
  // TFCollega.ApplyChoice: the handler of both OK buttons (jump true for BOk).
  void ApplyChoice(bool jump);
  // TFCollega.BuildDocumentLinkText: "zettar://" + the chosen file relative to the open document + "|" + page.
  std::string BuildDocumentLinkText() const;
  // TFCollega.GoToDocumentPage: shows a page of another e-book (or of this one) on the fitting tab.
  void GoToDocumentPage(const std::string& file, int32_t page);
  // The folder the other-e-book and template lists show, and the file chosen in each list.
  void SetOtherFolder(const std::string& folder);
  bool SelectOtherFile(const std::string& name);
  void SetDiskFolder(const std::string& folder);
  bool SelectDiskFile(const std::string& name);
  void SetHtmlFolder(const std::string& folder);
  bool SelectHtmlFile(const std::string& name);
  bool SelectTemplate(const std::string& name);
  // The address tab's Add with the kind of RGtipoIndIntern (0 http, 1 mail, 2 ftp, 3 program): a new
  // entry of the list, ready for the rest of its text; it goes into the e-book only with OK.
  void AddAddress(int kind, bool editRow = true);
  // The entry's text changed (the list's caption edit).
  void SetAddressText(int row, const std::string& text);

  // ---- the form's controls
  QTabWidget* PageControl1;
  QPushButton *BOk, *BokNotChange, *BAnnulla;
  QWidget *PanelTopp, *PanelAncor;
  QLabel *LabelLAb, *LabelAncor;
  QLabel* LabelChooseAnchor;  // "Choose the destination anchor:", beside the field in place of its label
  TOvSpinEdit* EditAncor;
  QCheckBox* CBsfondo;
  // page of this e-book
  QWidget* PanelPag;  // moves between the page tab and its copy tab
  QWidget* PanelPagList;
  QLineEdit* Edit1;
  TKDXListView* KDXListViewPag;
  QLabel *LabelNum, *LabelCopia;
  QPushButton *BIndietro, *BCopertina, *BSommario, *BCorrente;
  TKDXframeSet* Preview;
  // A page open in the editor with edits not yet stored is previewed as the editor shows it: a copy of
  // its text in a private document of the dialog (never the open e-book or its undo list).
  TKDXframeSet* PreviewTmp;
  TKDXset KDXsetTmp;
  QLabel* LabelSame;
  // another e-book
  QWidget* PanelAI;  // moves between the other-e-book tab and its copy tab
  QLineEdit *EditFileAI, *ElinkAI, *EditAI;
  QListWidget* FileListAI;
  QWidget* PanelLinkAI;
  QWidget* PanelPagAI;
  TKDXListView* KDXListViewAI;
  TKDXframeSet* PreviewAI;
  QLabel* LabelAIerror;
  TKDXset KDXsetAI;
  // addresses
  QListWidget* ListInt;
  QLineEdit* EditAddress;
  QButtonGroup* RGtipoIndIntern;
  QPushButton *BaggiungiInternetLink, *BcestinaInternet;
  QLabel* LabelProg;  // says plainly that following the address runs a program
  // stored files
  QTabWidget* PageControlZip;
  QWidget *TSdisco, *TSalbum;
  QLineEdit *EditFileZip, *EditZip;
  QListWidget* OvFileListViewZip;
  QComboBox* FiltroZip;
  TKDXListView* KDXListViewZip;
  QWidget* PanelZipLabel;
  // templates
  QListWidget* ModelliList;
  QLineEdit* EditMod;
  TKDXframeSet* PreviewMod;
  TKDXset KDXsetMod;
  // HTML pages
  QLineEdit* EditHtml;
  QListWidget* HtmlFiles;
  QCheckBox *CBpreview, *CBfast;
  QLabel* LabelHtml;
  QPushButton* BHyp;
  TKDXframeSet* PreviewHtml;
  TKDXset KDXsetHtml;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildPageTab();
  void BuildOtherTab();
  void BuildAddressTab();
  void BuildZipTab();
  void BuildTemplateTab();
  void BuildHtmlTab();
  void PageControl1Change();
  void UpdateOkButton();
  void PreselectEditedObject();
  void ShowPagePreview(int32_t page);
  bool ShowEditedPagePreview(int32_t page);
  // The page preview on screen: the live copy while it shows, else the plain one.
  TKDXframeSet* PagePreview() const;
  void RefreshOtherDocument(int32_t page);
  void RefreshTemplate();
  void RefreshHtmlFile();
  void RefreshAddressProgramNote();
  void ReloadAddresses();
  // The files of the folder matching the masks; with folders, the folder above and the folders inside
  // first (kFolderRole holds their paths).
  void ListFolder(QListWidget* list, const std::string& folder, const QStringList& masks, bool folders);
  static constexpr int kFolderRole = Qt::UserRole + 7;
  // The list's current item when it names a file (not a folder).
  static const QListWidgetItem* FileItem(const QListWidget* list);
  void EnterFolder(QListWidget* list, const QListWidgetItem* item);
  void FindFileFor(QListWidget* list);
  std::string ChosenOtherFile() const;
  TKDXoggetto* MakeNewPage();
  // Copies the page shown by source into the editor's box (a new page first unless pasting).
  bool CopyPageFrom(TKDXframeSet* source, bool sameDocument);
  void Choose(TKDXoggetto* object);
  // The link to an address or another e-book: the edited link itself when it names the same place.
  TKDXoggetto* LinkTo(const std::string& text);
  // A click on an anchor in a preview puts its number into the anchor field; true for an anchor.
  bool TakeAnchorFromClick(TKDXoggetto* object);

  CommandContext* c_ = nullptr;
  int mode_ = 0;
  LinkEditorRequest request_;
  LinkEditorResult result_;
  std::string otherFolder_, diskFolder_, htmlFolder_, templateFolder_;
  bool typedLinkAI_ = false;
  bool changingTab_ = false;
  int lastTab_ = TSlinkInterno;
  std::string htmlSourceFile_;
  int32_t htmlSourcePage_ = -1;
  // Addresses listed on the address tab: the e-book's entries (object) and the ones added now (none).
  struct Address {
    TKDXoggetto* object;
    std::string text;
  };
  std::vector<Address> addresses_;
  std::vector<QWidget*> tabPages_;
  QTimer anchorTimer_;
  int anchorBlinks_ = 0;
  int32_t previewedPage_ = -1;
};

// Puts the link editor into the window's services (the LinkEditor slot), cached in the window's dialogs.
void InstallLinkDialogs(DialogServices& services);

// The link text's warning: following an address that starts "prog:" or "run:" starts a program.
bool AddressRunsProgram(const std::string& address);
inline constexpr const char* kRunsProgramNote =
    "Following this link starts a program on the reader's computer; the reader is asked first.";

}  // namespace vellum
