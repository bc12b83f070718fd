// The .kdx file: round trips of every kind, golden bytes, version-1 files, load failures and safe saving.
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Messages.h"
#include "common/system/ProgramFlags.h"
#include "document/KdxTestSupport.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/TogBackup.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;
namespace fs = std::filesystem;

namespace {

// Stream fields by kind as the file layout gives them: offset and width of every position and length.
std::vector<std::pair<int, int>> StreamFieldBytes(int kind) {
  switch (kind) {
    case 0: return {{0, 4}, {185, 4}, {239, 4}, {243, 4}};
    case 2: case 3: return {{0, 4}, {85, 4}};
    case 5: case 6: return {{0, 4}, {174, 4}};
    case 8: return {{0, 4}, {85, 2}, {58, 4}, {62, 4}};
    case 9: return {{0, 4}, {85, 4}, {97, 4}, {101, 4}};
    case 10: return {{0, 4}, {5, 4}, {39, 4}, {43, 4}};
    case 11: return {{0, 4}, {13, 4}, {20, 4}, {24, 4}};
    case 12: return {{0, 4}, {13, 4}, {72, 4}, {76, 4}};
    case 13: return {{0, 4}, {13, 4}, {38, 4}, {42, 4}};
    case 16: return {{61, 4}, {65, 4}};
    case 20: return {{0, 4}, {13, 4}, {184, 4}, {188, 4}};
    case 21: return {{0, 4}, {13, 4}, {452, 4}, {456, 4}};
    case 22: return {{195, 4}, {199, 4}};
    case 23: return {{356, 4}, {360, 4}};
    case 24: return {{0, 4}, {13, 4}, {38, 4}, {42, 4}};
    default: return {};
  }
}

const int kStoredSize[26] = {292, 133, 93, 93, 80, 667, 667, 465, 220, 112, 47, 28, 80,
                             67,  0,   0,  553, 103, 38, 75, 192, 460, 203, 364, 46, 0};

// A byte of each kind's record outside its status, names and stream fields, to tell records apart.
int DistinctOffset(int k) {
  switch (k) {
    case 3: return 90;
    case 4: case 19: return 60;
    case 10: return 17;
    case 11: return 9;
    case 12: return 70;
    case 13: return 50;
    case 17: return 100;
    case 18: return 37;
    case 23: return 300;
    case 24: return 30;
    default: return 110;
  }
}

bool HasStream1(int k) { return k == 0 || k == 3 || k == 5 || k == 8 || k == 9 || (k >= 10 && k <= 13) || k == 20 || k == 21 || k == 24; }
bool HasStream2(int k) { return k == 0 || k == 8 || (k >= 10 && k <= 13) || (k >= 20 && k <= 24) || k == 16; }

// The stored bytes of a record with its stream positions and lengths blanked out.
std::vector<uint8_t> StoredRecord(const TKDXoggetto& o) {
  std::vector<uint8_t> r(o.Record().Data(), o.Record().Data() + kStoredSize[o.Kind()]);
  for (auto [off, width] : StreamFieldBytes(o.Kind()))
    for (int i = 0; i < width; ++i) r[size_t(off + i)] = 0;
  return r;
}

struct Expected {
  int kind;
  int32_t index;
  std::vector<uint8_t> record;
  std::string first, second;
  bool deleted;
};

class FakeView : public TKDXsetView {
 public:
  int page = 4;
  std::vector<int> shown;
  int MainPageNumber() const override { return page; }
  void SetMainPageNumber(int p) override { page = p; shown.push_back(p); }
  void ClosePage() override {}
  void DocumentGone() override {}
};

}  // namespace

class TstKdxFile : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  std::string Path(const char* name) { return dir.filePath(name).toStdString(); }

  // A document with one live object of every kind that can be made, and a deleted one with a stream.
  std::vector<Expected> FillEveryKind(TKDXset& doc, const std::string& sourceFile) {
    std::vector<Expected> out;
    for (int k = 0; k <= 24; ++k) {
      if (k == zipLink || k == mappaClic || k == spazio4 || k == spazio5) continue;
      TKDXoggetto* o = NewObject(doc, k);
      if (k == programma) o->SetStatus(2);
      o->SetName("obj-" + std::to_string(k));
      o->Record().SetU8(DistinctOffset(k), uint8_t(0x40 + k));
      if (HasStream1(k)) {
        std::string content = "first-" + std::to_string(k);
        if (k == genLink || k == immagine) content = std::string("\0\x01\xff binary ", 11) + content;
        if (k == testoHtml) content = std::string("<Z S0 >Hello", 12) + '\0';
        o->SetFirstStream(Mem(content));
      }
      if (HasStream2(k)) o->SetSecondStream(Mem("second-" + std::to_string(k)));
      o->Register(-1);
    }
    // A stored file whose content comes from the file named by its path.
    TKDXoggetto* f = NewObject(doc, genLink);
    f->SetFileName(sourceFile);
    f->SetPath(sourceFile);
    f->Register(-1);
    // A deleted special link keeps its slot but writes no content.
    TKDXoggetto* gone = NewObject(doc, speclink);
    gone->Register(-1);
    gone->ResetToDefaults();
    gone->SetSecondStream(Mem("must not be written"));

    for (int k = 0; k <= 25; ++k)
      for (int i = 0; i < doc.ObjectCount(k); ++i) {
        const TKDXoggetto* o = doc.GetObject(k, i);
        out.push_back({k, i, StoredRecord(*o), o->IsDeleted() ? "" : Content(*o), o->IsDeleted() ? "" : Second(*o), o->IsDeleted()});
      }
    return out;
  }

  void CheckAgainst(const TKDXset& doc, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
      const TKDXoggetto* o = doc.GetObject(e.kind, e.index);
      QVERIFY2(o, qPrintable(QString("kind %1 index %2 missing").arg(e.kind).arg(e.index)));
      QCOMPARE(int(o->Kind()), e.kind);
      QCOMPARE(StoredRecord(*o), e.record);
      QCOMPARE(o->IsDeleted(), e.deleted);
      if (e.deleted) {
        QVERIFY(!o->HasFirstStream() && !o->SecondStream());
      } else {
        QCOMPARE(Content(*o), e.first);
        QCOMPARE(Second(*o), e.second);
      }
    }
  }

  // Everything a document holds that a save writes or a reader sees, object by object, as text.
  static QStringList Dump(const TKDXset& doc) {
    QStringList out;
    for (int k = 0; k < kKindListCount; ++k)
      for (int i = 0; i < doc.ObjectCount(k); ++i) {
        const TKDXoggetto* o = doc.GetObject(k, i);
        if (!o) {
          out << QString("%1/%2 empty").arg(k).arg(i);
          continue;
        }
        out << QString("%1/%2 %3 deleted %4 in file %5 path '%6' record %7 first '%8' second '%9'")
                   .arg(k)
                   .arg(i)
                   .arg(o->Index())
                   .arg(o->IsDeleted())
                   .arg(o->FirstStreamInFile())
                   .arg(QString::fromStdString(o->Path()))
                   .arg(QString(QByteArray(reinterpret_cast<const char*>(o->Record().Data()), kRecordBytes).toHex()))
                   .arg(QString(QByteArray::fromStdString(o->HasFirstStream() ? Content(*o) : "<none>").toHex()))
                   .arg(QString(QByteArray::fromStdString(o->SecondStream() ? Second(*o) : "<none>").toHex()));
      }
    out << QString("styles %1 %2").arg(doc.NoStyle() == doc.GetObject(stileParagrafo, 0)).arg(doc.NoStyleInTab() == doc.GetObject(stileParagrafo, 1));
    return out;
  }

  // A hand-made file: header, kind table, fixed area and variable data, as the layout describes them.
  struct Built {
    Bytes header{1978, 0};
    std::vector<std::pair<int, std::vector<std::vector<uint8_t>>>> kinds;  // per kind: record size and records
    std::string variable;
    int kindCount = 25;
    std::vector<uint8_t> Make() {
      Bytes f;
      f.append(header.b);
      std::vector<int> sizes(size_t(kindCount) + 1, 0);
      std::vector<std::vector<std::vector<uint8_t>>> recs(size_t(kindCount) + 1);
      for (auto& [k, r] : kinds) recs[size_t(k)] = r;
      for (auto& [k, r] : kinds) sizes[size_t(k)] = r.empty() ? 0 : int(r[0].size());
      int64_t offset = 0;
      for (int k = 0; k <= kindCount; ++k) {
        f.appendI32(offset);
        f.appendI32(sizes[size_t(k)]);
        f.appendI32(int64_t(recs[size_t(k)].size()));
        offset += int64_t(sizes[size_t(k)]) * int64_t(recs[size_t(k)].size());
      }
      f.appendI32(offset);
      for (auto& r : recs)
        for (auto& one : r) f.append(one);
      f.append(variable);
      return f.b;
    }
  };

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ProgramTitle = "Vellumark";
  }

  void everyKindRoundTrip() {
    ScriptedPrompts prompts;
    const std::string source = Path("source.bin");
    WriteBytes(source, {'P', 'K', 0, 1, 2, 3});
    TKDXset doc;
    const std::vector<Expected> expected = FillEveryKind(doc, source);
    const std::string a = Path("every.kdx");
    QVERIFY(doc.SaveToFile(a));
    QVERIFY(doc.WriteErrors.empty());
    QCOMPARE(doc.KDXFileName(), a);  // the document continues from the new file
    CheckAgainst(doc, expected);

    // Contents of stored files and pictures stay in the file after loading: re-saving copies them from it.
    TKDXset again;
    QVERIFY(again.LoadFromFile(a));
    const TKDXoggetto* picture = again.GetObject(immagine, 0);
    QVERIFY(picture->FirstStreamInFile() && !picture->FirstMemoryStream());
    CheckAgainst(again, expected);
    const std::string b = Path("every2.kdx");
    QVERIFY(again.SaveToFile(b));
    std::vector<uint8_t> fa = FileBytes(a), fb = FileBytes(b);
    QCOMPARE(fa.size(), fb.size());
    Bytes counter(4);
    std::copy(fa.begin() + 1632, fa.begin() + 1636, counter.b.begin());
    QCOMPARE(int(fb[1632]), int(fa[1632]) + 1);  // only the save counter differs
    std::copy(counter.b.begin(), counter.b.end(), fb.begin() + 1632);
    QVERIFY(fa == fb);
    CheckAgainst(again, expected);
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // A save over the e-book's own file leaves the document as reading the new file would give it: what
  // the next saves write is byte for byte what they write after the file is read again, and the open
  // document holds what a fresh reader of the file sees. Two routes side by side: one document goes on
  // from its save, the other is read again from its file after each save.
  void saveOverItsOwnFileIsAsIfReadAgain() {
    ScriptedPrompts prompts;
    const std::string source = Path("kept-source.bin");
    WriteBytes(source, {'P', 'K', 0, 9, 8, 7});
    QDir().mkpath(dir.filePath("going-on"));
    QDir().mkpath(dir.filePath("read-again"));
    const std::string kept = Path("going-on/book.kdx"), again = Path("read-again/book.kdx");
    TKDXset a;
    FillEveryKind(a, source);
    TKDXoggetto* gone = AddObject(a, keyword);  // an empty slot: stored as a free slot of its kind
    a.ClearSlot(keyword, gone->Index());
    delete gone;
    // A protected page shown in clear is enciphered by the save.
    TIniFile(a.PasswordListName(), 0600).WriteString("globalpasswords", "pass3", "Secret");
    TKDXoggetto* secret = AddObject(a, testoHtml);
    secret->SetFirstStreamText(std::string("<Z S0 >A protected page", 23) + '\0');
    secret->Record().SetU8(194, 131);
    QVERIFY(a.SaveToFile(kept));
    QCOMPARE(int(secret->Record().U8(194)), 3);
    QVERIFY(Content(*secret).find("protected page") == std::string::npos);
    std::filesystem::copy_file(kept, again);
    std::filesystem::copy_file(Path("going-on/book.vkp"), Path("read-again/book.vkp"));
    TKDXset b;
    QVERIFY(b.LoadFromFile(again));
    QCOMPARE(Dump(a), Dump(b));

    // The same edits on both: contents move in the file, objects come, change and go.
    auto edit = [](TKDXset& doc, int round) {
      const std::string r = std::to_string(round);
      doc.GetObject(testoHtml, 0)->SetFirstStreamText("<Z S0 >Changed in round " + r + std::string(1, '\0'));
      TKDXoggetto* picture = NewObject(doc, immagine);
      picture->SetName("picture-" + r);
      picture->SetFirstStream(Mem("new picture bytes of round " + r));
      picture->Register(-1);
      AddObject(doc, internetLink)->SetName("http://example.org/" + r);  // its status changes when read
      doc.GetObject(speclink, 0)->SetSecondStream(Mem("longer second stream of the special link, round " + r));
      doc.GetObject(genLink, round % 2)->ResetToDefaults();  // deleted: its slot stays, its content goes
      TKDXoggetto* table = doc.GetObject(tabellaHtml, 0);
      table->Record().SetI32(81, round == 1 ? 0 : 3);  // no cells: its cell block is not read back
      table->SetFirstStream(Mem("cells " + r));
    };
    for (int round = 1; round <= 3; ++round) {
      edit(a, round);
      edit(b, round);
      QVERIFY(a.SaveToFile(kept));
      QVERIFY(b.SaveToFile(again));
      QVERIFY(b.LoadFromFile(again));
      QVERIFY2(FileBytes(kept) == FileBytes(again), qPrintable(QString("round %1").arg(round)));
      QCOMPARE(Dump(a), Dump(b));
      QCOMPARE(a.KDXFileName(), kept);
      QVERIFY(!a.Modified);
    }
    // The contents the document reads from its file lie where the last save put them.
    TKDXset fresh;
    QVERIFY(fresh.LoadFromFile(kept));
    QCOMPARE(Dump(a), Dump(fresh));
    QCOMPARE(Content(*a.GetObject(immagine, 2)), std::string("new picture bytes of round 2"));
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  void goldenSmallDocument() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* page = NewObject(doc, testoHtml);
    page->SetName("Home page of the golden book");  // longer than any reset title
    page->Register(-1);
    TKDXoggetto* link = NewObject(doc, internetLink);
    link->SetName("http://example.org/");
    link->Register(-1);
    const std::string path = Path("golden.kdx");
    QVERIFY(doc.SaveToFile(path));

    Bytes h(1978, 0);
    h.raw(0, "NORO");
    h.str(4, "Untitled");  // a shorter title leaves the bytes after it as they were
    h.str(4, "golden");
    h.str(1346, "golden");
    std::string user = UserName();
    if (user.size() > 79) user.resize(79);
    h.str(1540, user);
    h.b[1620] = 25;
    h.i16(1621, 2);
    h.i32(1632, 3);
    h.b[1639] = 1;
    h.b[1641] = 1;
    h.str(1642, "Courier New");
    h.str(1682, "Times New Roman");
    h.i16(1722, 96);
    h.i32(1724, -1);
    h.i32(1728, -1);
    h.i32(1736, 0xC0C0C0);
    h.i32(1740, -1);
    h.i16(1744, 1033);
    h.i32(1746, 0);
    h.i32(1750, 0xFF0000);
    h.i32(1754, 255);
    h.i32(1758, 0x0D000000);  // the values object, name/value block 0
    h.b[1762] = 1;
    h.b[1784] = 1;

    const std::string text = std::string("<Z S0 >", 7) + '\0';
    const std::string values = "index\r\nindex.htm\r\ncart\r\njs.js\r\n";
    Bytes pg(292, 0xFF);
    pg.b[4] = 0;
    pg.str(5, "Home page of the golden book");
    pg.i32(85, -1);
    pg.i32(89, 0);
    pg.i32(93, 0xFF0000);
    pg.i32(97, 255);
    pg.i32(101, 0xC0C0C0);
    pg.b[189] = 1;
    pg.i16(191, 1033);
    pg.b[195] = 2;
    pg.i32(196, 2);
    pg.b[200] = 0;
    pg.i32(0, 0);
    pg.i32(185, int64_t(text.size()));
    pg.i32(239, int64_t(text.size()));
    pg.i32(243, 0);
    Bytes ln(133, 0xFF);
    ln.b[4] = 4;
    ln.str(5, "http://example.org/");
    Bytes db(67, 0xFF);
    db.b[4] = 7;
    db.str(17, "db");
    db.b[46] = 1;
    db.i32(0, int64_t(text.size()));
    db.i32(13, int64_t(values.size()));
    db.i32(38, int64_t(text.size() + values.size()));
    db.i32(42, 0);
    auto style = [](const std::string& name, int margins) {
      Bytes s(103, 0);
      s.b[4] = 1;
      s.str(5, name);
      s.str(39, "Times New Roman");
      s.i16(72, 12);
      s.i16(79, -1);
      s.i32(81, 0xFF0000);
      s.b[85] = 4;
      s.i16(86, margins);
      s.i16(88, margins);
      s.i16(94, -32000);
      s.b[98] = 1;
      return s;
    };
    const int sizes[26] = {292, 133, 93, 93, 80, 667, 667, 465, 220, 112, 47, 28, 80,
                           67,  0,   0,  553, 103, 38, 75, 192, 460, 203, 364, 46, 0};
    const int counts[26] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes expected;
    expected.append(h.b);
    int64_t offset = 0;
    for (int k = 0; k < 26; ++k) {
      expected.appendI32(offset);
      expected.appendI32(sizes[k]);
      expected.appendI32(counts[k]);
      offset += int64_t(sizes[k]) * counts[k];
    }
    expected.appendI32(offset);
    QCOMPARE(offset, int64_t(292 + 133 + 67 + 2 * 103));
    expected.append(pg.b);
    expected.append(ln.b);
    expected.append(db.b);
    expected.append(style("[no style]", 10).b);
    expected.append(style("[no style intab]", 0).b);
    expected.append(text);
    expected.append(values);

    const std::vector<uint8_t> actual = FileBytes(path);
    QCOMPARE(actual.size(), expected.b.size());
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != expected.b[i]) QFAIL(qPrintable(QString("first difference at byte %1").arg(i)));

    // Read back: a web link stored with status 4 becomes 7; the values survive.
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    QCOMPARE(int(back.GetObject(internetLink, 0)->Status()), 7);
    QCOMPARE(back.ValuesObject()->GetValue("INDEX"), std::string("index.htm"));
    QCOMPARE(back.Header().Title(), std::string("golden"));
    QCOMPARE(back.NoStyle(), back.GetObject(stileParagrafo, 0));
    QCOMPARE(back.NoStyleInTab(), back.GetObject(stileParagrafo, 1));
  }

  void version1FileConverts() {
    ScriptedPrompts prompts;
    Built v;
    v.kindCount = 12;
    v.header.raw(0, "NORO");
    v.header.str(4, "Old");
    v.header.str(1540, "someone");
    v.header.b[1620] = 12;
    v.header.i16(1621, 1);
    v.header.i32(1632, 5);
    const std::string text = std::string("<Z S0 >see <$06000001>pic<%> and <$02000000>file<%>", 51) + '\0';
    const std::string zip = "PKzip", existing = "GIFe", clic = "GIFclic";
    Bytes page(242, 0xFF);
    page.b[4] = 0;
    page.str(5, "Start");
    page.i32(0, 0);
    page.i32(185, int64_t(text.size()));
    Bytes zl(92, 0xFF);
    zl.b[4] = 4;
    zl.str(5, "c:\\old\\f.zip");
    zl.i32(0, int64_t(text.size()));
    zl.i32(85, int64_t(zip.size()));
    Bytes img(666, 0xFF);
    img.b[4] = 0;
    img.str(5, "existing");
    img.str(94, "e.gif");
    img.i32(0, int64_t(text.size() + zip.size()));
    img.i32(174, int64_t(existing.size()));
    Bytes dead(666, 0xFF);
    dead.b[4] = 3;
    Bytes map(666, 0xFF);
    map.b[4] = 0;
    map.str(5, "pic");
    map.str(94, "E.GIF");
    map.i32(0, int64_t(text.size() + zip.size() + existing.size()));
    map.i32(174, int64_t(clic.size()));
    v.kinds = {{0, {page.b}}, {2, {zl.b}}, {5, {img.b}}, {6, {dead.b, map.b}}};
    v.variable = text + zip + existing + clic;
    const std::string path = Path("version1book.kdx");
    WriteBytes(path, v.Make());

    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    QCOMPARE(prompts.Records().size(), size_t(0));
    QCOMPARE(doc.Version(), 1);
    QCOMPARE(doc.ExpPrefix(), std::string("version1"));
    QCOMPARE(doc.Header().Authors(), std::string());
    QCOMPARE(doc.Header().HeaderPage(), -1);
    QCOMPARE(doc.Header().TextColour(), 0);
    QCOMPARE(doc.ObjectCount(mappaClic), 0);
    QCOMPARE(doc.ObjectCount(zipLink), 0);
    QCOMPARE(doc.ObjectCount(immagine), 2);
    QCOMPARE(doc.ObjectCount(stileParagrafo), 2);  // the file had none: the built-in ones were made

    TKDXoggetto* converted = doc.GetObject(mappaClic, 1);
    QVERIFY(converted);
    QCOMPARE(converted, doc.GetObject(immagine, 1));
    QCOMPARE(converted->Record().I32(662), 1);
    QCOMPARE(converted->Record().I32(77), 4);
    QCOMPARE(Content(*converted), clic);
    const std::string renamed = converted->GetFileName();
    QVERIFY2(QRegularExpression("^ed[0-9a-f]{6}\\.GIF$").match(QString::fromStdString(renamed)).hasMatch(), renamed.c_str());
    QVERIFY(!doc.GetObject(mappaClic, 0));  // the deleted clickable picture was dropped
    TKDXoggetto* file = doc.GetObject(zipLink, 0);
    QCOMPARE(file, doc.GetObject(genLink, 0));
    QCOMPARE(file->GetFileName(), std::string("f.zip"));
    QCOMPARE(Content(*file), zip);
    QVERIFY(!doc.GetObject(immagine, 7));
    QVERIFY(!doc.GetObject(tabellaHtml, 1));

    // The page's old text is converted on load: the picture stands in it as a placed picture, the
    // stored file by its new number.
    TKDXoggetto* start = doc.GetObject(testoHtml, 0);
    QCOMPARE(int(start->Record().U8(195)), 2);
    const auto markers = PageTextMarkers(start->FirstMemoryStream()->AsString());
    QCOMPARE(markers.size(), size_t(2));
    TKDXoggetto* placed = doc.ObjectByNumber(markers[0]);
    QVERIFY(placed && placed->Kind() == immagineNew);
    QCOMPARE(placed->GetPictureObject(), converted);
    QCOMPARE(markers[1], file->Number());

    const std::string saved = Path("version1book-2.kdx");
    QVERIFY(doc.SaveToFile(saved));
    const std::vector<uint8_t> bytes = FileBytes(saved);
    QCOMPARE(int(bytes[1621]), 2);
    auto countOf = [&bytes](int k) {
      const size_t at = 1978 + size_t(k) * 12 + 8;
      return int(bytes[at] | bytes[at + 1] << 8);
    };
    QCOMPARE(countOf(zipLink), 0);
    QCOMPARE(countOf(mappaClic), 0);
    QCOMPARE(countOf(immagine), 2);
    QCOMPARE(doc.Version(), 2);
    QCOMPARE(Content(*doc.GetObject(immagine, 1)), clic);
  }

  // Old records of stored files and pictures get a file name that no object read before them uses,
  // compared without regard to case; a made-up name that is taken is drawn again.
  void oldRecordsGetUnusedFileNames() {
    ScriptedPrompts prompts;
    Built v;
    v.header.raw(0, "NORO");
    v.header.b[1620] = 25;
    v.header.i16(1621, 2);
    auto file = [](const std::string& name) {
      Bytes r(92, 0xFF);
      r.b[4] = 4;
      r.str(5, name);
      r.i32(0, 0);
      r.i32(85, 0);
      return r.b;
    };
    auto picture = [](const std::string& name) {
      Bytes r(666, 0xFF);
      r.b[4] = 0;
      r.str(94, name);
      r.i32(0, 0);
      r.i32(174, 0);
      return r.b;
    };
    v.kinds = {{genLink, {file("B.png"), file("x.zip")}},
               {immagine, {picture("a.gif"), picture("A.GIF"), picture("dir/a.gif"), picture("b.png"), picture("new.gif")}}};
    const std::string path = Path("oldnames.kdx");
    WriteBytes(path, v.Make());

    TKDXset doc;
    std::vector<uint32_t> draws = {1, 1, 2, 0x123456, 7};
    size_t next = 0;
    doc.NameRandom = [&] { return next < draws.size() ? draws[next++] : 99u; };
    QVERIFY(doc.LoadFromFile(path));
    const std::vector<std::string> files = {doc.GetObject(genLink, 0)->GetFileName(), doc.GetObject(genLink, 1)->GetFileName()};
    QCOMPARE(files, (std::vector<std::string>{"B.png", "x.zip"}));
    std::vector<std::string> pictures;
    for (int i = 0; i < doc.ObjectCount(immagine); ++i) pictures.push_back(doc.GetObject(immagine, i)->GetFileName());
    QCOMPARE(pictures, (std::vector<std::string>{"a.gif", "ed000001.GIF", "ed000002.gif", "ed123456.png", "new.gif"}));
    QCOMPARE(next, size_t(4));

    // After loading, the names of the loaded document are what a new name is checked against.
    QCOMPARE(doc.UniqueEmbeddedFileName("c:/elsewhere/ED000002.GIF"), std::string("ed000007.GIF"));
    QCOMPARE(doc.UniqueEmbeddedFileName("other.gif"), std::string("other.gif"));
  }

  // A small file of 50,000 one-byte picture records: every record reads the same long name of 0xFF
  // bytes, so all but the first are renamed, each to a name no other object has.
  void manyOldPictureRecordsLoad() {
    ScriptedPrompts prompts;
    constexpr int kCount = 50000;
    Built v;
    v.header.raw(0, "NORO");
    v.header.b[1620] = 25;
    v.header.i16(1621, 2);
    v.kinds = {{immagine, std::vector<std::vector<uint8_t>>(kCount, std::vector<uint8_t>{0})}};
    const std::string path = Path("manypictures.kdx");
    WriteBytes(path, v.Make());

    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    QCOMPARE(doc.ObjectCount(immagine), kCount);
    QCOMPARE(doc.GetObject(immagine, 0)->GetFileName(), std::string(75, '\xff'));
    std::set<std::string> names;
    const QRegularExpression madeUp("^ed[0-9a-f]{6}$");
    for (int i = 0; i < kCount; ++i) {
      const std::string name = doc.GetObject(immagine, i)->GetFileName();
      if (i > 0) QVERIFY2(madeUp.match(QString::fromLatin1(name.c_str())).hasMatch(), name.c_str());
      names.insert(name);
    }
    QCOMPARE(names.size(), size_t(kCount));
  }

  void loadFailures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("captions");
    const QString err = "Error reading file: %1";
    Bytes good(1978, 0);
    good.raw(0, "NORO");
    good.i16(1621, 2);
    good.b[1620] = 25;
    auto withHeader = [](Bytes h, std::vector<uint8_t> tail = {}) {
      std::vector<uint8_t> b = h.b;
      b.insert(b.end(), tail.begin(), tail.end());
      return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    };
    // An empty file is no document: refused like a damaged one, the open document stays.
    QTest::newRow("empty file") << QByteArray() << QStringList{err} << QStringList{"Information"};
    Bytes wrongMagic = good;
    wrongMagic.raw(0, "RONO");
    // Each refusal is one message that names the file.
    QTest::newRow("not a document") << withHeader(wrongMagic) << QStringList{err} << QStringList{"Information"};
    Bytes old = good;
    old.i16(1621, 1);
    old.b[1620] = 7;
    QTest::newRow("version 1 with 7 kinds")
        << withHeader(old)
        << QStringList{"Warning: this file was saved by a release of the program older than 0.98, which is no longer supported.\r%1"}
        << QStringList{"Information"};
    Bytes newer = good;
    newer.i16(1621, 3);
    QTest::newRow("version 3") << withHeader(newer)
                               << QStringList{"Unsupported file.\rIt was written by a more recent release: install the latest release of Vellumark to open it.\r%1"}
                               << QStringList{"Error!"};
    Bytes kinds = good;
    kinds.b[1620] = 27;
    QTest::newRow("27 kinds") << withHeader(kinds)
                              << QStringList{"Unsupported file.\rIt was written by a more recent release: install the latest release of Vellumark to open it.\r%1"}
                              << QStringList{"Information"};
    QTest::newRow("100 bytes") << QByteArray(100, 'x') << QStringList{err} << QStringList{"Information"};
    QTest::newRow("header only") << withHeader(good) << QStringList{err} << QStringList{"Information"};
    // A kind table that claims records far beyond the end of the file.
    Bytes table;
    for (int k = 0; k <= 25; ++k) {
      table.appendI32(0);
      table.appendI32(k == 1 ? 133 : 0);
      table.appendI32(k == 1 ? 0x7FFFFF : 0);
    }
    table.appendI32(0);
    QTest::newRow("records past the end") << withHeader(good, table.b) << QStringList{err} << QStringList{"Information"};
    Bytes zeroSize;
    for (int k = 0; k <= 25; ++k) {
      zeroSize.appendI32(0);
      zeroSize.appendI32(0);
      zeroSize.appendI32(k == 14 ? 0xFFFFFF : 0);
    }
    zeroSize.appendI32(0);
    QTest::newRow("millions of empty records") << withHeader(good, zeroSize.b) << QStringList{err} << QStringList{"Information"};
    Bytes negative;
    for (int k = 0; k <= 25; ++k) {
      negative.appendI32(k == 0 ? -2294 : 0);
      negative.appendI32(k == 0 ? 292 : 0);
      negative.appendI32(k == 0 ? 1 : 0);
    }
    negative.appendI32(0);
    QTest::newRow("negative record offset") << withHeader(good, negative.b) << QStringList{err} << QStringList{"Information"};
    Bytes hugeF;
    for (int k = 0; k <= 25; ++k) {
      hugeF.appendI32(0);
      hugeF.appendI32(0);
      hugeF.appendI32(0);
    }
    hugeF.appendI32(0x7FFFFFFF);
    QTest::newRow("fixed area past the end") << withHeader(good, hugeF.b) << QStringList{err} << QStringList{"Information"};
  }
  void loadFailures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, captions);
    const std::string path = Path("bad.kdx");
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* page = NewObject(doc, testoHtml);
    page->Register(-1);
    QVERIFY(!doc.LoadFromFile(path));
    QCOMPARE(int(prompts.Records().size()), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
      QCOMPARE(QString::fromLatin1(prompts.Records()[size_t(i)].box.text.c_str()),
               QString(messages[i]).replace("%1", QString::fromStdString(path)));
      QCOMPARE(QString::fromStdString(prompts.Records()[size_t(i)].box.caption), captions[i]);
    }
    // The open document is untouched.
    QCOMPARE(doc.KDXFileName(), std::string());
    QVERIFY(doc.LastLoadKeptDocument());
    QCOMPARE(doc.ObjectCount(testoHtml), 1);
    QCOMPARE(doc.GetObject(testoHtml, 0), page);
  }

  void loadSpecialFiles() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* page = NewObject(doc, testoHtml);
    page->Register(-1);
    // Missing: a warning, and the document is left as it was.
    const std::string missing = Path("missing.kdx");
    QVERIFY(!doc.LoadFromFile(missing));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{missing + " doesn't exist"});
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Warning!"));
    QCOMPARE(doc.ObjectCount(testoHtml), 1);
    prompts.Clear();

    // A lower-case magic is accepted.
    const std::string saved = Path("mybook.kdx");
    {
      TKDXset fresh;
      QVERIFY(fresh.SaveToFile(saved));
    }
    std::vector<uint8_t> bytes = FileBytes(saved);
    std::copy_n("noro", 4, bytes.begin());
    const std::string lower = Path("lower.kdx");
    WriteBytes(lower, bytes);
    QVERIFY(doc.LoadFromFile(lower));
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  void saveNames() {
    ScriptedPrompts prompts;
    TKDXset doc;
    QVERIFY(!doc.SaveToFile(""));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Invalid file name!"});
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Error!"));

    const std::string notes = Path("Project Notes.kdx");
    QVERIFY(doc.SaveToFile(notes));
    QCOMPARE(doc.ExpPrefix(), std::string("project_notes"));
    QCOMPARE(doc.Header().Title(), std::string("Project Notes"));
    QCOMPARE(doc.KDXFileName(), notes);
    QCOMPARE(doc.PasswordListName(), Path("Project Notes.vkp"));

    TKDXset other;
    other.Header().SetTitle("Untitled ");
    QVERIFY(other.SaveToFile(Path("story.kdx")));
    QCOMPARE(other.Header().Title(), std::string("Untitled "));
  }

  // The export prefix begins the names of exported files: whatever a file or a caller gives, it names
  // no folder.
  void exportPrefixNamesNoFolder_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "book" << "book";
    QTest::newRow("none") << "" << "";
    QTest::newRow("climbs out") << "../../evil" << "evil";
    QTest::newRow("absolute") << "/tmp/ev" << "ev";
    QTest::newRow("windows path") << "c:\\x\\ev" << "ev";
    QTest::newRow("parent folder") << ".." << "guarded";
    QTest::newRow("this folder") << "." << "guarded";
    QTest::newRow("a folder") << "sub/" << "guarded";
  }
  void exportPrefixNamesNoFolder() {
    QFETCH(QString, prefix);
    QFETCH(QString, kept);
    ScriptedPrompts prompts;
    const std::string path = Path("guarded.kdx");
    {
      TKDXset doc;
      QVERIFY(doc.SaveToFile(path));
    }
    std::vector<uint8_t> bytes = FileBytes(path);
    const std::string stored = prefix.toStdString();
    bytes[1346] = uint8_t(stored.size());
    std::copy(stored.begin(), stored.end(), bytes.begin() + 1347);
    WriteBytes(path, bytes);

    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    QCOMPARE(QString::fromStdString(doc.ExpPrefix()), kept);
    QCOMPARE(QString::fromStdString(LinkedDocPageFileName(path, 5, ".htm")), kept + "_000005.htm");
    doc.SetExpPrefix("other");
    doc.SetExpPrefix(stored);
    QCOMPARE(QString::fromStdString(doc.ExpPrefix()), kept);
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  void backupRule() {
    ScriptedPrompts prompts;
    const std::string story = Path("bak/story.kdx");
    TKDXset doc;
    QVERIFY(doc.SaveToFile(story));  // the missing folder is made
    const std::vector<uint8_t> first = FileBytes(story);
    QVERIFY(!fs::exists(Path("bak/story.bak")));  // nothing to keep the first time
    QVERIFY(doc.SaveToFile(story));
    QCOMPARE(FileBytes(Path("bak/story.bak")), first);
    const std::vector<uint8_t> second = FileBytes(story);
    doc.MakeBackup = false;
    QVERIFY(doc.SaveToFile(story));
    QCOMPARE(FileBytes(Path("bak/story.bak")), first);
    QVERIFY(FileBytes(story) != second);
    // No temporary files are left beside the target.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(Path("bak"))) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    QCOMPARE(entries, 2);
  }

  void failedWriteKeepsEverything() {
    ScriptedPrompts prompts;
    const std::string path = Path("keep.kdx");
    const std::string big = Path("big.bin");
    WriteBytes(big, std::vector<uint8_t>(300000, 0x5A));
    TKDXset doc;
    TKDXoggetto* f = NewObject(doc, genLink);
    f->SetPath(big);
    f->Register(-1);
    QVERIFY(doc.SaveToFile(path));
    const std::vector<uint8_t> before = FileBytes(path);
    const DocumentHeader header = doc.Header();
    TKDXoggetto* page = NewObject(doc, testoHtml);
    page->Register(-1);
    doc.Modified = true;

    // The file system refuses to let any file grow past 100 KB: the write fails half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = doc.SaveToFile(path);
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!ok);
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + path});
    QVERIFY(FileBytes(path) == before);
    QVERIFY(doc.Header() == header);
    QCOMPARE(doc.KDXFileName(), path);
    QVERIFY(doc.Modified);
    QCOMPARE(doc.ObjectCount(testoHtml), 1);
    QCOMPARE(Content(*doc.GetObject(genLink, 0)).size(), size_t(300000));  // still read from the old file
    for (const auto& e : fs::directory_iterator(dir.path().toStdString()))
      QVERIFY2(e.path().filename().string()[0] != '.', e.path().c_str());
    QCOMPARE(prompts.Records().size(), size_t(0));
    // With room again, the same document saves.
    QVERIFY(doc.SaveToFile(path));
    QCOMPARE(Content(*doc.GetObject(genLink, 0)).size(), size_t(300000));
  }

  void unreadableContentFailsTheSave() {
    ScriptedPrompts prompts;
    const std::string path = Path("range.kdx");
    TKDXset doc;
    TKDXoggetto* f = NewObject(doc, genLink);
    f->SetFirstStream(Mem("abc"));
    f->Register(-1);
    QVERIFY(doc.SaveToFile(path));
    // Point the stored file's content past the end of the file.
    std::vector<uint8_t> bytes = FileBytes(path);
    const size_t rec = 1978 + 26 * 12 + 4 + 292 * 0 + 133 * 0;
    Bytes patch(4);
    patch.i32(0, 1 << 20);
    std::copy(patch.b.begin(), patch.b.end(), bytes.begin() + long(rec + 85));
    WriteBytes(path, bytes);
    QVERIFY(doc.LoadFromFile(path));
    const std::vector<uint8_t> patched = FileBytes(path);
    QVERIFY(!doc.SaveToFile(path));
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error in file opening: " + path});
    QVERIFY(FileBytes(path) == patched);
    QCOMPARE(doc.KDXFileName(), path);
  }

  // Records that name the same content bytes again cannot make loading read more than the file holds.
  void contentsClaimingMoreThanTheFile() {
    ScriptedPrompts prompts;
    const std::string path = Path("shared.kdx");
    const std::string big(4000, 'a');
    {
      TKDXset doc;
      for (const std::string& text : {big, std::string("b")}) {
        TKDXoggetto* page = NewObject(doc, testoHtml);
        page->SetFirstStreamText(text);
        page->Register(-1);
      }
      QVERIFY(doc.SaveToFile(path));
    }
    std::vector<uint8_t> bytes = FileBytes(path);
    const size_t first = 1978 + 26 * 12 + 4, second = first + 292;
    for (size_t off : {size_t(0), size_t(185)})  // the second page's content position and length
      std::copy_n(bytes.begin() + long(first + off), 4, bytes.begin() + long(second + off));
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    QCOMPARE(Content(*doc.GetObject(testoHtml, 1)), std::string("b"));
    WriteBytes(path, bytes);
    const std::string good = Path("good.kdx");
    QVERIFY(doc.SaveToFile(good));
    QVERIFY(!doc.LoadFromFile(path));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error reading file: " + path});
    // The header read well but the objects did not: the open document stays, still readable from its file.
    QVERIFY(doc.LastLoadKeptDocument());
    QCOMPARE(doc.KDXFileName(), good);
    QCOMPARE(doc.ObjectCount(testoHtml), 2);
    QCOMPARE(Content(*doc.GetObject(testoHtml, 0)), big);
    QCOMPARE(Content(*doc.GetObject(testoHtml, 1)), std::string("b"));
  }

  // A large e-book's records fill several blocks and are read ahead while the objects of the runs before
  // are made: the loaded document is the saved one, object for object; a load that fails on the first
  // page, with the rest still being read, leaves the open document as it was and the next load whole.
  void largeEbookReadAhead() {
    ScriptedPrompts prompts;
    const std::string path = Path("large.kdx");
    TKDXset doc;
    constexpr int kPages = 16000;  // of 292-byte records: more than two blocks of them
    for (int i = 0; i < kPages; ++i) {
      TKDXoggetto* page = NewObject(doc, testoHtml);
      page->SetFirstStreamText("page " + std::to_string(i));
      page->Register(-1);
      if (i % 8 == 0) {
        TKDXoggetto* link = NewObject(doc, internetLink);
        link->SetName("link " + std::to_string(i));
        link->Register(-1);
      }
    }
    QVERIFY(doc.SaveToFile(path));
    const QStringList saved = Dump(doc);
    const std::vector<uint8_t> bytes = FileBytes(path);
    const size_t fixedStart = 1978 + 26 * 12 + 4;
    QVERIFY(size_t(kPages) * 292 > 2 * TRecordBlock::kRoom);

    TKDXset loaded;
    QVERIFY(loaded.LoadFromFile(path));
    QCOMPARE(Dump(loaded), saved);

    // The first page claims every byte after the fixed area: the second page's content is then more than
    // the file can hold, and the load fails there.
    std::vector<uint8_t> bad = bytes;
    int32_t variableStart = 0;
    std::memcpy(&variableStart, bytes.data() + fixedStart - 4, 4);  // the fixed area's size
    const int32_t all = int32_t(bytes.size()) - int32_t(fixedStart) - variableStart;
    const int32_t zero = 0;
    std::memcpy(bad.data() + fixedStart + 0, &zero, 4);
    std::memcpy(bad.data() + fixedStart + 185, &all, 4);
    const std::string badPath = Path("large-bad.kdx");
    WriteBytes(badPath, bad);
    QVERIFY(!loaded.LoadFromFile(badPath));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error reading file: " + badPath});
    QVERIFY(loaded.LastLoadKeptDocument());
    QCOMPARE(Dump(loaded), saved);
    TKDXset again;
    QVERIFY(again.LoadFromFile(path));
    QCOMPARE(Dump(again), saved);

    // Contents named out of the file's order (two pages' content fields swapped: neighbours, and pages
    // far apart, the later one's record in another block) are each read whole all the same.
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {100, 12000}, {15998, 15999}}) {
      std::vector<uint8_t> swapped = bytes;
      for (size_t field : {size_t(0), size_t(185)})
        std::swap_ranges(swapped.begin() + long(fixedStart + size_t(a) * 292 + field),
                         swapped.begin() + long(fixedStart + size_t(a) * 292 + field + 4),
                         swapped.begin() + long(fixedStart + size_t(b) * 292 + field));
      const std::string swappedPath = Path("large-swapped.kdx");
      WriteBytes(swappedPath, swapped);
      TKDXset other;
      QVERIFY(other.LoadFromFile(swappedPath));
      QCOMPARE(other.ObjectCount(testoHtml), kPages);
      for (int i = 0; i < kPages; ++i) {
        const int shown = i == a ? b : i == b ? a : i;
        if (Content(*other.GetObject(testoHtml, i)) != "page " + std::to_string(shown))
          QFAIL(qPrintable(QString("pages %1 and %2 swapped: page %3 reads \"%4\"")
                               .arg(a).arg(b).arg(i)
                               .arg(QString::fromStdString(Content(*other.GetObject(testoHtml, i))))));
      }
    }
  }

  // Loaded contents share the blocks they were read into: one changed in place leaves the others and
  // the file alone, saving writes each as it is, and contents in memory outlive another program
  // emptying the file.
  void loadedContentsChangeAlone() {
    ScriptedPrompts prompts;
    const std::string path = Path("shared-contents.kdx");
    {
      TKDXset doc;
      for (const char* text : {"first page", "second page", "third page"}) {
        TKDXoggetto* page = NewObject(doc, testoHtml);
        page->SetFirstStreamText(text);
        page->Register(-1);
      }
      for (const char* name : {"one", "two"}) {
        TKDXoggetto* placed = NewObject(doc, immagineNew);
        QVERIFY(placed->SetAttribute("name", name));
        placed->Register(-1);
      }
      QVERIFY(doc.SaveToFile(path));
    }
    const std::vector<uint8_t> saved = FileBytes(path);
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(path));
    TMemoryStream* second = doc.GetObject(testoHtml, 1)->FirstMemoryStream();
    QVERIFY(second);
    second->SetPosition(0);
    second->WriteBytes("SECOND");
    QVERIFY(doc.GetObject(immagineNew, 0)->SetAttribute("name", "changed"));
    QCOMPARE(Content(*doc.GetObject(testoHtml, 0)), std::string("first page"));
    QCOMPARE(Content(*doc.GetObject(testoHtml, 1)), std::string("SECOND page"));
    QCOMPARE(Content(*doc.GetObject(testoHtml, 2)), std::string("third page"));
    QCOMPARE(doc.GetObject(immagineNew, 0)->GetAttribute("name"), std::string("changed"));
    QCOMPARE(doc.GetObject(immagineNew, 1)->GetAttribute("name"), std::string("two"));
    QVERIFY(FileBytes(path) == saved);
    // A copy of a loaded page shares its text until one of them changes it.
    TKDXtesto copy;
    copy.Assign(*doc.GetObject(testoHtml, 0));
    copy.FirstMemoryStream()->WriteBytes("FIRST");
    QCOMPARE(Content(copy), std::string("FIRST page"));
    QCOMPARE(Content(*doc.GetObject(testoHtml, 0)), std::string("first page"));

    // Another program empties the file: the contents in memory are still there to be saved elsewhere.
    WriteBytes(path, {});
    const std::string elsewhere = Path("shared-contents-2.kdx");
    QVERIFY(doc.SaveToFile(elsewhere));
    TKDXset again;
    QVERIFY(again.LoadFromFile(elsewhere));
    const std::vector<std::string> pages = {"first page", "SECOND page", "third page"};
    for (int i = 0; i < 3; ++i) QCOMPARE(Content(*again.GetObject(testoHtml, i)), pages[size_t(i)]);
    QCOMPARE(again.GetObject(immagineNew, 0)->GetAttribute("name"), std::string("changed"));
    QCOMPARE(again.GetObject(immagineNew, 1)->GetAttribute("name"), std::string("two"));

    // Saved over its open file, the document continues from the new file with the same contents.
    TMemoryStream* third = again.GetObject(testoHtml, 2)->FirstMemoryStream();
    third->Seek(0, SeekOrigin::End);
    third->WriteBytes(" and more");
    QVERIFY(again.SaveToFile(elsewhere));
    QCOMPARE(Content(*again.GetObject(testoHtml, 2)), std::string("third page and more"));
    QCOMPARE(Content(*again.GetObject(testoHtml, 1)), std::string("SECOND page"));
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // Loaded records are viewed where the load read them: a record changed by any route (a field, a reset,
  // undo of a style or a picture, a copy of a page) changes alone; an object taken out of the document
  // outlives it; saves over the file and loads again into the same document give what a fresh reader
  // gives.
  void loadedRecordsChangeAlone() {
    ScriptedPrompts prompts;
    const std::string path = Path("shared-records.kdx");
    {
      TKDXset doc;
      for (const char* name : {"first page", "second page", "third page"}) {
        TKDXoggetto* page = NewObject(doc, testoHtml);
        page->SetName(name);
        page->SetFirstStreamText(std::string("<Z S0 >") + name + '\0');
        page->Register(-1);
      }
      for (const char* name : {"Body", "Title"}) AddObject(doc, stileParagrafo)->SetName(name);
      for (const char* name : {"logo", "photo"}) {
        TKDXoggetto* picture = NewObject(doc, immagine);
        picture->SetName(name);
        picture->SetFirstStreamText(std::string("GIF89a ") + name);
        picture->Register(-1);
      }
      for (int i = 0; i < 3; ++i) AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
      QVERIFY(doc.SaveToFile(path));
    }
    const std::vector<uint8_t> saved = FileBytes(path);
    auto names = [](const TKDXset& doc, int kind) {
      QStringList out;
      for (int i = 0; i < doc.ObjectCount(kind); ++i) out << QString::fromStdString(doc.GetObject(kind, i)->GetName());
      return out;
    };
    const QStringList keywords = {"keyword 0", "keyword 1", "keyword 2"};

    auto doc = std::make_unique<TKDXset>();
    QVERIFY(doc->LoadFromFile(path));
    QVERIFY(std::as_const(*doc->GetObject(testoHtml, 0)).Record().Viewing());
    QVERIFY(std::as_const(*doc->GetObject(keyword, 2)).Record().Viewing());

    // A field changed, an object reset: the others and the file keep what was read.
    doc->GetObject(testoHtml, 1)->SetName("renamed");
    doc->GetObject(keyword, 0)->ResetToDefaults();
    QCOMPARE(names(*doc, testoHtml), QStringList({"first page", "renamed", "third page"}));
    QCOMPARE(names(*doc, keyword), QStringList({"-", "keyword 1", "keyword 2"}));
    QVERIFY(FileBytes(path) == saved);

    // Undo of a style's change puts its record back; a picture's undo puts a copy in its place.
    TKDXoggetto* title = doc->GetObject(stileParagrafo, doc->StyleIndexByName("Title"));
    const TKDXrecord titleRead = std::as_const(*title).Record();
    TogBackup::Record(*title, "Modify style: Title");
    title->Record().SetU8(80, 7);
    title->SetName("Heading");
    doc->UndoHistory().Undo();
    QVERIFY(std::as_const(*title).Record() == titleRead);
    QCOMPARE(title->GetName(), std::string("Title"));
    TKDXoggetto* photo = doc->GetObject(immagine, 1);
    QVERIFY(TogBackup::Record(*photo, "Modify image photo"));
    photo->SetName("replaced");
    doc->UndoHistory().Undo();
    QCOMPARE(names(*doc, immagine), QStringList({"logo", "photo"}));

    // A copy of a page (as a page shown for editing is) changes apart from the page it came from.
    {
      TKDXtesto copy;
      copy.Assign(*doc->GetObject(testoHtml, 2));
      copy.SetName("copy");
      QCOMPARE(doc->GetObject(testoHtml, 2)->GetName(), std::string("third page"));
      QCOMPARE(copy.GetName(), std::string("copy"));
    }

    // An object taken out of its slot belongs to whoever took it, and outlives the document.
    TKDXoggetto* taken = doc->GetObject(keyword, 1);
    doc->ClearSlot(keyword, 1);
    std::unique_ptr<TKDXoggetto> loose(taken);
    loose->SetOwner(nullptr);
    loose->MarkRegistered(false);
    doc.reset();
    QCOMPARE(loose->GetName(), std::string("keyword 1"));

    // Saved over its own file twice (the second save without a change), then loaded again into the same
    // document: each time what a fresh reader of the file holds.
    doc = std::make_unique<TKDXset>();
    QVERIFY(doc->LoadFromFile(path));
    doc->GetObject(testoHtml, 0)->SetName("changed before the save");
    for (int round = 0; round < 2; ++round) {
      QVERIFY(doc->SaveToFile(path));
      TKDXset fresh;
      QVERIFY(fresh.LoadFromFile(path));
      QCOMPARE(Dump(*doc), Dump(fresh));
    }
    QVERIFY(doc->LoadFromFile(path));
    QVERIFY(std::as_const(*doc->GetObject(testoHtml, 0)).Record().Viewing());
    QCOMPARE(names(*doc, testoHtml), QStringList({"changed before the save", "second page", "third page"}));
    QCOMPARE(names(*doc, keyword), keywords);
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // A table's cell values length is 16 bits in the file: the longest that fits round-trips, one byte more
  // fails the save and leaves the file as it was.
  void tableContentBeyondItsLengthField_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("saved");
    QTest::newRow("fits") << 32767 << true;
    QTest::newRow("one byte more") << 32768 << false;
    QTest::newRow("wraps to a small length") << 65536 + 10 << false;
  }
  void tableContentBeyondItsLengthField() {
    QFETCH(int, size);
    QFETCH(bool, saved);
    ScriptedPrompts prompts;
    const std::string path = Path("table.kdx");
    TKDXset doc;
    QVERIFY(doc.SaveToFile(path));
    const std::vector<uint8_t> before = FileBytes(path);
    TKDXoggetto* t = NewObject(doc, tabellaHtml);
    t->Record().SetI32(81, 1);
    const std::string cells(size_t(size), 'c');
    t->SetFirstStream(Mem(cells));
    t->Register(-1);
    QCOMPARE(doc.SaveToFile(path), saved);
    if (saved) {
      QVERIFY(doc.WriteErrors.empty());
      QCOMPARE(Content(*doc.GetObject(tabellaHtml, 0)), cells);
    } else {
      QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Content too large: the table (number 0): a table holds at most 8191 cells. Make it smaller, then save again."});
      QVERIFY(FileBytes(path) == before);
      QCOMPARE(Content(*t), cells);
    }
  }

  void targetCannotBeCreated() {
    const std::string blocker = Path("plain-file");
    WriteBytes(blocker, {'x'});
    const std::string target = blocker + "/doc.kdx";
    const std::string question = "No file can be made there.\rChoose \"Yes\" to retry.\r(" + target + ")";
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueAnswer(PromptAnswer::No);
    FakeView view;  // outlives the document, which closes its views' pages when it goes
    TKDXset doc;
    doc.RegisterView(&view);
    const DocumentHeader header = doc.Header();
    QVERIFY(!doc.SaveToFile(target));
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{question, question}));
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Vellumark"));
    QVERIFY(prompts.AllAnswersUsed());
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + target});
    QVERIFY(doc.Header() == header);
    QCOMPARE(doc.KDXFileName(), std::string());
    QCOMPARE(view.shown, (std::vector<int>{-1, 4}));  // views detached and shown their page again
  }

  // A new document's authors are the user's name, looked up only when the header is first needed: a
  // refused file or a save that fails on the way must not leave the document saved without them.
  void newDocumentKeepsItsAuthors_data() {
    QTest::addColumn<bool>("refusedLoad");
    QTest::addColumn<bool>("failedSave");
    QTest::newRow("saved at once") << false << false;
    QTest::newRow("after a refused file") << true << false;
    QTest::newRow("after a save that failed") << false << true;
    QTest::newRow("after both") << true << true;
  }
  void newDocumentKeepsItsAuthors() {
    QFETCH(bool, refusedLoad);
    QFETCH(bool, failedSave);
    std::string user = UserName();
    if (user.size() > 79) user.resize(79);
    QVERIFY(!user.empty());
    ScriptedPrompts prompts;
    std::vector<std::string> said;
    TKDXset doc;
    if (refusedLoad) {
      const std::string bad = Path("refused.kdx");
      WriteBytes(bad, {'N', 'O', 'P', 'E'});
      QVERIFY(!doc.LoadFromFile(bad));
      said.push_back("Error reading file: " + bad);
    }
    if (failedSave) {
      const std::string blocker = Path("not-a-folder");
      WriteBytes(blocker, {'x'});
      const std::string target = blocker + "/doc.kdx";
      prompts.QueueAnswer(PromptAnswer::No);
      QVERIFY(!doc.SaveToFile(target));
      said.push_back("No file can be made there.\rChoose \"Yes\" to retry.\r(" + target + ")");
    }
    QCOMPARE(prompts.Texts(), said);
    const std::string path = Path("authors.kdx");
    QVERIFY(doc.SaveToFile(path));
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    QCOMPARE(back.Header().Authors(), user);
    QCOMPARE(doc.Header().Authors(), user);
  }

  // Saving (Save and Save As both come here) onto a name a pipe or a link to one holds: the save says
  // why and that retrying will not help, and the pipe stays a pipe (it used to become a regular file).
  void saveOntoWhatIsNoFile_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("pipe") << false;
    QTest::newRow("link to a pipe") << true;
  }
  void saveOntoWhatIsNoFile() {
    QFETCH(bool, link);
    const std::string pipe = Path(link ? "special/linked-pipe" : "special/pipe.kdx");
    fs::create_directories(Path("special"));
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    std::string target = pipe;
    if (link) {
      target = Path("special/link.kdx");
      fs::create_symlink(pipe, target);
    }
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::No);
    TKDXset doc;
    ::alarm(30);
    QVERIFY(!doc.SaveToFile(target));
    ::alarm(0);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The name is taken by a device, a pipe or a socket, not a file: it is not "
                                                       "replaced.\rChoose \"No\", then save under another name.\r(" + target + ")"});
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + target});
    QVERIFY(fs::is_fifo(pipe));
    QCOMPARE(fs::is_symlink(target), link);
    QCOMPARE(doc.KDXFileName(), std::string());
  }

  // A read-only target is not replaced: the save asks again, saying the file is read-only. Saving
  // through a symbolic link writes the file it points to, keeps that file's mode, and the link stays.
  void readOnlyTargetsAndLinks() {
    const std::string locked = Path("ro/locked.kdx");
    const std::string question = "The file is read-only.\rMake it writable, then choose \"Yes\" to retry.\r(" + locked + ")";
    ScriptedPrompts prompts;
    TKDXset doc;
    QVERIFY(doc.SaveToFile(locked));
    const std::vector<uint8_t> before = FileBytes(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    doc.Header().SetTitle("changed");
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(!doc.SaveToFile(locked));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{question});
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + locked});
    QVERIFY(FileBytes(locked) == before);
    QVERIFY(!fs::exists(Path("ro/locked.bak")));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(Path("ro"))) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    QCOMPARE(entries, 1);

    const std::string real = Path("real/story.kdx"), link = Path("story-link.kdx");
    TKDXset first;
    QVERIFY(first.SaveToFile(real));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    TKDXset other;
    other.Header().SetTitle("through the link");
    QVERIFY(other.SaveToFile(link));
    QVERIFY(fs::is_symlink(link));
    QCOMPARE(fs::read_symlink(link).string(), real);
    QVERIFY(FileBytes(real) == FileBytes(link));
    TKDXset reread;
    QVERIFY(reread.LoadFromFile(real));
    QCOMPARE(reread.Header().Title(), std::string("through the link"));
    QCOMPARE(fs::status(real).permissions() & fs::perms::all,
             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    QVERIFY(fs::exists(Path("real/story.bak")));  // the backup is of the file that was replaced
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // When the ".bak" copy cannot be made the user is asked: "No" keeps the previous file and fails the
  // save, "Yes" saves without the backup.
  void backupThatCannotBeMade() {
    const std::string story = Path("nobak/story.kdx"), bak = Path("nobak/story.bak");
    ScriptedPrompts prompts;
    TKDXset doc;
    QVERIFY(doc.SaveToFile(story));
    const std::vector<uint8_t> before = FileBytes(story);
    fs::create_directories(bak + "/in-the-way");  // a folder where the backup would go
    const std::string question = "Share error, readonly or out of disk space.\rThe backup copy cannot be made.\r"
                                 "Choose \"Yes\" to save without it.\r(" + bak + ")";

    doc.Header().SetTitle("second");
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(!doc.SaveToFile(story));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{question});
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + bak});
    QVERIFY(FileBytes(story) == before);
    QCOMPARE(doc.Header().Title(), std::string("second"));

    prompts.QueueAnswer(PromptAnswer::Yes);
    QVERIFY(doc.SaveToFile(story));
    QVERIFY(FileBytes(story) != before);
    QVERIFY(prompts.AllAnswersUsed());
    QCOMPARE(prompts.Texts().size(), size_t(2));
  }

  // The password list is copied before the document takes its new name: when the copy fails the save
  // fails and the document stays bound to its old file and list.
  void passwordListCopyFailureKeepsTheOldName() {
    ScriptedPrompts prompts;
    const std::string a = Path("lists/a.kdx"), b = Path("lists/b.kdx");
    TKDXset doc;
    QVERIFY(doc.SaveToFile(a));
    TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass1", "one");
    fs::create_directories(Path("lists/b.vkp/in-the-way"));
    QVERIFY(!doc.SaveToFile(b));
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + Path("lists/b.vkp")});
    QCOMPARE(doc.KDXFileName(), a);
    QCOMPARE(doc.PasswordListName(), Path("lists/a.vkp"));
    QVERIFY(!fs::exists(b));
    QCOMPARE(ReadPagePassword(1, doc), std::string("one"));
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // A loaded document holds an advisory lock on its file. A second program that opens it is told the
  // document is in use and gets it read-only: it cannot save over it, only under another name.
  void documentInUseByAnotherProgram() {
    ScriptedPrompts prompts;
    const std::string shared = Path("inuse/shared.kdx");
    auto lockedElsewhere = [](const std::string& path) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
      return locked;
    };
    {
      TKDXset mine;
      QVERIFY(mine.SaveToFile(shared));
      QVERIFY(!mine.FileInUse());
      QVERIFY(lockedElsewhere(shared));
      QVERIFY(mine.SaveToFile(shared));  // saving over it keeps it locked: the new file is held at once
      QVERIFY(lockedElsewhere(shared));
      TKDXset library;  // another document of the same program reads it freely
      QVERIFY(library.LoadFromFile(shared));
      QVERIFY(!library.FileInUse());
      mine.NewDocument();
      QVERIFY(lockedElsewhere(shared));  // still held for the library
    }
    QVERIFY(!lockedElsewhere(shared));
    QCOMPARE(prompts.Records().size(), size_t(0));

    // The other program holds it.
    const int other = ::open(shared.c_str(), O_RDONLY | O_CLOEXEC);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    const std::vector<uint8_t> before = FileBytes(shared);
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(shared));
    QVERIFY(doc.FileInUse());
    QCOMPARE(prompts.Texts(),
             std::vector<std::string>{"Share error, readonly or out of disk space.\rThe document is in use by another "
                                      "program: it is opened read-only.\r(" + shared + ")"});
    QCOMPARE(prompts.Records()[0].box.kind, PromptKind::Warning);
    doc.Header().SetTitle("mine");
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(!doc.SaveToFile(shared));
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + shared});
    QVERIFY(FileBytes(shared) == before);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    // The save's question says what stood in its way.
    QCOMPARE(prompts.Texts()[1], "The file is in use by another program.\rPlease close application(s) that make access to "
                                 "file, then choose \"Yes\" to retry.\r(" + shared + ")");
    const std::string copy = Path("inuse/copy.kdx");
    QVERIFY(doc.SaveToFile(copy));
    QCOMPARE(doc.KDXFileName(), copy);
    QVERIFY(!doc.FileInUse());
    ::close(other);

    // Once the other program is gone the file opens normally.
    TKDXset later;
    QVERIFY(later.LoadFromFile(shared));
    QVERIFY(!later.FileInUse());
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Saves cut off midway (the program killed) leave their temporary copies beside the document: the next
  // open or save of that document removes them, at once, but never one a running save still writes, one
  // only just made and still empty (its writer may not hold its lock yet), or one of another document.
  void staleTemporaryFilesOfCutOffSavesGo() {
    ScriptedPrompts prompts;
    const std::string book = Path("stale/book.kdx");
    {
      TKDXset doc;
      QVERIFY(doc.SaveToFile(book));
    }
    const std::string folder = std::filesystem::path(book).parent_path().string();
    auto temporaries = [&](const std::string& name) {
      std::set<std::string> out;
      for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("." + name + ".", 0) == 0) out.insert(n);
      }
      return out;
    };
    auto age = [&](const std::string& name) {
      const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
      QCOMPARE(::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0), 0);
    };
    // A save killed while it writes: a child process starts one and ends without finishing it.
    auto cutOffSave = [&](int signalPipe) {
      const pid_t child = ::fork();
      if (child == 0) {
        TSafeFile f(book);
        f.Stream().WriteBytes(std::string(1000, 'x'));
        f.Stream().Flush(false);
        char c = 0;
        if (signalPipe >= 0) {
          (void)::write(signalPipe, &c, 1);
          ::pause();  // killed by the test while it writes
        }
        ::_exit(0);  // no clean-up: as if the program had been killed
      }
      return child;
    };
    int status = 0;
    const pid_t killed = cutOffSave(-1);
    QCOMPARE(::waitpid(killed, &status, 0), killed);
    QCOMPARE(temporaries("book.kdx").size(), size_t(1));
    const std::string stale = *temporaries("book.kdx").begin();  // killed a moment ago, not aged

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    const pid_t writing = cutOffSave(fds[1]);
    char c = 0;
    QCOMPARE(::read(fds[0], &c, 1), ssize_t(1));
    std::set<std::string> now = temporaries("book.kdx");
    now.erase(stale);
    QCOMPARE(now.size(), size_t(1));
    const std::string running = *now.begin();
    age(running);

    // Of the same pattern but only just made, and others' patterns.
    for (const char* name : {".book.kdx.fresh000", ".other.kdx.abcd1234", ".book.kdx.notours", ".book.kdx.ABCD1234"}) {
      std::ofstream out(folder + "/" + name);
      if (std::string(name) != ".book.kdx.fresh000") out << "x";
      if (std::string(name) != ".book.kdx.fresh000") age(name);
    }

    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book));
    std::set<std::string> expected = {running, ".book.kdx.fresh000", ".book.kdx.notours", ".book.kdx.ABCD1234"};
    QCOMPARE(temporaries("book.kdx"), expected);
    QCOMPARE(temporaries("other.kdx").size(), size_t(1));

    // Once its writer is gone the other one goes at the next save.
    ::kill(writing, SIGKILL);
    QCOMPARE(::waitpid(writing, &status, 0), writing);
    ::close(fds[0]);
    ::close(fds[1]);
    QVERIFY(doc.SaveToFile(book));
    expected.erase(running);
    QCOMPARE(temporaries("book.kdx"), expected);
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  void viewsDuringSave() {
    ScriptedPrompts prompts;
    FakeView view;
    TKDXset doc;
    TKDXoggetto* pad = NewObject(doc, genLink);
    pad->SetFirstStream(Mem("padding before the picture"));
    pad->Register(-1);
    TKDXoggetto* pic = NewObject(doc, immagine);
    pic->SetFirstStream(Mem("picture bytes"));
    pic->Register(-1);
    doc.RegisterView(&view);
    QVERIFY(doc.SaveToFile(Path("views.kdx")));
    QCOMPARE(view.shown, (std::vector<int>{-1, 4}));
    view.shown.clear();
    ProgramClosing = true;
    QVERIFY(doc.SaveToFile(Path("views.kdx")));
    QCOMPARE(view.shown, std::vector<int>{-1});
    view.shown.clear();
    view.page = 2;
    ProgramClosing = false;
    // As-is: the views are left alone and the document stays on its file when writing elsewhere.
    TKDXoggetto* first = NewObject(doc, genLink);  // shifts every content in the copy
    first->SetFirstStream(Mem("new"));
    QCOMPARE(first->Register(0), 0);
    QVERIFY(doc.SaveToFile(Path("copy.kdx"), 2, 1));
    QVERIFY(view.shown.empty());
    QCOMPARE(doc.KDXFileName(), Path("views.kdx"));
    // Still bound to its old file, the document reads its picture from where it lies there.
    QCOMPARE(Content(*doc.GetObject(immagine, 0)), std::string("picture bytes"));
    TKDXset copy;
    QVERIFY(copy.LoadFromFile(Path("copy.kdx")));
    QCOMPARE(Content(*copy.GetObject(immagine, 0)), std::string("picture bytes"));
    QCOMPARE(Content(*copy.GetObject(genLink, 0)), std::string("new"));
  }

  void otherDocuments() {
    ScriptedPrompts prompts;
    TKDXset doc;
    for (int i = 0; i < 27; ++i) {
      TKDXoggetto* p = NewObject(doc, testoHtml);
      p->SetName("Page " + std::to_string(i));
      p->Register(-1);
    }
    doc.Header().SetCoverPage(3);
    const std::string path = Path("linked.kdx");
    QVERIFY(doc.SaveToFile(path));
    QCOMPARE(LinkedDocPageFileName(path, 26, ".htm"), std::string("linked_00001a.htm"));
    QCOMPARE(LinkedDocPageFileName(path, 3, ".htm"), std::string("linked_index.htm"));
    QCOMPARE(LinkedDocPageFileName(path, -1, ".htm"), std::string());
    QCOMPARE(LinkedDocPageFileName(Path("nope.kdx"), 1, ".htm"), std::string());
    QCOMPARE(LinkedDocPageTitle(path, 26), std::string("Page 26"));
    QCOMPARE(LinkedDocPageTitle(path, 27), std::string());
    QCOMPARE(LinkedDocPageTitle(path, MakeObjectNumber(internetLink, 0)), std::string());
    QCOMPARE(LinkedDocPageTitle(path, -1), std::string());

    std::vector<uint8_t> bytes = FileBytes(path);
    bytes[1621] = 1;
    const std::string old = Path("old.kdx");
    WriteBytes(old, bytes);
    QCOMPARE(LinkedDocPageFileName(old, 5, ".html"), std::string("LinkToOldHypertext.html"));
    bytes.resize(1990);
    WriteBytes(old, bytes);
    QCOMPARE(LinkedDocPageFileName(old, 5, ".html"), std::string());
    QCOMPARE(LinkedDocPageTitle(old, 1), std::string());
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // A save onto a full disk says which file could not be written and that the disk is full; the file
  // there stays as it was. (A small file system of its own is mounted for this, where that is allowed.)
  void fullDiskIsNamed() {
    QTemporaryDir mount;
    const std::string at = mount.path().toStdString();
    if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + at + "' 2>/dev/null").c_str()) != 0)
      QSKIP("no small file system can be mounted here");
    struct Unmount {
      std::string at;
      ~Unmount() { (void)std::system(("umount '" + at + "'").c_str()); }
    } unmount{at};
    const std::string file = at + "/book.kdx";
    TKDXset doc;
    doc.NewDocument();
    QVERIFY(doc.SaveToFile(file));
    const std::vector<uint8_t> before = FileBytes(file);
    TKDXoggetto* page = AddObject(doc, testoHtml);
    std::string text = "<Z S0 >";
    for (int i = 0; text.size() < (1u << 20); ++i) text += std::to_string(i * 7919) + " ";
    page->SetFirstStreamText(text + '\0');
    QVERIFY(!doc.SaveToFile(file));
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"Error writing file " + file + ": the disk is full."});
    QVERIFY(FileBytes(file) == before);
  }
};

QTEST_GUILESS_MAIN(TstKdxFile)
#include "tst_kdxfile.moc"
