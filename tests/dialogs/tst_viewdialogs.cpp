// The Tools menu's view commands: the windows dialog listing the program's other windows (show, close,
// close all), the toolbars dialog setting the tool bars' visibility modes, the skin switch, and the
// whole-e-book spell check (Ctrl+F7).
#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "dialogs/viewer/TFFinestre.h"
#include "dialogs/viewer/TFtoolbar.h"
#include "dialogs/viewer/ViewDialogs.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/spelling/TOvSpellerDialog.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

// A window of the program that may refuse to close.
class OtherWindow : public QWidget {
 public:
  explicit OtherWindow(const QString& title, bool refuses = false) : refuses_(refuses) {
    setWindowTitle(title);
    resize(200, 100);
    show();
  }
  void closeEvent(QCloseEvent* e) override {
    if (refuses_) e->ignore();
    else QWidget::closeEvent(e);
  }

 private:
  bool refuses_;
};

// Plays the user on the next dialog of type D.
template <typename D>
struct User {
  std::function<void(D&)> act;
  int met = 0;
  int result = -1;
  ModalAnswerer previous;
  User() {
    previous = SetModalAnswerer([this](QDialog& dialog) {
      auto* d = qobject_cast<D*>(&dialog);
      QVERIFY2(d, "another dialog was opened");
      ++met;
      if (act) act(*d);
      result = dialog.result();
    });
  }
  ~User() { SetModalAnswerer(previous); }
};

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

}  // namespace

class TstViewDialogs : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  std::unique_ptr<TMainForm> Window(const std::string& book) {
    auto w = std::make_unique<TMainForm>(ParseCommandLine({book}));
    InstallViewDialogs(w->Services());
    w->show();
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // Alt+0 lists the other windows; Close closes the chosen one, Show brings a minimised one back, and
  // Close all closes the rest and ends the dialog.
  void windowsListedShownAndClosed() {
    auto w = Window(book_);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    {
      User<TFFinestre> alone;
      alone.act = [](TFFinestre& d) { QCOMPARE(d.ListBox1->count(), 0); };
      QTest::keyClick(w.get(), Qt::Key_0, Qt::AltModifier);
      QCOMPARE(alone.met, 1);
    }
    OtherWindow a("Viewer A"), b("Viewer B"), c("Link explorer");
    b.setWindowState(Qt::WindowMinimized);
    User<TFFinestre> user;
    user.act = [&](TFFinestre& d) {
      QStringList lines = Lines(d.ListBox1);
      lines.sort();
      QCOMPARE(lines, (QStringList{"Link explorer", "Viewer A", "Viewer B"}));
      d.ListBox1->setCurrentRow(Lines(d.ListBox1).indexOf("Viewer A"));
      d.Bchiudi->click();
      QVERIFY(!a.isVisible());
      QCOMPARE(d.ListBox1->count(), 2);
      d.ListBox1->setCurrentRow(Lines(d.ListBox1).indexOf("Viewer B"));
      d.BMostra->click();
      QVERIFY(!b.isMinimized());
      d.BchiudiTutto->click();
    };
    w->Action(CommandId::WindowsDialog)->trigger();
    QCOMPARE(user.met, 1);
    QCOMPARE(user.result, int(QDialog::Accepted));
    QVERIFY(!b.isVisible() && !c.isVisible());
  }

  // Close all stops at a window that refuses to close: its line goes, the dialog stays open and the
  // windows after it stay too.
  void closeAllStopsAtARefusal() {
    auto w = Window(book_);
    OtherWindow stubborn("Presentation", true);
    TFFinestre d;
    OtherWindow after("Viewer C");
    d.SetWindows({&stubborn, &after, &d});
    QCOMPARE(Lines(d.ListBox1), (QStringList{"Presentation", "Viewer C"}));
    d.BchiudiTutto->click();
    QCOMPARE(Lines(d.ListBox1), QStringList{"Viewer C"});
    QVERIFY(d.result() != QDialog::Accepted);
    QVERIFY(stubborn.isVisible() && after.isVisible());
  }

  // The toolbars dialog lists every tool bar of the main window; a mode chosen applies at once: hidden
  // stays hidden while editing, shown stays shown (greyed when the window has no use for it), automatic
  // follows the window again.
  void toolbarModes() {
    auto w = Window(book_);
    QVERIFY(w->State().editMode);
    TOvToolBar97* format = w->Toolbar(ToolbarId::Format);
    TOvToolBar97* table = w->Toolbar(ToolbarId::Table);
    QVERIFY(format->isVisible());
    QVERIFY(!table->isVisible());
    User<TFtoolbar> user;
    user.act = [&](TFtoolbar& d) {
      QCOMPARE(d.ListaTool->count(), 9);
      for (int b = 0; b < 9; ++b) QVERIFY(Lines(d.ListaTool).contains(ToolbarTitle(ToolbarId(b))));
      const int formatRow = Lines(d.ListaTool).indexOf(format->windowTitle());
      QCOMPARE(d.ToolbarAt(formatRow), format);
      d.ListaTool->setCurrentRow(formatRow);
      QCOMPARE(d.RGsel->checkedId(), int(vmAuto));
      d.RGsel->button(vmEverInvisible)->click();
      QVERIFY(!format->isVisible());
      d.ListaTool->setCurrentRow(Lines(d.ListaTool).indexOf(table->windowTitle()));
      d.RGsel->button(vmEverVisible)->click();
      QVERIFY(table->isVisible());
      // Shown first from here, the bar comes with its buttons.
      QVERIFY(table->widgetForAction(w->Action(CommandId::TableProperties)));
      QVERIFY(table->widgetForAction(w->Action(CommandId::AddRowsColumns)));
      d.BOk->click();
    };
    w->Action(CommandId::ToolbarsDialog)->trigger();
    QCOMPARE(user.met, 1);
    w->RefreshCommandState();  // the window shows the format bar while editing, but it stays hidden
    QVERIFY(!format->isVisible());
    QVERIFY(table->isVisible());
    QVERIFY(!table->isEnabled());
    User<TFtoolbar> global;
    global.act = [&](TFtoolbar& d) {
      QCOMPARE(d.RGglob->checkedId(), int(vmAuto));
      d.BapplicaGlob->click();
      d.BAnnulla->click();  // changes made stay
    };
    w->Action(CommandId::ToolbarsDialog)->trigger();
    w->RefreshCommandState();
    QVERIFY(format->isVisible());
    QVERIFY(!table->isVisible());
    QCOMPARE(table->VisibleMode(), vmAuto);
  }

  // The skin switch flips its check mark and keeps it in the option "skin".
  void skinSwitch() {
    auto w = Window(book_);
    QAction* skin = w->Action(CommandId::Skin);
    QVERIFY(skin->isChecked());
    skin->trigger();
    QVERIFY(!skin->isChecked());
    QCOMPARE(ReadOption("skin"), std::string("0"));
    skin->trigger();
    QCOMPARE(ReadOption("skin"), std::string("1"));
  }

  // Ctrl+F7 checks every page of the e-book in turn, then shows the page it showed before.
  void wholeEbookSpellCheck() {
    if (FindDictionary(1033).aff.empty()) QSKIP("no English dictionary installed");
    QTemporaryDir dir;
    const std::string book = dir.filePath("typos.kdx").toStdString();
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book_));
      doc.Header().SetI16(1744, 1033);
      for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
        doc.GetObject(testoHtml, i)->SetFirstStreamText("<Z S0 >Page zqxw" + std::string(1, char('a' + i)) + std::string(1, '\0'));
      QVERIFY(doc.SaveToFile(book));
    }
    auto w = Window(book);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    TOvSpellChecker& checker = w->SpellChecker();
    QTRY_VERIFY_WITH_TIMEOUT(checker.Loaded(), 30000);
    const int shown = w->Editor()->MainPageNumber();
    std::vector<std::pair<int, std::string>> met;
    checker.SetDialogRunner([&](TOvSpellerDialog& d) {
      while (d.Running()) {
        met.emplace_back(w->Editor()->MainPageNumber(), checker.ErrorWord());
        QVERIFY(checker.WholeDocument());
        d.SkipButton->click();
      }
    });
    QTest::keyClick(w.get(), Qt::Key_F7, Qt::ControlModifier);
    checker.SetDialogRunner(nullptr);
    const int pages = w->Document().ObjectCount(testoHtml);
    QCOMPARE(int(met.size()), pages);
    for (int i = 0; i < pages; ++i) QCOMPARE(met[size_t(i)], std::make_pair(i, "zqxw" + std::string(1, char('a' + i))));
    QCOMPARE(w->Editor()->MainPageNumber(), shown);
  }
};

QTEST_MAIN(TstViewDialogs)
#include "tst_viewdialogs.moc"
