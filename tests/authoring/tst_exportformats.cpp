// Pages exported from the authoring window by File > Export... as RTF and as text, and
// read back by our RTF importer and by LibreOffice: words formatted by their own character format keep
// that format, the items of a numbered list that holds links keep their numbers, and a list begun at a
// number other than 1 starts there.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/exchange/ExportRun.h"
#include "common/OptionStore.h"
#include "convert/rtf/TKDXtortf.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/exchange/TFexp.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "support/ModalWhenShown.h"
#include "support/RtfBook.h"
#include "text/TKDXparag.h"

using namespace vellum;
using namespace kdxtest;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program to its end (LibreOffice starts slowly on a busy machine); false when it failed.
bool Run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning() << program << arguments << p.readAllStandardError();
    return false;
  }
  return true;
}

// A word's format as a reader of the page shows it: "bold italic 20", "plain 12"...
QString Describe(bool bold, bool italic, int size) {
  QString d = bold && italic ? "bold italic" : bold ? "bold" : italic ? "italic" : "plain";
  return d + " " + QString::number(size);
}

// The format of each word of the page markup, as the editor reads it.
std::map<QString, QString> WordFormats(TKDXset& doc, const std::string& markup) {
  std::map<QString, QString> out;
  kdxtest::ForEachParagraph(doc, markup, [&](const TKDXparag& p) {
    TMyFont font = p.Format().AsMyFont();
    QString word;
    for (size_t k = 0; k <= p.Text().size(); ++k) {
      if (k < p.Text().size()) {
        const int32_t f = p.Records()[k].format;
        if (f >= 0 && f < static_cast<int32_t>(p.Formats().size())) font = p.Formats()[static_cast<size_t>(f)].AsMyFont();
      }
      if (k == p.Text().size() || p.Text()[k] == ' ') {
        word.clear();
        continue;
      }
      word += QChar(p.Text()[k]);
      out[word] = Describe(font.Style & fsBold, font.Style & fsItalic, font.Size);
    }
  });
  return out;
}

// The format of each word of LibreOffice's flat document: its span's over its paragraph's, each style's
// values over those of the style it is based on and of the default style.
std::map<QString, QString> OfficeWordFormats(const QString& fodt) {
  struct Look {
    int bold = -1, italic = -1, size = -1;
    QString parent;
  };
  const auto read = [](const QString& props) {
    Look l;
    if (props.contains("fo:font-weight=\"bold\"")) l.bold = 1;
    else if (props.contains("fo:font-weight=\"normal\"")) l.bold = 0;
    if (props.contains("fo:font-style=\"italic\"")) l.italic = 1;
    else if (props.contains("fo:font-style=\"normal\"")) l.italic = 0;
    const QRegularExpressionMatch size = QRegularExpression("fo:font-size=\"([0-9.]+)pt\"").match(props);
    if (size.hasMatch()) l.size = qRound(size.captured(1).toDouble());
    return l;
  };
  std::map<QString, Look> styles;
  static const QRegularExpression style("<style:style style:name=\"([^\"]+)\"([^>]*)>(.*?)</style:style>",
                                        QRegularExpression::DotMatchesEverythingOption);
  for (auto it = style.globalMatch(fodt); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    Look l = read(m.captured(3));
    const QRegularExpressionMatch parent = QRegularExpression("style:parent-style-name=\"([^\"]+)\"").match(m.captured(2));
    if (parent.hasMatch()) l.parent = parent.captured(1);
    styles[m.captured(1)] = l;
  }
  static const QRegularExpression defaults("<style:default-style style:family=\"paragraph\">(.*?)</style:default-style>",
                                           QRegularExpression::DotMatchesEverythingOption);
  const Look fallback = read(defaults.match(fodt).captured(1));
  // A style's values with what it leaves open taken from the styles below it.
  const auto resolve = [&](const QString& name, Look l) {
    QString next = name;
    for (int depth = 0; depth < 16 && styles.count(next); ++depth) {
      const Look& s = styles[next];
      if (l.bold < 0) l.bold = s.bold;
      if (l.italic < 0) l.italic = s.italic;
      if (l.size < 0) l.size = s.size;
      next = s.parent;
    }
    if (l.bold < 0) l.bold = fallback.bold;
    if (l.italic < 0) l.italic = fallback.italic;
    if (l.size < 0) l.size = fallback.size;
    return l;
  };
  std::map<QString, QString> out;
  static const QRegularExpression para("<text:p text:style-name=\"([^\"]+)\"[^>]*>(.*?)</text:p>",
                                       QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression piece("<text:span text:style-name=\"([^\"]+)\">([^<]*)</text:span>|([^<]+)|<[^>]*>");
  for (auto p = para.globalMatch(fodt); p.hasNext();) {
    const QRegularExpressionMatch pm = p.next();
    const Look base = resolve(pm.captured(1), Look());
    QString word;
    for (auto q = piece.globalMatch(pm.captured(2)); q.hasNext();) {
      const QRegularExpressionMatch m = q.next();
      const bool span = !m.captured(1).isEmpty();
      Look run = base;
      if (span) {
        const Look& own = styles[m.captured(1)];
        // A span's style names only what differs from the paragraph.
        run = {own.bold >= 0 ? own.bold : base.bold, own.italic >= 0 ? own.italic : base.italic,
               own.size >= 0 ? own.size : base.size, {}};
      }
      for (const QChar c : span ? m.captured(2) : m.captured(3)) {
        if (c.isSpace()) {
          word.clear();
          continue;
        }
        word += c;
        out[word] = Describe(run.bold > 0, run.italic > 0, run.size);
      }
    }
  }
  return out;
}

}  // namespace

class TstExportFormats : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::string runs_;  // the markup of the page of own formats
  std::map<QString, QString> shown_, ours_, office_;

  // LibreOffice converting file into format in folder, with a profile of its own.
  bool Office(const QString& file, const QString& format, const QString& folder) {
    return Run("soffice", {"-env:UserInstallation=file://" + home_.filePath("lo-profile"), "--headless", "--convert-to", format,
                           "--outdir", folder, file});
  }

  // Every page exported through File > Export... in the format into folder as book.<extension>.
  ExportOutcome Export(TMainForm& w, int format, const QString& folder, const char* main) {
    ExportOutcome got;
    WhenShown<TFexp>([&](TFexp& d) {
      d.SelectFormat(static_cast<uint8_t>(format));
      if (d.CheckedPages().size() != d.ListedPages().size()) d.ToggleAll();
      d.SetFolder(folder.toStdString());
      d.SetMainFile(main);
      d.SetRunCompiler(false);
      got = d.DoExport();
    });
    w.Action(CommandId::Export)->trigger();
    return got;
  }

 private Q_SLOTS:
  void initTestCase() {
    if (QStandardPaths::findExecutable("soffice").isEmpty()) QFAIL("soffice is needed (scripts/setup installs it)");
    StartAuthoringHome(home_);
    TKDXset doc;
    doc.NewDocument();
    BuildSampleEbook(doc);
    const std::string body = "S" + std::to_string(AddStyle(doc, "Body", "Arial", 12, 0));
    const int steps = AddStyle(doc, "Steps", "Arial", 12, 0);
    stylerec::SetNumbering(doc.GetObject(stileParagrafo, steps)->Record().Data(), nbNumbered);
    const std::string numbered = "S" + std::to_string(steps);
    // Words of a plain paragraph made bold or italic by their own format: "i" and "g" turn one bit of the
    // format before them on or off; a tag right after another builds on it.
    runs_ = "<Z " + body + " >plain <Y g1 >bolded<Y > and <Y i1 >slanted<Y > and <Y s20 >sized<Y > then <Y y2 >leaning <Y g1 >both<Y > " +
            "and <Y s20 ><Y g1 >bigbold<Y > end";
    AddPage(doc, "Runs", runs_);
    shown_ = WordFormats(doc, runs_);
    // A numbered list whose items hold links and give their links a size of their own.
    AddPage(doc, "Steps",
            "<Z " + numbered + " S14 >Open <$00000001>the site<%> first<Z " + numbered + " S14 >Then <$00000001>read<%> on<Z " + body +
                " >Done.");
    // A list of paragraphs numbered by their own format, begun at five.
    AddPage(doc, "Five", "<Z " + body + " N6 n5 >fifth item<Z " + body + " N6 >sixth item<Z " + body + " >After.");
    book_ = home_.filePath("formats.kdx").toStdString();
    doc.MakeBackup = false;
    QVERIFY(doc.SaveToFile(book_));
  }
  void init() { WriteOption("LastFile", ""); }

  // The RTF export keeps each word's format as the editor shows it, read back by our importer and by
  // LibreOffice.
  void ownFormatsKeepTheirLook_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("look");
    QTest::newRow("bold by its own format") << "bolded" << "bold 12";
    QTest::newRow("italic by its own format") << "slanted" << "italic 12";
    QTest::newRow("only a size") << "sized" << "plain 20";
    QTest::newRow("bold added to an italic run") << "both" << "bold italic 12";
    QTest::newRow("bold after a size at the same word") << "bigbold" << "bold 20";
    QTest::newRow("plain") << "plain" << "plain 12";
  }
  void ownFormatsKeepTheirLook() {
    QFETCH(QString, word);
    QFETCH(QString, look);
    QCOMPARE(shown_[word], look);  // what the editor shows
    if (ours_.empty()) {
      QTemporaryDir out;
      ScriptedPrompts prompts;
      auto w = OpenWindowOnFile(book_);
      QVERIFY(w);
      InstallExchangeDialogs(w->Services());
      const ExportOutcome written = Export(*w, kExportRtfOneFile, out.path(), "book.rtf");
      QVERIFY2(written.ok, written.message.c_str());
      const QString rtf = out.filePath("book.rtf");
      TKDXset back;
      TKDXtortf in;
      in.LinkedKDXset = &back;
      const TKDXoggetto* page = back.GetObject(testoHtml, in.ImportFiles({rtf.toStdString()}, 0));
      QVERIFY(page);
      const std::string markup = PageText(*page);
      const size_t from = markup.rfind("<Z", markup.find("bolded"));
      QVERIFY2(from != std::string::npos, markup.c_str());
      ours_ = WordFormats(back, markup.substr(from, markup.find("<Z", from + 2) - from));
      QVERIFY(Office(rtf, "fodt", out.path()));
      office_ = OfficeWordFormats(QString::fromUtf8(ReadAll(out.filePath("book.fodt"))));
      QVERIFY(!office_.empty());
      w->State().modified = false;
    }
    QCOMPARE(ours_[word], look);
    QCOMPARE(office_[word], look);
  }

  // The items of a numbered list keep their numbers in the text export and in the RTF as LibreOffice
  // shows it, also where the items hold links and give their links a size of their own, and a list
  // begun at five starts there.
  void listItemsKeepTheirNumbers_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("text, items with links") << int(kExportText) << "book.txt"
                                            << QStringList{"1. Open the site first", "2. Then read on", "Done."};
    QTest::newRow("RTF, items with links") << int(kExportRtfOneFile) << "book.rtf"
                                           << QStringList{"1. Open the site first", "2. Then read on", "Done."};
    QTest::newRow("text, a list begun at five") << int(kExportText) << "book.txt" << QStringList{"5. fifth item", "6. sixth item"};
    QTest::newRow("RTF, a list begun at five") << int(kExportRtfOneFile) << "book.rtf" << QStringList{"5. fifth item", "6. sixth item"};
  }
  void listItemsKeepTheirNumbers() {
    QFETCH(int, format);
    QFETCH(QString, main);
    QFETCH(QStringList, lines);
    QTemporaryDir out;
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(book_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    const ExportOutcome written = Export(*w, format, out.path(), main.toLatin1().constData());
    QVERIFY2(written.ok, written.message.c_str());
    QString text = QString::fromLatin1(ReadAll(out.filePath(main)));
    if (format != kExportText) {
      // LibreOffice's text of the RTF, each item's number or bullet before it.
      QVERIFY(Office(out.filePath(main), "txt:Text", out.path()));
      text = QString::fromUtf8(ReadAll(out.filePath("book.txt")));
    }
    QStringList found;
    for (const QString& line : text.split(QRegularExpression("\\r?\\n")))
      if (!line.trimmed().isEmpty()) found << line.simplified();
    for (const QString& line : lines) QVERIFY2(found.contains(line), qPrintable(line + " in\n" + found.join('\n')));
    w->State().modified = false;
  }
};

QTEST_MAIN(TstExportFormats)
#include "tst_exportformats.moc"
