// RTF on the clipboard: a box's copy offers its selection as RTF, and a paste takes RTF (as another program
// leaves it) into a box of another document, after the program's own format and before plain text.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include "convert/ConvertLayer.h"
#include "platform/OvClipbrd.h"
#include "support/PageScene.h"
#include "support/RtfBook.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using kdxtest::Scene;

namespace {
// What another program leaves on the clipboard: RTF and its plain text, no private format.
void OfferAsAnotherProgram(const QByteArray& rtf, const QString& text) {
  auto* data = new QMimeData;
  data->setData(kRichTextFormat, rtf);
  data->setText(text);
  QGuiApplication::clipboard()->setMimeData(data);
}
}  // namespace

class TstRtfClipboard : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    kdxtest::FindFrameSetsAmongParents();
  }

  void copiedRtfPastesIntoAnotherDocument() {
    Scene source([](TKDXset& doc) {
      const int body = kdxtest::AddStyle(doc, "Body", "Arial", 14, 0, alLeft, 0x0000C0);
      const std::string z = "<Z S" + std::to_string(body) + " >";
      return z + "one <Y y1 >bold<Y y0 > word" + z + "two &amp; more" + std::string(1, '\0');
    });
    source.Box().SelectAll();
    source.Box().CopyToClipboard();
    QVERIFY2(OvClipboard().HasFormat(kRichTextFormat), OvClipboard().Formats().join(",").toUtf8());
    const QByteArray rtf = QGuiApplication::clipboard()->mimeData()->data(kRichTextFormat);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.endsWith("}"));
    QVERIFY2(rtf.contains("\\b\\ul0\\strike0\\up0 bold\\i0\\b0"), rtf.constData());

    OfferAsAnotherProgram(rtf, "plain text that must not be taken");
    Scene target([](TKDXset&) { return std::string("<Z S0 >[]") + '\0'; });
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();
    QCOMPARE(target.Box().Count(), 2);
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("[one bold word"));
    QCOMPARE(target.Box().Paragraph(1)->Text(), std::string("two & more]"));
    // The bold run came along, and the style the RTF named (which the target had no equal of) joined it.
    const TKDXparag& first = *target.Box().Paragraph(0);
    bool bold = false;
    for (size_t k = 0; k < first.Text().size(); ++k) {
      const int32_t f = first.Records()[k].format;
      if (f >= 0 && first.Text().compare(k, 4, "bold") == 0) bold = first.Formats()[static_cast<size_t>(f)].Style() & fsBold;
    }
    QVERIFY(bold);
    QVERIFY(target.doc.StyleNameExists("Body"));
    QCOMPARE(target.doc.UndoHistory().UndoSteps().back().caption, std::string("Clipboard insertion"));
  }

  void ownFormatComesBeforeRtf() {
    Scene source([](TKDXset&) { return std::string("<Z S0 >mine") + '\0'; });
    source.Box().SelectAll();
    source.Box().CopyToClipboard();
    QVERIFY(OvClipboard().HasFormat(kClipObjectsFormat));
    Scene target([](TKDXset&) { return std::string("<Z S0 >x") + '\0'; });
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("xmine"));
  }
};

QTEST_MAIN(TstRtfClipboard)
#include "tst_rtfclipboard.moc"
