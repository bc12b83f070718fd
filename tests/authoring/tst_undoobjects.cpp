// Undo gives back a page's objects as they were: a placed picture whose clickable area leads to a web
// address and words that link to it, deleted by each route a user takes, come back with the same links
// when undone by each undo route, also after the page was handed to the document in between (an export,
// the album) while editing went on; and what a picture's areas held when the text around it was deleted
// is what comes back. The e-book saved and read back holds what it held before.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "dialogs/album/AlbumPackage.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/UndoRoutes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/lists/TUndoBox.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

using namespace vellum;

namespace {

constexpr int kPicturePage = 2;  // "Pictures and tables" of the e-book with an object of every kind

// The e-book with an object of every kind, whose picture page also holds words linked to the web address
// its picture's area leads to.
bool WriteLinkedPictureBook(const std::string& path) {
  if (!crawl::WriteEveryKindBook(path)) return false;
  TKDXset doc;
  if (!doc.LoadFromFile(path)) return false;
  TKDXoggetto* page = doc.GetObject(testoHtml, kPicturePage);
  const TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
  if (!page || !placed) return false;
  const std::vector<AreaEntry> areas = ReadAreaTable(placed->Record());
  const TKDXoggetto* web = areas.size() == 1 ? doc.ObjectByNumber(areas[0].zone.link) : nullptr;
  if (!web || web->Kind() != internetLink) return false;
  std::string text = kdxtest::FirstContent(page);
  text.insert(text.find('\0'), "<Z S0 >See " + kdxtest::ObjectMarker(web) + "the web site<%> too.");
  page->SetFirstStreamText(text);
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

// What an object a page names is, by what it leads to: a link by its address, a placed picture by the
// objects its areas lead to.
std::string Described(const TKDXset& doc, ObjectNumber n) {
  const TKDXoggetto* o = doc.ObjectByNumber(n);
  if (!o || o->IsDeleted()) return "[nothing]";
  if (o->Kind() == immagineNew) {
    std::string out = "[picture";
    for (const AreaEntry& e : ReadAreaTable(o->Record())) {
      const TKDXoggetto* to = doc.ObjectByNumber(e.zone.link);
      out += " area to " + (to ? std::to_string(to->Kind()) + ":" + to->GetName() : std::string("nothing"));
    }
    return out + "]";
  }
  return "[" + std::to_string(o->Kind()) + ":" + o->GetName() + "]";
}

// The picture page of a saved e-book, its markers given as what they name.
std::string PicturePage(const std::string& file) {
  TKDXset doc;
  if (!doc.LoadFromFile(file)) return "<does not load>";
  const std::string text = kdxtest::FirstContent(doc.GetObject(testoHtml, kPicturePage));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "<$") == 0 && i + 11 <= text.size() && text[i + 10] == '>') {
      out += Described(doc, static_cast<ObjectNumber>(std::stoul(text.substr(i + 2, 8), nullptr, 16)));
      i += 10;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::unique_ptr<TMainForm> OpenPicturePage(const std::string& book) {
  auto w = OpenWindowOnFile(book);
  if (!w) return nullptr;
  w->resize(1000, 800);
  w->Editor()->SetMainPageNumber(kPicturePage);
  QCoreApplication::processEvents();
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
  return w;
}

TMyyImage* PictureOf(const TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  return box ? box->findChild<TMyyImage*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Shows the picture, then selects it and its first area by clicks on them as a hand does; the area
// selected, or null. onArea is where the area was clicked (window coordinates).
TMyyZona* SelectFirstAreaByHand(TMainForm& w, TMyyImage& picture, QPoint& onArea) {
  FirstBox(w)->Page()->ensureWidgetVisible(&picture, 40, 40);
  QCoreApplication::processEvents();
  if (picture.Areas().empty()) return nullptr;
  TMyyZona* zone = picture.Areas().front();
  const QPoint onPicture = hand::InWindow(&picture, QPoint(4, picture.height() - 4));
  onArea = hand::InWindow(zone, QPoint(zone->width() / 2, zone->height() / 2));
  for (const QPoint at : {onPicture, onArea}) {
    hand::MoveTo(&w, at);
    hand::Press(&w, at);
    hand::Release(&w, at);
    QCoreApplication::processEvents();
  }
  return zone->IsSelected() ? zone : nullptr;
}

// Clicks into the page's text where no object is, as a hand does.
void ClickIntoText(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  const QPoint at = hand::InWindow(box, crawl::FreeTextPoint(box));
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  QCoreApplication::processEvents();
}

}  // namespace

class TstUndoObjects : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() { StartAuthoringHome(home_); }

  // The page's text, its linked words and its picture are deleted; the page is handed to the document
  // while editing goes on (which reads the page again); undone, the words and the picture's area lead to
  // the web address again, in the window and in the saved file.
  void undoAfterThePageWasStoredKeepsTheLinks_data() {
    QTest::addColumn<QString>("deletion");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("undo");
    struct Row {
      const char *deletion, *store, *undo;
    };
    const Row rows[] = {{"typed over", "Export Html", "Ctrl+Z"},     {"Delete key", "All pages", "Edit > Undo"},
                        {"Backspace", "Export Html", "undo list"},   {"Ctrl+X", "All pages", "Ctrl+Z"},
                        {"Edit > Cut", "Export Html", "Edit > Undo"}, {"typed over", "All pages", "undo list"},
                        {"Delete key", "none", "Ctrl+Z"}};
    for (const Row& r : rows) QTest::addRow("%s, %s, %s", r.deletion, r.store, r.undo) << QString(r.deletion) << QString(r.store) << QString(r.undo);
  }
  void undoAfterThePageWasStoredKeepsTheLinks() {
    QFETCH(QString, deletion);
    QFETCH(QString, store);
    QFETCH(QString, undo);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/linked.kdx";
    QVERIFY(WriteLinkedPictureBook(book));
    const std::string original = PicturePage(book);
    QVERIFY2(original.find("[picture area to 1:https://www.example.org/]") != std::string::npos, original.c_str());
    QVERIFY2(original.find("[1:https://www.example.org/]the web site") != std::string::npos, original.c_str());
    {
      auto w = OpenPicturePage(book);
      QVERIFY(w);
      InstallAlbumDialogs(w->Services());
      QVERIFY(PictureOf(*w));
      ClickIntoText(*w);
      TKDXbox* box = FirstBox(*w);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
      QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
      if (deletion == "typed over") QTest::keyClick(w->windowHandle(), Qt::Key_Q);
      else if (deletion == "Delete key") QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
      else if (deletion == "Backspace") QTest::keyClick(w->windowHandle(), Qt::Key_Backspace);
      else if (deletion == "Ctrl+X") QTest::keyClick(w->windowHandle(), Qt::Key_X, Qt::ControlModifier);
      else QVERIFY(ChooseMenuItem(*w, CommandId::EditCut));
      QCoreApplication::processEvents();
      QVERIFY2(!PictureOf(*w), "the picture went with the text");
      QVERIFY(w->Document().UndoHistory().CanUndo());

      if (store == "Export Html") {
        // The export hands the page to the document first; asked to save the e-book, the user says No.
        prompts.QueueAnswer(PromptAnswer::No);
        QVERIFY(ChooseMenuItem(*w, CommandId::ExportHtml));
        QCOMPARE(prompts.Texts(), std::vector<std::string>{"You must save the file locally first."});
      } else if (store == "All pages") {
        int albums = 0;
        SetModalAnswerer([&albums](QDialog& d) {
          ++albums;
          d.reject();
        });
        const bool chosen = ChooseMenuItem(*w, CommandId::AllPages);
        SetModalAnswerer({});
        QVERIFY(chosen);
        QCOMPARE(albums, 1);
      }
      QCoreApplication::processEvents();
      QVERIFY2(w->Document().UndoHistory().CanUndo(), "editing went on with the steps kept");

      QVERIFY(UndoAll(*w, undo));
      TMyyImage* picture = PictureOf(*w);
      QVERIFY2(picture, "the picture is back");
      QCOMPARE(int(picture->Areas().size()), 1);
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(w->State().saveSucceeded);
      QVERIFY(!w->State().modified);
    }
    QCOMPARE(QString::fromStdString(PicturePage(book)), QString::fromStdString(original));
  }

  // A clickable area deleted or moved, then the text holding its picture deleted: undoing the deletion
  // gives back the picture with its areas as they were just before it, not as the page was first shown
  // (the area stays deleted, or where it was moved to); saved and read back alike.
  void undoOfADeletionKeepsTheAreasAsTheyWere_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("deletion");
    QTest::addColumn<QString>("undo");
    QTest::newRow("area deleted, Delete key, Ctrl+Z") << "deleted" << "Delete key" << "Ctrl+Z";
    QTest::newRow("area deleted, typed over, undo list") << "deleted" << "typed over" << "undo list";
    QTest::newRow("area dragged, Ctrl+X, Edit > Undo") << "dragged" << "Ctrl+X" << "Edit > Undo";
  }
  void undoOfADeletionKeepsTheAreasAsTheyWere() {
    QFETCH(QString, area);
    QFETCH(QString, deletion);
    QFETCH(QString, undo);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/areas.kdx";
    QVERIFY(WriteLinkedPictureBook(book));
    std::vector<TZonaRecord> expected;
    {
      auto w = OpenPicturePage(book);
      QVERIFY(w);
      TMyyImage* picture = PictureOf(*w);
      QVERIFY(picture && picture->Areas().size() == 1);
      QPoint onArea;
      TMyyZona* zone = SelectFirstAreaByHand(*w, *picture, onArea);
      QVERIFY(zone);
      if (area == "deleted") {
        QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
        QCOMPARE(int(picture->Areas().size()), 0);
      } else {
        const QPoint was = zone->pos();
        hand::Drag(w.get(), onArea, onArea + QPoint(12, 9), 6);
        QCOMPARE(zone->pos(), was + QPoint(12, 9));
        expected.push_back(zone->GetAreaRecord());
      }
      QCoreApplication::processEvents();
      const size_t before = w->Document().UndoHistory().UndoSteps().size();
      QVERIFY(before > 0);

      ClickIntoText(*w);
      QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
      if (deletion == "typed over") QTest::keyClick(w->windowHandle(), Qt::Key_Q);
      else if (deletion == "Delete key") QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
      else QTest::keyClick(w->windowHandle(), Qt::Key_X, Qt::ControlModifier);
      QCoreApplication::processEvents();
      QVERIFY2(!PictureOf(*w), "the picture went with the text");

      // Only the deletion's steps are taken back.
      const size_t steps = w->Document().UndoHistory().UndoSteps().size() - before;
      QVERIFY(before > 0);  // the list then holds more steps than are taken back
      QVERIFY(UndoSteps(*w, undo, steps));
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), before);
      picture = PictureOf(*w);
      QVERIFY2(picture, "the picture is back");
      QCOMPARE(int(picture->Areas().size()), int(expected.size()));
      for (size_t i = 0; i < expected.size(); ++i) QCOMPARE(picture->Areas()[i]->GetAreaRecord().left, expected[i].left);
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(w->State().saveSucceeded);
    }
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    const std::vector<AreaEntry> stored = ReadAreaTable(back.GetObject(immagineNew, 0)->Record());
    QCOMPARE(int(stored.size()), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(stored[i].zone.left, expected[i].left);
      QCOMPARE(stored[i].zone.top, expected[i].top);
    }
  }

  // The text holding a picture whose area was just deleted, copied and pasted: the pasted picture has no
  // area either (the copy takes the picture as shown, as undoing a deletion does).
  void copiedPictureHasTheAreasAsShown_data() {
    QTest::addColumn<QString>("copy");
    QTest::newRow("Ctrl+C") << "Ctrl+C";
    QTest::newRow("Edit > Copy") << "Edit > Copy";
  }
  void copiedPictureHasTheAreasAsShown() {
    QFETCH(QString, copy);
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/copied.kdx";
    QVERIFY(WriteLinkedPictureBook(book));
    auto w = OpenPicturePage(book);
    QVERIFY(w);
    TMyyImage* picture = PictureOf(*w);
    QVERIFY(picture && picture->Areas().size() == 1);
    QPoint onArea;
    QVERIFY(SelectFirstAreaByHand(*w, *picture, onArea));
    QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
    QCOMPARE(int(picture->Areas().size()), 0);
    ClickIntoText(*w);
    QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    if (copy == "Ctrl+C") QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    else QVERIFY(ChooseMenuItem(*w, CommandId::EditCopy));
    QTest::keyClick(w->windowHandle(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QList<TMyyImage*> pictures = FirstBox(*w)->findChildren<TMyyImage*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(pictures.size(), 2);
    for (TMyyImage* p : pictures) QCOMPARE(int(p->Areas().size()), 0);
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QVERIFY(w->State().saveSucceeded);
    w.reset();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    const std::string text = kdxtest::FirstContent(back.GetObject(testoHtml, kPicturePage));
    int placed = 0;
    for (int i = 0; i < back.ObjectCount(immagineNew); ++i)
      if (const TKDXoggetto* o = back.GetObject(immagineNew, i); o && !o->IsDeleted() && text.find(kdxtest::ObjectMarker(o)) != std::string::npos) {
        ++placed;
        QCOMPARE(int(ReadAreaTable(o->Record()).size()), 0);
      }
    QCOMPARE(placed, 2);
  }
};

QTEST_MAIN(TstUndoObjects)
#include "tst_undoobjects.moc"
