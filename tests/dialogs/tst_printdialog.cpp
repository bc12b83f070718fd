// The print dialog printing to PDF: the list of pages (each once, the previewed page when empty, in the
// list's order), "All, with default order" and "Print all" following the tree of contents, Cancel keeping
// the stored tree, a failed print told as failed; File > Print... and the page order command in the
// authoring window; the page chooser.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "dialogs/print/PrintPackage.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/PrintCommands.h"
#include "dialogs/pages/TFscegliPag.h"
#include "views/lists/TKDXListView.h"
#include "dialogs/print/TFprint.h"
#include "dialogs/document/TFopzHyp.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFindice.h"
#include "document/storage/DocumentHeader.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXorderedTree.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "views/PrintFixture.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/print/PageSetup.h"
#include "views/print/TKDXboxP.h"
#include "support/ModalWhenShown.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {

ObjectNumber Page(int i) { return MakeObjectNumber(testoHtml, i); }

std::string StoredTree(TKDXset& doc) {
  TKDXoggetto* t = doc.PageTreeObject();
  if (!t || !t->HasFirstStream()) return "(none)";
  TMemoryStream s;
  t->CopyFirstStreamTo(s);
  return s.AsString();
}

// The sample's pages are 0 "Cover", 1 "Writing an ebook", 2 "Pictures and tables"; a text of each.
const char* kCoverText = "This ebook was written";
const char* kWritingText = "Type on a page";

// The page order as the file holds it: "(none)" when it holds no tree of contents.
std::string TreeInFile(const std::string& file) {
  TKDXset doc;
  if (!doc.LoadFromFile(file)) return "(unreadable)";
  TKDXoggetto* t = ExistingPageTree(doc);
  if (!t || !t->HasFirstStream()) return "(none)";
  TMemoryStream s;
  t->CopyFirstStreamTo(s);
  return s.AsString();
}

// The dialog's push button of that caption, or nullptr.
QPushButton* ButtonCalled(QWidget& dialog, const QString& caption) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == caption && b->isVisible()) return b;
  return nullptr;
}

// Ways the window shows the page order without the author changing it, and ways it saves afterwards.
enum OrderShown { OpenedWithTheTree, NewBesideTheTree, SeeTocTree, SummaryCancelled, PrintCancelled, PrintedUnchanged, OrderOkUnchanged };
enum SavedBy { Save, SaveAs, CloseAndSave };

// Where the page order's tree is selected before pages are added.
enum Place { DocumentNode, ChapterNode, TopPage, PageInChapter, NoSelection };

}  // namespace

class TstPrintDialog : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<TKDXset> doc_;
  std::unique_ptr<TPageSetupDialog> setup_;

  QString Pdf(const QString& name) { return home_.filePath(name); }
  PrintDialogValues Values(int editorPage = 0) {
    PrintDialogValues v;
    v.editorPage = editorPage;
    v.setup = setup_.get();
    return v;
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!book_.empty());
    if (!printtest::HavePoppler()) QSKIP("poppler-utils are needed to read the PDF back");
  }
  void init() {
    doc_ = std::make_unique<TKDXset>();
    QVERIFY(doc_->LoadFromFile(book_));
    setup_ = std::make_unique<TPageSetupDialog>();
  }

  // A page is listed once; numbers that are no page are refused; the list prints in its order.
  void listedPagesPrintOnceInOrder() {
    TFprint d(*doc_, Values());
    for (ObjectNumber n : {Page(1), Page(0), Page(1), ObjectNumber(-1), Page(99), MakeObjectNumber(immagine, 0)})
      d.AddPageToList(n);
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(1), Page(0)}));
    setup_->PrintToPdf(Pdf("two.pdf").toStdString());
    QVERIFY(d.Print());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(printtest::SheetCount(Pdf("two.pdf")), 2);
    QVERIFY(printtest::SheetText(Pdf("two.pdf"), 1).contains(kWritingText));
    QVERIFY(printtest::SheetText(Pdf("two.pdf"), 2).contains(kCoverText));
    // Moving the second up puts it first.
    d.SelectListRow(1);
    d.MoveSelected(-1);
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(0), Page(1)}));
    d.SelectListRow(0);
    d.DeleteSelected();
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(1)}));
  }

  // "Images scale:" on the options tab sizes the printed pictures: twice the scale, twice the size.
  void imagesScaleSizesThePictures() {
    auto printedArea = [&](int scale, const QString& name) {
      TFprint d(*doc_, Values(2));
      auto* box = d.findChild<QSpinBox*>("Escale");
      if (!box) return -1;
      if (scale) box->setValue(scale);
      setup_->PrintToPdf(Pdf(name).toStdString());
      if (!d.Print()) return -1;
      // The pixels of the picture's dark blue cover.
      const QImage sheet = printtest::Render(Pdf(name), 1, 50, home_.path());
      int area = 0;
      for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
          const QColor p = sheet.pixelColor(x, y);
          area += std::abs(p.red() - 40) < 15 && std::abs(p.green() - 70) < 15 && std::abs(p.blue() - 140) < 15;
        }
      return area;
    };
    const int standard = printedArea(0, "scale-standard.pdf");
    const int doubled = printedArea(5000, "scale-doubled.pdf");
    QVERIFY2(standard > 400, qPrintable(QString::number(standard)));
    // Twice as wide and high: four times the area.
    QVERIFY2(doubled > 3.4 * standard && doubled < 4.6 * standard, qPrintable(QString("%1 %2").arg(standard).arg(doubled)));
  }

  // The pop-up menus: the previews' "Next slide..." shows the page the shown one changes to by itself;
  // the tree's "Add chapter after" puts a chapter after the selected node, not inside it.
  void previewAndTreeMenus() {
    TimedChange change;
    change.seconds = 5;
    change.target = Page(2);
    change.WriteTo(doc_->GetObject(testoHtml, 0)->Record());
    TFprint d(*doc_, Values(0));
    auto action = [](QWidget& on, const QString& text) -> QAction* {
      for (QAction* a : on.actions())
        if (a->text() == text) return a;
      return nullptr;
    };
    QAction* next = action(d.OrderPreview(), "Next slide...");
    QVERIFY(next);
    QCOMPARE(d.OrderPreview().MainPageNumber(), 0);
    next->trigger();
    QCOMPARE(d.OrderPreview().MainPageNumber(), 2);
    next->trigger();  // page 2 changes to no other page
    QCOMPARE(d.OrderPreview().MainPageNumber(), 2);

    QTreeWidget& tree = d.OrderTree();
    QTreeWidgetItem* root = tree.topLevelItem(0);
    QVERIFY(root && root->childCount() > 0);
    // A page selected: the chapter items are off, the page items on.
    tree.setCurrentItem(root->child(0));
    QAction* after = action(tree, "Add chapter after");
    QVERIFY(after && !after->isEnabled() && !action(tree, "Add &chapter")->isEnabled());
    QVERIFY(action(tree, "Add page after")->isEnabled());
    // A chapter selected: the new one comes after it, beside it (the tree is filled anew after each).
    tree.setCurrentItem(root);
    action(tree, "Add &chapter")->trigger();
    auto chapterAt = [&]() {
      QTreeWidgetItem* top = tree.topLevelItem(0);
      for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->text(0) == "New chapter") return i;
      return -1;
    };
    const int at = chapterAt();
    QVERIFY(at >= 0);
    tree.setCurrentItem(tree.topLevelItem(0)->child(at));
    const int children = tree.topLevelItem(0)->childCount();
    QVERIFY(after->isEnabled());
    after->trigger();
    root = tree.topLevelItem(0);
    QCOMPARE(root->childCount(), children + 1);
    QCOMPARE(root->child(at)->text(0), QString("New chapter"));
    QCOMPARE(root->child(at + 1)->text(0), QString("New chapter"));
    QCOMPARE(root->child(at)->childCount(), 0);
    d.reject();
  }

  // An empty list prints the page the preview shows.
  void emptyListPrintsThePreviewedPage() {
    TFprint d(*doc_, Values(1));
    QCOMPARE(d.PreviewPageIndex(), 1);
    setup_->PrintToPdf(Pdf("preview.pdf").toStdString());
    QVERIFY(d.Print());
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(1)}));
    QCOMPARE(printtest::SheetCount(Pdf("preview.pdf")), 1);
    QVERIFY(printtest::SheetText(Pdf("preview.pdf"), 1).contains(kWritingText));
  }

  // "All, with default order" and "Print all" take the tree of contents' order; "All" the numbers' order.
  void defaultOrderFollowsTheTree() {
    TKDXorderedTree tree;
    tree.LinkedKDXset = doc_.get();
    tree.Editable = true;
    tree.Reload();
    tree.SelectNumber(Page(0));
    tree.MoveDown();
    tree.MoveDown();
    tree.StoreTree();
    std::vector<ObjectNumber> order;
    for (TKDXoggetto* p : PagesInDefaultOrder(*doc_)) order.push_back(p->Number());
    QCOMPARE(order, (std::vector<ObjectNumber>{Page(1), Page(2), Page(0)}));
    TFprint d(*doc_, Values());
    d.AllDefaultOrder();
    QCOMPARE(d.ListedPages(), order);
    d.AllByNumber();
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(0), Page(1), Page(2)}));
  }

  // "All" lists every page once; Delete removes the rows the user selected (clicked with Ctrl), however
  // they lie in the list, and keeps the others in their order.
  void deleteTakesTheSelectedRows_data() {
    QTest::addColumn<QList<int>>("selected");  // rows clicked with Ctrl
    QTest::addColumn<QList<int>>("left");      // the pages listed afterwards
    QTest::newRow("one row in the middle") << QList<int>{3} << QList<int>{0, 1, 2, 4, 5, 6};
    QTest::newRow("runs and single rows, first and last") << QList<int>{0, 2, 3, 6} << QList<int>{1, 4, 5};
    QTest::newRow("clicked from the bottom up") << QList<int>{5, 4, 1} << QList<int>{0, 2, 3, 6};
    QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4, 5, 6} << QList<int>{};
  }
  void deleteTakesTheSelectedRows() {
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, left);
    while (doc_->ObjectCount(testoHtml) < 7) kdxtest::AddObject(*doc_, testoHtml)->SetName("More");
    TFprint d(*doc_, Values());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.findChild<QTabWidget*>()->setCurrentIndex(0);
    QPushButton* all = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "All") all = b;
    QVERIFY(all && all->isVisible());
    QTest::mouseClick(all, Qt::LeftButton);
    auto* list = d.findChild<QTreeWidget*>("PagScelte");
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->topLevelItemCount(), 7);
    for (int row : selected) {
      list->scrollToItem(list->topLevelItem(row));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->topLevelItem(row)).center());
    }
    QCOMPARE(list->selectedItems().size(), selected.size());
    QTest::keyClick(list, Qt::Key_Delete);
    std::vector<ObjectNumber> want;
    for (int page : left) want.push_back(Page(page));
    QCOMPARE(d.ListedPages(), want);
    // "All" again lists every page once, in their order.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(d.ListedPages(), (std::vector<ObjectNumber>{Page(0), Page(1), Page(2), Page(3), Page(4), Page(5), Page(6)}));
    d.reject();
  }

  // Cancel after editing the order leaves the stored tree as it was, also after "Delete and list all".
  void cancelKeepsTheTree() {
    TKDXorderedTree tree;
    tree.LinkedKDXset = doc_.get();
    tree.Editable = true;
    tree.Reload();
    tree.SelectNumber(Page(0));
    tree.MoveDown();
    tree.StoreTree();
    const std::string before = StoredTree(*doc_);
    ScriptedPrompts prompts;
    TFprint d(*doc_, Values());
    prompts.QueueAnswer(PromptAnswer::Yes);
    d.DeleteAndListAll();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    d.AddChapter(false);
    d.reject();
    QVERIFY(!d.TreeStored());
    QCOMPARE(StoredTree(*doc_), before);
    // A document without a stored tree keeps none.
    TKDXset fresh;
    QVERIFY(fresh.LoadFromFile(book_));
    {
      TFprint e(fresh, Values());
      e.reject();
    }
    QCOMPARE(StoredTree(fresh), std::string("(none)"));
  }

  // A print that cannot be written is told as failed, and the dialog stays open; the next print works.
  void failedPrintIsTold() {
    ScriptedPrompts prompts;
    TFprint d(*doc_, Values());
    setup_->PrintToPdf(home_.filePath("no/such/folder/x.pdf").toStdString());
    QVERIFY(!d.Print());
    QVERIFY(d.result() != QDialog::Accepted);
    QVERIFY(!d.LastOutcome().printed);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(prompts.Records()[0].box.kind, PromptKind::Error);
    // The failed printer does not hold up the next print: another file is taken and printed.
    const QString pdf = Pdf("after-failure.pdf");
    setup_->PrintToPdf(pdf.toStdString());
    QCOMPARE(QString::fromStdString(setup_->PdfFile()), pdf);
    QVERIFY(d.Print());
    QCOMPARE(printtest::SheetCount(pdf), 1);
  }

  // With no printer the print goes to a PDF file that is asked for: cancelled, nothing is printed and
  // nothing is told; the printer is not left half started, so a file chosen afterwards is printed.
  void printToAFileAskedFor() {
    ScriptedPrompts prompts;
    TFprint d(*doc_, Values());
    QVERIFY(setup_->PdfFile().empty());
    prompts.QueueFile(false, "");
    QVERIFY(!d.Print());
    QCOMPARE(prompts.Records().size(), size_t(1));
    QCOMPARE(prompts.Records()[0].what, ScriptedPrompts::Record::File);
    const QString pdf = Pdf("asked.pdf");
    prompts.QueueFile(true, pdf.toStdString());
    QVERIFY(d.Print());
    QCOMPARE(prompts.Records().size(), size_t(2));
    QCOMPARE(printtest::SheetCount(pdf), 1);
    QCOMPARE(QString::fromStdString(setup_->PdfFile()), pdf);
  }

  // File > Print... in the authoring window: the dialog on the editor's page prints the chosen pages and
  // leaves the document unmodified. Predefined page order: a chapter added and kept.
  void printAndPageOrderFromTheWindow() {
    TMainForm w(ParseCommandLine({book_}));
    InstallPrintDialog(w.Services());
    w.show();
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    const QString pdf = Pdf("window.pdf");
    WhenShown<TFprint>([&](TFprint& d) {
      QCOMPARE(d.PreviewPageIndex(), 0);
      d.AllDefaultOrder();
      w.PageSetup()->PrintToPdf(pdf.toStdString());
      QVERIFY(d.Print());
    });
    w.Action(CommandId::FilePrint)->trigger();
    QCOMPARE(printtest::SheetCount(pdf), 3);
    QVERIFY(!w.State().modified);  // a print that left the page order as it was changes nothing

    bool seen = false;
    WhenShown<TFprint>(
        [&](TFprint& d) {
          QCOMPARE(d.windowTitle(), QString("Predefined page order; Chapters;"));
          d.OrderTree().setCurrentItem(d.OrderTree().topLevelItem(0));
          d.AddChapter(false);
          d.OkOrder();
        },
        &seen);
    w.Action(CommandId::PageOrder)->trigger();
    QVERIFY(seen);
    QVERIFY2(StoredTree(w.Document()).find("New chapter") != std::string::npos, StoredTree(w.Document()).c_str());
    w.State().modified = false;
  }

  // File > Print... of a page holding sixteen tables each nested in the cell of the one before: "Current"
  // and Print pressed by the mouse print them all, the innermost word included, with a few cell layouts
  // a table, into the PDF read back by pdftotext.
  void nestedTablesPrintFromTheWindow() {
    if (!printtest::HavePoppler()) QSKIP("poppler-utils are needed to read the PDF back");
    constexpr int depth = 16;
    const std::string book = home_.path().toStdString() + "/nested.kdx";
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book_));
      TKDXoggetto* cover = doc.GetObject(testoHtml, doc.CoverPageNumber());
      QVERIFY(cover);
      cover->SetFirstStreamText("<Z S0 >Before the tables" + kdxtest::NestedTablesMarkup(doc, depth, 0, 100) + '\0');
      QVERIFY(doc.SaveToFile(book));
    }
    TMainForm w(ParseCommandLine({book}));
    InstallPrintDialog(w.Services());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString pdf = Pdf("nested.pdf");
    int64_t layouts = -1;
    std::vector<ObjectNumber> listed;
    WhenShown<TFprint>([&](TFprint& d) {
      w.PageSetup()->PrintToPdf(pdf.toStdString());
      QPushButton* current = nullptr;
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "Current") current = b;
      QVERIFY(current);
      QTest::mouseClick(current, Qt::LeftButton);
      listed = d.ListedPages();
      const int64_t before = PrintedCellLayoutCount();
      QTest::mouseClick(d.findChild<QPushButton*>("BOk"), Qt::LeftButton);
      layouts = PrintedCellLayoutCount() - before;
    });
    w.Action(CommandId::FilePrint)->trigger();
    QCOMPARE(listed, std::vector<ObjectNumber>{Page(w.Document().CoverPageNumber())});
    QVERIFY2(layouts >= depth && layouts <= 6 * depth, qPrintable(QString("%1 cell layouts for %2 cells").arg(layouts).arg(depth)));
    QCOMPARE(printtest::SheetCount(pdf), 1);
    const QString text = printtest::SheetText(pdf, 1);
    QVERIFY2(text.contains("Before the tables") && text.contains("deep") && text.contains("After the tables"), qPrintable(text));
    w.State().modified = false;
  }

  // Predefined page order: "Choose..." (two pages, chosen in the chooser with the mouse) and the tree's
  // "Add page after" put the pages at the selected place: after a selected page, inside the chapter
  // that holds it; at the end of a selected chapter (Choose...) or after it (Add page after); at the
  // end of the document node; nothing without a selection. The e-book saved and read back keeps the tree
  // as the dialog showed it.
  void pagesGoAtTheSelectedPlace_data() {
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QStringList>("expected");
    // Before: the document node holds Cover, Recipes [Writing, Pictures] and the empty chapter Notes.
    const QString doc = "0.choose.kdx", cover = "1.Cover", recipes = "1.Recipes", notes = "1.Notes";
    const QString w2 = "2.Writing an ebook", p2 = "2.Pictures and tables", w1 = "1.Writing an ebook",
                  p1 = "1.Pictures and tables", cover2 = "2.Cover";
    const QStringList before{doc, cover, recipes, w2, p2, notes};
    QTest::addRow("Choose..., document node") << int(DocumentNode) << true << QStringList{doc, cover, recipes, w2, p2, notes, p1, w1};
    QTest::addRow("Choose..., chapter") << int(ChapterNode) << true << QStringList{doc, cover, recipes, w2, p2, p2, w2, notes};
    QTest::addRow("Choose..., page at top level") << int(TopPage) << true << QStringList{doc, cover, p1, w1, recipes, w2, p2, notes};
    QTest::addRow("Choose..., page in a chapter") << int(PageInChapter) << true << QStringList{doc, cover, recipes, w2, p2, w2, p2, notes};
    QTest::addRow("Choose..., nothing selected") << int(NoSelection) << true << before;
    // "Add page after" adds the page the order preview shows: the selected page, else the editor's cover.
    QTest::addRow("Add page after, document node") << int(DocumentNode) << false << QStringList{doc, cover, recipes, w2, p2, notes, cover};
    QTest::addRow("Add page after, chapter") << int(ChapterNode) << false << QStringList{doc, cover, recipes, w2, p2, cover, notes};
    QTest::addRow("Add page after, page at top level") << int(TopPage) << false << QStringList{doc, cover, cover, recipes, w2, p2, notes};
    QTest::addRow("Add page after, page in a chapter") << int(PageInChapter) << false << QStringList{doc, cover, recipes, w2, w2, p2, notes};
    QTest::addRow("Add page after, nothing selected") << int(NoSelection) << false << before;
  }
  void pagesGoAtTheSelectedPlace() {
    QFETCH(int, place);
    QFETCH(bool, choose);
    QFETCH(QStringList, expected);
    const std::string book = home_.path().toStdString() + "/choose.kdx";
    QVERIFY(WriteSampleEbook(book));
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book));
      TKDXorderedTree tree;
      tree.LinkedKDXset = &doc;
      tree.Editable = true;
      tree.Reload();
      tree.Selected = tree.Roots()[0].get();
      // Document: Cover, Writing, Pictures -> Cover, Recipes [Writing, Pictures], Notes.
      tree.DeleteNode(tree.Roots()[0]->children[2].get());
      tree.DeleteNode(tree.Roots()[0]->children[1].get());
      tree.Selected = tree.Roots()[0].get();
      tree.AddChapter("Recipes", false);
      tree.AddObjectNode(Page(1), false);
      tree.AddObjectNode(Page(2), false);
      tree.Selected = tree.Roots()[0].get();
      tree.AddChapter("Notes", false);
      tree.StoreTree();
      QVERIFY(doc.SaveToFile(book));
    }
    const auto outline = [](const TKDXorderedTree& tree) {
      std::vector<std::pair<std::string, TKDXoggetto*>> lines;
      tree.GetOutline(lines);
      QStringList out;
      // The document node is no chapter: its line is made here.
      out << "0." + QString::fromStdString(tree.Roots()[0]->text);
      for (const auto& [line, object] : lines) out << QString::fromStdString(line);
      return out;
    };
    TMainForm w(ParseCommandLine({book}));
    InstallPrintDialog(w.Services());
    InstallPageChooser(w.Services());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    const auto button = [](QWidget& parent, const QString& text) {
      for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
      return static_cast<QPushButton*>(nullptr);
    };
    // In the chooser: click page 2, then page 1 in its list, each followed by "Add current page".
    const auto chooseTwo = [&](TFscegliPag& p) {
      auto* list = p.findChild<QTreeWidget*>("KDXListViewPag");
      QVERIFY(list);
      for (int page : {2, 1}) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && !item; ++i)
          if (list->topLevelItem(i)->text(0) == QString::fromStdString(w.Document().GetObject(testoHtml, page)->GetName()))
            item = list->topLevelItem(i);
        QVERIFY(item);
        list->scrollToItem(item);
        // The row is wider than the list: the click goes to the part of it that shows.
        const QRect row = list->visualItemRect(item).intersected(list->viewport()->rect());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseClick(button(p, "Add current page"), Qt::LeftButton);
      }
      QCOMPARE(p.PagScelte(), (std::vector<ObjectNumber>{Page(2), Page(1)}));
      QTest::mouseClick(button(p, "&Ok"), Qt::LeftButton);  // a click takes the focus from the search field
    };
    QStringList shown;  // the tree as the dialog shows it afterwards
    bool seen = false;
    WhenShown<TFprint>(
        [&](TFprint& d) {
          TKDXorderedTreeView& tree = d.OrderTree();
          QTreeWidgetItem* root = tree.topLevelItem(0);
          QVERIFY(root && root->childCount() == 3);
          QTreeWidgetItem* target = place == DocumentNode    ? root
                                    : place == ChapterNode   ? root->child(1)
                                    : place == TopPage       ? root->child(0)
                                    : place == PageInChapter ? root->child(1)->child(0)
                                                             : nullptr;
          if (target) {
            tree.scrollToItem(target);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(target).center());
            QCOMPARE(tree.currentItem(), target);
          } else {
            tree.setCurrentItem(nullptr);
            tree.clearSelection();
          }
          QPushButton* chooseButton = button(d, "Choose...");
          QAction* after = nullptr;
          for (QAction* a : tree.actions())
            if (a->text() == "Add page after") after = a;
          QVERIFY(chooseButton && after);
          QCOMPARE(chooseButton->isEnabled(), place != NoSelection);
          QCOMPARE(after->isEnabled(), place != NoSelection);
          if (place != NoSelection) {
            if (choose) {
              WhenShown<TFscegliPag>(chooseTwo);
              QTest::mouseClick(chooseButton, Qt::LeftButton);
            } else {
              after->trigger();
            }
          }
          shown = outline(tree.Tree);
          QTest::mouseClick(button(d, "&Ok"), Qt::LeftButton);
        },
        &seen);
    w.Action(CommandId::PageOrder)->trigger();
    QVERIFY(seen);
    QCOMPARE(shown, expected);
    w.Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    TKDXorderedTree tree;
    tree.LinkedKDXset = &back;
    tree.Reload();
    QCOMPARE(outline(tree), expected);
    w.State().modified = false;
  }

  // "All, with default order" lists the tree as edited in the dialog, before it is stored; a page the
  // tree lists twice is listed, and printed by File > Print all, once.
  void defaultOrderIsTheTreeAsEdited() {
    printtest::AnsweringPrintDialogs dialogs;
    const std::string book = home_.path().toStdString() + "/twice.kdx";
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book_));
      TKDXorderedTree tree;
      tree.LinkedKDXset = &doc;
      tree.Reload();
      tree.SelectNumber(Page(2));
      tree.AddObjectNodeAfterSelected(Page(0));  // Cover, Writing, Pictures, Cover
      tree.StoreTree();
      QVERIFY(doc.SaveToFile(book));
    }
    TMainForm w(ParseCommandLine({book}));
    InstallPrintDialog(w.Services());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    std::vector<ObjectNumber> listed;
    WhenShown<TFprint>([&](TFprint& d) {
      // On the order tab: Pictures (the third node) moved up twice, to the top, by the mouse.
      auto* tabs = d.findChild<QTabWidget*>();
      QVERIFY(tabs);
      tabs->setCurrentIndex(1);
      TKDXorderedTreeView& tree = d.OrderTree();
      QVERIFY(tree.isVisible());
      QTreeWidgetItem* pictures = tree.topLevelItem(0)->child(2);
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(pictures).center());
      QPushButton* up = d.findChild<QPushButton*>("BupN");
      QVERIFY(up);
      QTest::mouseClick(up, Qt::LeftButton);
      QTest::mouseClick(up, Qt::LeftButton);
      tabs->setCurrentIndex(0);
      auto* all = d.findChild<QPushButton*>("Btutte");
      QVERIFY(all && all->isVisible());
      QTest::mouseClick(all, Qt::LeftButton);
      listed = d.ListedPages();
      d.reject();
    });
    w.Action(CommandId::FilePrint)->trigger();
    QCOMPARE(listed, (std::vector<ObjectNumber>{Page(2), Page(0), Page(1)}));
    dialogs.pdf = Pdf("print-all.pdf");
    w.Action(CommandId::PrintAll)->trigger();
    QCOMPARE(printtest::SheetCount(dialogs.pdf), 3);
    QVERIFY(printtest::SheetText(dialogs.pdf, 1).contains(kCoverText));
    QVERIFY(printtest::SheetText(dialogs.pdf, 2).contains(kWritingText));
    w.State().modified = false;
  }

  // "See TOC tree" shows the tree of contents beside the editor in the stored order; clicking a page
  // shows it in the editor; the command hides it again.
  void contentsTreeBesideTheEditor() {
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.ContentsTreeVisible());
    {
      TKDXorderedTree tree;
      tree.LinkedKDXset = &w.Document();
      tree.Editable = true;
      tree.Reload();
      tree.SelectNumber(Page(0));
      tree.MoveDown();
      tree.StoreTree();
    }
    w.Action(CommandId::SeeTocTree)->trigger();
    QVERIFY(w.ContentsTreeVisible());
    QVERIFY(w.Action(CommandId::SeeTocTree)->isChecked());
    TKDXorderedTreeView& tree = *w.ContentsTree();
    QTreeWidgetItem* root = tree.topLevelItem(0);
    QVERIFY(root && root->isExpanded());
    QCOMPARE(root->childCount(), 3);
    QCOMPARE(root->child(0)->text(0), QString("Writing an ebook"));
    QCOMPARE(root->child(1)->text(0), QString("Cover"));
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    QTreeWidgetItem* pictures = root->child(2);
    tree.scrollToItem(pictures);
    QTest::qWait(100);  // the tree is laid out beside the editor
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(pictures).center());
    QTRY_COMPARE(w.Editor()->MainPageNumber(), 2);
    w.Action(CommandId::SeeTocTree)->trigger();
    QVERIFY(!w.ContentsTreeVisible());
    w.State().modified = false;
    w.Document().Modified = false;
  }

  // Showing the page order changes nothing: an e-book without a stored order is saved without one (a
  // stored default would keep the pages of that moment, so that pages added later are left out of the
  // order that prints, exports contents and reads), whichever way the order was shown and the e-book saved.
  void shownOrderIsNotSaved_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("saved");
    QTest::newRow("opened with its tree shown, Save") << int(OpenedWithTheTree) << int(Save);
    QTest::newRow("opened with its tree shown, close and save") << int(OpenedWithTheTree) << int(CloseAndSave);
    QTest::newRow("File > New ebook beside the tree, Save") << int(NewBesideTheTree) << int(Save);
    QTest::newRow("See TOC tree, Save") << int(SeeTocTree) << int(Save);
    QTest::newRow("See TOC tree, Save As") << int(SeeTocTree) << int(SaveAs);
    QTest::newRow("Contents... cancelled, Save As") << int(SummaryCancelled) << int(SaveAs);
    QTest::newRow("Contents... cancelled, close and save") << int(SummaryCancelled) << int(CloseAndSave);
    QTest::newRow("Print... cancelled, Save") << int(PrintCancelled) << int(Save);
    QTest::newRow("Print... printed, Save As") << int(PrintedUnchanged) << int(SaveAs);
    QTest::newRow("page order Ok, Save") << int(OrderOkUnchanged) << int(Save);
    QTest::newRow("page order Ok, close and save") << int(OrderOkUnchanged) << int(CloseAndSave);
  }
  void shownOrderIsNotSaved() {
    QFETCH(int, shown);
    QFETCH(int, saved);
    ScriptedPrompts prompts;
    const std::string file = home_.filePath(QString("shown-%1-%2.kdx").arg(shown).arg(saved)).toStdString();
    QFile::remove(QString::fromStdString(file));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(file)));
    QCOMPARE(TreeInFile(file), std::string("(none)"));

    if (shown == OpenedWithTheTree) {
      // "show TOC" set in the hypertext properties and saved: the e-book opens with its tree beside the page.
      auto w = OpenWindowOnFile(file);
      QVERIFY(w);
      InstallHypertextOptions(w->Services());
      bool seen = false;
      WhenShown<TFopzHyp>(
          [](TFopzHyp& d) {
            QTest::mouseClick(d.CBviewTOC, Qt::LeftButton, {}, QPoint(8, d.CBviewTOC->height() / 2));
            QVERIFY(d.CBviewTOC->isChecked());
            QTest::mouseClick(d.BOk, Qt::LeftButton);
          },
          &seen);
      QVERIFY(ChooseMenuItem(*w, CommandId::HypertextProperties));
      QVERIFY(seen);
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
      QVERIFY(w->close());
    }
    auto w = OpenWindowOnFile(file);
    QVERIFY(w);
    InstallPrintDialog(w->Services());
    InstallSearchPackage(w->Services());
    if (shown == NewBesideTheTree) {
      // The tree stays beside the page when File > New ebook replaces the e-book; the new one is saved
      // under the row's name.
      QVERIFY(ChooseMenuItem(*w, CommandId::SeeTocTree));
      QVERIFY(ChooseMenuItem(*w, CommandId::FileNew));
      QVERIFY(w->Document().KDXFileName().empty());
      QVERIFY(!w->State().modified);
      QVERIFY(QFile::remove(QString::fromStdString(file)));
    }
    QCOMPARE(w->ContentsTreeVisible(), shown == OpenedWithTheTree || shown == NewBesideTheTree);
    // A word typed on the cover: the save has something to write.
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box && w->State().editMode);
    box->setFocus(Qt::MouseFocusReason);
    w->Editor()->SetActiveControl(box);
    int32_t para = -1;
    for (size_t i = 0; i < box->Paragraphs().size() && para < 0; ++i)
      if (box->Paragraphs()[i]->Text().size() > 6) para = static_cast<int32_t>(i);
    if (shown == NewBesideTheTree) para = 0;  // the new e-book's empty cover
    QVERIFY(para >= 0);
    box->SelectRange({para, 0}, {para, 0});
    QTest::keyClicks(box, "Zqxword ");
    QVERIFY(w->EditorModified());

    bool seen = true;
    const QString pdf = Pdf(QString("shown-%1-%2.pdf").arg(shown).arg(saved));
    switch (OrderShown(shown)) {
      case OpenedWithTheTree:
      case NewBesideTheTree: break;
      case SeeTocTree:
        QVERIFY(ChooseMenuItem(*w, CommandId::SeeTocTree));
        QVERIFY(w->ContentsTreeVisible());
        QVERIFY(w->ContentsTree()->topLevelItem(0) && w->ContentsTree()->topLevelItem(0)->childCount() == 3);
        break;
      case SummaryCancelled:
        seen = false;
        WhenShown<TFindice>(
            [](TFindice& d) {
              auto* buttons = d.findChild<QDialogButtonBox*>();
              QVERIFY(buttons && d.OrderTree()->topLevelItem(0));
              QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            },
            &seen);
        QVERIFY(ChooseMenuItem(*w, CommandId::InsertContents));
        break;
      case PrintCancelled:
      case PrintedUnchanged:
      case OrderOkUnchanged: {
        seen = false;
        if (shown == PrintedUnchanged) w->PageSetup()->PrintToPdf(pdf.toStdString());
        const QString button = shown == PrintCancelled ? "&Cancel" : shown == PrintedUnchanged ? "&Print" : "&Ok";
        WhenShown<TFprint>(
            [&](TFprint& d) {
              QVERIFY(d.OrderTree().topLevelItem(0));
              QPushButton* b = ButtonCalled(d, button);
              QVERIFY(b);
              QTest::mouseClick(b, Qt::LeftButton);
            },
            &seen);
        QVERIFY(ChooseMenuItem(*w, shown == OrderOkUnchanged ? CommandId::PageOrder : CommandId::FilePrint));
        if (shown == PrintedUnchanged) QCOMPARE(printtest::SheetCount(pdf), 1);
        break;
      }
    }
    QVERIFY(seen);

    std::string written = file;
    switch (SavedBy(saved)) {
      case Save:
        if (shown == NewBesideTheTree) prompts.QueueFile(true, file);  // a new e-book's name is asked
        QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
        if (shown == NewBesideTheTree) QCOMPARE(prompts.Records().back().what, ScriptedPrompts::Record::File);
        break;
      case SaveAs:
        written = home_.filePath(QString("shown-%1-%2-as.kdx").arg(shown).arg(saved)).toStdString();
        QFile::remove(QString::fromStdString(written));
        prompts.QueueFile(true, written);
        QVERIFY(ChooseMenuItem(*w, CommandId::FileSaveAs));
        QCOMPARE(prompts.Records().back().what, ScriptedPrompts::Record::File);
        break;
      case CloseAndSave:
        prompts.QueueAnswer(PromptAnswer::Yes);
        QVERIFY(w->close());
        QVERIFY(!prompts.Texts().empty());  // the save question was asked
        break;
    }
    if (saved != CloseAndSave) {
      QVERIFY(!w->State().modified);
      QVERIFY(w->close());
    }
    w.reset();
    TKDXset back;
    QVERIFY(back.LoadFromFile(written));
    QVERIFY(kdxtest::FirstContent(back.GetObject(testoHtml, 0)).find("Zqxword") != std::string::npos);
    QCOMPARE(TreeInFile(written), std::string("(none)"));
    QCOMPARE(back.Header().ShowContentsTree(), shown == OpenedWithTheTree);
  }

  // The page chooser: its list in page order; a page added twice is listed once; with browsing on, pages reached in the preview
  // join in the order visited; the installed service answers the chosen pages, Cancel nothing.
  void pageChooser() {
    TFscegliPag d(*doc_, 0);
    d.SelectPage(2);
    QCOMPARE(d.PreviewPage(), 2);
    d.AddCurrentPage();
    d.AddCurrentPage();
    QCOMPARE(d.PagScelte(), std::vector<ObjectNumber>{Page(2)});
    d.SetAddBrowsed(true);
    d.Preview().SetMainPageNumber(1);
    d.Preview().SetMainPageNumber(0);
    QCOMPARE(d.PagScelte(), (std::vector<ObjectNumber>{Page(2), Page(1), Page(0)}));
    QCOMPARE(d.SelectedPage(), 0);

    TMainForm w(ParseCommandLine({book_}));
    w.show();
    DialogServices services;
    InstallPageChooser(services);
    CommandContext c = w.Context();
    // The list is in page order whatever the pages' sizes: the cover made the largest page.
    w.Document().GetObject(testoHtml, 0)->SetFirstStreamText("<Z S0 >" + std::string(20000, 'x') + '\0');
    std::vector<int> listed;
    WhenShown<TFscegliPag>([&](TFscegliPag& p) {
      auto* list = p.findChild<TKDXListView*>("KDXListViewPag");
      QVERIFY(list);
      for (int i = 0; i < list->topLevelItemCount(); ++i) listed.push_back(list->ItemObject(list->topLevelItem(i))->Index());
      p.SelectPage(1);
      p.AddCurrentPage();
      p.accept();
    });
    const PageChoiceResult chosen = services.ChoosePages(c);
    QVERIFY(chosen.ok);
    QVERIFY(listed.size() > 2);
    QVERIFY(std::is_sorted(listed.begin(), listed.end()));
    QCOMPARE(chosen.pages, std::vector<ObjectNumber>{Page(1)});
    WhenShown<TFscegliPag>([&](TFscegliPag& p) {
      p.SelectPage(1);
      p.AddCurrentPage();
      p.reject();
    });
    QVERIFY(!services.ChoosePages(c).ok);
  }
};

QTEST_MAIN(TstPrintDialog)
#include "tst_printdialog.moc"
