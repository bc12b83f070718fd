// Plain text through the clipboard with the registered converter: a copy puts the selection's text in
// Windows-1252 terms (shown as Unicode), a paste of lines gives paragraphs.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "convert/ConvertLayer.h"
#include "platform/OvClipbrd.h"
#include "support/PageScene.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using kdxtest::Scene;

// Takes text through the system clipboard in both directions: one scene copies its whole box,
// another pastes lines set as plain text. Both layers are registered once before the scenes are
// built.
class TstClipboardText : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    kdxtest::FindFrameSetsAmongParents();
  }

  void copiedTextAndPastedLines() {
    Scene source([](TKDXset&) { return std::string("<Z S0 >caf\xe9 \x80 one<Z S0 >two") + '\0'; });
    source.Box().SelectAll();
    source.Box().CopyToClipboard();
    // Byte 80 is the euro sign in Windows-1252, and the paragraph boundary arrives as a line feed.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\u00e9 \u20ac one\ntwo"));
    QVERIFY(OvClipboard().HasFormat(kClipObjectsFormat));

    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    QGuiApplication::clipboard()->setText(QString::fromUtf8("first \u00fc\nsecond"));
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();
    QCOMPARE(target.Box().Count(), 2);
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("afirst \xfc"));
    // Pasting between "a" and "b" splits the paragraph: "a" leads the first line and "b" follows
    // the last, so two lines make two paragraphs.
    QCOMPARE(target.Box().Paragraph(1)->Text(), std::string("secondb"));
    QCOMPARE(target.doc.UndoHistory().UndoSteps().back().caption, std::string("Clipboard insertion"));
  }
};

QTEST_MAIN(TstClipboardText)
#include "tst_clipboardtext.moc"
