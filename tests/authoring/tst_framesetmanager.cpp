// The frame-set manager reached from the Format menu: dividing the shown page by dragging a border in
// its layout editor, layouts saved as .frm templates and loaded again with their pages cleared, a layout
// copied from another page, an undivided layout taking the page's frames away, and damaged templates.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QListView>
#include <QtTest>
#include <fstream>
#include <functional>

#include "authoring/AuthoringMain.h"
#include "authoring/ProgramFolders.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/files/FileListViews.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/frames/TFpropCorn.h"
#include "document/FrameSetHtml.h"
#include "document/TFrameRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/lists/TKDXListView.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// The records of a page's frame map.
std::vector<TFrameRecord> MapRecords(TKDXset& doc, int32_t page) {
  std::vector<TFrameRecord> out;
  TKDXoggetto* map = doc.PageFrameMap(page);
  TMemoryStream s;
  if (!map || !map->CopyFirstStreamTo(s)) return out;
  s.SetPosition(0);
  FrameRecordReader reader(s, map->Record().I32(kFrameLayoutRecordSizeField));
  TFrameRecord r;
  while (reader.ReadOver(r)) out.push_back(r);
  return out;
}

// Divides a page into a top row (topPercent high) showing topPage over a row showing restPage.
void DividePage(TKDXset& doc, int32_t page, int32_t topPage, int32_t restPage, int32_t topPercent) {
  TKDXoggetto* map = kdxtest::AddObject(doc, mappaFrame);
  TMemoryStream recs;
  TFrameRecord root = kdxtest::FrameRec(70, -1, "Root", skColFirst, page, szPercent, 100);
  root.SetDivided(true);
  for (const TFrameRecord& r : {root, kdxtest::FrameRec(71, 70, "Top", skRowFirst, topPage, szPercent, topPercent),
                                kdxtest::FrameRec(72, 70, "Main", skRowRest, restPage, szRest, 100)})
    recs.WriteBuffer(r.Data(), kFrameRecordSize);
  map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
  map->Record().SetI32(kFrameLayoutRecordSizeField, kFrameRecordSize);
  doc.GetObject(testoHtml, page)->Record().SetI32(81, map->Index());
}

std::vector<TKDXFrame*> Leaves(TKDXFrame* f) {
  if (!f) return {};
  if (!f->IsDivided()) return {f};
  std::vector<TKDXFrame*> out;
  for (TKDXFrame* c : f->Children())
    for (TKDXFrame* l : Leaves(c)) out.push_back(l);
  return out;
}

void Click(TKDXFrame* frame) {
  QTest::mouseClick(frame->CaptionPanel(), Qt::LeftButton, {}, frame->CaptionPanel()->rect().center());
}

}  // namespace

class TstFrameSetManager : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<TMainForm> w_;
  std::unique_ptr<ScriptedPrompts> prompts_;

  std::string Templates() const { return w_->Context().folders.userData + "/FrameTemplates"; }

  // Runs the command; drive works in the manager while it is open and then presses OK or Cancel itself.
  void WithManager(CommandId id, const std::function<void(TFpropCorn&)>& drive) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TFpropCorn*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      drive(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    w_->Action(id)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(seen);
  }

  // The editor leaves the page before its layout is replaced behind it (leaving stores what it showed).
  void DivideShownPage(int32_t page, int32_t topPage, int32_t restPage, int32_t topPercent) {
    w_->Editor()->ClosePage();
    DividePage(w_->Document(), page, topPage, restPage, topPercent);
    w_->Editor()->SetMainPageNumber(page);
    QCoreApplication::processEvents();
  }

  void ShowPage(int32_t page) {
    w_->Editor()->SetMainPageNumber(-1);
    w_->Editor()->SetMainPageNumber(page);
    QCoreApplication::processEvents();
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void init() {
    prompts_ = std::make_unique<ScriptedPrompts>();
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    InstallFrameDialogs(w_->Services());
    QVERIFY(w_->Document().ObjectCount(testoHtml) >= 3);
    ShowPage(0);
    w_->RefreshCommandState();
  }

  void cleanup() {
    if (w_) w_->State().modified = false;
    w_.reset();
    prompts_.reset();
  }

  // Dragging the top border of the undivided page makes two rows: the new one is named and shows page 2,
  // the rest goes on showing the page itself. OK stores that layout and the editor shows it.
  void dividingThePageByDraggingABorder() {
    TKDXset& doc = w_->Document();
    QVERIFY(!doc.PageFrameMap(0));
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      TKDXFrame* root = d.LayoutRoot();
      QVERIFY(root && !root->IsDivided());
      root->TopBar()->BeginSplit();
      root->TopBar()->MoveSplit(0, 80);
      root->TopBar()->EndSplit();
      QCoreApplication::processEvents();
      QCOMPARE(int(root->Children().size()), 2);
      TKDXFrame* top = root->Children().front();
      Click(top);
      QCOMPARE(d.SelectedFrame(), top);
      QVERIFY(d.EnomeCor->isVisible() && d.EnomeCor->isEnabled());
      d.EnomeCor->selectAll();
      QTest::keyClicks(d.EnomeCor, "Banner");
      QVERIFY(d.KDXListViewPag->isVisible());
      QCoreApplication::processEvents();  // the list shown for the frame is laid out
      d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, 2));
      QVERIFY(!d.KDXListViewPag->selectedItems().isEmpty());
      QTreeWidgetItem* item = d.KDXListViewPag->selectedItems().front();
      d.KDXListViewPag->scrollToItem(item);
      QTest::mouseClick(d.KDXListViewPag->viewport(), Qt::LeftButton, {}, QPoint(10, d.KDXListViewPag->visualItemRect(item).center().y()));
      QVERIFY(d.RGnuova->button(0)->isChecked());
      Click(root->Children().back());
      QVERIFY(d.RGnuova->button(1)->isChecked());  // the page itself: "master"
      d.BOk->click();
    });
    const std::vector<TFrameRecord> recs = MapRecords(doc, 0);
    QCOMPARE(int(recs.size()), 3);
    QVERIFY(recs[0].Divided());
    QCOMPARE(recs[1].Name(), std::string("Banner"));
    QCOMPARE(recs[1].Page(), 2);
    QCOMPARE(recs[2].Page(), 0);
    QVERIFY(w_->Editor()->HasFrames());
    QCOMPARE(w_->Editor()->RootFrame()->Children().front()->PageObject(), doc.GetObject(testoHtml, 2));
    QVERIFY(w_->State().modified);
  }

  // A layout saved as a template from one page and loaded into another brings its frames, sizes and
  // names but no page: every frame shows no page until one is chosen.
  void templateCopiesOnlyTheLayout() {
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 2, 30);
    const std::string file = Templates() + "/rows.frm";
    prompts_->QueueFile(true, file);
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) { d.BSalva->click(); });
    QCOMPARE(prompts_->Records().back().what, ScriptedPrompts::Record::File);
    QVERIFY(QFileInfo::exists(QString::fromStdString(file)));

    ShowPage(2);
    WithManager(CommandId::LoadFramesetLayout, [&](TFpropCorn& d) {
      QCOMPARE(d.PageControl->currentWidget(), d.TSmodello);
      // The folder box names the templates' folder.
      QCOMPARE(d.OvFileComboBoxMod->currentData().toString().toStdString(), d.OvFileListViewMod->Directory());
      QVERIFY(!d.OvFileListViewMod->Directory().empty());
      // As big icons: a click on the template previews it.
      d.findChild<QPushButton*>("ModBigIcons")->click();
      QListView* icons = d.ViewsMod->IconView();
      QVERIFY(icons->isVisible() && !d.OvFileListViewMod->isVisible());
      QModelIndex entry;
      QTRY_VERIFY([&] {
        for (int r = 0; r < icons->model()->rowCount(icons->rootIndex()); ++r) {
          const QModelIndex i = icons->model()->index(r, 0, icons->rootIndex());
          if (d.OvFileListViewMod->ItemFileName(i) == file) entry = i;
        }
        return entry.isValid() && !icons->visualRect(entry).isEmpty();
      }());
      QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualRect(entry).center());
      QCOMPARE(d.OvFileListViewMod->SelectedFileName(), file);
      QCOMPARE(int(Leaves(d.InsiemeCorniciMod->RootFrame()).size()), 2);  // the template's preview
      d.findChild<QPushButton*>("ModDetails")->click();
      QVERIFY(d.OvFileListViewMod->isVisible());
      QTRY_VERIFY(d.OvFileListViewMod->SelectFile(file));
      QCOMPARE(int(Leaves(d.InsiemeCorniciMod->RootFrame()).size()), 2);  // the template's preview
      d.SpeedButton4->click();
      QCOMPARE(d.PageControl->currentWidget(), d.TScornici);
      const auto leaves = Leaves(d.LayoutRoot());
      QCOMPARE(int(leaves.size()), 2);
      for (TKDXFrame* f : leaves) QCOMPARE(f->Record().Page(), -1);
      // No page chosen: "new".
      Click(leaves.front());
      QVERIFY(d.RGnuova->button(2)->isChecked());
      d.BOk->click();
    });
    const std::vector<TFrameRecord> recs = MapRecords(doc, 2);
    QCOMPARE(int(recs.size()), 3);
    QCOMPARE(recs[1].Name(), std::string("Top"));
    QCOMPARE(recs[1].Percent(), 30);
    QCOMPARE(recs[1].Page(), -1);
    QCOMPARE(recs[2].Page(), -1);
    // The page the layout came from keeps its own.
    QCOMPARE(MapRecords(doc, 0)[1].Page(), 1);
  }

  // Copying another page's layout: "Copy layout" clears the pages, "Copy also non master frames" keeps
  // them with the other page itself replaced by the edited one.
  void copyFromOtherPage_data() {
    QTest::addColumn<bool>("keepPages");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("rest");
    QTest::newRow("layout only") << false << -1 << -1;
    QTest::newRow("also non master frames") << true << 1 << 2;
  }
  void copyFromOtherPage() {
    QFETCH(bool, keepPages);
    QFETCH(int, top);
    QFETCH(int, rest);
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 0, 25);
    ShowPage(2);
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      d.PageControl->setCurrentWidget(d.TScopia);
      d.KDXListViewPa->SelectNumber(MakeObjectNumber(testoHtml, 0));
      QCOMPARE(d.Preview->MainPageNumber(), 0);
      (keepPages ? d.BcopiaAncheInt : d.BCopia1)->click();
      QCOMPARE(d.PageControl->currentWidget(), d.TScornici);
      d.BOk->click();
    });
    const std::vector<TFrameRecord> recs = MapRecords(doc, 2);
    QCOMPARE(int(recs.size()), 3);
    QCOMPARE(recs[1].Percent(), 25);
    QCOMPARE(recs[1].Page(), top);
    QCOMPARE(recs[2].Page(), rest);
  }

  // OK with the layout as shown stores nothing and leaves the e-book unmodified; a size changed in it
  // is stored and marks it modified.
  void okAsShownLeavesTheLayout_data() {
    QTest::addColumn<bool>("change");
    QTest::newRow("as shown") << false;
    QTest::newRow("top frame 45 percent") << true;
  }
  void okAsShownLeavesTheLayout() {
    QFETCH(bool, change);
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 2, 30);
    w_->State().modified = false;
    w_->Document().Modified = false;
    const std::vector<TFrameRecord> before = MapRecords(doc, 0);
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      if (change) {
        Click(d.LayoutRoot()->Children().front());
        d.EditPerc->selectAll();
        QTest::keyClicks(d.EditPerc, "45");
        QTest::keyClick(d.EditPerc, Qt::Key_Return);
      }
      d.BOk->click();
    });
    QCOMPARE(w_->State().modified, change);
    const std::vector<TFrameRecord> after = MapRecords(doc, 0);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after[1].Percent(), change ? 45 : 30);
  }

  // A page whose frames were made through the manager and saved: the manager reopened and closed by OK
  // (its button, or Enter in a number box, which applies the box and then presses OK, not a chooser
  // button) changes nothing, and saving again stores the same frame map, identities included.
  void okOnASavedFramedPageLeavesTheFile_data() {
    QTest::addColumn<QString>("close");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Enter in the border box") << "enter";
  }
  void okOnASavedFramedPageLeavesTheFile() {
    QFETCH(QString, close);
    const QString copy = home_.path() + "/framed.kdx";
    QFile::remove(copy);
    QVERIFY(QFile::copy(QString::fromStdString(book_), copy));
    w_.reset();
    w_ = OpenWindowOnFile(copy.toStdString());
    QVERIFY(w_);
    InstallFrameDialogs(w_->Services());
    ShowPage(0);
    w_->RefreshCommandState();
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      TKDXFrame* root = d.LayoutRoot();
      root->TopBar()->BeginSplit();
      root->TopBar()->MoveSplit(0, 80);
      root->TopBar()->EndSplit();
      QCoreApplication::processEvents();
      QCOMPARE(int(root->Children().size()), 2);
      d.BOk->click();
    });
    QVERIFY(w_->Editor()->HasFrames());
    w_->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!WindowModified(w_->Context()) && !w_->EditorModified());
    // What the file holds of the page: its record (revision included) and its frame map's records.
    auto stored = [&] {
      TKDXset reread;
      if (!reread.LoadFromFile(copy.toStdString())) return std::string("<not read>");
      std::string out(size_t(TKDXrecord::Size()), '\0');
      reread.GetObject(testoHtml, 0)->Record().CopyTo(reinterpret_cast<uint8_t*>(out.data()), TKDXrecord::Size());
      for (const TFrameRecord& r : MapRecords(reread, 0)) out.append(reinterpret_cast<const char*>(r.Data()), kFrameRecordSize);
      return out;
    };
    const std::string saved = stored();
    QCOMPARE(saved.size(), size_t(TKDXrecord::Size() + 3 * kFrameRecordSize));

    bool accepted = false;
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      if (close == "enter") {
        Click(d.LayoutRoot()->Children().front());
        QVERIFY(d.EditSpaz->isVisible());
        d.EditSpaz->setFocus();
        QTest::keyClick(d.EditSpaz, Qt::Key_Return);
        QCoreApplication::processEvents();
      } else {
        d.BOk->click();
      }
      accepted = !d.isVisible() && d.result() == QDialog::Accepted;
    });
    QVERIFY(accepted);
    QVERIFY(!w_->State().modified);
    QVERIFY(!WindowModified(w_->Context()));
    QVERIFY(!w_->EditorModified());
    w_->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(stored() == saved);
  }

  // A size typed past its box's bound and taken by Enter (which applies it at once, and could close the
  // dialog before the box loses the focus) is the bound: a frame's percentage is at most 100.
  void typedFrameSizeStaysWithinItsBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("percent 4010") << "4010" << 100;
    QTest::newRow("percent within bounds") << "45" << 45;
  }
  void typedFrameSizeStaysWithinItsBox() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 2, 30);
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      TKDXFrame* top = d.LayoutRoot()->Children().front();
      Click(top);
      QCOMPARE(d.SelectedFrame(), top);
      d.RGdim->button(szPercent)->click();
      d.EditPerc->setFocus();
      d.EditPerc->selectAll();
      QTest::keyClicks(d.EditPerc, typed);
      QTest::keyClick(d.EditPerc, Qt::Key_Return);
      QCOMPARE(d.EditPerc->text(), QString::number(stored));
      QCOMPARE(top->Record().Percent(), stored);
      d.BOk->click();
    });
    const std::vector<TFrameRecord> recs = MapRecords(doc, 0);
    QCOMPARE(int(recs.size()), 3);
    QCOMPARE(recs[1].Percent(), stored);
  }

  // A layout reduced to one undivided frame takes the page's frames away: its frame map is freed and the
  // page names none. The root of an undivided layout offers no properties.
  void undividedLayoutRemovesTheFrames() {
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 2, 40);
    QVERIFY(w_->Editor()->HasFrames());
    TKDXoggetto* map = doc.PageFrameMap(0);
    QVERIFY(map);
    WithManager(CommandId::FramesetManager, [&](TFpropCorn& d) {
      QVERIFY(d.LayoutRoot()->IsDivided());
      d.PageControl->setCurrentWidget(d.TScopia);
      d.KDXListViewPa->SelectNumber(MakeObjectNumber(testoHtml, 1));
      d.BCopia1->click();
      TKDXFrame* root = d.LayoutRoot();
      QVERIFY(root && !root->IsDivided());
      Click(root);
      QCOMPARE(d.SelectedFrame(), root);
      QVERIFY(!d.CBborder->isEnabled() && !d.EditSpaz->isEnabled());
      QVERIFY(!d.EnomeCor->isVisible() && !d.KDXListViewPag->isVisible());
      d.BOk->click();
    });
    QCOMPARE(doc.GetObject(testoHtml, 0)->Record().I32(81), -1);
    QVERIFY(map->IsDeleted());
    QVERIFY(!doc.PageFrameMap(0));
    QVERIFY(!w_->Editor()->HasFrames());
  }

  // A template file that is no frame layout is refused with "File format error!" and the layout being
  // edited stays as it was; the template preview shows nothing for it.
  void damagedTemplateRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header("\x34\x12\x00\x00\x3a\x00\x00\x00", 8);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong magic") << QByteArray("\x35\x12\x00\x00\x3a\x00\x00\x00", 8) + QByteArray(58, 0);
    QTest::newRow("header only") << header;
    QTest::newRow("record cut short") << header + QByteArray(30, 1);
    QTest::newRow("record size too small") << QByteArray("\x34\x12\x00\x00\x02\x00\x00\x00", 8) + QByteArray(58, 0);
  }
  void damagedTemplateRefused() {
    QFETCH(QByteArray, bytes);
    TKDXset& doc = w_->Document();
    DivideShownPage(0, 1, 2, 40);
    const std::string file = Templates() + "/damaged.frm";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.constData(), bytes.size());
    }
    WithManager(CommandId::LoadFramesetLayout, [&](TFpropCorn& d) {
      QTRY_VERIFY(d.OvFileListViewMod->SelectFile(file));
      QVERIFY(!d.InsiemeCorniciMod->RootFrame());
      d.SpeedButton4->click();
      QCOMPARE(prompts_->Texts(), std::vector<std::string>{"File format error!"});
      QCOMPARE(d.PageControl->currentWidget(), d.TSmodello);
      const auto leaves = Leaves(d.LayoutRoot());
      QCOMPARE(int(leaves.size()), 2);
      QCOMPARE(leaves.front()->Record().Page(), 1);
      d.BOk->click();
    });
    QCOMPARE(MapRecords(doc, 0)[1].Page(), 1);
    std::remove(file.c_str());
  }
};

QTEST_MAIN(TstFrameSetManager)
#include "tst_framesetmanager.moc"
