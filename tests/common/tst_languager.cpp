// The localisation component: a block of texts applied to a form's widgets by object and property name.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "common/TOvLanguager.h"

using namespace vellum;

namespace {

// A small form designed with Italian texts.
struct Form : QWidget {
  QLabel* label1 = new QLabel(QStringLiteral("Nome:"), this);
  QPushButton* ok = new QPushButton(QStringLiteral("&Conferma"), this);
  QComboBox* rgsep = new QComboBox(this);
  QLabel* unnamed = new QLabel(QStringLiteral("Senza nome"), this);
  QAction* salva = new QAction(QStringLiteral("&Salva"), this);
  TOvLanguager* languager = new TOvLanguager(this);
  Form() {
    setObjectName(QStringLiteral("Femail"));
    setWindowTitle(QStringLiteral("Posta"));
    label1->setObjectName(QStringLiteral("Label1"));
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setToolTip(QStringLiteral("Conferma i dati"));
    rgsep->setObjectName(QStringLiteral("RgSep"));
    rgsep->addItems({QStringLiteral("Virgola"), QStringLiteral("Punto e virgola")});
    salva->setObjectName(QStringLiteral("Salva1"));
  }
};

QString Block(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

}  // namespace

class TstLanguager : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Captions, hints and lists of the form and its widgets take the block's texts; what the block does
  // not name, and widgets without a name, keep their design texts.
  void blockIsAppliedByName() {
    Form f;
    const auto& list = f.languager->PropertiesList();
    QStringList keys;
    for (const auto& e : list) keys << e.key;
    QVERIFY(keys.contains("femail.caption"));
    QVERIFY(keys.contains("label1.caption"));
    QVERIFY(keys.contains("okbutton.hint"));
    QVERIFY(keys.contains("rgsep.items"));
    QVERIFY(keys.contains("salva1.caption"));
    QVERIFY(!keys.contains("salva1.items"));
    for (const QString& k : keys) QVERIFY2(!k.startsWith('.'), qPrintable(k));  // the unnamed label

    f.languager->SetLocalizationString(Block({
        "*_*femail_caption", " Mail",
        "*_*label1_caption", " Name:",
        "*_*okbutton_hint", " Confirm the data",
        "*_.rgsep_items*count", " 3",
        "*_.rgsep_items*item0", " Comma",
        "*_.rgsep_items*item1", " Semicolon",
        "*_*SALVA1_CAPTION", " &Save",
        "*_*unnamed_caption", " nothing",
    }));
    QCOMPARE(f.windowTitle(), QStringLiteral("Mail"));
    QCOMPARE(f.label1->text(), QStringLiteral("Name:"));
    QCOMPARE(f.ok->text(), QStringLiteral("&Conferma"));  // no key: the design text stays
    QCOMPARE(f.ok->toolTip(), QStringLiteral("Confirm the data"));
    QCOMPARE(f.rgsep->count(), 3);
    QCOMPARE(f.rgsep->itemText(1), QStringLiteral("Semicolon"));
    QCOMPARE(f.rgsep->itemText(2), QString());
    QCOMPARE(f.salva->text(), QStringLiteral("&Save"));
    QCOMPARE(f.unnamed->text(), QStringLiteral("Senza nome"));

    // A second block changes only what it names; a key on the last line is ignored.
    f.languager->SetLocalizationString(Block({"*_*label1_caption", " Your name:", "*_*femail_caption"}));
    QCOMPARE(f.label1->text(), QStringLiteral("Your name:"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Mail"));
    QCOMPARE(f.ok->toolTip(), QStringLiteral("Confirm the data"));
  }

  void unescaping_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    const QString s(QChar(0x00A7));
    QTest::newRow("apostrophe") << "l''uomo" << "l'uomo";
    QTest::newRow("single apostrophe") << "l'uomo" << "l'uomo";
    QTest::newRow("line break") << "one" + s + "!two" << "one\r\ntwo";
    QTest::newRow("section sign") << "a" + s + s + "b" << "a" + s + "b";
    QTest::newRow("other after section") << "a" + s + "xb" << "axb";
    QTest::newRow("section at end") << "a" + s << "a";
  }
  void unescaping() {
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(UnescapeLocalizedText(value), text);
    Form f;
    f.languager->SetLocalizationString(Block({"*_*label1_caption", " " + value}));
    QCOMPARE(f.label1->text(), text);
  }
};

QTEST_MAIN(TstLanguager)
#include "tst_languager.moc"
