// The search window as the authoring program's commands show it: kept in the window's dialog cache, its
// host the window's document, editor and status bar.
#include "dialogs/search/SearchPackage.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>

#include "authoring/DialogCache.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/search/SearchHost.h"
#include "dialogs/search/TFKeywords.h"
#include "dialogs/search/TFindice.h"
#include "dialogs/search/TFricerca.h"
#include "common/OptionStore.h"
#include "dialogs/search/TFcerca.h"
#include "platform/ModalDialogs.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// The window's parts as the latest command gave them.
class AuthoringSearchHost : public SearchHost {
 public:
  void Take(CommandContext& c) {
    document_ = &c.document;
    state_ = &c.state;
    editor_ = c.editor;
    window_ = c.window.DialogParent();
  }
  TKDXset* Document() override { return document_; }
  TKDXCustomFrameSet* Editor() override { return editor_; }
  void ShowStatus(const std::string& text) override {
    if (auto* w = qobject_cast<QMainWindow*>(window_)) w->statusBar()->showMessage(QString::fromLatin1(text.c_str()));
  }
  void ClearStatus(const std::string& text) override {
    auto* w = qobject_cast<QMainWindow*>(window_);
    if (w && w->statusBar()->currentMessage() == QString::fromLatin1(text.c_str())) w->statusBar()->clearMessage();
  }
  void SetReady(bool on) override {
    if (state_) state_->ready = on;
  }
  void HideNestedFrames() override {
    // The nested-frames button goes up and its handler runs; without the window, the editor alone.
    QAction* button = window_ ? window_->findChild<QAction*>("NestedButton") : nullptr;
    if (button && button->isChecked()) button->trigger();
    if (editor_ && editor_->ShowNested()) editor_->SetShowNested(false);
  }
  void RestoreWindowSize() override {
    if (window_ && (window_->isMaximized() || window_->isMinimized())) window_->showNormal();
  }

 private:
  TKDXset* document_ = nullptr;
  WindowState* state_ = nullptr;
  TKDXCustomFrameSet* editor_ = nullptr;
  QWidget* window_ = nullptr;
};

void ShowSearchWindow(CommandContext& c, SearchTab tab, SearchStep step) {
  // F3 and F4 without a search window open it as Search... does.
  TFcerca* form = c.dialogs ? static_cast<TFcerca*>(c.dialogs->Find(kSearchFormClass)) : nullptr;
  if (!form && step != SearchStep::Show) {
    step = SearchStep::Show;
    tab = SearchTab::Word;
  }
  auto make = [&c]() -> TFcerca* { return new TFcerca(std::make_unique<AuthoringSearchHost>(), c.window.DialogParent()); };
  // Showing takes the window from the cache each time, which sets whether it stays on top.
  if (!form || step == SearchStep::Show) form = c.dialogs ? c.dialogs->GetCachedDialog<TFcerca>(kSearchFormClass, make) : nullptr;
  if (!form) return;
  static_cast<AuthoringSearchHost&>(form->Host()).Take(c);
  switch (step) {
    case SearchStep::Show: form->ShowOn(tab); break;
    case SearchStep::AgainInPage: form->RepeatInPage(); break;
    case SearchStep::AgainInEbook: form->RepeatInEbook(); break;
  }
}

KeywordsLinks LinksOf(CommandContext& c) {
  KeywordsLinks links;
  links.document = &c.document;
  DialogServices* services = c.services;
  WindowState* state = &c.state;
  TKDXset* doc = &c.document;
  TKDXCustomFrameSet* editor = c.editor;
  links.shownPageText = [services] { return services ? services->CurrentPageText() : nullptr; };
  links.shownPageIndex = [services]() -> int32_t {
    TKDXpage* view = services ? services->CurrentPageView() : nullptr;
    const TKDXoggetto* source = view ? view->SourcePage() : nullptr;
    return source ? source->Index() : -1;
  };
  links.pageModified = [services] {
    if (TKDXpage* view = services ? services->CurrentPageView() : nullptr) view->Modified = true;
  };
  links.documentModified = [state, doc] {
    state->modified = true;
    doc->Modified = true;
  };
  links.showPage = [editor](int page) {
    if (editor) editor->SetMainPageNumber(page);
  };
  return links;
}

// Keywords (Ctrl+K) and the page keywords button: the cached window, given the page being edited.
void ShowKeywordsWindow(CommandContext& c) {
  if (c.state.helpViewerMode || !c.dialogs) return;
  auto make = [&c]() -> TFKeywords* { return new TFKeywords(LinksOf(c), c.window.DialogParent()); };
  TFKeywords* form = c.dialogs->GetCachedDialog<TFKeywords>(kKeywordsFormClass, make);
  if (!form) return;
  form->SetLinks(LinksOf(c));
  // The page being edited now, or none: a page copy remembered from an earlier showing may be gone.
  form->SetPageText(c.services ? c.services->CurrentPageText() : nullptr);
  form->show();
  form->raise();
  form->activateWindow();
}

// The summary dialog, modal, made for each use.
PageIndexChoice ChoosePageIndex(CommandContext& c) {
  TFindice dialog(&c.document, c.window.DialogParent());
  if (ExecModal(dialog) != 1) return PageIndexChoice{};
  return dialog.Result();
}

// Hypertext search (tab 0) and Link diagram (tab 1): one explorer per window, kept until it closes.
void ShowLinkExplorer(CommandContext& c, int tab) {
  if (c.state.helpViewerMode) return;
  QWidget* window = c.window.DialogParent();
  auto* form = window ? window->findChild<TFricerca*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly) : nullptr;
  if (!form) {
    form = new TFricerca(&c.document, c.editor, window);
    if (tab == 0) SetStayOnTop(form, ReadOption("CercaTop") == "1");
  }
  form->OnDeleteObjects = [c](const std::vector<TKDXoggetto*>& objects) mutable {
    if (c.services) c.services->DeleteAlbumObjects(c, objects);
  };
  form->ShowTab(tab);
  // The search tab of a window that does not stay on top is not left behind a maximised main window.
  if (tab == 0 && window && !form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
      (window->isMaximized() || window->isMinimized()))
    window->showNormal();
}

}  // namespace

void InstallSearchPackage(DialogServices& services) {
  services.SetLinkExplorer(ShowLinkExplorer);
  services.SetPageIndexChooser(ChoosePageIndex);
  services.SetSearchWindow(ShowSearchWindow);
  services.SetKeywordsWindow(ShowKeywordsWindow);
}

}  // namespace vellum
