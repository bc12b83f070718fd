// The small controls offscreen: spin edit and spin button, tool-bar modes, the wheel forwarder, the
// font and colour boxes and the two list dialogs.
#include <QLineEdit>
#include <QFontDatabase>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/widgets/TFlist.h"
#include "authoring/widgets/TFlistErr.h"
#include "authoring/widgets/TMouseWheel.h"
#include "authoring/widgets/TOvSpinButton.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "platform/UserPrompts.h"

using namespace vellum;

// Drives the small authoring controls without a user: most steps send key, wheel or focus events,
// click child buttons or call setters, then compare the text, value, geometry or signal counts
// that result. QtTest runs the private slots in turn, and a slot whose name ends in _data supplies
// the rows for the slot of the same name, which runs once per row. Each test builds its own
// widgets, so no control carries over to the next test. Signal spies count from the moment they
// are created, so where one is created among the setup calls decides which changes it sees.
class TstWidgets : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void spinButtonLayout() {
    // The requested width of 10 is raised to 15. A height of 25 gives two buttons 13 high, the
    // lower starting at 12, so they share row 12 and together fill rows 0 to 24.
    const SpinButtonGeometry g = LayoutSpinButton(10, 25);
    QCOMPARE(g.width, 15);
    QCOMPARE(g.up, QRect(0, 0, 15, 13));
    QCOMPARE(g.down, QRect(0, 12, 15, 13));
    TOvSpinButton b;
    // Qt puts off the resize event of a hidden widget, so the button is shown first to have its
    // children laid out by the time resize returns.
    b.show();
    b.resize(10, 25);
    QCOMPARE(b.width(), 15);
    QCOMPARE(b.DownButton()->geometry(), QRect(0, 12, 15, 13));
  }

  void spinButtonKeys() {
    TOvSpinButton b;
    QSignalSpy up(&b, &TOvSpinButton::UpClick), down(&b, &TOvSpinButton::DownClick);
    QTest::keyClick(&b, Qt::Key_Down);
    QTest::keyClick(&b, Qt::Key_Space);  // clicks the button the arrow made the focused one
    QTest::keyClick(&b, Qt::Key_Up);
    // Space counts as a second down click because the Down key had already moved the focus to the
    // lower button.
    QCOMPARE(down.count(), 2);
    QCOMPARE(up.count(), 1);
  }

  void spinEditClampsAndSteps() {
    TOvSpinEdit e;
    e.SetMinValue(1);
    e.SetMaxValue(10);
    e.SetValue(10);
    QSignalSpy clicks(&e, &TOvSpinEdit::BtnClick);
    // Up at the upper bound leaves the text alone, yet BtnClick still fires: the signal reports
    // the press, not a change of value.
    QTest::keyClick(&e, Qt::Key_Up);
    QCOMPARE(e.text(), QString("10"));
    QCOMPARE(clicks.count(), 1);
    e.Button()->DownButton()->click();
    QCOMPARE(e.Value(), 9);
    e.setText("25");
    QCOMPARE(e.Value(), 10);  // read within the bounds before the box is left
    // This number does not fit in 32 bits. It must still read as the upper bound, not as a wrapped
    // or failed conversion.
    e.setText("99999999999");
    QCOMPARE(e.Value(), 10);
    e.setText("-7");
    QCOMPARE(e.Value(), 1);
    e.setText("25");
    // The event is sent straight to the box, so the test needs no real window focus. Leaving the
    // box is what writes the clamped value back: "25" becomes "10", while reading Value() left the
    // text as typed.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&e, &out);
    QCOMPARE(e.text(), QString("10"));
    e.setText("abc");  // reads as the lower bound, which needs no clamping: the text stays
    QCOMPARE(e.Value(), 1);
    QApplication::sendEvent(&e, &out);
    QCOMPARE(e.text(), QString("abc"));
  }

  void spinEditWithoutBounds() {
    TOvSpinEdit e;
    e.SetIncrement(1000);
    e.SetValue(-5000);
    QCOMPARE(e.Value(), -5000);
    e.UpClick();
    QCOMPARE(e.Value(), -4000);
    // Cut down to 32 bits, this sum would wrap to -2147483644. The expected result is the largest
    // value instead.
    e.SetValue(int64_t(INT32_MAX) + 5);  // the box holds 32 bits
    QCOMPARE(e.Value(), INT32_MAX);
  }

  void spinEditTyping_data() {
    QTest::addColumn<bool>("editorEnabled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Typing starts behind the "0" a new box shows. Signs are accepted at any position, so the
    // text need not be a valid number while it is being edited.
    QTest::newRow("digits and signs") << true << "-12+" << "0-12+";
    QTest::newRow("letters refused") << true << "1a2" << "012";
    QTest::newRow("editor off refuses digits") << false << "12" << "0";
  }
  void spinEditTyping() {
    QFETCH(bool, editorEnabled);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TOvSpinEdit e;
    e.SetEditorEnabled(editorEnabled);
    e.setCursorPosition(1);
    QTest::keyClicks(&e, typed);
    QCOMPARE(e.text(), shown);
    // The caret is at 1 for Backspace and at 0 for Delete, so each key has a digit it could
    // remove. Unchanged text therefore means that the key was refused.
    if (!editorEnabled) {
      QTest::keyClick(&e, Qt::Key_Backspace);
      QCOMPARE(e.text(), shown);
      e.setCursorPosition(0);
      QTest::keyClick(&e, Qt::Key_Delete);
      QCOMPARE(e.text(), shown);
      e.UpClick();  // the buttons still step
      QCOMPARE(e.Value(), 1);
    } else {
      // Delete as X11 delivers it: the key with the text 0x7F.
      e.setCursorPosition(0);
      // The event carries a character that is neither digit nor sign, so a filter looking only at
      // the text would swallow it. It has to delete instead: "0-12+" becomes "-12+".
      QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
      QApplication::sendEvent(&e, &del);
      QCOMPARE(e.text(), shown.mid(1));
    }
  }

  void spinEditReadOnlyAndEnter() {
    QWidget parent;
    auto* e = new TOvSpinEdit(&parent);
    e->setReadOnly(true);
    QSignalSpy clicks(e, &TOvSpinEdit::BtnClick), returns(e, &TOvSpinEdit::Return);
    // Read-only blocks the step but not the signal: the value stays 0 and BtnClick is still
    // counted once.
    e->UpClick();
    QCOMPARE(e->Value(), 0);
    QCOMPARE(clicks.count(), 1);
    e->setReadOnly(false);
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QCOMPARE(e->text(), QString("0"));
  }

  void toolbarModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("never, enabled") << int(vmEverInvisible) << false << false << true;
    QTest::newRow("never, disabled") << int(vmEverInvisible) << true << false << false;
    QTest::newRow("always, disabled greys") << int(vmEverVisible) << true << true << false;
    // In automatic mode a disabled bar is hidden but stays enabled as a widget, unlike the always
    // visible mode, which greys it.
    QTest::newRow("auto, disabled hides") << int(vmAuto) << true << false << true;
    QTest::newRow("auto, enabled") << int(vmAuto) << false << true << true;
  }
  void toolbarModes() {
    QFETCH(int, mode);
    QFETCH(bool, disabled);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QWidget window;
    auto* bar = new TOvToolBar97("bar", &window);
    // isVisible is true only when the parent window is shown too, so without this the rows
    // expecting a visible bar would fail.
    window.show();
    bar->SetVisibleMode(static_cast<TVisibleMode>(mode));
    // Setting the opposite state first makes the next call a real change, whatever state a new bar
    // starts in.
    bar->SetDisabled(!disabled);
    bar->SetDisabled(disabled);
    QCOMPARE(bar->isVisible(), visible);
    QCOMPARE(bar->isEnabled(), enabled);
  }

  void wheelScrollsPages() {
    // One wheel notch is 120 units. A positive turn goes back a page, so the sign is reversed: 120
    // gives -1 and -240 gives 2.
    QCOMPARE(TMouseWheel::PageStepsFor(120), -1);
    QCOMPARE(TMouseWheel::PageStepsFor(-240), 2);
    QCOMPARE(TMouseWheel::PageStepsFor(0), 0);
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumSize(100, 3000);
    area.setWidget(content);
    area.resize(200, 300);
    new TMouseWheel(&area);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    // One notch down from the top must land exactly one page step further. The content is 3000
    // high in an area of 300, so the end of the range does not cut the move short.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &down);
    QCOMPARE(bar->value(), bar->pageStep());
  }

  void fontBox() {
    TFFontComboBox box;
    QVERIFY(box.count() > 0);
    // The expected count leaves out the families Qt marks as private, which the box must not list.
    const QStringList families = QFontDatabase::families();
    QCOMPARE(box.count(), int(std::count_if(families.begin(), families.end(),
                                            [](const QString& f) { return !QFontDatabase::isPrivateFamily(f); })));
    QSignalSpy changed(&box, &TFFontComboBox::Changed);
    const QString name = box.itemText(box.count() - 1);
    // The lookup ignores case, and FontName returns the spelling in the list, not the one passed
    // in.
    box.SetFontName(name.toLower());
    QCOMPARE(box.FontName(), name);
    QCOMPARE(changed.count(), 1);
    box.SetFontName("No Such Font Anywhere");
    QCOMPARE(box.currentIndex(), -1);
    changed.clear();
    box.SetFontName(name);
    box.Reset();  // refilling keeps the name and fires nothing
    QCOMPARE(box.FontName(), name);
    QCOMPARE(changed.count(), 1);
  }

  // A box filled on first use shows the name it is given at once, stays empty while its window shows,
  // and once opened, focused or typed into ends as a box filled at once would: same list, same entry
  // selected, an unknown name still shown in an editable box.
  void fontBoxFilledOnFirstUse_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("fillBy");
    // The name comes from a filled box because the installed fonts differ between machines.
    const QString last = [] {
      TFFontComboBox box;
      return box.itemText(box.count() - 1);
    }();
    for (const QString& fill : {"popup", "focus", "key"}) {
      QTest::addRow("installed, other case, %s", qPrintable(fill)) << last.toUpper() << fill;
      QTest::addRow("unknown, %s", qPrintable(fill)) << QString("No Such Font Anywhere") << fill;
    }
  }
  void fontBoxFilledOnFirstUse() {
    QFETCH(QString, given);
    QFETCH(QString, fillBy);
    // The reference box fills itself at once. Everything the late box shows after filling is
    // compared with it.
    TFFontComboBox now;
    now.setEditable(true);
    now.SetFontName(given);
    if (now.currentIndex() < 0) now.setEditText(given);  // as the format bar shows a name no font has

    QWidget window;
    auto* page = new QLineEdit(&window);  // the focus stays where the window puts it, as on the page
    page->setFocus();
    auto* later = new TFFontComboBox(&window, true);
    later->move(0, 40);
    later->setEditable(true);
    later->SetFontName(given);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The event loop runs a little longer so that work queued by showing the window would be done
    // before the list is checked to be still empty.
    QTest::qWait(20);
    QCOMPARE(later->count(), 0);
    QCOMPARE(later->FontName(), given);
    if (fillBy == "popup") later->showPopup();
    else if (fillBy == "key") QTest::keyClick(later, Qt::Key_End);
    else {
      QFocusEvent in(QEvent::FocusIn);
      QApplication::sendEvent(later, &in);
    }
    QVERIFY(later->Filled());
    later->hidePopup();
    QCOMPARE(later->count(), now.count());
    for (int i = 0; i < now.count(); ++i) QCOMPARE(later->itemText(i), now.itemText(i));
    QCOMPARE(later->currentIndex(), now.currentIndex());
    QCOMPARE(later->FontName(), now.FontName());
    // For the unknown name both indexes are -1, so this also covers asking about no entry at all.
    QCOMPARE(later->IsTrueTypeFont(later->currentIndex()), now.IsTrueTypeFont(now.currentIndex()));
  }

  void colourBox() {
    TFColorComboBox box;
    QCOMPARE(box.count(), 17);
    QCOMPARE(box.itemText(9), QString("Red"));
    QSignalSpy changed(&box, &TFColorComboBox::Changed);
    // The closed box shows the chosen colour's swatch beside its name; the last entry's, any colour.
    box.resize(box.sizeHint());
    // Draws the box into an image and looks for one pixel of exactly this colour.
    auto shows = [&box](const QColor& colour) {
      const QImage shot = box.grab().toImage();
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixelColor(x, y) == colour) return true;
      return false;
    };
    // Colour values hold red in the lowest byte, so 0x0000FF is red and 0x123456 below is red
    // 0x56, green 0x34, blue 0x12.
    box.SetColorValue(0x0000FF);
    QCOMPARE(box.currentIndex(), 9);
    QVERIFY(shows(QColor(255, 0, 0)));
    box.SetColorValue(0x123456);
    // A colour with no entry of its own selects the last entry, 16, which then carries that
    // colour.
    QCOMPARE(box.currentIndex(), 16);
    QCOMPARE(box.EntryColor(16), 0x123456u);
    QVERIFY(shows(QColor(0x56, 0x34, 0x12)));
    QVERIFY(!shows(QColor(255, 0, 0)));
    QCOMPARE(changed.count(), 2);
    // Setting the value already held fires no second Changed.
    box.SetColorValue(0x123456);
    QCOMPARE(changed.count(), 2);
    // "Custom" asks for a colour: Cancel changes nothing, a picked colour is taken.
    ScriptedPrompts prompts;
    QSignalSpy custom(&box, &TFColorComboBox::CustomColor);
    box.SetColorValue(0x0000FF);
    // The answer is queued before the entry is activated, because the box asks while it handles
    // that signal.
    prompts.QueueColor(false, 0);
    box.setCurrentIndex(16);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it itself.
    Q_EMIT box.activated(16);
    QCOMPARE(custom.count(), 1);
    QCOMPARE(box.ColorValue(), 0x0000FFu);
    QCOMPARE(box.currentIndex(), 9);
    // The third change is the return to red above; the cancelled dialog added none and put the
    // selection back on entry 9.
    QCOMPARE(changed.count(), 3);
    prompts.QueueColor(true, 0x00AA00);
    box.setCurrentIndex(16);
    Q_EMIT box.activated(16);
    QCOMPARE(box.ColorValue(), 0x00AA00u);
    QCOMPARE(box.EntryColor(16), 0x00AA00u);
    QCOMPARE(changed.count(), 4);
    QCOMPARE(prompts.Records().size(), size_t(2));
  }

  void listDialogs() {
    TFlist list;
    QCOMPARE(list.windowTitle(), QString("Choose:"));
    list.ListBox()->addItems({"one", "two"});
    list.ListBox()->setCurrentRow(1);
    list.BOk()->click();
    QCOMPARE(list.result(), 1);
    list.BAnnulla()->click();
    // The cancelling button ends with 2, not with QDialog's usual Rejected, which is 0.
    QCOMPARE(list.result(), 2);

    TFlistErr errors;
    QCOMPARE(errors.windowTitle(), QString("Errors"));
    // The dialog is never shown, so isVisible would be false for every child. isHidden is true
    // only for a button hidden on purpose.
    QVERIFY(errors.BAnnulla()->isHidden());
    // The byte E9 alone is not valid UTF-8. The list must read it as a single-byte Western
    // character and show an accented e.
    errors.SetErrors({"caf\xE9 lost", "second"});
    QCOMPARE(errors.ListaErr()->count(), 2);
    QCOMPARE(errors.ListaErr()->item(0)->text(), QString::fromUtf8("café lost"));
  }
};

// Widgets need a QApplication, which this main creates before it runs the slots.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
