// The spell checker on the installed English dictionary: statuses, lists, the user's dictionary, the
// language table, the dialog answered through its runner, and background marking of a page.
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <fstream>

#include "support/PageScene.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/spelling/TOvSpellerDialog.h"

using namespace vellum;
using kdxtest::Scene;

namespace {

std::string Paragraphs(const std::vector<std::string>& texts) {
  std::string t;
  for (const std::string& p : texts) t += "<Z S0 >" + p;
  return t + std::string(1, '\0');
}

std::string MarksOf(TKDXbox& box, int i) { return box.Paragraph(i)->Marks; }

// The checker with its user dictionary in a folder of the test's own.
struct Checker {
  QTemporaryDir data;
  TOvSpellChecker c;
  Checker() {
    c.SetUserDictionaryPath(data.filePath("CUSTOM.DIC").toStdString());
    c.Open();
  }
};

}  // namespace

class TstSpelling : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    if (FindDictionary(1033).aff.empty()) QSKIP("the English dictionary (hunspell-en-us) is not installed");
    RegisterTextBoxLayer();
  }

  // Misspelt words of a text are found with their places; suggestions come from the dictionary.
  void misspeltWordsAndSuggestions() {
    Checker k;
    QVERIFY(k.c.Loaded());
    QCOMPARE(k.c.LoadedLanguage(), 1033);
    const std::string text = "This is a tset of speling, don't worry: it's fine.";
    const auto spans = k.c.MisspeltSpans(text, nullptr);
    QCOMPARE(spans.size(), size_t(2));
    QCOMPARE(text.substr(spans[0].first, spans[0].second), std::string("tset"));
    QCOMPARE(text.substr(spans[1].first, spans[1].second), std::string("speling"));
    const auto s = k.c.GetSuggestions("speling");
    QVERIFY(std::find(s.begin(), s.end(), "spelling") != s.end());
    QCOMPARE(std::set<std::string>(s.begin(), s.end()).size(), s.size());
  }

  // What each rule reports at the first problem of a text.
  void statuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("problem");
    const int standard = 15;
    QTest::newRow("right") << "The house is red." << standard << 0 << "";
    QTest::newRow("unknown") << "The huose is red." << standard << 1 << "huose";
    QTest::newRow("capitals") << "We met on monday." << standard << 5 << "monday";
    QTest::newRow("all caps ignored") << "QXZTR is a name." << standard << 0 << "";
    QTest::newRow("all caps checked") << "QXZTR is a name." << 0 << 1 << "QXZTR";
    QTest::newRow("digits ignored") << "Take abc123 now." << standard << 0 << "";
    QTest::newRow("roman ignored") << "Chapter xiv starts." << standard << 0 << "";
    QTest::newRow("numbers") << "In 1999 and 2000." << 0 << 0 << "";
    QTest::newRow("repeated") << "It is the the end." << (standard | spoFindRepeatWord) << 11 << "the";
    QTest::newRow("repeat off") << "It is the the end." << standard << 0 << "";
    QTest::newRow("no capital") << "It ends. then more." << (standard | spoFindUncappedSentences) << 10 << "then";
    QTest::newRow("extra spaces") << "Two   spaces." << (standard | spoFindExtraSpaces) << 12 << "   ";
  }
  void statuses() {
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(int, status);
    QFETCH(QString, problem);
    Checker k;
    k.c.SetOptions(static_cast<uint16_t>(options));
    k.c.SetText(text.toStdString());
    k.c.MarkSentenceStart();
    QCOMPARE(k.c.CheckText(), status);
    if (status) QCOMPARE(QString::fromStdString(k.c.ErrorWord()), problem);
  }

  // Ignore-all, change-always and change-once lists and the word operations on the current text.
  void listsAndWordOperations() {
    Checker k;
    std::vector<std::tuple<int32_t, int32_t, std::string, int32_t>> changes;
    k.c.OnChangeText = [&](int32_t pos, int32_t kind, const std::string& t, int32_t old) {
      changes.emplace_back(pos, kind, t, old);
    };
    k.c.SetText("qwx one zzq two qwx zzq");
    QCOMPARE(k.c.CheckText(), int(ssUnknownInputWord));
    k.c.IgnoreAll();  // qwx right from now on
    QCOMPARE(k.c.CheckText(), int(ssUnknownInputWord));
    QCOMPARE(k.c.ErrorWord(), std::string("zzq"));
    k.c.ChangeAlways("zoo");
    QCOMPARE(k.c.Text(), std::string("qwx one zoo two qwx zzq"));
    QCOMPARE(k.c.CheckText(), int(ssReturningChangeAlways));
    QCOMPARE(k.c.ReturnedWord(), std::string("zoo"));
    QCOMPARE(changes.back(), std::make_tuple(8, 1, std::string("zoo"), 3));
    QVERIFY(k.c.MisspeltSpans("qwx", nullptr).empty());
    // Change once: the next time the word comes back as status 3 with the word first.
    k.c.SetText("helo and helo");
    QCOMPARE(k.c.CheckText(), int(ssUnknownInputWord));
    k.c.ChangeOnce("hello");
    QCOMPARE(k.c.CheckText(), int(ssReturningChangeOnce));
    QCOMPARE(k.c.ReturnedWord(), std::string("hello"));
    // Delete takes the blank before the word.
    k.c.SetText("it is is here");
    k.c.SetOptions(15 | spoFindRepeatWord);
    QCOMPARE(k.c.CheckText(), int(ssRepeatWord));
    k.c.DeleteWord();
    QCOMPARE(k.c.Text(), std::string("it is here"));
    QCOMPARE(changes.back(), std::make_tuple(5, 0, std::string(), 3));
    QCOMPARE(k.c.CheckText(), int(ssNoErrors));
  }

  // Verdicts the checker remembers agree with the dictionary's: right and wrong words, far more than it
  // keeps, long ones and accented ones, asked twice over, each answer as the dictionary has it.
  void rememberedVerdictsAgree() {
    Checker k;
    const std::vector<std::string> right = {"house", "garden", "walking", "quickly", "responsibilities",
                                            "don't", "Monday", "sit"};
    const std::vector<std::string> wrong = {"housse", "gardn", "qzxwv", "caf\xE9x", std::string(31, 'q'), std::string(30, 'r')};
    std::vector<std::pair<std::string, bool>> words;  // made-up words of two to six letters, all wrong
    for (int i = 0; i < 20000; ++i) {
      std::string w = "zq";
      for (int v = i; v > 0; v /= 26) w += static_cast<char>('a' + v % 26);
      words.emplace_back(w, false);
      if (i % 10 == 0) words.emplace_back(right[size_t(i / 10) % right.size()], true);
      if (i % 10 == 5) words.emplace_back(wrong[size_t(i / 10) % wrong.size()], false);
    }
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& [w, known] : words) QVERIFY2(k.c.IsCorrect(w) == known, w.c_str());
  }

  // Added words go to the user's dictionary file under the user data folder and are known after a
  // new start.
  void userDictionaryIsKept() {
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    {
      TOvSpellChecker c;
      QCOMPARE(QString::fromStdString(c.UserDictionaryPath()), home.filePath("vellum/CUSTOM.DIC"));
      c.Open();
      QVERIFY(!c.IsCorrect("Zorblax"));
      c.AddUserWord("Zorblax");
      c.AddUserWord("na\xEFvet\xE9x");
      QVERIFY(c.IsCorrect("Zorblax"));
    }
    TOvSpellChecker again;
    again.Open();
    QVERIFY(again.IsCorrect("Zorblax"));
    QVERIFY(again.IsCorrect("na\xEFvet\xE9x"));
    std::ifstream in(home.filePath("vellum/CUSTOM.DIC").toStdString());
    std::string first;
    std::getline(in, first);
    QCOMPARE(first, std::string("Zorblax"));
    qputenv("XDG_DATA_HOME", old);
  }

  // Language numbers to dictionaries: a sub-language without its own entry falls back to its primary
  // language; a language without a dictionary loads nothing and raises nothing; a file that is no
  // dictionary is refused; the language changes only while nothing is loaded.
  void languageTable() {
    QCOMPARE(DictionaryNameOf(1033), std::string("en_US"));
    QCOMPARE(DictionaryNameOf(1040), std::string("it_IT"));
    QCOMPARE(TableLanguageOf(0x4409), 1033);  // an English sub-language the table lacks
    QCOMPARE(TableLanguageOf(0x7F), 0);
    QCOMPARE(FindDictionary(0x4409).language, 1033);
    QCOMPARE(LanguageName(1033), QStringLiteral("English (United States)"));
    QCOMPARE(LanguageCharset(1049), 204);
    QCOMPARE(LanguageCharset(1033), 0);
    const auto installed = GetSpellerLanguages();
    QVERIFY(std::find(installed.begin(), installed.end(), 1033) != installed.end());

    QTemporaryDir dicts;
    const std::vector<std::string> saved = DictionaryFolders();
    SetDictionaryFolders({dicts.path().toStdString()});
    TOvSpellChecker none;
    none.SetLanguage(1040);
    QCOMPARE(none.Language(), 1040);
    none.Open();
    QVERIFY(!none.Loaded());
    std::ofstream(dicts.filePath("it_IT.aff").toStdString()) << "SET UTF-8\n";
    std::ofstream(dicts.filePath("it_IT.dic").toStdString()) << "<html>not a word list\n";
    QVERIFY_THROWS_EXCEPTION(ESpellError, none.Open());
    QVERIFY(!none.Loaded());
    SetDictionaryFolders(saved);

    Checker k;
    k.c.SetLanguage(1040);
    QCOMPARE(k.c.Language(), 1033);
    k.c.SetLanguage(0x7F);  // not in the table
    QCOMPARE(k.c.Language(), 1033);
  }

  // The dialog walks the page from the caret's word: each problem is selected in the box, Change takes the
  // first suggestion, Skip All ignores, Add keeps the word, a typed correction replaces, and every change
  // is an undo step of the page.
  void dialogChangesIgnoresAndAdds() {
    Checker k;
    Scene s([](TKDXset&) { return Paragraphs({"Teh cat sat.", "A zqxv and a zqxv.", "Blorf wroteh here."}); });
    TKDXbox& box = s.Box();
    std::vector<std::string> seen;
    k.c.SetDialogRunner([&](TOvSpellerDialog& d) {
      while (d.Running()) {
        seen.push_back(d.InfoMsg->text().toStdString() + " " + k.c.ErrorWord());
        QVERIFY(box.SelExists);
        const std::string w = k.c.ErrorWord();
        if (w == "Teh") {
          const auto the = d.Variants->findItems(QStringLiteral("The"), Qt::MatchExactly);
          QCOMPARE(the.size(), 1);
          d.Variants->setCurrentItem(the[0]);
          QVERIFY(d.ChangeButton->isEnabled());
          d.ChangeButton->click();
        } else if (w == "zqxv") {
          d.SkipAllButton->click();
        } else if (w == "Blorf") {
          d.AddButton->click();
        } else if (w == "wroteh") {
          d.TypeCorrection(QStringLiteral("wrote"));
          QVERIFY(d.CancelEdit->isVisible() || !d.isVisible());
          QVERIFY(!d.AddButton->isEnabled());
          d.ChangeButton->click();
        } else {
          d.SkipButton->click();
        }
      }
    });
    QVERIFY(k.c.Check(*s.view, false));
    QCOMPARE(seen, (std::vector<std::string>{"Unknown word: Teh", "Unknown word: zqxv", "Unknown word: Blorf",
                                             "Unknown word: wroteh"}));
    QCOMPARE(box.Paragraph(0)->Text(), std::string("The cat sat."));
    QCOMPARE(box.Paragraph(2)->Text(), std::string("Blorf wrote here."));
    QVERIFY(k.c.IsCorrect("Blorf"));
    QVERIFY(!box.SelExists);
    // Undo takes the typed correction back first.
    QCOMPARE(s.doc.UndoHistory().UndoSteps().back().caption, std::string("Replace selection with: wrote"));
    s.doc.UndoHistory().PopUndo();
    QCOMPARE(box.Paragraph(2)->Text(), std::string("Blorf wroteh here."));
  }

  // Close cancels; a run from inside a paragraph starts at the word that holds the caret; a word without
  // suggestions leaves Change off until a correction is typed; change-always words that change into each
  // other end.
  void dialogEdges() {
    Checker k;
    Scene s([](TKDXset&) { return Paragraphs({"Wrongg wordd here zqxvbnm."}); });
    s.view->ResetSearch();
    s.view->StartSearchAt(s.view->Box(), {0, 8}, {0, 8});  // inside "wordd"
    std::vector<std::string> seen;
    k.c.SetDialogRunner([&](TOvSpellerDialog& d) {
      seen.push_back(k.c.ErrorWord());
      if (k.c.ErrorWord() == "wordd") {
        QCOMPARE(k.c.Text().substr(0, 7), std::string(7, ' '));
        d.SkipButton->click();
      }
      QCOMPARE(k.c.ErrorWord(), std::string("zqxvbnm"));
      QVERIFY(!d.ChangeButton->isEnabled());
      QCOMPARE(d.Label2->text(), QStringLiteral("Replace word in red."));
      d.CancelButton->click();
    });
    QVERIFY(!k.c.Check(*s.view, false));
    QCOMPARE(seen, (std::vector<std::string>{"wordd"}));
    QVERIFY(k.c.Cancelled());

    // Two words that change into each other always: the run ends instead of going round.
    k.c.SetText("aaq");
    k.c.CheckText();
    k.c.ChangeAlways("bbq");
    k.c.SetText("bbq");
    k.c.CheckText();
    k.c.ChangeAlways("aaq");
    Scene t([](TKDXset&) { return Paragraphs({"aaq"}); });
    int asked = 0;
    k.c.SetDialogRunner([&](TOvSpellerDialog& d) {
      ++asked;
      d.CancelButton->click();
    });
    QVERIFY(k.c.Check(*t.view, false));
    QCOMPARE(asked, 0);
  }

  // Spelling underlines show while the page is edited only: they go when the box turns read-only (preview,
  // reading) and come back, the marks kept, when it turns editable again.
  void underlinesOnlyWhileEditing() {
    Scene s([](TKDXset&) { return Paragraphs({"A tset here."}); });
    TKDXbox& box = s.Box();
    box.Paragraph(0)->Marks = "  !!!!      ";
    auto redPixels = [&] {
      const QImage shot = box.grab().toImage();
      int n = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == qRgb(255, 0, 0);
      return n;
    };
    QVERIFY(redPixels() > 0);
    s.view->SetReadOnly(true);
    QCOMPARE(redPixels(), 0);
    QCOMPARE(box.Paragraph(0)->Marks, std::string("  !!!!      "));
    s.view->SetReadOnly(false);
    QVERIFY(redPixels() > 0);
  }

  // The background run marks the misspelt words of every paragraph; a run that is still checking when
  // its page goes, or when the user types, stops without touching what went.
  void backgroundMarksAndStopsCleanly() {
    Checker k;
    {
      Scene s([](TKDXset&) { return Paragraphs({"A tset here.", "All right.", "Nott good"}); });
      s.view->SetSpeller(&k.c);
      s.view->AutoSpellCheck = true;
      s.view->CancelSpelling();
      s.view->StartSpellCheck();
      QTRY_VERIFY_WITH_TIMEOUT(s.view->SpellRun() && !s.view->SpellThreadRunning(), 10000);
      TKDXbox& box = s.Box();
      QCOMPARE(MarksOf(box, 0), std::string("  !!!!      "));
      QCOMPARE(MarksOf(box, 1), std::string("          "));
      QCOMPARE(MarksOf(box, 2), std::string("!!!!     "));
    }
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back("Paragraf number " + std::to_string(i) + " with sum wurds to chek");
    // What a run leaves is checked, never a moment of it: a fast build may end a run before the test
    // looks, a slow one may still be checking.
    for (int round = 0; round < 3; ++round) {
      auto s = std::make_unique<Scene>([&](TKDXset&) { return Paragraphs(many); });
      s->view->SetSpeller(&k.c);
      s->view->AutoSpellCheck = true;
      s->view->CancelSpelling();
      s->view->StartSpellCheck();
      if (round == 1) {
        // Typing ends the run (when it still checks); nothing it found is marked afterwards.
        TKDXbox& box = s->Box();
        box.SetCaret(box.MeasurePos(ParaChar{999, 0}));
        box.GetTextAttributes()->InsertChar('x');
        QVERIFY(!s->view->SpellThreadRunning());
        std::vector<std::string> marks;
        for (int i = 0; i < box.Count(); ++i) marks.push_back(MarksOf(box, i));
        QTest::qWait(50);
        QCoreApplication::processEvents();
        for (int i = 0; i < box.Count(); ++i) QCOMPARE(MarksOf(box, i), marks[static_cast<size_t>(i)]);
      }
      if (round == 2) s->view->UnloadPage();
      s.reset();  // the page goes while its run may still be checking
      QCoreApplication::processEvents();
    }
    // A run that typing cancels leaves the paragraphs it had not reported on unmarked, not marked as
    // checked: the next run checks them, and every paragraph ends with its misspelt words marked.
    {
      auto s = std::make_unique<Scene>([&](TKDXset&) { return Paragraphs(many); });
      s->view->SetSpeller(&k.c);
      s->view->AutoSpellCheck = true;
      s->view->CancelSpelling();
      s->view->StartSpellCheck();
      // Typed at once, before the event loop has taken any report of the run, however fast it checks.
      TKDXbox& box = s->Box();
      box.SetCaret(box.MeasurePos(ParaChar{0, 0}));
      box.GetTextAttributes()->InsertChar('x');
      QCoreApplication::processEvents();
      int unchecked = 0;
      for (int i = 0; i < 1000; ++i) {
        const std::string& marks = box.Paragraph(i)->Marks;
        QVERIFY2(marks.empty() || marks.find('!') != std::string::npos, qPrintable(QString::number(i)));
        unchecked += marks.empty();
      }
      QVERIFY(unchecked > 0);  // the run was cut short
      QTRY_VERIFY_WITH_TIMEOUT(s->view->SpellRun() && !s->view->SpellThreadRunning(), 30000);
      for (int i = 0; i < 1000; ++i)
        QVERIFY2(box.Paragraph(i)->Marks.find('!') != std::string::npos, qPrintable(QString::number(i)));
    }
    // The checker going first ends the runs that use it.
    auto s = std::make_unique<Scene>([&](TKDXset&) { return Paragraphs(many); });
    auto c = std::make_unique<TOvSpellChecker>();
    c->Open();
    s->view->SetSpeller(c.get());
    s->view->AutoSpellCheck = true;
    s->view->CancelSpelling();
    s->view->StartSpellCheck();
    c.reset();
    QCoreApplication::processEvents();
    s.reset();
  }

  // A program ended by exit() from its event loop (what the window system's layer does when the X
  // connection is lost) frees its statics with its windows still open. A page's run still checking, a
  // cancelled run still ending and a dictionary still loading are stopped and joined then: nothing is
  // used after it went. Each row ends a child run of this test.
  void exitWhileWorkersRun_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a page's run checking") << "page";
    QTest::newRow("a cancelled run ending") << "cancelled";
    QTest::newRow("both, the cancelled one first") << "both";
    QTest::newRow("a dictionary loading for a checker that went") << "loading";
  }
  void exitWhileWorkersRun() {
    QFETCH(QString, what);
    if (qEnvironmentVariableIsSet("VELLUM_SPELL_EXIT_CHILD")) {
      // The child: what the row names is running when exit() comes.
      const QString mode = qEnvironmentVariable("VELLUM_SPELL_EXIT_CHILD");
      if (mode != what) QSKIP("another row's child");
      std::vector<std::string> many;
      for (int i = 0; i < 3000; ++i) many.push_back("Paragraf number " + std::to_string(i) + " with sum wurds to chek");
      // Left to the exit, as the windows of a program that loses its display are; the user dictionary
      // is in the parent's folder, which the parent removes.
      auto* k = new TOvSpellChecker;
      k->SetUserDictionaryPath(qEnvironmentVariable("VELLUM_SPELL_EXIT_DIR").toStdString() + "/CUSTOM.DIC");
      k->Open();
      auto start = [&] {
        auto* s = new Scene([&](TKDXset&) { return Paragraphs(many); });
        s->view->SetSpeller(k);
        s->view->AutoSpellCheck = true;
        s->view->CancelSpelling();
        s->view->StartSpellCheck();
        return s;
      };
      // The run starts once the page's spelling timer fires.
      Scene* cancelled = mode == "cancelled" || mode == "both" ? start() : nullptr;
      Scene* checking = mode == "page" || mode == "both" ? start() : nullptr;
      for (Scene* s : {cancelled, checking})
        if (s) QTRY_VERIFY_WITH_TIMEOUT(s->view->SpellThreadRunning(), 10000);
      if (cancelled) cancelled->view->CancelSpelling();
      if (mode == "loading") {
        auto* c = new TOvSpellChecker;
        c->SetUserDictionaryPath(qEnvironmentVariable("VELLUM_SPELL_EXIT_DIR").toStdString() + "/LOADING.DIC");
        c->OpenInBackground();
        delete c;
      }
      QTimer::singleShot(0, [] { std::exit(3); });
      QTest::qWait(10000);
      QFAIL("exit() did not end the child");
    }
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELLUM_SPELL_EXIT_CHILD", what);
    env.insert("VELLUM_SPELL_EXIT_DIR", dir.path());
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"exitWhileWorkersRun"});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(!err.contains("ERROR: AddressSanitizer") && !err.contains("runtime error"), err.right(4000).constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 3);
  }
};

QTEST_MAIN(TstSpelling)
#include "tst_spelling.moc"
