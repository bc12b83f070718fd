// Annotations and media in the authoring window: Insert > Annotations... and Animation/sound... put the
// dialogs' objects at the caret; a double click on an annotation opens its dialog on its values and
// the edit is one undo step.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QScrollArea>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QDir>
#include <QLabel>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "authoring/AuthoringMain.h"
#include "text/TKDXparag.h"
#include "authoring/SampleEbook.h"
#include "authoring/CommandPopups.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/frames/TFFloat.h"
#include "dialogs/objects/ObjectsPackage.h"
#include "dialogs/objects/TFmultimedia.h"
#include "document/TOvPropLoader.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/lists/TOvPropList.h"
#include "views/objects/TKDXpictureDisplay.h"
#include "support/AnsweringDialogs.h"
#include "views/objects/TMyyVisual.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// A prototype of a library file: its sub-type (0 would be a deleted one) and its property definitions
// (name, kind pairs).
struct PrototypeSpec {
  std::string name;
  uint8_t subType = 1;
  std::vector<std::string> definitions;
};

// Writes a library whose prototypes stand in one folder of its tree; false when it could not be saved.
bool WriteLibrary(const std::string& path, const std::string& folder, const std::vector<PrototypeSpec>& prototypes) {
  TKDXset library;
  library.NewDocument();
  std::string tree = "a0,-2,library\r\na1,-3," + folder + "\r\n";
  for (const PrototypeSpec& spec : prototypes) {
    TKDXoggetto* p = kdxtest::AddObject(library, custom);
    p->SetName(spec.name);
    p->SetStatus(spec.subType);
    auto stream = std::make_unique<TMemoryStream>();
    const int32_t noFiles = 0;
    stream->WriteBuffer(&noFiles, 4);
    WritePropertyLines(*stream, spec.definitions);
    p->SetFirstStream(std::move(stream));
    tree += "a2," + std::to_string(p->Number()) + ",x\r\n";
  }
  library.CustomTreeObject()->SetFirstStreamText(tree);
  return library.SaveToFile(path, 2, 0);
}

// The texts of the tree's nodes, depth first, each indented by its level.
QStringList TreeTexts(const QTreeWidget& tree) {
  QStringList out;
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
    int level = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++level;
    out << QString(level, ' ') + (*it)->text(0);
  }
  return out;
}

QTreeWidgetItem* ItemNamed(const QTreeWidget& tree, const QString& text) {
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// A click on the node, as the user chooses it.
void ClickNode(QTreeWidget& tree, const QString& text) {
  QTreeWidgetItem* item = ItemNamed(tree, text);
  QVERIFY2(item, qPrintable(text));
  tree.scrollToItem(item);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

int RowOf(TOvPropList& list, const std::string& name) {
  for (int r = 0; r < list.PropCount(); ++r)
    if (list.Prop(r).Name == name) return r;
  return -1;
}

// Runs check on the multimedia dialog once it is open (the command that opens it runs meanwhile).
void OnMultimediaDialog(std::function<void(TFmultimedia&)> check) {
  QTimer::singleShot(0, [check] {
    auto* dialog = qobject_cast<TFmultimedia*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTest::qFail("the multimedia dialog is not open", __FILE__, __LINE__);
      return;
    }
    check(*dialog);
    if (dialog->isVisible()) dialog->BCancel->click();
  });
}

TMyyVisual* ViewOfKind(TKDXbox& box, int kind) {
  for (auto* v : box.findChildren<TMyyVisual*>())
    if (v->Model() && v->Model()->Kind() == kind) return v;
  return nullptr;
}

}  // namespace

class TstObjectCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string page_, book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
    page_ = home_.path().toStdString() + "/page.html";
    std::ofstream(page_) << "<html><body><p>before</p></body></html>";
  }

  void annotationInsertedAndEditedByDoubleClick() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    CommandContext c = w.Context();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 3}, {0, 3});
    w.RefreshCommandState();

    std::vector<AnnotationValues> shown;
    std::vector<bool> existing;
    w.Services().SetInsertObjectEditor([&](CommandContext&, InsertObjectValues& v, const InsertObjectRequest& r) {
      shown.push_back(v.annotation);
      existing.push_back(r.existing);
      v.subType = kAnnotationObject;
      v.annotation.author = r.existing ? "Second" : "First";
      v.annotation.text = r.existing ? "changed" : "a note";
      return 1;
    });
    QAction* insert = w.Action(CommandId::InsertAnnotation);
    QVERIFY(insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(existing, std::vector<bool>{false});
    TMyyVisual* view = ViewOfKind(*box, shortObj);
    QVERIFY(view);
    QCOMPARE(view->Model()->Status(), kAnnotationObject);

    TKDXundoList& undo = w.Document().UndoHistory();
    const size_t before = undo.UndoSteps().size();
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QCOMPARE(existing, (std::vector<bool>{false, true}));
    QCOMPARE(shown.back().author, std::string("First"));
    QCOMPARE(shown.back().text, std::string("a note"));
    AnnotationValues stored;
    ReadAnnotation(*view->Model(), stored);
    QCOMPARE(stored.author, std::string("Second"));
    QCOMPARE(stored.text, std::string("changed"));
    QCOMPARE(undo.UndoSteps().size(), before + 1);
    w.State().modified = false;
  }

  // Insert > Html > Within text... (Ctrl+H) and Insert > Open/close windows...: the dialog starts on its
  // HTML and window pages; what it gives back is the object at the caret, read back the same when opened
  // again by a double click (the window's special link found through the page).
  void htmlAndWindowObjectsInsertedAndReadBack() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, book_));
    TKDXoggetto* cover = PageNamed(w.Document(), "Cover");
    TKDXoggetto* target = PageNamed(w.Document(), "Writing an ebook");
    QVERIFY(cover && target);
    QVERIFY(w.Editor()->ShowPage(cover->Index()));
    const int32_t targetNumber = target->Number();
    const std::string targetName = target->GetName();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 3}, {0, 3});
    w.RefreshCommandState();

    std::vector<InsertObjectRequest> requests;
    std::vector<InsertObjectValues> shown;
    InsertObjectValues answer;
    w.Services().SetInsertObjectEditor([&](CommandContext&, InsertObjectValues& v, const InsertObjectRequest& r) {
      requests.push_back(r);
      shown.push_back(v);
      if (r.existing) return 0;
      v = answer;
      return 1;
    });
    answer.subType = kHtmlObject;
    answer.html = "<b>raw</b>";
    answer.htmlChanged = true;
    QTest::keyClick(box, Qt::Key_H, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(requests[0].startPage, 0);
    TMyyVisual* html = ViewOfKind(*box, shortObj);
    QVERIFY(html);
    QCOMPARE(html->Model()->Status(), kHtmlObject);
    QVERIFY(html->Model()->SecondStream());
    QCOMPARE(html->Model()->SecondStream()->AsString(), std::string("<b>raw</b>"));

    answer = {};
    answer.subType = kWindowObject;
    answer.window.name = "helpwin";
    answer.window.page = targetNumber;
    answer.window.appearAs = 1;
    answer.window.description.width = 320;
    answer.window.description.height = 200;
    answer.window.description.scrollBars = true;
    box->setFocus();
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::InsertWindowScript)->isEnabled());
    w.Action(CommandId::InsertWindowScript)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 2);
    QCOMPARE(requests[1].startPage, 2);
    TMyyVisual* window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    // The page stored and shown again; then the object opened again: the dialog shows what was stored,
    // with the page's name.
    const int shownPage = w.Editor()->MainPageNumber();
    w.Editor()->SetMainPageNumber(-1);
    w.Editor()->SetMainPageNumber(shownPage);
    QCoreApplication::processEvents();
    box = FirstBox(w);
    QVERIFY(box);
    window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    // Its pop-up menu offers "Go to related page...", which follows the window's link to its page; the
    // HTML object's menu does not offer it.
    QMenu* menu = w.Popup(PopupId::Simple);
    QAction* related = nullptr;
    html = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kHtmlObject) html = v;
    QVERIFY(html);
    QTest::mouseClick(html, Qt::RightButton, {}, QPoint(3, 3));
    QTRY_VERIFY(menu->isVisible());
    related = menu->findChild<QAction*>("Vaiapaginariferita1");
    QVERIFY(related);
    QVERIFY(!related->isVisible());
    menu->hide();
    QTest::qWait(QApplication::doubleClickInterval() + 20);  // a second click, not a double click
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(3, 3));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(related->isVisible() && related->isEnabled());
    related->trigger();
    menu->hide();
    QCoreApplication::processEvents();
    QCOMPARE(w.Editor()->MainPageNumber(), PageNamed(w.Document(), targetName)->Index());
    w.Editor()->SetMainPageNumber(shownPage);
    QCoreApplication::processEvents();
    box = FirstBox(w);
    QVERIFY(box);
    window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 3);
    QVERIFY(requests[2].existing);
    QCOMPARE(requests[2].pageName, targetName);
    const WindowObjectValues& back = shown[2].window;
    QCOMPARE(shown[2].subType, kWindowObject);
    QCOMPARE(back.name, std::string("helpwin"));
    QCOMPARE(back.page, targetNumber);
    QCOMPARE(int(back.appearAs), 1);
    QVERIFY(back.independent && !back.close);
    QCOMPARE(back.description.width, int16_t(320));
    QVERIFY(back.description.scrollBars);

    w.State().modified = false;
  }

  // Insert > Custom component...: the dialog starts on "Custom"; the library's prototype comes into the
  // e-book, updating the one of the same name there rather than adding a second, and the instance at the
  // caret names it.
  void customComponentUpdatesTheSameNamedPrototype() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    auto streamOf = [](const std::string& text) {
      auto s = std::make_unique<TMemoryStream>();
      const int32_t none = 0;
      s->WriteBuffer(&none, 4);
      s->WriteBuffer(text.data(), text.size());
      return s;
    };
    TKDXoggetto* ours = kdxtest::AddObject(w.Document(), custom);
    ours->SetName("clock");
    ours->SetFirstStream(streamOf("old"));
    TKDXoggetto* theirs = kdxtest::AddObject(*w.PrototypeLibrary(), custom);
    theirs->SetName("Clock");
    theirs->SetFirstStream(streamOf("new"));
    const int prototypes = w.Document().ObjectCount(custom);

    std::vector<int> kinds;
    w.Services().SetMediaEditor([&](CommandContext&, MediaValues& v, const std::string&, bool) {
      kinds.push_back(v.kind);
      v.kind = kPrototypeInstance;
      v.reference = theirs->Number();
      v.width = v.height = 15;
      return 1;
    });
    box->setFocus();
    w.RefreshCommandState();
    QAction* insert = w.Action(CommandId::InsertCustomComponent);
    QVERIFY(insert->isVisible() && insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(kinds, std::vector<int>{kPrototypeInstance});
    QCOMPARE(w.Document().ObjectCount(custom), prototypes);
    TMemoryStream updated;
    QVERIFY(ours->CopyFirstStreamTo(updated));
    QCOMPARE(updated.AsString().substr(4), std::string("new"));
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    QCOMPARE(view->Model()->Status(), kPrototypeInstance);
    QCOMPARE(view->Model()->Record().I32(mediarec::Source), ours->Number());
    w.State().modified = false;
  }

  // Insert > Custom component... with the real dialog: the tree shows the library's folder with its
  // prototypes; the one clicked shows its properties (and its size panel for sub-type 2); a picture
  // chosen for a property shows in the preview while "Preview" is checked; OK puts the instance with its
  // values at the caret, naming the e-book's prototype of that name, updated from the library's.
  void customComponentChosenInALibraryFolder() {
    ScriptedPrompts prompts;
    const std::string library = home_.path().toStdString() + "/widgets.cus";
    QVERIFY(WriteLibrary(library, "Widgets",
                         {{"Clock", 2, {"Caption", "1", "Face", "7"}}, {"Gauge", 1, {"Target", "6"}}}));
    WriteOption("DefaultLib", library);
    WriteOption("MMAnte", "1");
    const std::string png = home_.path().toStdString() + "/face.png";
    QImage face(24, 16, QImage::Format_RGB32);
    face.fill(Qt::red);
    QVERIFY(face.save(QString::fromStdString(png)));

    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    TKDXoggetto* ours = kdxtest::AddObject(w.Document(), custom);
    ours->SetName("clock");
    const int prototypes = w.Document().ObjectCount(custom);
    AnsweringDialogs answers(w.Services());
    InstallObjectDialogs(w.Services());
    TKDXoggetto* image = w.Document().NewImageObject(png, false, 24, 16);
    QVERIFY(image && !image->Registered());
    answers.imageAnswers.push_back({true, image, {image}});
    TKDXoggetto* page = w.Document().GetObject(testoHtml, 0);
    QVERIFY(page);
    answers.linkAnswers.push_back({true, page});

    bool checked = false;
    OnMultimediaDialog([&](TFmultimedia& d) {
      QCOMPARE(d.PageControl1->currentWidget(), d.TabSheet1);
      QVERIFY(d.BProt->isVisible());
      QCOMPARE(TreeTexts(*d.KDXorderedTree1), (QStringList{"library", " Widgets", "  Clock", "  Gauge"}));
      QVERIFY(!d.ImagePreview->isVisible() && !d.PagePreview->isVisible() && !d.BEditFile->isVisible());
      ClickNode(*d.KDXorderedTree1, "Gauge");
      QCOMPARE(d.OvPropList1->PropCount(), 1);
      QVERIFY(!d.PDimensioni->isVisible());
      d.OvPropList1->DoEdit(0);  // its page, chosen in the link editor, shows in the page preview
      QCOMPARE(answers.linkRequests.back().mode, uint8_t(4));
      QVERIFY(d.PagePreview->isVisible() && !d.ImagePreview->isVisible());
      QCOMPARE(d.PagePreview->MainPageNumber(), page->Index());
      QCOMPARE(d.OvPropList1->item(0, 1)->text(), QString::fromStdString(page->GetName()));
      ClickNode(*d.KDXorderedTree1, "Widgets");  // a folder chooses nothing
      QCOMPARE(d.ChosenPrototype()->GetName(), std::string("Gauge"));
      ClickNode(*d.KDXorderedTree1, "Clock");
      QCOMPARE(d.ChosenPrototype()->GetName(), std::string("Clock"));
      QVERIFY(d.PDimensioni->isVisible());
      QCOMPARE(d.OvPropList1->PropCount(), 2);
      const int caption = RowOf(*d.OvPropList1, "Caption"), faceRow = RowOf(*d.OvPropList1, "Face");
      QVERIFY(caption >= 0 && faceRow >= 0);
      d.OvPropList1->setCurrentCell(caption, 1);  // its editor opens: typed into, kept on leaving it
      QLineEdit* editor = nullptr;
      for (QLineEdit* e : d.OvPropList1->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
      QVERIFY(editor);
      QTest::keyClicks(editor, "Noon");
      d.OvPropList1->setCurrentCell(faceRow, 1);
      QVERIFY(!d.ImagePreview->isVisible());  // no picture yet
      d.OvPropList1->DoEdit(faceRow);          // its "..." button: the image chooser
      QVERIFY(image->Registered());
      QCOMPARE(d.OvPropList1->item(faceRow, 1)->text(), QString::fromStdString(image->GetName()));
      QVERIFY(d.ImagePreview->isVisible());
      QVERIFY(d.ImageDisplay->Picture());
      QCOMPARE(d.ImageDisplay->Picture()->Width(), 24);
      d.CBante->setChecked(false);
      QVERIFY(!d.ImagePreview->isVisible());
      d.CBante->setChecked(true);
      QVERIFY(d.ImagePreview->isVisible());
      d.EDimX->SetValue(40);
      d.BOk->click();
      checked = true;
    });
    box->setFocus();
    w.RefreshCommandState();
    w.Action(CommandId::InsertCustomComponent)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(checked);
    QCOMPARE(w.Document().ObjectCount(custom), prototypes);
    QVERIFY(ours->HasFirstStream());
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    TKDXoggetto& instance = *view->Model();
    QCOMPARE(instance.Status(), kPrototypeInstance);
    QCOMPARE(instance.Record().I32(mediarec::Source), ours->Number());
    QCOMPARE(int(instance.Record().I16(mediarec::Width)), 40);
    TMemoryStream values;
    QVERIFY(instance.CopyFirstStreamTo(values));
    TOvPropLoader read;
    TMemoryStream definitions;
    QVERIFY(PrototypeDefinitions(*ours, definitions));
    definitions.SetPosition(0);
    read.LoadDefinitions(definitions);
    values.SetPosition(0);
    read.LoadValues(values);
    QVERIFY(read.FindProp("caption") && read.FindProp("face"));
    QCOMPARE(read.FindProp("caption")->Value, std::string("Noon"));
    QCOMPARE(read.FindProp("face")->Value, std::to_string(image->Number()));
    QCOMPARE(ReadOption("MMAnte"), std::string("1"));

    // Opened again by a double click: its own prototype only, with its values; its picture previewed.
    checked = false;
    OnMultimediaDialog([&](TFmultimedia& d) {
      QVERIFY(!d.KDXorderedTree1->isVisible() && !d.BProt->isVisible());
      QCOMPARE(d.ChosenPrototype(), ours);
      QCOMPARE(d.EDimX->Value(), 40);
      const int faceRow = RowOf(*d.OvPropList1, "Face");
      QVERIFY(faceRow >= 0);
      d.OvPropList1->setCurrentCell(faceRow, 1);
      QVERIFY(d.ImagePreview->isVisible());
      QCOMPARE(d.OvPropList1->item(faceRow, 1)->text(), QString::fromStdString(image->GetName()));
      checked = true;
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QVERIFY(checked);
    w.State().modified = false;
  }

  // "Library" loads the file chosen as the library, shows its tree and keeps it as the one to use; a
  // file that is no library is reported and the library in use stays, in the tree and in the options.
  void libraryButtonLoadsAnotherLibrary() {
    ScriptedPrompts prompts;
    const std::string first = home_.path().toStdString() + "/first.cus";
    const std::string second = home_.path().toStdString() + "/second.cus";
    QVERIFY(WriteLibrary(first, "Widgets", {{"Clock", 1, {"Caption", "1"}}}));
    QVERIFY(WriteLibrary(second, "Forms", {{"Button", 1, {"Label", "1"}}, {"Field", 1, {"Width", "2"}}}));
    const std::string garbage = home_.path().toStdString() + "/garbage.cus";
    std::ofstream(garbage) << "this is no library";
    const std::string truncated = home_.path().toStdString() + "/truncated.cus";
    {
      std::ifstream in(second, std::ios::binary);
      const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    WriteOption("DefaultLib", first);

    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    QCOMPARE(w.PrototypeLibrary()->KDXFileName(), first);
    InstallObjectDialogs(w.Services());

    bool checked = false;
    OnMultimediaDialog([&](TFmultimedia& d) {
      QCOMPARE(TreeTexts(*d.KDXorderedTree1), (QStringList{"library", " Widgets", "  Clock"}));
      ClickNode(*d.KDXorderedTree1, "Clock");
      prompts.QueueFile(true, second);
      d.BProt->click();
      QCOMPARE(TreeTexts(*d.KDXorderedTree1), (QStringList{"library", " Forms", "  Button", "  Field"}));
      QVERIFY(!d.ChosenPrototype());  // the other library's prototype is gone with it
      QCOMPARE(d.OvPropList1->PropCount(), 0);
      QCOMPARE(ReadOption("DefaultLib"), second);
      for (const std::string& bad : {garbage, truncated}) {
        prompts.QueueFile(true, bad);
        d.BProt->click();
        QCOMPARE(prompts.Texts().back(), "Error reading file: " + bad);
        QCOMPARE(TreeTexts(*d.KDXorderedTree1), (QStringList{"library", " Forms", "  Button", "  Field"}));
        QCOMPARE(ReadOption("DefaultLib"), second);
        QCOMPARE(w.PrototypeLibrary()->KDXFileName(), second);
      }
      prompts.QueueFile(false, "");
      d.BProt->click();  // cancelled: nothing changes
      QCOMPARE(prompts.Records().back().what, ScriptedPrompts::Record::File);
      QCOMPARE(TreeTexts(*d.KDXorderedTree1), (QStringList{"library", " Forms", "  Button", "  Field"}));
      ClickNode(*d.KDXorderedTree1, "Button");
      d.BOk->click();
      checked = true;
    });
    box->setFocus();
    w.RefreshCommandState();
    w.Action(CommandId::InsertCustomComponent)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(checked);
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    const TKDXoggetto* prototype = w.Document().ObjectByNumber(view->Model()->Record().I32(mediarec::Source));
    QVERIFY(prototype);
    QCOMPARE(prototype->Kind(), int(custom));
    QCOMPARE(prototype->GetName(), std::string("Button"));
    w.State().modified = false;
  }

  // The library of objects is read once the window has painted: a first run makes the default library
  // then; a library asked for before the paint is the one the options name, read at once; one opened
  // before the paint stays the library in use after it.
  void objectLibraryReadOnceTheWindowHasPainted_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing asked") << "";
    QTest::newRow("asked for") << "ask";
    QTest::newRow("another opened") << "open";
  }
  void objectLibraryReadOnceTheWindowHasPainted() {
    QFETCH(QString, before);
    const std::string named = home_.path().toStdString() + "/named.cus";
    const std::string other = home_.path().toStdString() + "/other.cus";
    QVERIFY(WriteLibrary(named, "Widgets", {{"Clock", 1, {"Caption", "1"}}}));
    QVERIFY(WriteLibrary(other, "Forms", {{"Button", 1, {"Label", "1"}}}));
    const std::string made = UserDataFolder() + "/Custom/default.cus";
    std::filesystem::remove(made);
    WriteOption("DefaultLib", before.isEmpty() ? std::string() : named);

    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.resize(900, 700);
    w.show();  // the e-book opens as the window shows; the first paint comes from the event loop
    if (before == "ask") QCOMPARE(w.PrototypeLibrary()->KDXFileName(), named);
    if (before == "open") QVERIFY(w.OpenPrototypeLibrary(other));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (before.isEmpty()) {
      QTRY_VERIFY(std::filesystem::exists(made));
      QCOMPARE(w.PrototypeLibrary()->KDXFileName(), made);
    } else {
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      QCOMPARE(w.PrototypeLibrary()->KDXFileName(), before == "open" ? other : named);
      QVERIFY(!std::filesystem::exists(made));
    }
    QCOMPARE(ReadOption("DefaultLib"), before == "open" ? other : before.isEmpty() ? std::string() : named);
    w.State().modified = false;
  }

  // A sound: audio, loops -1 with the controls shown; a GIF chosen runs the picture command instead.
  // The object clicked names itself in the status bar.
  void multimediaInserted() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, page_, false, true) == OpenOutcome::Opened);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    int answer = 1;
    w.Services().SetMediaEditor([&](CommandContext&, MediaValues& v, const std::string&, bool) {
      v.video = false;
      v.loop = false;
      v.loops = 4;
      v.infinite = false;
      return answer;
    });
    w.Action(CommandId::InsertMultimedia)->trigger();
    QCoreApplication::processEvents();
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    QCOMPARE(int(view->Model()->Record().U8(4)), 1);
    QCOMPARE(int(view->Model()->Record().I16(mediarec::Repeats)), -1);
    // Clicked, the object says what it is in the status bar.
    QTRY_VERIFY(view->isVisible() && view->width() > 4);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    QTRY_COMPARE(w.DescriptionPanel()->text(), QString("Multimedia object. "));
    w.State().modified = false;
  }

  // An embedded object (a generic media object with its code): a right click opens its menu on it;
  // "Properties..." opens the media dialog on its values and the change is one undo step; "Cut" takes it
  // off the page and "Paste" puts the same object back.
  void embeddedObjectMenu() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 3}, {0, 3});
    w.RefreshCommandState();
    std::vector<MediaValues> shown;
    w.Services().SetMediaEditor([&](CommandContext&, MediaValues& v, const std::string&, bool existing) {
      shown.push_back(v);
      v.kind = kGenericObject;
      v.width = 120;
      v.height = 40;
      v.code = existing ? "<embed src=\"b.swf\">" : "<embed src=\"a.swf\">";
      v.codeChanged = true;
      return 1;
    });
    w.Action(CommandId::InsertMultimedia)->trigger();
    QCoreApplication::processEvents();
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    QCOMPARE(view->Model()->Status(), kGenericObject);

    QMenu* menu = w.Popup(PopupId::Simple);
    auto openMenu = [&] {
      QTest::qWait(QApplication::doubleClickInterval() + 20);  // each click a click of its own
      RightClick(view, QPoint(5, 5));
      QTRY_VERIFY(menu->isVisible());
      QCOMPARE(menu->property("popupComponent").value<QObject*>(), static_cast<QObject*>(view));
      QVERIFY(!w.Popup(PopupId::Frame)->isVisible());
      QVERIFY(!menu->findChild<QAction*>("Vaiapaginariferita1")->isVisible());
    };
    auto choose = [&](const char* name) {
      QAction* item = menu->findChild<QAction*>(name);
      QVERIFY2(item && item->isVisible() && item->isEnabled(), name);
      menu->hide();
      item->trigger();
      QCoreApplication::processEvents();
    };

    TKDXundoList& undo = w.Document().UndoHistory();
    const size_t steps = undo.UndoSteps().size();
    openMenu();
    choose("ProprietaSemplice");
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(int(shown.back().kind), int(kGenericObject));
    QCOMPARE(shown.back().code, std::string("<embed src=\"a.swf\">"));
    MediaValues stored;
    ReadMedia(*view->Model(), stored);
    QCOMPARE(stored.code, std::string("<embed src=\"b.swf\">"));
    QCOMPARE(undo.UndoSteps().size(), steps + 1);

    openMenu();
    choose("Taglia8");
    QTRY_VERIFY(!ViewOfKind(*box, multiMedia));
    box->setFocus();
    w.Action(CommandId::EditPaste)->trigger();
    QCoreApplication::processEvents();
    view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    ReadMedia(*view->Model(), stored);
    QCOMPARE(stored.code, std::string("<embed src=\"b.swf\">"));
    w.State().modified = false;
  }

  // The independent-frame dialog previews the page the frame will show: a new frame on the cover starts
  // on page 1; a link followed in the preview makes its page the frame's, "Back" returns, and OK stores
  // the page the preview shows.
  void floatingFramePreview() {
    ScriptedPrompts prompts;
    QDir(QString::fromStdString(home_.path().toStdString())).mkpath("links");
    const std::string book = home_.path().toStdString() + "/links/index.kdx";  // its links name index.kdx
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallFrameDialogs(w->Services());
    QCOMPARE(w->Editor()->MainPageNumber(), 0);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    box->setFocus();
    w->Editor()->SetActiveControl(box);
    box->SelectRange({0, 0}, {0, 0});
    w->RefreshCommandState();
    std::vector<int> seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TFFloat*>(QApplication::activeModalWidget());
      if (!dialog) return;
      TKDXCustomFrameSet* preview = dialog->InsiemeCornici1;
      if (!preview || preview->FrameList().empty()) return dialog->BCancel->click();
      seen.push_back(preview->MainPageNumber());
      seen.push_back(dialog->Floating().page);
      // The page's last link ("cover") followed in the preview, as a click on it hands it to the frame set.
      auto* shown = dynamic_cast<TKDXbox*>(preview->FrameList().front()->MainBox());
      int32_t reference = -1;
      for (int32_t p = 0; shown && p < shown->Count(); ++p)
        for (const auto& r : shown->Paragraph(p)->Records())
          if (r.link >= 0) reference = r.link;
      TKDXoggetto* link = shown && reference >= 0 ? shown->ClipPageText()->ObjectByReference(reference) : nullptr;
      if (!link) return dialog->BCancel->click();
      preview->PostLinkActivation(shown, link);
      QCoreApplication::processEvents();
      seen.push_back(preview->MainPageNumber());
      seen.push_back(dialog->Floating().page);
      seen.push_back(dialog->LabelPag->text() == "(Cover)");
      dialog->SpeedButton1->click();
      seen.push_back(preview->MainPageNumber());
      seen.push_back(dialog->Floating().page);
      dialog->OkClick();
    });
    w->Action(CommandId::InsertFloatingFrame)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(seen, (std::vector<int>{1, 1, 0, 0, 1, 1, 1}));
    TMyyVisual* frame = ViewOfKind(*FirstBox(*w), inputStat);
    QVERIFY(frame);
    QCOMPARE(frame->Model()->Record().I32(108), 1);
    w->State().modified = false;
  }

  // The real independent-frame dialog: its own page is refused with a warning and, cancelled then,
  // nothing is made; a frame showing no page yet goes in at the caret, with the name typed.
  void floatingFrameRefusesItsOwnPage() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, page_, false, true) == OpenOutcome::Opened);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    InstallFrameDialogs(w.Services());
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();
    bool refusedSeen = false;
    auto drive = [&](int32_t page, bool thenCancel) {
      QTimer::singleShot(0, [&, page, thenCancel] {
        auto* dialog = qobject_cast<TFFloat*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->SetPage(page);
        dialog->Ename->setText(QString::fromUtf8("c\u00f4t\u00e9"));
        dialog->OkClick();
        refusedSeen = refusedSeen || dialog->isVisible();
        if (thenCancel) dialog->BCancel->click();
      });
    };
    drive(0, true);
    w.Action(CommandId::InsertFloatingFrame)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(refusedSeen);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{kPageInSelf});
    QVERIFY(!ViewOfKind(*box, inputStat));
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps);

    drive(-1, false);
    w.Action(CommandId::InsertFloatingFrame)->trigger();
    QCoreApplication::processEvents();
    TMyyVisual* frame = ViewOfKind(*box, inputStat);
    QVERIFY(frame);
    QCOMPARE(int(frame->Model()->Status()), int(kIndependentFrame));
    // The name typed is kept in the document's Windows-1252 bytes.
    QCOMPARE(frame->Model()->Record().Str(17, 79), std::string("c\xf4t\xe9"));
    w.State().modified = false;
  }
};

QTEST_MAIN(TstObjectCommands)
#include "tst_objectcommands.moc"
