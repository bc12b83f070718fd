// The HTML wrapper editor: placeholders from its buttons and lists, the wrapper stream (damaged ones
// included), templates in the user's folder, the template list with and without confirmation, and the
// text reaching the document and its HTML export.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "common/HexText.h"
#include "convert/ConvertLayer.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TFwrapper.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "dialogs/wrapper/WrapperStream.h"
#include "dialogs/wrapper/WrapperTemplates.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

std::string Hex8(int32_t n) { return IntToHexDigits(static_cast<uint32_t>(n), 8); }

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream s;
  s.WriteBytes(bytes);
  s.SetPosition(0);
  return s;
}

std::string LittleEndian(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// The wrapper text of a panel as its stream stores it.
std::string StoredText(TWrapperPanel& panel) {
  std::unique_ptr<TMemoryStream> s;
  if (panel.SaveToStream(s) == 0) return "(not written)";
  std::string text;
  if (!ReadWrapperText(*s, text)) return "(damaged)";
  return text;
}

void Key(QWidget* w, Qt::Key key) {
  QTest::keyClick(w, key);
  QCoreApplication::processEvents();
}

}  // namespace

class TstWrapperPanel : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(home_.isValid());
    StartAuthoringHome(home_);
    RegisterConvertLayer();
  }

  // Each button inserts its placeholder at the caret; the buttons that ask for a target insert nothing
  // when the answer stays -1; the main-object button remembers its answer.
  void placeholdersFromTheButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");  // what OnGetRif answers (-1 keeps the value)
    QTest::addColumn<QString>("marker");
    QTest::newRow("generic image") << "BInsImgG" << -1 << "!RefI:ffffffff";
    QTest::newRow("generic page or file") << "BinsLkG" << -1 << "!RefL:ffffffff";
    QTest::newRow("X size") << "BInsX" << -1 << "!RefX:ffffffff";
    QTest::newRow("Y size") << "BinsY" << -1 << "!RefY:ffffffff";
    QTest::newRow("generic main object") << "BinsOggFond" << -1 << "!RefF:ffffffff";
    QTest::newRow("image left unchosen") << "BInsImgR" << -1 << "";
    QTest::newRow("image chosen") << "BInsImgR" << 0x0500002a << "!RefI:0500002a";
    QTest::newRow("page or file chosen") << "BInsLkR" << 7 << "!RefL:00000007";
    QTest::newRow("text page chosen") << "BInsPag" << 3 << "!RefP:00000003";
    QTest::newRow("main object chosen") << "Bfondamentale" << 9 << "!RefF:00000009";
  }
  void placeholdersFromTheButtons() {
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(QString, marker);
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    panel.SetCanInsObj(true);
    panel.SetCanInsDim(true);
    panel.SetCanInsText(true);
    panel.resize(700, 400);
    panel.show();
    std::vector<std::pair<int, int32_t>> asked;
    panel.OnGetRif = [&](QObject*, int tipo, int32_t& tagg) {
      asked.emplace_back(tipo, tagg);
      if (answer >= 0) tagg = answer;
    };
    auto* b = panel.findChild<QPushButton*>(button);
    QVERIFY(b);
    QVERIFY(b->isVisibleTo(&panel));
    b->click();
    const std::string text = panel.Text();
    if (marker.isEmpty()) {
      QCOMPARE(panel.Placeholders().size(), size_t(0));
      QVERIFY(!panel.Modified());
    } else {
      QCOMPARE(panel.Placeholders().size(), size_t(1));
      QVERIFY2(text.find(marker.toStdString()) != std::string::npos, text.c_str());
      QCOMPARE(QString::fromStdString(StoredText(panel)), QString::fromStdString(text));
    }
    const bool asks = button == "BInsImgR" || button == "BInsLkR" || button == "BInsPag" || button == "Bfondamentale";
    QCOMPARE(asked.size(), size_t(asks ? 1 : 0));
    if (button == "Bfondamentale") {
      QCOMPARE(asked[0], std::make_pair(24, int32_t(-1)));
      QCOMPARE(panel.MainObject, 9);
      b->click();  // the second time it starts from the object chosen before
      QCOMPARE(asked[1], std::make_pair(24, int32_t(9)));
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The switches show and hide their buttons; the prototype kind shows only the parameter, file and
  // size buttons.
  void switchesAndKinds() {
    TWrapperPanel panel;
    panel.show();
    TFwrapper& f = panel.Form();
    QVERIFY(!f.Bfondamentale->isVisible() && !f.PanelSiz->isVisible() && !f.BInsPag->isVisible());
    panel.SetCanInsDim(true);
    QVERIFY(f.PanelSiz->isVisible() && f.InsX1->isVisible());
    QCOMPARE(panel.GetWidthValue(), 70);
    panel.SetWidthValue(120);
    panel.SetIsPercent(true);
    QCOMPARE(panel.GetWidthValue(), 120);
    QVERIFY(panel.IsPercent());
    QVERIFY(f.PanelNormal1->isVisible() && f.PanelNormal2->isVisible() && !f.PanelProt->isVisible());
    panel.SetKind(TWrapperKind::wkPrototype);
    QVERIFY(!f.PanelNormal1->isVisible() && !f.PanelNormal2->isVisible() && f.PanelProt->isVisible());
    QVERIFY(!f.Inserisci1->menuAction()->isVisible());
  }

  // The parameter and file lists drop down under their buttons: Enter inserts the chosen item, Escape
  // and an empty list insert nothing; the button is off while the list closes and on again afterwards.
  // A file placeholder's hint names the file; its properties choose another name.
  void parametersAndFiles() {
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    panel.SetKind(TWrapperKind::wkPrototype);
    panel.ParamList = {"colour", "size"};
    panel.FileList = {"a.class", "b.jar"};
    panel.resize(700, 400);
    panel.show();
    TFwrapper& f = panel.Form();

    f.BinsPC->click();
    TFloatListBox* list = panel.FloatList();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->width(), 200);
    Key(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!panel.FloatList());
    QVERIFY(!f.BinsPC->isEnabled());
    QCoreApplication::processEvents();
    QVERIFY(f.BinsPC->isEnabled());

    f.BinsFC->click();
    list = panel.FloatList();
    QVERIFY(list);
    QTest::keyPress(list, Qt::Key_Escape);
    QTest::keyRelease(list, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!panel.FloatList());
    QCOMPARE(panel.Placeholders().size(), size_t(1));

    f.BinsFC->click();
    Key(panel.FloatList(), Qt::Key_Down);
    Key(panel.FloatList(), Qt::Key_Return);
    QCOMPARE(panel.Placeholders().size(), size_t(2));
    std::string text = panel.Text();
    QVERIFY2(text.find("!ReCP:size!") != std::string::npos, text.c_str());
    QVERIFY2(text.find("!ReCF:00000001") != std::string::npos, text.c_str());

    auto ofSubType = [&](uint8_t sub) {
      for (TKDXoggetto* o : panel.Placeholders())
        if (o->Status() == sub) return o;
      return static_cast<TKDXoggetto*>(nullptr);
    };
    TKDXoggetto* file = ofSubType(kRefFile);
    QVERIFY(file);
    QString hint;
    f.EditHtml->OnGetHint(f.EditHtml, file, hint);
    QCOMPARE(hint, QString("File: b.jar"));

    // Properties: the chooser starts on the placeholder's item; OK without a choice names it "Undef".
    std::vector<int> startRows;
    int answer = 0;
    panel.ChooseFromList = [&](const QStringList&, int& row) {
      startRows.push_back(row);
      row = answer;
      return true;
    };
    panel.EditReferenceProperties(file);
    QCOMPARE(file->Record().I32(5), 0);
    QCOMPARE(file->FirstMemoryStream()->AsString(), std::string("a.class"));
    TKDXoggetto* parameter = ofSubType(kRefParameter);
    QVERIFY(parameter);
    answer = -1;
    panel.EditReferenceProperties(parameter);
    QCOMPARE(parameter->FirstMemoryStream()->AsString(), std::string("Undef"));
    QCOMPARE(startRows, (std::vector<int>{1, 1}));
    text = panel.Text();
    QVERIFY2(text.find("!ReCF:00000000") != std::string::npos, text.c_str());

    // An empty list selects nothing and inserts nothing.
    panel.ParamList.clear();
    f.BinsPC->click();
    QCOMPARE(panel.FloatList()->currentRow(), -1);
    Key(panel.FloatList(), Qt::Key_Return);
    QCOMPARE(panel.Placeholders().size(), size_t(2));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Undo takes an inserted placeholder back and follows what is left to undo.
  void undoTakesBackAPlaceholder() {
    TWrapperPanel panel;
    panel.show();
    TFwrapper& f = panel.Form();
    f.BInsImgG->click();
    QCOMPARE(panel.Placeholders().size(), size_t(1));
    QVERIFY(f.UndoButton->isEnabled());
    QCOMPARE(f.KDXset1.UndoHistory().UndoSteps().back().caption, std::string("Object insertion"));
    f.UndoButton->click();
    QCOMPARE(panel.Placeholders().size(), size_t(0));
    QCOMPARE(Q(panel.Text()), Q(" "));
    // What is left is the blank of the cleared text.
    QCOMPARE(f.KDXset1.UndoHistory().UndoSteps().back().caption, std::string("Text ins in wrapper"));
    QVERIFY(f.UndoButton->isEnabled());
  }

  // The list goes below the button, above it at the screen's bottom, and keeps to the screen's right.
  void floatingListPlace() {
    const QRect screen(0, 0, 1000, 800);
    QCOMPARE(TFloatListBox::PlaceFor(QRect(100, 100, 80, 20), screen, 200, 150), QRect(100, 120, 200, 150));
    QCOMPARE(TFloatListBox::PlaceFor(QRect(900, 100, 80, 20), screen, 200, 150), QRect(780, 120, 200, 150));
    QCOMPARE(TFloatListBox::PlaceFor(QRect(100, 700, 80, 20), screen, 200, 150), QRect(100, 550, 200, 150));
  }

  // A stored text comes back as it was (lines, placeholders, no blank gained); saving what was only
  // loaded writes nothing; no stream leaves a cleared text.
  void streamRoundTrip() {
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    panel.show();
    const std::string stored = "<a href=\"!RefL:0000002a\">\r\n!ReCP:name! x &amp; <y>";
    TMemoryStream in = StreamOf(LittleEndian(3) + "abc" + stored + std::string(1, '\0') + "tail");
    panel.LoadFromStream(&in);
    QCOMPARE(Q(panel.Text()), Q(stored));
    QCOMPARE(panel.Placeholders().size(), size_t(2));
    QVERIFY(!panel.Modified());
    std::unique_ptr<TMemoryStream> out;
    QCOMPARE(panel.SaveToStream(out), int64_t(0));
    QVERIFY(!out);

    panel.Form().BInsImgG->click();
    out = std::make_unique<TMemoryStream>();
    out->WriteBytes("old contents");
    QVERIFY(panel.SaveToStream(out) > 0);
    std::string text;
    out->SetPosition(0);
    QCOMPARE(out->ReadI32(), 0);
    QVERIFY(ReadWrapperText(*out, text));
    QCOMPARE(Q(text), Q("!RefI:ffffffff" + stored));  // the caret waits at the top of a loaded text
    QCOMPARE(out->Bytes().back(), uint8_t(0));

    panel.LoadFromStream(out.get());
    panel.LoadFromStream(out.get());
    QCOMPARE(Q(panel.Text()), Q("!RefI:ffffffff" + stored));

    // A placeholder given another target through its properties is a change that is stored.
    panel.LoadFromStream(&in);
    QVERIFY(!panel.Modified());
    panel.OnGetRif = [](QObject*, int tipo, int32_t& tagg) {
      QCOMPARE(tipo, 22);
      QCOMPARE(tagg, 0x2a);
      tagg = 7;
    };
    for (TKDXoggetto* o : panel.Placeholders())
      if (o->Status() == kRefPageOrFile) panel.EditReferenceProperties(o);
    QCOMPARE(Q(StoredText(panel)), Q("<a href=\"!RefL:00000007\">\r\n!ReCP:name! x &amp; <y>"));

    panel.LoadFromStream(nullptr);
    QCOMPARE(Q(panel.Text()), Q(std::string(" ")));
    QVERIFY(!panel.Modified());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A damaged count ends with the message and a cleared text: nothing is read past the stream's end and
  // nothing of the count's size is made.
  void damagedStream_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("negative count") << QByteArray::fromStdString(LittleEndian(-5) + "text");
    QTest::newRow("count past the end") << QByteArray::fromStdString(LittleEndian(5) + "text");
    QTest::newRow("huge count") << QByteArray::fromStdString(LittleEndian(0x7FFFFFFF) + "text");
    QTest::newRow("shorter than a count") << QByteArray("\x01\x00", 2);
  }
  void damagedStream() {
    QFETCH(QByteArray, bytes);
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    TMemoryStream in = StreamOf(LittleEndian(0) + "<b>before</b>");
    panel.LoadFromStream(&in);
    QCOMPARE(Q(panel.Text()), Q(std::string("<b>before</b>")));
    TMemoryStream damaged = StreamOf(bytes.toStdString());
    panel.LoadFromStream(&damaged);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Error reading data from a stream!"}));
    QCOMPARE(Q(panel.Text()), Q(std::string(" ")));
    QVERIFY(!panel.Modified());
  }

  // The masks, their default extension and the folders: templates are written in the user's folder and
  // read from there first, then from the program's folder.
  void masksAndFolders() {
    QCOMPARE(SplitTemplateMasks("*.ogg_txt;*.jav_txt;*.ocx_txt"), (std::vector<std::string>{"*.ogg_txt", "*.jav_txt", "*.ocx_txt"}));
    QCOMPARE(SplitTemplateMasks("*.*;"), (std::vector<std::string>{"*.*"}));
    QCOMPARE(TemplateDefaultExtension("*.ogg_txt;*.jav_txt;*.ocx_txt"), std::string(".ogg_txt"));
    QCOMPARE(TemplateDefaultExtension("*.hd_txt;"), std::string(".hd_txt"));
    QCOMPARE(TemplateDefaultExtension("*.*;"), std::string());
    QVERIFY(MatchesTemplateMask("Page.HD_TXT", "*.hd_txt"));
    QVERIFY(!MatchesTemplateMask("page.hd_txt.bak", "*.hd_txt"));
    QVERIFY(MatchesTemplateMask("noextension", "*.*"));

    QTemporaryDir root;
    const std::string program = root.filePath("program").toStdString(), user = root.filePath("user").toStdString();
    const WrapperTemplateFolders f = WrapperTemplateFolders::For(program, user, "media", false);
    QCOMPARE(f.writable, user + "/HtmlTemplates/media");
    QCOMPARE(f.shipped, program + "/HtmlTemplates/media");
    std::filesystem::create_directories(f.shipped);
    testfiles::WriteFile(f.shipped + "/shared.ogg_txt", "from the program");
    testfiles::WriteFile(f.shipped + "/only.jav_txt", "shipped");
    testfiles::WriteFile(f.shipped + "/other.txt", "not a template");
    QVERIFY(f.MakeWritable());
    testfiles::WriteFile(f.writable + "/shared.ogg_txt", "the user's own");
    QCOMPARE(f.List(SplitTemplateMasks("*.ogg_txt;*.jav_txt")), (std::vector<std::string>{"shared.ogg_txt", "only.jav_txt"}));
    QCOMPARE(f.PathOf("shared.ogg_txt"), f.writable + "/shared.ogg_txt");
    QCOMPARE(f.PathOf("only.jav_txt"), f.shipped + "/only.jav_txt");
    const WrapperTemplateFolders own = WrapperTemplateFolders::For(program, user, root.filePath("own").toStdString(), true);
    QCOMPARE(own.writable, root.filePath("own").toStdString());
    QVERIFY(own.shipped.empty());
  }

  // Saving through the dialog writes the text into the user's folder with the mask's extension; the list
  // offers the templates of every mask; choosing one loads it, and "None" clears it.
  void templatesRoundTrip() {
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    panel.SetDirectory("media");
    panel.SetMask("*.ogg_txt;*.jav_txt;*.ocx_txt");
    panel.show();
    const WrapperTemplateFolders folders = panel.TemplateFolders();
    QVERIFY(folders.writable.rfind(home_.path().toStdString() + "/data/", 0) == 0);
    testfiles::WriteFile(folders.writable + "/applet.jav_txt", "<applet code=\"!ReCF:00000000\">");
    testfiles::WriteFile(folders.writable + "/control.ocx_txt", "<object>");
    testfiles::WriteFile(folders.writable + "/notes.txt", "not listed");

    TMemoryStream in = StreamOf(LittleEndian(0) + "<embed width=\"!RefX:ffffffff\">");
    panel.LoadFromStream(&in);
    const std::string text = panel.Text();
    prompts.QueueFile(true, folders.writable + "/mine");
    panel.Form().Bsalva->click();
    QCOMPARE(prompts.Records().size(), size_t(1));
    QCOMPARE(Q(testfiles::ReadFile(folders.writable + "/mine.ogg_txt")), Q(text));
    QCOMPARE(panel.Text(), text);  // saving keeps the text in the editor
    QCOMPARE(panel.CurrentTemplate(), folders.writable + "/mine.ogg_txt");

    QComboBox* list = panel.Form().CBmodelli;
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"None", "mine.ogg_txt", "applet.jav_txt", "control.ocx_txt"}));
    QCOMPARE(list->currentText(), QString("mine.ogg_txt"));

    panel.ChooseTemplate(2);
    QCOMPARE(Q(panel.Text()), Q(std::string("<applet code=\"!ReCF:00000000\">")));
    QCOMPARE(panel.Placeholders().size(), size_t(1));
    QCOMPARE(panel.Form().Lfile->text(), QString("applet.jav_txt"));
    QVERIFY(panel.Form().BSave->isVisibleTo(&panel));
    QVERIFY(panel.Modified());  // a chosen template changes what is stored

    // The caret waits at the top of a loaded template; "Save" writes the current template again.
    panel.Form().BInsX->click();
    panel.Form().BSave->click();
    QCOMPARE(Q(testfiles::ReadFile(folders.writable + "/applet.jav_txt")), Q(std::string("!RefX:ffffffff<applet code=\"!ReCF:00000000\">")));

    panel.ChooseTemplate(1);
    QCOMPARE(Q(panel.Text()), Q(text));
    panel.ChooseTemplate(0);
    QCOMPARE(Q(panel.Text()), Q(std::string(" ")));
    QCOMPARE(panel.Form().Lfile->text(), QString("..."));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // With Confirm on, "None" and another template ask first; No keeps the text and the list shows the
  // template the text comes from. With Confirm off nothing is asked. A handler decides alone.
  void noneAndTemplatesAskWhenConfirmIsOn_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("row");  // chosen after "first" was loaded
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("listed");
    QTest::newRow("None, Confirm off") << false << 0 << -1 << " " << "None";
    QTest::newRow("None, Confirm on, Yes") << true << 0 << int(PromptAnswer::Yes) << " " << "None";
    QTest::newRow("None, Confirm on, No") << true << 0 << int(PromptAnswer::No) << "first" << "first.tab_txt";
    QTest::newRow("template, Confirm off") << false << 2 << -1 << "second" << "second.tab_txt";
    QTest::newRow("template, Confirm on, Yes") << true << 2 << int(PromptAnswer::Yes) << "second" << "second.tab_txt";
    QTest::newRow("template, Confirm on, No") << true << 2 << int(PromptAnswer::No) << "first" << "first.tab_txt";
  }
  void noneAndTemplatesAskWhenConfirmIsOn() {
    QFETCH(bool, confirm);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QString, listed);
    ScriptedPrompts prompts;
    TWrapperPanel panel;
    panel.SetDirectory("tables");
    const WrapperTemplateFolders folders = panel.TemplateFolders();
    folders.MakeWritable();
    testfiles::WriteFile(folders.writable + "/first.tab_txt", "first");
    testfiles::WriteFile(folders.writable + "/second.tab_txt", "second");
    panel.SetMask("*.tab_txt;");
    panel.show();
    QComboBox* list = panel.Form().CBmodelli;
    QCOMPARE(list->count(), 3);
    panel.ChooseTemplate(1);  // Confirm is still off
    QCOMPARE(Q(panel.Text()), Q(std::string("first")));
    panel.Confirm = confirm;
    if (answer >= 0) prompts.QueueAnswer(static_cast<PromptAnswer>(answer));
    list->setCurrentIndex(row);
    panel.ChooseTemplate(row);
    QCOMPARE(QString::fromStdString(panel.Text()), text);
    QCOMPARE(list->currentText(), listed);
    if (answer >= 0) {
      QCOMPARE(prompts.Texts(), (std::vector<std::string>{"By loading new model, current modifications will be lost. Are you sure?"}));
      QCOMPARE(prompts.Records()[0].box.buttons, PromptButtons::YesNo);
    } else {
      QVERIFY(prompts.Records().empty());
    }

    // A handler of OnChangeFile decides without a question.
    std::vector<QObject*> sources;
    panel.OnChangeFile = [&](QObject*, QObject* source, bool& allow) {
      sources.push_back(source);
      allow = false;
    };
    const std::string before = panel.Text();
    panel.ChooseTemplate(row == 0 ? 2 : 0);
    QCOMPARE(Q(panel.Text()), Q(before));
    QCOMPARE(sources, (std::vector<QObject*>{list}));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The wrapper text of a raw HTML object goes into its second stream, survives saving the document,
  // and the export writes it in place of the object with the page it names.
  void textReachesTheDocumentAndTheExport() {
    ScriptedPrompts prompts;
    QTemporaryDir tmp;
    const std::string file = tmp.filePath("book.kdx").toStdString();
    int32_t rawNumber = -1, included = -1;
    {
      TKDXset doc;
      doc.NewDocument();
      doc.SetExpPrefix("Book");
      doc.Header().SetU8(1762, 0);
      TKDXoggetto* a = kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* b = kdxtest::AddObject(doc, testoHtml);
      for (TKDXoggetto* p : {a, b}) {
        p->SetStatus(0);
        p->Record().SetI32(231, -2);
        p->Record().SetI32(235, -2);
      }
      b->SetFirstStreamText(std::string("<Z S0 >text of the included page") + '\0');
      TKDXoggetto* raw = kdxtest::AddObject(doc, shortObj);
      raw->SetStatus(11);
      rawNumber = raw->Number();
      included = b->Number();
      a->SetFirstStreamText("<Z S0 >before <$" + Hex8(raw->Number()) + "> after" + '\0');

      TWrapperPanel panel;
      panel.SetMainKDXset(&doc);
      panel.SetCanInsText(true);
      panel.show();
      QCOMPARE(panel.Form().KDXset1.WrapperSet, &doc);
      panel.LoadFromStream(raw->SecondStream());  // none yet: a cleared text
      TMemoryStream in = StreamOf(LittleEndian(0) + "<div class=\"wrapped\">");
      panel.LoadFromStream(&in);
      panel.OnGetRif = [&](QObject*, int, int32_t& tagg) { tagg = included; };
      TKDXbox* box = panel.Form().EditHtml->ActiveBox();
      QVERIFY(box);
      QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
      panel.Form().BInsPag->click();
      std::unique_ptr<TMemoryStream> stream;
      QVERIFY(panel.SaveToStream(stream) > 0);
      raw->SetSecondStream(std::move(stream));
      QVERIFY(doc.SaveToFile(file));
    }
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(file));
    TKDXoggetto* raw = doc.ObjectByNumber(rawNumber);
    QVERIFY(raw && raw->SecondStream());
    TWrapperPanel panel;
    panel.LoadFromStream(raw->SecondStream());
    QCOMPARE(Q(panel.Text()), Q("<div class=\"wrapped\">!RefP:" + Hex8(included)));

    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    conv.ExportPath = tmp.filePath("site").toStdString();
    conv.ExportPages({0});
    const std::string page = testfiles::ReadFile(tmp.filePath("site/book_index.html").toStdString());
    const size_t before = page.find("before"), wrapped = page.find("<div class=\"wrapped\">"),
                 inner = page.find("text of the included page"), after = page.find("after");
    QVERIFY2(before != std::string::npos && wrapped != std::string::npos && inner != std::string::npos &&
                 after != std::string::npos,
             page.c_str());
    QVERIFY(before < wrapped && wrapped < inner && inner < after);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstWrapperPanel)
#include "tst_wrapperpanel.moc"
