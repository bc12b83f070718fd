// Object views: the class each kind gets, views made and placed at their characters, the drag threshold,
// focus, double clicks, pop-up menus, keys, binding without a frame set, and the view's undo step.
#include <QMenu>
#include <QMouseEvent>
#include <QtTest>

#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "views/ObjectViewScene.h"
#include "views/objects/TimBackup.h"

using namespace vellum;
using namespace viewtest;

namespace {

// A page with an anchor icon and an edit box in one line of text.
struct FieldPage {
  TKDXoggetto* anchor = nullptr;
  TKDXoggetto* field = nullptr;
  std::unique_ptr<Scene> scene;
  FieldPage() {
    scene = std::make_unique<Scene>([this](TKDXset& doc) {
      anchor = kdxtest::AddObject(doc, shortObj);
      anchor->Record().SetU8(4, 14);
      anchor->Record().SetI32(5, 3);
      field = kdxtest::AddObject(doc, inputStat);
      field->Record().SetU8(4, 1);
      field->SetName("who");
      return "<Z S0 >Look " + Marker(anchor) + " and " + Marker(field) + " end";
    });
  }
  TMyyVisual* FieldView() { return scene->ViewOf(FieldModel()); }
  TMyyVisual* AnchorView() {
    for (auto* v : scene->Box().findChildren<TMyyVisual*>(Qt::FindDirectChildrenOnly))
      if (v->Model() && v->Model()->Kind() == shortObj) return v;
    return nullptr;
  }
  TKDXoggetto* FieldModel() {
    for (auto* v : scene->Box().findChildren<TMyyVisual*>(Qt::FindDirectChildrenOnly))
      if (v->Model() && v->Model()->Kind() == inputStat) return v->Model();
    return nullptr;
  }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

// A view that counts what the base calls on it.
struct CountingView : TMyyVisual {
  using TMyyVisual::TMyyVisual;
  int clicks = 0, rebuilds = 0;
  void ClickAction() override { ++clicks; }
  void ObjectChanged() override { ++rebuilds; }
};
CountingView* gLastCounting = nullptr;
TMyyVisual* MakeCounting(TKDXbox& box) { return gLastCounting = new CountingView(&box); }

std::string RecordBytes(const TKDXoggetto& o) {
  return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes);
}

}  // namespace

class TstObjectViews : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void dragStartsOnlyWhenBothDirectionsMove_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("starts");
    QTest::newRow("straight down") << 0 << 6 << false;
    QTest::newRow("down, a little aside") << 2 << 6 << true;
    QTest::newRow("down, one aside") << 1 << 9 << false;
    QTest::newRow("across, a little up") << -7 << -2 << true;
    QTest::newRow("across only") << 30 << 0 << false;
    QTest::newRow("four each way") << 4 << 4 << false;
  }
  void dragStartsOnlyWhenBothDirectionsMove() {
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, starts);
    QCOMPARE(DragThresholdReached(dx, dy), starts);
  }

  void eachKindGetsItsViewClass_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("viewClass");
    QTest::newRow("table") << int(tabellaHtml) << 2 << "TMyyTable";
    QTest::newRow("anchor icon") << int(shortObj) << 14 << "TMyyBelPanel";
    QTest::newRow("parameter icon") << int(shortObj) << 27 << "TMyyBelPanel";
    QTest::newRow("small object 16") << int(shortObj) << 16 << "";
    QTest::newRow("name/value block") << int(dbloc) << 7 << "TMyyMultimedia";
    QTest::newRow("placed picture") << int(immagineNew) << 1 << "TMyyImage";
    QTest::newRow("password box") << int(inputStat) << 2 << "TMyyEdit";
    QTest::newRow("text area") << int(inputStat) << 4 << "TMyyMemo";
    QTest::newRow("hidden field") << int(inputStat) << 5 << "TMyyBelPanel";
    QTest::newRow("radio") << int(inputStat) << 6 << "TMyyRadioButton";
    QTest::newRow("check box") << int(inputStat) << 7 << "TMyyCheckBox";
    QTest::newRow("combo") << int(inputStat) << 9 << "TMyyComboBox";
    QTest::newRow("floating frame") << int(inputStat) << 18 << "TMyyFloating";
    QTest::newRow("server edit box") << int(inputDin) << 1 << "";
    QTest::newRow("server list") << int(inputDin) << 6 << "TMyyListBox";
    QTest::newRow("server html") << int(inputDin) << 12 << "TMyyBelPanel";
    QTest::newRow("button") << int(bottoneCGI) << 3 << "TMyyButton";
    QTest::newRow("form start") << int(inizioForm) << 1 << "TMyyInizioForm";
    QTest::newRow("media") << int(multiMedia) << 5 << "TMyyMultimedia";
    QTest::newRow("link") << int(internetLink) << 4 << "";
  }
  void eachKindGetsItsViewClass() {
    QFETCH(int, kind);
    QFETCH(int, sub);
    QFETCH(QString, viewClass);
    QCOMPARE(QString::fromLatin1(ViewClassName(ViewClassOf(kind, sub))), viewClass);
    QCOMPARE(ObjectViewMakerOf(ViewClassOf(kind, sub)) != nullptr, !viewClass.isEmpty());
  }

  // The views stand where the layout put their characters, bound to their objects and registered under
  // the index the text names them by.
  void viewsStandAtTheirCharacters() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    TKDXbox& box = p.scene->Box();
    const auto placements = box.Paragraph(0)->InlinePlacements();
    QCOMPARE(int(placements.size()), 2);
    for (const InlinePlacement& place : placements) {
      InlineObjectView* record = box.Objects().View(place.reference);
      QVERIFY(record);
      auto* view = qobject_cast<TMyyVisual*>(record->Control());
      QVERIFY(view);
      QVERIFY(view->isVisible());
      QCOMPARE(view->pos(), QPoint(place.x, place.y));
      QCOMPARE(view->RegistryIndex, place.reference);
      QCOMPARE(ModelOfRegisteredView(p.scene->view->Site().Registry(), place.reference), view->Model());
      QCOMPARE(UndoIndex(record), place.reference);
      QCOMPARE(OwnerPageText(view), p.scene->view->EditCopy());
    }
    // The line leaves the view's room, fields two pixels more for their frame.
    TMyyVisual* field = p.FieldView();
    QVERIFY(field);
    const InlineSize s = ViewSize(box.Objects().View(field->RegistryIndex), false);
    QCOMPARE(s.width, field->width());
    QCOMPARE(s.height, field->height() + 2);
    QCOMPARE(p.AnchorView()->Model()->GetDescription(), std::string("Anchor: a3"));
  }

  // A press and a move straight down does not drag the object; with two pixels aside it does, and the
  // object's character is then the box's selection.
  void pressAndMoveDragsTheObjectThroughTheText() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    QApplication::setActiveWindow(&p.scene->frame);
    TMyyVisual* v = p.FieldView();
    TKDXbox& box = p.scene->Box();
    Mouse(v, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(v->Pressed());
    QCOMPARE(v->LastMouse, QPoint(20, 20));
    QCOMPARE(box.LastMousePoint, v->mapToGlobal(QPoint(20, 20)));
    Mouse(v, QEvent::MouseMove, QPoint(20, 26), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!box.TextDragging());
    Mouse(v, QEvent::MouseMove, QPoint(22, 26), Qt::NoButton, Qt::LeftButton);
    QVERIFY(box.TextDragging());
    QVERIFY(!v->Pressed());
    const ParaChar at = box.FindInlineObject(v, v->Model());
    QVERIFY(at.paragraph >= 0);
    QCOMPARE(box.GetSelStart().character, at.character);
    QCOMPARE(box.GetSelEnd().character, at.character + 1);
    box.EndTextDrag(false);
  }

  // A press that gives the view the focus ignores moves until the focus has arrived.
  void movesWaitForTheFocus() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);  // the page's window is not active: focus comes later
    TMyyVisual* v = p.FieldView();
    Mouse(v, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(v->FocusTakenByMouse());
    Mouse(v, QEvent::MouseMove, QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!p.scene->Box().TextDragging());
    QApplication::setActiveWindow(&p.scene->frame);
    QTRY_VERIFY(!v->FocusTakenByMouse());
    Mouse(v, QEvent::MouseMove, QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    QVERIFY(p.scene->Box().TextDragging());
  }

  // In reading mode a click runs the view's click action; the release after a double click does not.
  void doubleClickNeverEndsInAClickAction() {
    ScriptedPrompts prompts;
    RegisterObjectViewMaker(ObjectViewClass::BelPanel, &MakeCounting);
    FieldPage p;
    RegisterObjectViewMaker(ObjectViewClass::BelPanel, nullptr);
    auto* v = dynamic_cast<CountingView*>(p.AnchorView());
    QVERIFY(v);
    QCOMPARE(v->rebuilds, 1);  // bound once
    v->SetObject(v->Model());
    QCOMPARE(v->rebuilds, 1);  // the same object again rebuilds nothing
    p.scene->Box().SetReadOnly(true);
    QVERIFY(v->IsReadOnly());
    Mouse(v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(v->clicks, 1);
    Mouse(v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    Mouse(v, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(v->DoubleClickSeen());
    Mouse(v, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(v->clicks, 2);  // the first click of the pair only
    QVERIFY(!v->DoubleClickSeen());
  }

  // A right click on an inactive view while editing shows the frame set's menu of inactive objects and
  // leaves the active control alone; on an active view its own menu shows and it becomes active.
  void rightClickMenus() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    TMyyVisual* v = p.FieldView();
    v->SetInactive(true);
    Mouse(v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    Mouse(v, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton, Qt::NoButton);
    QVERIFY(p.scene->frame.inactiveMenu.isVisible());
    QCOMPARE(p.scene->frame.inactiveMenu.property("popupComponent").value<QObject*>(), v);
    QVERIFY(!p.scene->frame.activeControls.empty() ? p.scene->frame.activeControls.back() != v : true);
    p.scene->frame.inactiveMenu.hide();

    v->SetInactive(false);
    QMenu own;
    own.addAction("Properties");
    v->PopupMenu = &own;
    Mouse(v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    Mouse(v, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton, Qt::NoButton);
    QVERIFY(own.isVisible());
    QVERIFY(!p.scene->frame.inactiveMenu.isVisible());
    QCOMPARE(p.scene->frame.activeControls.back(), v);
    own.hide();
  }

  // Delete on a focused view deletes its object through the box; Shift+Delete does not select it first.
  void deleteOnAViewDeletesItsObject() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    TMyyVisual* v = p.FieldView();
    TKDXbox& box = p.scene->Box();
    const std::string before = box.Paragraph(0)->Text();
    QTest::keyClick(v, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(box.Paragraph(0)->Text(), before);
    QTest::keyClick(v, Qt::Key_Delete);
    QCOMPARE(int(box.Paragraph(0)->Text().size()), int(before.size()) - 1);
    QCOMPARE(int(box.Paragraph(0)->InlinePlacements().size()), 1);
  }

  // Binding a view that has no frame set above it tells the user and binds nothing.
  void bindingWithoutAFrameSet() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* o = kdxtest::AddObject(doc, shortObj);
    QWidget loose;
    TMyyVisual v(&loose);
    QCOMPARE(v.size(), QSize(105, 105));
    v.SetObject(o);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Parent frame set?"});
    QVERIFY(!v.Model());
    prompts.Clear();
  }

  // The view's undo step puts its object's record and streams back byte for byte and answers the view.
  void undoStepRestoresTheObject() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    TMyyVisual* v = p.FieldView();
    TKDXoggetto* model = v->Model();
    model->SetSecondStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>{0, 0, 0, 0, 'a', 'b'}));
    const std::string record = RecordBytes(*model);
    const std::string first = model->FirstMemoryStream() ? model->FirstMemoryStream()->AsString() : "none";
    v->UndoLabel = "Modify edit box";
    QVERIFY(v->CreateUndoEntry());
    QCOMPARE(p.scene->doc.UndoHistory().UndoSteps().back().caption, std::string("Modify edit box"));
    model->SetName("changed");
    model->Record().SetU8(180, 1);
    model->SetSecondStream(nullptr);
    model->SetFirstStreamText("items");
    QObject* answer = p.scene->doc.UndoHistory().Undo();
    QCOMPARE(answer, static_cast<QObject*>(v));
    QCOMPARE(RecordBytes(*model), record);
    QVERIFY(model->SecondStream());
    QCOMPARE(model->SecondStream()->AsString(), std::string("\0\0\0\0ab", 6));
    QCOMPARE(model->FirstMemoryStream() ? model->FirstMemoryStream()->AsString() : "none", first);
    QVERIFY(v->PlacementPending());
    QCOMPARE(v->x(), kUnplacedLeft);
    p.scene->Settle();
    QVERIFY(!v->PlacementPending());
    QVERIFY(v->x() >= 0);
  }

  // The reading program records no steps of its views and a step made there restores nothing.
  void readingProgramRecordsNoSteps() {
    ScriptedPrompts prompts;
    FieldPage p;
    TMyyVisual* v = p.FieldView();
    const size_t steps = p.scene->doc.UndoHistory().UndoSteps().size();
    SetProgramProfile(ProgramProfile::Reading);
    TKDXbackup* entry = v->CreateUndoEntry();
    TimBackup direct(v, 0, "Modify edit box");
    v->Model()->SetName("changed");
    QObject* answer = direct.Restore();
    SetProgramProfile(ProgramProfile::Authoring);
    QVERIFY(!entry);
    QCOMPARE(p.scene->doc.UndoHistory().UndoSteps().size(), steps);
    QCOMPARE(answer, static_cast<QObject*>(nullptr));
    QCOMPARE(v->Model()->GetName(), std::string("changed"));
  }

  // Copying a view selects its object's character and puts the box's selection on the clipboard.
  void copyingAViewCopiesItsCharacter() {
    ScriptedPrompts prompts;
    FieldPage p;
    p.scene->Settle();
    OvClipboard().Clear();
    TMyyVisual* v = p.FieldView();
    v->CopyToClipboard();
    TKDXbox& box = p.scene->Box();
    const ParaChar at = box.FindInlineObject(v, v->Model());
    QCOMPARE(box.GetSelStart().character, at.character);
    QCOMPARE(box.GetSelEnd().character, at.character + 1);
    QVERIFY(OvClipboard().HasFormat(kClipObjectsFormat));
  }

  // Every icon name gives a picture of its own; other names none.
  void sharedIcons() {
    QCOMPARE(int(SharedIconNames().size()), 28);
    for (const std::string& n : SharedIconNames()) QVERIFY(!SharedIcon(n).isNull());
    QVERIFY(SharedIcon("nothing").isNull());
    QVERIFY(&SharedIcon("dbdb") == &SharedIcon("dbdb"));
  }
};

QTEST_MAIN(TstObjectViews)
#include "tst_objectviews.moc"
