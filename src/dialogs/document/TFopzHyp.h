// The hypertext options: the e-book's information, its cover, summary, header and footer pages, the
// background of new pages, its language, and the numbered page passwords with the pages each protects.
// Nothing reaches the document before OK: the dialog returns its values and its opener applies them.
// Passwords are never shown: the list shows their numbers and a mask, and a text is typed masked.
#pragma once
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dialogs/document/HypertextOptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vellum {

class TFColorComboBox;
class TKDXoggetto;
class TKDXset;
class UserPrompts;

class TFopzHyp : public QDialog {
  Q_OBJECT
 public:
  enum Tab { TabInformation = 0, TabPages = 1, TabPassword = 2 };
  // The pickers of the page settings.
  enum Picker { PickCover = 0, PickSummary = 1, PickHeader = 2, PickFooter = 3 };

  TFopzHyp(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFopzHyp() override;

  // Set by the opener before FormShow.
  bool ShowPasswords = false;
  // The e-book had no unsaved change when the dialog opened: its saved pages use the passwords the
  // pages use now. Otherwise any password of the list may still protect a saved page.
  bool DocumentWasSaved = false;
  // Choosing: a page (true with it) and a picture (true with it; one from outside is not registered).
  std::function<bool(TKDXoggetto* current, TKDXoggetto*& chosen)> ChoosePage;
  std::function<bool(TKDXoggetto* current, TKDXoggetto*& chosen)> ChooseImage;
  // Shows a page (double click in the password tab's page list).
  std::function<void(TKDXoggetto* page)> PreviewPage;

  void FormShow();
  void BOkClick();
  // The values shown when the dialog opened and, after OK, the values to apply. An unregistered
  // background picture in the result belongs to whoever applies it after Release().
  const HypertextOptionsValues& Before() const { return before_; }
  const HypertextOptionsValues& Result() const { return result_; }
  void ReleaseBackgroundImage();

  // The password tab's actions.
  void PreparePasswords();
  void SelectPassword(int number);  // 0: the pages without password
  void AddPassword();
  void DeleteSelectedPassword();
  void ChangeSelectedPassword();
  void ApplyToAllPages();
  int CurrentPassword() const { return current_; }
  QTreeWidgetItem* PageRow(const TKDXoggetto* page) const;
  QTreeWidgetItem* PasswordRow(int number) const;

  void ChoosePicker(int picker);
  void ClearPicker(int picker);
  void ChooseBackground();
  void BackgroundToAllPages();
  TKDXoggetto* PickerPage(int picker) const { return picked_[picker]; }

  QTabWidget* PageControl1 = nullptr;
  QLineEdit *Etitolo = nullptr, *Eautori = nullptr, *Esocieta = nullptr, *Ecopyright = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Evers = nullptr;
  QCheckBox* cbReadOnly = nullptr;
  QLineEdit* Epass = nullptr;
  QLineEdit* Eprefix = nullptr;
  QComboBox* CBlang = nullptr;
  QCheckBox *CBallscreen = nullptr, *CBfull = nullptr, *CBviewTOC = nullptr, *CBimage00 = nullptr;
  QLabel* PickerLabel[4] = {};
  QPushButton* PickerBrowse[4] = {};
  QPushButton *BNoHeader = nullptr, *BNoFooter = nullptr;
  QCheckBox* CBsfondo = nullptr;
  QPushButton* BImmagine = nullptr;
  QLabel* DisplaySf = nullptr;
  class TAImageDisplay* ImageSf = nullptr;
  TFColorComboBox* SColSfondo2 = nullptr;
  QPushButton* BAllSfondo = nullptr;
  QTreeWidget* ListViewPass = nullptr;
  QTreeWidget* KDXListViewPag = nullptr;
  QLabel* PagesLabel = nullptr;
  QPushButton *BAdd = nullptr, *BDelete = nullptr, *BChange = nullptr, *BNoPass = nullptr, *BAtutte = nullptr;
  QPushButton *BOk = nullptr, *BAnnulla = nullptr;

 private:
  void ApplyPageChecks();
  void ShowPageChecks();
  void SetPasswordTexts();
  void FillPasswordList();
  void ShowPicker(int picker);
  void ShowBackground();
  bool AskPasswordText(int number, std::string& text);
  bool SavedFileMayUse(int number) const;
  int FreePasswordNumber() const;
  bool AskSure();

  TKDXset& doc_;
  UserPrompts& prompts_;
  HypertextOptionsValues before_, result_;
  TKDXoggetto* picked_[4] = {};
  TKDXoggetto* image_ = nullptr;
  std::unique_ptr<TKDXoggetto> unregisteredImage_;
  bool backgroundToAll_ = false;
  bool passwordsReady_ = false;
  std::map<int, std::string> passwords_;
  std::map<int32_t, int> pagePasswords_;  // page index -> number
  std::set<int32_t> lockedPages_;         // pages whose protected text could not be read
  int current_ = 0;
  bool selecting_ = false;
};

// Puts the hypertext options into a window's dialog services.
void InstallHypertextOptions(class DialogServices& services);

}  // namespace vellum
