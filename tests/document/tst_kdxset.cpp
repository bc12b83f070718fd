// The document container: slots and numbers, styles, special objects, image cache, work folder, links.
#include <QtTest>
#include <filesystem>
#include <random>

#include "document/KdxTestSupport.h"
#include "common/OptionStore.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;
namespace fs = std::filesystem;

namespace {
// Registers the style at the first free slot and returns it for further use; the document keeps
// it. In a new document the two built-in styles hold slots 0 and 1, so the first style added gets
// 2.
TKDXoggetto* AddStyle(TKDXset& doc, const std::string& name) {
  TKDXoggetto* s = NewObject(doc, stileParagrafo);
  s->SetStatus(1);
  s->SetName(name);
  s->Register(-1);
  return s;
}

// Makes a picture one pixel high whose width tells it apart from others in the cache tests. It
// goes through PNG bytes in memory because the picture is loaded from encoded bytes.
PictureRef Picture(int w) {
  auto p = std::make_shared<TKDXpicture>();
  QImage img(w, 1, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  img.fill(Qt::white);
  QByteArray png;
  QBuffer buf(&png);
  img.save(&buf, "PNG");
  p->LoadFromBytes(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()));
  return p;
}
}  // namespace

// Checks the document as a container: which slot an object gets, how objects are found by number,
// name or content, and what the picture cache, work folder and document links give back. Each test
// builds its own document, so slots can be counted from a known start. Registering puts an object
// in the document's lists; changing its kind takes it out again and leaves it to the test to
// delete. Expected values come from fixed tables or, for free slots, from a plain search compared
// with the document's own choice after random steps.
class TstKdxSet : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // An object number is the kind in the top byte and the slot in the lower 24 bits, so slot 3 of
  // the pictures is 0x05000003. Numbers and slots that name no object give null.
  void numbersAndSlots() {
    ScriptedPrompts prompts;
    TKDXset doc;
    std::vector<TKDXoggetto*> pictures;
    for (int i = 0; i < 4; ++i) {
      pictures.push_back(NewObject(doc, immagine));
      QCOMPARE(pictures.back()->Register(-1), i);
    }
    QCOMPARE(doc.ObjectByNumber(MakeObjectNumber(immagine, 3)), doc.GetObject(immagine, 3));
    QCOMPARE(doc.GetObject(immagine, 3), pictures[3]);
    QCOMPARE(pictures[3]->Number(), 0x05000003);
    QVERIFY(!doc.ObjectByNumber(-1));
    QVERIFY(!doc.ObjectByNumber(MakeObjectNumber(none, 0)));
    QVERIFY(!doc.ObjectByNumber(MakeObjectNumber(testoHtmlRtf, 0)));
    QVERIFY(!doc.GetObject(immagine, 4));
    // 0x1000000 is the first index that no longer fits 24 bits; put into a number, it would change
    // the kind.
    QVERIFY(!doc.GetObject(immagine, 0x1000000));
    QCOMPARE(doc.ObjectCount(testoHtmlRtf), 0);

    // Index -1 reuses the first deleted slot (the deleted object is freed) instead of appending.
    pictures[3]->ResetToDefaults();
    QVERIFY(pictures[3]->IsDeleted());
    // After this registration pictures[3] points to a freed object and must not be used again.
    TKDXoggetto* fresh = NewObject(doc, immagine);
    QCOMPARE(fresh->Register(-1), 3);
    QCOMPARE(doc.GetObject(immagine, 3), fresh);
    QCOMPARE(doc.ObjectCount(immagine), 4);
    QCOMPARE(fresh->Register(0), 3);  // already registered: nothing changes

    // Changing the kind of a registered object empties its slot, even to the same kind.
    pictures[1]->SetKind(immagine);
    QVERIFY(!pictures[1]->Registered());
    QVERIFY(!doc.GetObject(immagine, 1));
    // The kind change took the object out of the document, so the test has to delete it.
    delete pictures[1];
    TKDXoggetto* again = NewObject(doc, immagine);
    QCOMPARE(again->Register(-1), 1);  // an empty slot is free as well
  }

  // Registration at the first free slot picks exactly the slot a walk from the start would, whichever
  // way a slot became free: reset, status or name written through the record, a kind change, a copy
  // loaded over it, or a slot brought back to life.
  void firstFreeSlotMatchesAWalk() {
    ScriptedPrompts prompts;
    TKDXset doc;
    // A fixed seed makes each run take the same steps, so a failure can be repeated.
    std::mt19937 gen(7);
    // The reference answer: the first slot that is empty or holds a deleted object, or the count
    // when there is none, which means appending.
    auto firstFree = [&doc](int kind) {
      for (int i = 0; i < doc.ObjectCount(kind); ++i)
        if (!doc.GetObject(kind, i) || doc.GetObject(kind, i)->IsDeleted()) return i;
      return doc.ObjectCount(kind);
    };
    // A deleted picture in serialised form, loaded over live ones below so that a slot becomes
    // free without a reset.
    TMemoryStream deletedPicture;
    {
      TKDXoggetto* d = NewObject(doc, immagine);
      d->ResetToDefaults();
      d->SaveToStream(deletedPicture);
      delete d;
    }
    int reused = 0;
    for (int step = 0; step < 4000; ++step) {
      const int kind = gen() % 3 == 0 ? keyword : immagine;
      const int count = doc.ObjectCount(kind);
      // Fetched anew in each step, because earlier steps delete and replace objects. It is null
      // for an empty slot as well as for an empty list, so the cases below test it.
      TKDXoggetto* some = count ? doc.GetObject(kind, gen() % count) : nullptr;
      switch (gen() % 9) {
        case 0:
        case 1:
        case 2: {
          // The expected slot is taken before Register, which changes the very lists it is read
          // from.
          const int expected = firstFree(kind);
          TKDXoggetto* o = NewObject(doc, kind);
          if (kind == keyword) o->SetName("k" + std::to_string(step));
          QCOMPARE(o->Register(-1), expected);
          reused += expected < count;
          break;
        }
        case 3:
          if (some) some->ResetToDefaults();
          break;
        case 4:
          // These changes bypass the reset. A picture is switched by its status byte, 3 for free
          // and 0 for live; a keyword is switched by its name.
          if (some && kind == immagine) some->Record().SetU8(4, gen() % 2 ? 3 : 0);
          if (some && kind == keyword) some->SetName(gen() % 2 ? "-" : "word");
          break;
        case 5:
          if (some) {
            some->SetKind(kind);  // leaves its slot empty
            delete some;
          }
          break;
        case 6:
          // A live object gets new content. A deleted picture is brought back by status 0, so a
          // slot remembered as free must stop counting as free.
          if (some && !some->IsDeleted()) some->InitContent();
          else if (some) some->SetStatus(kind == immagine ? 0 : some->Status());
          break;
        case 7:
          if (some && kind == immagine) {
            // Each load moves the position, so the stream is rewound before every use.
            deletedPicture.SetPosition(0);
            some->LoadFromStream(deletedPicture);
          }
          break;
        case 8:
          if (count) {  // an explicit slot replaces what is there
            const int at = int(gen() % count);
            QCOMPARE(NewObject(doc, kind)->Register(at), at);
          }
          break;
      }
    }
    // Without this check the test could pass by appending alone and prove nothing about reuse.
    QVERIFY(reused > 100);  // the walk found free slots inside the lists, not only at their ends
  }

  // A loaded document's empty and deleted slots are the free ones.
  void firstFreeSlotAfterLoading() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("slots.kdx").toStdString();
    {
      TKDXset doc;
      for (int i = 0; i < 5; ++i) AddObject(doc, immagine);
      doc.GetObject(immagine, 3)->ResetToDefaults();
      QVERIFY(doc.SaveToFile(path));
    }
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    // Slot 3 was saved as deleted and is filled first. With no other gap, the next picture is
    // appended at 5.
    QCOMPARE(AddObject(doc, immagine)->Index(), 3);
    QCOMPARE(AddObject(doc, immagine)->Index(), 5);
    // The unique_ptr takes over the object just before the kind change removes it from the
    // document. From then on it is the only owner, and slot 1 is empty.
    std::unique_ptr<TKDXoggetto> taken(doc.GetObject(immagine, 1));
    taken->SetKind(immagine);
    QCOMPARE(AddObject(doc, immagine)->Index(), 1);
  }

  void specialObjects() {
    ScriptedPrompts prompts;
    TKDXset doc;
    // Counted first because a new document may already hold objects of this kind. The first
    // request for the page tree adds exactly one, and the later request must return the same
    // object.
    const int before = doc.ObjectCount(shortObj);
    TKDXoggetto* tree = doc.PageTreeObject();
    QCOMPARE(doc.ObjectCount(shortObj), before + 1);
    QCOMPARE(int(tree->Status()), 10);
    QCOMPARE(doc.Header().PageTree(), tree->Number());
    QCOMPARE(doc.PageTreeObject(), tree);
    QVERIFY(doc.CustomTreeObject() != tree);
    TKDXoggetto* values = doc.ValuesObject();
    QCOMPARE(int(values->Kind()), int(dbloc));
    QCOMPARE(int(values->Record().U8(46)), 1);
    QCOMPARE(values->GetValue("cart"), std::string("js.js"));
    QCOMPARE(doc.ValuesObject(), values);

    TKDXoggetto* page = NewObject(doc, testoHtml);
    // Offset 81 of a page holds the index of its frame map. Index 0 gives null while no map exists
    // and the map once one is registered there; a negative index or a page that does not exist
    // gives null.
    page->Record().SetI32(81, 0);
    page->Register(-1);
    QVERIFY(!doc.PageFrameMap(0));
    TKDXoggetto* map = NewObject(doc, mappaFrame);
    map->Register(-1);
    QCOMPARE(doc.PageFrameMap(0), map);
    page->Record().SetI32(81, -5);
    QVERIFY(!doc.PageFrameMap(0));
    QVERIFY(!doc.PageFrameMap(7));

    // Three states in turn: "." before a password is set, the stored one once the flag byte is on,
    // and an empty text for a version 1 header although the password is still stored.
    QCOMPARE(doc.GetEditPassword(), std::string("."));
    doc.Header().SetPassword("secret");
    doc.Header().SetU8(1623, 1);
    QCOMPARE(doc.GetEditPassword(), std::string("secret"));
    doc.Header().SetVersion(1);
    QCOMPARE(doc.GetEditPassword(), std::string());
  }

  void uniqueStyleName_data() {
    QTest::addColumn<QStringList>("styles");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unique");
    QTest::newRow("unused") << QStringList{} << "Heading" << "Heading";
    QTest::newRow("next number") << QStringList{"Heading", "Heading 1"} << "Heading" << "Heading 2";
    // The lowest free number is used, not the one after the highest: with "Heading 2" taken, 1 is
    // still free.
    QTest::newRow("gap") << QStringList{"Heading", "Heading 2"} << "Heading" << "Heading 1";
    QTest::newRow("case ignored") << QStringList{"HEADING"} << "heading" << "heading 1";
    // The built-in styles count as taken names although the row adds no style.
    QTest::newRow("built-in") << QStringList{} << "[no style]" << "[no style] 1";
    // The leading "-" is a mark for the test and not part of the name: that style is added and
    // then deleted.
    QTest::newRow("deleted name free") << QStringList{"-Heading"} << "Heading" << "Heading";
  }
  void uniqueStyleName() {
    QFETCH(QStringList, styles);
    QFETCH(QString, name);
    QFETCH(QString, unique);
    TKDXset doc;
    for (const QString& s : styles) {
      TKDXoggetto* style = AddStyle(doc, s.startsWith('-') ? s.mid(1).toStdString() : s.toStdString());
      if (s.startsWith('-')) {
        // The name is kept and written back after the reset, so the deleted slot still carries it.
        // The name can then be free only because deleted styles are skipped.
        const std::string keep = style->GetName();
        style->ResetToDefaults();
        style->SetName(keep);
      }
    }
    QCOMPARE(QString::fromStdString(doc.UniqueStyleName(name.toStdString())), unique);
  }

  void makeStyleNamesUnique_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("after");
    // The comparison ignores case: "a" clashes with "A" and becomes "a 1". That uses up number 1
    // for "A" too, so the third style becomes "A 2". The first holder of a name keeps it.
    QTest::newRow("case and repeats") << QStringList{"A", "a", "A"} << QStringList{"A", "a 1", "A 2"};
    QTest::newRow("already unique") << QStringList{"A", "B"} << QStringList{"A", "B"};
    QTest::newRow("taken number") << QStringList{"A 1", "A", "A"} << QStringList{"A 1", "A", "A 2"};
  }
  void makeStyleNamesUnique() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, after);
    TKDXset doc;
    std::vector<TKDXoggetto*> styles;
    for (const QString& n : names) styles.push_back(AddStyle(doc, n.toStdString()));
    doc.MakeStyleNamesUnique();
    for (int i = 0; i < after.size(); ++i) QCOMPARE(QString::fromStdString(styles[size_t(i)]->GetName()), after[i]);
    // Two built-in styles come first, so with three added ones the last is at 2 + 3 - 1 = 4.
    QCOMPARE(doc.StyleIndexByName(after.last().toStdString()), 2 + int(styles.size()) - 1);
  }

  void stylesByNameAndReplace() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* body = AddStyle(doc, "Body");
    TKDXoggetto* quote = AddStyle(doc, "Quote");
    QCOMPARE(doc.StyleByName("BODY"), body);
    QVERIFY(!doc.StyleByName("Nope"));
    QCOMPARE(doc.StyleNames(), (std::vector<std::string>{"[no style intab]", "[no style]", "Body", "Quote"}));
    TKDXoggetto* page = NewObject(doc, testoHtml);
    // The length 36 covers the 35 characters and the literal's own zero. It has to be recounted
    // when the text changes, since a larger value would read past the literal.
    page->SetFirstStream(Mem(std::string("<Z S3 >one<Z S2 >two<Z S3 B1 >three", 36) + '\0'));
    page->Register(-1);
    // Replacing a style by itself, or by slot 9, which does not exist, does nothing and returns 0.
    QCOMPARE(doc.ReplaceStyle(3, 3), 0);
    QCOMPARE(doc.ReplaceStyle(3, 9), 0);
    // The page has two tags with style 3 and both change, but the result is 1, so the tags are not
    // what is counted. The B1 attribute next to the style number must survive.
    QCOMPARE(doc.ReplaceStyle(3, 2), 1);
    QCOMPARE(page->FirstMemoryStream()->AsString(), std::string("<Z S2 >one<Z S2 >two<Z S2 B1 >three", 36) + '\0');
    QVERIFY(quote->IsDeleted());
    QCOMPARE(doc.ReplaceStyle(3, 2), 0);  // a deleted style is not replaced again
  }

  void imageCache() {
    ScriptedPrompts prompts;
    TKDXset doc;
    doc.MaxCacheImg = 2;
    std::vector<TKDXoggetto*> pics;
    for (int i = 0; i < 3; ++i) {
      pics.push_back(NewObject(doc, immagine));
      pics.back()->Register(-1);
    }
    // With room for two pictures, adding the third drops the first one added. The widths 1, 2 and
    // 3 show which picture is held for which object.
    for (int i = 0; i < 3; ++i) doc.CachePicture(pics[size_t(i)], Picture(i + 1));
    QCOMPARE(doc.CachedPictureCount(), 2);
    QVERIFY(!doc.CachedPicture(pics[0]));
    QCOMPARE(doc.CachedPicture(pics[2])->Width(), 3);
    doc.CachePicture(pics[1], Picture(9));  // already cached: keeps its picture
    QCOMPARE(doc.CachedPicture(pics[1])->Width(), 2);
    QCOMPARE(doc.CachedPictureCount(), 2);

    TKDXoggetto* page = NewObject(doc, testoHtml);
    // Only picture objects can be cached. A page gives one message and no entry.
    doc.CachePicture(page, Picture(1));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"What happens? Image cache bug?"});
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Error!"));
    QVERIFY(!doc.CachedPicture(page));
    delete page;

    pics[2]->ResetToDefaults();  // a reset picture leaves the cache
    QVERIFY(!doc.CachedPicture(pics[2]));
    doc.DropCachedImage(pics[1]);
    QCOMPARE(doc.CachedPictureCount(), 0);

    // A picture decoded from its content goes through the cache.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    img.save(&buf, "PNG");
    pics[0]->SetFirstStream(Mem(png.toStdString()));
    const PictureRef decoded = pics[0]->GetPicture();
    QVERIFY(decoded);
    QCOMPARE(decoded->Image().size(), QSize(3, 2));
    // The same shared picture must come back, not a second decoded copy.
    QCOMPARE(doc.CachedPicture(pics[0]), decoded);
    doc.ClearImageCache();
    QCOMPARE(doc.CachedPictureCount(), 0);
  }

  // A cache limit below 1 still gives the picture asked for; only the newest picture is kept.
  void pictureWithoutRoomInTheCache_data() {
    QTest::addColumn<int>("limit");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -3;
  }
  void pictureWithoutRoomInTheCache() {
    QFETCH(int, limit);
    TKDXset doc;
    doc.MaxCacheImg = limit;
    std::vector<TKDXoggetto*> pics;
    // The widths differ so that a mix-up of the two pictures would show in the size checks.
    for (int w : {3, 5}) {
      QImage img(w, 2, QImage::Format_RGB32);
      img.fill(Qt::blue);
      QByteArray png;
      QBuffer buf(&png);
      img.save(&buf, "PNG");
      pics.push_back(NewObject(doc, immagine));
      pics.back()->Register(-1);
      pics.back()->SetFirstStream(Mem(png.toStdString()));
    }
    const PictureRef first = pics[0]->GetPicture();
    QVERIFY(first);
    QCOMPARE(first->Image().size(), QSize(3, 2));
    const PictureRef second = pics[1]->GetPicture();
    QVERIFY(second);
    QCOMPARE(second->Image().size(), QSize(5, 2));
    QCOMPARE(first->Image().size(), QSize(3, 2));  // still shown by its holder after leaving the cache
    // The count is 1 even for a limit of 0 or -3: the newest picture stays and pushes out the one
    // before it.
    QCOMPARE(doc.CachedPictureCount(), 1);
    QVERIFY(!doc.CachedPicture(pics[0]));
  }

  void workFolder() {
    // Declared outside the block because the path is still needed after the document is gone, to
    // check that the folder went with it.
    std::string folder;
    {
      TKDXset doc;
      folder = doc.GetWorkFolder();
      QCOMPARE(doc.GetWorkFolder(), folder);
      // The added "/" makes sure that the folder lies inside the private one and not beside it
      // under a name that starts the same way.
      QVERIFY(folder.rfind(PrivateTempFolder() + "/", 0) == 0);
      QVERIFY(fs::is_directory(folder));
      QCOMPARE(doc.UniqueWorkFileName("c:\\pics\\a.gif"), folder + "/a.gif");
      QCOMPARE(doc.UniqueWorkFileName("../../etc/passwd"), folder + "/passwd");
      // The file has to exist on disk for its name to be taken. The next request then gets "re",
      // six hex digits and the old extension.
      WriteBytes(folder + "/a.gif", {'x'});
      const QString taken = QString::fromStdString(doc.UniqueWorkFileName("c:\\pics\\a.gif"));
      QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(QString::fromStdString(folder)) + "/re[0-9a-f]{6}\\.gif$")
                   .match(taken).hasMatch(), qPrintable(taken));
      // None of these has a usable last component, so each gets a made-up name without extension,
      // still directly in the work folder.
      for (const char* bad : {"..", ".", "", "x/..", "c:\\.."}) {
        const std::string p = doc.UniqueWorkFileName(bad);
        QVERIFY2(QRegularExpression("/re[0-9a-f]{6}$").match(QString::fromStdString(p)).hasMatch(), p.c_str());
        QCOMPARE(p.substr(0, folder.size() + 1), folder + "/");
      }
      // Clearing the document removes the files at the top of the folder, not its sub-folders.
      fs::create_directory(folder + "/sub");
      WriteBytes(folder + "/sub/keep", {'k'});
      doc.ClearDocument();
      QVERIFY(!fs::exists(folder + "/a.gif"));
      QVERIFY(fs::exists(folder + "/sub/keep"));
    }
    QVERIFY(!fs::exists(folder));  // the container removes its folder
  }

  void embeddedFileNames() {
    TKDXset doc;
    TKDXoggetto* f = NewObject(doc, genLink);
    f->SetFileName("/home/me/Report.PDF");
    f->Register(-1);
    QCOMPARE(f->GetFileName(), std::string("Report.PDF"));
    TKDXoggetto* g = NewObject(doc, immagine);
    // The bare name differs from "Report.PDF" only in case and belongs to another kind, yet it
    // counts as taken. The made-up name keeps the extension.
    g->SetFileName("c:\\other\\report.pdf");
    QVERIFY2(QRegularExpression("^ed[0-9a-f]{6}\\.pdf$").match(QString::fromStdString(g->GetFileName())).hasMatch(),
             g->GetFileName().c_str());
    delete g;
  }

  // A stored name is the name of a file, never a folder or a path: with or without an owning document,
  // a path keeps its last component and "." or ".." takes a made-up name.
  void embeddedFileNamesNameNoFolder() {
    TKDXset doc;
    const struct {
      const char* given;
      const char* kept;  // nullptr: a made-up name
    } rows[] = {
        {"a\\b\\c.pdf", "c.pdf"}, {"../../etc/x.png", "x.png"}, {"c:\\x\\..\\y.gif", "y.gif"},
        {"..", nullptr},        {".", nullptr},              {"x/..", nullptr},
        {"c:\\books\\..", nullptr}, {"dir/", nullptr},         {"", nullptr},
    };
    for (bool owned : {true, false}) {
      for (int kind : {genLink, immagine}) {
        for (const auto& row : rows) {
          // The objects are not registered and go at the end of each pass, so a name kept in one
          // row cannot clash with the same name in a later one.
          std::unique_ptr<TKDXoggetto> o(owned ? NewObject(doc, kind) : new TKDXoggetto);
          if (!owned) o->SetKind(kind);
          o->SetFileName(row.given);
          const QString name = QString::fromStdString(o->GetFileName());
          if (row.kept) QCOMPARE(name, QString(row.kept));
          else QVERIFY2(QRegularExpression("^ed[0-9a-f]{6}$").match(name).hasMatch(), qPrintable(row.given + (" -> " + name)));
        }
      }
    }
  }

  void parseDocumentLink_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("page");
    // The page column shows how the number is reported: 7 is the test's own start value, left
    // alone when the text is not a document link; -2 means no page was given; 0 means that the
    // page text was not a usable number.
    QTest::newRow("not a document link") << "" << "http://x" << false << "" << false << 7;
    // Stored links may be written with "\" and a drive: they come out as native paths, a drive
    // standing for the root.
    QTest::newRow("full name and page") << "" << "zettar://c:\\books\\b.kdx|12" << true << "/books/b.kdx" << false << 12;
    QTest::newRow("page not a number") << "" << "zettar://c:\\books\\b.kdx|x" << true << "/books/b.kdx" << false << 0;
    QTest::newRow("page with letters") << "" << "zettar://c:\\books\\b.kdx|12x" << true << "/books/b.kdx" << false << 0;
    QTest::newRow("negative page") << "" << "zettar:c:\\b.kdx|-4" << true << "/b.kdx" << false << 0;
    QTest::newRow("drive without folder") << "" << "zettar:D:b.kdx" << true << "/b.kdx" << false << -2;
    // Thirteen digits do not fit 32 bits, so the page becomes 0 instead of a wrapped number.
    QTest::newRow("page too long") << "" << "zettar:/b.kdx|1234567890123" << true << "/b.kdx" << false << 0;
    QTest::newRow("trailing bar") << "" << "zettar://c:\\books\\b.kdx|" << true << "/books/b.kdx" << false << -2;
    QTest::newRow("no bar") << "" << "zettar:/books/b.kdx" << true << "/books/b.kdx" << false << -2;
    QTest::newRow("root with backslash") << "" << "zettar:\\books\\b.kdx" << true << "/books/b.kdx" << false << -2;
    // "%D" stands for the test's temporary folder. Relative links are resolved against the folder
    // of the open document, not the current one.
    QTest::newRow("relative") << "%D/books/a.kdx" << "zettar:sub/b.kdx|3" << true << "%D/books/sub/b.kdx" << false << 3;
    QTest::newRow("relative with backslashes") << "%D/books/a.kdx" << "zettar:sub\\b.kdx|3" << true << "%D/books/sub/b.kdx" << false << 3;
    // The ".." stays in the result: the path is joined but not shortened.
    QTest::newRow("relative, up a folder") << "%D/books/a.kdx" << "zettar:..\\other\\b.kdx" << true << "%D/books/../other/b.kdx" << false << -2;
    QTest::newRow("drive in a document") << "%D/books/a.kdx" << "zettar:c:\\books\\b.kdx" << true << "/books/b.kdx" << false << -2;
    // The same-document flag stays false here; the next row expects it to be true for a link that
    // has the full path.
    QTest::newRow("relative name of the open file") << "%D/b.kdx" << "zettar:b.kdx" << true << "%D/b.kdx" << false << -2;
    QTest::newRow("same document") << "%D/A.kdx" << "zettar:%D/A.kdx|2" << true << "%D/A.kdx" << true << 2;
    // Paths are compared exactly: another spelling names another file.
    QTest::newRow("other case, other file") << "%D/A.kdx" << "zettar:%D/a.KDX|2" << true << "%D/a.KDX" << false << 2;
  }
  void parseDocumentLink() {
    QFETCH(QString, open);
    QFETCH(QString, link);
    QFETCH(bool, ok);
    QFETCH(QString, file);
    QFETCH(bool, same);
    QFETCH(int, page);
    QTemporaryDir dir;
    open.replace("%D", dir.path());
    link.replace("%D", dir.path());
    file.replace("%D", dir.path());
    TKDXset doc;
    if (!open.isEmpty()) {
      ScriptedPrompts prompts;
      QVERIFY(doc.SaveToFile(open.toStdString()));  // binds the document to that file
      QCOMPARE(QString::fromStdString(doc.KDXFileName()), open);
    }
    // The start values differ from those expected of a refused link, so the test sees that the
    // name is emptied and the flag cleared.
    std::string name = "junk";
    bool isSame = true;
    int32_t p = 7;
    QCOMPARE(doc.ParseDocumentLink(link.toStdString(), name, isSame, p), ok);
    QCOMPARE(QString::fromStdString(name), file);
    QCOMPARE(isSame, same);
    QCOMPARE(p, page);
  }

  // A CD-folder link is a path under the folder stored for the CD, whichever separators it was
  // written with.
  void cdDriveLinks() {
    QTemporaryDir home;
    // Points the settings at a temporary folder, so the test neither reads nor changes the user's
    // own. Each change of this variable is followed by ResetAll, so that the store starts afresh
    // from the new place.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    RegistryStore::ResetAll();
    ScriptedPrompts prompts;
    TKDXset doc;
    std::string name;
    bool same = false;
    int32_t page = 0;
    // Not allowed to ask and no folder stored: the rest is taken from the root.
    QVERIFY(doc.ParseDocumentLink("zettar:cddrive:\\books\\b.kdx|1", name, same, page));
    QCOMPARE(name, std::string("/books/b.kdx"));
    QVERIFY(prompts.Records().empty());
    // Allowed to ask (page -2): the chosen folder is stored and used.
    prompts.QueueFolder(true, "/media/cd/");
    // The page is passed both ways: -2 on entry permits the question, and the call writes the page
    // of the link back. It therefore has to be set again before calls that may ask.
    page = -2;
    QVERIFY(doc.ParseDocumentLink("zettar:CDDRIVE:\\books\\b.kdx", name, same, page));
    QCOMPARE(name, std::string("/media/cd/books/b.kdx"));
    QCOMPARE(prompts.Records().size(), size_t(1));
    QCOMPARE(prompts.Records()[0].box.caption, std::string("\rSelect CD path:"));
    QCOMPARE(ReadRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive"), std::string("/media/cd/"));
    const struct {
      const char* link;
      const char* file;
    } stored[] = {
        {"zettar:cddrive:\\x.kdx", "/media/cd/x.kdx"},
        {"zettar:cddrive:sub\\x.kdx", "/media/cd/sub/x.kdx"},
        {"zettar:cddrive:/sub/x.kdx", "/media/cd/sub/x.kdx"},
        {"zettar://cddrive:\\\\sub\\x.kdx|4", "/media/cd/sub/x.kdx"},
    };
    for (const auto& row : stored) {
      page = -2;
      QVERIFY(doc.ParseDocumentLink(row.link, name, same, page));
      QCOMPARE(name, std::string(row.file));
    }
    QCOMPARE(prompts.Records().size(), size_t(1));  // asked once only
    // A folder stored without its final separator gets one.
    WriteRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive", "/mnt/disc");
    QVERIFY(doc.ParseDocumentLink("zettar:cddrive:\\books\\b.kdx", name, same, page));
    QCOMPARE(name, std::string("/mnt/disc/books/b.kdx"));
    // A store that cannot be written reports its key as "notfound": that is no CD folder either.
    qputenv("XDG_CONFIG_HOME", "/dev/null/none");
    RegistryStore::ResetAll();
    // With 0 the call may not ask, so the link has to fall back to the root.
    page = 0;
    QVERIFY(doc.ParseDocumentLink("zettar:cddrive:\\x.kdx", name, same, page));
    QCOMPARE(name, std::string("/x.kdx"));
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    RegistryStore::ResetAll();
  }
};

// Runs without a display: the pictures used here are QImage objects, which need no window system.
QTEST_GUILESS_MAIN(TstKdxSet)
#include "tst_kdxset.moc"
