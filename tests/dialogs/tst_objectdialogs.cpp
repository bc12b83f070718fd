// The insert-object and multimedia dialogs' values and the records written from them: the author line
// of an annotation, the loops of a media object, a GIF chosen as media file.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "dialogs/objects/TFcommenti.h"
#include "dialogs/objects/TFmultimedia.h"
#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/TOvPropLoader.h"
#include "platform/Streams.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/lists/TOvPropList.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TKDXpictureDisplay.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;

class TstObjectDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The author line ends with a CR within the first 50 bytes; a longer first line is all annotation
  // and the author stays what it was.
  void annotationAuthorSplit_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("author");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("author") << QByteArray("Ann\r\nsee page 2") << QByteArray("Ann") << QByteArray("see page 2");
    QTest::newRow("49 bytes") << QByteArray(49, 'a') + "\r\nx" << QByteArray(49, 'a') << QByteArray("x");
    QTest::newRow("50 bytes") << QByteArray(50, 'a') + "\r\nx" << QByteArray("user") << QByteArray(50, 'a') + "\r\nx";
    QTest::newRow("no cr") << QByteArray("only text") << QByteArray("user") << QByteArray("only text");
  }
  void annotationAuthorSplit() {
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, author);
    QFETCH(QByteArray, text);
    AnnotationValues v;
    v.author = "user";
    SplitAnnotation(plain.toStdString(), v);
    QCOMPARE(QByteArray::fromStdString(v.author), author);
    QCOMPARE(QByteArray::fromStdString(v.text), text);
  }

  // What the dialog shows is stored escaped and read back the same; the caption says which it is.
  void annotationThroughTheDialog() {
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> o(kdxtest::NewObject(doc, shortObj));
    TFcommenti dialog;
    dialog.SetAnnotation({"me", "", false}, false);
    QCOMPARE(dialog.windowTitle(), QString("Insert object"));
    dialog.Eannot->setText("Bo <b>");
    dialog.MemoAnn->setPlainText("one & two\nthree");
    WriteAnnotation(*o, dialog.Annotation());
    QCOMPARE(o->Status(), kAnnotationObject);
    AnnotationValues back;
    ReadAnnotation(*o, back);
    QCOMPARE(back.author, std::string("Bo <b>"));
    QCOMPARE(back.text, std::string("one & two\r\nthree"));
    dialog.SetAnnotation(back, true);
    QCOMPARE(dialog.windowTitle(), QString("Modify annotation"));
    QCOMPARE(dialog.MemoAnn->toPlainText(), QString("one & two\nthree"));
  }

  // "Show controls" stores loops -1 whatever the spin shows; "Loop" its count unless infinite.
  void mediaLoops_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("infinite");
    QTest::addColumn<int>("stored");
    QTest::newRow("show controls") << false << false << -1;
    QTest::newRow("loop 5") << true << false << 5;
    QTest::newRow("loop infinite") << true << true << -1;
  }
  void mediaLoops() {
    QFETCH(bool, loop);
    QFETCH(bool, infinite);
    QFETCH(int, stored);
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> o(kdxtest::NewObject(doc, multiMedia));
    TFmultimedia dialog;
    (loop ? dialog.RBloop : dialog.RBcontrols)->setChecked(true);
    dialog.Eloop->SetValue(5);
    dialog.CInfiniti->setChecked(infinite);
    WriteMedia(*o, dialog.Media());
    QCOMPARE(int(o->Record().I16(mediarec::Repeats)), stored);
    QCOMPARE(int(o->Record().U8(mediarec::Action)), loop ? 1 : 0);
  }

  // A stored sound sets the kind to audio and is named on the button; a GIF ends the dialog with 3.
  void mediaFileChoice() {
    TFmultimedia dialog;
    dialog.RBvideo->setChecked(true);
    dialog.ChooseFile = [] { return ChosenMediaFile{0x5000003, "bell.WAV"}; };
    dialog.Bname->click();
    QVERIFY(dialog.RBaudio->isChecked());
    QCOMPARE(dialog.Bname->text(), QString("bell.WAV"));
    QCOMPARE(dialog.Media().mediaFile, 0x5000003);
    std::vector<std::string> told;
    dialog.Inform = [&](const char* t) { told.push_back(t); };
    dialog.ChooseFile = [] { return ChosenMediaFile{0x5000004, "anim.gif"}; };
    dialog.ChooseFileClick();
    QCOMPARE(dialog.result(), int(TFmultimedia::UseImageInstead));
    QCOMPARE(told, std::vector<std::string>{kUseInsertImageForGif});
  }
  // The chosen stored sound goes to the player as a copy in the work folder, named by the dialog (the
  // stored name, a path, names nothing); the next file replaces the copy and closing removes it.
  void mediaCopyInTheWorkFolder() {
    TKDXset doc;
    TKDXoggetto* sound = kdxtest::AddObject(doc, genLink);
    sound->Record().SetStr(5, 79, "../../escape.wav");
    sound->SetFirstStreamText("RIFF sound bytes");
    TKDXoggetto* other = kdxtest::AddObject(doc, genLink);
    other->Record().SetStr(5, 79, "other.mid");
    other->SetFirstStreamText("MThd");
    const QDir work(QString::fromStdString(doc.GetWorkFolder()));
    auto dialog = std::make_unique<TFmultimedia>();
    dialog->SetDocument(&doc);
    dialog->SetMedia(MediaValues{}, "", false);
    dialog->ChooseFile = [&] { return ChosenMediaFile{sound->Number(), "escape.wav"}; };
    dialog->Bname->click();
    const QString first = QString::fromStdString(dialog->MediaCopy());
    QVERIFY(!first.isEmpty());
    QCOMPARE(QFileInfo(first).absolutePath(), work.absolutePath());
    QVERIFY(!QFileInfo(first).fileName().contains("escape"));
    QVERIFY(first.endsWith(".wav"));
    QFile copy(first);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("RIFF sound bytes"));
    copy.close();
    QVERIFY(!QFileInfo::exists(work.absoluteFilePath("../../escape.wav")));

    dialog->ChooseFile = [&] { return ChosenMediaFile{other->Number(), "other.mid"}; };
    dialog->Bname->click();
    const QString second = QString::fromStdString(dialog->MediaCopy());
    QVERIFY(!second.isEmpty() && second != first);
    QVERIFY(!QFileInfo::exists(first));
    dialog->BCancel->click();
    QVERIFY(!QFileInfo::exists(second));
  }

  // OK on the window page with no name asks "Insert a name for the window" until one is given; Cancel
  // on that prompt leaves the dialog open with nothing given back. Per page: the name box asked.
  void windowNamePrompt_data() {
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("frame");
    QTest::newRow("independent window") << false << false;
    QTest::newRow("frame of that name") << false << true;
    QTest::newRow("close window") << true << false;
  }
  void windowNamePrompt() {
    QFETCH(bool, close);
    QFETCH(bool, frame);
    ScriptedPrompts prompts;
    TFcommenti dialog;
    dialog.Prompts = &prompts;
    dialog.SetValues({}, false, TFcommenti::WindowPage);
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TSlancia);
    dialog.PageWindow->setCurrentIndex(close ? 1 : 0);
    (frame ? dialog.RBframe : dialog.RBindependent)->setChecked(true);
    QCOMPARE(dialog.EditN->isVisibleTo(&dialog), frame);

    prompts.QueueInput(false, "");
    dialog.BOk->click();
    QCOMPARE(dialog.result(), 0);  // still open
    QCOMPARE(prompts.Records().back().box.text, std::string("Insert a name for the window"));

    prompts.QueueInput(true, "");
    prompts.QueueInput(true, "info");
    dialog.BOk->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(prompts.Records().size(), size_t(3));  // asked again after an empty answer
    QVERIFY(prompts.AllAnswersUsed());
    const InsertObjectValues v = dialog.Values();
    QCOMPARE(v.subType, kWindowObject);
    QCOMPARE(v.window.name, std::string("info"));
    QCOMPARE(v.window.close, close);
    QCOMPARE(v.window.independent, !frame);
  }

  // Letters beyond ASCII typed into the annotation and the window name reach the values as the
  // document's Windows-1252 bytes, and stored ones show as the letters they are.
  void textsInTheDocumentsEncoding() {
    ScriptedPrompts prompts;
    TFcommenti dialog;
    dialog.Prompts = &prompts;
    dialog.SetValues({}, false, TFcommenti::AnnotationPage);
    dialog.MemoAnn->setPlainText(QString::fromUtf8("Caf\u00e9\ncr\u00e8me"));
    dialog.Eannot->setText(QString::fromUtf8("Zo\u00eb"));
    InsertObjectValues v = dialog.Values();
    QCOMPARE(v.annotation.text, std::string("Caf\xe9\r\ncr\xe8me"));
    QCOMPARE(v.annotation.author, std::string("Zo\xeb"));

    dialog.SetValues({}, false, TFcommenti::WindowPage);
    dialog.RBframe->setChecked(true);
    dialog.EditN->setText(QString::fromUtf8("Men\u00fc"));
    dialog.BOk->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.Values().window.name, std::string("Men\xfc"));

    v = {};
    v.subType = kWindowObject;
    v.window.name = "Gr\xfc\xdf";
    v.annotation.author = "\xc9mile";
    dialog.SetValues(v, true, TFcommenti::AnnotationPage, "Caf\xe9");
    QCOMPARE(dialog.EditN->text(), QString::fromUtf8("Gr\u00fc\u00df"));
    QCOMPARE(dialog.LabelPag->text(), QString::fromUtf8("(Caf\u00e9)"));
  }

  // An existing object shows only its own page, captioned for it; "Ok, Edit" only for a window, and only
  // when it shows a page. A new object never offers the server-program page.
  void existingObjectsShowTheirPage() {
    TFcommenti dialog;
    InsertObjectValues v;
    v.subType = kProgramObject;
    v.program = "cgi-bin/run\r\nsecond";
    dialog.SetValues(v, true, TFcommenti::AnnotationPage);
    QCOMPARE(dialog.windowTitle(), QString("Modify program"));
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TSProgramma);
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
      QCOMPARE(dialog.PageControl1->isTabVisible(i), dialog.PageControl1->widget(i) == dialog.TSProgramma);
    QCOMPARE(dialog.Values().program, v.program);
    QVERIFY(!dialog.Bedita->isVisibleTo(&dialog));

    v.subType = kWindowObject;
    v.window.page = 4;
    v.window.name = "side";
    dialog.SetValues(v, true, TFcommenti::AnnotationPage, "Index");
    QCOMPARE(dialog.windowTitle(), QString("Modify show window"));
    QCOMPARE(dialog.LabelPag->text(), QString("(Index)"));
    QVERIFY(dialog.Bedita->isVisibleTo(&dialog) && dialog.Bedita->isEnabled());
    dialog.Bedita->click();
    QCOMPARE(dialog.result(), 1);
    QVERIFY(dialog.EditPageAfter());
    QCOMPARE(dialog.Values().window.page, 4);

    dialog.SetValues({}, false, TFcommenti::HtmlPage);
    QCOMPARE(dialog.windowTitle(), QString("Insert object"));
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TShtml);
    QVERIFY(!dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.TSProgramma)));
    QVERIFY(dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.TSannotazione)));
  }
  // A prototype's stream: an int32 byte count, that many bytes of file numbers, the definitions. A count
  // the stream cannot hold, or a negative one, gives no definitions.
  void prototypeDefinitions_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("definitions");
    auto count = [](int32_t n) { return QByteArray(reinterpret_cast<const char*>(&n), 4); };
    QTest::newRow("no files") << count(0) + "DEFS" << true << QByteArray("DEFS");
    QTest::newRow("two files") << count(8) + QByteArray(8, '\1') + "DEFS" << true << QByteArray("DEFS");
    QTest::newRow("count to the end") << count(4) + "DEFS" << true << QByteArray();
    QTest::newRow("count past the end") << count(5) + "DEFS" << false << QByteArray();
    QTest::newRow("negative count") << count(-4) + "DEFS" << false << QByteArray();
    QTest::newRow("shorter than a count") << QByteArray("\0\0", 2) << false << QByteArray();
  }
  void prototypeDefinitions() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, ok);
    QFETCH(QByteArray, definitions);
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> prototype(kdxtest::NewObject(doc, custom));
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(stream.constData(), static_cast<size_t>(stream.size()));
    prototype->SetFirstStream(std::move(s));
    TMemoryStream out;
    QCOMPARE(PrototypeDefinitions(*prototype, out), ok);
    QCOMPARE(QByteArray::fromStdString(out.AsString()), definitions);
  }

  // An instance of a prototype: the property list shows the prototype's properties with the instance's
  // values, and gives back what is edited there; an existing instance offers no other prototype. A new
  // one started on "Custom" is not taken without a prototype chosen.
  void prototypeInstance() {
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> prototype(kdxtest::NewObject(doc, custom));
    prototype->SetName("Clock");
    TMemoryStream defs;
    const int32_t none = 0;
    defs.WriteBuffer(&none, 4);
    WritePropertyLines(defs, {"Caption", "1", "Zone", "1"});
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(defs.AsString().data(), defs.AsString().size());
    prototype->SetFirstStream(std::move(s));
    TMemoryStream values;
    WritePropertyLines(values, {"caption", "Noon"});

    TFmultimedia dialog;
    dialog.CustomOffered = true;
    dialog.SetInstancePrototype(prototype.get());
    MediaValues v;
    v.kind = kPrototypeInstance;
    v.reference = 7;
    v.width = 40;
    v.height = 30;
    v.properties = values.AsString();
    dialog.SetMedia(v, "", true);
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TabSheet1);
    QVERIFY(!dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.TSmulti)));
    QVERIFY(!dialog.KDXorderedTree1->isVisibleTo(&dialog));
    QCOMPARE(dialog.OvPropList1->PropCount(), 2);
    TProp* caption = nullptr;
    for (int i = 0; i < dialog.OvPropList1->PropCount(); ++i)
      if (dialog.OvPropList1->Prop(i).Name == "Caption") caption = &dialog.OvPropList1->Prop(i);
    QVERIFY(caption);
    QCOMPARE(caption->Value, std::string("Noon"));
    caption->Value = "Midnight";
    const MediaValues back = dialog.Media();
    QCOMPARE(int(back.kind), int(kPrototypeInstance));
    QCOMPARE(back.width, 40);
    QVERIFY(back.properties.find("Midnight") != std::string::npos);

    prototype->Register(-1);
    TKDXoggetto* registered = prototype.release();
    dialog.SetLibrary(&doc);
    dialog.SetMedia({.kind = kPrototypeInstance}, "", false);
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TabSheet1);
    QVERIFY(dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.TSmulti)));
    QVERIFY(!dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.TShtml)));
    QCOMPARE(dialog.EDimX->Value(), 15);
    dialog.BOk->click();
    QCOMPARE(dialog.result(), 0);
    QVERIFY(dialog.SelectPrototype(registered->Number()));
    QCOMPARE(dialog.ChosenPrototype(), registered);
    dialog.BOk->click();
    QCOMPARE(dialog.result(), int(TFmultimedia::Ok));
  }
  // The focused property of an instance is previewed by what it names: a page in the page preview, a
  // picture in the picture preview, a stored file by "Edit file..." (which asks for that file); a
  // number naming an object of another kind shows nothing, and nothing shows with "Preview" unchecked
  // until it is checked.
  void propertyPreview_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("names");  // the object kind the value names
    QTest::addColumn<bool>("previewOn");
    QTest::addColumn<QString>("shown");  // the preview showing, "" none
    QTest::newRow("page") << 6 << int(testoHtml) << true << "PagePreview";
    QTest::newRow("picture") << 7 << int(immagine) << true << "ImagePreview";
    QTest::newRow("stored file") << 8 << int(genLink) << true << "BEditFile";
    QTest::newRow("page naming a picture") << 6 << int(immagine) << true << "";
    QTest::newRow("picture naming a file") << 7 << int(genLink) << true << "";
    QTest::newRow("preview unchecked") << 7 << int(immagine) << false << "ImagePreview";
  }
  void propertyPreview() {
    QFETCH(int, kind);
    QFETCH(int, names);
    QFETCH(bool, previewOn);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(png));
    TKDXset doc;
    doc.NewDocument();
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    TKDXoggetto* image = doc.NewImageObject(png.toStdString(), false, 8, 6);
    QVERIFY(image);
    image->Register();
    TKDXoggetto* file = kdxtest::AddObject(doc, genLink);
    file->SetStatus(4);
    const TKDXoggetto* named = names == testoHtml ? page : names == immagine ? image : file;
    TKDXoggetto* prototype = kdxtest::AddObject(doc, custom);
    prototype->SetStatus(1);
    auto s = std::make_unique<TMemoryStream>();
    const int32_t none = 0;
    s->WriteBuffer(&none, 4);
    WritePropertyLines(*s, {"Thing", std::to_string(kind)});
    prototype->SetFirstStream(std::move(s));
    TMemoryStream values;
    WritePropertyLines(values, {"thing", std::to_string(named->Number())});

    WriteOption("MMAnte", previewOn ? "1" : "0");
    TFmultimedia dialog;
    std::vector<int32_t> edited;
    dialog.EditFile = [&](int32_t number) { edited.push_back(number); };
    dialog.SetDocument(&doc);
    dialog.SetInstancePrototype(prototype);
    MediaValues v;
    v.kind = kPrototypeInstance;
    v.reference = prototype->Number();
    v.properties = values.AsString();
    dialog.SetMedia(v, "", true);
    QCOMPARE(dialog.CBante->isChecked(), previewOn);
    if (!previewOn) {
      for (QWidget* w : std::initializer_list<QWidget*>{dialog.PagePreview, dialog.ImagePreview, dialog.BEditFile})
        QVERIFY(!w->isVisibleTo(&dialog));
      dialog.CBante->setChecked(true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.PagePreview, dialog.ImagePreview, dialog.BEditFile})
      QCOMPARE(w->isVisibleTo(&dialog), w->objectName() == shown);
    if (shown == "BEditFile") {
      dialog.BEditFile->click();
      QCOMPARE(edited, std::vector<int32_t>{file->Number()});
    }
    if (shown == "PagePreview") QCOMPARE(dialog.PagePreview->MainPageNumber(), page->Index());
    if (shown == "ImagePreview") QVERIFY(dialog.ImageDisplay->Picture());
    dialog.BCancel->click();
    QCOMPARE(ReadOption("MMAnte"), std::string("1"));  // as the box was left
  }

  // An existing generic object shows only its code page; its size and referenced object go back as they
  // came, its code is written only when edited.
  void genericObjectPage() {
    TFmultimedia dialog;
    MediaValues v;
    v.kind = kGenericObject;
    v.width = 120;
    v.height = 80;
    v.percent = true;
    v.reference = 9;
    dialog.SetMedia(v, "", true);
    QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TShtml);
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
      QCOMPARE(dialog.PageControl1->isTabVisible(i), dialog.PageControl1->widget(i) == dialog.TShtml);
    const MediaValues back = dialog.Media();
    QCOMPARE(int(back.kind), int(kGenericObject));
    QCOMPARE(back.width, 120);
    QCOMPARE(back.height, 80);
    QVERIFY(back.percent);
    QCOMPARE(back.reference, 9);
    QVERIFY(!back.codeChanged);

    TKDXset doc;
    std::unique_ptr<TKDXoggetto> o(kdxtest::NewObject(doc, multiMedia));
    WriteMedia(*o, back);
    MediaValues read;
    ReadMedia(*o, read);
    QCOMPARE(int(read.kind), int(kGenericObject));
    QCOMPARE(read.reference, 9);
    QCOMPARE(read.width, 120);
  }
};

QTEST_MAIN(TstObjectDialogs)
#include "tst_objectdialogs.moc"
