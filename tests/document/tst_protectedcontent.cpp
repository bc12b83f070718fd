// Protected page texts and page password lists.
#include <QtTest>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <filesystem>

#include "document/KdxTestSupport.h"
#include "document/protection/TBlowFish.h"
#include "document/protection/PagePasswords.h"
#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "document/protection/ProtectedContent.h"
#include "platform/IniFile.h"
#include "platform/UserPrompts.h"

using namespace vellum;

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Encode(const std::string& text, const std::string& password) {
  TMemoryStream s(Bytes(text.begin(), text.end()));
  if (!EncodeProtectedStream(s, password)) throw std::runtime_error("encode failed");
  if (s.Position() != 0) throw std::runtime_error("position not 0");
  return s.Bytes();
}

std::string PageText(size_t n) {
  std::string s = "<Z S0>";
  while (s.size() + 1 < n) s += "A protected page, with <Y B>bold</Y> words. ";
  s.resize(n - 1);
  s.push_back('\0');
  return s;
}

struct FakeDocument : TPasswordListSource {
  std::string list, file;
  std::string ListName() const override { return list; }
  std::string DocumentFileName() const override { return file; }
};

// Sets the program profile for one test and puts it back.
struct ProfileScope {
  ProgramProfile saved = CurrentProgramProfile();
  explicit ProfileScope(ProgramProfile p) { SetProgramProfile(p); }
  ~ProfileScope() { SetProgramProfile(saved); }
};
}  // namespace

class TstProtectedContent : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void keyDerivation_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("empty") << QByteArray("") << QByteArray("7f3e9c1b5d80a264");
    QTest::newRow("short mixed case") << QByteArray("OpenMe") << QByteArray("openme7f3e9c1b5d");
    QTest::newRow("sixteen") << QByteArray("ABCDEFGHIJKLMNOP") << QByteArray("abcdefghijklmnop");
    QTest::newRow("longer") << QByteArray("ABCDEFGHIJKLMNOPQRST") << QByteArray("abcdefghijklmnop");
    QTest::newRow("accented") << QByteArray("\xC9t\xE9") << QByteArray("\xE9t\xE9" "7f3e9c1b5d80a");
  }
  void keyDerivation() {
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, key);
    QCOMPARE(QByteArray::fromStdString(ProtectedContentKey(password.toStdString())), key);
  }

  // The empty text: the 11-byte compressed stream padded with five 1s, enciphered, then the length 11.
  void emptyText() {
    const Bytes p = Encode("", "pw");
    QCOMPARE(p.size(), size_t(20));
    QCOMPARE(Bytes(p.end() - 4, p.end()), (Bytes{11, 0, 0, 0}));
    TBlowFish bf;
    bf.SetKey(ProtectedContentKey("pw"));
    Bytes plain(16);
    bf.InputType = TSourceType::SourceByteArray;
    bf.InputBuffer = p.data();
    bf.OutputBuffer = plain.data();
    bf.InputLength = 16;
    bf.Decrypt();
    QCOMPARE(plain, (Bytes{0x57, 0x52, 0x5A, 0x4C, 0, 0, 0, 0, 1, 0, 128, 1, 1, 1, 1, 1}));

    TMemoryStream s(p);
    QVERIFY(DecodeProtectedStream(s, "pw"));
    QCOMPARE(s.Size(), int64_t(0));
  }

  void roundTrip_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encodeWith");
    QTest::addColumn<QByteArray>("decodeWith");
    QTest::newRow("page") << QByteArray::fromStdString(PageText(300)) << QByteArray("secret") << QByteArray("secret");
    QTest::newRow("case ignored") << QByteArray::fromStdString(PageText(5000)) << QByteArray("Secret") << QByteArray("sECRET");
    QTest::newRow("only sixteen count") << QByteArray::fromStdString(PageText(100000)) << QByteArray("0123456789abcdefXYZ")
                                        << QByteArray("0123456789ABCDEF-other");
    QTest::newRow("no password") << QByteArray::fromStdString(PageText(40)) << QByteArray("") << QByteArray("");
    QTest::newRow("multiple of 8") << QByteArray(29, 'q') << QByteArray("eight888") << QByteArray("EIGHT888");
  }
  void roundTrip() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encodeWith);
    QFETCH(QByteArray, decodeWith);
    const Bytes p = Encode(text.toStdString(), encodeWith.toStdString());
    QCOMPARE((p.size() - 4) % 8, size_t(0));
    QVERIFY(QByteArray(reinterpret_cast<const char*>(p.data()), int(p.size())).indexOf(text.left(16)) < 0);
    TMemoryStream s(p);
    s.SetPosition(5);
    QVERIFY(DecodeProtectedStream(s, decodeWith.toStdString()));
    QCOMPARE(s.Position(), int64_t(0));
    QCOMPARE(QByteArray::fromStdString(s.AsString()), text);
  }

  // A wrong password or damaged bytes give false and leave the protected bytes in the stream.
  void failuresKeepProtectedBytes_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("password");
    const Bytes good = Encode(PageText(2000), "right one");
    const QByteArray g(reinterpret_cast<const char*>(good.data()), int(good.size()));
    QTest::newRow("wrong password") << g << QByteArray("wrong one");
    QTest::newRow("differs at 16th") << QByteArray::fromStdString(std::string(reinterpret_cast<const char*>(Encode("x", "0123456789abcdef").data()), 20))
                                     << QByteArray("0123456789abcdeX");
    QTest::newRow("shorter than 4") << QByteArray("\x01\x02\x03", 3) << QByteArray("right one");
    QTest::newRow("empty") << QByteArray() << QByteArray("right one");
    QByteArray longLength = g;
    longLength[longLength.size() - 3] = char(0x7F);
    QTest::newRow("length beyond cipher text") << longLength << QByteArray("right one");
    QTest::newRow("cut short") << g.left(g.size() / 2) + g.right(4) << QByteArray("right one");
  }
  void failuresKeepProtectedBytes() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, password);
    const Bytes bytes(stored.begin(), stored.end());
    TMemoryStream s(bytes);
    QVERIFY(!DecodeProtectedStream(s, password.toStdString()));
    QVERIFY(s.Bytes() == bytes);
    QCOMPARE(s.Position(), int64_t(0));
  }

  // ---------- password lists ----------

  void readPagePassword_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("2") << 2 << QByteArray("two");
    QTest::newRow("130 is 2") << 130 << QByteArray("two");
    QTest::newRow("127") << 127 << QByteArray("last");
    QTest::newRow("255 is 127, still none") << 255 << QByteArray();
    QTest::newRow("0") << 0 << QByteArray();
    QTest::newRow("128 names none") << 128 << QByteArray();
    QTest::newRow("missing key") << 3 << QByteArray();
    QTest::newRow("negative") << -2 << QByteArray();
  }
  void readPagePassword() {
    QFETCH(int, n);
    QFETCH(QByteArray, expected);
    ProfileScope authoring(ProgramProfile::Authoring);
    QTemporaryDir dir;
    const std::string list = (dir.path() + "/book.vkp").toStdString();
    TIniFile ini(list);
    ini.WriteString("globalpasswords", "pass2", "two");
    ini.WriteString("globalpasswords", "pass127", "last");
    ini.WriteString("globalpasswords", "pass0", "zero");
    QCOMPARE(QByteArray::fromStdString(ReadPagePassword(n, list)), expected);
    QCOMPARE(ReadPagePassword(2, (dir.path() + "/missing.vkp").toStdString()), std::string());
  }

  void erasePagePassword() {
    ProfileScope authoring(ProgramProfile::Authoring);
    QTemporaryDir dir;
    const std::string list = (dir.path() + "/book.vkp").toStdString();
    TIniFile(list).WriteString("globalpasswords", "pass5", "five");
    TIniFile(list).WriteString("globalpasswords", "pass6", "six");
    ErasePagePassword(133, list);
    QCOMPARE(ReadPagePassword(5, list), std::string());
    QCOMPARE(ReadPagePassword(6, list), std::string("six"));
    const auto bytes = ReadWholeFile(list);
    const std::string text(bytes.begin(), bytes.end());
    QVERIFY(text.find("pass5=\r\n") != std::string::npos);
    struct stat st {};
    QCOMPARE(::stat(list.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    ErasePagePassword(0, list);
    ErasePagePassword(255, list);
    QVERIFY(ReadWholeFile(list) == bytes);
  }

  // The authoring program uses the container's list (a new document's one in its work folder too);
  // the reading program the document's name with ".vzp".
  void listFileByProgram() {
    {
      ProfileScope authoring(ProgramProfile::Authoring);
      QCOMPARE(PasswordListFile("/work/x/tmppass.vkp", ""), std::string("/work/x/tmppass.vkp"));
      QCOMPARE(PasswordListFile("/books/a.vkp", "/books/a.kdx"), std::string("/books/a.vkp"));
    }
    ProfileScope reading(ProgramProfile::Reading);
    QCOMPARE(PasswordListFile("/books/a.vkp", "/books/a.kdx"), std::string("/books/a.vzp"));
    QCOMPARE(PasswordListFile("", "/books.v1/noext"), std::string("/books.v1/noext.vzp"));
    QCOMPARE(PasswordListFile("/books/a.vkp", ""), std::string());
  }

  // Through the document: a never-saved one uses its work-folder list, so its pages are protected
  // from the first save.
  void documentSeam() {
    QTemporaryDir dir;
    FakeDocument doc;
    doc.list = (dir.path() + "/tmppass.vkp").toStdString();
    TIniFile(doc.list).WriteString("globalpasswords", "pass1", "one");
    ProfileScope authoring(ProgramProfile::Authoring);
    QCOMPARE(ReadPagePassword(129, doc), std::string("one"));
    ErasePagePassword(1, doc);
    QCOMPARE(ReadPagePassword(1, doc), std::string());

    SetProgramProfile(ProgramProfile::Reading);
    doc.file = (dir.path() + "/book.kdx").toStdString();
    TIniFile((dir.path() + "/book.vzp").toStdString()).WriteString("globalpasswords", "pass1", "reader's");
    QCOMPARE(ReadPagePassword(1, doc), std::string("reader's"));
  }

  // A new document's list is named, in its work folder, only when it is first asked for; a document saved
  // without a list leaves none beside its file, whether its list was asked for or not, and its list is
  // then the file's own; a document loaded at once has the file's list.
  void newDocumentListNamedWhenAskedFor() {
    ProfileScope authoring(ProgramProfile::Authoring);
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    for (const bool asked : {false, true}) {
      const std::string book = (dir.path() + (asked ? "/asked.kdx" : "/never.kdx")).toStdString();
      const std::string list = ChangeFileExtension(book, ".vkp");
      TKDXset doc;
      if (asked) QCOMPARE(ReadPagePassword(3, doc), std::string());
      QVERIFY(doc.SaveToFile(book));
      QVERIFY(!std::filesystem::exists(list));
      QCOMPARE(doc.PasswordListName(), list);
      TKDXset loaded;
      QVERIFY(loaded.LoadFromFile(book));
      QCOMPARE(loaded.PasswordListName(), list);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A page decrypted in memory is stored protected from the first save on; its list goes with the
  // document to every name it is saved under, readable by the owner only.
  void protectedPageSavedAndReloaded() {
    using kdxtest::Content;
    using kdxtest::NewObject;
    ProfileScope authoring(ProgramProfile::Authoring);
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string book = (dir.path() + "/book.kdx").toStdString();
    const std::string plain = PageText(300);
    TKDXset doc;
    QCOMPARE(FileNameOfPath(doc.PasswordListName()), std::string("tmppass.vkp"));
    QCOMPARE(doc.PasswordListName().rfind(doc.GetWorkFolder() + "/", 0), size_t(0));
    TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass3", "Secret");
    TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass127", "Last");

    TKDXoggetto* known = NewObject(doc, testoHtml);
    known->SetFirstStreamText(plain);
    known->Record().SetU8(194, 131);  // plain in memory, password 3
    const int32_t knownAt = known->Register(-1);
    TKDXoggetto* unknown = NewObject(doc, testoHtml);
    unknown->SetFirstStreamText(plain);
    unknown->Record().SetU8(194, 132);  // password 4 is not in the list
    const int32_t unknownAt = unknown->Register(-1);
    // A page of password 127 shown in clear holds 255, the byte of a page without password: only its
    // own state tells them apart.
    TKDXoggetto* last = NewObject(doc, testoHtml);
    const Bytes lastProtected = Encode(plain, "Last");
    last->SetFirstStreamText(std::string(lastProtected.begin(), lastProtected.end()));
    last->Record().SetU8(194, 127);
    const int32_t lastAt = last->Register(-1);
    QVERIFY(DecodifIfNeeded(*last));
    QCOMPARE(int(last->Record().U8(194)), 255);
    QCOMPARE(Content(*last), plain);
    TKDXoggetto* fresh = NewObject(doc, testoHtml);
    fresh->SetFirstStreamText(plain);
    QCOMPARE(int(fresh->Record().U8(194)), 255);  // the reset value: no password
    const int32_t freshAt = fresh->Register(-1);
    QVERIFY(doc.SaveToFile(book));
    QCOMPARE(doc.PasswordListName(), (dir.path() + "/book.vkp").toStdString());

    TKDXset reread;
    QVERIFY(reread.LoadFromFile(book));
    const TKDXoggetto* page = reread.GetObject(testoHtml, knownAt);
    QVERIFY(page);
    QCOMPARE(int(page->Record().U8(194)), 3);
    const std::string stored = Content(*page);
    QVERIFY(stored.find("protected page") == std::string::npos);
    QCOMPARE(stored.size() % 8, size_t(4));
    TMemoryStream decoded(Bytes(stored.begin(), stored.end()));
    QVERIFY(DecodeProtectedStream(decoded, ReadPagePassword(page->Record().U8(194), reread)));
    QCOMPARE(decoded.AsString(), plain);
    // The last password number is protected again like the others.
    const TKDXoggetto* lastPage = reread.GetObject(testoHtml, lastAt);
    QCOMPARE(int(lastPage->Record().U8(194)), 127);
    const std::string lastStored = Content(*lastPage);
    QVERIFY(lastStored != plain);
    TMemoryStream lastDecoded(Bytes(lastStored.begin(), lastStored.end()));
    QVERIFY(DecodeProtectedStream(lastDecoded, "Last"));
    QCOMPARE(lastDecoded.AsString(), plain);
    // A new page is stored plain, with its byte, whatever password 127 of the list is.
    QCOMPARE(int(reread.GetObject(testoHtml, freshAt)->Record().U8(194)), 255);
    QCOMPARE(Content(*reread.GetObject(testoHtml, freshAt)), plain);
    // Without its password a page keeps its plain text and its byte.
    QCOMPARE(int(reread.GetObject(testoHtml, unknownAt)->Record().U8(194)), 132);
    QCOMPARE(Content(*reread.GetObject(testoHtml, unknownAt)), plain);

    // Saving under another name copies the list owner-only, even from a list others could read.
    ::chmod(reread.PasswordListName().c_str(), 0644);
    const std::string copy = (dir.path() + "/copy.kdx").toStdString();
    QVERIFY(reread.SaveToFile(copy));
    const std::string copyList = (dir.path() + "/copy.vkp").toStdString();
    QCOMPARE(reread.PasswordListName(), copyList);
    struct stat st {};
    QCOMPARE(::stat(copyList.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(ReadPagePassword(3, reread), std::string("Secret"));
    QCOMPARE(Content(*reread.GetObject(testoHtml, knownAt)), stored);  // saved again as it was
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A protected page that cannot be enciphered is never stored in clear: the save fails with a message,
  // the previous file stays as it was, and the page keeps its plain text to be saved again.
  void pageThatCannotBeEncipheredFailsTheSave() {
    using kdxtest::Content;
    using kdxtest::FileBytes;
    using kdxtest::NewObject;
    ProfileScope authoring(ProgramProfile::Authoring);
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string book = (dir.path() + "/book.kdx").toStdString();
    const std::string plain = PageText(100);
    TKDXset doc;
    QVERIFY(doc.SaveToFile(book));
    const Bytes before = FileBytes(book);
    TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass3", "Secret");
    TKDXoggetto* page = NewObject(doc, testoHtml);
    page->SetFirstStreamText(plain);
    page->SetName("Diary");
    page->Record().SetU8(194, 131);
    const int32_t at = page->Register(-1);

    struct EncoderScope {
      ProtectedStreamEncoder saved = SetProtectedStreamEncoder([](TMemoryStream&, const std::string&) { return false; });
      ~EncoderScope() { SetProtectedStreamEncoder(saved); }
    };
    {
      EncoderScope failing;
      QVERIFY(!doc.SaveToFile(book));
    }
    QCOMPARE(doc.WriteErrors, std::vector<std::string>{"The protected page \"Diary\" cannot be encrypted."});
    QVERIFY(FileBytes(book) == before);
    QCOMPARE(int(page->Record().U8(194)), 131);
    QCOMPARE(Content(*page), plain);

    QVERIFY(doc.SaveToFile(book));
    const TKDXoggetto* saved = doc.GetObject(testoHtml, at);  // the document continues from the new file
    QCOMPARE(int(saved->Record().U8(194)), 3);
    QVERIFY(Content(*saved) != plain);
    QCOMPARE(prompts.Records().size(), size_t(0));
  }

  // The reading program asks once for a password its list lacks and keeps the answer for the run,
  // never in the list by itself.
  void readingProgramAsks() {
    ProfileScope reading(ProgramProfile::Reading);
    QTemporaryDir dir;
    const std::string list = PasswordListFile("", (dir.path() + "/book.kdx").toStdString());
    TIniFile(list).WriteString("globalpasswords", "pass4", "known");
    ScriptedPrompts prompts;
    prompts.QueueInput(true, "typed");
    prompts.QueueInput(true, "");
    QCOMPARE(ReadPagePassword(131, list), std::string("typed"));
    QCOMPARE(ReadPagePassword(3, list), std::string("typed"));
    QCOMPARE(ReadPagePassword(4, list), std::string("known"));
    QCOMPARE(ReadPagePassword(9, list), std::string());
    QCOMPARE(ReadPagePassword(9, list), std::string());
    QCOMPARE(prompts.Records().size(), size_t(2));
    QCOMPARE(prompts.Records()[0].box.caption, std::string("Vellumview"));
    QCOMPARE(prompts.Records()[0].box.text, std::string("Please insert password #3"));
    QVERIFY(prompts.Records()[0].masked);
    QCOMPARE(prompts.UnexpectedCount(), 0);
    QVERIFY(!TIniFile(list).ValueExists("globalpasswords", "pass3"));
    QVERIFY(!TIniFile(list).ValueExists("globalpasswords", "pass9"));

    ErasePagePassword(3, list);
    QCOMPARE(ReadPagePassword(3, list), std::string());
    QCOMPARE(prompts.Records().size(), size_t(2));
  }

  // Showing a protected page in the reading program: a wrong answer brings the offer of a new try and
  // stands until the next page is shown (or the passwords are reset), and is then asked again; a right one is kept for the run, and in the list (owner-only) only when the reader says so.
  void readingProgramKeepsAPasswordOnlyWhenAsked() {
    using kdxtest::NewObject;
    QTemporaryDir dir;
    const std::string book = (dir.path() + "/book.kdx").toStdString();
    const std::string plain = PageText(200);
    int32_t at = -1;
    {
      ProfileScope authoring(ProgramProfile::Authoring);
      TKDXset doc;
      TKDXoggetto* page = NewObject(doc, testoHtml);
      const Bytes stored = Encode(plain, "Secret");
      page->SetFirstStreamText(std::string(stored.begin(), stored.end()));
      page->Record().SetU8(194, 3);  // stored protected with password 3
      at = page->Register(-1);
      QVERIFY(doc.SaveToFile(book));
    }
    ProfileScope reading(ProgramProfile::Reading);
    const std::string list = PasswordListFile("", book);
    ScriptedPrompts prompts;
    auto open = [&](bool expected) {
      TKDXset doc;
      if (!doc.LoadFromFile(book)) return false;
      TKDXoggetto* page = doc.GetObject(testoHtml, at);
      return page && DecodifIfNeeded(*page) == expected && (!expected || kdxtest::Content(*page) == plain);
    };
    prompts.QueueInput(true, "wrong");
    prompts.QueueAnswer(PromptAnswer::No);  // no new try
    QVERIFY(open(false));
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(open(false));  // the wrong answer stands until the next page is shown: not asked for again
    ForgetSessionPagePasswords(list);  // "Reset passwords"
    prompts.QueueInput(true, "Secret");  // asked again
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
    QVERIFY(open(true));
    QVERIFY(open(true));  // the run remembers it: no question
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Please insert password #3", kWrongPagePasswordQuestion,
                                                        kWrongPagePasswordQuestion, "Please insert password #3",
                                                        kKeepPasswordQuestion}));
    QVERIFY(!std::filesystem::exists(list) || !TIniFile(list).ValueExists("globalpasswords", "pass3"));

    ForgetSessionPagePasswords(list);  // as "Reset passwords" does: the next run of the page asks again
    prompts.QueueInput(true, "Secret");
    prompts.QueueAnswer(PromptAnswer::Yes);
    QVERIFY(open(true));
    QCOMPARE(TIniFile(list).ReadString("globalpasswords", "pass3", ""), std::string("Secret"));
    struct stat st {};
    QCOMPARE(::stat(list.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    ForgetSessionPagePasswords(list);
    QVERIFY(open(true));  // from the list, without a question
    QCOMPARE(prompts.Texts().size(), size_t(7));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A cancelled question is not asked again while the command that asked it runs, and is no answer
  // kept for the run: once the program's loop has gone on, the password is asked for again.
  void readingProgramCancelIsNoAnswer() {
    ProfileScope reading(ProgramProfile::Reading);
    QTemporaryDir dir;
    const std::string list = (dir.path() + "/book.vzp").toStdString();
    ScriptedPrompts prompts;
    prompts.QueueInput(false, "ignored");
    QCOMPARE(ReadPagePassword(7, list), std::string());
    QCOMPARE(ReadPagePassword(7, list), std::string());
    QCOMPARE(prompts.Records().size(), size_t(1));
    // The command above ran from this test function, outside any loop: it is over once the loop has
    // taken its events and deferred deletions.
    QTest::qWait(1);
    prompts.QueueInput(true, "Secret");
    QCOMPARE(ReadPagePassword(7, list), std::string("Secret"));
    QCOMPARE(ReadPagePassword(7, list), std::string("Secret"));  // a given answer is kept for the run
    QCOMPARE(prompts.Records().size(), size_t(2));
    QVERIFY(!std::filesystem::exists(list));  // and written nowhere
  }
};

QTEST_GUILESS_MAIN(TstProtectedContent)
#include "tst_protectedcontent.moc"
