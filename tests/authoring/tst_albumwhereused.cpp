// Deleting several objects at once from the album: the deletion dialog's report of where each one is
// used (pages using it on several pages, through a table or a floating frame, through a jump, or not at
// all), then OK; the e-book saved and read back holds no reference to a deleted object and keeps the
// rest of each page as it was.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QtTest>
#include <functional>
#include <unordered_set>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/HexText.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFricerca.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;

namespace {

TKDXoggetto* AddPage(TKDXset& doc, const std::string& name, const std::string& text) {
  TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
  p->SetName(name);
  p->SetFirstStreamText("<Z S0 >" + text + std::string(1, '\0'));
  for (int off : {85, 227, 231, 235}) p->Record().SetI32(off, -1);
  for (int k = 0; k < 20; ++k) p->Record().SetI32(105 + 4 * k, -1);
  return p;
}

TKDXoggetto* AddPicture(TKDXset& doc, const std::string& name) {
  TKDXoggetto* p = kdxtest::AddObject(doc, immagine);
  p->SetName(name);
  p->SetFileName(name + ".png");
  p->SetFirstStreamText(kdxtest::FirstContent(doc.GetObject(immagine, 0)));
  return p;
}

TKDXoggetto* Placed(TKDXset& doc, const TKDXoggetto* picture) {
  TKDXoggetto* p = kdxtest::AddObject(doc, immagineNew);
  p->Record().SetI32(0, picture->Index());
  return p;
}

// The sample e-book and pages of its own: a picture placed on Alpha and Beta, one in a table cell on
// Gamma, one behind Delta, one nowhere; a page heading Alpha and jumped to from Beta, one Gamma's
// floating frame shows, one nothing names.
bool WriteBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  if (!doc.GetObject(immagine, 0)) return false;
  TKDXoggetto* twice = AddPicture(doc, "Twice");
  TKDXoggetto* celled = AddPicture(doc, "Celled");
  TKDXoggetto* backdrop = AddPicture(doc, "Backdrop");
  AddPicture(doc, "Spare");
  TKDXoggetto* target = AddPage(doc, "Target", "Heads Alpha");
  TKDXoggetto* framed = AddPage(doc, "Framed", "Shown in a frame");
  AddPage(doc, "Loner", "Nobody comes here");

  TKDXoggetto* alpha = AddPage(doc, "Alpha", "A: " + kdxtest::ObjectMarker(Placed(doc, twice)) + " end");
  alpha->Record().SetI32(231, target->Number());
  TKDXoggetto* jump = kdxtest::AddObject(doc, speclink);
  jump->SetStatus(1);
  jump->Record().SetI32(13, target->Number());
  jump->Record().SetI32(9, -1);
  AddPage(doc, "Beta", "B: " + kdxtest::ObjectMarker(Placed(doc, twice)) + kdxtest::ObjectMarker(jump) + "to the target<%>");

  TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
  table->Record().SetU8(93, 1);
  table->Record().SetU8(94, 2);
  TMemoryStream cells;
  cells.WriteI32(-1);
  cells.WriteI32(0x3000000 + celled->Index());
  table->SetFirstStream(std::make_unique<TMemoryStream>(cells.Bytes()));
  TKDXoggetto* frame = kdxtest::AddObject(doc, inputStat);
  frame->SetStatus(18);
  frame->Record().SetI32(108, framed->Number());
  frame->Record().SetI32(112, -1);
  AddPage(doc, "Gamma", "C: " + kdxtest::ObjectMarker(table) + "<Z S0 >cell<T><Z S0 >x<T><T>" + kdxtest::ObjectMarker(frame));

  AddPage(doc, "Delta", "D")->Record().SetI32(85, backdrop->Index());
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

// The object the marker after `after` in the page's text names (the book's own objects among the sample's).
TKDXoggetto* Named(TKDXset& doc, const std::string& page, const std::string& after) {
  const std::string text = kdxtest::FirstContent(PageNamed(doc, page));
  const size_t at = text.find(after + "<$");
  if (at == std::string::npos || at + after.size() + 10 > text.size()) return nullptr;
  return doc.ObjectByNumber(ObjectNumber(ParseHex8(std::string_view(text).substr(at + after.size() + 1))));
}

// Clicks the item of that title in the album's list with Ctrl held, as the user adds it to the selection.
bool CtrlClick(TFalbum& album, const QString& title) {
  TKDXListView& list = album.List();
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    if (item->text(0) != title) continue;
    list.scrollToItem(item);
    const QPoint at = hand::InWindow(list.viewport(), list.visualItemRect(item).center());
    hand::MoveTo(&album, at, Qt::ControlModifier);
    hand::Press(&album, at, Qt::LeftButton, Qt::ControlModifier);
    hand::Release(&album, at, Qt::LeftButton, Qt::ControlModifier);
    return item->isSelected();
  }
  return false;
}

void ClickButton(QWidget& window, QPushButton* b) {
  const QPoint at = hand::InWindow(b, b->rect().center());
  hand::MoveTo(&window, at);
  hand::Press(&window, at);
  hand::Release(&window, at);
}

// The caret put into the shown page's first paragraph of some length by a click, and its words selected
// by Shift+End.
bool SelectShownWords(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  for (int32_t i = 0; box && i < box->Count(); ++i) {
    if (box->Paragraph(i)->Text().size() < 10) continue;
    const TKDXtextPos p = box->MeasurePos(ParaChar{i, 0});
    if (p.lineHeight <= 0) return false;
    const QPoint on = hand::InWindow(box, QPoint(p.x + 1, p.y + p.lineHeight / 2));
    hand::MoveTo(&w, on);
    hand::Press(&w, on);
    hand::Release(&w, on);
    QTest::keyClick(w.windowHandle(), Qt::Key_Home);
    QTest::keyClick(w.windowHandle(), Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    return box->SelExists;
  }
  return false;
}

// Ctrl+F5 on the selected words: the link editor, which runs its own loop, is answered once it shows.
bool InLinkEditor(TMainForm& w, const std::function<void(TFCollega&)>& answer) {
  bool met = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
    if (!met && d && d->isVisible()) {
      met = true;
      answer(*d);
    }
  });
  watch.start();
  QTest::keyClick(w.windowHandle(), Qt::Key_F5, Qt::ControlModifier);
  return QTest::qWaitFor([&] { return met && !QApplication::activeModalWidget(); });
}

QPushButton* ButtonTitled(QDialog& d, const QString& caption) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

}  // namespace

class TstAlbumWhereUsed : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer({}); }

  // Each row chooses objects of one album tab, in the list's order (by title); the deletion dialog lists
  // where each is used, OK deletes them all; the saved e-book is read back.
  void deleteSeveralObjects() {
    struct Row {
      const char* name;
      TFalbum::Tab tab;
      QStringList titles;
      QStringList report;
      // What the read-back e-book holds instead of the deleted objects.
      std::function<void(TKDXset&)> after;
    };
    const std::vector<Row> rows = {
        {"pictures", TFalbum::Images, {"Backdrop", "Celled", "Spare", "Twice"},
         {"+ \"BACKDROP\" is present in/ linked from/ used by:", "    - Delta   {in text background}",
          "+ \"CELLED\" is present in/ linked from/ used by:", "    - Gamma   {in table background}",
          "- \"SPARE\" seems unused", "+ \"TWICE\" is present in/ linked from/ used by:", "    - Alpha   {in text}",
          "    - Beta   {in text}"},
         [](TKDXset& back) {
           QVERIFY(kdxtest::FirstContent(PageNamed(back, "Alpha")).rfind("<Z S0 >A: <$ffffffff> end", 0) == 0);
           QVERIFY(kdxtest::FirstContent(PageNamed(back, "Beta")).rfind("<Z S0 >B: <$ffffffff><$", 0) == 0);
           QCOMPARE(PageNamed(back, "Delta")->Record().I32(85), -1);
           const TKDXoggetto* table = Named(back, "Gamma", "C: ");
           QVERIFY(table && !table->IsDeleted() && table->Kind() == tabellaHtml);
           const std::string cells = kdxtest::FirstContent(table);
           QCOMPARE(cells.size(), size_t(8));
           QCOMPARE(cells.substr(4), std::string(4, '\xff'));
           // The jump, the frame and the header are untouched.
           QCOMPARE(PageNamed(back, "Alpha")->Record().I32(231), PageNamed(back, "Target")->Number());
         }},
        {"pages", TFalbum::Pages, {"Framed", "Loner", "Target"},
         {"+ \"FRAMED\" is present in/ linked from/ used by:", "    - Gamma   {as/in floating frame}",
          "- \"LONER\" seems unused", "+ \"TARGET\" is present in/ linked from/ used by:",
          "    - Alpha   {as header or footer}", "    - Beta   {as/in special link}"},
         [](TKDXset& back) {
           QVERIFY(PageNamed(back, "Alpha")->Record().I32(231) < 0);
           // The jump and the frame stay on their pages without a target; the placed pictures stay.
           const TKDXoggetto* jump = Named(back, "Beta", ">");
           QVERIFY(jump && jump->Kind() == speclink);
           QCOMPARE(jump->Record().I32(13), -1);
           const TKDXoggetto* frame = Named(back, "Gamma", "<T><T>");
           QVERIFY(frame && frame->Kind() == inputStat);
           QCOMPARE(frame->Record().I32(108), -1);
           QVERIFY(kdxtest::FirstContent(PageNamed(back, "Alpha")).find("ffffffff") == std::string::npos);
           QVERIFY(kdxtest::FirstContent(PageNamed(back, "Beta")).find("ffffffff") == std::string::npos);
         }},
    };
    for (const Row& row : rows) {
      ScriptedPrompts prompts;
      const std::string book = home_.path().toStdString() + "/" + row.name + ".kdx";
      QVERIFY2(WriteBook(book), row.name);
      auto w = OpenWindowOnFile(book);
      QVERIFY2(w, row.name);
      InstallAlbumDialogs(w->Services());
      std::vector<ObjectNumber> chosen;
      QStringList report;
      bool deletionShown = false;
      SetModalAnswerer([&](QDialog& d) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        if (auto* album = dynamic_cast<TFalbum*>(&d)) {
          album->SetTab(row.tab);
          QCoreApplication::processEvents();
          for (const QString& t : row.titles) QVERIFY2(CtrlClick(*album, t), qPrintable(t));
          std::vector<TKDXoggetto*> selected;
          album->List().GetSelectedObjects(selected);
          for (TKDXoggetto* o : selected) chosen.push_back(o->Number());
          ClickButton(d, album->findChild<QPushButton*>("Bcanc"));
          d.done(2);
        } else if (auto* deletion = dynamic_cast<TFcancella*>(&d)) {
          deletionShown = true;
          QTRY_VERIFY(deletion->ScanFinished());
          report = deletion->ReportLines();
          ClickButton(d, ButtonTitled(d, "&Ok"));
        }
      });
      QVERIFY(ChooseMenuItem(*w, CommandId::Album));
      SetModalAnswerer({});
      QVERIFY2(deletionShown, row.name);
      QCOMPARE(int(chosen.size()), row.titles.size());
      QCOMPARE(report, row.report);
      for (ObjectNumber n : chosen) QVERIFY2(w->Document().ObjectByNumber(n)->IsDeleted(), row.name);

      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      TKDXset back;
      QVERIFY(back.LoadFromFile(book));
      const std::unordered_set<ObjectNumber> gone(chosen.begin(), chosen.end());
      for (ObjectNumber n : chosen) QVERIFY2(!back.ObjectByNumber(n) || back.ObjectByNumber(n)->IsDeleted(), row.name);
      // No page or custom object of the saved e-book still uses a deleted object.
      for (int kind : {int(testoHtml), int(custom)})
        for (int32_t i = 0; i < back.ObjectCount(kind); ++i)
          if (const TKDXoggetto* o = back.GetObject(kind, i); o && !o->IsDeleted())
            for (ObjectNumber n : gone) QVERIFY2(o->RefersTo(n) == 0, (o->GetName() + " " + row.name).c_str());
      row.after(back);
      w->State().modified = false;
    }
  }

  // A use typed into the shown page and not stored yet is found by every route that looks for uses
  // before a deletion: the References list names the shown page, OK removes the use, and the saved
  // e-book read back holds no reference to the deleted object. The search window's reference search
  // finds the page as well.
  void unstoredUsesOnTheShownPage() {
    enum Route { SearchDelete, SearchThenDelete, LinkEditorAddress };
    const struct {
      const char* name;
      Route route;
    } rows[] = {{"search window delete", SearchDelete},
                {"search window reference search", SearchThenDelete},
                {"link editor address", LinkEditorAddress}};
    const QString address = "http://example.org/a";
    for (const auto& row : rows) {
      ScriptedPrompts prompts;
      const std::string book = home_.path().toStdString() + "/unstored.kdx";
      QVERIFY2(WriteBook(book), row.name);
      auto w = OpenWindowOnFile(book);
      QVERIFY2(w, row.name);
      InstallAlbumDialogs(w->Services());
      InstallSearchPackage(w->Services());
      InstallLinkDialogs(w->Services());
      TKDXset& doc = w->Document();
      const int32_t shownIndex = w->Editor()->MainPageNumber();
      QVERIFY2(shownIndex >= 0, row.name);
      const std::string shownName = doc.GetObject(testoHtml, shownIndex)->GetName();
      const ObjectNumber loner = PageNamed(doc, "Loner")->Number();

      // The shown page's words linked to Loner, or to the address; the page is left unstored.
      QVERIFY2(SelectShownWords(*w), row.name);
      QVERIFY2(InLinkEditor(*w, [&](TFCollega& d) {
                 if (row.route == LinkEditorAddress) {
                   d.ActivateTab(TFCollega::TSinternet);
                   d.EditAddress->setFocus();
                   QTest::keyClicks(d.EditAddress, address);
                 } else {
                   d.KDXListViewPag->SelectNumber(loner);
                 }
                 ClickButton(d, d.BokNotChange);
               }),
               row.name);
      QVERIFY2(w->EditorModified(), row.name);

      QStringList report;
      bool deletionShown = false;
      SetModalAnswerer([&](QDialog& d) {
        auto* deletion = dynamic_cast<TFcancella*>(&d);
        if (!deletion) return d.done(0);
        d.setWindowModality(Qt::ApplicationModal);  // as its own loop shows it, above the link editor
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        deletionShown = true;
        QTRY_VERIFY(deletion->ScanFinished());
        report = deletion->ReportLines();
        ClickButton(d, ButtonTitled(d, "&Ok"));
        QCOMPARE(d.result(), 1);
      });
      ObjectNumber deleted = loner;
      if (row.route == LinkEditorAddress) {
        // The link editor again, its address deleted there.
        QVERIFY2(SelectShownWords(*w), row.name);
        QVERIFY2(InLinkEditor(*w, [&](TFCollega& d) {
                   d.ActivateTab(TFCollega::TSinternet);
                   const QList<QListWidgetItem*> items = d.ListInt->findItems(address, Qt::MatchExactly);
                   QVERIFY(items.size() == 1);
                   d.ListInt->setCurrentItem(items.front());
                   for (int32_t i = 0; i < doc.ObjectCount(internetLink); ++i)
                     if (const TKDXoggetto* o = doc.GetObject(internetLink, i);
                         o && !o->IsDeleted() && QString::fromStdString(o->GetName()) == address)
                       deleted = o->Number();
                   ClickButton(d, d.BcestinaInternet);
                   ClickButton(d, d.BAnnulla);
                 }),
                 row.name);
        QVERIFY2(deleted != loner, row.name);
      } else {
        QVERIFY(ChooseMenuItem(*w, CommandId::HypertextSearch));
        auto* f = w->findChild<TFricerca*>("TFricerca");
        QVERIFY2(f && f->isVisible(), row.name);
        f->SetSearchKind(0);
        f->Objects()->SelectNumber(loner);
        QCOMPARE(f->Objects()->SelectedNumber(), loner);
        if (row.route == SearchThenDelete) {
          ClickButton(*f, f->findChild<QPushButton*>("IniziaRicerca"));
          QTRY_VERIFY(!f->SearchRunning());
          QStringList found;
          for (int i = 0; i < f->Found()->topLevelItemCount(); ++i)
            found << QString::fromStdString(f->Found()->ItemObject(f->Found()->topLevelItem(i))->GetName());
          QCOMPARE(found, QStringList{QString::fromStdString(shownName)});
        }
        ClickButton(*f, f->findChild<QPushButton*>("Bcanc"));
        f->close();
      }
      SetModalAnswerer({});
      QVERIFY2(deletionShown, row.name);
      const QString listed = "    - " + QString::fromStdString(shownName) + "   {";
      QVERIFY2(report.size() >= 2 && report[1].startsWith(listed), qPrintable(report.join(" | ")));
      QVERIFY2(doc.ObjectByNumber(deleted)->IsDeleted(), row.name);

      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      TKDXset back;
      QVERIFY(back.LoadFromFile(book));
      QVERIFY2(!back.ObjectByNumber(deleted) || back.ObjectByNumber(deleted)->IsDeleted(), row.name);
      for (int kind : {int(testoHtml), int(custom)})
        for (int32_t i = 0; i < back.ObjectCount(kind); ++i)
          if (const TKDXoggetto* o = back.GetObject(kind, i); o && !o->IsDeleted())
            QVERIFY2(o->RefersTo(deleted) == 0, (o->GetName() + " " + row.name).c_str());
      w->State().modified = false;
    }
  }

  // The progress bars' range is scaled from 64-bit counts: a count of pages times objects beyond an int
  // still gives a step within the bar.
  void progressStepsStayInRange() {
    struct Case {
      int64_t done, total;
      int step;
    };
    const int64_t big = int64_t(200000) * 50000;  // ten billion
    for (const Case& c : {Case{0, 0, 0}, Case{5, 10, 500}, Case{10, 10, 1000}, Case{big / 2, big, 500},
                          Case{big, big, 1000}, Case{big + 7, big, 1000}, Case{-3, big, 0}})
      QCOMPARE(TFcancella::ProgressStep(c.done, c.total), c.step);
  }
};

QTEST_MAIN(TstAlbumWhereUsed)
#include "tst_albumwhereused.moc"
