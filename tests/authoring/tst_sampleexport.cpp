// The bundled sample e-book exported as a web site: links between its pages reach files that exist,
// also when the e-book is saved under another name; its picture is copied, and the cover page renders
// with its picture and its table.
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "support/HtmlCheck.h"

using namespace vellum;

namespace {

// Every page of the e-book exported by conv as a web site into folder; the site as read back (empty when
// it could not be read).
QJsonObject ExportAllPages(TKDXset& doc, TKDXtoHtml& conv, const QString& folder) {
  conv.LinkedKDXset = &doc;
  conv.ExportPath = folder.toStdString();
  std::vector<int32_t> pages;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) pages.push_back(i);
  conv.ExportPages(pages);
  return htmltest::ParseExport(folder);
}

}  // namespace

class TstSampleExport : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void sampleExportsAsAWebSite();
  void pageLinksHoldUnderAnotherName();
};

void TstSampleExport::sampleExportsAsAWebSite() {
  QTemporaryDir tmp;
  const std::string book = tmp.filePath("index.kdx").toStdString();
  QVERIFY(WriteSampleEbook(book));
  TKDXset doc;
  QVERIFY(doc.LoadFromFile(book));
  TKDXtoHtml conv;
  const QJsonObject parse = ExportAllPages(doc, conv, tmp.filePath("site"));
  QVERIFY2(!parse.isEmpty(), "python3 could not read the pages");
  QCOMPARE(parse["dead"].toArray(), QJsonArray());
  const QJsonObject pagesOut = parse["pages"].toObject();
  // The cover under the values object's name, its index page, two more pages and nothing else.
  QCOMPARE(pagesOut.keys(), (QStringList{"index.htm", "index_000001.html", "index_000002.html", "index_index.html"}));
  const QJsonObject cover = pagesOut["index.htm"].toObject();
  QVERIFY(cover["text"].toString().contains("Read about writing an ebook, or see how pictures and tables sit in the text."));
  int localLinks = 0;
  for (const QJsonValue& l : cover["links"].toArray()) localLinks += l.toString().startsWith("index_0000");
  QCOMPARE(localLinks, 2);
  const QJsonObject pictures = pagesOut["index_000002.html"].toObject();
  QString picture;
  for (const QJsonValue& v : pictures["attrs"].toArray())
    if (v.toArray()[0].toString() == "img" && v.toArray()[1].toString() == "src") picture = v.toArray()[2].toString();
  QVERIFY(picture.endsWith(".png"));
  QImage copied(tmp.filePath("site/" + picture));
  QCOMPARE(copied.size(), QSize(160, 110));

  // The page with the picture and the table as a browser component shows it.
  QTextBrowser view;
  view.resize(700, 600);
  view.setSearchPaths({tmp.filePath("site")});
  view.setSource(QUrl::fromLocalFile(tmp.filePath("site/index_000002.html")));
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QCOMPARE(view.document()->toPlainText().contains("Saved as"), true);
  const QImage shot = view.grab().toImage();
  if (const QByteArray dir = qgetenv("VELLUM_HTML_SHOTS"); !dir.isEmpty()) shot.save(QString::fromUtf8(dir) + "/sample_pictures.png");
  // The picture's dark blue cover is drawn somewhere in the view.
  int blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      blue += c.blue() > 120 && c.red() < 60 && c.green() < 90;
    }
  QVERIFY2(blue > 1000, qPrintable(QString::number(blue)));
}

// Saved as book.kdx in a folder of its own, the e-book's page links still lead to its exported pages.
void TstSampleExport::pageLinksHoldUnderAnotherName() {
  QTemporaryDir tmp;
  const std::string first = tmp.filePath("index.kdx").toStdString();
  QVERIFY(WriteSampleEbook(first));
  QVERIFY(QDir(tmp.path()).mkdir("copy"));
  const std::string book = tmp.filePath("copy/book.kdx").toStdString();
  {
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(first));
    QVERIFY(doc.SaveToFile(book, 2, 0));
  }
  TKDXset doc;
  QVERIFY(doc.LoadFromFile(book));
  TKDXtoHtml conv;
  const QJsonObject parse = ExportAllPages(doc, conv, tmp.filePath("copy/site"));
  QVERIFY2(!parse.isEmpty(), "python3 could not read the pages");
  QCOMPARE(parse["dead"].toArray(), QJsonArray());
  const QJsonObject pagesOut = parse["pages"].toObject();
  const QString coverFile = QString::fromStdString(conv.TargetFileName(*doc.GetObject(testoHtml, doc.CoverPageNumber()), 0));
  QVERIFY2(pagesOut.contains(coverFile), qPrintable(pagesOut.keys().join(' ')));
  int localLinks = 0;
  for (const QJsonValue& l : pagesOut[coverFile].toObject()["links"].toArray()) localLinks += pagesOut.contains(l.toString());
  QCOMPARE(localLinks, 2);
}

QTEST_MAIN(TstSampleExport)
#include "tst_sampleexport.moc"
