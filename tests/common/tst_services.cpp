// Colour display names, the window description record, the folder chooser and the message captions.
#include <QtTest>

#include "common/ColorDisplayName.h"
#include "common/system/TPathDialog.h"
#include "common/WindowDescription.h"
#include "common/Messages.h"
#include "platform/UserPrompts.h"

using namespace vellum;

// Checks four small services with values worked out by hand: colour names, the byte layout of a
// window record, a folder chooser and message box captions. Colours run as a data table, and the
// record is written to a memory stream and read back. The dialog and message tests declare a
// ScriptedPrompts first, queue its answers in the order the calls will use them, then read the
// recorded boxes.
class TstServices : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Colours hold blue in the highest of their three bytes, so 0x800000 is Navy. Values with the
  // top bit set are looked up as system colours. A value without a name gives its lowest seven hex
  // digits, so 0x80000040 becomes 0000040 and loses its leading 8.
  void colorDisplayName_data() {
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("name");
    QTest::newRow("black") << 0x000000u << "Black";
    QTest::newRow("red is low byte") << 0x0000FFu << "Red";
    QTest::newRow("navy") << 0x800000u << "Navy";
    QTest::newRow("gray") << 0x808080u << "Gray";
    QTest::newRow("silver") << 0xC0C0C0u << "Silver";
    QTest::newRow("aqua") << 0xFFFF00u << "Aqua";
    QTest::newRow("white") << 0xFFFFFFu << "White";
    QTest::newRow("system window") << 0x80000005u << "Window";
    QTest::newRow("system 3D shadow") << 0x80000015u << "3DDkShadow";
    QTest::newRow("none") << 0x1FFFFFFFu << "None";
    QTest::newRow("unnamed from the third character") << 0x00123456u << "0123456";
    QTest::newRow("unnamed upper-case digits") << 0x00ABCDEFu << "0ABCDEF";
    QTest::newRow("unknown system colour") << 0x80000040u << "0000040";
  }
  void colorDisplayName() {
    QFETCH(quint32, color);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(ColorDisplayName(color)), name);
  }

  void windowDescriptionBytes() {
    WindowDescription d;
    d.left = 10;
    d.top = -2;
    d.width = 300;
    d.height = 200;
    d.dependent = true;
    d.menuBar = true;
    d.toolBar = true;
    TMemoryStream m;
    // These 42 bytes exceed the 22-byte record, so the comparison of the whole stream also proves
    // that WriteTo leaves no old tail behind.
    m.WriteBytes("old content that is longer than the record");
    d.WriteTo(m);
    // Numbers are 16-bit, low byte first: -2 is FE FF, 300 is 0x012C and so 2C 01. The ten flag
    // bytes start at offset 12.
    const std::vector<uint8_t> expected = {10, 0, 0xFE, 0xFF, 0x2C, 0x01, 0xC8, 0,  // left top width height
                                           0xE0, 0xB1, 0, 0,                        // screen x -20000, y 0
                                           0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    QCOMPARE(m.Bytes(), expected);

    WindowDescription back;
    QVERIFY(back.ReadFrom(m));
    QCOMPARE(back.left, int16_t(10));
    QCOMPARE(back.top, int16_t(-2));
    QCOMPARE(back.width, int16_t(300));
    // screenX was left unset, so its marker -20000 has to survive the round trip.
    QCOMPARE(back.screenX, WindowDescription::NotGiven);
    QVERIFY(back.dependent && back.menuBar && back.toolBar);
    QVERIFY(!back.fullScreen && !back.locationBar && !back.resizable && !back.scrollBars && !back.statusBar);

    // Every flag lands on its own byte.
    WindowDescription all;
    // These are the five flags left false above; together the two patterns cover eight of the ten
    // bytes, and the first and third stay 0.
    all.fullScreen = all.locationBar = all.resizable = all.scrollBars = all.statusBar = true;
    all.WriteTo(m);
    QCOMPARE(std::vector<uint8_t>(m.Bytes().begin() + 12, m.Bytes().end()),
             (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 1, 1, 1, 0}));
    QCOMPARE(m.Bytes()[0], uint8_t(0xE0));  // a fresh description gives no position
    QCOMPARE(m.Bytes()[4], uint8_t(0xE0));  // nor size
  }

  void windowDescriptionShortStream() {
    TMemoryStream m;
    // One byte short of a record. Had the read copied anything before failing, left would be
    // 0x0101 instead of 5.
    m.WriteBytes(std::string(21, '\x01'));
    WindowDescription d;
    d.left = 5;
    QVERIFY(!d.ReadFrom(m));
    QCOMPARE(d.left, int16_t(5));
  }

  void pathDialog() {
    ScriptedPrompts prompts;
    prompts.QueueFolder(true, "/media/cdrom");
    prompts.QueueFolder(false, "/ignored");
    TPathDialog dialog;
    dialog.StatusText = "Select CD path:";
    dialog.Directory = "/media";
    QVERIFY(dialog.Execute());
    QCOMPARE(dialog.Directory, std::string("/media/cdrom"));
    // A cancelled dialog keeps the earlier choice, although the queued answer carries a folder.
    QVERIFY(!dialog.Execute());
    QCOMPARE(dialog.Directory, std::string("/media/cdrom"));
    QCOMPARE(prompts.Records().size(), size_t(2));
    QCOMPARE(prompts.Records()[0].box.caption, std::string("\rSelect CD path:"));
    QCOMPARE(prompts.Records()[0].box.text, std::string("/media"));  // the start folder
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void questionCaptionIsTheProgramTitle() {
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueAnswer(PromptAnswer::Cancel);
    // The title is global and is read at each call, so the first question has an empty caption and
    // the second the new title. ShowError uses its own fixed caption.
    ProgramTitle.clear();
    QCOMPARE(AskYesNo("Save?"), int(IDYES));
    ProgramTitle = "Vellumark";
    QCOMPARE(AskYesNoCancel("Save?"), int(IDCANCEL));
    ShowError("bad");
    QCOMPARE(prompts.Records()[0].box.caption, std::string());
    QCOMPARE(prompts.Records()[1].box.caption, std::string("Vellumark"));
    QCOMPARE(prompts.Records()[2].box.caption, std::string("Error!"));
    ProgramTitle.clear();
  }
};

QTEST_GUILESS_MAIN(TstServices)
#include "tst_services.moc"
