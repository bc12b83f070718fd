// The reading main window's search menu and key button, and its copy commands.
#include <QAction>
#include <QApplication>
#include <QLabel>

#include "dialogs/search/SearchHost.h"
#include "dialogs/search/TFcerca.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/PagePasswords.h"
#include "reader/TMainForm.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum::reader {

namespace {

// The search window on the reading window: its document read-only, its status text, its frames button.
class ReaderSearchHost : public SearchHost {
 public:
  explicit ReaderSearchHost(TMainForm& w) : w_(w) {}
  TKDXset* Document() override { return &w_.Document(); }
  TKDXCustomFrameSet* Editor() override { return w_.Editor(); }
  // Both status methods decode the text the same way, as Latin-1, so the comparison in ClearStatus
  // matches what ShowStatus has set.
  void ShowStatus(const std::string& text) override { w_.ShowStatusText(QString::fromLatin1(text.c_str())); }
  void ClearStatus(const std::string& text) override {
    // Clears only while the line still shows this very text, so a newer message from elsewhere in
    // the window stays.
    if (w_.StatusText() == QString::fromLatin1(text.c_str())) w_.ShowStatusText(QString());
  }
  bool ReadingProgram() const override { return true; }
  void HideNestedFrames() override { w_.NestedButton()->setChecked(false); }
  bool KeepsSettings() const override { return w_.KeepsSettings(); }
  // A password question cancelled during the search is asked again when its page is shown.
  void SetReady(bool on) override {
    if (on && !w_.Document().KDXFileName().empty())
      ForgetCancelledPagePasswords(PasswordListFile("", w_.Document().KDXFileName()));
  }

 private:
  TMainForm& w_;
};

}  // namespace

void TMainForm::ShowStatusText(const QString& text) { statusText_->setText(text); }

QString TMainForm::StatusText() const { return statusText_->text(); }

void TMainForm::ShowSearch(SearchTab tab) {
  // The pointer is a QPointer and turns null when the form is deleted, so the next call builds a
  // new one. This window is passed as its parent, and the host goes over to the form.
  if (!searchForm_) searchForm_ = new TFcerca(std::make_unique<ReaderSearchHost>(*this), this);
  searchForm_->ShowOn(tab);
}

void TMainForm::CercaKeyButtonClick(bool fromButton) {
  // The button opens the word tab when the e-book has no keyword objects. With fromButton false
  // the keyword tab opens even then.
  ShowSearch(fromButton && mainKDXset_->ObjectCount(keyword) == 0 ? SearchTab::Word : SearchTab::Keyword);
}

void TMainForm::Ripetiultimaricerca1Click() {
  if (!searchForm_) ShowSearch(SearchTab::Word);
  else searchForm_->RepeatInPage();
}

void TMainForm::Ripetinellipertesto1Click() {
  if (!searchForm_) ShowSearch(SearchTab::Word);
  else searchForm_->RepeatInEbook();
}

void TMainForm::EditCopy() {
  // From a pop-up menu, AddPopupCommand has already made the control under the menu the active
  // one.
  editor_->CopyToClipboard();
  editor_->FocusActiveControl();
}

void TMainForm::Selezionabrano1Click() {
  // Serves both "Select all" and "Select text in cell". When the active control is no text box, or
  // there is none, nothing happens.
  if (auto* box = dynamic_cast<TKDXbox*>(editor_->ActiveControl())) {
    box->SelectAll();
    box->ShowSelection();
  }
}

void TMainForm::CopiaSfondoincartellaappuntiClick() {
  TKDXbox* box = editor_->ActiveBox();
  // Each step may come up empty: no active box, no page in it, no picture on the page. The command
  // then ends without copying.
  TKDXtesto* page = box && box->Page() ? box->Page()->EditCopy() : nullptr;
  if (TKDXoggetto* picture = page ? page->GetPictureObject() : nullptr) picture->CopyImageToClipboard(page);
}

}  // namespace vellum::reader
