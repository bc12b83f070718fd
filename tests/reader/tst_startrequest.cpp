// The reading program's command line: switches in any case, documents, brochure mode and the page.
#include <QtTest>

#include "reader/ReadingStartup.h"
#include "reader/StartRequest.h"

using namespace vellum::reader;
// Checks the reading program's command line parser and the small functions that build links,
// titles and item names from it. parse_data fills a table in which each row gives the arguments
// and the expected fields, and parse runs once per row, fetching the columns by name. The two
// other tests call the functions directly with fixed input. Declaring StartMode as a metatype is
// what lets it serve as a column type, since the table stores its cells as meta-type values.
Q_DECLARE_METATYPE(StartMode)

class TestStartRequest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The order of values in a row must follow the order of the addColumn calls, and the column
  // names must match the QFETCH variables in parse.
  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<StartMode>("mode");
    QTest::addColumn<bool>("brochure");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("hasPage");
    QTest::addColumn<QString>("page");
    QTest::newRow("none") << QStringList{} << StartMode::Normal << false << "" << false << "";
    QTest::newRow("init") << QStringList{"/INIT", "My_Book.kdx"} << StartMode::Install << false << "My_Book.kdx" << false << "";
    QTest::newRow("init small letters") << QStringList{"/init", "a.kdx"} << StartMode::Install << false << "a.kdx" << false << "";
    QTest::newRow("deinst mixed case") << QStringList{"/DeInst", "a.kdx"} << StartMode::Uninstall << false << "a.kdx" << false << "";
    QTest::newRow("delete") << QStringList{"/delete", "/opt/books"} << StartMode::Delete << false << "/opt/books" << false << "";
    QTest::newRow("delete without folder") << QStringList{"/DELETE"} << StartMode::Delete << false << "" << false << "";
    QTest::newRow("absolute path is a document") << QStringList{"/home/u/b.kdx"} << StartMode::Normal << false << "/home/u/b.kdx" << false << "";
    // A switch has to be the whole argument: "/init/b.kdx" merely begins with "/init", so it stays
    // a document and the mode stays Normal.
    QTest::newRow("path that starts like a switch") << QStringList{"/init/b.kdx"} << StartMode::Normal << false << "/init/b.kdx" << false << "";
    QTest::newRow("page in small letters") << QStringList{"b.kdx", "/page=12"} << StartMode::Normal << false << "b.kdx" << true << "12";
    // Only the first "=" separates the switch from its value, so "intro=2" keeps its own "=" and
    // comes back upper-cased as "INTRO=2".
    QTest::newRow("page name is capitalised") << QStringList{"b.kdx", "/Page=intro=2"} << StartMode::Normal << false << "b.kdx" << true << "INTRO=2";
    QTest::newRow("page switch without =") << QStringList{"b.kdx", "/PAGE"} << StartMode::Normal << false << "b.kdx" << false << "";
    QTest::newRow("page after a switch has no effect") << QStringList{"/INIT", "b.kdx", "/PAGE=3"} << StartMode::Install << false << "b.kdx" << false << "";
    QTest::newRow("brochure in capitals") << QStringList{"BROCHURE.KDX"} << StartMode::Normal << true << "BROCHURE.KDX" << false << "";
    QTest::newRow("brochure elsewhere is a document") << QStringList{"x/brochure.kdx"} << StartMode::Normal << false << "x/brochure.kdx" << false << "";
  }
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(StartMode, mode);
    QFETCH(bool, brochure);
    QFETCH(QString, document);
    QFETCH(bool, hasPage);
    QFETCH(QString, page);
    std::vector<std::string> a;
    for (const auto& s : args) a.push_back(s.toStdString());
    const StartRequest r = ParseReadingCommandLine(a);
    QCOMPARE(r.mode, mode);
    // No column holds this value; it is derived from the mode, so a new row with any mode but
    // Normal also expects switchGiven to be true.
    QCOMPARE(r.switchGiven, mode != StartMode::Normal);
    QCOMPARE(r.brochureMode, brochure);
    QCOMPARE(QString::fromStdString(r.document), document);
    QCOMPARE(r.hasPage, hasPage);
    QCOMPARE(QString::fromStdString(r.page), page);
  }
  void pageIsCutAt127Characters() {
    // The value is 200 letters long, so 73 of them are dropped, and the 127 left are also
    // upper-cased.
    const StartRequest r = ParseReadingCommandLine({"b.kdx", "/PAGE=" + std::string(200, 'p')});
    QCOMPARE(r.page, std::string(127, 'P'));
    QCOMPARE(PageLink("b.kdx", "3"), std::string("zettar://b.kdx|3"));
  }
  void titlesAndItemNames() {
    QCOMPARE(ReadingApplicationTitle(ParseReadingCommandLine({"/init", "a.kdx"})), std::string("Vellumark INST"));
    QCOMPARE(ReadingApplicationTitle(ParseReadingCommandLine({"/DEINST", "a.kdx"})), std::string("Vellumark DEINST"));
    QCOMPARE(ReadingApplicationTitle(ParseReadingCommandLine({"a.kdx"})), std::string("Vellumark"));
    QCOMPARE(EbookItemName("My_first_book.kdx"), std::string("My first book"));
    // Only the last extension goes, whatever its case: "Guide.v2.KDX" loses ".KDX" and keeps the
    // earlier dot.
    QCOMPARE(EbookItemName("Guide.v2.KDX"), std::string("Guide.v2"));
  }
};

QTEST_GUILESS_MAIN(TestStartRequest)
#include "tst_startrequest.moc"
