// The tree of contents widget: what it shows, editing node texts, deleting, and moving nodes by drops.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>
#include <cstring>

#include "document/KdxTestSupport.h"
#include "platform/UserPrompts.h"
#include "views/lists/TKDXListView.h"
#include "views/lists/TKDXorderedTreeView.h"

using namespace vellum;
using namespace kdxtest;

namespace {
TKDXoggetto* Named(TKDXset& doc, int kind, const std::string& name) {
  TKDXoggetto* o = AddObject(doc, kind);
  o->SetName(name);
  return o;
}

// Sends a drag entering and moving over item and, when the tree accepts it, the drop of data there;
// true when accepted.
bool DropOn(TKDXorderedTreeView& tree, const QMimeData& data, QTreeWidgetItem* item) {
  const QPoint at = tree.visualItemRect(item).center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &drop);
  // Accepted drops answer "copy", so the source never removes what was dragged.
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

QMimeData* DragOf(TKDXorderedTreeView& tree, TKDXtreeNode* node) {
  return tree.model()->mimeData({tree.indexFromItem(tree.NodeItem(node))});
}
}  // namespace

class TstOrderedTreeView : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void showsTheTree() {
    TKDXset doc;
    TKDXoggetto* a = Named(doc, testoHtml, "Alpha");
    Named(doc, testoHtml, "Beta");
    TKDXorderedTreeView view;
    view.SetLinkedKDXset(&doc);
    view.Reload();
    QCOMPARE(view.topLevelItemCount(), 1);
    QTreeWidgetItem* docItem = view.topLevelItem(0);
    QCOMPARE(docItem->childCount(), 2);
    QVERIFY(docItem->isExpanded());
    QTreeWidgetItem* alpha = docItem->child(0);
    QCOMPARE(alpha->text(0), QString("Alpha"));
    QVERIFY(docItem->flags() & Qt::ItemIsEditable);   // the document node always
    QVERIFY(!(alpha->flags() & Qt::ItemIsEditable));  // page nodes never
    QVERIFY(alpha->flags() & Qt::ItemNeverHasChildren);
    QCOMPARE(view.SelectNumber(a->Number()), a);
    QCOMPARE(view.currentItem(), alpha);
    // Without Editable nothing is deleted.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(docItem->childCount(), 2);
  }

  // A new chapter opens its text for editing; Delete removes the selected node of a pages tree
  // without asking.
  void chaptersAndDelete() {
    TKDXset doc;
    TKDXoggetto* a = Named(doc, testoHtml, "Alpha");
    TKDXorderedTreeView view;
    view.SetLinkedKDXset(&doc);
    view.SetEditable(true);
    view.Reload();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    int renamed = 0, deleted = 0;
    view.OnRenameItem = [&](TKDXorderedTreeView&) { ++renamed; };
    view.OnAfterDel = [&](TKDXorderedTreeView&) { ++deleted; };
    view.SelectNumber(a->Number());
    TKDXtreeNode* chapter = view.AddChapter("New chapter", false);
    QVERIFY(chapter);
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(view.currentIndex()));
    QVERIFY(editor);  // the new chapter's text is open for editing
    QCOMPARE(editor->text(), QString("New chapter"));
    editor->setText("Getting started");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate hands the text over in a queued call
    QCOMPARE(chapter->text, std::string("Getting started"));
    QCOMPARE(renamed, 1);
    QCOMPARE(view.Tree.SelectedChapterName(), std::string("Getting started"));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(deleted, 1);
    QCOMPARE(view.topLevelItem(0)->childCount(), 1);
    QCOMPARE(view.Tree.WriteNodes(), "a0,-2,\r\na1," + std::to_string(a->Number()) + ",x\r\n");
  }

  // A custom-object tree asks before deleting; its object nodes rename their objects.
  void customObjects() {
    TKDXset doc;
    TKDXoggetto* proto = Named(doc, custom, "Card");
    TKDXorderedTreeView view;
    view.SetObjects(custom);
    view.SetLinkedKDXset(&doc);
    view.SetEditable(true);
    view.Reload();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTreeWidgetItem* card = view.topLevelItem(0)->child(0);
    QVERIFY(card->flags() & Qt::ItemIsEditable);
    view.setCurrentItem(card);
    view.editItem(card, 0);
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(view.currentIndex()));
    QVERIFY(editor);
    editor->setText("Index card");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate hands the text over in a queued call
    QCOMPARE(proto->GetName(), std::string("Index card"));
    bool allow = false;
    int asked = 0;
    view.OnDel = [&](TKDXorderedTreeView&, TKDXtreeNode& node, bool& a) {
      ++asked;
      QCOMPARE(node.number, proto->Number());
      a = allow;
    };
    QVERIFY(!view.DeleteNode(view.ItemNode(card)));
    QCOMPARE(view.topLevelItem(0)->childCount(), 1);
    allow = true;
    QVERIFY(view.DeleteNode(view.ItemNode(view.topLevelItem(0)->child(0))));
    QCOMPARE(view.topLevelItem(0)->childCount(), 0);
    QCOMPARE(asked, 2);
  }

  // Own nodes move where they are dropped; nodes from an object list go to OnDragDrop.
  void drops() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* a = Named(doc, testoHtml, "A");
    TKDXoggetto* b = Named(doc, testoHtml, "B");
    doc.PageTreeObject()->SetFirstStreamText("a0,-2,doc\r\na1,-3,Ch\r\na2," + std::to_string(a->Number()) +
                                             ",x\r\na1," + std::to_string(b->Number()) + ",x\r\na1,-1,plain\r\n");
    TKDXorderedTreeView view;
    view.resize(300, 300);
    view.SetLinkedKDXset(&doc);
    view.Reload();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TKDXtreeNode* docNode = view.Tree.Roots()[0].get();
    TKDXtreeNode* ch = docNode->children[0].get();
    TKDXtreeNode* nodeA = ch->children[0].get();
    TKDXtreeNode* nodeB = docNode->children[1].get();
    TKDXtreeNode* plain = docNode->children[2].get();
    std::unique_ptr<QMimeData> dragB(DragOf(view, nodeB));
    QVERIFY(!DropOn(view, *dragB, view.NodeItem(ch)));  // not editable
    view.SetEditable(true);
    view.Refill();
    QVERIFY(!DropOn(view, *dragB, view.NodeItem(plain)));  // no data
    std::unique_ptr<QMimeData> dragCh(DragOf(view, ch));
    QVERIFY(!DropOn(view, *dragCh, view.NodeItem(nodeA)));  // into its own subtree
    QVERIFY(DropOn(view, *dragB, view.NodeItem(ch)));
    QCOMPARE(ch->children[0].get(), nodeB);
    QCOMPARE(view.NodeItem(ch)->child(0)->text(0), QString("B"));
    QCOMPARE(view.Tree.Selected, nodeB);
    std::unique_ptr<QMimeData> dragA(DragOf(view, nodeA));
    QVERIFY(DropOn(view, *dragA, view.NodeItem(ch)));  // onto its own chapter: first child
    QCOMPARE(ch->children[0].get(), nodeA);

    TKDXListView list;
    list.LinkedKDXset = &doc;
    list.Reload();
    std::unique_ptr<QMimeData> fromList(list.model()->mimeData({list.model()->index(0, 0)}));
    std::vector<ObjectNumber> dropped;
    TKDXtreeNode* droppedOn = nullptr;
    view.OnDragDrop = [&](TKDXorderedTreeView&, QDropEvent& event, TKDXtreeNode* target) {
      dropped = TKDXListView::DraggedNumbers(event.mimeData());
      droppedOn = target;
    };
    QVERIFY(DropOn(view, *fromList, view.NodeItem(docNode)));
    QCOMPARE(droppedOn, docNode);
    QCOMPARE(dropped.size(), size_t(1));
    QCOMPARE(docNode->children.size(), size_t(2));  // the owner decides what a list drop adds
    QMimeData text;
    text.setText("outside");
    QVERIFY(!DropOn(view, text, view.NodeItem(docNode)));
  }

  // The list and the tree side by side, as the main window places them.
  void screenshot() {
    TKDXset doc;
    std::vector<TKDXoggetto*> pages;
    for (const char* n : {"Welcome", "Installing", "First steps", "Menus", "Keyboard", "Index"}) {
      pages.push_back(Named(doc, testoHtml, n));
      pages.back()->SetFirstStreamText(std::string(std::strlen(n) * 37, 'x'));
    }
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* tree = new TKDXorderedTreeView;
    auto* list = new TKDXListView;
    layout->addWidget(tree, 2);
    layout->addWidget(list, 3);
    tree->SetLinkedKDXset(&doc);
    tree->SetEditable(true);
    tree->Reload();
    TKDXtreeNode* docNode = tree->Tree.Roots()[0].get();
    auto nodeOf = [&](TKDXoggetto* p) {
      for (auto& c : docNode->children)
        if (c->number == p->Number()) return c.get();
      return static_cast<TKDXtreeNode*>(nullptr);
    };
    tree->Tree.RenameNode(*docNode, "handbook.kdx");
    tree->SelectNumber(pages[0]->Number());
    TKDXtreeNode* chapter = tree->Tree.AddChapter("Getting started", false);
    QVERIFY(tree->Tree.MoveNode(chapter, nodeOf(pages[3])));
    for (TKDXoggetto* p : {pages[2], pages[1]}) QVERIFY(tree->Tree.MoveNode(nodeOf(p), chapter));
    tree->Refill();
    tree->SelectNumber(pages[2]->Number());
    list->LinkedKDXset = &doc;
    list->Reload();
    list->SelectNumber(pages[3]->Number());
    window.resize(760, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tree->NodeItem(chapter)->childCount(), 2);
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(window.grab().save(qEnvironmentVariable("VELLUM_SHOT")));
  }
};

QTEST_MAIN(TstOrderedTreeView)
#include "tst_orderedtreeview.moc"
