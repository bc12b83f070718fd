// The tree of contents: the default tree, its stored text lines, damaged lines and editing its shape.
#include <QtTest>

#include "document/KdxTestSupport.h"
#include "document/TKDXorderedTree.h"
#include "document/storage/DocumentHeader.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;

namespace {
TKDXoggetto* NamedPage(TKDXset& doc, const std::string& name) {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetName(name);
  return p;
}
}  // namespace

class TstOrderedTree : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The default tree is the document node with the live pages in index order. A tree being edited
  // stores it (making its holder is no change of the user's: the modified flag stays as it was); a tree
  // only shown makes no holder and stores nothing, so the e-book stays as it was read and pages added
  // later still join the default order.
  void defaultTree_data() {
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("holder");  // an empty holder is there already (the page order dialog leaves one)
    QTest::newRow("editing, unchanged e-book") << true << false << false;
    QTest::newRow("editing, changed e-book") << true << true << false;
    QTest::newRow("editing, empty holder") << true << false << true;
    QTest::newRow("shown, unchanged e-book") << false << false << false;
    QTest::newRow("shown, changed e-book") << false << true << false;
    QTest::newRow("shown, empty holder") << false << false << true;
  }
  void defaultTree() {
    QFETCH(bool, editable);
    QFETCH(bool, modified);
    QFETCH(bool, holder);
    TKDXset doc;
    TKDXoggetto* a = NamedPage(doc, "A");
    TKDXoggetto* gone = NamedPage(doc, "gone");
    TKDXoggetto* b = NamedPage(doc, "B");
    gone->ResetToDefaults();
    if (holder) doc.PageTreeObject();
    doc.Modified = modified;
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Editable = editable;
    tree.Reload();
    const std::string expected = "a0,-2,\r\na1," + std::to_string(a->Number()) + ",x\r\na1," +
                                 std::to_string(b->Number()) + ",x\r\n";
    QCOMPARE(tree.WriteNodes(), expected);
    std::vector<TKDXoggetto*> order;
    tree.GetObjectsInOrder(order);
    QCOMPARE(order, (std::vector<TKDXoggetto*>{a, b}));
    QCOMPARE(doc.Header().PageTree() != 0, editable || holder);
    QCOMPARE(doc.ObjectCount(shortObj), editable || holder ? 1 : 0);
    if (editable) QCOMPARE(Content(*doc.PageTreeObject()), expected);
    else if (holder) QVERIFY(!doc.PageTreeObject()->HasFirstStream());
    QCOMPARE(doc.Modified, modified);
  }

  // Levels, chapters, a deleted page and a number of another kind survive a read and a write.
  void roundTrip() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* p0 = NamedPage(doc, "Intro");
    TKDXoggetto* p1 = NamedPage(doc, "Deleted");
    TKDXoggetto* p2 = NamedPage(doc, "Last");
    p1->ResetToDefaults();
    const std::string stored = "a0,-2,book.kdx\r\n"
                               "a1,-3,Part one\r\n"
                               "a2," + std::to_string(p2->Number()) + ",x\r\n"
                               "a2," + std::to_string(p1->Number()) + ",x\r\n"
                               "a1,16777216,x\r\n"
                               "a1," + std::to_string(p0->Number()) + ",x\r\n";
    doc.PageTreeObject()->SetFirstStreamText(stored);
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Reload();
    const auto& docNode = *tree.Roots().at(0);
    QCOMPARE(docNode.children.size(), size_t(3));
    const auto& chapter = *docNode.children[0];
    QCOMPARE(chapter.children[0]->text, std::string("Last"));
    QCOMPARE(int(chapter.children[1]->data), int(TKDXtreeNode::None));  // the deleted page
    QCOMPARE(chapter.children[1]->text, std::string("x"));
    QCOMPARE(int(docNode.children[1]->data), int(TKDXtreeNode::None));  // a link number
    QCOMPARE(docNode.children[1]->text, std::string("x"));
    const std::string written = "a0,-2,book.kdx\r\n"
                                "a1,-3,Part one\r\n"
                                "a2," + std::to_string(p2->Number()) + ",x\r\n"
                                "a2,-1,x\r\n"
                                "a1,-1,x\r\n"
                                "a1," + std::to_string(p0->Number()) + ",x\r\n";
    QCOMPARE(tree.WriteNodes(), written);
    std::vector<std::pair<std::string, TKDXoggetto*>> outline;
    tree.GetOutline(outline);
    const std::vector<std::pair<std::string, TKDXoggetto*>> expected = {
        {"1.Part one", nullptr}, {"2.Last", p2}, {"1.Intro", p0}};
    QCOMPARE(outline, expected);
  }

  // Every damaged line is named in one message.
  void damagedLines() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.ReadNodes("a0,-2,doc\r\nzz\r\na3,-3,deep\r\na1,-3,c\r\nb\r\n");
    QCOMPARE(prompts.Texts(),
             std::vector<std::string>{"error decoding nodes (lines 2, 5)\rerror loading nodes (line 3)"});
    // A line not starting with "a" repeats the previous line's values.
    QCOMPARE(tree.WriteNodes(), std::string("a0,-2,doc\r\na0,-2,doc\r\na1,-3,c\r\na1,-3,c\r\n"));
  }

  // A stored tree far deeper than any author makes (a crafted file) neither exhausts the stack nor takes
  // long: levels below the deepest allowed are damaged lines, named in a short message, and what was
  // read writes back, lists and goes away whole.
  void deepStoredTree() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    const int depth = 60000;
    std::string text;
    for (int l = 0; l < depth; ++l) text += "a" + std::to_string(l) + ",-3,c\r\n";
    tree.ReadNodes(text);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    const std::string message = prompts.Texts()[0];
    QVERIFY2(message.rfind("error loading nodes (lines " + std::to_string(kMaxTreeLevel + 2) + ", ", 0) == 0,
             message.c_str());
    QVERIFY(message.size() < 1000);
    QVERIFY(message.find(", ...)") != std::string::npos);
    const TKDXtreeNode* deepest = tree.Roots().at(0).get();
    while (!deepest->children.empty()) deepest = deepest->children[0].get();
    QCOMPARE(deepest->Level(), kMaxTreeLevel);
    std::vector<std::pair<std::string, TKDXoggetto*>> outline;
    tree.GetOutline(outline);
    QCOMPARE(outline.size(), size_t(kMaxTreeLevel + 1));
    QCOMPARE(outline.back().first, std::to_string(kMaxTreeLevel) + ".c");
    const std::string written = tree.WriteNodes();
    QCOMPARE(written, text.substr(0, written.size()));

    // Nothing is added or moved below the deepest level.
    tree.Editable = true;
    tree.Selected = const_cast<TKDXtreeNode*>(deepest);
    QVERIFY(!tree.AddChapter("below", false));
    TKDXtreeNode* beside = tree.AddChapter("beside", true);
    QVERIFY(beside);
    QCOMPARE(beside->Level(), kMaxTreeLevel);
    tree.Selected = tree.Roots()[0].get();
    TKDXtreeNode* second = tree.AddChapter("second", false);
    QVERIFY(second);
    QVERIFY(!tree.CanMoveNode(second, beside));  // into it: one level too deep
    QVERIFY(tree.CanMoveNode(second, beside->parent));

    // A tree built deeper in memory also goes away without recursion.
    auto root = std::make_unique<TKDXtreeNode>();
    TKDXtreeNode* at = root.get();
    for (int l = 0; l < 200000; ++l) {
      at->children.push_back(std::make_unique<TKDXtreeNode>());
      at->children[0]->parent = at;
      at = at->children[0].get();
    }
    root.reset();
  }

  void editing() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* a = NamedPage(doc, "A");
    TKDXoggetto* b = NamedPage(doc, "B");
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Reload();
    TKDXtreeNode* docNode = tree.Roots()[0].get();
    QCOMPARE(tree.AddChapter("none selected", false), nullptr);
    QCOMPARE(tree.SelectNumber(b->Number()), b);
    TKDXtreeNode* chapter = tree.AddChapter("Ch", false);  // the object's parent takes it as last child
    QVERIFY(chapter && chapter->parent == docNode);
    QCOMPARE(docNode->children[2].get(), chapter);
    QCOMPARE(tree.SelectedChapterName(), std::string("Ch"));
    tree.AddObjectNode(a->Number(), false);  // last child of the selected chapter
    QCOMPARE(tree.SelectedObject(), a);
    QCOMPARE(chapter->children.size(), size_t(1));
    tree.Selected = chapter;
    tree.MoveUp();  // not editable: nothing moves
    QCOMPARE(docNode->children[2].get(), chapter);
    tree.Editable = true;
    tree.MoveUp();
    QCOMPARE(docNode->children[1].get(), chapter);
    TKDXtreeNode* top = tree.AddChapter("Top", true);  // before the selected chapter
    QCOMPARE(docNode->children[1].get(), top);
    QCOMPARE(docNode->children[2].get(), chapter);
    tree.Selected = docNode->children[0].get();
    tree.MoveUp();  // first already
    QCOMPARE(tree.Selected, docNode->children[0].get());
    QVERIFY(!tree.DeleteNode(docNode));
    tree.Selected = chapter->children[0].get();
    QVERIFY(tree.DeleteNode(chapter));  // with its child, which was selected
    QCOMPARE(tree.Selected, nullptr);
    QVERIFY(tree.DeleteNode(top));
    const std::string expected = "a0,-2,\r\na1," + std::to_string(a->Number()) + ",x\r\na1," +
                                 std::to_string(b->Number()) + ",x\r\n";
    QCOMPARE(tree.WriteNodes(), expected);
    tree.ForgetStoredTree();
    QVERIFY(!doc.PageTreeObject()->HasFirstStream());
  }

  void canEdit() {
    TKDXset doc;
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    struct Case { int objects; bool editable; TKDXtreeNode::Data data; bool can; };
    const Case cases[] = {
        {testoHtml, false, TKDXtreeNode::Document, true}, {testoHtml, false, TKDXtreeNode::Chapter, false},
        {testoHtml, true, TKDXtreeNode::Chapter, true},   {testoHtml, true, TKDXtreeNode::Object, false},
        {custom, true, TKDXtreeNode::Object, true},       {custom, false, TKDXtreeNode::Object, false},
        {custom, true, TKDXtreeNode::None, false},
    };
    for (const Case& c : cases) {
      tree.Objects = c.objects;
      tree.Editable = c.editable;
      TKDXtreeNode node;
      node.data = c.data;
      QVERIFY2(tree.CanEdit(node) == c.can, qPrintable(QString("objects %1, editable %2, data %3")
                                                           .arg(c.objects).arg(c.editable).arg(int(c.data))));
    }
  }

  // Dropping a node: into chapters and the document node as first child, in front of object nodes;
  // never the document node, never into its own subtree, never onto a node without data.
  void moveNodes() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* a = NamedPage(doc, "A");
    TKDXoggetto* b = NamedPage(doc, "B");
    TKDXoggetto* c = NamedPage(doc, "C");
    auto line = [](int level, TKDXoggetto* o) { return "a" + std::to_string(level) + "," + std::to_string(o->Number()) + ",x\r\n"; };
    doc.PageTreeObject()->SetFirstStreamText("a0,-2,doc\r\na1,-3,Ch\r\n" + line(2, a) + line(1, b) + line(1, c) +
                                             "a1,-1,plain\r\n");
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Reload();
    TKDXtreeNode* docNode = tree.Roots()[0].get();
    TKDXtreeNode* ch = docNode->children[0].get();
    TKDXtreeNode* nodeA = ch->children[0].get();
    TKDXtreeNode* nodeB = docNode->children[1].get();
    TKDXtreeNode* nodeC = docNode->children[2].get();
    TKDXtreeNode* plain = docNode->children[3].get();
    QVERIFY(!tree.MoveNode(nodeC, ch));  // not editable
    tree.Editable = true;
    QVERIFY(!tree.MoveNode(docNode, ch));
    QVERIFY(!tree.MoveNode(ch, ch));
    QVERIFY(!tree.MoveNode(ch, nodeA));  // into its own subtree
    QVERIFY(!tree.MoveNode(nodeB, plain));
    QVERIFY(!tree.MoveNode(nodeB, nullptr));
    QVERIFY(tree.MoveNode(nodeC, ch));
    QCOMPARE(ch->children[0].get(), nodeC);
    QCOMPARE(nodeC->parent, ch);
    QVERIFY(tree.MoveNode(nodeA, nodeB));  // out of the chapter, in front of B
    QCOMPARE(nodeA->Level(), 1);
    QVERIFY(tree.MoveNode(nodeB, docNode));
    const std::string expected = "a0,-2,doc\r\n" + line(1, b) + "a1,-3,Ch\r\n" + line(2, c) + line(1, a) + "a1,-1,plain\r\n";
    QCOMPARE(tree.WriteNodes(), expected);
  }

  void renameNodes() {
    TKDXset doc;
    TKDXoggetto* a = NamedPage(doc, "A");
    TKDXorderedTree tree;
    tree.LinkedKDXset = &doc;
    tree.Reload();
    TKDXtreeNode* docNode = tree.Roots()[0].get();
    tree.RenameNode(*docNode->children[0], "First page");
    QCOMPARE(a->GetName(), std::string("First page"));
    QCOMPARE(docNode->children[0]->text, std::string("First page"));
    tree.RenameNode(*docNode, "Book");
    QCOMPARE(tree.WriteNodes().substr(0, 12), std::string("a0,-2,Book\r\n"));
  }
};

QTEST_GUILESS_MAIN(TstOrderedTree)
#include "tst_orderedtree.moc"
