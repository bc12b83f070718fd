// Pages deleted through Hypertext > Delete pages... (a page together with an album picture through the
// window's deletion service, as the search window's delete hands both over), then taken back by each
// route a user has to Undo: each page comes back with what its text holds (placed pictures, tables with tables in
// their cells, special links, form fields), shown as before, and the e-book saved afterwards is the
// file as it was before the deletion, byte for byte. Several deletions of one album session (pages,
// pictures and pages in either order) each stay undoable.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/MainWindowProbes.h"
#include "support/UndoRoutes.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"

using namespace vellum;

namespace {

// The pages of the book the deletions take, and the album picture only one of them shows.
struct Book {
  int32_t picturePage = -1, tablesPage = -1, linkPage = -1, formPage = -1;
  ObjectNumber photo = -1;
};

TKDXoggetto* AddPage(TKDXset& doc, const std::string& name, const std::string& text) {
  TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
  page->SetName(name);
  page->SetFirstStreamText(text + std::string(1, '\0'));
  return page;
}

TKDXoggetto* AddTable(TKDXset& doc, int rows, int cols) {
  TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = t->Record();
  r.SetU8(93, uint8_t(rows));
  r.SetU8(94, uint8_t(cols));
  for (int c = 0; c < cols; ++c) {
    r.SetU8(5 + c, 0);
    r.SetI16(97 + 2 * c, 50);
  }
  r.SetU8(55, 1);
  r.SetU8(89, 90);
  r.SetU8(92, 1);
  return t;
}

std::string P(const std::string& text) { return "<Z S0 >" + text; }
std::string Cell(const std::string& text) { return P(text) + "<T>"; }
std::string Link(const TKDXoggetto* o, const std::string& text) { return kdxtest::ObjectMarker(o) + text + "<%>"; }

// The sample e-book and four pages of its own: one holding a placed picture of an album picture no other
// page shows (at a size the author gave it), one a table with a table in a cell, one a special link that
// opens the cover in a window, one a form with a field and a button.
bool WriteBook(const std::string& path, Book& b) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  const TKDXoggetto* sample = doc.GetObject(immagine, 0);
  if (!sample) return false;
  TKDXoggetto* photo = kdxtest::AddObject(doc, immagine);
  photo->SetName("Photo");
  photo->SetFileName("photo.png");
  photo->SetFirstStreamText(kdxtest::FirstContent(sample));
  TKDXoggetto* placed = kdxtest::AddObject(doc, immagineNew);
  placed->Record().SetI32(0, photo->Index());
  placed->Record().SetI16(15, 160);
  placed->Record().SetI16(17, 110);
  placed->Record().SetI16(19, 80);
  placed->Record().SetI16(21, 55);
  b.photo = photo->Number();
  b.picturePage = AddPage(doc, "Picture page", P("A photo: " + kdxtest::ObjectMarker(placed) + " here"))->Index();

  TKDXoggetto* outer = AddTable(doc, 1, 2);
  TKDXoggetto* inner = AddTable(doc, 1, 1);
  b.tablesPage = AddPage(doc, "Tables page",
                         P("Facts:") + P(kdxtest::ObjectMarker(outer)) + Cell("Left") + P(kdxtest::ObjectMarker(inner)) +
                             Cell("Deep") + "<T>" + P("After the table"))
                     ->Index();

  TKDXoggetto* special = kdxtest::AddObject(doc, speclink);
  special->SetStatus(1);
  special->Record().SetI32(13, doc.GetObject(testoHtml, 0)->Number());
  special->Record().SetI32(9, -1);
  special->Record().SetU8(18, 2);
  special->Record().SetStr(19, 19, "win");
  b.linkPage = AddPage(doc, "Link page", P("Open " + Link(special, "the cover in a window") + " now"))->Index();

  TKDXoggetto* form = kdxtest::AddObject(doc, inizioForm);
  TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
  field->SetStatus(1);
  field->Record().SetStr(formrec::Name, 79, "name");
  field->Record().SetU8(formrec::Size, 10);
  TKDXoggetto* button = kdxtest::AddObject(doc, bottoneCGI);
  button->SetStatus(1);
  b.formPage = AddPage(doc, "Form page", P("Name: " + kdxtest::ObjectMarker(form) + kdxtest::ObjectMarker(field) +
                                           kdxtest::ObjectMarker(button)))
                   ->Index();
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

QByteArray FileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether after is the file before saved once more: the same bytes but for the header's count of saves,
// one higher.
bool OneSaveLater(QByteArray before, const QByteArray& after) {
  constexpr int kSaves = 1632;  // where the header keeps its count of saves (a 32-bit number)
  if (before.size() != after.size() || before.size() < kSaves + 4) return false;
  int32_t was = 0, now = 0;
  std::memcpy(&was, before.constData() + kSaves, 4);
  std::memcpy(&now, after.constData() + kSaves, 4);
  if (now != was + 1) return false;
  std::memcpy(before.data() + kSaves, &now, 4);
  return before == after;
}

// What the editor shows of a page: its text and the kinds of the object views standing in it (in the
// cells of its tables too), in order.
std::string PageAsShown(TMainForm& w, int32_t page) {
  w.Editor()->SetMainPageNumber(page);
  QCoreApplication::processEvents();
  TKDXbox* box = FirstBox(w);
  if (!box || w.Editor()->MainPageNumber() != page) return "(not shown)";
  std::string out;
  for (const auto& p : box->Paragraphs()) out += p->Text() + "|";
  for (TMyyVisual* v : box->findChildren<TMyyVisual*>())
    if (v->Model() && v->isVisibleTo(&w) && v->width() > 0) out += " " + std::to_string(v->Model()->Kind());
  return out;
}

// Deletes the pages through Hypertext > Delete pages...: the album opens on its pages, they are chosen,
// "Delete" and the confirmation's Ok.
void DeleteByAlbum(TMainForm& w, const std::vector<int32_t>& pages) {
  int confirmed = 0;
  SetModalAnswerer([&](QDialog& d) {
    if (auto* album = dynamic_cast<TFalbum*>(&d)) {
      QCOMPARE(album->CurrentTab(), int(TFalbum::Pages));
      TKDXListView& list = album->List();
      list.clearSelection();
      for (int i = 0; i < list.topLevelItemCount(); ++i) {
        TKDXoggetto* o = list.ItemObject(list.topLevelItem(i));
        if (o && std::find(pages.begin(), pages.end(), o->Index()) != pages.end()) list.topLevelItem(i)->setSelected(true);
      }
      album->findChild<QPushButton*>("Bcanc")->click();
      d.done(2);
    } else if (dynamic_cast<TFcancella*>(&d)) {
      ++confirmed;
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();
    } else {
      d.reject();
    }
  });
  w.RefreshCommandState();
  w.Action(CommandId::DeletePages)->trigger();
  QCoreApplication::processEvents();
  SetModalAnswerer({});
  QCOMPARE(confirmed, 1);
}

// Deletes a page and an album picture in one deletion, as the search window's delete hands both to the
// window's deletion service, confirmed with Ok.
void DeleteTogether(TMainForm& w, int32_t page, ObjectNumber picture) {
  int confirmed = 0;
  SetModalAnswerer([&](QDialog& d) {
    if (dynamic_cast<TFcancella*>(&d)) {
      ++confirmed;
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();
    } else {
      d.reject();
    }
  });
  CommandContext c = w.Context();
  QCOMPARE(w.Services().DeleteAlbumObjects(c, {w.Document().GetObject(testoHtml, page), w.Document().ObjectByNumber(picture)}), 1);
  QCoreApplication::processEvents();
  SetModalAnswerer({});
  QCOMPARE(confirmed, 1);
}

// One album session that deletes each of the objects in turn, each with "Delete" and the confirmation's
// Ok, then closes: opened by Hypertext > Delete pages... or by F12.
void DeleteInOneSession(TMainForm& w, bool byMenu, const std::vector<ObjectNumber>& objects) {
  int confirmed = 0;
  SetModalAnswerer([&](QDialog& d) {
    if (auto* album = dynamic_cast<TFalbum*>(&d)) {
      for (ObjectNumber n : objects) {
        album->SetTab(KindOfNumber(n) == testoHtml ? TFalbum::Pages : TFalbum::Images);
        QCoreApplication::processEvents();
        TKDXListView& list = album->List();
        list.clearSelection();
        bool found = false;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
          TKDXoggetto* o = list.ItemObject(list.topLevelItem(i));
          if (o && o->Number() == n) {
            list.setCurrentItem(list.topLevelItem(i));
            found = true;
          }
        }
        QVERIFY(found);
        album->findChild<QPushButton*>("Bcanc")->click();
        QCoreApplication::processEvents();
      }
      d.done(2);
    } else if (dynamic_cast<TFcancella*>(&d)) {
      ++confirmed;
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();
    } else {
      d.reject();
    }
  });
  w.RefreshCommandState();
  w.Action(byMenu ? CommandId::DeletePages : CommandId::Album)->trigger();
  QCoreApplication::processEvents();
  SetModalAnswerer({});
  QCOMPARE(confirmed, int(objects.size()));
}

}  // namespace

class TstPageDeletionUndo : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  void deletedPagesComeBackWhole_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("route");
    for (const char* what : {"picture page", "tables page", "special link page", "form page", "several pages",
                             "page and its album picture"})
      for (const char* route : {"Ctrl+Z", "Edit > Undo", "undo list"})
        QTest::addRow("%s, %s", what, route) << QString(what) << QString(route);
  }
  void deletedPagesComeBackWhole() {
    QFETCH(QString, what);
    QFETCH(QString, route);
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/deleted.kdx";
    Book b;
    QVERIFY(WriteBook(file, b));
    std::vector<int32_t> pages;
    ObjectNumber picture = -1;
    if (what == "picture page") pages = {b.picturePage};
    else if (what == "tables page") pages = {b.tablesPage};
    else if (what == "special link page") pages = {b.linkPage};
    else if (what == "form page") pages = {b.formPage};
    else if (what == "several pages") pages = {b.picturePage, b.tablesPage, b.linkPage, b.formPage};
    else {
      pages = {b.picturePage};
      picture = b.photo;
    }
    {
      auto w = OpenWindowOnFile(file);
      QVERIFY(w);
      w->resize(1000, 800);
      InstallAlbumDialogs(w->Services());
      QCoreApplication::processEvents();
      // Each page as the editor shows it; showing a picture the first time notes its natural size in the
      // album, so the e-book is saved once after that and the file then is what the deletion starts from.
      std::vector<std::string> shown;
      for (int32_t page : pages) shown.push_back(PageAsShown(*w, page));
      w->Editor()->SetMainPageNumber(0);
      QCoreApplication::processEvents();
      w->State().modified = true;
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
      const QByteArray before = FileBytes(file);
      QVERIFY(!before.isEmpty());

      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      if (picture >= 0) DeleteTogether(*w, pages.front(), picture);
      else DeleteByAlbum(*w, pages);
      if (QTest::currentTestFailed()) return;
      for (int32_t page : pages) QVERIFY(w->Document().GetObject(testoHtml, page)->IsDeleted());
      QVERIFY(picture < 0 || w->Document().ObjectByNumber(picture)->IsDeleted());
      QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 1);

      QVERIFY(UndoSteps(*w, route, 1));
      QCoreApplication::processEvents();
      for (size_t i = 0; i < pages.size(); ++i) {
        QVERIFY(!w->Document().GetObject(testoHtml, pages[i])->IsDeleted());
        QCOMPARE(PageAsShown(*w, pages[i]), shown[i]);
      }
      w->Editor()->SetMainPageNumber(0);
      QCoreApplication::processEvents();
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
      QVERIFY2(OneSaveLater(before, FileBytes(file)), "the saved e-book differs from the file before the deletion");
    }
  }
  // Several deletions in one album session: each stays undoable, the newest first, and undoing them all
  // gives back the file as it was.
  void deletionsOfOneSessionComeBack_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("route");
    for (const char* what : {"two pages by menu", "two pages by F12", "picture then page", "page then picture"})
      for (const char* route : {"Ctrl+Z", "Edit > Undo", "undo list"})
        QTest::addRow("%s, %s", what, route) << QString(what) << QString(route);
  }
  void deletionsOfOneSessionComeBack() {
    QFETCH(QString, what);
    QFETCH(QString, route);
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/session.kdx";
    Book b;
    QVERIFY(WriteBook(file, b));
    const ObjectNumber picturePage = MakeObjectNumber(testoHtml, b.picturePage);
    const ObjectNumber tablesPage = MakeObjectNumber(testoHtml, b.tablesPage);
    std::vector<ObjectNumber> objects;
    if (what.startsWith("two pages")) objects = {picturePage, tablesPage};
    else if (what == "picture then page") objects = {b.photo, tablesPage};
    else objects = {tablesPage, b.photo};
    auto w = OpenWindowOnFile(file);
    QVERIFY(w);
    w->resize(1000, 800);
    InstallAlbumDialogs(w->Services());
    QCoreApplication::processEvents();
    std::vector<std::string> shown;
    for (int32_t page : {b.picturePage, b.tablesPage}) shown.push_back(PageAsShown(*w, page));
    w->Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    w->State().modified = true;
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    const QByteArray before = FileBytes(file);
    QVERIFY(!before.isEmpty());

    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    DeleteInOneSession(*w, what != "two pages by F12" && what.startsWith("two pages"), objects);
    if (QTest::currentTestFailed()) return;
    for (ObjectNumber n : objects) QVERIFY(w->Document().ObjectByNumber(n)->IsDeleted());
    QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + objects.size());

    // The newest deletion comes back first, the older one still deleted.
    QVERIFY(UndoSteps(*w, route, 1));
    QCoreApplication::processEvents();
    QVERIFY(!w->Document().ObjectByNumber(objects.back())->IsDeleted());
    QVERIFY(w->Document().ObjectByNumber(objects.front())->IsDeleted());
    QVERIFY(UndoSteps(*w, route, 1));
    QCoreApplication::processEvents();
    for (ObjectNumber n : objects) QVERIFY(!w->Document().ObjectByNumber(n)->IsDeleted());
    QCOMPARE(PageAsShown(*w, b.picturePage), shown[0]);
    QCOMPARE(PageAsShown(*w, b.tablesPage), shown[1]);
    w->Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QVERIFY(!w->State().modified);
    QVERIFY2(OneSaveLater(before, FileBytes(file)), "the saved e-book differs from the file before the deletions");
  }
  // A deleted picture's place taken by a new picture: undoing the deletion, at once or after showing
  // another page, leaves the new picture as it is.
  void aFreedPlaceTakenAgainStaysTaken_data() {
    QTest::addColumn<bool>("otherPageShown");
    QTest::addRow("same page shown") << false;
    QTest::addRow("another page shown") << true;
  }
  void aFreedPlaceTakenAgainStaysTaken() {
    QFETCH(bool, otherPageShown);
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/taken.kdx";
    Book b;
    QVERIFY(WriteBook(file, b));
    auto w = OpenWindowOnFile(file);
    QVERIFY(w);
    InstallAlbumDialogs(w->Services());
    QCoreApplication::processEvents();
    DeleteInOneSession(*w, false, {b.photo});
    if (QTest::currentTestFailed()) return;
    QVERIFY(w->Document().ObjectByNumber(b.photo)->IsDeleted());
    TKDXoggetto* fresh = kdxtest::AddObject(w->Document(), immagine);
    QCOMPARE(fresh->Number(), b.photo);
    fresh->SetName("Newcomer");
    if (otherPageShown) {
      w->Editor()->SetMainPageNumber(b.tablesPage);
      QCoreApplication::processEvents();
      w->Editor()->SetMainPageNumber(0);
      QCoreApplication::processEvents();
    }
    while (w->Document().UndoHistory().CanUndo()) QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
    QCOMPARE(QString::fromStdString(w->Document().ObjectByNumber(b.photo)->GetName()), QString("Newcomer"));
    QVERIFY(!w->Document().ObjectByNumber(b.photo)->IsDeleted());
  }
  // Undoing a deletion while page 0 is shown divided into two rows (page 1 over page 0's own text):
  // both frames show their pages again, and the e-book saved and read back keeps the layout's pages,
  // with no new page added.
  void undoWhileAFramesPageIsShownKeepsItsFrames() {
    ScriptedPrompts prompts;
    const std::string file = home_.path().toStdString() + "/framed.kdx";
    Book b;
    QVERIFY(WriteBook(file, b));
    int pageCount = 0;
    {
      TKDXset doc;
      doc.MakeBackup = false;
      QVERIFY(doc.LoadFromFile(file));
      kdxtest::DividePageZeroIntoTwoRows(doc, 45, 1, 0);
      QVERIFY(doc.SaveToFile(file));
      pageCount = doc.ObjectCount(testoHtml);
    }
    auto w = OpenWindowOnFile(file);
    QVERIFY(w);
    InstallAlbumDialogs(w->Services());
    QCoreApplication::processEvents();
    const auto shown = [&] {
      std::vector<std::pair<int, std::string>> out;
      for (FramePageView* v : w->Editor()->FrameList()) {
        auto* box = dynamic_cast<TKDXbox*>(v->MainBox());
        out.emplace_back(v->PageObject() ? v->PageObject()->Index() : -1,
                         box && box->Count() > 0 ? box->Paragraph(0)->Text() : std::string());
      }
      return out;
    };
    QCOMPARE(w->Editor()->MainPageNumber(), 0);
    const auto before = shown();
    QCOMPARE(before.size(), size_t(2));
    QCOMPARE(before[0].first, 1);
    QCOMPARE(before[1].first, 0);
    QVERIFY(!before[1].second.empty());

    DeleteInOneSession(*w, false, {b.photo});
    if (QTest::currentTestFailed()) return;
    QVERIFY(w->Document().ObjectByNumber(b.photo)->IsDeleted());
    QCOMPARE(w->Editor()->MainPageNumber(), 0);
    QVERIFY(UndoSteps(*w, "Edit > Undo", 1));
    QTRY_COMPARE(shown(), before);
    QVERIFY(!w->Document().ObjectByNumber(b.photo)->IsDeleted());
    QCOMPARE(kdxtest::CoverFramePages(w->Document()), (std::vector<int32_t>{1, 0}));

    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    w->State().modified = false;
    w.reset();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(file));
    QCOMPARE(kdxtest::CoverFramePages(back), (std::vector<int32_t>{1, 0}));
    QCOMPARE(back.ObjectCount(testoHtml), pageCount);
  }
};

QTEST_MAIN(TstPageDeletionUndo)
#include "tst_pagedeletionundo.moc"
