// Form fields and buttons on a page in a real frame set: every field kind filled in and sent, the item
// stream, the form of a button, the encodings by method, reset, check boxes, radio groups and lists,
// editing mode, the questions before data leaves the program, and the icon views of special objects.
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>
#include <map>

#include "common/OptionStore.h"
#include "common/requests/TOvWebThread.h"
#include "common/system/ProgramFlags.h"
#include "document/FormRecords.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSmtpServer.h"
#include "textbox/LinkAddress.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/forms/FormFieldItems.h"
#include "views/forms/FormRequests.h"
#include "views/forms/FormSubmission.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/forms/TMyyBelPanel.h"
#include "views/forms/TMyyButton.h"
#include "views/forms/TMyyCheckedControl.h"
#include "views/forms/TMyyComboBox.h"
#include "views/forms/TMyyEdit.h"
#include "views/forms/TMyyListBox.h"
#include "views/forms/TMyyMemo.h"
#include "views/ViewsLayer.h"

using namespace vellum;
using testnet::LoopbackHttpServer;
using testnet::LoopbackSmtpServer;

namespace {

// The number is cast to unsigned so that it prints as exactly eight hex digits even when it is
// negative. Number 26 becomes $0000001a between angle brackets. That is 11 characters and the
// ending zero, which fit the 16 bytes of the buffer.
std::string Marker(const TKDXoggetto* o) {
  char b[16];
  std::snprintf(b, sizeof b, "<$%08x>", static_cast<uint32_t>(o->Number()));
  return b;
}

// Objects of a form page, made by the test.
struct Maker {
  // Held by reference: the document has to outlive the maker.
  TKDXset& doc;
  // Fills the record the way the views read it. The sub-types the tests use are 1 edit, 2
  // password, 3 file, 4 text area, 5 hidden, 6 radio button, 7 check box, 8 list and 9 combo list.
  // The other makers of fields start from here and then change single bytes.
  TKDXoggetto* Field(uint8_t sub, const std::string& name, const std::string& value = "", bool valueGiven = false) {
    TKDXoggetto* o = kdxtest::AddObject(doc, inputStat);
    TKDXrecord& r = o->Record();
    r.SetU8(4, sub);
    r.SetStr(17, 79, name);
    r.SetStr(97, 79, value);
    r.SetU8(179, 10);  // ten characters, ten rows of a list
    // Says whether the stored value counts as a start value. With 0 the value stays unused: the
    // reset row without a start value stores "start", yet the field holds just "typed" after
    // typing.
    r.SetU8(180, valueGiven ? 1 : 0);
    r.SetU8(181, 0);
    r.SetU8(182, 0);
    return o;
  }
  // For these kinds the value is what gets sent when the box is checked, and the start state lies
  // in byte 181. The value-given byte stays 0.
  TKDXoggetto* Check(uint8_t sub, const std::string& name, const std::string& value, bool checked) {
    TKDXoggetto* o = Field(sub, name, value);
    o->Record().SetU8(181, checked ? 1 : 0);
    return o;
  }
  // The items go into the object's first stream as three lines each: text, value and selection
  // flag. Unlike a page's text, the stream is given no zero byte at its end.
  TKDXoggetto* List(uint8_t sub, const std::string& name, const std::string& items, bool multiple = false) {
    TKDXoggetto* o = Field(sub, name);
    o->Record().SetU8(182, multiple ? 1 : 0);
    // Replaces the ten set by Field: a list shows 4 rows, while a combo list gets 0, which
    // fieldViews expects to give the default width.
    o->Record().SetU8(179, sub == 8 ? 4 : 0);
    o->SetFirstStreamText(items);
    return o;
  }
  // A text area keeps its start text in the stream instead of the value bytes, and an empty text
  // means that no start value is given. The 20 and 3 are columns and rows, from which fieldViews
  // expects a view 200 wide and 52 high.
  TKDXoggetto* Memo(const std::string& name, const std::string& text) {
    TKDXoggetto* o = Field(4, name, "", !text.empty());
    o->Record().SetU8(177, 20);
    o->Record().SetU8(178, 3);
    if (!text.empty()) o->SetFirstStreamText(text);
    return o;
  }
  // The form start carries how and where its form is sent: 1 opens an address, 2 posts and 4
  // mails. The action is stored with a limit of 59, so a test's action has to stay within it. The
  // mailto action with a query below has 54 characters.
  TKDXoggetto* Start(uint8_t method, const std::string& action) {
    TKDXoggetto* o = kdxtest::AddObject(doc, inizioForm);
    o->Record().SetU8(273, method);
    o->Record().SetStr(274, 59, action);
    return o;
  }
  // Action 1 submits, 3 resets, and 5 does neither.
  TKDXoggetto* Button(uint8_t action, const std::string& name, const std::string& value) {
    TKDXoggetto* o = kdxtest::AddObject(doc, bottoneCGI);
    TKDXrecord& r = o->Record();
    r.SetU8(4, action);
    r.SetStr(17, 79, name);
    r.SetStr(97, 79, value);
    // For a button the numbers at 177 and 181 name a picture object and a link object, and -1
    // means none. In a field's record the same offsets hold single bytes with other meanings.
    r.SetI32(177, -1);
    r.SetI32(181, -1);
    return o;
  }
  // Works for several kinds of object because each of them keeps its sub-type in byte 4.
  TKDXoggetto* Icon(int kind, uint8_t sub) {
    TKDXoggetto* o = kdxtest::AddObject(doc, kind);
    o->Record().SetU8(4, sub);
    return o;
  }
};

// A one-page document in a frame set; makeText builds the page's objects and text. Reading mode unless
// told otherwise; saved: the document is written to a file and read back from it.
struct FormPage {
  // Declared first and so destroyed last: the window and the frame set work on this document until
  // they are gone.
  TKDXset doc;
  QWidget window;
  // A child of the window, yet deleted by the destructor so that it goes before the other members.
  TInsiemeCornici* fs = nullptr;
  QTemporaryDir folder;
  // The order matters: first the objects and the page's text, then the file name, then the frame
  // set with its mode, and the page is opened last, so that its views are first made in the mode
  // asked for.
  explicit FormPage(const std::function<std::string(Maker&)>& makeText, bool reading = true, bool anchorPreview = false,
                    bool saved = false) {
    Maker m{doc};
    // Added before makeText runs, so the form's page is page 0 and a further page made by makeText
    // becomes page 1. pageLeftWhileTheBoxIsUp counts on this.
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    // The text ends with a zero byte. It is added as a character, because adding it as a string
    // literal would append nothing.
    page->SetFirstStreamText(makeText(m) + '\0');
    if (saved) {  // the document as a file: mails name it
      const std::string file = folder.filePath("forms.kdx").toStdString();
      doc.SaveToFile(file);
      doc.SetKDXFileName(file);
    }
    fs = new TInsiemeCornici(&window);
    window.resize(800, 600);
    fs->resize(800, 600);
    // The frame set needs its document before a page number means anything. Preview and reading
    // mode follow, still ahead of the page.
    fs->SetLinkedKDXset(&doc);
    fs->AnchorPreview = anchorPreview;
    fs->SetReadOnly(reading);
    window.show();
    fs->SetMainPageNumber(0);
    Settle();
  }
  // Deleting a child widget takes it out of its parent, so the window does not delete it a second
  // time. The document is still alive at this point.
  ~FormPage() { delete fs; }
  // Views get their places only when the box lays them out, which normally happens while painting.
  // The events run afterwards so that posted work is done too. After a change of mode the tests
  // settle and then look their views up again instead of keeping old pointers.
  void Settle() {
    if (TKDXbox* box = Box()) box->PlaceInlineControls();
    QCoreApplication::processEvents();
  }
  // Searches all levels below the frame set and answers null while no page is open.
  TKDXbox* Box() const {
    const auto boxes = fs->findChildren<TKDXbox*>();
    return boxes.isEmpty() ? nullptr : boxes.front();
  }
  // The view of the object with that field name (the first of its class when several share it).
  template <typename V>
  V* View(const std::string& name, int nth = 0) const {
    // The count goes down only on a match, since the name is compared first. With nth 1 the first
    // match finds 1, not 0, and lowers it, and the second match is returned. With too few matches
    // the answer is null, which most callers use without a check.
    for (V* v : fs->findChildren<V*>())
      if (v->Model() && v->Model()->GetName() == name && nth-- == 0) return v;
    return nullptr;
  }
  template <typename V>
  V* First() const {
    // For pages with a single view of the class, or for objects without a name to search by.
    const auto views = fs->findChildren<V*>();
    return views.isEmpty() ? nullptr : views.front();
  }
};

// Records what the buttons hand on instead of sending it.
struct RecordingSender : FormRequestSender {
  // Address and body of each post, in the order they were sent.
  std::vector<std::pair<std::string, std::string>> posts;
  std::vector<FormMailRequest> mails;
  // The program holds one sender, so constructing this object puts it in place and destroying it
  // leaves none. Two of them must not overlap: the end of the inner one would remove the outer one
  // as well.
  RecordingSender() { SetFormRequests(this); }
  ~RecordingSender() override { SetFormRequests(nullptr); }
  void Post(const std::string& url, const std::string& body) override { posts.emplace_back(url, body); }
  void Mail(const FormMailRequest& mail) override { mails.push_back(mail); }
};

// Records the addresses handed to the desktop.
struct RecordingDesktop {
  QStringList opened;
  RecordingDesktop() {
    // Keeps the encoded form of the address, so that escapes such as %26 can be compared as they
    // were sent. The opener captures this object and is therefore taken out again in the
    // destructor.
    SetDesktopOpener([this](const QUrl& u) { opened << QString::fromLatin1(u.toEncoded()); });
  }
  ~RecordingDesktop() { SetDesktopOpener(nullptr); }
};

// Runs the events after the click, because a followed link or a sent form may arrive as a posted
// event. The widget may be deleted by then, so it is not touched afterwards.
void Click(QWidget* w, QPoint at = QPoint(4, 4)) {
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
}

// An item view takes its mouse events on the viewport, and the item's rectangle is given in the
// viewport's coordinates. The row has to be scrolled into sight.
void ClickRow(QListWidget* list, int row) {
  Click(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// The issue's own example: a holding "x y", b holding "1&2", a button go with value ok.
std::function<std::string(Maker&)> ExamplePage(uint8_t method, const std::string& action) {
  // Captures by copy, since the function is called after ExamplePage has returned. The order in
  // which the parts of the sum are evaluated is left open by the language, so object numbers may
  // not follow the page. The order of the fields comes from the places of their markers in the
  // text.
  return [=](Maker& m) {
    return "<Z S0 >" + Marker(m.Start(method, action)) + "A " + Marker(m.Field(1, "a")) + " B " + Marker(m.Field(1, "b")) +
           " " + Marker(m.Button(1, "go", "ok"));
  };
}

// The typed texts hold the characters that need escaping: the space turns into + in addresses and
// posts but stays in mails, and & turns into %26 in all three.
void FillExample(FormPage& p) {
  QTest::keyClicks(p.View<TMyyEdit>("a")->Edit(), "x y");
  QTest::keyClicks(p.View<TMyyEdit>("b")->Edit(), "1&2");
}

// Three items, of which B alone is selected: A has the flag n and C an empty flag, and both count
// as not selected. The last LF ends that empty line, without which C would be incomplete.
const char kItems[] = "A\nva\nn\nB\nvb\ny\nC\nvc\n\n";

// Encodes in memory, without a file. PNG keeps colours exactly, so a test can compare a painted
// pixel with the colour given here.
std::vector<uint8_t> Png(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

// A test builds its page, acts on the views through their inner Qt controls, and compares what
// reached the recorders. Sender, desktop opener, prompts, mail set-up and options belong to the
// whole process, so each test puts its own in place and removes them again. A function ending in
// _data supplies the rows for the test of the same name.
class TstFormViews : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before the tests. The page makes its views through what is registered here.
  void initTestCase() { RegisterViewsLayer(); }
  // Qt runs this after each row, also after a failed one. The user's address and mail server are
  // emptied because mail tests set them, and mailNeedsTheUsersAddress has to start without them.
  void cleanup() {
    WriteOption("email1", "");
    WriteOption("smtp1", "");
  }

  // ---- the item stream of lists and combo lists

  void itemStream_data() {
    // An item is three lines, each ended by LF, and an item that is not complete is dropped.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("items");  // text=value, "*" before a selected item
    QTest::newRow("the six lines") << QByteArray("A\nva\nn\nB\nvb\ny\n") << QStringList{"A=va", "*B=vb"};
    // Only an empty flag, n or N leave an item unselected. Everything else selects it, even "0"
    // and "no", so c and d are expected with a star.
    QTest::newRow("flags") << QByteArray("a\n1\nN\nb\n2\n\nc\n3\n0\nd\n4\nno\n") << QStringList{"a=1", "b=2", "*c=3", "*d=4"};
    // B has no flag line and is left out, while the complete item before it is kept.
    QTest::newRow("last item cut short") << QByteArray("A\nva\ny\nB\nvb\n") << QStringList{"*A=va"};
    // The flag is there but its line has no LF, so the item counts as cut short.
    QTest::newRow("last line without LF") << QByteArray("A\nva\ny") << QStringList{};
    // LF alone ends a line here. The flag is therefore read as n followed by CR, which is not n,
    // and the item is selected.
    QTest::newRow("CR stays in its line") << QByteArray("A\r\nva\r\nn\r\n") << QStringList{"*A\r=va\r"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
  }
  void itemStream() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, items);
    QStringList got;
    // The stream is passed with its length and not as a C string, so its end is where the array
    // ends. Each item is folded into one string, which lets a whole list be compared at once.
    for (const FieldItem& i : ReadFieldItems(std::string_view(stream.constData(), stream.size())))
      got << (i.selected ? "*" : "") + QString::fromLatin1(i.text.c_str()) + "=" + QString::fromLatin1(i.value.c_str());
    QCOMPARE(got, items);
  }

  void itemValue_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("second item") << QByteArray("A\nva\nn\nB\nvb\ny\n") << 1 << QByteArray("vb");
    QTest::newRow("CR LF lines") << QByteArray("A\r\nva\r\nn\r\nB\r\nvb\r\n") << 1 << QByteArray("vb");
    QTest::newRow("CR lines") << QByteArray("A\rva\rn\r") << 0 << QByteArray("va");
    // An index of -1 stands for no selection and gives an empty value, as does an index behind the
    // last item.
    QTest::newRow("no selection") << QByteArray("A\nva\nn\n") << -1 << QByteArray();
    QTest::newRow("past the items") << QByteArray("A\nva\nn\n") << 1 << QByteArray();
    // The same bytes would give no item at all in ReadFieldItems, but the value can already be
    // read here.
    QTest::newRow("value line last, no end") << QByteArray("A\nva") << 0 << QByteArray("va");
  }
  void itemValue() {
    QFETCH(QByteArray, stream);
    QFETCH(int, index);
    QFETCH(QByteArray, value);
    QCOMPARE(QByteArray::fromStdString(FieldItemValue(std::string_view(stream.constData(), stream.size()), index)), value);
  }

  // ---- the form of an object; where a collected text goes

  void formOfAnObject() {
    TKDXset doc;
    Maker m{doc};
    // The order of creation differs from the order on the page on purpose: the field a is made
    // after the form start f1 but stands before it.
    TKDXoggetto *f1 = m.Start(1, "one"), *a = m.Field(1, "a"), *b1 = m.Button(1, "", ""), *f2 = m.Start(2, "two"),
                *c = m.Field(1, "c"), *b2 = m.Button(1, "", "");
    // This order is what counts. The result's first and last are indexes into it, with last one
    // past the end.
    const std::vector<TKDXoggetto*> page{a, f1, b1, f2, c, b2};
    FormRange r = FindFormOf(page, b1);
    QVERIFY(r.formFound);
    QCOMPARE(r.formStart, f1);
    QCOMPARE(r.method, uint8_t(1));
    // The range starts at the form start itself. 1 to 3 covers f1 and b1, and leaves out a, which
    // stands before the form.
    QCOMPARE(r.first, size_t(1));
    QCOMPARE(r.last, size_t(3));  // up to the next form start: each form keeps its fields
    r = FindFormOf(page, b2);
    QCOMPARE(r.formStart, f2);
    QCOMPARE(r.first, size_t(3));
    // The last form has no form start after it and so reaches to the end of the page: 3 to 6
    // covers f2, c and b2.
    QCOMPARE(r.last, size_t(6));
    r = FindFormOf(page, a);  // before any form start: the whole page, no method
    QVERIFY(!r.formFound);
    QCOMPARE(r.method, uint8_t(0));
    QCOMPARE(r.first, size_t(0));
    QCOMPARE(r.last, size_t(6));
  }

  void deliveryPlan_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("method");  // -1: no form start
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("text");
    // The text as collected, with the separator still at its end. The rows show what each kind of
    // delivery adds to it.
    const QByteArray t = "a=1&";
    // A page being edited delivers nothing, although the form start and its action are complete.
    QTest::newRow("editing") << false << 1 << QByteArray("http://h/") << int(FormDelivery::Nothing) << QByteArray() << QByteArray();
    QTest::newRow("no form start") << true << -1 << QByteArray() << int(FormDelivery::Nothing) << QByteArray() << QByteArray();
    // Address and text are joined by a question mark, and nothing is left over to be sent as a
    // body.
    QTest::newRow("address") << true << 1 << QByteArray("http://h/c") << int(FormDelivery::OpenAddress) << QByteArray("http://h/c?" + t)
                             << QByteArray();
    // A post keeps the address as it is and adds CR LF to the text.
    QTest::newRow("post") << true << 2 << QByteArray("http://h/c") << int(FormDelivery::Post) << QByteArray("http://h/c")
                          << QByteArray("a=1&\r\n");
    QTest::newRow("mail") << true << 4 << QByteArray("me@h") << int(FormDelivery::Mail) << QByteArray("me@h") << t;
    // With no action the collected text itself becomes the address.
    QTest::newRow("empty action") << true << 2 << QByteArray() << int(FormDelivery::OpenAddress) << t << QByteArray();
    // Method 3 is none of the known ones. It is handled like an empty action, and the action "x"
    // is ignored.
    QTest::newRow("other method") << true << 3 << QByteArray("x") << int(FormDelivery::OpenAddress) << t << QByteArray();
  }
  void deliveryPlan() {
    QFETCH(bool, readOnly);
    QFETCH(int, method);
    QFETCH(QByteArray, action);
    QFETCH(int, kind);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, text);
    FormRange form;
    form.formFound = method >= 0;
    // The -1 of the row without a form start is raised to 0, since the cast would turn it into
    // 255. That there is no form is told by formFound.
    form.method = static_cast<uint8_t>(std::max(method, 0));
    // The text has to be the same as t in the data function, because the expected values are built
    // from it.
    const FormDelivery d = PlanFormDelivery(readOnly, form, action.toStdString(), "a=1&");
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(QByteArray::fromStdString(d.address), address);
    QCOMPARE(QByteArray::fromStdString(d.text), text);
  }

  // ---- the page's forms sent

  // Method 1 opens the action with the query; 2 posts the lines; 4 mails the escaped pairs.
  void methodsEncodeTheExample() {
    // The recorders stand outside the blocks and so outlive each page that might still use them.
    RecordingSender sender;
    RecordingDesktop desktop;
    ScriptedPrompts prompts;
    {
      FormPage p(ExamplePage(1, "http://forms.example/cgi"));
      FillExample(p);
      Click(p.View<TMyyButton>("go")->PushButton());
      // A pair from a field ends with &, but nothing follows the named button's own pair. Opening
      // a web address without a password asks no question, so no answer is queued here.
      QCOMPARE(desktop.opened, QStringList{"http://forms.example/cgi?a=x+y&b=1%262&go=ok"});
    }
    {
      FormPage p(ExamplePage(2, "http://forms.example/post"));
      FillExample(p);
      // Queued before the click, because the question is asked while the click is being handled.
      prompts.QueueAnswer(PromptAnswer::Yes);
      Click(p.View<TMyyButton>("go")->PushButton());
      QCOMPARE(prompts.Texts().back(), std::string("The form's data will be sent to:\rhttp://forms.example/post\rSend it?"));
      QCOMPARE(sender.posts.size(), size_t(1));
      QCOMPARE(sender.posts[0].first, std::string("http://forms.example/post"));
      // In a post every pair has a line of its own, and the button's line is ended by CR LF as
      // well.
      QCOMPARE(sender.posts[0].second, std::string("a=x+y\r\nb=1%262\r\ngo=ok\r\n"));
    }
    {
      // Needed before a mail form is sent: without the user's address the button asks for the mail
      // set-up first.
      WriteOption("email1", "reader@example.org");
      WriteOption("smtp1", "mail.example.org");
      // The last argument saves the document as forms.kdx, the name expected in the subject below.
      FormPage p(ExamplePage(4, "orders@example.org"), true, false, true);
      FillExample(p);
      prompts.QueueAnswer(PromptAnswer::Yes);
      Click(p.View<TMyyButton>("go")->PushButton());
      QCOMPARE(prompts.Texts().back(), std::string("The form's data will be mailed to:\rorders@example.org\rSend it?"));
      QCOMPARE(sender.mails.size(), size_t(1));
      const FormMailRequest& mail = sender.mails[0];
      QCOMPARE(mail.sender, std::string("reader@example.org"));
      QCOMPARE(mail.recipient, std::string("orders@example.org"));
      // The option holds the bare host, and the request gets it with the scheme in front.
      QCOMPARE(mail.smtpHost, std::string("smtp://mail.example.org"));
      QCOMPARE(mail.subject, std::string("Email from: (forms.kdx)"));
      // In a mail the pairs are separated by an escaped CR, %0d, and the space stays a space,
      // while & is still escaped as %26.
      QCOMPARE(mail.body, std::string("a=x y%0db=1%262%0dgo=ok%0d"));
    }
  }

  // A "mailto:" action's query gives the mail's subject and the start of its body; the mail goes to the
  // address alone.
  void mailActionQueryGivesSubjectAndBody() {
    RecordingSender sender;
    ScriptedPrompts prompts;
    WriteOption("email1", "reader@example.org");
    WriteOption("smtp1", "mail.example.org");
    // Covers several rules of the query at once: "Subject" is found in spite of its capital, the
    // escapes in it are decoded, and cc is dropped so that no further recipient is added.
    FormPage p(ExamplePage(4, "mailto:o@e.org?Subject=New%20order&cc=x@y&body=Dear%2C"), true, false, true);
    FillExample(p);
    prompts.QueueAnswer(PromptAnswer::Yes);
    Click(p.View<TMyyButton>("go")->PushButton());
    // The question shows the address without its query. That is the recipient the mail really
    // gets, with the scheme still in front.
    QCOMPARE(prompts.Texts().back(), std::string("The form's data will be mailed to:\rmailto:o@e.org\rSend it?"));
    QCOMPARE(sender.mails.size(), size_t(1));
    const FormMailRequest& mail = sender.mails[0];
    QCOMPARE(mail.recipient, std::string("mailto:o@e.org"));
    QCOMPARE(mail.subject, std::string("New order"));
    // The text from the action comes first, decoded from Dear%2C, then a line break, then the
    // pairs of the form.
    QCOMPARE(QByteArray::fromStdString(mail.body), QByteArray("Dear,\r\na=x y%0db=1%262%0dgo=ok%0d"));
  }

  void mailActionTakenApart_data() {
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain") << QByteArray("a@b") << QByteArray("a@b") << QByteArray() << QByteArray();
    QTest::newRow("subject only") << QByteArray("mailto:a@b?subject=Hi") << QByteArray("mailto:a@b") << QByteArray("Hi")
                                  << QByteArray();
    // The query is split before its escapes are decoded, so %3D becomes part of the subject and
    // does not count as a separator. The address is decoded too: a%40b becomes a@b. The order of
    // the two keys does not matter.
    QTest::newRow("escapes and line breaks") << QByteArray("mailto:a%40b?body=one%0D%0Atwo&subject=x%3Dy")
                                             << QByteArray("mailto:a@b") << QByteArray("x=y") << QByteArray("one\r\ntwo");
    // A percent sign without two digits after it is no escape and stays in the text.
    QTest::newRow("bad escape kept") << QByteArray("a@b?subject=100%") << QByteArray("a@b") << QByteArray("100%") << QByteArray();
    QTest::newRow("empty query") << QByteArray("a@b?") << QByteArray("a@b") << QByteArray() << QByteArray();
  }
  void mailActionTakenApart() {
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, body);
    const MailAction m = SplitMailAction(action.toStdString());
    QCOMPARE(QByteArray::fromStdString(m.address), address);
    QCOMPARE(QByteArray::fromStdString(m.subject), subject);
    QCOMPARE(QByteArray::fromStdString(m.body), body);
  }

  // The page's forms over the loopback network: the address a form opens (fetched by the test's stand-in
  // for the browser) and a post reach the HTTP server, a mail the SMTP server; a 404 reply shows its
  // status; a mail server that cannot be reached is reported.
  void formsReachLoopbackServers() {
    ScriptedPrompts prompts;
    LoopbackHttpServer http;
    // One path answers with 404, so that a failed reply can be told from a good one. Other paths
    // get the server's usual 200.
    http.SetReplyFor("/missing", 404);
    QObject browser;
    // Fetches the address in place of a browser. The opener captures browser by reference, so it
    // is taken out again before the function ends.
    SetDesktopOpener([&](const QUrl& u) { new TOvWebThread(u.toEncoded().toStdString(), nullptr, &browser, [](TOvWebThread*) {}); });
    {
      FormPage p(ExamplePage(1, http.Url("/cgi").toStdString()));
      FillExample(p);
      Click(p.View<TMyyButton>("go")->PushButton());
      // The request arrives through the network after the click has returned, so it has to be
      // waited for before it is looked at.
      QVERIFY(http.WaitForRequests(1));
      QCOMPARE(http.Requests()[0].method, QByteArray("GET"));
      QCOMPARE(http.Requests()[0].target, QByteArray("/cgi?a=x+y&b=1%262&go=ok"));
    }
    SetDesktopOpener(nullptr);
    for (const char* path : {"/post", "/missing"}) {
      const std::string url = http.Url(path).toStdString();
      FormPage p(ExamplePage(2, url));
      FillExample(p);
      prompts.QueueAnswer(PromptAnswer::Yes);
      Click(p.View<TMyyButton>("go")->PushButton());
      // Compared as a std::string, because comparing two char pointers would compare addresses and
      // not the text.
      const auto status = std::string(" [") + (path == std::string("/post") ? "200" : "404") + "]";
      // The reply is reported as a further box with the address and the status, for instance the
      // address followed by [404]. It comes after the question, so the last text is polled for up
      // to 20 seconds.
      QTRY_COMPARE_WITH_TIMEOUT(prompts.Texts().back(), url + status, 20000);
      const LoopbackHttpServer::Request& r = http.Requests().back();
      QCOMPARE(r.method, QByteArray("POST"));
      QCOMPARE(r.body, QByteArray("a=x+y\r\nb=1%262\r\ngo=ok\r\n"));
      QCOMPARE(r.Header("Content-Type"), QByteArray("application/octet-stream"));
    }
    LoopbackSmtpServer smtp;
    WriteOption("email1", "reader@example.org");
    // The server's own address goes into the option, so the mail takes the same way as one to a
    // real server.
    WriteOption("smtp1", smtp.Host().toStdString());
    {
      FormPage p(ExamplePage(4, "orders@example.org"), true, false, true);
      FillExample(p);
      prompts.QueueAnswer(PromptAnswer::Yes);
      Click(p.View<TMyyButton>("go")->PushButton());
      QVERIFY(smtp.WaitForMails(1));
      const LoopbackSmtpServer::Mail& mail = smtp.Mails()[0];
      QCOMPARE(mail.from, QByteArray("<reader@example.org>"));
      QCOMPARE(mail.recipients, QList<QByteArray>{"<orders@example.org>"});
      QCOMPARE(mail.Header("Subject"), QByteArray("Email from: (forms.kdx)"));
      QVERIFY2(mail.Body().contains("a=x y%0db=1%262%0dgo=ok%0d"), mail.Body().constData());
    }
    // Listening on port 0 lets the system choose a free port. Once it is closed again nothing
    // listens there, so a connection to it is expected to fail.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    WriteOption("smtp1", "127.0.0.1:" + std::to_string(port));
    {
      FormPage p(ExamplePage(4, "orders@example.org"));
      prompts.QueueAnswer(PromptAnswer::Yes);
      // Counted before the click, since the texts of the earlier posts and mails are still in the
      // list.
      const size_t before = prompts.Texts().size();
      Click(p.View<TMyyButton>("go")->PushButton());
      // Two more texts are due: the question before sending and the report of the failure. The
      // second comes only after the connection has failed.
      QTRY_VERIFY_WITH_TIMEOUT(prompts.Texts().size() == before + 2, 20000);
      const std::string report = prompts.Texts().back();
      QVERIFY2(report.find("orders@example.org") != std::string::npos, report.c_str());
      QCOMPARE(prompts.Records().back().box.kind, PromptKind::Error);
    }
  }

  // Every kind of field on one page, filled in by the test and posted.
  void everyFieldKindFilledIn() {
    RecordingSender sender;
    ScriptedPrompts prompts;
    // The object's number keeps fields of the same name apart in the text. Sizes s, m and l share
    // one name and so form one radio group, in which l is checked at the start.
    FormPage p([](Maker& m) {
      return "<Z S0 >" + Marker(m.Start(2, "https://forms.example/all")) + "Name " + Marker(m.Field(1, "name")) + " Secret " +
             Marker(m.Field(2, "pw")) + " File " + Marker(m.Field(3, "file")) + "<Z S0 >Notes " + Marker(m.Memo("notes", "")) +
             Marker(m.Field(5, "hid", "h v", true)) + "<Z S0 >Size " + Marker(m.Check(6, "size", "s", false)) +
             Marker(m.Check(6, "size", "m", false)) + Marker(m.Check(6, "size", "l", true)) + " Extras " +
             Marker(m.Check(7, "gift", "yes", false)) + Marker(m.Check(7, "news", "on", true)) + "<Z S0 >Pick " +
             Marker(m.List(8, "pick", kItems)) + Marker(m.List(8, "many", kItems, true)) + Marker(m.List(9, "combo", kItems)) +
             "<Z S0 >" + Marker(m.Button(1, "send", "Send")) + Marker(m.Button(3, "", "Clear"));
    });
    // Keys go to the control inside the view, which is where a user types.
    QTest::keyClicks(p.View<TMyyEdit>("name")->Edit(), "Ann Lee");
    QTest::keyClicks(p.View<TMyyEdit>("pw")->Edit(), "s3cret");
    QTest::keyClicks(p.View<TMyyEdit>("file")->Edit(), "a.txt");
    QPlainTextEdit* memo = p.View<TMyyMemo>("notes")->Memo();
    QTest::keyClicks(memo, "one");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "two");
    // Index 1 is the radio button with the value m. Checking it has to uncheck l, so the post
    // holds a single size.
    Click(p.View<TMyyRadioButton>("size", 1));
    Click(p.View<TMyyCheckBox>("gift"));
    // This box starts checked. The click unchecks it, and news must be absent from the post.
    Click(p.View<TMyyCheckBox>("news"));
    ClickRow(p.View<TMyyListBox>("pick")->List(), 2);
    ClickRow(p.View<TMyyListBox>("many")->List(), 0);
    p.View<TMyyComboBox>("combo")->Combo()->setCurrentIndex(2);
    // The text shown by the control is masked, while the value sent below is the one typed.
    QVERIFY(!p.View<TMyyEdit>("pw")->Edit()->displayText().contains("s3cret"));
    prompts.QueueAnswer(PromptAnswer::Yes);
    Click(p.View<TMyyButton>("send")->PushButton());
    // For an https address the password is only mentioned. The row for a plain http post further
    // down expects a stronger wording.
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{
                                  "The form's data will be sent to:\rhttps://forms.example/all\rThe form holds a password field.\rSend it?"}));
    QCOMPARE(sender.posts.size(), size_t(1));
    // The pairs follow the order of the page. The hidden field is sent without any input, the line
    // break in the notes becomes %0d%0a, the list with multiple selection sends its name alone,
    // and the reset button adds nothing.
    QCOMPARE(sender.posts[0].second, std::string("name=Ann+Lee\r\npw=s3cret\r\nfile=a.txt\r\nnotes=one%0d%0atwo\r\nhid=h+v\r\n"
                                                 "size=m\r\ngift=yes\r\npick=vc\r\nmany=\r\ncombo=vc\r\nsend=Send\r\n"));
  }

  // The reset button gives back what each field started with; fields without a start value keep what was typed.
  void reset_data() {
    QTest::addColumn<int>("sub");
    QTest::addColumn<bool>("valueGiven");
    QTest::addColumn<QByteArray>("before");  // the value the test leaves in the field
    QTest::addColumn<QByteArray>("after");   // the value after the reset
    QTest::newRow("edit with a start value") << 1 << true << QByteArray("start typed") << QByteArray("start");
    QTest::newRow("edit without one") << 1 << false << QByteArray("typed") << QByteArray("typed");
    // The text is stored with LF alone, but the value of a text area reads with CR LF, both before
    // and after the reset.
    QTest::newRow("text area with a start text") << 4 << true << QByteArray("first\r\nline typed") << QByteArray("first\r\nline");
    // Starts checked, so the test's click empties the value, and the reset brings the check back.
    QTest::newRow("check box checked at start") << 7 << true << QByteArray() << QByteArray("v");
    QTest::newRow("radio button unchecked at start") << 6 << false << QByteArray("v") << QByteArray();
    QTest::newRow("list with a stored selection") << 8 << true << QByteArray("va") << QByteArray("vb");
    QTest::newRow("combo list") << 9 << true << QByteArray("vc") << QByteArray("vb");
  }
  void reset() {
    QFETCH(int, sub);
    QFETCH(bool, valueGiven);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    FormPage p([&](Maker& m) {
      // valueGiven means the start value for edits and the start check for sub-types 6 and 7. Text
      // areas and lists do not use it: they take their start from the stream.
      TKDXoggetto* f = nullptr;
      switch (sub) {
        case 4: f = m.Memo("f", "first\nline"); break;
        case 6: case 7: f = m.Check(uint8_t(sub), "f", "v", valueGiven); break;
        case 8: case 9: f = m.List(uint8_t(sub), "f", kItems); break;
        default: f = m.Field(uint8_t(sub), "f", "start", valueGiven);
      }
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(f) + " " + Marker(m.Button(3, "", "Reset"));
    });
    // Looked up by the common base class, so that GetValue can be called in the same way for each
    // kind of field.
    auto* view = p.View<TMyyVisual>("f");
    QVERIFY(view);
    switch (sub) {
      // With a start value the keys are added behind "start". Without one the field is empty at
      // first, so no leading space is typed.
      case 1: QTest::keyClicks(p.View<TMyyEdit>("f")->Edit(), valueGiven ? " typed" : "typed"); break;
      case 4:
        // Moves the cursor to the end of the whole text first, so that the typing follows the
        // start text.
        QTest::keyClick(p.View<TMyyMemo>("f")->Memo(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(p.View<TMyyMemo>("f")->Memo(), " typed");
        break;
      case 6: case 7: Click(view); break;
      case 8: ClickRow(p.View<TMyyListBox>("f")->List(), 0); break;
      case 9: p.View<TMyyComboBox>("f")->Combo()->setCurrentIndex(2); break;
    }
    // Makes sure that the field really changed, as otherwise the comparison after the reset would
    // prove nothing.
    QCOMPARE(QByteArray::fromStdString(view->GetValue()), before);
    Click(p.First<TMyyButton>()->PushButton());
    QCOMPARE(QByteArray::fromStdString(view->GetValue()), after);
  }

  // A check box adds its value only while checked.
  void checkBoxes_data() {
    QTest::addColumn<bool>("checkedAtStart");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QByteArray>("sent");
    // An unchecked box leaves out its name as well, and does not send an empty value.
    QTest::newRow("unchecked") << false << 0 << QByteArray("go=ok");
    QTest::newRow("checked by a click") << false << 1 << QByteArray("c=on&go=ok");
    QTest::newRow("checked at start") << true << 0 << QByteArray("c=on&go=ok");
    QTest::newRow("unchecked by a click") << true << 1 << QByteArray("go=ok");
    QTest::newRow("two clicks") << false << 2 << QByteArray("go=ok");
  }
  void checkBoxes() {
    QFETCH(bool, checkedAtStart);
    QFETCH(int, clicks);
    QFETCH(QByteArray, sent);
    RecordingDesktop desktop;
    FormPage p([&](Maker& m) {
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(m.Check(7, "c", "on", checkedAtStart)) + Marker(m.Button(1, "go", "ok"));
    });
    // Each click turns the state round, so two clicks end where they began.
    for (int i = 0; i < clicks; ++i) Click(p.View<TMyyCheckBox>("c"));
    Click(p.View<TMyyButton>("go")->PushButton());
    // The action gets the question mark even when the button's pair is the only one.
    QCOMPARE(desktop.opened, QStringList{"http://h/?" + QString::fromLatin1(sent)});
  }

  // Radio buttons of one name in one form: a click checks one and unchecks the rest of its group;
  // another name or another form is another group; a click on a checked one keeps it checked.
  void radioGroups_data() {
    QTest::addColumn<QList<int>>("clicks");  // radios 0-2 are group r, 3 is group s, 4 is group r of the next form
    QTest::addColumn<QByteArray>("sent");
    // The submit button has no name and adds no pair of its own, so the & after the last radio
    // button stays at the end.
    QTest::newRow("as stored") << QList<int>{} << QByteArray("r=1&");
    QTest::newRow("another of the group") << QList<int>{2} << QByteArray("r=3&");
    QTest::newRow("the checked one again") << QList<int>{0} << QByteArray("r=1&");
    // Checking in group s leaves the choice in group r alone, so both groups are sent.
    QTest::newRow("two groups") << QList<int>{1, 3} << QByteArray("r=2&s=4&");
    // Radio button 4 belongs to another form, so a click on it neither changes this form's choice
    // nor adds a value to what is sent.
    QTest::newRow("same name, next form") << QList<int>{4} << QByteArray("r=1&");
  }
  void radioGroups() {
    QFETCH(QList<int>, clicks);
    QFETCH(QByteArray, sent);
    RecordingDesktop desktop;
    FormPage p([](Maker& m) {
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(m.Check(6, "r", "1", true)) + Marker(m.Check(6, "r", "2", false)) +
             Marker(m.Check(6, "r", "3", false)) + Marker(m.Check(6, "s", "4", false)) + Marker(m.Button(1, "", "")) + "<Z S0 >" +
             Marker(m.Start(1, "http://other/")) + Marker(m.Check(6, "r", "5", true));
    });
    std::vector<TMyyRadioButton*> radios;
    for (int i = 0; i < 3; ++i) radios.push_back(p.View<TMyyRadioButton>("r", i));
    radios.push_back(p.View<TMyyRadioButton>("s"));
    // Index 3 is the fourth radio button named r, the one in the second form. The index counts
    // through the whole page and does not stop at a form's end.
    radios.push_back(p.View<TMyyRadioButton>("r", 3));
    for (int i : clicks) Click(radios[static_cast<size_t>(i)]);
    QVERIFY(radios[4]->Checked());  // the other form's group is its own
    // The click goes to the view itself and not to the push button inside it, and has to submit
    // the form as well.
    Click(p.First<TMyyButton>());
    QCOMPARE(desktop.opened, QStringList{"http://h/?" + QString::fromLatin1(sent)});
  }

  // Lists send the value of the selected item; a list with multiple selection or none selected sends
  // its name alone; a combo list shows its last selected item, else its first.
  void lists_data() {
    QTest::addColumn<int>("sub");
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("clickRow");  // -1: none
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("sent");
    // Each item of the list starts with the selection its flag line gives, and B is the one
    // selected in these items.
    QTest::newRow("list, stored selection") << 8 << false << QByteArray(kItems) << -1 << QByteArray("B") << QByteArray("l=vb&");
    QTest::newRow("list, chosen") << 8 << false << QByteArray(kItems) << 2 << QByteArray("C") << QByteArray("l=vc&");
    QTest::newRow("list, nothing selected") << 8 << false << QByteArray("A\nva\nn\n") << -1 << QByteArray() << QByteArray("l=&");
    // Both items are selected, A is the first of them, and neither value is sent.
    QTest::newRow("multiple selection") << 8 << true << QByteArray("A\nva\ny\nB\nvb\ny\n") << -1 << QByteArray("A") << QByteArray("l=&");
    QTest::newRow("combo, stored selection") << 9 << false << QByteArray(kItems) << -1 << QByteArray("B") << QByteArray("l=vb&");
    // A combo list has to show something, so without a stored selection it takes the first item
    // and also sends it. A plain list sends an empty value in that case.
    QTest::newRow("combo, none stored") << 9 << false << QByteArray("A\nva\nn\nB\nvb\nn\n") << -1 << QByteArray("A") << QByteArray("l=va&");
    QTest::newRow("combo, last of several") << 9 << false << QByteArray("A\nva\ny\nB\nvb\ny\n") << -1 << QByteArray("B") << QByteArray("l=vb&");
  }
  void lists() {
    QFETCH(int, sub);
    QFETCH(bool, multiple);
    QFETCH(QByteArray, items);
    QFETCH(int, clickRow);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, sent);
    RecordingDesktop desktop;
    FormPage p([&](Maker& m) {
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(m.List(uint8_t(sub), "l", items.toStdString(), multiple)) +
             Marker(m.Button(1, "", ""));
    });
    if (sub == 8) {
      QListWidget* list = p.View<TMyyListBox>("l")->List();
      if (clickRow >= 0) ClickRow(list, clickRow);
      const auto selected = list->selectedItems();
      QCOMPARE(selected.isEmpty() ? QByteArray() : selected.front()->text().toLatin1(), shown);
      // Both stored selections have to survive, where a list with single selection could keep just
      // one.
      if (multiple) QCOMPARE(selected.size(), 2);
    } else {
      QCOMPARE(p.View<TMyyComboBox>("l")->Combo()->currentText().toLatin1(), shown);
      // The view's own text has to agree with the one its control shows.
      QCOMPARE(QByteArray::fromStdString(p.View<TMyyComboBox>("l")->GetText()), shown);
    }
    Click(p.First<TMyyButton>());
    QCOMPARE(desktop.opened, QStringList{"http://h/?" + QString::fromLatin1(sent)});
  }

  // While the page is edited a button collects its form but sends nothing.
  void editingModeSendsNothing() {
    RecordingSender sender;
    RecordingDesktop desktop;
    ScriptedPrompts prompts;
    for (uint8_t method : {1, 2, 4}) {
      // The mail options are filled in so that editing mode is the reason why no mail leaves, and
      // not a missing address.
      WriteOption("email1", "reader@example.org");
      WriteOption("smtp1", "mail.example.org");
      FormPage p(ExamplePage(method, method == 4 ? "me@example.org" : "http://h/"), false);
      TMyyButton* button = p.View<TMyyButton>("go");
      // Either way of making the button deaf to the mouse will do.
      QVERIFY(!button->PushButton()->isEnabled() || button->PushButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
      // Collecting still works and uses the separators of each method. The fields are empty
      // because nothing was typed into them.
      QCOMPARE(QByteArray::fromStdString(button->CollectForm().text), QByteArray(method == 1   ? "a=&b=&go=ok"
                                                                                 : method == 2 ? "a=\r\nb=\r\ngo=ok\r\n"
                                                                                               : "a=%0db=%0dgo=ok%0d"));
      // Called directly, since the button takes no clicks. The check for editing mode therefore
      // has to lie behind Submit and not just in the control.
      button->Submit();
      Click(button);
    }
    QVERIFY(sender.posts.empty());
    QVERIFY(sender.mails.empty());
    QVERIFY(desktop.opened.isEmpty());
    // Not even a question is asked, because nothing would be sent after it.
    QVERIFY(prompts.Records().empty());
  }

  // Only web and mail addresses leave the program; a post asks first, showing where it goes; a password
  // for a plain http address asks first and is shown nowhere.
  void addressesTheDocumentNames_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QByteArray>("sent");  // the address opened or posted to; empty: nothing
    // An encrypted address takes the password without a question, although the password is part of
    // the address that is opened.
    QTest::newRow("https address") << 1 << QByteArray("https://h/c") << true << -1 << QByteArray() << QByteArray("https://h/c?a=&p=top&go=ok");
    // A mail address takes no fields but those of a plain mail: the form's own fields stay behind.
    QTest::newRow("mailto address") << 1 << QByteArray("mailto:me@h") << false << -1 << QByteArray()
                                    << QByteArray("mailto:me@h");
    QTest::newRow("file address refused") << 1 << QByteArray("file:///etc/passwd") << false << -1
                                          << QByteArray("The form's address is not a web or mail address; the form was not sent.")
                                          << QByteArray();
    QTest::newRow("program refused") << 1 << QByteArray("/usr/bin/xterm") << false << -1
                                     << QByteArray("The form's address is not a web or mail address; the form was not sent.")
                                     << QByteArray();
    // The same page appears in two rows with different answers: No leaves nothing sent, and Yes
    // opens the address with the whole query.
    QTest::newRow("password to http, refused") << 1 << QByteArray("http://h/c") << true << int(PromptAnswer::No)
                                                << QByteArray("The form sends a password without encryption to:\rhttp://h/c\rSend it?")
                                                << QByteArray();
    QTest::newRow("password to http, allowed") << 1 << QByteArray("http://h/c") << true << int(PromptAnswer::Yes)
                                                << QByteArray("The form sends a password without encryption to:\rhttp://h/c\rSend it?")
                                                << QByteArray("http://h/c?a=&p=top&go=ok");
    QTest::newRow("post refused by the user") << 2 << QByteArray("https://h/p") << false << int(PromptAnswer::No)
                                              << QByteArray("The form's data will be sent to:\rhttps://h/p\rSend it?") << QByteArray();
    QTest::newRow("post of a password to http")
        << 2 << QByteArray("http://h/p") << true << int(PromptAnswer::Yes)
        << QByteArray("The form's data will be sent to:\rhttp://h/p\rIt holds a password, sent without encryption.\rSend it?")
        << QByteArray("http://h/p");
    // A post takes web addresses alone, so its message does not speak of mail addresses as the one
    // for method 1 does.
    QTest::newRow("post to ftp refused") << 2 << QByteArray("ftp://h/p") << false << -1
                                         << QByteArray("The form's address is not a web address; the form was not sent.") << QByteArray();
  }
  void addressesTheDocumentNames() {
    QFETCH(int, method);
    QFETCH(QByteArray, action);
    QFETCH(bool, password);
    QFETCH(int, answer);
    QFETCH(QByteArray, box);
    QFETCH(QByteArray, sent);
    RecordingSender sender;
    RecordingDesktop desktop;
    ScriptedPrompts prompts;
    FormPage p([&](Maker& m) {
      return "<Z S0 >" + Marker(m.Start(uint8_t(method), action.toStdString())) + Marker(m.Field(1, "a")) +
             (password ? Marker(m.Field(2, "p")) : std::string()) + Marker(m.Button(1, "go", "ok"));
    });
    if (password) QTest::keyClicks(p.View<TMyyEdit>("p")->Edit(), "top");
    // The table holds the answer as a number so that -1 can stand for no question. It is queued
    // only when one is expected.
    if (answer >= 0) prompts.QueueAnswer(PromptAnswer(answer));
    Click(p.View<TMyyButton>("go")->PushButton());
    const std::vector<std::string> texts = prompts.Texts();
    // Exactly one box or none: a second question, or a report after a refusal, would fail here.
    QCOMPARE(texts.size(), size_t(box.isEmpty() ? 0 : 1));
    if (!box.isEmpty()) QCOMPARE(QByteArray::fromStdString(texts[0]), box);
    // The typed password must not show up in a box, not even as part of the address with its
    // query.
    for (const std::string& t : texts) QVERIFY(t.find("top") == std::string::npos);
    // Opened and posted addresses are put into one list, so a form that goes out by the wrong way
    // or twice is noticed.
    QStringList reached = desktop.opened;
    for (const auto& post : sender.posts) reached << QString::fromStdString(post.first);
    QCOMPARE(reached, sent.isEmpty() ? QStringList{} : QStringList{QString::fromLatin1(sent)});
  }

  // A mail form without the user's address asks for the set-up, and sends nothing while it stays empty.
  void mailNeedsTheUsersAddress() {
    RecordingSender sender;
    ScriptedPrompts prompts;
    int setups = 0;
    // This set-up leaves the options empty, like a user who closes it without an entry. The button
    // then reports that the form was not sent.
    SetFormMailSetup([&] { ++setups; });
    {
      FormPage p(ExamplePage(4, "orders@example.org"));
      Click(p.View<TMyyButton>("go")->PushButton());
    }
    // Now the set-up fills in the options, and the same click goes on to the question and the
    // mail. No second click is needed.
    SetFormMailSetup([&] {
      ++setups;
      WriteOption("email1", "reader@example.org");
      WriteOption("smtp1", "mail.example.org");
    });
    {
      FormPage p(ExamplePage(4, "orders@example.org"));
      prompts.QueueAnswer(PromptAnswer::Yes);
      Click(p.View<TMyyButton>("go")->PushButton());
    }
    // The function captures local variables by reference and has to be gone before they are.
    SetFormMailSetup(nullptr);
    QCOMPARE(setups, 2);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Set up your e-mail address and mail server first; the form was not sent.",
                                                        "The form's data will be mailed to:\rorders@example.org\rSend it?"}));
    QCOMPARE(sender.mails.size(), size_t(1));
  }

  // Fields take their sizes from the metrics and their records; a password box masks with "#".
  static TKDXoggetto* Sized(TKDXoggetto* field, uint8_t size) {
    // Sets the size after the maker has stored its own, and answers the field so that the call can
    // stand inside Marker.
    field->Record().SetU8(formrec::Size, size);
    return field;
  }
  void fieldViews() {
    FormPage p([](Maker& m) {
      return "<Z S0 >" + Marker(m.Field(1, "e", "v", true)) + Marker(m.Field(2, "pw", "secret", true)) + Marker(m.Memo("m", "")) +
             Marker(m.List(8, "l", kItems)) + Marker(m.List(9, "c", kItems)) + Marker(m.Button(1, "b", "Go")) +
             Marker(m.Button(1, "long", "A long caption here")) + Marker(Sized(m.List(9, "c1", kItems), 1)) +
             Marker(Sized(m.List(9, "c12", kItems), 12));
    });
    // The field is ten characters long, which gives a width of 100.
    QCOMPARE(p.View<TMyyEdit>("e")->size(), QSize(100, 21));
    QCOMPARE(p.View<TMyyEdit>("e")->Edit()->text(), QString("v"));
    QCOMPARE(p.View<TMyyEdit>("pw")->Edit()->echoMode(), QLineEdit::Password);
    QCOMPARE(p.View<TMyyMemo>("m")->size(), QSize(200, 52));
    QCOMPARE(p.View<TMyyListBox>("l")->size(), QSize(170, 68));
    QCOMPARE(p.View<TMyyComboBox>("c")->width(), 170);  // size 0: the default list width
    // Size 1 is what a web page's drop-down list without a size reads as: the default list width too, not
    // a sliver one character wide; a larger size is that many characters.
    QCOMPARE(p.View<TMyyComboBox>("c1")->width(), 170);
    QCOMPARE(p.View<TMyyComboBox>("c12")->width(), 12 * FormFieldMetrics().charWidth);
    // A short caption gives a button of width 70, while the 19 characters of the long one widen it
    // to 210.
    QCOMPARE(p.View<TMyyButton>("b")->size(), QSize(70, 21));
    QCOMPARE(p.View<TMyyButton>("long")->width(), 210);
    QCOMPARE(p.View<TMyyButton>("b")->PushButton()->text(), QString("Go"));
    // None of these views can be resized by its handles. The picture button in the next test has
    // mode 2 instead.
    for (auto* v : p.fs->findChildren<TMyyVisual*>()) QCOMPARE(v->Group()->SizeMode(), uint8_t(0));
  }

  // A picture button takes its picture's size (then resizable by the handles, one undo step) and paints
  // it; a click on it sends its form.
  void pictureButton() {
    RecordingDesktop desktop;
    // Set inside the page function, which captures it by reference, so that the button's record
    // can be completed before its marker is written.
    TKDXoggetto* button = nullptr;
    FormPage p([&](Maker& m) {
      TKDXoggetto* picture = kdxtest::AddObject(m.doc, immagine);
      picture->SetFileName("go.png");
      // The object takes over the stream. The picture is a single green of 30 x 20, which gives
      // both the size and the colour to look for.
      picture->SetFirstStream(std::make_unique<TMemoryStream>(Png(30, 20, qRgb(0, 160, 0))));
      button = m.Button(1, "go", "ok");
      button->Record().SetI32(177, picture->Number());
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(m.Field(5, "h", "1")) + Marker(button);
    }, false);
    TMyyButton* v = p.View<TMyyButton>("go");
    QVERIFY(v->IsPictureButton());
    QCOMPARE(v->size(), QSize(30, 20));
    QCOMPARE(v->Group()->SizeMode(), uint8_t(2));
    QVERIFY(!v->PushButton()->isVisible());
    // The middle of the 30 x 20 picture, away from the frame or handles that might be drawn at the
    // edges.
    QCOMPARE(v->grab().toImage().pixelColor(15, 10), QColor(0, 160, 0));
    const size_t steps = p.doc.UndoHistory().UndoSteps().size();
    // The resize stands between start and stop, as when a handle is dragged. The stop writes the
    // new size into the record and makes a single undo step out of the whole move.
    v->MoveStart();
    v->resize(60, 40);
    v->MoveStop();
    QCOMPARE(p.doc.UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(p.doc.UndoHistory().UndoSteps().back().caption, std::string("Button resize"));
    // Width and height are kept in the button's own record, so the picture object stays as it is.
    QCOMPARE(v->Model()->Record().I16(190), int16_t(60));
    QCOMPARE(v->Model()->Record().I16(192), int16_t(40));
    p.fs->SetReadOnly(true);
    p.Settle();
    // Looked up again after the change of mode. The size now comes from the record, 60 x 40, and
    // no longer from the picture.
    v = p.View<TMyyButton>("go");
    QCOMPARE(v->size(), QSize(60, 40));
    Click(v);
    QCOMPARE(desktop.opened, QStringList{"http://h/?h=1&go=ok"});
  }

  // A button with a link follows it when clicked while reading (before its form's own action).
  void buttonFollowsItsLink() {
    RecordingDesktop desktop;
    FormPage p([](Maker& m) {
      TKDXoggetto* link = kdxtest::AddObject(m.doc, internetLink);
      TKDXoggetto* plain = m.Button(5, "plain", "Next");  // neither submit nor reset
      plain->Record().SetI32(181, link->Number());
      TKDXoggetto* submit = m.Button(1, "go", "ok");
      submit->Record().SetI32(181, link->Number());
      return "<Z S0 >" + Marker(m.Start(1, "http://h/")) + Marker(plain) + Marker(submit);
    });
    std::vector<std::pair<QObject*, TKDXoggetto*>> followed;
    // Takes the place of following the link, so the test sees which view asked for it and for
    // which object.
    p.fs->OnDoLink = [&](QObject*, QObject* source, TKDXoggetto* link) { followed.emplace_back(source, link); };
    TMyyButton* plain = p.View<TMyyButton>("plain");
    QCOMPARE(plain->cursor().shape(), Qt::PointingHandCursor);
    Click(plain->PushButton());
    QCOMPARE(followed.size(), size_t(1));
    // The source is the view, although the click went to the push button inside it.
    QCOMPARE(followed[0].first, static_cast<QObject*>(plain));
    QVERIFY(followed[0].second && followed[0].second->Kind() == internetLink);
    QVERIFY(desktop.opened.isEmpty());
    Click(p.View<TMyyButton>("go")->PushButton());
    // A submit button with a link does both: the link is followed and the form is opened as well.
    QCOMPARE(followed.size(), size_t(2));
    QCOMPARE(desktop.opened, QStringList{"http://h/?go=ok"});
  }

  // A post button that also leads to another page: the page is left while the question is up (a box's
  // event loop follows the link), and the form is still sent, from what was collected.
  void pageLeftWhileTheBoxIsUp() {
    struct BoxWithEventLoop : UserPrompts {
      std::vector<std::string> texts;
      PromptAnswer Message(const PromptBox& box) override {
        texts.push_back(box.text);
        // A real box runs its own event loop, and this call stands in for it. The posted link is
        // followed here, which replaces the page and deletes the clicked button while its handling
        // has not yet returned.
        QCoreApplication::processEvents();
        return PromptAnswer::Yes;
      }
      bool InputBox(const std::string&, const std::string&, std::string&, bool) override { return false; }
      bool ChooseFile(FileQuestion&) override { return false; }
      bool ChooseFolder(const std::string&, std::string&) override { return false; }
    } prompts;
    // Kept so that it can be put back: the prompts object is local and must not stay in place
    // after the test.
    UserPrompts* previous = &Prompts();
    SetPrompts(&prompts);
    RecordingSender sender;
    {
      FormPage p([](Maker& m) {
        // Made after the form's own page, so it is page 1.
        TKDXoggetto* next = kdxtest::AddObject(m.doc, testoHtml);
        next->SetFirstStreamText(std::string("<Z S0 >Thank you") + '\0');
        TKDXoggetto* go = m.Button(1, "go", "ok");
        go->Record().SetI32(181, next->Number());
        return "<Z S0 >" + Marker(m.Start(2, "https://h/p")) + Marker(m.Field(5, "h", "1")) + Marker(go);
      });
      // Turns null when the button is deleted. The check below uses it to show that the page was
      // really left while the box was up.
      QPointer<TMyyButton> button = p.View<TMyyButton>("go");
      Click(button->PushButton());
      QCOMPARE(p.fs->MainPageNumber(), 1);
      QVERIFY(!button);
    }
    SetPrompts(previous);
    QCOMPARE(prompts.texts.size(), size_t(1));
    QCOMPARE(sender.posts.size(), size_t(1));
    // Equal to what the page held, so the data was collected before the question and not read from
    // the deleted views.
    QCOMPARE(sender.posts[0].second, std::string("h=1\r\ngo=ok\r\n"));
  }

  // While editing, a click selects a field instead of typing into it, a double click asks for the
  // object's properties, and the frame set's menu of the kind is the field's menu.
  void fieldsWhileEditing() {
    FormPage p([](Maker& m) { return "<Z S0 >" + Marker(m.Field(1, "e")) + Marker(m.List(8, "l", kItems)) + Marker(m.Icon(inizioForm, 1)); },
               false);
    QMenu input, formStart;
    p.fs->SetPopup(TKindPopup::Input, &input);
    p.fs->SetPopup(TKindPopup::FormStart, &formStart);
    std::vector<QObject*> asked;
    p.fs->OnProperties = [&](QObject*, QObject* o) { asked.push_back(o); };
    // The views made by the constructor do not have the menus yet, so the page is closed and
    // opened again.
    p.fs->ClosePage();
    p.fs->SetMainPageNumber(0);  // the views take the menus when they are made
    p.Settle();
    TMyyEdit* edit = p.View<TMyyEdit>("e");
    // The inner control lets the mouse through to the view, which can then be selected. Without
    // focus it takes no keys either.
    QVERIFY(edit->Edit()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(edit->Edit()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(edit->PopupMenu.data(), &input);
    QCOMPARE(p.View<TMyyListBox>("l")->PopupMenu.data(), &input);
    QCOMPARE(p.First<TMyyInizioForm>()->PopupMenu.data(), &formStart);
    // Sent to the view itself, where the events arrive while the inner control lets them through.
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseDClick(p.View<TMyyListBox>("l"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(asked, (std::vector<QObject*>{edit, p.View<TMyyListBox>("l")}));
    p.fs->SetReadOnly(true);
    p.Settle();
    // Reading mode gives the control back its mouse and its focus. The view is looked up again
    // before it is checked.
    edit = p.View<TMyyEdit>("e");
    QVERIFY(!edit->Edit()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(edit->Edit()->focusPolicy(), Qt::StrongFocus);
  }

  // ---- icon views of special objects

  void iconLooks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("width");
    // The sub-type chooses the icon, and the widths that occur are 18, 36 and 90 at a constant
    // height of 18. A sub-type without an icon still gets a view of 18 x 18, so that it can be
    // seen and selected while editing.
    QTest::newRow("note") << int(shortObj) << 10 << "notepad" << 18;
    QTest::newRow("link marker") << int(shortObj) << 13 << "lancia" << 18;
    QTest::newRow("anchor") << int(shortObj) << 14 << "ancora" << 18;
    QTest::newRow("triangle") << int(shortObj) << 15 << "triang" << 18;
    QTest::newRow("image link") << int(shortObj) << 21 << "imagelk" << 36;
    QTest::newRow("y coordinate") << int(shortObj) << 26 << "ycoord" << 36;
    QTest::newRow("paragraph") << int(shortObj) << 27 << "par" << 90;
    QTest::newRow("no icon") << int(shortObj) << 5 << "" << 18;
    QTest::newRow("hidden field") << int(inputStat) << 5 << "hidden" << 18;
    QTest::newRow("live list") << int(inputDin) << 11 << "dinlist" << 18;
    QTest::newRow("server HTML") << int(inputDin) << 12 << "dinhtml" << 18;
    QTest::newRow("form start") << int(inizioForm) << 1 << "iniziof" << 18;
  }
  void iconLooks() {
    QFETCH(int, kind);
    QFETCH(int, sub);
    QFETCH(QString, icon);
    QFETCH(int, width);
    // Editing mode, since most of these icons are hidden while reading.
    FormPage p([&](Maker& m) { return "<Z S0 >before " + Marker(m.Icon(kind, uint8_t(sub))) + " after"; }, false);
    auto* v = p.First<TMyyBelPanel>();
    QVERIFY(v);
    QCOMPARE(QString::fromStdString(v->IconName()), icon);
    QCOMPARE(v->size(), QSize(width, 18));
    QVERIFY(v->Drawn());
    QCOMPARE(v->UndoLabel, std::string("Modify object"));
    // A form start has a view class of its own, derived from the panel. The other rows must not be
    // of that class.
    QCOMPARE(bool(qobject_cast<TMyyInizioForm*>(v)), kind == inizioForm);
  }

  // In reading mode icons are hidden and take no room, except an anchor while anchors are previewed
  // (then a click activates it) and the objects of sub-type 15.
  void iconsInReadingMode_data() {
    QTest::addColumn<int>("sub");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("shown");
    QTest::newRow("anchor") << 14 << false << false;
    QTest::newRow("anchor, previewed") << 14 << true << true;
    // The preview concerns anchors alone, so a note stays hidden.
    QTest::newRow("note, previewed") << 10 << true << false;
    QTest::newRow("triangle") << 15 << false << true;
  }
  void iconsInReadingMode() {
    QFETCH(int, sub);
    QFETCH(bool, preview);
    QFETCH(bool, shown);
    FormPage p([&](Maker& m) { return "<Z S0 >before " + Marker(m.Icon(shortObj, uint8_t(sub))) + " after"; }, true, preview);
    std::vector<TKDXoggetto*> activated;
    p.fs->OnDoLink = [&](QObject*, QObject*, TKDXoggetto* link) { activated.push_back(link); };
    auto* v = p.First<TMyyBelPanel>();
    QVERIFY(v);
    QCOMPARE(v->Drawn(), shown);
    // Asks about the mode directly, with true for reading, and has to agree with what is drawn.
    QCOMPARE(v->HiddenInMode(true), !shown);
    QCOMPARE(v->width() > 0, shown);
    QCOMPARE(v->isVisible(), shown);
    // While editing no icon is hidden, whatever its sub-type.
    QVERIFY(!v->HiddenInMode(false));
    // A hidden view has no width and cannot be clicked.
    if (!shown) return;
    Click(v, QPoint(4, 4));
    QCoreApplication::processEvents();
    QCOMPARE(activated.size(), size_t(sub == 14 ? 1 : 0));
    // The link handed on is the document's own object of that number. The triangle is shown too,
    // but a click on it activates nothing.
    if (sub == 14) QCOMPARE(activated[0], p.doc.ObjectByNumber(v->Model()->Number()));
  }

  // Anchors and link markers are on their page's lists while their views exist.
  void anchorsAndMarkersJoinTheirPage() {
    FormPage p([](Maker& m) {
      return "<Z S0 >a " + Marker(m.Icon(shortObj, 14)) + " m " + Marker(m.Icon(shortObj, 13)) + " n " + Marker(m.Icon(shortObj, 10));
    }, false);
    TKDXpage* page = p.Box()->Page();
    QCOMPARE(page->Anchors().size(), size_t(1));
    // The note is on neither list, so each list holds exactly one view.
    QCOMPARE(page->LinkMarkers().size(), size_t(1));
    TMyyBelPanel* marker = nullptr;
    // Icons have no field name to search by, so the marker is found by its picture.
    for (auto* v : p.fs->findChildren<TMyyBelPanel*>())
      if (v->IconName() == "lancia") marker = v;
    QVERIFY(marker);
    QCOMPARE(page->LinkMarkers().front(), static_cast<ModelView*>(marker));
    // The view has to leave its page's list when it is deleted, or the page would keep a pointer
    // to freed memory. The anchor's list is not affected.
    delete marker;
    QVERIFY(page->LinkMarkers().empty());
    QCOMPARE(page->Anchors().size(), size_t(1));
  }

  // The wide views show the part of their hint after ": " beside the icon.
  void wideIconLabel() {
    FormPage p([](Maker& m) { return "<Z S0 >" + Marker(m.Icon(shortObj, 28)); }, false);
    // The hint is split at the colon and the space: "Background: blue sky" leaves "blue sky" as
    // the label.
    p.fs->OnGetHint = [](QObject*, TKDXoggetto*, QString& hint) { hint = "Background: blue sky"; };
    auto* v = p.First<TMyyBelPanel>();
    // The view was made before the hint function was set, so it has to read the hint again.
    v->UpdateView();
    QCOMPARE(v->Label(), std::string("blue sky"));
    const QImage shot = v->grab().toImage();
    QCOMPARE(shot.pixelColor(50, 0), QColor(Qt::blue));  // the line along the top
    bool text = false;
    // Looks for a dark pixel to the right of the 18 wide icon and below the blue line at the top.
    // One is enough to show that the label was painted, whatever the font.
    for (int x = 20; x < 89 && !text; ++x)
      for (int y = 2; y < 17 && !text; ++y) text = shot.pixelColor(x, y).lightness() < 100;
    QVERIFY(text);
  }

  // A look at a page of fields and icons (VELLUM_FORMS_SHOT names the picture to write).
  void screenshot() {
    const QString target = qEnvironmentVariable("VELLUM_FORMS_SHOT");
    // Writes pictures for a person to look at, so a normal run skips it.
    if (target.isEmpty()) QSKIP("VELLUM_FORMS_SHOT is not set");
    for (bool reading : {false, true}) {
      FormPage p([](Maker& m) {
        return "<Z S0 >Order form " + Marker(m.Start(2, "https://shop.example/order")) + Marker(m.Icon(shortObj, 14)) +
               Marker(m.Icon(shortObj, 10)) + Marker(m.Field(5, "h", "1")) + "<Z S0 >Name: " + Marker(m.Field(1, "name", "Ann", true)) +
               "  Password: " + Marker(m.Field(2, "pw", "secret", true)) + "<Z S0 >Size: " + Marker(m.Check(6, "s", "s", false)) +
               " small " + Marker(m.Check(6, "s", "l", true)) + " large   Gift: " + Marker(m.Check(7, "g", "y", true)) +
               " wrap " + Marker(m.Check(7, "n", "y", false)) + " news<Z S0 >Notes: " + Marker(m.Memo("notes", "First line\nSecond")) +
               "<Z S0 >Colour: " + Marker(m.List(8, "l", kItems)) + " Shop: " + Marker(m.List(9, "c", kItems)) + "<Z S0 >" +
               Marker(m.Button(1, "go", "Send order")) + " " + Marker(m.Button(3, "", "Clear")) + "<Z S0 >" +
               Marker(m.Icon(shortObj, 27));
      }, reading);
      p.window.resize(700, 420);
      p.fs->resize(700, 420);
      p.Settle();
      QString file = target;
      // The two modes go to separate files: forms.png gives forms-editing.png and
      // forms-reading.png.
      file.replace(".png", reading ? "-reading.png" : "-editing.png");
      QVERIFY(p.window.grab().save(file));
    }
  }
};

// Supplies a main that creates the application object, which widgets need. The class is declared
// in a source file, so its generated code is included below it.
QTEST_MAIN(TstFormViews)
#include "tst_formviews.moc"
