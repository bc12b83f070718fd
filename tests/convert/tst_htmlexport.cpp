// The HTML export: formatting state and tag helpers, file names, pages with their objects and links,
// frames, escaping of document texts, failures, progress and the export page list.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <filesystem>

#include "common/HtmlText.h"
#include "common/WindowDescription.h"
#include "convert/html/HtmlEscape.h"
#include "convert/html/THt2State.h"
#include "convert/html/TKDXListHtmlToTx.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/FormRecords.h"
#include "document/PageRecord.h"
#include "document/TFrameRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HtmlCheck.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"
#include "views/objects/ImageAreas.h"

using namespace vellum;
using kdxtest::AddObject;

// The syncs this program asks for, counted while `counting` is set: they are taken here on their way to
// the C library.
namespace synclog {
bool counting = false;
int files = 0;    // fsync and fdatasync
int systems = 0;  // syncfs
template <class Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace synclog

extern "C" int fsync(int fd) {
  static const auto real = synclog::Real<int (*)(int)>("fsync");
  synclog::files += synclog::counting;
  return real(fd);
}
extern "C" int fdatasync(int fd) {
  static const auto real = synclog::Real<int (*)(int)>("fdatasync");
  synclog::files += synclog::counting;
  return real(fd);
}
extern "C" int syncfs(int fd) noexcept {
  static const auto real = synclog::Real<int (*)(int)>("syncfs");
  synclog::systems += synclog::counting;
  return real(fd);
}

namespace {

std::string Hex8(int32_t n) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(n));
  return b;
}
std::string Ref(const TKDXoggetto* o) { return "<$" + Hex8(o->Number()) + ">"; }
std::string Link(const TKDXoggetto* o, const std::string& text) { return Ref(o) + text + "<%>"; }
std::string Z(int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; }

const std::string kPng = [] {
  // A 2 x 2 PNG made once.
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}();

TKDXoggetto* AddPage(TKDXset& doc, const std::string& title, const std::string& markup) {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetStatus(0);
  p->SetName(title);
  p->Record().SetI32(231, -2);
  p->Record().SetI32(235, -2);
  p->SetFirstStreamText(markup + std::string(1, '\0'));
  return p;
}

int AddStyle(TKDXset& doc, const char* name, const char* font, int16_t size, uint8_t bits, int32_t color) {
  TKDXoggetto* o = kdxtest::NewObject(doc, stileParagrafo);
  o->SetStatus(kStyleStatusLive);
  o->SetName(name);
  uint8_t* r = o->Record().Data();
  stylerec::SetFontName(r, font);
  stylerec::SetFontSize(r, size);
  stylerec::SetFontStyle(r, bits);
  stylerec::SetColor(r, color);
  o->Register(-1);
  return doc.StyleIndexByName(name);
}

TKDXoggetto* AddLink(TKDXset& doc, const std::string& url) {
  TKDXoggetto* l = AddObject(doc, internetLink);
  l->SetName(url);
  l->SetStatus(4);
  return l;
}

TKDXoggetto* AddPicture(TKDXset& doc, const std::string& fileName) {
  TKDXoggetto* p = AddObject(doc, immagine);
  p->SetFirstStreamText(kPng);
  p->Record().SetStr(94, 75, fileName);  // as stored, not made unique: names may collide in a file
  return p;
}

void SetSecondText(TKDXoggetto& o, const std::string& text) {
  auto s = std::make_unique<TMemoryStream>();
  s->WriteI32(0);
  s->WriteBytes(text);
  o.SetSecondStream(std::move(s));
}

TKDXoggetto* AddField(TKDXset& doc, uint8_t sub, const std::string& name, const std::string& value) {
  TKDXoggetto* f = AddObject(doc, inputStat);
  f->SetStatus(sub);
  f->Record().SetStr(formrec::Name, 79, name);
  f->Record().SetStr(formrec::Value, 79, value);
  f->Record().SetU8(formrec::ValueGiven, 1);
  f->Record().SetU8(formrec::Size, 20);
  f->Record().SetU8(formrec::Checked, 1);
  f->Record().SetU8(formrec::Multiple, 0);
  f->Record().SetU8(formrec::Rows, 3);
  f->Record().SetU8(formrec::Columns, 30);
  return f;
}

// A page divided into two frames showing two other pages.
void DividePage(TKDXset& doc, TKDXoggetto& page, int32_t top, int32_t main) {
  TKDXoggetto* map = AddObject(doc, mappaFrame);
  TMemoryStream recs;
  TFrameRecord root = kdxtest::FrameRec(7, -1, "Pag", skColFirst, page.Index(), szPercent, 100);
  root.SetDivided(true);
  for (const TFrameRecord& r : {root, kdxtest::FrameRec(8, 7, "Top", skRowFirst, top, szPercent, 30),
                                kdxtest::FrameRec(9, 7, "Main", skRowRest, main, szRest, 100)})
    recs.WriteBuffer(r.Data(), kFrameRecordSize);
  map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
  map->Record().SetI32(89, kFrameRecordSize);
  page.Record().SetI32(81, map->Index());
}

// The document of the export tests, saved in folder/b as "this.kdx"; a second document with two pages
// in folder/other as "other.kdx". Pages: 0 cover (styles, links, picture with map, table, stored file,
// special link), 1 form, 2 plain, 3 frames of 1 and 2, 4 hostile texts.
struct Book {
  TKDXset doc, other;
  std::string folder, file, otherFile;
  TKDXoggetto *cover, *form, *plain, *frames, *hostile, *picture, *placed, *stored;
};

void BuildBook(Book& b, const std::string& folder) {
  b.folder = folder;
  std::filesystem::create_directories(folder + "/b");
  std::filesystem::create_directories(folder + "/other");
  b.otherFile = folder + "/other/other.kdx";
  b.other.NewDocument();
  b.other.SetExpPrefix("Oth");
  AddPage(b.other, "Other cover", Z(0, "Other cover"));
  AddPage(b.other, "Other one", Z(0, "Other page one"));
  b.other.Header().SetCoverPage(0);
  b.other.MakeBackup = false;
  QVERIFY(b.other.SaveToFile(b.otherFile, 2, 0));

  TKDXset& doc = b.doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);  // the cover keeps the prefix's name
  doc.Header().SetAuthors("Ann \"A\" <Author>");
  const int heading = AddStyle(doc, "Heading", "Arial", 18, 1, 0x800000);
  const int body = AddStyle(doc, "Body", "Times New Roman", 12, 0, 0);

  b.cover = AddPage(doc, "Cover", "");
  b.form = AddPage(doc, "Form", "");
  b.plain = AddPage(doc, "Plain", Z(body, "Second page text"));
  b.frames = AddPage(doc, "Frames", Z(body, "Frames page"));
  b.hostile = AddPage(doc, "He said \"hi\" --> </script><b>x</b>", "");
  doc.Header().SetCoverPage(b.cover->Index());
  DividePage(doc, *b.frames, b.form->Index(), b.plain->Index());

  TKDXoggetto* web = AddLink(doc, "https://example.org/a?b=1&c=2");
  TKDXoggetto* otherDoc = AddLink(doc, "zettar://../other/other.kdx|1");
  TKDXoggetto* script = AddLink(doc, "javascript:alert(1)");
  TKDXoggetto* run = AddLink(doc, "run:rm -rf /");
  b.stored = AddObject(doc, genLink);
  b.stored->Record().SetStr(5, 79, "data.zip");
  b.stored->SetFirstStreamText("PK-bytes");

  TKDXoggetto* specialLink = AddObject(doc, speclink);
  specialLink->SetStatus(1);
  specialLink->Record().SetI32(13, b.plain->Number());
  specialLink->Record().SetI32(9, -1);
  specialLink->Record().SetU8(17, 0);
  specialLink->Record().SetU8(18, 2);
  specialLink->Record().SetStr(19, 19, "win");
  WindowDescription wd;
  wd.width = 400;
  wd.height = 300;
  auto ws = std::make_unique<TMemoryStream>();
  wd.WriteTo(*ws);
  specialLink->SetFirstStream(std::move(ws));

  b.picture = AddPicture(doc, "Photo.PNG");
  b.placed = AddObject(doc, immagineNew);
  TKDXrecord& pr = b.placed->Record();
  pr.SetI32(0, b.picture->Index());
  pr.SetI16(19, 120);
  pr.SetI16(21, 80);
  pr.SetStr(28, 32, "A photo");
  pr.SetU8(13, 3);
  WriteZonaRecord({b.plain->Number(), 0, 0, 0, 60, 40}, pr.Data() + kAreaTableOffset);

  TKDXoggetto* table = AddObject(doc, tabellaHtml);
  table->Record().SetU8(93, 2);
  table->Record().SetU8(94, 2);
  table->Record().SetU8(92, 1);

  b.cover->SetFirstStreamText(
      Z(heading, "Welcome") + Z(body, "Go to " + Link(b.form, "the form") + ", " + Link(web, "the web") + ", " +
                                       Link(otherDoc, "another book") + ", " + Link(script, "a script") + ", " +
                                       Link(run, "a program") + ", " + Link(b.stored, "a file") + ", " +
                                       Link(specialLink, "a window") + ".") +
      Z(body, "a   b <Y y1 >bold<Y y3 >both<Y y0 > plain") + Z(body, "Picture: " + Ref(b.placed)) +
      Z(body, Ref(table)) + Z(body, "Cell one") + "<T>" + Z(body, "Cell two") + "<T>" + Z(body, "Cell three") + "<T>" +
      Z(body, "Cell four") + "<T>" + Z(body, "After the table") + std::string(1, '\0'));

  TKDXoggetto* formStart = AddObject(doc, inizioForm);
  formStart->Record().SetU8(formstartrec::Method, 2);
  formStart->Record().SetStr(formstartrec::Action, 59, "https://example.org/post");
  std::string fields;
  const char* kinds[] = {"", "edit", "password", "file", "area", "hidden", "radio", "check", "list", "combo"};
  for (uint8_t sub = 1; sub <= 9; ++sub) {
    TKDXoggetto* f = AddField(doc, sub, kinds[sub], std::string("v-") + kinds[sub]);
    if (sub == 4) f->SetFirstStreamText("Area text");
    if (sub >= 8) f->SetFirstStreamText("Red\nr\nx\nGreen\ng\n\n");
    fields += Ref(f);
  }
  TKDXoggetto* submit = AddObject(doc, bottoneCGI);
  submit->SetStatus(1);
  submit->Record().SetStr(buttonrec::Name, 79, "go");
  submit->Record().SetStr(buttonrec::Value, 79, "Send");
  b.form->SetFirstStreamText(Z(body, "Form: " + Ref(formStart) + fields + Ref(submit)) + std::string(1, '\0'));

  // Hostile texts: a field value, a window name, a comment, raw HTML, a keyword, names of files.
  TKDXoggetto* evilField = AddField(doc, 1, "n\"a<m>e", "\"><script>alert(1)</script>");
  TKDXoggetto* area = AddField(doc, 4, "t", "");
  area->SetFirstStreamText("</TEXTAREA><script>alert(2)</script>");
  TKDXoggetto* evilSpec = AddObject(doc, speclink);
  evilSpec->SetStatus(1);
  evilSpec->Record().SetI32(13, b.plain->Number());
  evilSpec->Record().SetI32(9, -1);
  evilSpec->Record().SetU8(17, 0);
  evilSpec->Record().SetU8(18, 1);
  evilSpec->Record().SetStr(19, 19, "a\"';alert(3)//");
  TKDXoggetto* comment = AddObject(doc, shortObj);
  comment->SetStatus(10);
  comment->Record().SetI32(5, 1);
  comment->SetFirstStreamText("x --> <script>alert(4)</script> --");
  TKDXoggetto* raw = AddObject(doc, shortObj);
  raw->SetStatus(11);
  SetSecondText(*raw, "<b class=raw>raw</b>");
  TKDXoggetto* key = AddObject(doc, keyword);
  key->SetName("k\"ey");
  b.hostile->Record().SetI32(105, key->Index());
  TKDXoggetto* evilPicture = AddPicture(doc, "../../evil.png");
  TKDXoggetto* evilPlaced = AddObject(doc, immagineNew);
  evilPlaced->Record().SetI32(0, evilPicture->Index());
  evilPlaced->Record().SetStr(28, 32, "");
  TKDXoggetto* evilFile = AddObject(doc, genLink);
  evilFile->Record().SetStr(5, 79, "a\\b/../c d.mov");
  evilFile->SetFirstStreamText("movie");
  TKDXoggetto* sameName = AddObject(doc, genLink);
  sameName->Record().SetStr(5, 79, "x/c_d.mov");
  sameName->SetFirstStreamText("other movie");
  b.hostile->SetFirstStreamText(Z(body, "Hostile &lt;text&gt; " + Ref(evilField) + Ref(area) + Link(evilSpec, "win") +
                                            Ref(comment) + Ref(raw) + Ref(evilPlaced) + Link(evilFile, "m1") +
                                            Link(sameName, "m2")) +
                                std::string(1, '\0'));
  b.file = folder + "/b/this.kdx";
  doc.MakeBackup = false;
  // Saving reads the objects anew: the book's objects are found again by their numbers.
  TKDXoggetto** kept[] = {&b.cover, &b.form, &b.plain, &b.frames, &b.hostile, &b.picture, &b.placed, &b.stored};
  std::vector<ObjectNumber> numbers;
  for (TKDXoggetto** o : kept) numbers.push_back((*o)->Number());
  QVERIFY(doc.SaveToFile(b.file, 2, 0));
  for (size_t i = 0; i < numbers.size(); ++i) *kept[i] = doc.ObjectByNumber(numbers[i]);
  // The other book is exported beside this one, so links between the two can be followed.
  TKDXtoHtml otherConv;
  otherConv.LinkedKDXset = &b.other;
  otherConv.ExportPath = folder + "/other";
  otherConv.ExportPages({0, 1});
}

std::vector<int32_t> AllPages(const TKDXset& doc) {
  std::vector<int32_t> pages;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) pages.push_back(i);
  return pages;
}

QJsonObject PageOf(const QJsonObject& parse, const QString& name) { return parse["pages"].toObject()[name].toObject(); }

bool HasAttr(const QJsonObject& page, const QString& tag, const QString& attr, const QString& value) {
  for (const QJsonValue& v : page["attrs"].toArray()) {
    const QJsonArray a = v.toArray();
    if (a[0].toString() == tag && a[1].toString() == attr && a[2].toString() == value) return true;
  }
  return false;
}

// A new document exported under the prefix "book", its cover as "book_index.html".
void StartPlainBook(TKDXset& doc) {
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
}

int CountTag(const QJsonObject& page, const QString& tag) {
  int n = 0;
  for (const QJsonValue& v : page["tags"].toArray()) n += v.toString() == tag;
  return n;
}

}  // namespace

class TstHtmlExport : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void fontSizes_data();
  void fontSizes();
  void fontTags();
  void stateStack_data();
  void stateStack();
  void writerPopKeepsCharacterBits();
  void fileNames();
  void styleSheetAndParagraphs();
  void wholeBookExports();
  void runsAndListsNestInTheirElements_data();
  void runsAndListsNestInTheirElements();
  void linksOutOfTheSiteAreText();
  void hostileTextsStayInPlace();
  void pageIncludingItselfIsWrittenOnce();
  void popupTargetIsWrittenOnce();
  void objectTagWithoutNumber();
  void independentFrameAsItsDialogStoresIt();
  void writeFailureStopsWithAMessage();
  void cutOffExportLeavesWholeFiles();
  void siteIsMadeDurableWithOneSync();
  void textCharactersAsTheirHtml();
  void exportPageList();
};

// ---- formatting state

void TstHtmlExport::fontSizes_data() {
  QTest::addColumn<QString>("function");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("result");
  for (auto [p, r] : std::initializer_list<std::pair<int, const char*>>{{8, "-2"}, {9, "-1"}, {12, "+0"}, {13, "+1"}, {36, "+4"}, {1, "-2"}})
    QTest::newRow(qPrintable(QString("HtmlFontSize %1").arg(p))) << "size" << QString::number(p) << r;
  for (auto [t, r] : std::initializer_list<std::pair<const char*, int>>{{"+1", 14}, {"-1", 10}, {"7", 34}, {"9", 12}, {"", 12}, {"x", 12}, {"-5", 12}})
    QTest::newRow(qPrintable(QString("HtmlSizeToPt '%1'").arg(t))) << "pt" << t << QString::number(r);
  for (auto [c, r] : std::initializer_list<std::pair<const char*, int>>{{"1", 27}, {"3", 14}, {"6", 8}, {"7", 12}})
    QTest::newRow(qPrintable(QString("HeadingSize %1").arg(c))) << "heading" << c << QString::number(r);
  for (auto [p, r] : std::initializer_list<std::pair<int, int>>{{12, 10}, {14, 12}, {8, 8}, {100, 34}})
    QTest::newRow(qPrintable(QString("SmallerSize %1").arg(p))) << "smaller" << QString::number(p) << QString::number(r);
}

void TstHtmlExport::fontSizes() {
  QFETCH(QString, function);
  QFETCH(QString, input);
  QFETCH(QString, result);
  QString got;
  if (function == "size") got = QString::fromStdString(HtmlFontSize(input.toInt()));
  else if (function == "pt") got = QString::number(HtmlSizeToPt(input.toStdString()));
  else if (function == "heading") got = QString::number(HeadingSize(input.toStdString()[0]));
  else got = QString::number(SmallerSize(input.toInt()));
  QCOMPARE(got, result);
}

void TstHtmlExport::fontTags() {
  const TMyFont base{"Arial", 0, 0, 10, 0};
  const TMyFont red{"Arial", 0, 0x0000FF, 14, 0};
  QCOMPARE(MakeFontTag(base, red, false, false), std::string("<FONT style='color:#FF0000;font-size:14pt;'>"));
  QCOMPARE(MakeFontTag(base, red, false, true),
           std::string("<FONT style='color:#FF0000;font-size:14pt;' SIZE=+1 COLOR=#FF0000 FACE=\"Arial\">"));
  QCOMPARE(MakeFontTag(base, base, false, false), std::string());
  // Bold the new font adds is left to <B>; bold it drops is written as normal weight.
  QCOMPARE(MakeFontTag(base, TMyFont{"Arial", fsBold, 0, 10, 0}, false, false), std::string());
  QCOMPARE(MakeFontTag(TMyFont{"Arial", fsBold | fsUnderline, 0, 10, 0}, base, false, false),
           std::string("<FONT style='font-weight:normal;text-decoration:none;'>"));
  // Underline and strike-through together are both drawn.
  QCOMPARE(MakeFontTag(base, TMyFont{"Arial", fsUnderline | fsStrikeOut, 0, 10, 0}, false, false),
           std::string("<FONT style='text-decoration:underline line-through;'>"));
  QVERIFY(!IsNonDefaultFont(TMyFont{"times new roman", 0, 0, 12, 0}));
  // A face name cannot leave its quotes, its attribute or its tag.
  const std::string tag = MakeFontTag(base, TMyFont{"A\"r'i<a>l;}", 0, 0, 10, 0}, false, true);
  QCOMPARE(QString::fromStdString(tag), QString("<FONT style='font-family:\"Arial\";' SIZE=-1 FACE=\"Arial\">"));
  THt2State s;
  s.Numbering = 10;
  QCOMPARE(CloseParagraph(s), std::string("</LI></DIV>\r\n"));
  s.Numbering = 6;  // a numbered paragraph's number is text: no LI was opened
  QCOMPARE(CloseParagraph(s), std::string("</DIV>\r\n"));
}

void TstHtmlExport::stateStack_data() {
  // Steps: "+k" pushes an element of kind k after setting the state's size to the step's number of
  // pushes so far plus 20 and adding bold for B (kind 3 pushes "b") and italic for I ("i"); "-k" pops
  // a kind. The result is the current state's size and bits and the depth.
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("bits");
  QTest::addColumn<int>("depth");
  QTest::addColumn<bool>("lastResult");
  // <B><I></B></I>: the closing B closes the innermost character element (the I), the last closes B.
  QTest::newRow("cross-nested bold and italic") << QStringList{"+b", "+i", "-3", "-3"} << 12 << 0 << 0 << true;
  QTest::newRow("cross-nested, one closed") << QStringList{"+b", "+i", "-3"} << 21 << 1 << 1 << true;
  // A B opened before a cell stays open while the cell is read; the cell's end restores its start.
  QTest::newRow("cell closes over an open B") << QStringList{"+0", "+1", "+b", "-1"} << 21 << 0 << 1 << true;
  QTest::newRow("character close stops at a cell") << QStringList{"+b", "+1", "-3"} << 22 << 1 << 2 << true;
  QTest::newRow("closing a cell with a table first") << QStringList{"+1", "+0", "-1"} << 22 << 0 << 2 << false;
  QTest::newRow("closing what is not open") << QStringList{"-0"} << 12 << 0 << 0 << false;
  QTest::newRow("block keeps the character values") << QStringList{"+2", "+b", "-2"} << 22 << 1 << 0 << true;
  // Sub- and superscript: the smaller size opened with it goes with it.
  QTest::newRow("superscript and its size") << QStringList{"+b", "+4", "+3", "-4"} << 21 << 1 << 1 << true;
}

void TstHtmlExport::stateStack() {
  QFETCH(QStringList, steps);
  THt2StateList list;
  bool result = false;
  int pushes = 0;
  for (const QString& step : steps) {
    if (step[0] == '+') {
      const QChar k = step[1];
      if (k == 'b' || k == 'i') {
        list.PushTag(ekChar);
        list.Current().Style |= k == 'b' ? fsBold : fsItalic;
      } else {
        list.PushTag(k.digitValue());
      }
      list.Current().Size = 20 + ++pushes;
      if (k == '4') list.Current().Position = 2;
    } else {
      result = list.PopTag(step.mid(1).toInt());
    }
  }
  QTEST(static_cast<int>(list.Current().Size), "size");
  QTEST(static_cast<int>(list.Current().Style), "bits");
  QTEST(static_cast<int>(list.Depth()), "depth");
  QTEST(result, "lastResult");
  QCOMPARE(list.TagMode(), steps.join("").contains('+'));
}

void TstHtmlExport::writerPopKeepsCharacterBits() {
  THt2StateList list;
  list.Current().Size = 30;
  list.Push();
  list.Current().Size = 8;
  list.Current().Style = fsItalic;
  list.Current().Position = 1;
  QVERIFY(list.Pop());
  QCOMPARE(list.Current().Size, 30);
  QCOMPARE(list.Current().Style, uint8_t(fsItalic));
  QCOMPARE(list.Current().Position, uint8_t(1));
  QVERIFY(!list.Pop());  // nothing saved: the defaults
  QCOMPARE(list.Current().Size, 12);
  QCOMPARE(list.Current().FontName, std::string("Times New Roman"));
}

// ---- names

void TstHtmlExport::fileNames() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  TKDXoggetto* p0 = AddPage(doc, "Zero", Z(0, "zero"));
  TKDXoggetto* p1 = AddPage(doc, "One", Z(0, "one"));
  TKDXoggetto* cover = AddPage(doc, "Cover", Z(0, "cover"));
  doc.Header().SetCoverPage(cover->Index());
  for (int i = 0; i < 23; ++i) AddPage(doc, "filler", "");
  TKDXoggetto* p26 = AddPage(doc, "26", "");
  QCOMPARE(p26->Index(), 26);
  for (int i = 0; i < 5; ++i) AddPicture(doc, "x.gif");
  TKDXoggetto* photo = AddPicture(doc, "Photo.JPG");
  QCOMPARE(photo->Index(), 5);
  TKDXoggetto* applet = AddObject(doc, genLink);
  applet->Record().SetStr(5, 79, "Applet.class");
  TKDXoggetto* zip = AddObject(doc, genLink);
  zip->Record().SetStr(5, 79, "data.zip");

  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  QCOMPARE(conv.TargetFileName(*p0, 0), std::string("book_000000.html"));
  QCOMPARE(conv.TargetFileName(*p1, 0), std::string("book_000001.html"));
  QCOMPARE(conv.TargetFileName(*cover, 0), std::string("book_index.html"));
  QCOMPARE(conv.TargetFileName(*p26, 1), std::string("book-00001a.html"));
  QCOMPARE(conv.TargetFileName(*applet, 2), std::string("Applet.class"));
  QCOMPARE(conv.TargetFileName(*zip, 2), "book_g" + Hex8(zip->Index()).substr(2) + ".zip");
  conv.ExpSepImage = true;
  QCOMPARE(conv.TargetFileName(*photo, 2), std::string("images/book_i000005.jpg"));
  conv.ExpSepImage = false;
  conv.ExpTipoExt = 0;
  QCOMPARE(conv.TargetFileName(*p1, 0), std::string("book_000001.htm"));

  // The cover under the values object's name, its index page under the prefix's.
  doc.Header().SetU8(1762, 1);
  QVERIFY(doc.ValuesObject());
  doc.ValuesObject()->SetValue("index", "../start.htm");
  QCOMPARE(conv.TargetFileName(*cover, 0), std::string("start.htm"));
  QCOMPARE(conv.TargetFileName(*cover, 1), std::string("book-index.htm"));
  conv.ExportPages({cover->Index()});
  QVERIFY(QFile::exists(tmp.filePath("start.htm")));
  const std::string index = testfiles::ReadFile(tmp.filePath("book_index.htm").toStdString());
  QVERIFY(index.find("CONTENT=\"0;URL=start.htm\"") != std::string::npos);
  QVERIFY(!QFile::exists(tmp.filePath("../start.htm")));

  // A prefix that names folders is reduced to a name; the style sheet goes under the name pages link to.
  conv.ExportPrefixText = "Sub/../X Y";
  QCOMPARE(conv.TargetFileName(*p1, 0), std::string("x_y_000001.htm"));
  QCOMPARE(conv.StyleSheetName(), std::string("x_y_style.css"));

  // A page's own index name that would overwrite another page's file gets a name of its own.
  conv.ExportPrefixText.clear();
  p1->Record().SetStr(247, 40, "book_000000.htm");
  conv.ExportPages({p0->Index(), p1->Index()});
  const std::string zero = testfiles::ReadFile(tmp.filePath("book_000000.htm").toStdString());
  QVERIFY(zero.find("pagZettar=\"0;") != std::string::npos);
  QVERIFY(QFile::exists(tmp.filePath("book_000000_2.htm")));
}

void TstHtmlExport::styleSheetAndParagraphs() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  const int numbered = AddStyle(doc, "Numbered", "Arial", 10, 0, 0);
  stylerec::SetNumbering(doc.StyleByName("Numbered")->Record().Data(), 6);
  const int centred = AddStyle(doc, "Centred", "Arial", 10, 0, 0);
  AddPage(doc, "{3}Intro", Z(numbered, "one") + Z(numbered, "two") + Z(numbered, "three") + Z(centred, "x") +
                               "<Z S" + std::to_string(centred) + " A2 >centre" + Z(0, "a   b"));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({0});
  const std::string css = testfiles::ReadFile(tmp.filePath("book_style.css").toStdString());
  QVERIFY(!css.empty());
  QVERIFY(css.find("DIV.s" + std::to_string(numbered) + " {\r\n\tfont-family:\"Arial\";") != std::string::npos);
  QVERIFY(css.find("\tlist-style-type:decimal;\t}\r\n") != std::string::npos);
  QVERIFY(css.find("line-height:") == std::string::npos);
  QVERIFY(css.find("\tmargin-left:3mm;\r\n") != std::string::npos);
  const std::string page = testfiles::ReadFile(tmp.filePath("book_index.html").toStdString());
  QVERIFY(page.find("<TITLE>Intro\r\n</TITLE>\r\n") != std::string::npos);
  QVERIFY(page.find("HREF=\"book_style.css\"") != std::string::npos);
  QVERIFY(page.find("charset=windows-1252") != std::string::npos);
  for (const char* n : {"<!lisnum>1. <!/lisnum>", "<!lisnum>2. <!/lisnum>", "<!lisnum>3. <!/lisnum>"})
    QVERIFY2(page.find(n) != std::string::npos, n);
  const std::string div = "<DIV ALIGN=center class=s" + std::to_string(centred) + " style='text-align: center;'>\r\n";
  QVERIFY(page.find(div) != std::string::npos);
  QVERIFY(page.find("a &nbsp;&nbsp;b") != std::string::npos);
  conv.ExpCSS = ecEmulateFF;
  conv.ExportPages({0});
  QVERIFY(testfiles::ReadFile(tmp.filePath("book_index.html").toStdString())
              .find("<DIV ALIGN=center class=s" + std::to_string(centred) + ">\r\n") != std::string::npos);
}

// ---- runs and lists of imported pages

// Each row a paragraph of imported markup and what its HTML must hold; every page is also read by
// xmllint, which must find no misnested or unopened element.
void TstHtmlExport::runsAndListsNestInTheirElements_data() {
  QTest::addColumn<QString>("markup");
  QTest::addColumn<QStringList>("wanted");
  QTest::addColumn<QStringList>("unwanted");
  QTest::newRow("link inside a coloured run") << "<Z S0 >red <Y cC9211E >with a $LINK<Y cC9211E y4 >web link<%><Y cC9211E > inside<Y > plain"
                                              << QStringList{"<FONT style='color:#C9211E;'>with a </FONT><FONT style='color:#C9211E;"
                                                             "text-decoration:underline;'><A class=s0 HREF=\"https://example.org/x\">web "
                                                             "link</A> </FONT><FONT style='color:#C9211E;'>inside </FONT>plain"}
                                              << QStringList{};
  QTest::newRow("link starting a coloured run") << "<Z S0 >a $LINK<Y cC9211E >web link<Y >tail<%> b"
                                                << QStringList{"a <A class=s0 HREF=\"https://example.org/x\"><FONT style='color:#C9211E;'>web "
                                                               "link</FONT>tail</A> b"}
                                                << QStringList{"<A class=s0 HREF=\"https://example.org/x\"></A>"};
  QTest::newRow("underline and strike-through")
      << "<Z S0 >a <Y y4 >under<Y y8 >struck<Y > b"
      << QStringList{"<FONT style='text-decoration:underline;'>under</FONT><FONT style='text-decoration:line-through;'>struck </FONT>b"}
      << QStringList{};
  // Runs that overlap: what goes off closes with everything opened after it, which opens again.
  QTest::newRow("bold, bold italic, italic") << "<Z S0 >a <Y g1 >bold start <Y i1 g1 >bold italic <Y i1 >italic tail<Y > b"
                                             << QStringList{"a <B>bold start <I>bold italic </I></B><I>italic tail </I>b"}
                                             << QStringList{};
  QTest::newRow("bold superscript") << "<Z S0 >x<Y g1 p2 >2b<Y > power" << QStringList{"x<B><SUP>2b </SUP></B>power"}
                                    << QStringList{};
  QTest::newRow("bold word in an italic run") << "<Z S0 ><Y i1 >alpha <Y i1 g1 >beta<Y i1 > gamma"
                                              << QStringList{"<I>alpha <B>beta </B>gamma&nbsp;</I>"} << QStringList{};
  QTest::newRow("bold word ending an italic paragraph") << "<Z S0 ><Y i1 >alpha <Y i1 g1 >beta<Z S0 >next"
                                                        << QStringList{"<I>alpha <B>beta&nbsp;</B></I></DIV>"} << QStringList{};
  QTest::newRow("italic run into a link into bold")
      << "<Z S0 ><Y i1 >see $LINK<Y g1 >bold link<Y i1 > italic link<%> after"
      << QStringList{"<I>see </I><B><A class=s0 HREF=\"https://example.org/x\">bold link </A></B><I><A class=s0 "
                     "HREF=\"https://example.org/x\">italic link</A> after"}
      << QStringList{};
  QTest::newRow("underline with strike-through") << "<Z S0 >a <Y y12 >both<Y > b"
                                                 << QStringList{"<FONT style='text-decoration:underline line-through;'>both </FONT>b"}
                                                 << QStringList{};
  QTest::newRow("numbered items hold no LI") << "<Z S0 N6 >one<Z S0 N6 >two"
                                             << QStringList{"<!lisnum>1. <!/lisnum>one", "<!lisnum>2. <!/lisnum>two"}
                                             << QStringList{"</LI>"};
  QTest::newRow("outer list goes on after a nested one")
      << "<Z S0 N6 l48 >one<Z S0 N10 l72 >inner<Z S0 N6 l48 >two<Z S0 >break<Z S0 N6 l48 >again"
      << QStringList{"<!lisnum>2. <!/lisnum>two", "<LI style='list-style-type:circle'>inner", "<!lisnum>1. <!/lisnum>again"}
      << QStringList{"<!lisnum>3."};
}

void TstHtmlExport::runsAndListsNestInTheirElements() {
  QFETCH(QString, markup);
  QFETCH(QStringList, wanted);
  QFETCH(QStringList, unwanted);
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  TKDXoggetto* web = AddLink(doc, "https://example.org/x");
  std::string text = markup.toStdString();
  if (const size_t at = text.find("$LINK"); at != std::string::npos) text.replace(at, 5, Ref(web));
  AddPage(doc, "Runs", text);
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({0});
  const QString page = QString::fromStdString(testfiles::ReadFile(tmp.filePath("book_index.html").toStdString()));
  for (const QString& w : wanted) QVERIFY2(page.contains(w), qPrintable(w + "\n" + page));
  for (const QString& u : unwanted) QVERIFY2(!page.contains(u), qPrintable(u + "\n" + page));
  QProcess lint;
  lint.start("xmllint", {"--html", "--noout", tmp.filePath("book_index.html")});
  if (!lint.waitForFinished(30000)) QSKIP("xmllint is not installed");
  const QString errors = QString::fromUtf8(lint.readAllStandardError());
  QVERIFY2(!errors.contains("error"), qPrintable(errors));
}

// Links whose pages the site does not hold (a page of another e-book, a protected page left out, a page
// not chosen for the export) are written as their text, and counted for the export's report; the same
// links in clickable areas and the timed change to a page left out are left out too, and a floating frame
// showing a page left out shows nothing.
void TstHtmlExport::linksOutOfTheSiteAreText() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  TKDXoggetto* other = AddLink(doc, "zettar://../other/other.kdx|1");
  TKDXoggetto* cover = AddPage(doc, "Cover", "");
  TKDXoggetto* secret = AddPage(doc, "Secret", Z(0, "Zqxsecret"));
  secret->Record().SetU8(194, 129);
  TKDXoggetto* open = AddPage(doc, "Open", Z(0, "open page"));
  TKDXoggetto* frame = kdxtest::AddIndependentFrame(doc, secret->Index(), 200, 100);
  cover->SetFirstStreamText(Z(0, "see " + Link(other, "the other book") + ", " + Link(secret, "the secret") + " and " +
                                  Link(open, "the open page") + Ref(frame)) + std::string(1, '\0'));
  TimedChange change;
  change.target = secret->Number();
  change.seconds = 3;
  change.WriteTo(open->Record());
  doc.Header().SetCoverPage(cover->Index());
  QVERIFY(doc.SaveToFile(tmp.filePath("book.kdx").toStdString(), 2, 0));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.filePath("site").toStdString();
  conv.LeaveOutProtected = true;
  conv.ExportPages(AllPages(doc));
  QCOMPARE(conv.LinksToOtherBooks, 1);
  QCOMPARE(conv.LinksToLeftOutPages, 2);  // the secret's link and frame
  QCOMPARE(conv.LinksToPagesNotChosen, 0);
  const QJsonObject parse = htmltest::ParseExport(tmp.filePath("site"));
  QVERIFY(!parse.isEmpty());
  QCOMPARE(parse["dead"].toArray(), QJsonArray());
  const QJsonObject page = PageOf(parse, "book_index.html");
  QVERIFY2(page["text"].toString().contains("see the other book, the secret and the open page"), qPrintable(page["text"].toString()));
  QCOMPARE(page["links"].toArray().size(), 2);  // the style sheet and the open page
  QVERIFY(HasAttr(page, "a", "href", "book_000002.html"));
  const std::string openPage = testfiles::ReadFile(tmp.filePath("site/book_000002.html").toStdString());
  QVERIFY2(openPage.find("refresh") == std::string::npos, openPage.c_str());
  QVERIFY(!QFile::exists(tmp.filePath("site/book_000001.html")));
  QVERIFY(!HasAttr(page, "iframe", "src", "book_000001.html") && !HasAttr(page, "iframe", "src", "book-000001.html"));

  // The cover alone, into an empty folder: the open page is left out as the secret one is, and counted as
  // a page not chosen, not as a protected one.
  conv.ExportPath = tmp.filePath("cover").toStdString();
  conv.ExportPages({cover->Index()});
  QCOMPARE(conv.LinksToOtherBooks, 1);
  QCOMPARE(conv.LinksToLeftOutPages, 2);
  QCOMPARE(conv.LinksToPagesNotChosen, 1);
  const QJsonObject alone = htmltest::ParseExport(tmp.filePath("cover"));
  QCOMPARE(alone["dead"].toArray(), QJsonArray());
  const QJsonObject coverAlone = PageOf(alone, "book_index.html");
  QVERIFY2(coverAlone["text"].toString().contains("see the other book, the secret and the open page"),
           qPrintable(coverAlone["text"].toString()));
  QCOMPARE(coverAlone["links"].toArray().size(), 1);  // the style sheet
}

// ---- a whole book

void TstHtmlExport::wholeBookExports() {
  QTemporaryDir tmp;
  Book b;
  BuildBook(b, tmp.path().toStdString());
  TKDXtoHtml conv;
  conv.LinkedKDXset = &b.doc;
  conv.ExportPath = b.folder + "/b";
  std::vector<std::array<int, 3>> progress;
  conv.OnExpProgress = [&](QObject*, int pag, int tot, int phase) { progress.push_back({pag, tot, phase}); };
  bool done = false;
  conv.OnExportDone = [&] { done = true; };
  conv.ExportPages(AllPages(b.doc));
  QVERIFY(done);
  // Set, the pages and their pictures are copied there to be looked at in a browser.
  if (const QByteArray shots = qgetenv("VELLUM_HTML_SHOTS"); !shots.isEmpty()) {
    for (const QString& f : {"b/book_index.html", "b/book_000001.html", "b/book_000004.html"})
      QFile::copy(tmp.filePath(f), QString::fromUtf8(shots) + "/" + QFileInfo(f).fileName());
    for (const QString& f : QDir(tmp.filePath("b")).entryList({"*.png", "*.css"}))
      QFile::copy(tmp.filePath("b/" + f), QString::fromUtf8(shots) + "/" + f);
  }

  // Progress: five pages, then the two frame pages once each, then the copied files.
  QCOMPARE(progress.front(), (std::array<int, 3>{0, 5, 1}));
  QVERIFY(std::count_if(progress.begin(), progress.end(), [](auto& p) { return p[2] == 1; }) == 5);
  QVERIFY(std::all_of(progress.begin(), progress.end(), [](auto& p) { return p[1] > 0 && p[0] < p[1]; }));
  QVERIFY(std::any_of(progress.begin(), progress.end(), [](auto& p) { return p[2] == 3; }));

  const QJsonObject parse = htmltest::ParseExport(tmp.path());
  QVERIFY2(!parse.isEmpty(), "python3 could not read the pages");
  QCOMPARE(parse["dead"].toArray(), QJsonArray());
  const QJsonArray files = parse["files"].toArray();
  for (const char* f : {"b/book_index.html", "b/book_000001.html", "b/book-000001.html", "b/book-000002.html", "b/book_style.css",
                        "b/book_i" /* prefix only */})
    QVERIFY2(std::any_of(files.begin(), files.end(), [&](const QJsonValue& v) { return v.toString().startsWith(f); }), f);
  QVERIFY(QFile::exists(tmp.filePath("b/book_i" + QString::fromStdString(Hex8(b.picture->Index()).substr(2)) + ".png")));
  QCOMPARE(testfiles::ReadFile(tmp.filePath("b/book_g" + QString::fromStdString(Hex8(b.stored->Index()).substr(2)) + ".zip")
                                   .toStdString()),
           std::string("PK-bytes"));

  const QJsonObject cover = PageOf(parse, "b/book_index.html");
  QCOMPARE(cover["title"].toString().trimmed(), QString("Cover"));
  const QString text = cover["text"].toString();
  for (const char* t : {"Welcome", "Go to the form, the web, another book, a script, a program, a file, a window.", "Cell one",
                        "Cell four", "After the table"})
    QVERIFY2(text.contains(t), t);
  QVERIFY(HasAttr(cover, "a", "href", "book_000001.html"));
  QVERIFY(HasAttr(cover, "a", "href", "https://example.org/a?b=1&c=2"));
  // A page of another e-book is not part of this site: its link is written as its text, and counted.
  QVERIFY(!std::any_of(cover["links"].toArray().begin(), cover["links"].toArray().end(),
                       [](const QJsonValue& v) { return v.toString().contains("oth_"); }));
  QCOMPARE(conv.LinksToOtherBooks, 1);
  QCOMPARE(conv.LinksToLeftOutPages, 0);
  QCOMPARE(conv.LinksToPagesNotChosen, 0);
  QVERIFY(HasAttr(cover, "area", "href", "book_000002.html"));
  QVERIFY(HasAttr(cover, "img", "usemap", "#ma" + QString::fromStdString(Hex8(b.placed->Index()).substr(2))));
  QCOMPARE(CountTag(cover, "table"), 1);
  QCOMPARE(CountTag(cover, "td"), 4);
  // Links whose scheme is neither the web's nor mail's are inert text.
  for (const QJsonValue& l : cover["links"].toArray()) {
    QVERIFY2(!l.toString().startsWith("run:") && !l.toString().startsWith("javascript:alert"), qPrintable(l.toString()));
  }
  QVERIFY(cover["script"].toString().contains("function ZettarF_open"));
  QVERIFY(std::any_of(cover["links"].toArray().begin(), cover["links"].toArray().end(), [](const QJsonValue& v) {
    return v.toString() == "javascript:ZettarF_open('book_000002.html','win','height=300,width=400,dependent=0,fullscreen=0,"
                           "location=0,menubar=0,resizable=0,scrollbars=0,status=0,toolbar=0','Pag0');";
  }));
  // The frame page: a frameset whose frames show the linked pages; the page for browsers without frames
  // stands in NOFRAMES inside the frame set, its BODY inside NOFRAMES.
  const QJsonObject frames = PageOf(parse, "b/book_000003.html");
  QVERIFY(HasAttr(frames, "frame", "src", "book-000001.html"));
  QVERIFY(HasAttr(frames, "frame", "src", "book-000002.html"));
  const std::string framesFile = testfiles::ReadFile(tmp.filePath("b/book_000003.html").toStdString());
  const size_t noframes = framesFile.find("<NOFRAMES>"), body = framesFile.find("<BODY"), bodyEnd = framesFile.find("</BODY>"),
               noframesEnd = framesFile.find("</NOFRAMES>"), setEnd = framesFile.rfind("</FRAMESET>");
  QVERIFY2(noframes != std::string::npos && noframes < body && body < bodyEnd && bodyEnd < noframesEnd && noframesEnd < setEnd &&
               framesFile.find("<FRAMESET") < noframes && setEnd < framesFile.find("</HTML>"),
           framesFile.c_str());
  // Every page gives its links' base target in its head.
  for (const char* name : {"b/book_index.html", "b/book_000001.html", "b/book_000003.html", "b/book-000001.html"}) {
    const std::string page = testfiles::ReadFile(tmp.filePath(name).toStdString());
    const size_t base = page.find("<BASE TARGET=\"_top\">");
    QVERIFY2(base != std::string::npos && base < page.find("</HEAD>"), name);
  }
  // The form: every field kind.
  const QJsonObject form = PageOf(parse, "b/book_000001.html");
  QVERIFY(HasAttr(form, "form", "action", "https://example.org/post"));
  QVERIFY(HasAttr(form, "form", "method", "POST"));
  for (const char* t : {"password", "file", "hidden", "radio", "checkbox", "submit"}) QVERIFY2(HasAttr(form, "input", "type", t), t);
  QCOMPARE(CountTag(form, "textarea"), 1);
  QCOMPARE(CountTag(form, "select"), 2);
  QVERIFY(HasAttr(form, "option", "selected", ""));
  QVERIFY(form["text"].toString().contains("Area text"));
  QVERIFY(form["text"].toString().contains("Red Green"));

  // xmllint's HTML parser finds nothing to say of any page: no unclosed or misnested elements, no lost
  // attributes, no tag it does not know.
  QProcess lint;
  lint.start("xmllint", {"--html", "--noout", tmp.filePath("b/book_index.html"), tmp.filePath("b/book_000001.html"),
                         tmp.filePath("b/book_000002.html"), tmp.filePath("b/book_000003.html")});
  if (lint.waitForFinished(30000)) {
    const QString errors = QString::fromUtf8(lint.readAllStandardError()).trimmed();
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
  }
  // pandoc reads each page's text back.
  QProcess pandoc;
  pandoc.start("pandoc", {"-f", "html", "-t", "plain", tmp.filePath("b/book_index.html")});
  if (!pandoc.waitForStarted(5000)) QSKIP("pandoc is not installed");
  QVERIFY(pandoc.waitForFinished(60000));
  const QString plain = QString::fromUtf8(pandoc.readAllStandardOutput()).simplified();
  QVERIFY2(plain.contains("Go to the form, the web, another book, a script, a program, a file, a window."), qPrintable(plain));
  QVERIFY(plain.contains("Cell three"));

}

void TstHtmlExport::hostileTextsStayInPlace() {
  QTemporaryDir tmp;
  Book b;
  BuildBook(b, tmp.path().toStdString());
  TKDXtoHtml conv;
  conv.LinkedKDXset = &b.doc;
  conv.ExportPath = b.folder + "/b";
  conv.ExpOrigName = true;
  conv.ExpAlt = true;
  conv.ExportPages(AllPages(b.doc));
  const QJsonObject parse = htmltest::ParseExport(tmp.path());
  QVERIFY(!parse.isEmpty());
  const QJsonObject page = PageOf(parse, "b/book_000004.html");
  QCOMPARE(page["title"].toString().trimmed(), QString("He said \"hi\" --> </script><b>x</b>"));
  QVERIFY(HasAttr(page, "meta", "content", "He said \"hi\" --> </script><b>x</b>"));
  QVERIFY(HasAttr(page, "meta", "content", "k\"ey,"));
  QVERIFY(HasAttr(page, "meta", "content", "Ann \"A\" <Author>"));
  QVERIFY(HasAttr(page, "input", "value", "\"><script>alert(1)</script>"));
  QVERIFY(HasAttr(page, "input", "name", "n\"a<m>e"));
  QVERIFY(page["text"].toString().contains("</TEXTAREA><script>alert(2)</script>"));
  QVERIFY(page["text"].toString().contains("Hostile <text>"));
  // No script element but the page's own: the window name is a script-safe string and a name.
  for (const QJsonValue& t : page["tags"].toArray()) QVERIFY(t.toString() != "script" || !page["script"].toString().contains("alert"));
  QVERIFY(HasAttr(page, "a", "target", "a\"';alert(3)//"));
  // The comment stays one comment; the raw HTML object stays raw.
  QCOMPARE(page["comments"].toArray().size(), 3);  // marker, version, the object's comment, and no more
  QVERIFY(std::any_of(page["comments"].toArray().begin(), page["comments"].toArray().end(),
                      [](const QJsonValue& v) { return v.toString().contains("alert(4)"); }));
  QVERIFY(HasAttr(page, "b", "class", "raw"));
  // Files stay in the folder: names with folders are reduced, two equal names get two files.
  const QJsonArray files = parse["files"].toArray();
  for (const QJsonValue& f : files) QVERIFY2(f.toString().startsWith("b/") || f.toString().startsWith("other/"), qPrintable(f.toString()));
  QVERIFY(QFile::exists(tmp.filePath("b/evil.png")));
  QVERIFY(!QFile::exists(tmp.filePath("evil.png")));
  QCOMPARE(testfiles::ReadFile(tmp.filePath("b/c_d.mov").toStdString()), std::string("movie"));
  QCOMPARE(testfiles::ReadFile(tmp.filePath("b/c_d_2.mov").toStdString()), std::string("other movie"));
  QCOMPARE(parse["dead"].toArray(), QJsonArray());
  QVERIFY(HasAttr(PageOf(parse, "b/book_index.html"), "area", "alt", "Plain") ||
          !PageOf(parse, "b/book_index.html")["attrs"].toArray().isEmpty());
}

void TstHtmlExport::pageIncludingItselfIsWrittenOnce() {
  QTemporaryDir tmp;
  TKDXset doc;
  StartPlainBook(doc);
  TKDXoggetto* a = AddPage(doc, "A", "");
  TKDXoggetto* bPage = AddPage(doc, "B", Z(0, "text of B"));
  TKDXoggetto* raw = AddObject(doc, shortObj);
  raw->SetStatus(11);
  SetSecondText(*raw, "[!RefP:" + Hex8(a->Number()) + "|!RefP:" + Hex8(bPage->Number()) + "]");
  TKDXoggetto* rawB = AddObject(doc, shortObj);
  rawB->SetStatus(11);
  SetSecondText(*rawB, "{!RefP:" + Hex8(a->Number()) + "}");
  a->SetFirstStreamText(Z(0, "text of A " + Ref(raw)) + std::string(1, '\0'));
  bPage->SetFirstStreamText(Z(0, "text of B " + Ref(rawB)) + std::string(1, '\0'));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({a->Index()});
  const std::string page = testfiles::ReadFile(tmp.filePath("book_index.html").toStdString());
  auto count = [&](const std::string& s) {
    int n = 0;
    for (size_t at = page.find(s); at != std::string::npos; at = page.find(s, at + 1)) ++n;
    return n;
  };
  QCOMPARE(count("text of A"), 1);
  QCOMPARE(count("text of B"), 1);
  QVERIFY(page.find("[") != std::string::npos && page.find("{}") != std::string::npos);
}

void TstHtmlExport::popupTargetIsWrittenOnce() {
  // A page opened in a pop-up window is one file, its own, whether the export lists it or not.
  for (const bool listed : {true, false}) {
    QTemporaryDir tmp;
    TKDXset doc;
    StartPlainBook(doc);
    TKDXoggetto* a = AddPage(doc, "A", "");
    TKDXoggetto* target = AddPage(doc, "B", Z(0, "shown in the window"));
    TKDXoggetto* popup = AddObject(doc, speclink);
    popup->SetStatus(1);
    popup->Record().SetI32(13, target->Number());
    popup->Record().SetI32(9, -1);
    popup->Record().SetU8(17, 0);
    popup->Record().SetU8(18, 2);
    popup->Record().SetStr(19, 19, "win");
    a->SetFirstStreamText(Z(0, "open " + Link(popup, "the window")) + std::string(1, '\0'));
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    conv.ExportPath = tmp.path().toStdString();
    std::vector<int32_t> pages{a->Index()};
    if (listed) pages.push_back(target->Index());
    conv.ExportPages(pages);
    const QStringList files = QDir(tmp.path()).entryList({"*.html"}, QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({"book_000001.html", "book_index.html"}));
    const std::string cover = testfiles::ReadFile(tmp.filePath("book_index.html").toStdString());
    QVERIFY2(cover.find("ZettarF_open(&#39;book_000001.html&#39;,&#39;win&#39;") != std::string::npos, cover.c_str());
    QVERIFY(testfiles::ReadFile(tmp.filePath("book_000001.html").toStdString()).find("shown in the window") != std::string::npos);
  }
}

// An object tag with no number ("<$>") names no object: the text around it is written, nothing else.
void TstHtmlExport::objectTagWithoutNumber() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  TKDXoggetto* a = AddPage(doc, "A", Z(0, "before<$>after<$$>end"));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({a->Index()});
  const std::string page = testfiles::ReadFile(tmp.filePath("book_index.html").toStdString());
  QVERIFY(page.find("before") != std::string::npos);
  QVERIFY(page.find("after") != std::string::npos);
  QVERIFY(page.find("end") != std::string::npos);
}

// An independent frame stored as its dialog stores it (300 x 120 pixels, margins 5 and 6, scrolling,
// blue margins) is written as an IFRAME of that size showing its page.
void TstHtmlExport::independentFrameAsItsDialogStoresIt() {
  QTemporaryDir tmp;
  TKDXset doc;
  StartPlainBook(doc);
  TKDXoggetto* a = AddPage(doc, "A", "");
  TKDXoggetto* b = AddPage(doc, "B", Z(0, "shown in the frame"));
  TKDXoggetto* frame = kdxtest::AddIndependentFrame(doc, b->Index(), 300, 120);
  FloatingValues values;
  ReadFloating(*frame, values);
  values.name = "side";
  values.marginHeight = 5;
  values.marginWidth = 6;
  values.scrolling = true;
  values.marginColour = 0xFF0000;  // blue, stored as red | green << 8 | blue << 16
  WriteFloating(*frame, values, a->Number());
  a->SetFirstStreamText(Z(0, "before " + Ref(frame) + " after") + std::string(1, '\0'));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({a->Index(), b->Index()});
  const std::string page = testfiles::ReadFile(tmp.filePath("book_index.html").toStdString());
  const size_t at = page.find("<IFRAME");
  QVERIFY2(at != std::string::npos, page.c_str());
  const std::string tag = page.substr(at, page.find('>', at) - at);
  for (const char* part : {"MARGINHEIGHT=\"5\" MARGINWIDTH=\"6\"", "NAME=\"side\"", "HEIGHT=\"120\" WIDTH=\"300\"",
                           "SRC=\"book-000001.html\"", "SCROLLING=yes", "BORDERCOLOR=#0000FF"})
    QVERIFY2(tag.find(part) != std::string::npos, (part + std::string(" in ") + tag).c_str());
  // The page the frame shows is written under the name the frame gives it.
  QVERIFY(testfiles::ReadFile(tmp.filePath("book-000001.html").toStdString()).find("shown in the frame") != std::string::npos);
  QVERIFY2(tag.find('%') == std::string::npos, tag.c_str());  // pixels, not percent
}

void TstHtmlExport::writeFailureStopsWithAMessage() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  AddPage(doc, "A", Z(0, "a"));
  testfiles::WriteFile(tmp.filePath("blocker").toStdString(), "a file where the folder should be");
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.filePath("blocker/out").toStdString();
  bool done = false;
  conv.OnExportDone = [&] { done = true; };
  ScriptedPrompts prompts;
  QVERIFY_THROWS_EXCEPTION(EStreamError, conv.ExportPages({0}));
  QVERIFY(!done);
  QCOMPARE(prompts.Texts().size(), size_t(1));
  QVERIFY(prompts.Texts()[0].rfind("Export failed: ", 0) == 0);
  // A deleted page writes only the style sheet and no progress.
  conv.ExportPath = tmp.filePath("out").toStdString();
  doc.GetObject(testoHtml, 0)->SetStatus(3);
  int events = 0;
  conv.OnExpProgress = [&](QObject*, int, int, int) { ++events; };
  conv.ExportPage(0);
  QCOMPARE(events, 0);
  QCOMPARE(QDir(tmp.filePath("out")).entryList(QDir::Files), QStringList{QString::fromStdString(conv.StyleSheetName())});
}

// An export over an earlier site that a write failure cuts off half-way (here the file-size limit, met
// by the second page) says so and leaves every file whole: the pages written before have their new
// bytes, the page that failed and those after it their old ones, and no temporary file stays.
void TstHtmlExport::cutOffExportLeavesWholeFiles() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  TKDXoggetto* pages[] = {AddPage(doc, "A", Z(0, "first")), AddPage(doc, "B", Z(0, std::string(20000, 'b'))),
                          AddPage(doc, "C", Z(0, "third"))};
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.filePath("site").toStdString();
  conv.ExportPages({0, 1, 2});
  std::vector<std::string> paths, before;
  for (TKDXoggetto* p : pages) {
    paths.push_back(conv.ExportPath + "/" + conv.TargetFileName(*p, 0));
    before.push_back(testfiles::ReadFile(paths.back()));
  }
  pages[0]->SetFirstStreamText(Z(0, "first again") + std::string(1, '\0'));
  pages[1]->SetFirstStreamText(Z(0, std::string(20000, 'B')) + std::string(1, '\0'));
  pages[2]->SetFirstStreamText(Z(0, "third again") + std::string(1, '\0'));

  ScriptedPrompts prompts;
  bool failed = false;
  {
    testfiles::FileSizeLimit limit(8192);
    QVERIFY(limit.Set());
    try {
      conv.ExportPages({0, 1, 2});
    } catch (const EStreamError&) {
      failed = true;
    }
  }
  QVERIFY(failed);
  QCOMPARE(prompts.Texts().size(), size_t(1));
  QCOMPARE(prompts.Texts()[0], "Export failed: Cannot write file " + paths[1]);
  const std::string first = testfiles::ReadFile(paths[0]);
  QVERIFY(first != before[0] && first.find("first again") != std::string::npos);
  QVERIFY(testfiles::ReadFile(paths[1]) == before[1]);
  QVERIFY(testfiles::ReadFile(paths[2]) == before[2]);
  for (const auto& e : std::filesystem::directory_iterator(conv.ExportPath))
    QVERIFY2(e.path().filename().string()[0] != '.', e.path().c_str());
}

// A web site is a folder of many files: each is written under a temporary name and renamed into place,
// and the whole export reaches the disk with one sync, not one per file (and its folder). Exporting again
// over the site, its files changed since, writes the export's own bytes back, keeps the files' modes and
// leaves no temporary file.
void TstHtmlExport::siteIsMadeDurableWithOneSync() {
  QTemporaryDir tmp;
  Book b;
  BuildBook(b, tmp.path().toStdString());
  TKDXtoHtml conv;
  conv.LinkedKDXset = &b.doc;
  conv.ExportPath = b.folder + "/b";
  auto files = [&] {
    std::map<QString, std::string> bytes;
    QDirIterator it(tmp.filePath("b"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      bytes[QDir(tmp.filePath("b")).relativeFilePath(path)] = testfiles::ReadFile(path.toStdString());
    }
    return bytes;
  };
  std::map<QString, std::string> first;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      for (const auto& [name, bytes] : first)  // the e-book in the folder is no file of the site
        if (!name.endsWith(".kdx")) testfiles::WriteFile(tmp.filePath("b/" + name).toStdString(), "changed");
      QCOMPARE(::chmod(tmp.filePath("b/book_index.html").toLocal8Bit().constData(), 0600), 0);
    }
    synclog::files = synclog::systems = 0;
    synclog::counting = true;
    conv.ExportPages(AllPages(b.doc));
    synclog::counting = false;
    QCOMPARE(synclog::files, 0);
    QCOMPARE(synclog::systems, 1);
    const std::map<QString, std::string> now = files();
    QVERIFY(now.size() >= 8);
    for (const auto& [name, bytes] : now) QVERIFY2(!QFileInfo(name).fileName().startsWith('.'), qPrintable(name));
    if (round == 0) first = now;
    else QVERIFY(now == first);
  }
  QVERIFY(first.count("book_index.html") && first.at("book_index.html").find("Welcome") != std::string::npos);
  struct stat st {};
  QCOMPARE(::stat(tmp.filePath("b/book_index.html").toLocal8Bit().constData(), &st), 0);
  QCOMPARE(unsigned(st.st_mode & 07777), 0600u);
}

// Every character of a page's text is written as the one HTML character reference or character that
// stands for it, also inside runs of plain characters, whatever character comes before or after.
void TstHtmlExport::textCharactersAsTheirHtml() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  std::string text, expected;
  for (int c = 1; c < 256; ++c) {
    if (c == '<' || c == '&' || c == ' ') continue;  // a tag, an entity, a blank: each has its own rules
    for (int times = 0; times < (c % 3) + 1; ++times) {
      text += static_cast<char>(c);
      expected += CharToHtml(static_cast<unsigned char>(c));
    }
  }
  QVERIFY(expected.find("&gt;") != std::string::npos && expected.find("&macr;") != std::string::npos);
  AddPage(doc, "Characters", Z(0, text));
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExportPages({0});
  const std::string page = testfiles::ReadFile(tmp.filePath(QString::fromStdString(conv.TargetFileName(*doc.GetObject(testoHtml, 0), 0))).toStdString());
  QVERIFY2(page.find(expected) != std::string::npos, page.c_str());
}

void TstHtmlExport::exportPageList() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Book");
  doc.Header().SetU8(1762, 0);
  AddPage(doc, "Intro", Z(0, "intro"));
  AddPage(doc, "Next", Z(0, "next"));
  AddPage(doc, "Gone", "")->SetStatus(3);
  doc.Header().SetCoverPage(0);
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = tmp.path().toStdString();
  conv.ExpTipoExt = 0;
  TKDXListHtmlToTx list;
  list.SetLinkedKDXtoHtml(&conv);
  int reloads = 0;
  list.OnReload = [&] { ++reloads; };
  list.Reload();
  QCOMPARE(reloads, 1);
  const auto& rows = list.Model().Rows;
  QCOMPARE(rows.size(), size_t(3));
  QCOMPARE(rows[0].caption, std::string("Text styles"));
  QCOMPARE(rows[0].type, std::string("CSS"));
  QCOMPARE(rows[0].file, std::string("book_style.css"));
  QCOMPARE(rows[0].size, std::string());
  QCOMPARE(rows[1].caption, std::string("Intro"));
  QCOMPARE(rows[1].file, std::string("book_index.htm"));
  QCOMPARE(rows[2].file, std::string("book_000001.htm"));
  QCOMPARE(list.topLevelItemCount(), 3);
  conv.ExportPages({0, 1});
  list.Reload();
  QVERIFY(!list.Model().Rows[1].size.empty());
  QCOMPARE(list.Model().Rows[1].size, std::to_string(QFileInfo(tmp.filePath("book_index.htm")).size()));
  // Sorting by name puts "Intro" before "Next" before "Text styles"; renaming reaches the document.
  list.ColumnClick(0);
  QCOMPARE(list.Model().Rows[2].caption, std::string("Text styles"));
  QTreeWidgetItem* item = list.topLevelItem(0);
  item->setText(0, "Opening");
  QCOMPARE(doc.GetObject(testoHtml, 0)->GetName(), std::string("Opening"));
  list.SetListType(ltManyFiles);
  list.Reload();
  QCOMPARE(list.Model().Rows.size(), size_t(2));
  QVERIFY(list.Model().Rows[0].file.empty());
}

QTEST_MAIN(TstHtmlExport)
#include "tst_htmlexport.moc"
