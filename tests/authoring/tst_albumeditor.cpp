// The album (F12) beside the page being edited, on the sample e-book: opening it keeps the editor's undo
// steps, a page renamed in its list keeps the new name when the e-book is saved, its lists are in the
// order of their titles with the selected page previewed, and the sample's picture names its file.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "support/AlbumRoutes.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// The box's whole text, paragraphs one after the other.
std::string TextOf(const TKDXbox& box) {
  std::string s;
  for (int32_t p = 0; p < box.Count(); ++p) s += box.Paragraph(p)->Text();
  return s;
}

// The item of the album's list with that title.
QTreeWidgetItem* ItemTitled(TFalbum& album, const QString& title) {
  for (int i = 0; i < album.List().topLevelItemCount(); ++i)
    if (album.List().topLevelItem(i)->text(0) == title) return album.List().topLevelItem(i);
  return nullptr;
}

// Clicks the dialog's button of that caption; false when it has none.
bool Press(QDialog& d, const QString& caption) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == caption) {
      b->click();
      return true;
    }
  return false;
}

}  // namespace

class TstAlbumEditor : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  // A window on a fresh copy of the sample, with the album installed.
  std::unique_ptr<TMainForm> FreshWindow(const std::string& name) {
    const std::string book = home_.path().toStdString() + "/" + name;
    if (!WriteSampleEbook(book)) return nullptr;
    auto w = OpenWindowOnFile(book);
    if (w) InstallAlbumDialogs(w->Services());
    return w;
  }

  // Such a window in edit mode, the caret after "zq" typed at the start of the cover's first paragraph
  // with text.
  std::unique_ptr<TMainForm> EditedWindow(const std::string& name) {
    auto w = FreshWindow(name);
    if (!w) return nullptr;
    TKDXbox* box = FirstBox(*w);
    if (!box) return nullptr;
    box->setFocus();
    w->Editor()->SetActiveControl(box);
    box->SelectRange({0, 0}, {0, 0});
    QTest::keyClicks(box, "zq");
    w->RefreshCommandState();
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer({}); }

  // F12 on a page with edits stores them for the album and keeps the steps that take them back.
  void albumKeepsTheUndoSteps() {
    ScriptedPrompts prompts;
    auto w = EditedWindow("undo.kdx");
    QVERIFY(w);
    const std::string typed = TextOf(*FirstBox(*w));
    QVERIFY(typed.find("zq") != std::string::npos);
    QVERIFY(w->Action(CommandId::EditUndo)->isEnabled());
    int albums = 0;
    SetModalAnswerer([&](QDialog& d) {
      QVERIFY(dynamic_cast<TFalbum*>(&d));
      ++albums;
      d.done(2);
    });
    w->Action(CommandId::Album)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(albums, 1);
    // The album saw the page as typed.
    QVERIFY(kdxtest::FirstContent(w->Document().GetObject(testoHtml, w->Editor()->MainPageNumber())).find("zq") != std::string::npos);
    w->RefreshCommandState();
    QVERIFY(w->Action(CommandId::EditUndo)->isEnabled());
    w->Action(CommandId::EditUndo)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(TextOf(*FirstBox(*w)).find("zq"), std::string::npos);
    w->State().modified = false;
  }

  // Delete in the album with Cancel in the deletion dialog: nothing is deleted and the e-book is not
  // marked modified; with OK it is.
  void cancelledDeletionLeavesTheEbookUnmodified() {
    ScriptedPrompts prompts;
    auto w = FreshWindow("delete.kdx");
    QVERIFY(w);
    QVERIFY(!WindowModified(w->Context()));
    for (const bool ok : {false, true}) {
      QStringList met;
      TKDXoggetto* picture = nullptr;
      SetModalAnswerer([&](QDialog& d) {
        met << (dynamic_cast<TFalbum*>(&d) ? "album" : dynamic_cast<TFcancella*>(&d) ? "deletion" : "other");
        if (auto* album = dynamic_cast<TFalbum*>(&d)) {
          album->SetTab(TFalbum::Images);
          QTreeWidgetItem* item = ItemTitled(*album, "Book");
          QVERIFY(item);
          album->List().setCurrentItem(item);
          picture = album->List().SelectedObject();
          auto* del = album->findChild<QPushButton*>("Bcanc");
          QVERIFY(del && del->isVisibleTo(album));
          del->click();
          d.done(2);
          return;
        }
        QVERIFY(Press(d, ok ? "&Ok" : "&Cancel"));
      });
      w->Action(CommandId::Album)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(met, (QStringList{"album", "deletion"}));
      QVERIFY(picture);
      QCOMPARE(picture->IsDeleted(), ok);
      QCOMPARE(WindowModified(w->Context()), ok);
    }
    w->State().modified = false;
  }

  // Hypertext > Delete pages...: once a page is deleted the status bar counts the pages left.
  void statusBarCountsThePagesLeft() {
    ScriptedPrompts prompts;
    auto w = FreshWindow("count.kdx");
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    box->setFocus();
    w->Editor()->SetActiveControl(box);
    w->RefreshCommandState();
    auto* panel = w->findChild<QLabel*>("StatusPanel3");
    QVERIFY(panel);
    auto count = [&] {
      const QRegularExpressionMatch m = QRegularExpression("@\\d+/(\\d+)").match(panel->text());
      return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int before = count();
    QVERIFY2(before > 1, qPrintable(panel->text()));
    DeleteAPageByMenu(*w);
    w->RefreshCommandState();
    QCOMPARE(count(), before - 1);
    w->State().modified = false;
  }

  // The page being edited renamed in the album's list: the editor lets go of its copy around the rename,
  // so saving writes the new name with the page's edits. The pages are listed by title; the sample's
  // picture lists its file's name.
  void pageRenamedInTheAlbumKeepsItsName() {
    ScriptedPrompts prompts;
    auto w = EditedWindow("rename.kdx");
    QVERIFY(w);
    const int32_t page = w->Editor()->MainPageNumber();
    const std::string oldName = w->Document().GetObject(testoHtml, page)->GetName();
    QStringList titles;
    QString bookFile;
    SetModalAnswerer([&](QDialog& d) {
      auto* album = dynamic_cast<TFalbum*>(&d);
      QVERIFY(album);
      album->SetTab(TFalbum::Images);
      QTreeWidgetItem* book = ItemTitled(*album, "Book");
      QVERIFY(book);
      bookFile = book->text(2);
      album->SetTab(TFalbum::Pages);
      for (int i = 0; i < album->List().topLevelItemCount(); ++i) titles << album->List().topLevelItem(i)->text(0);
      QTreeWidgetItem* item = ItemTitled(*album, QString::fromStdString(oldName));
      QVERIFY(item);
      album->List().setCurrentItem(item);
      // The selected page shows in the preview while "preview" is on.
      QCOMPARE(album->PreviewedPage(), page);
      auto* preview = album->findChild<QCheckBox*>("cbpreview");
      QVERIFY(preview && preview->isVisibleTo(album));
      preview->setChecked(false);
      QCOMPARE(album->PreviewedPage(), -1);
      preview->setChecked(true);
      QCOMPARE(album->PreviewedPage(), page);
      item->setText(0, "Front cover");  // what the list's in-place editor hands over
      d.done(1);
    });
    w->Action(CommandId::Album)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(bookFile, QString("book.png"));
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    QVERIFY(titles.size() >= 3);
    QCOMPARE(titles, sorted);
    QCOMPARE(w->Editor()->MainPageNumber(), page);
    QVERIFY(TextOf(*FirstBox(*w)).find("zq") != std::string::npos);

    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(w->Document().KDXFileName()));
    QCOMPARE(back.GetObject(testoHtml, page)->GetName(), std::string("Front cover"));
    QVERIFY(kdxtest::FirstContent(back.GetObject(testoHtml, page)).find("zq") != std::string::npos);
  }
};

QTEST_MAIN(TstAlbumEditor)
#include "tst_albumeditor.moc"
