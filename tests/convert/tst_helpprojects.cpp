// WinHelp and HTML Help project files: their exact lines, texts that try to add lines, files that were
// not written, failed writes, and the HTML Help project compiled by chmcmd.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "convert/help/HelpProjectText.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"
#include "document/pictures/PictureCodecs.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/TestFiles.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {

// Exports small documents to WinHelp and HTML Help and compares the project files with their exact
// expected lines. BuildBook makes the richer document that several tests share, and the others
// build just the pages they need. In the export tests ExportPages runs before the project files
// are written, because it leaves behind what they draw on, such as the window names and the record
// of written files. One test hands the result to a real help compiler, and the last locks the
// folder to see the failures reported.
const std::string kHostileTitle = "Guide & <Book>\r\n[FILES]\r\nevil.html";
// Pages 1 and 3 are left out on purpose. Page 1 still reaches the HTML export as the content of a
// frame, page 3 does not, and the two cases must not be confused.
const std::vector<int32_t> kListed{0, 2, 4};

// The twenty 4-byte slots from offset 105 hold the page's keyword indexes, and -1 marks a slot as
// unused. Index 0 is a real keyword, so the slots cannot simply be zero. The page text ends with a
// zero byte.
TKDXoggetto* AddPage(TKDXset& doc, const std::string& title) {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetName(title);
  for (int slot = 0; slot < 20; ++slot) p->Record().SetI32(105 + 4 * slot, -1);
  p->SetFirstStreamText("<Z S0 >" + title + std::string(1, '\0'));
  return p;
}

// The tree is an ordinary text object. It becomes the table of contents only when its number is
// stored in the header, so the object has to be added first.
void SetTree(TKDXset& doc, const std::string& lines) {
  TKDXoggetto* tree = AddObject(doc, shortObj);
  tree->SetStatus(10);
  tree->SetFirstStreamText(lines);
  doc.Header().SetPageTree(tree->Number());
}

// Pages 0 "Cover" (the cover, divided into frames showing pages 1 and 2), 1 "Top frame", 2 "Main = text >",
// 3 "Unlisted", 4 "Keyed"; keywords 0 "beta", 1 "Alpha", 2 "alpha"; a tree of contents with a chapter,
// a page left out of the export, a line that cannot be decoded and a document node.
void BuildBook(TKDXset& doc) {
  doc.NewDocument();
  doc.SetExpPrefix("Guide");
  doc.Header().SetU8(1762, 0);  // the cover keeps the prefix's name
  // The title carries line breaks and a section heading of its own. Copied as it is, it would open
  // a second [FILES] section and add evil.html to the project.
  doc.Header().SetTitle(kHostileTitle);
  // This language number comes out in the HTML Help project as Language=0x0410.
  doc.Header().SetI16(1744, 0x0410);
  for (const char* title : {"Cover", "Top frame", "Main = text >", "Unlisted", "Keyed"}) AddPage(doc, title);
  doc.Header().SetCoverPage(0);
  kdxtest::DividePageZeroIntoTwoRows(doc, 30);
  // Two of the names differ only in case, which tests how the index orders equal keys.
  for (const char* name : {"beta", "Alpha", "alpha"}) AddObject(doc, keyword)->SetName(name);
  // Page 2 gets keywords 1 and 0, page 3 keyword 0 and page 4 keyword 2. Page 3 is not listed, so
  // "beta" must lead to page 2 alone.
  doc.GetObject(testoHtml, 2)->Record().SetI32(105, 1);
  doc.GetObject(testoHtml, 2)->Record().SetI32(109, 0);
  doc.GetObject(testoHtml, 3)->Record().SetI32(105, 0);
  doc.GetObject(testoHtml, 4)->Record().SetI32(105, 2);
  // A line holds a level, a number and a text: -3 is a chapter, -2 a document, and 0 or more a
  // page. Pages take their own titles, so "ignored" never appears. "bogus" leaves the level and
  // number of the line before it in force, which is why page 2 is expected twice at level 3.
  SetTree(doc, "a1,-3,Part = one\r\na2,0,ignored\r\na2,3,x\r\na3,2,y\r\nbogus\r\na1,-2,doc\r\na1,4,z\r\n");
}

// The last line gets its line break too, so an expected file always ends with one.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The project's names of files: its contents, index and default topic, [FILES] and the files of [ALIAS].
QStringList NamedFiles(const QString& project) {
  // The current section is remembered from line to line, because a bare file name means something
  // only under [FILES], and under [ALIAS] the file stands to the right of the equals sign.
  QStringList names;
  QString section;
  for (const QString& line : project.split("\r\n")) {
    if (line.startsWith('[')) section = line;
    else if (section == "[FILES]" && !line.isEmpty()) names << line;
    else if (section == "[ALIAS]" && !line.isEmpty()) names << line.section('=', 1);
    // These keys are looked for whatever the section, and one with nothing behind it adds no name.
    for (const char* key : {"Contents file=", "Index file=", "Default topic="})
      if (line.startsWith(key) && line.size() > int(strlen(key))) names << line.mid(int(strlen(key)));
  }
  return names;
}

QStringList LocalNames(const QString& sitemap) {
  QStringList names;
  static const QRegularExpression local("<param name=\"Local\" value=\"([^\"]*)\">");
  for (auto it = local.globalMatch(sitemap); it.hasNext();) names << it.next().captured(1);
  return names;
}

// Contents and index files share this beginning. It stops inside an object that is still open, so
// the contents can add parameters of their own before both close it.
const std::string kSitemapHeader = Lines({"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">", "<HTML>", "  <HEAD>",
                                          "    <META NAME=\"generator\" CONTENT=\"https://vellum.example/ Vellumark\">",
                                          "    <!-- Sitemap 1.0 -->", "  </HEAD>", "<BODY>",
                                          "  <OBJECT type=\"text/site properties\">",
                                          "    <param name=\"FrameName\" value=\"right\">"});

}  // namespace

// Each export test has its own temporary folder and document, so the files of one cannot satisfy
// the checks of another.
class TstHelpProjects : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void treeLines_data();
  void treeLines();
  void winHelpFiles();
  void winHelpWithoutCoverWindowsOrPages();
  void winHelpSpecialLinksNameTheirWindows();
  void winHelpPicturesGetFilesOfTheirOwn();
  void htmlHelpFiles();
  void writtenFilesWhateverTheFolderSpelling_data();
  void writtenFilesWhateverTheFolderSpelling();
  void htmlHelpWithoutTreeOrCover();
  void chmcmdCompilesTheProject();
  void failedWritesAreReported();
};

void TstHelpProjects::treeLines_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("level");
  QTest::addColumn<int>("number");
  QTest::addColumn<QString>("text");
  // Only the first two commas separate. The rest is text, including further commas.
  QTest::newRow("page") << "a2,5,Some, text" << "2" << 5 << "Some, text";
  QTest::newRow("chapter") << "a1,-3,Intro" << "1" << -3 << "Intro";
  // A number that cannot be read counts as 1.
  QTest::newRow("number not a number") << "a1,x,T" << "1" << 1 << "T";
  // With no comma there is no level, and what follows the letter becomes the text. With one comma,
  // as in "a3,7", the level is found and the rest is text, not a number.
  QTest::newRow("no comma at all") << "a2" << "" << 1 << "2";
  QTest::newRow("one comma") << "a3,7" << "3" << 1 << "7";
  // Lines have to begin with "a". On others the level and number are left untouched and only the
  // text is replaced.
  QTest::newRow("not a tree line keeps level and number") << "b1,4,x" << "9" << 42 << "error decoding nodes";
}

void TstHelpProjects::treeLines() {
  QFETCH(QString, line);
  // The starting values 9 and 42 appear in no other row's result, so finding them again proves
  // that the call did not write to them.
  std::string level = "9", text;
  int32_t number = 42;
  DecodeTreeLine(line.toStdString(), level, number, text);
  QTEST(QString::fromStdString(level), "level");
  QTEST(static_cast<int>(number), "number");
  QTEST(QString::fromStdString(text), "text");
  QCOMPARE(StripContentsSeparators("a=b>c=>"), std::string("abc"));
  QCOMPARE(SitemapIndent(-1), std::string(4, ' '));
  QCOMPARE(SitemapIndent(2), std::string(8, ' '));
  // The indent is four blanks plus two for each level, with negative levels treated as 0. The cap
  // matters because levels come from document text: a level of 1 << 30 would otherwise ask for
  // more than two thousand million blanks.
  QCOMPARE(SitemapIndent(1 << 30), SitemapIndent(kDeepestSitemapLevel));
}

void TstHelpProjects::winHelpFiles() {
  QTemporaryDir tmp;
  TKDXset doc;
  BuildBook(doc);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportPath = tmp.path().toStdString();
  rtf.ExportFileName = tmp.filePath("guide.rtf").toStdString();
  // The help mode is needed while the topics are exported. The contents and project files are
  // written after it is back at 0.
  rtf.HelpMode = 1;
  rtf.ExportPages(kListed);
  rtf.HelpMode = 0;
  QVERIFY(rtf.LastExportWritten);
  // The name is added after the export, because ExportPages starts with an empty list and would
  // drop it.
  rtf.AddWindowName("win1");
  const std::string cnt = tmp.filePath("guide.CNT").toStdString(), hpj = tmp.filePath("guide.HPJ").toStdString();
  QVERIFY(rtf.WriteWinHelpContents(cnt, kListed));
  QVERIFY(rtf.WriteWinHelpProject(hpj, kListed));

  // The title's line breaks stay inside its line; contents lines lose "=" and ">" of their texts.
  QCOMPARE(testfiles::ReadFile(hpj), Lines({"[OPTIONS]", "TITLE=Guide & <Book>  [FILES]  evil.html", "CONTENTS=Cover_0",
                                            "CITATION=Built with Brisolde Zettar https://vellum.example/", "", "[WINDOWS]",
                                            "win1=\"\",(0,0,512,512),,,,2", "[MAP]", "Cover_0 0", "Maintext_2 2", "Keyed_4 4", "",
                                            "[FILES]", "guide.rtf", "[CONFIG]", "BROWSEBUTTONS()"}));
  // A page line is the level, the title and the context, which is the title without blanks and
  // marks, then the page's index: "Main = text >" gives Maintext_2. The equals sign separates
  // title and context, so it must not remain in the title. The chapter has no context, and page 3
  // is missing because it is not listed.
  QCOMPARE(testfiles::ReadFile(cnt), Lines({":Base guide.hlp", ":Title Guide & <Book  [FILES]  evil.html", "1 Part  one",
                                            "2 Cover=Cover_0", "3 Main  text =Maintext_2", "3 Main  text =Maintext_2",
                                            "1 Keyed=Keyed_4"}));
  // Every context the project maps is a topic the topic file defines.
  const std::string topics = testfiles::ReadFile(rtf.ExportFileName);
  for (const char* context : {"Cover_0", "Maintext_2", "Keyed_4"})
    QVERIFY2(topics.find(std::string("{\\fldrslt ") + context + "}") != std::string::npos, context);
}

void TstHelpProjects::winHelpWithoutCoverWindowsOrPages() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.Header().SetTitle("Plain");
  AddPage(doc, "Only");
  // With -1 the document has no cover.
  doc.Header().SetCoverPage(-1);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportFileName = tmp.filePath("plain.rtf").toStdString();
  rtf.HelpMode = 1;
  rtf.ExportPages({});
  const std::string hpj = tmp.filePath("plain.HPJ").toStdString(), cnt = tmp.filePath("plain.CNT").toStdString();
  QVERIFY(rtf.WriteWinHelpProject(hpj, {}));
  // Without a cover there is no CONTENTS line. The headings [WINDOWS] and [MAP] are written even
  // with nothing under them, and the topic file is still named.
  QCOMPARE(testfiles::ReadFile(hpj),
           Lines({"[OPTIONS]", "TITLE=Plain", "[WINDOWS]", "[MAP]", "", "[FILES]", "plain.rtf", "[CONFIG]", "BROWSEBUTTONS()"}));
  // No tree of contents: no contents file, and one of an earlier export stays as it was.
  testfiles::WriteFile(cnt, "earlier");
  // A missing tree is not a failure: the call returns true and touches nothing.
  QVERIFY(rtf.WriteWinHelpContents(cnt, {0}));
  QCOMPARE(testfiles::ReadFile(cnt), std::string("earlier"));
  // With a tree but no listed pages only chapters are written.
  SetTree(doc, "a1,0,x\r\na1,-3,Chapter\r\n");
  // The tree also has a line for page 0, but with an empty list of pages that line is dropped and
  // the chapter alone remains.
  QVERIFY(rtf.WriteWinHelpContents(cnt, {}));
  QCOMPARE(testfiles::ReadFile(cnt), Lines({":Base plain.hlp", ":Title Plain", "1 Chapter"}));
}

void TstHelpProjects::winHelpSpecialLinksNameTheirWindows() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  TKDXoggetto* home = AddPage(doc, "Home");
  TKDXoggetto* target = AddPage(doc, "Target");
  // Builds a link object and returns its opening tag, "<$" with the object's number in eight
  // hexadecimal digits. The caller adds the visible text and the closing "<%>". Here sub 1 opens a
  // page and sub 2 closes a window, while window 4 asks for a pop-up instead of a named window.
  auto special = [&](uint8_t sub, uint8_t window, int32_t to, const std::string& name) {
    TKDXoggetto* l = AddObject(doc, speclink);
    l->Record().SetU8(4, sub);
    l->Record().SetU8(18, window);
    l->Record().SetI32(13, to);
    l->Record().SetStr(19, 19, name);
    return "<$" + IntToHexDigits(static_cast<uint32_t>(l->Number()), 8) + ">";
  };
  const int32_t to = target->Number();
  // Five cases stand side by side: a jump into a window, a pop-up, closing that window, a target
  // that does not exist, and closing a window no jump has opened.
  home->SetFirstStreamText("<Z S0 >" + special(1, 1, to, "Side") + "in a window<%> " + special(1, 4, to, "") + "pop<%> " +
                           special(2, 0, -1, "Side") + "close<%> " + special(1, 1, 0x7FFFFF, "Side") + "gone<%> " +
                           special(2, 0, -1, "Other window") + "close other<%>" + std::string(1, '\0'));
  // Both pages are in the browse sequence: the tenth place comes after the second.
  home->Record().SetU8(189, 0);
  home->Record().SetI16(77, 1);
  // Places are written with five digits so that they sort as text in the order of their numbers:
  // 00010 comes after 00002, while a plain "10" would come before "2".
  home->Record().SetI16(79, 10);
  target->Record().SetU8(189, 0);
  target->Record().SetI16(77, 1);
  target->Record().SetI16(79, 2);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportPath = tmp.path().toStdString();
  rtf.ExportFileName = tmp.filePath("book.rtf").toStdString();
  rtf.HelpMode = 1;
  rtf.ExportPages({home->Index(), target->Index()});
  const std::string topics = testfiles::ReadFile(rtf.ExportFileName);
  // The part common to working links: the underline ends and hidden text with the destination
  // begins. Double underlining marks a jump and single underlining a pop-up.
  const std::string H = "\\ul0\\uldb0{\\field{\\fldrslt {\\v ";
  // The window follows the page after ">", and closing is done by a macro. The link without a
  // target keeps its visible text but gets no hidden destination. "Other window" is reduced to the
  // eight characters "Otherwin".
  for (const std::string& part : std::vector<std::string>{"\\uldb in a window" + H + "Target_1>Side_0}}}", "\\ul pop" + H + "Target_1}}}",
                                  "\\uldb close" + H + "!CloseWindow(\"Side_0\")}}}", std::string("\\uldb gone\\ul0\\uldb0 "),
                                  "\\uldb close other" + H + "!CloseWindow(\"Otherwin\")}}}",
                                  std::string("{\\super +{\\footnote {\\super +}{\\field{\\fldrslt seq00001:00010}}}}"),
                                  std::string("{\\fldrslt seq00001:00002}")})
    QVERIFY2(topics.find(part) != std::string::npos, (part + "\n" + topics).c_str());
  // "Side" occurs in several links but is listed once, and the window that is merely closed is
  // listed too, in the order of first use.
  QCOMPARE(rtf.WindowNames, (std::vector<std::string>{"Side_0", "Otherwin"}));
  rtf.HelpMode = 0;
  const std::string hpj = tmp.filePath("book.HPJ").toStdString();
  // The project takes its [WINDOWS] lines from the names collected by the export just before, so
  // it has to be written before another export empties the list.
  QVERIFY(rtf.WriteWinHelpProject(hpj, {home->Index(), target->Index()}));
  const std::string project = testfiles::ReadFile(hpj);
  QVERIFY2(project.find("[WINDOWS]\r\nSide_0=\"\",(0,0,512,512),,,,2\r\nOtherwin=") != std::string::npos, project.c_str());
  // The next export starts with no windows of its own.
  rtf.HelpMode = 1;
  rtf.ExportPages({target->Index()});
  QVERIFY(rtf.WindowNames.empty());
}

void TstHelpProjects::winHelpPicturesGetFilesOfTheirOwn() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  // Two pictures whose names differ only in their extension, the first placed twice.
  auto picture = [&](const std::string& name, int w, int h) {
    // The two pictures differ in size, so the size of an exported file tells which of them it
    // holds.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    std::string bytes;
    if (name.ends_with(".gif")) {
      std::vector<uint8_t> gif;
      // A failed encoding returns null, which the check after both calls turns into a test failure
      // before the pointers are used.
      if (!EncodeGif(image, gif)) return static_cast<TKDXoggetto*>(nullptr);
      bytes.assign(gif.begin(), gif.end());
    } else {
      QByteArray jpeg;
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "JPEG");
      bytes = jpeg.toStdString();
    }
    TKDXoggetto* p = kdxtest::NewObject(doc, immagine);
    p->SetFileName(name);
    p->SetStatus(name.ends_with(".gif") ? 0 : 1);
    p->SetFirstStreamText(bytes);
    // The width and height are stored as 16-bit values in the record, next to the encoded bytes.
    p->Record().SetI16(85, static_cast<int16_t>(w));
    p->Record().SetI16(87, static_cast<int16_t>(h));
    p->Register(doc.ObjectCount(immagine));
    return p;
  };
  TKDXoggetto* a = picture("a.gif", 8, 6);
  TKDXoggetto* b = picture("a.jpg", 5, 4);
  QVERIFY(a && b);
  // Each placement is an object of its own with its own number, even when it shows the same
  // picture. The two placements of "a.gif" therefore differ in the page text and must still share
  // one file.
  auto place = [&](TKDXoggetto* image) {
    TKDXoggetto* placed = doc.AddImmagineNew(image);
    placed->Register(-1);
    return "<$" + IntToHexDigits(static_cast<uint32_t>(placed->Number()), 8) + ">";
  };
  TKDXoggetto* page = AddPage(doc, "Pictures");
  page->SetFirstStreamText("<Z S0 >" + place(a) + place(b) + place(a) + std::string(1, '\0'));
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportPath = tmp.path().toStdString();
  rtf.ExportFileName = tmp.filePath("pictures.rtf").toStdString();
  rtf.HelpMode = 1;
  rtf.ExportPages({page->Index()});
  const std::string topics = testfiles::ReadFile(rtf.ExportFileName);
  const size_t first = topics.find("\\{bmc "), second = topics.find("\\{bmc ", first + 1), third = topics.find("\\{bmc ", second + 1);
  QVERIFY2(third != std::string::npos, topics.c_str());
  // Skips the six characters of the opening mark and reads up to the closing one, which leaves the
  // bare file name.
  auto nameAt = [&](size_t at) { return topics.substr(at + 6, topics.find("\\}", at) - at - 6); };
  QCOMPARE(nameAt(first), nameAt(third));
  // Case is ignored because Windows file names are: two names that differ only in case would
  // overwrite each other there.
  QVERIFY(QString::fromStdString(nameAt(first)).compare(QString::fromStdString(nameAt(second)), Qt::CaseInsensitive) != 0);
  // Reading the files back shows that each name leads to its own picture, which comparing the
  // names alone would not prove.
  QCOMPARE(QImage(tmp.filePath(QString::fromStdString(nameAt(first)))).size(), QSize(8, 6));
  QCOMPARE(QImage(tmp.filePath(QString::fromStdString(nameAt(second)))).size(), QSize(5, 4));
}

// The files an export wrote are known by their names in the folder and by their full paths, however the
// export folder was spelt.
void TstHelpProjects::writtenFilesWhateverTheFolderSpelling_data() {
  QTest::addColumn<QString>("folder");  // below the test's folder, which is also the working folder
  QTest::newRow("plain") << "/site";
  QTest::newRow("trailing slash") << "/site/";
  QTest::newRow("dot and double slash") << "/./site//";
  QTest::newRow("through its parent") << "/site/../site";
  QTest::newRow("relative") << "site";
}

void TstHelpProjects::writtenFilesWhateverTheFolderSpelling() {
  QFETCH(QString, folder);
  QTemporaryDir tmp;
  // Declared after the temporary folder and so destroyed before it: the test leaves the folder
  // before it is removed, even when a check ends the test early.
  struct BackToWorkingFolder {
    const QString path = QDir::currentPath();
    ~BackToWorkingFolder() { QDir::setCurrent(path); }
  } back;
  QVERIFY(QDir::setCurrent(tmp.path()));
  TKDXset doc;
  BuildBook(doc);
  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  // Spellings that begin with a slash are put below the temporary folder, and "site" is resolved
  // against the working folder, which was just set to the same place. All rows therefore mean one
  // folder.
  html.ExportPath = (folder.startsWith('/') ? tmp.path() + folder : folder).toStdString();
  html.ExportPages(kListed);
  const std::string site = tmp.filePath("site").toStdString();
  // The hyphen marks the file of a page shown as frame content, and the underscore a page file of
  // its own. Both kinds have to be known by name and by full path.
  for (const std::string& name : {std::string("guide-000001.html"), std::string("guide_000002.html")}) {
    QVERIFY2(html.Wrote(name), name.c_str());
    QVERIFY2(html.Wrote(site + "/" + name), name.c_str());
  }
  QVERIFY(!html.Wrote("guide_000003.html"));
  // The same file name one folder higher is not taken as written, so a full path is not judged by
  // its last part alone.
  QVERIFY(!html.Wrote(tmp.filePath("guide_000002.html").toStdString()));
}

void TstHelpProjects::htmlHelpFiles() {
  QTemporaryDir tmp;
  TKDXset doc;
  BuildBook(doc);
  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  html.ExportPath = tmp.path().toStdString();
  html.ExportPages(kListed);
  const std::string hhc = tmp.filePath("guide.hhc").toStdString(), hhk = tmp.filePath("guide.hhk").toStdString(),
                    hhp = tmp.filePath("guide.hhp").toStdString();
  QVERIFY(html.WriteHelpContents(hhc, kListed));
  QVERIFY(html.WriteHelpIndex(hhk, kListed, true));
  // The project comes last because it names the contents and index files.
  // htmlHelpWithoutTreeOrCover shows that it leaves them out when this export has not written
  // them.
  QVERIFY(html.WriteHelpProject(hhp, kListed));

  // Page 1 was written only as frame content and page 3 not at all: neither has a page file of its own.
  QVERIFY(html.Wrote("guide-000001.html"));
  QVERIFY(!html.Wrote("guide_000001.html"));
  QVERIFY(!html.Wrote("guide_000003.html"));
  // Page 2 has two files, one of its own and one as frame content, and each needs its own context
  // number. The frame content gets 16777218, which is 0x1000000 + 2, so it cannot collide with the
  // plain page number 2. The cover appears as guide_index, not by number.
  QCOMPARE(testfiles::ReadFile(hhp),
           Lines({"; This help file was created with Vellumark", "; Vellumark writes e-books, web sites and help files",
                  "; https://vellum.example/", "", "[OPTIONS]", "Auto Index=Yes", "Compatibility=1.0", "Compiled file=guide.chm",
                  "Contents file=guide.hhc", "Default topic=guide_index.html", "Display compile progress=No",
                  "Error log file=guideLOGFILE.txt", "Full-text search=Yes", "Index file=guide.hhk", "Language=0x0410",
                  "Title=Guide & <Book>  [FILES]  evil.html", "Binary TOC=No", "Binary Index=Yes", "Default Font=",
                  "Create CHI file=No", "", "[FILES]", "guide_index.html", "guide_000002.html", "guide-000002.html",
                  "guide_000004.html", "", "[ALIAS]", "guide_index=guide_index.html",
                  "guide_000002=guide_000002.html", "guide_000004=guide_000004.html", "guide-000002=guide-000002.html", "",
                  "", ";use the Context Identifiers below (the numbers) to call",
                  ";a page for Context-Sensitive Help", "[MAP]", "#define guide_index 0", "#define guide_000002 2",
                  "#define guide_000004 4", "#define guide-000002 16777218"}));

  // Indents for levels 1 to 3: two blanks for each level plus four.
  const std::string i1(6, ' '), i2(8, ' '), i3(10, ' ');
  // One contents entry can name several files: a page that also serves as frame content gets a
  // second Local line, so the viewer can find it under either file.
  auto page = [](const std::string& i, const std::string& name, std::initializer_list<std::string> locals) {
    std::string out = i + "<LI><OBJECT type=\"text/sitemap\">\r\n" + i + "      <param name=\"Name\" value=\"" + name + "\">\r\n";
    for (const std::string& l : locals) out += i + "      <param name=\"Local\" value=\"" + l + "\">\r\n";
    return out + i + "    </OBJECT>\r\n\r\n";
  };
  // Titles are escaped for HTML here, so ">" becomes "&gt;" and "=" stays, unlike in the WinHelp
  // contents. Going from level 3 back to level 1 closes two lists before "Keyed". The document
  // title still loses its ">" before it is escaped.
  QCOMPARE(testfiles::ReadFile(hhc),
           kSitemapHeader +
               Lines({"    <param name=\"Window Styles\" value=\"0x800025\">",
                      "    <param name=\"comment\" value=\"title:Guide &amp; &lt;Book  [FILES]  evil.html\">",
                      "    <param name=\"comment\" value=\"base:guide_index.html\">", "  </OBJECT>", "  <UL>", "",
                      i1 + "<LI><OBJECT type=\"text/sitemap\">", i1 + "      <param name=\"Name\" value=\"Part = one\">",
                      i1 + "    </OBJECT>", i1 + "<UL>"}) +
               page(i2, "Cover", {"guide_index.html"}) + i2 + "<UL>\r\n" +
               page(i3, "Main = text &gt;", {"guide_000002.html", "guide-000002.html"}) +
               page(i3, "Main = text &gt;", {"guide_000002.html", "guide-000002.html"}) + i2 + "</UL>\r\n" + i1 +
               "</UL>\r\n" + page(i1, "Keyed", {"guide_000004.html"}) + Lines({"  </UL></BODY>", "</HTML>", ""}));

  // A keyword entry gives the key first and then a title and a file for each page that carries it.
  auto entry = [](const std::string& key, std::initializer_list<std::pair<std::string, std::string>> pages) {
    std::string out = "\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"" + key + "\">\r\n";
    for (const auto& [title, file] : pages)
      out += "\t\t<param name=\"Name\" value=\"" + title + "\">\r\n\t\t<param name=\"Local\" value=\"" + file + "\">\r\n";
    return out + "\t</OBJECT>\r\n\r\n";
  };
  // A page title serves as the key and as the name of its topic, which is why it appears twice.
  // These entries follow the keywords and are sorted by title, not by page index.
  auto title = [](const std::string& t, const std::string& file) {
    return "\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"" + t + "\">\r\n\t\t<param name=\"Name\" value=\"" +
           t + "\">\r\n\t\t<param name=\"Local\" value=\"" + file + "\">\r\n\t</OBJECT>\r\n";
  };
  // Keywords equal but for case: the higher index first. Page 3 (keyword "beta") was not exported.
  QCOMPARE(testfiles::ReadFile(hhk), kSitemapHeader + Lines({"", "  </OBJECT>", "  <UL>", ""}) +
                                         entry("alpha", {{"Keyed", "guide_000004.html"}}) +
                                         entry("Alpha", {{"Main = text &gt;", "guide_000002.html"}}) +
                                         entry("beta", {{"Main = text &gt;", "guide_000002.html"}}) +
                                         title("Cover", "guide_index.html") + title("Keyed", "guide_000004.html") +
                                         title("Main = text &gt;", "guide_000002.html") +
                                         Lines({"  </UL></BODY>", "</HTML>", ""}));
}

void TstHelpProjects::htmlHelpWithoutTreeOrCover() {
  QTemporaryDir tmp;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Bare");
  doc.Header().SetTitle("Bare");
  for (const char* t : {"Zero", "One", "Two"}) AddPage(doc, t);
  doc.Header().SetCoverPage(-1);
  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  html.ExportPath = tmp.path().toStdString();
  // The pages are listed as 2 and then 1, so the result shows whether the order of the list or
  // that of the indexes is followed.
  html.ExportPages({2, 1});
  const std::string hhc = tmp.filePath("bare.hhc").toStdString(), hhp = tmp.filePath("bare.hhp").toStdString();
  testfiles::WriteFile(hhc, "earlier");
  // Without a tree the call succeeds and the older file stays. Its mere presence in the folder
  // must not make the project name it.
  QVERIFY(html.WriteHelpContents(hhc, {2, 1}));
  QCOMPARE(testfiles::ReadFile(hhc), std::string("earlier"));
  QVERIFY(html.WriteHelpProject(hhp, {2, 1}));
  const QString project = QString::fromStdString(testfiles::ReadFile(hhp));
  // No contents or index file of this export is named; the first listed page is the default topic.
  QVERIFY(!project.contains("Contents file="));
  QVERIFY(!project.contains("Index file="));
  QVERIFY(project.contains("\r\nDefault topic=bare_000002.html\r\n"));
  QVERIFY(project.contains("\r\n[FILES]\r\nbare_000002.html\r\nbare_000001.html\r\n\r\n"));
}

void TstHelpProjects::chmcmdCompilesTheProject() {
  const QString chmcmd = QStandardPaths::findExecutable("chmcmd");
  // The compiler is an optional tool, so its absence skips the test and does not fail it.
  if (chmcmd.isEmpty()) QSKIP("chmcmd is not installed (package fp-utils)");
  QTemporaryDir tmp;
  TKDXset doc;
  BuildBook(doc);
  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  html.ExportPath = tmp.path().toStdString();
  html.ExportPages(kListed);
  const QString hhp = tmp.filePath("guide.hhp");
  QVERIFY(html.WriteHelpContents(tmp.filePath("guide.hhc").toStdString(), kListed));
  QVERIFY(html.WriteHelpIndex(tmp.filePath("guide.hhk").toStdString(), kListed, true));
  QVERIFY(html.WriteHelpProject(hhp.toStdString(), kListed));

  const QString project = QString::fromStdString(testfiles::ReadFile(hhp.toStdString()));
  // Names are gathered from the project and from the links in both sitemaps, since a missing file
  // in either would leave a dead topic.
  QStringList named = NamedFiles(project);
  for (const char* sitemap : {"guide.hhc", "guide.hhk"})
    named << LocalNames(QString::fromStdString(testfiles::ReadFile(tmp.filePath(sitemap).toStdString())));
  // Guards the loop below: if the parsing found nothing, there would be no name to check and the
  // loop would pass without proving anything.
  QVERIFY(named.size() > 8);
  for (const QString& name : named) QVERIFY2(QFile::exists(tmp.filePath(name)), qPrintable(name));

  QProcess compiler;
  // The project names its files without folders, so the compiler has to run in the folder that
  // holds them.
  compiler.setWorkingDirectory(tmp.path());
  compiler.start(chmcmd, {"guide.hhp"});
  QVERIFY(compiler.waitForFinished(120000));
  const QByteArray output = compiler.readAllStandardOutput() + compiler.readAllStandardError();
  // The exit code means something only after a normal exit, so that is asked first. The messages
  // are searched as well, in case an error is printed without changing the code.
  QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0, output.constData());
  QVERIFY2(!output.contains("Error"), output.constData());
  // The size of a missing file is 0, so this check covers its existence too.
  QVERIFY(QFileInfo(tmp.filePath("guide.chm")).size() > 0);
}

void TstHelpProjects::failedWritesAreReported() {
  QTemporaryDir tmp;
  TKDXset doc;
  BuildBook(doc);
  const QString folder = tmp.filePath("locked");
  QVERIFY(QDir().mkpath(folder));
  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  html.ExportPath = folder.toStdString();
  // Both exports run while the folder can still be written to. Only the project files are meant to
  // fail.
  html.ExportPages(kListed);
  TKDXtortf rtf;
  rtf.LinkedKDXset = &doc;
  rtf.ExportFileName = (folder + "/guide.rtf").toStdString();
  rtf.ExportPages(kListed);
  // Project files of an earlier export, read-only in a read-only folder: none can be replaced.
  const QStringList names{"guide.hhc", "guide.hhk", "guide.hhp", "guide.CNT", "guide.HPJ"};
  // Both the files and the folder are made read-only, so neither writing into an old file nor
  // putting a new one in its place can succeed. The files must exist before the folder is closed.
  for (const QString& n : names) {
    testfiles::WriteFile((folder + "/" + n).toStdString(), "earlier");
    QFile::setPermissions(folder + "/" + n, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  // The right to enter the folder is kept, otherwise the old files could not be opened for reading
  // either.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
  ScriptedPrompts prompts;
  auto path = [&](int i) { return (folder + "/" + names[i]).toStdString(); };
  // The calls follow the order of the names, because the messages are later compared as a list in
  // that order.
  QVERIFY(!html.WriteHelpContents(path(0), kListed));
  QVERIFY(!html.WriteHelpIndex(path(1), kListed, false));
  QVERIFY(!html.WriteHelpProject(path(2), kListed));
  QVERIFY(!rtf.WriteWinHelpContents(path(3), kListed));
  QVERIFY(!rtf.WriteWinHelpProject(path(4), kListed));
  std::vector<std::string> expected;
  for (int i = 0; i < names.size(); ++i) expected.push_back("Error writing file " + path(i));
  // Comparing the whole list shows one message for each failed file, with its full path, and no
  // others.
  QCOMPARE(prompts.Texts(), expected);
  // Write permission has to come back before the test ends, or the temporary folder could not be
  // cleared.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A failed write must leave the earlier file whole, neither emptied nor partly replaced.
  for (int i = 0; i < names.size(); ++i) QCOMPARE(testfiles::ReadFile(path(i)), std::string("earlier"));
}

QTEST_MAIN(TstHelpProjects)
#include "tst_helpprojects.moc"
