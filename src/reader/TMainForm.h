// The reading program's main window: one document read-only, menus and tool bars as the reader sees them,
// the window lock that a document asks for, recent files and links handed over by other programs.
#pragma once
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

#include "reader/ReaderWindowState.h"
#include "reader/StartRequest.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace vellum {
class TKDXset;
}

namespace vellum::reader {

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  TMainForm(const StartRequest& request, const std::string& programFolder, QWidget* parent = nullptr);
  ~TMainForm() override;

  void OpenEbook(const std::string& file);
  void ShowBlankEbook();
  void SetEbookCaption(const std::string& file);
  // A link handed over by another program: shown at the first show or by Timer1.
  void NeedHelpShowLink(const QString& link);
  void Resize1Click();
  void Resetpasswords1Click();
  void EditorDropFile(const QStringList& files);

  TKDXset& Document() { return *mainKDXset_; }
  int LockLevelValue() const { return lockLevel_; }
  const RecentFiles& Recent() const { return recent_; }
  const std::string& CurrentFile() const { return currentFile_; }
  // The host of the frame-set viewer (empty until the viewer is placed in it).
  QWidget* EditorHost() const { return editorHost_; }
  // Runs the pending action of Timer1 now (tests call it instead of waiting).
  void Timer1Timer();
  int PendingTimerTag() const { return timerTag_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  void FileOpen();
  void UpdateRecentFiles(const std::string& file);
  void RemoveRecentFile(const std::string& file);
  void RebuildRecentMenu();
  void ShowPendingLink();
  void About();

  std::unique_ptr<TKDXset> mainKDXset_;
  StartRequest request_;
  std::string programFolder_;
  std::string currentFile_, captionFile_;
  RecentFiles recent_;
  std::string pendingLink_;
  bool linkPending_ = false, windowShown_ = false;
  int lockLevel_ = 0;
  int timerTag_ = 0;
  bool resizeChecked_ = false;
  QTimer timer1_;
  QWidget* editorHost_;
  QMenu *fileMenu_, *recentPopup_ = nullptr;
  QAction* nrecent_;
  std::vector<QAction*> recentActions_;
  std::vector<QAction*> resizeActions_;
  QToolBar *toolbarFile_, *toolbarHistory_;
  QComboBox* historyCombo_;
  QLabel* statusText_;
};

}  // namespace vellum::reader
