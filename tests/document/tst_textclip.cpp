// Text clips as bytes: reading checks every count, length and kind; merging shares equal pictures and
// styles and appends new ones; inline objects are renumbered by kind; picture clips.
#include <QImage>
#include <QtTest>
#include <sys/stat.h>

#include "document/SpecialLinkRecord.h"
#include "document/pictures/TKDXpicture.h"
#include "document/pagetext/TextClip.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"

using namespace vellum;

namespace {

// Styles are equal when their attributes are: each name here gets a font size of its own.
TKDXoggetto* Style(TKDXset& doc, const std::string& name, bool registered) {
  // The style is made unregistered and joins the document's list only when asked, since a caller
  // may want one that no lookup finds.
  TKDXoggetto* s = kdxtest::NewObject(doc, stileParagrafo);
  s->SetName(name);
  // "Quote" gets 8 + 5 + 81 % 7 = 17 and "filler0" gets 8 + 7 + 102 % 7 = 19, so the quoted style
  // never counts as equal to a filler.
  stylerec::SetFontSize(s->Record().Data(), 8 + static_cast<int>(name.size()) + name[0] % 7);
  if (registered) s->Register(-1);
  return s;
}

TKDXoggetto* Picture(TKDXset& doc, const std::string& bytes) {
  TKDXoggetto* p = kdxtest::NewObject(doc, immagine);
  p->SetFirstStreamText(bytes);
  // Width 40 and height 30; pictureClipOfAPictureObject expects these two numbers again in the
  // placed picture made from this one.
  p->Record().SetI16(85, 40);
  p->Record().SetI16(87, 30);
  p->Register(-1);
  return p;
}

// A clip written from a source document: one link, two pictures and a style, a placed picture and a
// table, and two paragraphs naming them.
struct SourceClip {
  // Declared first and so destroyed last: the page and the loose objects made for this document
  // are gone before it is.
  TKDXset doc;
  std::unique_ptr<TKDXtesto> page{static_cast<TKDXtesto*>(kdxtest::NewObject(doc, testoHtml))};
  TMemoryStream bytes;
  // The closing NUL is part of the clip, as its end mark. It has to be appended as a character,
  // because a NUL inside the literal would end the string there.
  std::string markup = std::string("<Z S3 ><$6F000000>linked<%> text<Z S3 ><$FF000004>") + '\0';
  TKDXoggetto *picture, *table, *placed, *style, *link;
  SourceClip() {
    // The fillers, like the "other picture" below, take the first places in their lists. The
    // objects the clip carries therefore have other numbers here than in a nearly empty target,
    // and a merge that forgot to renumber would show.
    for (int i = 0; i < 3; ++i) Style(doc, "filler" + std::to_string(i), true);
    style = Style(doc, "Quote", true);
    Picture(doc, "other picture");
    picture = Picture(doc, "GIF89a picture bytes");
    link = kdxtest::NewObject(doc, internetLink);
    link->SetName("https://example.org/");
    link->LocalReference = kLocalReferenceBase;
    placed = kdxtest::NewObject(doc, immagineNew);
    // Offsets 0, 5 and 9 of a placed picture each hold a bare picture index, with -1 for no
    // picture. Link references start at kAreaReferences.
    placed->Record().SetI32(0, picture->Index());
    placed->Record().SetI32(5, -1);
    placed->Record().SetI32(9, -1);
    placed->Record().SetI32(kAreaReferences, kLocalReferenceBase);
    table = kdxtest::NewObject(doc, tabellaHtml);
    // Bytes 93 and 94 multiply to the number of cells, here 2 x 1, and the stream below holds one
    // 32-bit value per cell.
    table->Record().SetU8(93, 2);
    table->Record().SetU8(94, 1);
    TMemoryStream cells;
    // The low part of a cell is the picture index, under a high byte of 3; the second cell is -1
    // and names no picture.
    cells.WriteI32(0x03000000 | picture->Index());
    cells.WriteI32(-1);
    table->SetFirstStreamText(cells.AsString());
    // The order is fixed: version, then links, referenced objects and inline objects, each list
    // behind its own 32-bit count. The paragraph count and the markup follow by hand below. The
    // damage tests compute their offsets from this order.
    WriteClipObjects(bytes, kTextClipVersion, {{link, kLocalReferenceBase}}, {picture, style},
                     {{placed, 3}, {table, 4}});
    bytes.WriteI32(2);
    bytes.WriteBuffer(markup.data(), markup.size());
  }
  // Only the unregistered objects are deleted here. The pictures and styles were registered with
  // the document, so they are left to it.
  ~SourceClip() {
    delete link;
    delete placed;
    delete table;
  }
};

// Wraps the bytes in a fresh stream for each call, so every reading starts at the first byte
// whatever an earlier one consumed.
ClipReadStatus Read(const std::string& bytes, TKDXset* doc, TextClip& clip, std::string& message) {
  TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return ReadTextClip(s, doc, clip, message);
}

}  // namespace

// Most tests build a SourceClip, damage or keep its bytes, and read them into a second document.
// Reading alone registers nothing there; MergeClipReferenced and MergeClipLinks bring objects in
// and fill a ClipNumbers, which RenumberClipInline then applies to the inline objects. The merge
// and renumber steps are tested separately, some with number tables filled by hand.
class TestTextClip : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void wholeClipReadsBack() {
    SourceClip src;
    // The trailing text must be neither read nor taken as damage, which the position check at the
    // end confirms.
    std::string bytes = src.bytes.AsString() + "junk after the end";
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TKDXset target;
    TextClip clip;
    std::string message;
    QCOMPARE(ReadTextClip(s, &target, clip, message), ClipReadStatus::Ok);
    QCOMPARE(clip.links.size(), size_t(1));
    QCOMPARE(clip.links[0].oldNumber, kLocalReferenceBase);
    QCOMPARE(clip.referenced.size(), size_t(2));
    QCOMPARE(clip.inlines.size(), size_t(2));
    QCOMPARE(clip.inlines[1].oldNumber, 4);
    QCOMPARE(clip.inlines[1].object->Kind(), tabellaHtml);
    // The inline object already belongs to the target document but is not in its registered lists;
    // until something places it, the clip holds it.
    QCOMPARE(clip.inlines[1].object->Owner(), &target);
    QVERIFY(!clip.inlines[1].object->Registered());
    QCOMPARE(clip.paragraphCount, 2);
    QCOMPARE(clip.markup, src.markup);
    // Reading stops at the clip's own end mark.
    QCOMPARE(s.Position(), static_cast<int64_t>(src.bytes.Size()));
  }

  // Each case breaks one thing in an otherwise good clip. A refusal must give the message and also
  // leave all three lists empty, so that a caller cannot paste half a clip.
  void damagedClipsAreRefusedWhole() {
    SourceClip src;
    const std::string good = src.bytes.AsString();
    // Overwrites four bytes in little-endian order, so 1000000 (0x000F4240) is stored as 40 42 0F
    // 00. The cast to unsigned makes the shifts well defined for negative values.
    auto patched = [&](size_t at, int32_t value) {
      std::string b = good;
      for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * k));
      return b;
    };
    TMemoryStream head;  // the clip up to the count of referenced objects
    WriteClipObjects(head, kTextClipVersion, {{src.link, kLocalReferenceBase}}, {}, {});
    // With both later lists empty, this clip ends in two 32-bit zero counts, referenced then
    // inline. Eight bytes before its end is therefore where the referenced count stands in the
    // full clip too.
    const size_t referencedCount = static_cast<size_t>(head.Size()) - 8;
    struct Case {
      const char* name;
      std::string bytes;
    };
    // Offset 4 is the link count and offset 8 the kind of the first link entry. The paragraph
    // count is the four bytes just before the markup. A referenced count of 3, with two entries
    // present, makes the reader take the inline list for a third entry.
    std::vector<Case> cases = {
        {"negative link count", patched(4, -1)},
        {"link count beyond the data", patched(4, 1000000)},
        {"link entry of a picture's kind", patched(8, immagine)},
        {"entry kind differs from the record's", patched(8, speclink)},
        {"referenced count beyond the data", patched(referencedCount, 3)},
        {"end mark missing", good.substr(0, good.size() - 1)},
        {"more paragraphs than the markup holds", patched(good.size() - src.markup.size() - 4, 1000)},
        {"negative paragraph count", patched(good.size() - src.markup.size() - 4, -2)},
    };
    // Cuts start at 4 because the version must be whole: an empty stream is Ignored, not Damaged.
    // The step of 97 bytes lands in different parts of the clip without trying every length.
    for (size_t cut = 4; cut < good.size(); cut += 97) cases.push_back({"cut short", good.substr(0, cut)});
    TKDXset target;
    for (const Case& c : cases) {
      TextClip clip;
      std::string message;
      QVERIFY2(Read(c.bytes, &target, clip, message) == ClipReadStatus::Damaged, c.name);
      QCOMPARE(message, std::string("Error reading data from a stream!"));
      QVERIFY2(clip.links.empty() && clip.referenced.empty() && clip.inlines.empty(), c.name);
    }
    // A referenced entry of a kind other than picture, click map or style (a page here) ends the reading.
    std::string page = good;
    // The first entry follows its list's 32-bit count directly, and an entry begins with its kind.
    // Changing the lowest byte is enough, as the kind is stored little-endian.
    const size_t firstReferencedKind = referencedCount + 4;
    page[firstReferencedKind] = static_cast<char>(testoHtml);
    TextClip clip;
    std::string message;
    QCOMPARE(Read(page, &target, clip, message), ClipReadStatus::Damaged);
    // The same target served every damaged reading above, so a single picture registered by any of
    // them would show here.
    QCOMPARE(target.ObjectCount(immagine), 0);
  }

  void otherVersionsAreIgnored_data() {
    QTest::addColumn<int32_t>("version");
    for (int32_t v : {0, 2, 4, -1}) QTest::newRow(std::to_string(v).c_str()) << v;
  }
  void otherVersionsAreIgnored() {
    QFETCH(int32_t, version);
    SourceClip src;
    std::string bytes = src.bytes.AsString();
    // Only the version changes and the rest stays a good clip, so the version alone decides the
    // result. Ignored comes without a message, unlike Damaged.
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(static_cast<uint32_t>(version) >> (8 * k));
    TextClip clip;
    std::string message;
    QCOMPARE(Read(bytes, &src.doc, clip, message), ClipReadStatus::Ignored);
    QVERIFY(message.empty());
    QCOMPARE(Read(std::string(), &src.doc, clip, message), ClipReadStatus::Ignored);
  }

  void equalObjectsAreSharedAndNewOnesAppended() {
    SourceClip src;
    TKDXset target;
    TKDXoggetto* quote = Style(target, "Quote", true);  // equal to the clip's style
    // Counted after "Quote" is added, so the check below sees only what the merge itself adds.
    const int styles = target.ObjectCount(stileParagrafo);
    TextClip clip;
    std::string message;
    QCOMPARE(Read(src.bytes.AsString(), &target, clip, message), ClipReadStatus::Ok);
    ClipNumbers numbers;
    // The result tells whether a style was appended, not whether anything was: a picture does
    // arrive in this merge although it returns false.
    QVERIFY(!MergeClipReferenced(clip, target, numbers));  // no style appended
    QCOMPARE(target.ObjectCount(stileParagrafo), styles);
    QCOMPARE(numbers.RemapClipNumber(src.style->Number()), quote->Number());
    QCOMPARE(target.ObjectCount(immagine), 1);
    TKDXoggetto* arrived = target.GetObject(immagine, 0);
    QVERIFY(arrived->Registered());
    // This lookup takes and returns bare indexes, while RemapClipNumber works on whole object
    // numbers. The picture was second in the source and is first in the target.
    QCOMPARE(numbers.RemapImageIndex(src.picture->Index()), 0);
    QCOMPARE(numbers.RemapImageIndex(-1), -1);

    // Pasting the same clip again shares the picture appended the first time; a new style is appended.
    TKDXset other;
    TextClip again;
    QCOMPARE(Read(src.bytes.AsString(), &other, again, message), ClipReadStatus::Ok);
    ClipNumbers second;
    // This document has no style equal to the clip's, so one is appended and the result is true.
    // The style must then be found by name under the very number the table gives.
    QVERIFY(MergeClipReferenced(again, other, second));
    QCOMPARE(other.StyleByName("Quote")->Number(), second.RemapClipNumber(src.style->Number()));
  }

  void inlineReferencesAreRenumberedByKind() {
    TKDXset doc;
    ClipNumbers numbers;
    // Each pair maps an old number to a new one: picture 7 becomes 2, local reference 5 becomes 1
    // and web link 9 becomes 3. The objects below use these old numbers, plus some that have no
    // entry.
    numbers.Add(MakeObjectNumber(immagine, 7), MakeObjectNumber(immagine, 2));
    numbers.Add(kLocalReferenceBase + 5, kLocalReferenceBase + 1);
    numbers.Add(MakeObjectNumber(internetLink, 9), MakeObjectNumber(internetLink, 3));

    std::unique_ptr<TKDXoggetto> table(kdxtest::NewObject(doc, tabellaHtml));
    table->Record().SetU8(93, 3);
    table->Record().SetU8(94, 1);
    TMemoryStream cells;  // only two of the three cells are in the stream
    cells.WriteI32(0x03000007);
    cells.WriteI32(0x03000008);
    table->SetFirstStreamText(cells.AsString());
    RenumberClipInline(*table, numbers, "");
    TMemoryStream& after = *table->FirstMemoryStream();
    after.SetPosition(0);
    // Only the index changes and the high byte stays: 0x03000007 becomes 0x03000002.
    QCOMPARE(after.ReadI32(), 0x03000002);
    QCOMPARE(after.ReadI32(), 0x03000008);  // not brought by the clip: unchanged
    // The table declares three cells but the stream ends after two; renumbering must stop there
    // and not lengthen the stream.
    QCOMPARE(after.Size(), int64_t(8));

    std::unique_ptr<TKDXoggetto> placed(kdxtest::NewObject(doc, immagineNew));
    placed->Record().SetI32(0, 7);
    placed->Record().SetI32(5, -1);
    placed->Record().SetI32(9, 7);
    placed->Record().SetI32(kAreaReferences, kLocalReferenceBase + 5);
    // Area references lie 16 bytes apart. A local reference with no entry becomes -1, since its
    // object stayed behind on the source page, whereas an unmapped page number is kept.
    placed->Record().SetI32(kAreaReferences + 16, kLocalReferenceBase + 6);  // a local object not carried
    placed->Record().SetI32(kAreaReferences + 32, MakeObjectNumber(testoHtml, 4));  // a page keeps its number
    RenumberClipInline(*placed, numbers, "");
    QCOMPARE(placed->Record().I32(0), 2);
    QCOMPARE(placed->Record().I32(5), -1);
    QCOMPARE(placed->Record().I32(9), 2);
    QCOMPARE(placed->Record().I32(kAreaReferences), kLocalReferenceBase + 1);
    QCOMPARE(placed->Record().I32(kAreaReferences + 16), -1);
    QCOMPARE(placed->Record().I32(kAreaReferences + 32), MakeObjectNumber(testoHtml, 4));

    std::unique_ptr<TKDXoggetto> block(kdxtest::NewObject(doc, dbloc));
    // Offset 47 is a bare picture index, but offset 51 is a whole object number, so the two need
    // different lookups; -1 at offset 55 passes through.
    block->Record().SetI32(47, 7);
    block->Record().SetI32(51, MakeObjectNumber(internetLink, 9));
    block->Record().SetI32(55, -1);
    RenumberClipInline(*block, numbers, "");
    QCOMPARE(block->Record().I32(47), 2);
    QCOMPARE(block->Record().I32(51), MakeObjectNumber(internetLink, 3));
    QCOMPARE(block->Record().I32(55), -1);

    std::unique_ptr<TKDXoggetto> button(kdxtest::NewObject(doc, bottoneCGI));
    // The button is given the bare index 7 and is expected to come back with the whole number of
    // picture 2, unlike the block above, whose index stays bare.
    button->Record().SetI32(177, 7);
    button->Record().SetI32(181, kLocalReferenceBase + 5);
    RenumberClipInline(*button, numbers, "");
    QCOMPARE(button->Record().I32(177), MakeObjectNumber(immagine, 2));
    QCOMPARE(button->Record().I32(181), kLocalReferenceBase + 1);
  }

  void externalPictureFilesStayInTheWorkFolder() {
    TKDXset doc;
    const std::string work = doc.GetWorkFolder();
    QImage(12, 9, QImage::Format_RGB32).save(QString::fromStdString(work + "/shown.png"));
    QTemporaryDir outside;
    const std::string outsidePng = outside.path().toStdString() + "/far.png";
    QImage(50, 50, QImage::Format_RGB32).save(QString::fromStdString(outsidePng));
    // Opening a pipe for reading blocks until a writer appears, so code that opened this one would
    // hang the test instead of failing a check.
    QCOMPARE(mkfifo((work + "/pipe.png").c_str(), 0600), 0);
    struct Case {
      std::string value;
      int16_t width;
    };
    // A width of 12 means the file was accepted, and 100 means the sizes set beforehand were left
    // alone. The outside picture is 50 wide, so reading it would give a third value.
    const std::vector<Case> cases = {
        {"shown.png", 12},                      // a file of the work folder gives the sizes
        {"/somewhere/else/shown.png", 12},      // only its bare name counts
        {outsidePng, 100},                      // a file outside the work folder is never opened
        {"pipe.png", 100},                      // neither is anything but a regular file
        {"..", 100},
    };
    for (const Case& c : cases) {
      std::unique_ptr<TKDXoggetto> placed(kdxtest::NewObject(doc, immagineNew));
      placed->Record().SetI32(0, -1);
      for (int off : {15, 17, 19, 21}) placed->Record().SetI16(off, 100);
      placed->SetAttribute("externalfile", c.value);
      // The number table is empty because only the work folder matters here: the object names its
      // picture by file, and its picture index is -1 before and after.
      RenumberClipInline(*placed, ClipNumbers{}, work);
      QVERIFY2(placed->Record().I16(15) == c.width, c.value.c_str());
      QCOMPARE(placed->Record().I16(19), c.width);
      QCOMPARE(placed->Record().I32(0), -1);
      // The file taken is the object's own picture from then on; a refused one gives it none.
      const PictureRef shown = placed->GetPicture();
      QCOMPARE(shown != nullptr, c.width == 12);
      if (shown) {
        QCOMPARE(shown->Width(), 12);
        QCOMPARE(QString::fromStdString(shown->ImageNameL()), QString::fromStdString(work + "/shown.png"));
      }
    }
  }

  void linksBecomeLocalObjectsOfThePage() {
    TKDXset doc;
    std::unique_ptr<TKDXtesto> main(static_cast<TKDXtesto*>(kdxtest::NewObject(doc, testoHtml)));
    TextClip clip;
    clip.version = kTextClipVersion;
    // Two special links naming each other, and a web link.
    for (int i = 0; i < 3; ++i) {
      ClipEntry e;
      e.kind = i < 2 ? speclink : internetLink;
      e.oldNumber = kLocalReferenceBase + 10 + i;
      e.object.reset(kdxtest::NewObject(doc, e.kind));
      // Link 0 targets old number 11 and link 1 targets 10. The first target points at a link that
      // comes later in the list, so new numbers must be known for all links before any target is
      // rewritten.
      if (i < 2) e.object->Record().SetI32(SpecialLinkRecord::TargetAt, kLocalReferenceBase + 10 + (1 - i));
      clip.links.push_back(std::move(e));
    }
    ClipNumbers numbers;
    MergeClipLinks(clip, *main, numbers);
    QCOMPARE(main->LocalObjects().size(), size_t(3));
    // Old numbers 10, 11 and 12 past the base become 0, 1 and 2, in clip order, because the page
    // had no local objects before.
    for (int i = 0; i < 3; ++i) QCOMPARE(numbers.RemapClipNumber(kLocalReferenceBase + 10 + i), kLocalReferenceBase + i);
    QCOMPARE(main->LocalObjects()[0]->Record().I32(SpecialLinkRecord::TargetAt), kLocalReferenceBase + 1);
    QCOMPARE(main->LocalObjects()[1]->Record().I32(SpecialLinkRecord::TargetAt), kLocalReferenceBase + 0);
    QCOMPARE(main->ObjectByReference(kLocalReferenceBase + 2)->Kind(), internetLink);
  }

  void pictureClipOfAPictureObject() {
    TKDXset doc;
    // With this set, the placed picture gets its alternative text from the picture's name,
    // followed by "=", as checked at offset 28.
    doc.AltFromName = true;
    TKDXoggetto* picture = Picture(doc, "GIF89a bytes");
    picture->Record().SetStr(5, 71, "sunset");
    TMemoryStream s;
    QVERIFY(WritePictureClip(*picture, nullptr, s));
    s.SetPosition(0);
    TKDXset target;
    TextClip clip;
    std::string message;
    QCOMPARE(ReadTextClip(s, &target, clip, message), ClipReadStatus::Ok);
    QCOMPARE(clip.version, kPictureClipVersion);
    QVERIFY(clip.links.empty());
    QCOMPARE(clip.referenced.size(), size_t(1));
    QCOMPARE(clip.inlines.size(), size_t(1));
    const TKDXoggetto& placed = *clip.inlines[0].object;
    QCOMPARE(clip.inlines[0].oldNumber, 1);
    QCOMPARE(placed.Kind(), immagineNew);
    // Still the index in the source document: reading does not renumber, that is left to the
    // merge.
    QCOMPARE(placed.Record().I32(0), picture->Index());
    QCOMPARE(placed.Record().Str(28, 32), picture->GetName() + "=");
    QCOMPARE(placed.Record().I16(15), int16_t(40));
    QCOMPARE(placed.Record().I16(21), int16_t(30));
    QCOMPARE(clip.markup, std::string(kPictureClipMarkup) + '\0');
  }

  void placedPictureWithoutAViewCarriesNoLinks() {
    TKDXset doc;
    TKDXoggetto* picture = Picture(doc, "bytes");
    std::unique_ptr<TKDXoggetto> placed(kdxtest::NewObject(doc, immagineNew));
    placed->Record().SetI32(0, picture->Index());
    placed->Record().SetI32(5, -1);
    placed->Record().SetI32(9, picture->Index());
    // Must exist before the clip is written, as it records the prompt raised during that call.
    ScriptedPrompts prompts;
    TMemoryStream s;
    QVERIFY(WritePictureClip(*placed, nullptr, s));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The registered objects may need to be saved."});
    s.SetPosition(0);
    TextClip clip;
    std::string message;
    QCOMPARE(ReadTextClip(s, &doc, clip, message), ClipReadStatus::Ok);
    QVERIFY(clip.links.empty());
    QCOMPARE(clip.referenced.size(), size_t(1));  // the picture once, though two fields name it
    std::unique_ptr<TKDXoggetto> page(kdxtest::NewObject(doc, testoHtml));
    // A page is neither a picture nor a placed picture, so no clip can be written from it and the
    // call returns false.
    QVERIFY(!WritePictureClip(*page, nullptr, s));
  }
};

QTEST_MAIN(TestTextClip)
#include "tst_textclip.moc"
