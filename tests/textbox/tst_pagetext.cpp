// Page edit copies: local links and inline objects, the text box over the document, storing back with
// reuse of equal links, header and footer texts, the saved file, protected pages, and the undo history.
#include <QtTest>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "document/undo/TKDXbackup.h"

#include "document/KdxTestSupport.h"
#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "document/protection/ProtectedContent.h"
#include "platform/UserPrompts.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/TKDXbox.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using namespace kdxtest;

namespace {

const std::string kNul(1, '\0');

// A document with a link, a second link equal to it, a special link to the first, a placed picture
// whose first area leads to the first link, and a table of one row and two columns.
struct Doc {
  TKDXset doc;
  TKDXoggetto *link = nullptr, *twin = nullptr, *special = nullptr, *picture = nullptr, *table = nullptr;
  TKDXoggetto* page = nullptr;

  explicit Doc(const std::string& text = std::string()) {
    link = Add(internetLink, [](TKDXoggetto& o) { o.SetName("http://example.org/"); });
    twin = Add(internetLink, [](TKDXoggetto& o) { o.SetName("http://example.org/"); });
    special = Add(speclink, [&](TKDXoggetto& o) { o.Record().SetI32(13, link->Number()); });
    picture = Add(immagineNew, [&](TKDXoggetto& o) {
      o.SetName("Photo");
      o.Record().SetI16(15, 30);
      o.Record().SetI16(17, 20);
      o.Record().SetI32(73, link->Number());
    });
    table = Add(tabellaHtml, [](TKDXoggetto& o) {
      o.Record().SetU8(93, 1);
      o.Record().SetU8(94, 2);
    });
    page = Add(testoHtml, [&](TKDXoggetto& o) {
      o.Record().SetI32(231, -2);
      o.Record().SetI32(235, -2);
      if (!text.empty()) o.SetFirstStreamText(text);
    });
  }
  TKDXoggetto* Add(int kind, const std::function<void(TKDXoggetto&)>& set) {
    TKDXoggetto* o = NewObject(doc, kind);
    set(*o);
    o->Register(-1);
    return o;
  }
  TKDXoggetto* Page(int i = 0) const { return doc.GetObject(testoHtml, i); }
};

std::string Hex8(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// A stored page text whose markers name the fixture's objects.
std::string FixtureText(const Doc& d) {
  return "<Z S0 >Hello <$" + Hex8(uint32_t(d.twin->Number())) + ">link<%> and <$" + Hex8(uint32_t(d.special->Number())) +
         ">special<%> pic <$" + Hex8(uint32_t(d.picture->Number())) + "> end<Z S0 ><$" + Hex8(uint32_t(d.table->Number())) +
         "><Z S0 >cell one<T><Z S0 >cell <$" + Hex8(uint32_t(d.link->Number())) + ">two<%><T><Z S0 >last" + kNul;
}

// What an object is, whatever its slot: kind, record, streams.
std::string Fingerprint(const TKDXoggetto& o) {
  return std::to_string(o.Kind()) + ":" + std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes) +
         Content(o) + "|" + Second(o);
}

// The text with each marker replaced by what it names (page numbers and unknown numbers stay).
std::string Canon(const TKDXset& doc, const std::string& text) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find("<$"); at != std::string::npos && at + 10 <= text.size(); at = text.find("<$", at + 10)) {
    out += text.substr(from, at - from);
    const auto n = static_cast<ObjectNumber>(std::stoul(text.substr(at + 2, 8), nullptr, 16));
    const TKDXoggetto* o = KindOfNumber(n) ? doc.ObjectByNumber(n) : nullptr;
    out += o ? "<@" + std::to_string(std::hash<std::string>{}(Fingerprint(*o))) : text.substr(at, 10);
    from = at + 10;
  }
  return out + text.substr(from);
}

// The live objects of the kinds pages own or link to, as fingerprints.
std::multiset<std::string> LiveObjects(const TKDXset& doc) {
  std::multiset<std::string> out;
  for (int k : {internetLink, tabellaHtml, speclink, immagineNew})
    for (int i = 0; i < doc.ObjectCount(k); ++i)
      if (const TKDXoggetto* o = doc.GetObject(k, i); o && !o->IsDeleted()) out.insert(Fingerprint(*o));
  return out;
}

int LiveCount(const TKDXset& doc, int kind) {
  int n = 0;
  for (int i = 0; i < doc.ObjectCount(kind); ++i)
    if (const TKDXoggetto* o = doc.GetObject(kind, i); o && !o->IsDeleted()) ++n;
  return n;
}

std::string Text(const TKDXoggetto& o) { return o.FirstMemoryStream() ? o.FirstMemoryStream()->AsString() : std::string(); }

// Shows the page in a page view and stores it back into its slot.
struct Shown {
  BoxTextMeasurer measurer;
  PageViewSite site{&measurer};
  std::unique_ptr<TKDXtesto> copy;
  TKDXbox* box = nullptr;
  Shown(TKDXoggetto& page) : copy(MakeEditCopy(page, 0, nullptr, nullptr)) { box = dynamic_cast<TKDXbox*>(copy->CreateVisual(site)); }
  bool Store(int slot) { return StorePageText(copy, slot, true); }
};

std::string ListFile(const TKDXset& doc) { return PagePasswordListOf(doc); }

void WriteList(const std::string& path, const std::string& entries) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "[globalpasswords]\r\n" << entries;
}

}  // namespace

class TstPageText : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterTextBoxLayer(); }

  void editCopyMakesLocalAndInlineReferences() {
    Doc d;
    d.Page()->SetFirstStreamText(FixtureText(d));
    auto copy = MakeEditCopy(*d.Page(), 0, nullptr, nullptr);
    const std::string t = Text(*copy);
    // Links of kinds 1 and 10 become local references; the special link's target is the local copy of
    // the link the first area of the picture leads to as well, so that link is copied once for both.
    QCOMPARE(copy->LocalObjects().size(), size_t(3));
    const TKDXoggetto* twin = copy->ObjectByReference(kLocalReferenceBase + 0);
    const TKDXoggetto* special = copy->ObjectByReference(kLocalReferenceBase + 1);
    const TKDXoggetto* link = copy->ObjectByReference(kLocalReferenceBase + 2);
    QVERIFY(twin && special && link);
    QCOMPARE(int(special->Kind()), int(speclink));
    QCOMPARE(special->Record().I32(13), kLocalReferenceBase + 2);
    QVERIFY(!twin->Registered() && twin != d.twin);
    QVERIFY(t.find("<$6f000000>link") != std::string::npos);
    QVERIFY(t.find("<$6f000001>special") != std::string::npos);
    QVERIFY(t.find("cell <$6f000002>two") != std::string::npos);
    // Inline objects wait for their views under their place in the pending list.
    QCOMPARE(copy->PendingInlineCount(), size_t(2));
    QVERIFY(t.find("pic <$ff000000>") != std::string::npos);
    QVERIFY(t.find("<$ff000001><Z S0 >cell one") != std::string::npos);
    QCOMPARE(copy->PendingInline(0)->Record().I32(73), kLocalReferenceBase + 2);
    // The document's page is untouched.
    QCOMPARE(Text(*d.Page()), FixtureText(d));
    QCOMPARE(copy->ObjectByReference(kLocalReferenceBase + 3), static_cast<TKDXoggetto*>(nullptr));
    QCOMPARE(copy->ObjectByReference(d.link->Number()), d.link);  // kinds 0 to 7 by number
    QCOMPARE(copy->ObjectByReference(d.table->Number()), static_cast<TKDXoggetto*>(nullptr));
    QCOMPARE(copy->ObjectByReference(-1), static_cast<TKDXoggetto*>(nullptr));
  }

  void textEndsWithZero_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("copied");
    QTest::newRow("without end byte") << QByteArray("<Z S0 >abc") << QByteArray("<Z S0 >abc", 10).append('\0');
    QTest::newRow("with end byte") << QByteArray("<Z S0 >abc", 10).append('\0') << QByteArray("<Z S0 >abc", 10).append('\0');
    QTest::newRow("empty") << QByteArray() << QByteArray("<Z S0 >", 7).append('\0');
  }
  void textEndsWithZero() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, copied);
    Doc d;
    d.Page()->SetFirstStreamText(stored.toStdString());
    auto copy = MakeEditCopy(*d.Page(), 0, nullptr, nullptr);
    QCOMPARE(QByteArray::fromStdString(Text(*copy)), copied);
  }

  void storedBackGivesSamePageAndObjects() {
    ScriptedPrompts prompts;
    Doc d;
    d.Page()->SetFirstStreamText(FixtureText(d));
    const std::string before = Canon(d.doc, Text(*d.Page()));
    auto objectsBefore = LiveObjects(d.doc);
    // The link equal to the twin is reused, so the twin is no longer named and stays as it is.
    for (int round = 0; round < 3; ++round) {
      Shown s(*d.Page());
      QVERIFY(s.box);
      QVERIFY(s.Store(0));
      QVERIFY(!s.copy && d.Page()->Registered());
      const std::string after = Text(*d.Page());
      QVERIFY2(after.find("<$6f") == std::string::npos && after.find("<$ff") == std::string::npos, after.c_str());
      QCOMPARE(Canon(d.doc, after), before);
      QCOMPARE(LiveObjects(d.doc), objectsBefore);
      QCOMPARE(LiveCount(d.doc, internetLink), 2);
      QCOMPARE(d.Page()->Record().U8(195), uint8_t(2));
    }
    QVERIFY(prompts.Records().empty());
  }

  void equalLinkIsReused() {
    Doc d;
    // Both markers name the twin; the copy shares one local reference, and storing finds the first
    // equal link of the document.
    const std::string twin = Hex8(uint32_t(d.twin->Number()));
    d.Page()->SetFirstStreamText("<Z S0 >a <$" + twin + ">x<%> b <$" + twin + ">y<%>" + kNul);
    Shown s(*d.Page());
    QCOMPARE(s.copy->LocalObjects().size(), size_t(1));
    QVERIFY(s.Store(0));
    const std::string link = Hex8(uint32_t(d.link->Number()));
    QCOMPARE(Text(*d.Page()), "<Z S0 >a <$" + link + ">x<%> b <$" + link + ">y<%>" + kNul);
    QCOMPARE(LiveCount(d.doc, internetLink), 2);
  }

  void newLinkIsRegistered() {
    Doc d;
    // A special link whose target names nothing gets -1; a link no other equals is registered anew.
    d.special->Record().SetI32(13, MakeObjectNumber(internetLink, 77));
    auto* fresh = NewObject(d.doc, internetLink);
    fresh->SetName("http://other.example/");
    fresh->Register(-1);
    const std::string text = "<Z S0 ><$" + Hex8(uint32_t(fresh->Number())) + ">x<%><$" + Hex8(uint32_t(d.special->Number())) +
                             ">y<%>" + kNul;
    d.Page()->SetFirstStreamText(text);
    Shown s(*d.Page());
    QCOMPARE(s.copy->ObjectByReference(kLocalReferenceBase + 1)->Record().I32(13), -1);
    QVERIFY(s.Store(0));
    QCOMPARE(LiveCount(d.doc, internetLink), 3);
    const auto markers = PageTextMarkers(Text(*d.Page()));
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[0], fresh->Number());  // equal to itself: the same link
    const TKDXoggetto* special = d.doc.ObjectByNumber(markers[1]);
    QVERIFY(special && special->Kind() == speclink && special->Registered() && !special->IsDeleted());
    QCOMPARE(special->Record().I32(13), -1);
  }

  void storedObjectSurvivesOldPageReset() {
    Doc d;
    // The page also names a deleted special link; its slot is the first free one when the copy of the
    // live special link is stored, and replacing the old page must not reset what was stored there.
    auto* dead = d.Add(speclink, [](TKDXoggetto&) {});
    dead->SetStatus(0);
    d.Page()->SetFirstStreamText("<Z S0 ><$" + Hex8(uint32_t(dead->Number())) + ">dead<%> <$" +
                                 Hex8(uint32_t(d.special->Number())) + ">live<%>" + kNul);
    Shown s(*d.Page());
    QVERIFY(s.Store(0));
    // The box drops the dead link (no link of a deleted object is read).
    QCOMPARE(Text(*d.Page()).substr(0, 12), std::string("<Z S0 >dead "));
    const auto markers = PageTextMarkers(Text(*d.Page()));
    QCOMPARE(markers.size(), size_t(1));
    const TKDXoggetto* live = d.doc.ObjectByNumber(markers[0]);
    QVERIFY(live && live->Kind() == speclink && !live->IsDeleted());
    QCOMPARE(live->Record().I32(13), d.link->Number());
    QCOMPARE(LiveCount(d.doc, speclink), 1);
  }

  void nameValueBlockKeepsItsSpecialLinks() {
    Doc d;
    // The block's special link lives on in a new copy when the page's old block is reset on storing.
    auto* block = d.Add(dbloc, [&](TKDXoggetto& o) {
      o.SetName("values");
      o.Record().SetI32(51, d.special->Number());
      o.Record().SetI32(55, MakeObjectNumber(speclink, 40));  // names nothing
    });
    d.Page()->SetFirstStreamText("<Z S0 >v <$" + Hex8(uint32_t(block->Number())) + ">" + kNul);
    Shown s(*d.Page());
    QVERIFY(s.Store(0));
    const auto markers = PageTextMarkers(Text(*d.Page()));
    QCOMPARE(markers.size(), size_t(1));
    const TKDXoggetto* stored = d.doc.ObjectByNumber(markers[0]);
    QVERIFY(stored && stored->Kind() == dbloc && !stored->IsDeleted());
    const TKDXoggetto* special = d.doc.ObjectByNumber(stored->Record().I32(51));
    QVERIFY(special && special->Kind() == speclink && !special->IsDeleted());
    QCOMPARE(special->Record().I32(13), d.link->Number());
    QCOMPARE(stored->Record().I32(55), -1);
  }

  void placedPictureTakesTheRoomItIsShownAt() {
    // Without a view of its own a placed picture is measured from its record: the shown size (zoom or
    // resize), a side never set falling back to the natural one.
    Doc d;
    struct Case {
      int16_t naturalW, naturalH, shownW, shownH;
      int32_t width, height;
    };
    for (const Case& c : std::vector<Case>{{30, 20, 60, 40, 60, 40}, {30, 20, 15, 10, 15, 10}, {30, 20, 0, 0, 30, 20},
                                           {30, 20, 45, 0, 45, 20}}) {
      std::unique_ptr<TKDXoggetto> placed(NewObject(d.doc, immagineNew));
      placed->Record().SetI16(15, c.naturalW);
      placed->Record().SetI16(17, c.naturalH);
      placed->Record().SetI16(19, c.shownW);
      placed->Record().SetI16(21, c.shownH);
      InlineObjectView view(std::move(placed), nullptr);
      const InlineSize size = view.Size(500);
      QCOMPARE(size.width, c.width);
      QCOMPARE(size.height, c.height);
    }
  }

  void deeplyNestedTablesAreRead() {
    // Stored texts are outside bytes: tables nested far deeper than any page holds are read without
    // exhausting the stack, and the outer tables keep their cells.
    Doc d;
    const int depth = 20000;
    std::string text = "<Z S0 >";
    std::string tail;
    for (int i = 0; i < depth; ++i) {
      TKDXoggetto* t = NewObject(d.doc, tabellaHtml);
      t->Record().SetU8(93, 1);
      t->Record().SetU8(94, 1);
      d.doc.PlaceObject(tabellaHtml, d.doc.ObjectCount(tabellaHtml), t);
      text += "<$" + Hex8(uint32_t(t->Number())) + "><Z S0 >";
      tail += "<T>";
    }
    d.Page()->SetFirstStreamText(text + "deep" + tail + kNul);
    Shown s(*d.Page());
    QCOMPARE(s.box->Paragraphs().size(), size_t(1));
    InlineObjectView* outer = ParagraphTable(*s.box->Paragraphs()[0]);
    QVERIFY(outer);
    QVERIFY(ParagraphTable(*outer->TableCell(0, s.box->Layout())->paragraphs.at(0)) != nullptr);
    // Written back, every table is there once.
    TMemoryStream out;
    s.box->WriteOwnParagraphs(out);
    QCOMPARE(int(PageTextMarkers(out.AsString()).size()), depth);
  }

  void longChainsOfSpecialLinks_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("store");
    QTest::newRow("stored") << 300 << true;
    QTest::newRow("as long as a big document") << 100000 << false;
  }
  void longChainsOfSpecialLinks() {
    QFETCH(int, length);
    QFETCH(bool, store);
    // Each special link leads to the next, the last to the link: every one is copied once, in order.
    Doc d;
    std::vector<TKDXoggetto*> chain;
    for (int i = 0; i < length; ++i) {
      TKDXoggetto* o = NewObject(d.doc, speclink);
      d.doc.PlaceObject(speclink, d.doc.ObjectCount(speclink), o);
      chain.push_back(o);
    }
    for (int i = 0; i < length; ++i)
      chain[size_t(i)]->Record().SetI32(13, i + 1 < length ? chain[size_t(i) + 1]->Number() : d.link->Number());
    d.Page()->SetFirstStreamText("<Z S0 ><$" + Hex8(uint32_t(chain[0]->Number())) + ">go<%>" + kNul);
    Shown s(*d.Page());
    QCOMPARE(int(s.copy->LocalObjects().size()), length + 1);
    const TKDXoggetto* last = s.copy->ObjectByReference(kLocalReferenceBase + length - 1);
    QVERIFY(last && last->Kind() == speclink);
    QCOMPARE(last->Record().I32(13), kLocalReferenceBase + length);
    if (!store) return;
    QVERIFY(s.Store(0));
    const TKDXoggetto* o = d.doc.ObjectByNumber(PageTextMarkers(Text(*d.Page())).at(0));
    for (int i = 0; i < length; ++i) {
      QVERIFY(o && o->Kind() == speclink && !o->IsDeleted());
      o = d.doc.ObjectByNumber(o->Record().I32(13));
    }
    QCOMPARE(o, d.link);
  }

  void boxShowsHeaderAndFooterTexts_data() {
    QTest::addColumn<int>("headerField");
    QTest::addColumn<int>("documentHeader");
    QTest::addColumn<QString>("leading");
    QTest::newRow("document header") << -1 << 1 << "head";
    QTest::newRow("own header page") << 2 << 1 << "other";
    QTest::newRow("none (-2)") << -2 << 1 << "";
    QTest::newRow("document has none") << -1 << -1 << "";
    QTest::newRow("missing page") << 9 << 1 << "";
  }
  void boxShowsHeaderAndFooterTexts() {
    QFETCH(int, headerField);
    QFETCH(int, documentHeader);
    QFETCH(QString, leading);
    Doc d("<Z S0 >body <$" + Hex8(0x01000000) + ">go<%>" + kNul);
    const std::string pic = Hex8(uint32_t(d.picture->Number()));
    d.Add(testoHtml, [&](TKDXoggetto& o) { o.SetFirstStreamText("<Z S0 >head <$" + pic + "><$01000001>x<%>" + kNul); });
    d.Add(testoHtml, [&](TKDXoggetto& o) { o.SetFirstStreamText("<Z S0 >other" + kNul); });
    d.Add(testoHtml, [&](TKDXoggetto& o) { o.SetFirstStreamText("<Z S0 >foot" + kNul); });
    d.doc.Header().SetHeaderPage(documentHeader);
    d.doc.Header().SetFooterPage(3);
    d.Page()->Record().SetI32(231, headerField);
    d.Page()->Record().SetI32(235, -1);
    const std::string stored = Text(*d.Page());

    Shown s(*d.Page());
    auto& paras = s.box->Paragraphs();
    const int lead = leading.isEmpty() ? 0 : 1;
    QCOMPARE(s.box->LeadingCount, lead);
    QCOMPARE(s.box->TrailingCount, 1);
    QCOMPARE(int(paras.size()), lead + 2);
    if (lead) {
      QCOMPARE(int(paras[0]->Origin), int(poLeadingShared));
      QVERIFY(QString::fromStdString(paras[0]->Text()).startsWith(leading));
    }
    QCOMPARE(paras[size_t(lead)]->Text(), std::string("body go"));
    QCOMPARE(int(paras.back()->Origin), int(poTrailingShared));
    QCOMPARE(paras.back()->Text(), std::string("foot"));
    if (headerField == -1 && documentHeader == 1) {
      // The header's picture has a view; its link is a local object of the page's copy.
      QCOMPARE(s.copy->HeaderPart()->PendingInlineCount(), size_t(0));
      QCOMPARE(int(paras[0]->Objects().size()), 1);
      QVERIFY(s.box->Objects().InlineModel(paras[0]->Objects()[0]) != nullptr);
      QVERIFY(s.box->Objects().InlineModel(paras[0]->Objects()[0])->Inactive);
      QVERIFY(s.copy->HeaderPart()->IsPart());
    }
    // Only the page's own paragraphs are stored.
    QVERIFY(s.Store(0));
    QCOMPARE(Text(*d.Page()), stored);
    QCOMPARE(Text(*d.Page(1)), "<Z S0 >head <$" + pic + "><$01000001>x<%>" + kNul);
  }

  void equalFormatTagsAreFilled_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("chars");
    const QByteArray tag("<Y c0000FF >");
    const QByteArray fill(tag.size(), '\x03');
    const QByteArray z("\0", 1);
    QTest::newRow("repeated") << "<Z S0 >" + tag + "ab" + tag + "cd" + z << "<Z S0 >" + tag + "ab" + fill + "cd" + z
                              << QByteArray("abcd");
    QTest::newRow("three times") << "<Z S0 >" + tag + "a" + tag + "b" + tag + "c" + z
                                 << "<Z S0 >" + tag + "a" + fill + "b" + fill + "c" + z << QByteArray("abc");
    QTest::newRow("new paragraph between") << "<Z S0 >" + tag + "ab<Z S0 >" + tag + "cd" + z
                                           << "<Z S0 >" + tag + "ab<Z S0 >" + tag + "cd" + z << QByteArray("abcd");
    QTest::newRow("another tag between") << "<Z S0 >" + tag + "a<Y c00FF00 >b" + tag + "c" + z
                                         << "<Z S0 >" + tag + "a<Y c00FF00 >b" + tag + "c" + z << QByteArray("abc");
  }
  void equalFormatTagsAreFilled() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, chars);
    Doc d(text.toStdString());
    Shown s(*d.Page());
    QVERIFY(s.Store(0));
    QCOMPARE(QByteArray::fromStdString(Text(*d.Page())), stored);
    // The filler reads back as nothing: the same characters, every one still in the tag's colour.
    Shown again(*d.Page());
    std::string read;
    for (auto& p : again.box->Paragraphs()) {
      read += p->Text();
      RunningFont running(p->Format());
      for (size_t i = 0; i < p->Text().size(); ++i) {
        const int32_t f = p->Records()[i].format;
        if (f >= 0) running.SetFormat(p->Formats()[size_t(f)].AsMyFont());
        if (p->Text()[i] == 'a' || p->Text()[i] == 'c' || p->Text()[i] == 'd') QCOMPARE(running.CharFormat().Color, 0xFF0000);
      }
    }
    QCOMPARE(QByteArray::fromStdString(read), chars);
  }

  void storingWithoutBoxStillStoresObjects() {
    ScriptedPrompts prompts;
    Doc d;
    d.Page()->SetFirstStreamText(FixtureText(d));
    const std::string before = Canon(d.doc, Text(*d.Page()));
    auto copy = MakeEditCopy(*d.Page(), 0, nullptr, nullptr);
    QVERIFY(StorePageText(copy, 0, false));
    QCOMPARE(prompts.Records().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].rfind("Internal error!", 0) == 0);
    // Not a page of dangling private references: its objects are in the document.
    QCOMPARE(Canon(d.doc, Text(*d.Page())), before);
    QCOMPARE(LiveCount(d.doc, immagineNew), 1);
    QCOMPARE(LiveCount(d.doc, tabellaHtml), 1);
  }

  void registeredCopyIsNotStored() {
    ScriptedPrompts prompts;
    Doc d("<Z S0 >x" + kNul);
    Shown s(*d.Page());
    QVERIFY(s.Store(0));
    std::unique_ptr<TKDXtesto> none;
    QVERIFY(!StorePageText(none, 0, false));
    QCOMPARE(ReferenceFrom(*d.link, nullptr), -1);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Bug calling IsContainedIn :( !"});
  }

  void touchVersion() {
    Doc d("<Z S0 >x" + kNul);
    d.doc.Header().SetDocVersion(7);
    d.Page()->Record().SetI32(196, 3);
    {
      Shown s(*d.Page());
      QVERIFY(StorePageText(s.copy, 0, false));
    }
    QCOMPARE(d.Page()->Record().I32(196), 3);
    Shown s(*d.Page());
    QVERIFY(s.Store(0));
    QCOMPARE(d.Page()->Record().I32(196), 7);
  }

  void savedFileGivesSamePage() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("book.kdx").toStdString();
    Doc d;
    d.Page()->SetFirstStreamText(FixtureText(d));
    {
      Shown s(*d.Page());
      QVERIFY(s.Store(0));
    }
    QVERIFY(d.doc.SaveToFile(path));
    // Saving records where each content went; compare from then on.
    const std::string canon = Canon(d.doc, Text(*d.Page()));
    const auto objects = LiveObjects(d.doc);

    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    QVERIFY(back.GetObject(testoHtml, 0));
    QCOMPARE(Text(*back.GetObject(testoHtml, 0)), Text(*d.Page()));
    QCOMPARE(Canon(back, Text(*back.GetObject(testoHtml, 0))), canon);
    QCOMPARE(LiveObjects(back), objects);
    // Shown and stored again after loading: still the same page.
    Shown s(*back.GetObject(testoHtml, 0));
    QCOMPARE(s.box->Paragraphs().size(), size_t(3));
    InlineObjectView* table = ParagraphTable(*s.box->Paragraphs()[1]);
    QVERIFY(table);
    QCOMPARE(table->TableCellCount(), 2);
    QCOMPARE(table->TableCell(1, s.box->Layout())->paragraphs.at(0)->Text(), std::string("cell two"));
    QVERIFY(s.Store(0));
    QCOMPARE(Canon(back, Text(*back.GetObject(testoHtml, 0))), canon);
    QCOMPARE(LiveObjects(back), objects);
  }

  void markupThroughDocument_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray z("\0", 1);
    QTest::newRow("plain") << QByteArray("<Z S0 >Hello &amp; &lt;world&gt;") + z;
    QTest::newRow("header values") << QByteArray("<Z S2 c112233 F\"Arial\" s14 y3 p1 A2 N6 L30 I-5 l4 r6 t2 b3 C00FF00 S12 Y1 >x") + z;
    QTest::newRow("character tags") << QByteArray("<Z S0 >a<Y c0000FF s20 >b<Y F\"Courier New\" y1 >c") + z;
    QTest::newRow("page link") << QByteArray("<Z S0 >go <$00000002>there<%> now") + z;
    QTest::newRow("several paragraphs") << QByteArray("<Z S1 >one<Z S2 A1 >two<Z S0 >") + z;
  }
  void markupThroughDocument() {
    QFETCH(QByteArray, text);
    Doc d(text.toStdString());
    auto* style = d.Add(stileParagrafo, [](TKDXoggetto& o) {
      o.SetName("big");
      stylerec::SetFontSize(o.Record().Data(), 24);
    });
    QCOMPARE(style->Index(), 2);
    Shown s(*d.Page());
    QVERIFY(!s.box->Paragraphs().empty());
    for (auto& p : s.box->Paragraphs())
      if (p->Format().Base().index == 2 && !p->Format().Values().size.set) QCOMPARE(p->Format().Size(), 24);
    QVERIFY(s.Store(0));
    QCOMPARE(QByteArray::fromStdString(Text(*d.Page())), text);
  }

  void documentStyleSource() {
    TKDXset doc;
    QVERIFY(doc.StyleRecordBytes(0) == doc.NoStyle()->Record().Data());
    QVERIFY(doc.StyleRecordBytes(2) == nullptr);
    QVERIFY(doc.StyleRecordBytes(-1) == nullptr);
    doc.NoStyleInTab()->SetStatus(0);  // a deleted style is no base
    QVERIFY(doc.StyleRecordBytes(1) == nullptr);
  }

  void collectingThroughTheDocument() {
    Doc d;
    d.Page()->SetFirstStreamText(FixtureText(d));
    Shown s(*d.Page());
    auto& paras = s.box->Paragraphs();
    QCOMPARE(paras.size(), size_t(3));
    QVERIFY(ParagraphTable(*paras[0]) == nullptr);
    QVERIFY(ParagraphTable(*paras[1]) != nullptr);

    std::vector<TKDXoggetto*> objects, pictures, links;
    CollectClipObjects(*paras[0], objects, pictures, 0, 5, links);  // "Hello"
    QVERIFY(objects.empty() && links.empty());
    CollectClipObjects(*paras[0], objects, pictures, 0, -1, links);
    QCOMPARE(objects.size(), size_t(1));
    QCOMPARE(int(objects[0]->Kind()), int(immagineNew));
    QCOMPARE(links.size(), size_t(2));
    CollectClipObjects(*paras[1], objects, pictures, 0, -1, links);  // the table and the link in its cell
    QCOMPARE(objects.size(), size_t(2));
    QCOMPARE(int(objects[1]->Kind()), int(tabellaHtml));
    QCOMPARE(links.size(), size_t(3));
    CollectClipObjects(*paras[1], objects, pictures, 0, -1, links);
    QCOMPARE(links.size(), size_t(3));  // each link once

    std::vector<std::pair<std::string, TKDXoggetto*>> names;
    CollectParagraphObjectNames(*paras[0], names);
    CollectParagraphObjectNames(*paras[0], names);
    QCOMPARE(names.size(), size_t(6));
    QCOMPARE(names[0].first, std::string("http://example.org/"));
    QCOMPARE(names[2].first, std::string("photo"));
    QCOMPARE(names[2].second, objects[0]);
  }

  void protectedPageWithWrongPasswordKeepsItsBytes() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("secret.kdx").toStdString();
    const std::string plain = "<Z S0 >secret words" + kNul;
    TMemoryStream enc(std::vector<uint8_t>(plain.begin(), plain.end()));
    QVERIFY(EncodeProtectedStream(enc, "right"));
    const std::string cipher = enc.AsString();

    Doc d;
    d.Page()->SetFirstStreamText(cipher);
    d.Page()->Record().SetU8(194, 3);
    QVERIFY(d.doc.SaveToFile(path));  // the page is stored as it is: protected, number 3
    WriteList(ListFile(d.doc), "pass3=wrong\r\n");
    const std::string list = ListFile(d.doc);

    {
      Shown s(*d.Page());
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY(prompts.Texts()[0].rfind("Password KO.", 0) == 0);
      QVERIFY(s.copy->Unreadable());
      QCOMPARE(Text(*s.copy), std::string("<Z S0 >Wrong pass...") + kNul);
      QVERIFY(!s.Store(0));  // the placeholder never takes the page's place
    }
    {
      Shown again(*d.Page());  // the same wrong password complains once
      QCOMPARE(prompts.Texts().size(), size_t(1));
    }
    QCOMPARE(Text(*d.Page()), cipher);
    QCOMPARE(d.Page()->Record().U8(194), uint8_t(3));
    QVERIFY(testfiles::ReadFile(list).find("pass3=wrong") != std::string::npos);

    const std::string path2 = dir.filePath("secret2.kdx").toStdString();
    QVERIFY(d.doc.SaveToFile(path2));
    TKDXset back;
    QVERIFY(back.LoadFromFile(path2));
    QCOMPARE(Text(*back.GetObject(testoHtml, 0)), cipher);
    QCOMPARE(back.GetObject(testoHtml, 0)->Record().U8(194), uint8_t(3));
    QVERIFY(testfiles::ReadFile(ListFile(back)).find("pass3=wrong") != std::string::npos);

    // With the right password the page reads, and is plain in memory with its byte raised by 128.
    WriteList(ListFile(back), "pass3=right\r\n");
    Shown ok(*back.GetObject(testoHtml, 0));
    QVERIFY(!ok.copy->Unreadable());
    QCOMPARE(ok.box->Paragraphs()[0]->Text(), std::string("secret words"));
    QCOMPARE(back.GetObject(testoHtml, 0)->Record().U8(194), uint8_t(131));
  }

  void missingPasswordLeavesPageUnread() {
    ScriptedPrompts prompts;
    Doc d("\x01\x02\x03\x04\x05");
    d.Page()->Record().SetU8(194, 5);
    QVERIFY(!DecodifIfNeeded(*d.Page()));
    QVERIFY(prompts.Records().empty());
    QCOMPARE(Text(*d.Page()), std::string("\x01\x02\x03\x04\x05"));
    d.Page()->Record().SetU8(194, 0);
    QVERIFY(DecodifIfNeeded(*d.Page()));
  }

  void undoHistoryFollowsDocument() {
    TKDXset doc;
    doc.SetUndoDeep(3);
    for (int i = 0; i < 8; ++i) doc.UndoHistory().PushUndo("Typing", nullptr);
    QCOMPARE(doc.UndoHistory().Depth(), 3);
    QCOMPARE(doc.UndoHistory().UndoSteps().size(), size_t(4));
    QCOMPARE(doc.UndoHistory().Document(), static_cast<UndoDocument*>(&doc));
    doc.NewDocument();
    QCOMPARE(doc.UndoHistory().UndoSteps().size(), size_t(0));
    QCOMPARE(doc.UndoHistory().Depth(), 3);

    const ProgramProfile saved = CurrentProgramProfile();
    SetProgramProfile(ProgramProfile::Reading);
    TKDXset reading;
    reading.SetUndoDeep(4);
    QCOMPARE(reading.UndoDeep(), 4);
    QCOMPARE(reading.UndoHistory().Depth(), 10);
    SetProgramProfile(saved);
  }
};

QTEST_MAIN(TstPageText)
#include "tst_pagetext.moc"
