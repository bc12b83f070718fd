// Reading back the page marker of exported pages: texts of every shape, files, and a real export.
#include <QTemporaryDir>
#include <QtTest>

#include "convert/html/PageMarkers.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"

using namespace vellum;

namespace {

std::string Lines(int blank, const std::string& last, const char* eol = "\r\n") {
  std::string text;
  for (int i = 0; i < blank; ++i) text += "<P>line " + std::to_string(i) + eol;
  return text + last + eol;
}

}  // namespace

// The tests go from single texts to unreadable paths and then to pages written by the real
// exporter, so a failure in the last test alone points at the marker's writer rather than its
// reader.
class TstPageMarkers : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void texts_data();
  void texts();
  void filesThatCannotBeRead();
  void exportedPagesNameTheirSource();
};

// The rows tell apart three outcomes: a marker read in full, a marker found whose page falls back
// to 0 or whose file name is empty, and no marker found at all.
void TstPageMarkers::texts_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("found");
  QTest::addColumn<int>("page");
  QTest::addColumn<QString>("file");
  const std::string page = "<HTML><HEAD>\r\n<TITLE>T</TITLE>\r\n\r\n<!-- pagZettar=\"5;/home/ann/My book.kdx\" -->\r\n"
                           "<!-- ver3.0 -->\r\n</HEAD><BODY>x</BODY></HTML>\r\n";
  QTest::newRow("exported page") << QByteArray::fromStdString(page) << true << 5 << "/home/ann/My book.kdx";
  QTest::newRow("index page, marker first on its line")
      << QByteArray("<HTML><HEAD>\r\n<!-- pagZettar=\"0;/b/x.kdx\" -->\r\n<META>") << true << 0 << "/b/x.kdx";
  QTest::newRow("older spelling, stored path kept as written")
      << QByteArray("<!--pageZettar=\"12;C:\\Books\\X.KDX\" -->\n") << true << 12 << "C:\\Books\\X.KDX";
  QTest::newRow("not a document: page kept, name dropped")
      << QByteArray("<!-- pagZettar=\"7;notes.txt\" -->") << true << 7 << "";
  QTest::newRow("kdx only as a folder's name") << QByteArray("<!-- pagZettar=\"3;/a.kdx/b\" -->") << true << 3 << "";
  // An unusable number does not spoil the rest of the marker: the page becomes 0 while Found stays
  // true and the name is kept. A page of 0 alone therefore does not mean that nothing was found.
  QTest::newRow("page not a number") << QByteArray("<!-- pagZettar=\"x1;b.kdx\" -->") << true << 0 << "b.kdx";
  QTest::newRow("page beyond 32 bits") << QByteArray("<!-- pagZettar=\"99999999999;b.kdx\" -->") << true << 0 << "b.kdx";
  QTest::newRow("negative page as written") << QByteArray("<!-- pagZettar=\"-3;b.kdx\" -->") << true << -3 << "b.kdx";
  // The quotes around x on the next line must not be taken for the missing one. The page before
  // the semicolon still counts, but the name is given up.
  QTest::newRow("no closing quote") << QByteArray("<!-- pagZettar=\"4;b.kdx -->\r\nmore \"x\"") << true << 4 << "";
  // The second line holds a complete marker for page 6, yet the result is not found: the broken
  // first marker stops the search instead of being passed over.
  QTest::newRow("no semicolon ends the search")
      << QByteArray::fromStdString(Lines(0, "<!-- pagZettar=\"4 -->") + "<!-- pagZettar=\"6;b.kdx\" -->\r\n") << false << 0
      << "";
  QTest::newRow("marker on line 100")
      << QByteArray::fromStdString(Lines(99, "<!-- pagZettar=\"9;b.kdx\" -->")) << true << 9 << "b.kdx";
  QTest::newRow("marker on line 101") << QByteArray::fromStdString(Lines(100, "<!-- pagZettar=\"9;b.kdx\" -->")) << false
                                      << 0 << "";
  QTest::newRow("line 100 with LF ends")
      << QByteArray::fromStdString(Lines(99, "<!-- pagZettar=\"8;b.kdx\" -->", "\n")) << true << 8 << "b.kdx";
  // A lone CR has to count as a line end. Otherwise this whole text would be one line and the
  // marker would be found.
  QTest::newRow("line 101 with CR ends") << QByteArray::fromStdString(Lines(100, "<!-- pagZettar=\"8;b.kdx\" -->", "\r"))
                                         << false << 0 << "";
  QTest::newRow("no marker") << QByteArray("<HTML><!-- page 3 --></HTML>") << false << 0 << "";
  QTest::newRow("empty") << QByteArray() << false << 0 << "";
}

void TstPageMarkers::texts() {
  QFETCH(QByteArray, text);
  // The view takes its length from the array rather than from a terminating zero, so the empty row
  // passes a length of 0.
  const PageMarkerInfo info = ReadPageMarkerText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  QTEST(info.Found, "found");
  QTEST(static_cast<int>(info.Page), "page");
  QTEST(QString::fromStdString(info.DocumentFile), "file");

  // The same bytes read from a file give the same result.
  QTemporaryDir dir;
  const std::string path = dir.filePath("page.html").toStdString();
  testfiles::WriteFile(path, text.toStdString());
  const PageMarkerInfo fromFile = ReadPageMarker(path);
  QCOMPARE(fromFile.Found, info.Found);
  QCOMPARE(fromFile.Page, info.Page);
  QCOMPARE(fromFile.DocumentFile, info.DocumentFile);
}

void TstPageMarkers::filesThatCannotBeRead() {
  QTemporaryDir dir;
  // The second path is the folder itself: it exists, but has no content to read as a file.
  for (const std::string& path : {dir.filePath("missing.html").toStdString(), dir.path().toStdString()}) {
    const PageMarkerInfo info = ReadPageMarker(path);
    QVERIFY(!info.Found);
    QCOMPARE(info.Page, 0);
    QVERIFY(info.DocumentFile.empty());
  }
  // A huge file without line breaks is read only up to the byte limit, and its marker beyond it is not found.
  const std::string path = dir.filePath("long.html").toStdString();
  // The marker starts at offset kPageMarkerBytes, the first byte past the limit. With no line
  // break before it, the line limit cannot be what hides it.
  testfiles::WriteFile(path, std::string(kPageMarkerBytes, 'x') + "<!-- pagZettar=\"2;b.kdx\" -->");
  QVERIFY(!ReadPageMarker(path).Found);
}

void TstPageMarkers::exportedPagesNameTheirSource() {
  QTemporaryDir dir;
  TKDXset doc;
  doc.NewDocument();
  doc.SetExpPrefix("Mark");
  QVERIFY(QDir().mkpath(dir.filePath("books")));
  const std::string file = dir.filePath("books/Source book.kdx").toStdString();
  for (const char* title : {"Cover", "One", "Two"}) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    p->SetName(title);
    p->SetFirstStreamText(std::string("<Z S0 >") + title + std::string(1, '\0'));
  }
  doc.Header().SetCoverPage(0);
  doc.GetObject(testoHtml, 2)->Record().SetStr(247, 40, "two_start.html");  // page 2 also gets an index page
  doc.MakeBackup = false;
  // Saving comes before the export because it gives the document the file name that the markers
  // are compared with below.
  QVERIFY(doc.SaveToFile(file, 2, 0));
  QCOMPARE(doc.KDXFileName(), file);

  TKDXtoHtml html;
  html.LinkedKDXset = &doc;
  html.ExportPath = dir.filePath("site").toStdString();
  html.ExportPages({0, 1, 2});
  for (int page : {0, 1, 2}) {
    // TargetFileName answers a name without its folder, so the export path is put in front.
    const PageMarkerInfo info = ReadPageMarker(html.ExportPath + "/" + html.TargetFileName(doc.GetObject(testoHtml, page), 0));
    QVERIFY(info.Found);
    QCOMPARE(info.Page, page);
    QCOMPARE(info.DocumentFile, doc.KDXFileName());
  }
  const PageMarkerInfo index = ReadPageMarker(html.ExportPath + "/two_start.html");
  QVERIFY(index.Found);
  QCOMPARE(index.Page, 2);
  QCOMPARE(index.DocumentFile, doc.KDXFileName());
}

QTEST_MAIN(TstPageMarkers)
#include "tst_pagemarkers.moc"
