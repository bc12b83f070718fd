// The album and the deletion of objects: the worker's report of where each object is used, the deletion
// dropping every reference (a picture placed on two pages) as one undo step that puts all of it back, the
// first page never deleted, the editor sent to page 0 when its page goes; the album's buttons per tab.
#include <QPushButton>
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "common/HexText.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "document/AlbumDeletion.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {

std::string Hex(ObjectNumber n) { return IntToHexDigits(uint32_t(n), 8); }
std::string Text(const TKDXoggetto& p) { return p.FirstMemoryStream() ? p.FirstMemoryStream()->AsString() : std::string(); }

TKDXoggetto* Page(TKDXset& doc, const std::string& name, const std::string& text = "<Z S0 >") {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetFirstStreamText(text);
  p->Record().SetU8(195, 2);
  for (int off : {85, 227, 231, 235}) p->Record().SetI32(off, -1);
  for (int k = 0; k < 20; ++k) p->Record().SetI32(105 + 4 * k, -1);
  p->SetName(name);
  return p;
}

TKDXoggetto* Live(TKDXset& doc, int kind, int status, const std::string& name = {}) {
  TKDXoggetto* o = AddObject(doc, kind);
  o->SetStatus(uint8_t(status));
  if (!name.empty()) o->SetName(name);
  return o;
}

// The first page, a picture placed on two pages, and a link nothing uses.
struct Book {
  TKDXset doc;
  TKDXoggetto* first;
  TKDXoggetto* picture;
  TKDXoggetto* onA;
  TKDXoggetto* onB;
  TKDXoggetto* link;
  std::string textA, textB;
  Book() {
    first = Page(doc, "Cover");
    picture = Live(doc, immagine, 0, "sunset");
    TKDXoggetto* placedA = Live(doc, immagineNew, 1);
    placedA->Record().SetI32(0, picture->Index());
    TKDXoggetto* placedB = Live(doc, immagineNew, 1);
    placedB->Record().SetI32(0, picture->Index());
    textA = "<Z S0 >a<$" + Hex(placedA->Number()) + ">";
    textB = "<Z S0 >b<$" + Hex(placedB->Number()) + ">";
    onA = Page(doc, "Page A", textA);
    onB = Page(doc, "Page B", textB);
    link = Live(doc, internetLink, 7, "http://unused.example/");
  }
};

}  // namespace

class TstAlbumDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The worker reports both pages for the picture and "seems unused" for the link.
  void referenceReport() {
    Book b;
    TFcancella d(b.doc);
    d.SetObjects({b.picture, b.link});
    QCOMPARE(d.SelectedLines(), (QStringList{"sunset", "http://unused.example/"}));
    d.StartScan();
    QTRY_VERIFY(d.ScanFinished());
    QCOMPARE(d.ReportLines(), (QStringList{"+ \"SUNSET\" is present in/ linked from/ used by:", "    - Page A   {in text}",
                                           "    - Page B   {in text}", "- \"HTTP://UNUSED.EXAMPLE/\" seems unused"}));
    // Stopping twice, and after the end, is harmless.
    d.StopScan();
    d.StopScan();
  }

  // OK drops the references from both pages and deletes the picture; the editor's page, deleted, makes
  // it show page 0. One undo step brings the picture, both placements and both page texts back.
  void deletionIsOneUndoStep() {
    Book b;
    TFcancella d(b.doc);
    d.SetObjects({b.picture, b.onB, b.first});
    std::vector<int32_t> shown;
    d.CloseEditorPage = [&] { return b.onB->Index(); };
    d.ShowEditorPage = [&](int32_t page) { shown.push_back(page); };
    const size_t stepsBefore = b.doc.UndoHistory().UndoSteps().size();
    const std::vector<ObjectNumber> deleted = d.DeleteObjects();
    QCOMPARE(deleted, (std::vector<ObjectNumber>{b.picture->Number(), b.onB->Number()}));
    QCOMPARE(shown, std::vector<int32_t>{0});
    QVERIFY(b.picture->IsDeleted() && b.onB->IsDeleted());
    QVERIFY(!b.first->IsDeleted());
    QCOMPARE(Text(*b.onA), std::string("<Z S0 >a<$ffffffff>"));
    QCOMPARE(b.doc.ObjectCount(immagineNew), 2);
    QVERIFY(b.doc.GetObject(immagineNew, 0)->IsDeleted());
    QVERIFY(d.SelectedLines().at(0).endsWith(" [X] Deleted"));
    QVERIFY(!d.SelectedLines().at(2).endsWith(" [X] Deleted"));
    QCOMPARE(b.doc.UndoHistory().UndoSteps().size(), stepsBefore + 1);
    QCOMPARE(b.doc.UndoHistory().UndoSteps().back().caption, std::string("Delete objects"));

    b.doc.UndoHistory().PopUndo();
    QVERIFY(!b.picture->IsDeleted() && !b.onB->IsDeleted());
    QCOMPARE(Text(*b.onA), b.textA);
    QCOMPARE(Text(*b.onB), b.textB);
    for (int i : {0, 1}) {
      QVERIFY(!b.doc.GetObject(immagineNew, i)->IsDeleted());
      QCOMPARE(b.doc.GetObject(immagineNew, i)->Record().I32(0), b.picture->Index());
    }
    QCOMPARE(b.picture->GetName(), std::string("sunset"));
  }

  // A stored file's working copy goes with it, but nothing outside the work folder is touched.
  void storedFilesOnlyInWorkFolder() {
    TKDXset doc;
    Page(doc, "Cover");
    const std::string inside = doc.UniqueWorkFileName("inside.txt");
    std::ofstream(inside) << "x";
    QTemporaryDir outsideDir;
    const std::string outside = outsideDir.filePath("outside.txt").toStdString();
    std::ofstream(outside) << "y";
    TKDXoggetto* a = Live(doc, genLink, 4, "inside.txt");
    a->SetPath(inside);
    TKDXoggetto* b = Live(doc, genLink, 4, "outside.txt");
    b->SetPath(outside);
    QCOMPARE(DeleteAlbumObjects(doc, {a->Number(), b->Number()}).size(), size_t(2));
    QVERIFY(!QFile::exists(QString::fromStdString(inside)));
    QVERIFY(QFile::exists(QString::fromStdString(outside)));
  }

  // The buttons each tab offers; Delete hands the selection over; a new external link is registered and
  // put into editing; Replace with nothing selected says so.
  void albumTabs() {
    Book b;
    ScriptedPrompts prompts;
    TFalbum album(b.doc, prompts);
    std::vector<TKDXoggetto*> handed;
    album.DeleteObjects = [&](const std::vector<TKDXoggetto*>& objects) {
      handed = objects;
      return true;
    };
    int changes = 0;
    album.Changed = [&] { ++changes; };
    album.FormShow();
    struct Case {
      TFalbum::Tab tab;
      bool add, replace, edit;
      int items;
    };
    for (const Case& c : {Case{TFalbum::Images, true, true, true, 1}, Case{TFalbum::Prototypes, false, false, false, 0},
                          Case{TFalbum::Pages, true, false, true, 3}, Case{TFalbum::ExternalLinks, true, false, false, 1},
                          Case{TFalbum::Alt, false, false, false, 2}}) {
      album.SetTab(c.tab);
      QCOMPARE(album.ButtonShown("BAdd"), c.add);
      QCOMPARE(album.ButtonShown("BReplace"), c.replace);
      QCOMPARE(album.ButtonShown("Bedita"), c.edit);
      QVERIFY(album.ButtonShown("Bcanc"));
      QCOMPARE(album.List().topLevelItemCount(), c.items);
    }
    album.SetTab(TFalbum::Images);
    album.List().clearSelection();
    album.ReplaceWith();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Select object to be replaced"});
    album.List().SelectNumber(b.picture->Number());
    album.Delete();
    QCOMPARE(handed, std::vector<TKDXoggetto*>{b.picture});
    album.SetTab(TFalbum::ExternalLinks);
    album.Add();
    QCOMPARE(b.doc.ObjectCount(internetLink), 2);
    QVERIFY(b.doc.GetObject(internetLink, 1)->Registered());
    QCOMPARE(album.List().SelectedObject(), b.doc.GetObject(internetLink, 1));
    QVERIFY(changes >= 2);
  }
};

QTEST_MAIN(TstAlbumDialogs)
#include "tst_albumdialogs.moc"
