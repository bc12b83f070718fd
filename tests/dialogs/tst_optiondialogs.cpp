// The program options and the e-mail set-up, opened from their Tools items in the main window: what
// they show of the stored options, what OK writes and applies at once, that Cancel changes nothing,
// and that a form mailed after the set-up reaches a real SMTP server on the loopback address.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "authoring/ProgramOptions.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "common/requests/MailSettings.h"
#include "dialogs/options/OptionDialogs.h"
#include "dialogs/options/TFemail.h"
#include "dialogs/options/TFopzProg.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/LoopbackSmtpServer.h"
#include "textbox/controls/PointerSet.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/forms/FormSubmission.h"
#include "views/forms/TMyyButton.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

// Plays the user on the next dialog of type D: act fills its boxes, then OK (or Cancel) is pressed.
template <typename D>
struct User {
  std::function<void(D&)> act;
  bool ok = true;
  int met = 0;
  ModalAnswerer previous;
  User() {
    previous = SetModalAnswerer([this](QDialog& dialog) {
      auto* d = qobject_cast<D*>(&dialog);
      QVERIFY2(d, "another dialog was opened");
      ++met;
      if (act) act(*d);
      if (ok) Press(*d);
      else dialog.reject();
    });
  }
  ~User() { SetModalAnswerer(previous); }
  static void Press(TFopzProg& d) { d.BOk->click(); }
  static void Press(TFemail& d) { d.Button1->click(); }
};

// Every value under the program's key, as "key|name=value" lines.
QStringList Snapshot() {
  QStringList lines;
  RegistryStore& store = RegistryStore::Open(RegistryRoot::CurrentUser);
  std::function<void(const std::string&)> walk = [&](const std::string& key) {
    for (const std::string& name : store.ValueNames(key))
      lines << QString::fromStdString(key + "|" + name + "=" + store.ReadString(key, name));
    for (const std::string& sub : store.SubKeys(key)) walk(key + "\\" + sub);
  };
  walk(OptionStoreRoot());
  lines.sort();
  return lines;
}

std::vector<std::string> Extensions() {
  std::vector<std::string> keys;
  ListSectionKeys("ext", keys);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void StoreExtension(const std::string& e, const std::string& comp) {
  WriteSectionValue("ext\\" + e, "appPath", "/usr/bin/viewer" + e);
  WriteSectionValue("ext\\" + e, "nam", "files " + e);
  WriteSectionValue("ext\\" + e, "comp", comp);
}

}  // namespace

class TstOptionDialogs : public QObject {
  Q_OBJECT
  QTemporaryDir books_;
  std::string sample_;
  std::unique_ptr<QTemporaryDir> home_;

  // A main window on the sample, with the option dialogs in its services.
  std::unique_ptr<TMainForm> Window() {
    auto w = std::make_unique<TMainForm>(ParseCommandLine({sample_}));
    InstallOptionDialogs(w->Services());
    w->show();
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(books_);
    sample_ = books_.path().toStdString() + "/book.kdx";
    QVERIFY(WriteSampleEbook(sample_));
  }
  // Each test in a home of its own: nothing stored but what it writes.
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    StartAuthoringHome(*home_);
    RegistryStore::ResetAll();
    WriteOption("LastFile", "");
  }

  // Confirming without a change writes every value; those that were absent take their defaults.
  void okWithoutChangesWritesTheDefaults() {
    WriteOption("undoDeep", "33");
    auto w = Window();
    User<TFopzProg> user;
    user.act = [](TFopzProg& d) {
      QCOMPARE(d.EundoDeep->value(), 33);
      QCOMPARE(d.EmaxCacheImg->value(), 20);
      QVERIFY(d.CBbak->isChecked());
      QVERIFY(d.CBSugg->isChecked());
      QVERIFY(!d.CBpromem->isChecked());
      QVERIFY(!d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSbrowse)));
      QCOMPARE(d.PageControl1->currentWidget(), d.TSeditor);
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(user.met, 1);
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"undoDeep", "33"}, {"maxCacheImg", "20"}, {"TimeSave", "5"}, {"formLim", "3"}, {"Bak", "1"},
             {"NotSaveTool", "1"}, {"SaveTxtHtml", "1"}, {"TipOfTheDay", "1"}, {"PromemSave", "0"}, {"Cursors", "0"}})
      QCOMPARE(ReadOption(name), std::string(value));
    QCOMPARE(ReadSectionValue("Browser", "num"), std::string("0"));
  }

  // What the user sets reaches the window at once: the undo depth of the document, the reminder's
  // interval, the dialog cache's size, the backup flag; and it is read back the next time.
  void okAppliesAtOnce() {
    auto w = Window();
    {
      User<TFopzProg> user;
      user.act = [](TFopzProg& d) {
        d.EundoDeep->setValue(7);
        d.EformLim->setValue(6);
        d.CBpromem->setChecked(true);
        d.EditTime->setValue(3);
        d.CBbak->setChecked(false);
        d.CBVirgolette->setChecked(true);
        d.RGcursors->button(3)->click();
      };
      w->Action(CommandId::ProgramOptions)->trigger();
      QCOMPARE(user.met, 1);
    }
    QCOMPARE(w->Document().UndoDeep(), 7);
    QCOMPARE(w->Document().UndoHistory().Depth(), 7);  // the history itself keeps seven steps now
    QVERIFY(w->TimerSave().isActive());
    QCOMPARE(w->TimerSave().interval(), 3 * 60000);
    QCOMPARE(w->Dialogs().Limit(), 6);
    QVERIFY(!w->Document().MakeBackup);
    QVERIFY(w->Editor()->AutoEngQuote);
    User<TFopzProg> again;
    again.ok = false;
    again.act = [](TFopzProg& d) {
      QCOMPARE(d.EundoDeep->value(), 7);
      QCOMPARE(d.EformLim->value(), 6);
      QCOMPARE(d.EditTime->value(), 3);
      QVERIFY(d.CBpromem->isChecked());
      QVERIFY(!d.CBbak->isChecked());
      QCOMPARE(d.RGcursors->checkedId(), 3);
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(again.met, 1);
  }

  // The boxes keep every number within its bounds, whatever is stored: the reminder 1 to 1440 minutes.
  void numbersStayWithinTheirBounds_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("minutes");
    QTest::newRow("a day and more") << "99999" << 1440;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-5" << 1;
    QTest::newRow("not a number") << "soon" << 5;
  }
  void numbersStayWithinTheirBounds() {
    QFETCH(QString, stored);
    QFETCH(int, minutes);
    WriteOption("TimeSave", stored.toStdString());
    WriteOption("PromemSave", "1");
    auto w = Window();
    User<TFopzProg> user;
    user.act = [&](TFopzProg& d) {
      QCOMPARE(d.EditTime->value(), minutes);
      d.EditTime->setValue(5000);  // typed beyond the bound
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(ReadOption("TimeSave"), std::string("1440"));
    QCOMPARE(w->TimerSave().interval(), 1440 * 60000);
  }

  // The pointer set of the stored option at start, and the one chosen in the dialog at once: the plain
  // set keeps the system's I-beam over text, the others draw their own, small or large.
  void pointerSets_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("size");  // 0: the system's I-beam
    QTest::newRow("absent") << "" << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("not a set") << "7" << 0;
    QTest::newRow("small solid") << "1" << 16;
    QTest::newRow("large see-through") << "2" << 32;
    QTest::newRow("large solid") << "3" << 32;
  }
  void pointerSets() {
    QFETCH(QString, stored);
    QFETCH(int, size);
    WriteOption("Cursors", stored.toStdString());
    auto w = Window();
    const QCursor text = TextCursor();
    if (size == 0) {
      QCOMPARE(text.shape(), Qt::IBeamCursor);
      QCOMPARE(ProgramCursor(2).shape(), Qt::PointingHandCursor);
    } else {
      QCOMPARE(text.shape(), Qt::BitmapCursor);
      QCOMPARE(text.pixmap().size(), QSize(size, size));
      QCOMPARE(ProgramCursor(4).pixmap().size(), QSize(size, size));
      QVERIFY(ProgramCursor(2).pixmap().toImage() != ProgramCursor(4).pixmap().toImage());
    }
    User<TFopzProg> user;
    user.act = [](TFopzProg& d) { d.RGcursors->button(3)->click(); };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(TextCursor().pixmap().size(), QSize(32, 32));
    WriteOption("Cursors", "0");
    w->ReadProgramOptions();
    QCOMPARE(TextCursor().shape(), Qt::IBeamCursor);
  }

  // Cancel leaves every stored value as it was, also after an extension was deleted in the list.
  void cancelChangesNothing() {
    StoreExtension(".pdf", "1");
    StoreExtension(".odt", "3");
    WriteOption("undoDeep", "12");
    auto w = Window();
    const QStringList before = Snapshot();
    const int undo = w->Document().UndoDeep();
    User<TFopzProg> user;
    user.ok = false;
    user.act = [](TFopzProg& d) {
      d.EundoDeep->setValue(50);
      d.CBbak->setChecked(false);
      d.ListViewExt->setCurrentRow(0);
      d.BcancExt->click();
      QCOMPARE(d.ListViewExt->count(), 1);
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(user.met, 1);
    QCOMPARE(Snapshot(), before);
    QCOMPARE(w->Document().UndoDeep(), undo);
    QCOMPARE(Extensions(), (std::vector<std::string>{".odt", ".pdf"}));
  }

  // Extensions: one deleted (by the Delete key) goes from the store on OK, one added takes the values
  // typed for it, the others are written back unchanged.
  void extensionsChangeOnOk() {
    StoreExtension(".pdf", "1");
    StoreExtension(".odt", "3");
    StoreExtension(".mp3", "0");
    auto w = Window();
    ScriptedPrompts prompts;
    prompts.QueueFile(true, "/usr/bin/evince");
    User<TFopzProg> user;
    user.act = [](TFopzProg& d) {
      QCOMPARE(d.ListViewExt->count(), 3);
      d.ListViewExt->setCurrentItem(d.ListViewExt->findItems(".pdf", Qt::MatchExactly).value(0));
      d.Bbrowse->click();  // the program chosen from the disk
      QCOMPARE(d.EappPath->text(), QString("/usr/bin/evince"));
      QList<QListWidgetItem*> odt = d.ListViewExt->findItems(".odt", Qt::MatchExactly);
      QCOMPARE(odt.size(), 1);
      d.ListViewExt->setCurrentItem(odt[0]);
      QCOMPARE(d.EappPath->text(), QString("/usr/bin/viewer.odt"));
      QCOMPARE(d.RGcomp->checkedId(), 3);
      QTest::keyClick(d.ListViewExt, Qt::Key_Delete);
      QCOMPARE(d.ListViewExt->count(), 2);
      const QString shown = d.Edescriz->text();
      QVERIFY(shown.startsWith("files ."));
      d.Baggiungi->click();
      QListWidgetItem* added = d.ListViewExt->currentItem();
      QCOMPARE(added->text(), QString(".new"));
      QVERIFY(d.BcancExt->isEnabled());  // the new entry can go again at once
      added->setText(".epub\\x");  // a "\" would name a deeper key
      QCOMPARE(added->text(), QString(".epubx"));
      QCOMPARE(d.Edescriz->text(), shown);  // a new entry starts from the boxes' values
      d.Edescriz->clear();
      QTest::keyClicks(d.Edescriz, "books");
      d.RGcomp->button(1)->click();
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(Extensions(), (std::vector<std::string>{".epubx", ".mp3", ".pdf"}));
    QCOMPARE(ReadSectionValue("ext\\.epubx", "nam"), std::string("books"));
    QCOMPARE(GetExtensionOpenMode(".epubx", -1), 1);
    QCOMPARE(GetExtensionOpenMode(".pdf", -1), 1);
    QCOMPARE(GetExtensionProgram(".pdf"), std::string("/usr/bin/evince"));
    QCOMPARE(prompts.Records().size(), size_t(1));
  }

  // A program browsed for keeps its letters: it is stored as the store keeps every path (as the system
  // spells it, UTF-8, the form the program starter takes) and shows unchanged when the dialog opens
  // again; a path stored that way shows as it is spelt.
  void browsedProgramKeepsItsLetters() {
    StoreExtension(".pdf", "3");
    const QString program = QString::fromUtf8("/opt/Citt\u00e0 \u00e8/lettore");
    auto w = Window();
    {
      ScriptedPrompts prompts;
      prompts.QueueFile(true, program.toStdString());
      User<TFopzProg> user;
      user.act = [&](TFopzProg& d) {
        d.ListViewExt->setCurrentRow(0);
        d.Bbrowse->click();
        QCOMPARE(d.EappPath->text(), program);
      };
      w->Action(CommandId::ProgramOptions)->trigger();
      QCOMPARE(user.met, 1);
      QCOMPARE(prompts.Records().size(), size_t(1));
    }
    QCOMPARE(GetExtensionProgram(".pdf"), program.toStdString());
    User<TFopzProg> again;
    again.ok = false;
    QString shown;
    again.act = [&](TFopzProg& d) {
      d.ListViewExt->setCurrentRow(0);
      shown = d.EappPath->text();
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(shown, program);
  }

  // Two browsers stored and the count lowered elsewhere: only the counted ones are written back, the
  // values of the others stay. The browsers' tab is never shown, also when its item asks for it.
  void browsersAreKept() {
    for (int n : {0, 1}) {
      WriteSectionValue("Browser\\" + std::to_string(n), "Name", "B" + std::to_string(n));
      WriteSectionValue("Browser\\" + std::to_string(n), "appPath", "/usr/bin/b" + std::to_string(n));
    }
    WriteSectionValue("Browser", "num", "1");
    auto w = Window();
    User<TFopzProg> user;
    user.act = [](TFopzProg& d) { QCOMPARE(d.PageControl1->currentWidget(), d.TSeditor); };
    w->Action(CommandId::BrowserOptions)->trigger();
    QCOMPARE(user.met, 1);
    QCOMPARE(ReadSectionValue("Browser", "num"), std::string("1"));
    QCOMPARE(ReadSectionValue("Browser\\0", "appPath"), std::string("/usr/bin/b0"));
    QCOMPARE(ReadSectionValue("Browser\\1", "Name"), std::string("B1"));
  }

  // "Left border" shows the window's left border panel at once; the browser preview menu lists the
  // stored browsers after its separator, once however often the options are confirmed.
  void leftBorderAndBrowserItemsFollowTheOptions() {
    WriteSectionValue("Browser\\0", "Name", "Lynx");
    WriteSectionValue("Browser", "num", "1");
    auto w = Window();
    auto* border = w->findChild<QFrame*>("PanelBordo");
    QVERIFY(border);
    QVERIFY(!border->isVisible());
    QMenu* preview = w->Menu(MenuId::BrowserPreview);
    auto itemsAfterSeparator = [&] {
      QStringList captions;
      bool after = false;
      for (QAction* a : preview->actions()) {
        if (after) captions << a->text();
        if (a->objectName() == "N28") after = true;
      }
      return captions;
    };
    auto separatorShown = [&] {
      for (QAction* a : preview->actions())
        if (a->objectName() == "N28") return a->isVisible();
      return false;
    };
    QCOMPARE(itemsAfterSeparator(), (QStringList{"Current page in Lynx", "All hypertext in Lynx"}));
    QVERIFY(separatorShown());
    WriteSectionValue("Browser\\1", "Name", "W3m");
    WriteSectionValue("Browser", "num", "2");
    for (bool on : {true, false}) {
      User<TFopzProg> user;
      user.act = [on](TFopzProg& d) { d.CBbordo->setChecked(on); };
      w->Action(CommandId::ProgramOptions)->trigger();
      QCOMPARE(user.met, 1);
      QCOMPARE(ReadOption("BordoSx"), std::string(on ? "1" : "0"));
      QCOMPARE(border->isVisible(), on);
      QCOMPARE(itemsAfterSeparator(), (QStringList{"Current page in Lynx", "All hypertext in Lynx",
                                                   "Current page in W3m", "All hypertext in W3m"}));
    }
    WriteSectionValue("Browser", "num", "0");
    w->ReadProgramOptions();
    QVERIFY(itemsAfterSeparator().isEmpty());
    QVERIFY(!separatorShown());
  }

  // With a dictionary the speller's part shows what the checker does and OK sets the checker's options
  // and the background check; without one the part is hidden and nothing of "orto" is written.
  void spellerOptions() {
    const std::vector<std::string> folders = DictionaryFolders();
    if (FindDictionary(1033).aff.empty()) QSKIP("no English dictionary installed");
    auto w = Window();
    TOvSpellChecker& checker = w->SpellChecker();
    QTRY_VERIFY(!checker.Loading());
    QVERIFY(checker.Loaded());
    User<TFopzProg> user;
    user.act = [&](TFopzProg& d) {
      QVERIFY(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSorto)));
      QCOMPARE(d.CBlang->currentData().toInt(), checker.LoadedLanguage());
      QCOMPARE(d.CBcaps->isChecked(), bool(checker.Options() & spoIgnoreAllCaps));
      d.CBcaps->setChecked(false);
      d.CBrepeat->setChecked(true);
      d.CBauto->setChecked(false);
    };
    w->Action(CommandId::ProgramOptions)->trigger();
    QVERIFY(!(checker.Options() & spoIgnoreAllCaps));
    QVERIFY(checker.Options() & spoFindRepeatWord);
    QVERIFY(!w->Editor()->AutoSpellCheck);
    QCOMPARE(ReadSectionValue("orto", "repeat"), std::string("1"));
    QCOMPARE(ReadSectionValue("orto", "auto"), std::string("0"));
    QCOMPARE(ReadSectionValue("orto", "lang"), std::string());  // the language did not change
    if (!FindDictionary(1031).aff.empty()) {
      User<TFopzProg> german;
      german.act = [](TFopzProg& d) { d.CBlang->setCurrentIndex(d.CBlang->findData(1031)); };
      w->Action(CommandId::ProgramOptions)->trigger();
      QCOMPARE(checker.LoadedLanguage(), 1031);
      QCOMPARE(ReadSectionValue("orto", "lang"), std::string("1031"));
      QVERIFY(!w->Editor()->ReadOnly());
    }

    // No dictionary at all.
    DeleteSection("orto");
    QTemporaryDir empty;
    SetDictionaryFolders({empty.path().toStdString()});
    auto bare = Window();
    bare->SpellChecker();
    QTRY_VERIFY(!bare->SpellChecker().Loading());
    User<TFopzProg> second;
    second.act = [](TFopzProg& d) { QVERIFY(!d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSorto))); };
    bare->Action(CommandId::ProgramOptions)->trigger();
    SetDictionaryFolders(folders);
    QCOMPARE(second.met, 1);
    QVERIFY(ReadSectionValue("orto", "auto").empty());
    QVERIFY(ReadSectionValue("orto", "caps").empty());
  }

  // After the reset, the window that asked for it does not write its place back when it closes: the
  // next start finds no stored place.
  // (Before the test of the question: a reset holds for the rest of the program's run.)
  void resetWindowSettingsLastsToTheEnd() {
    auto stored = [] {
      const std::string v = ReadRegistryValue(kAuthoringFormsKey, "Placement");
      return !v.empty() && v != "notfound";
    };
    ScriptedPrompts prompts;
    auto w = Window();
    w->close();
    QVERIFY(stored());
    w = Window();
    prompts.QueueAnswer(PromptAnswer::Yes);
    User<TFopzProg> user;
    user.act = [](TFopzProg& d) { d.BdelReg->click(); };
    w->Action(CommandId::ProgramOptions)->trigger();
    QCOMPARE(user.met, 1);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(!stored());
    w->move(w->pos() + QPoint(30, 30));
    QVERIFY(w->close());
    QVERIFY(!stored());
  }

  // The reset of window placements asks first; No keeps them.
  void resetOfWindowSettingsAsks() {
    WriteSectionValue("forms\\TFcerca", "left", "10");
    ScriptedPrompts prompts;
    TFopzProg d;
    d.SetValues(ReadProgramOptionValues(3));
    prompts.QueueAnswer(PromptAnswer::No);
    d.BdelReg->click();
    QCOMPARE(ReadSectionValue("forms\\TFcerca", "left"), std::string("10"));
    prompts.QueueAnswer(PromptAnswer::Yes);
    d.BdelReg->click();
    QVERIFY(ReadSectionValue("forms\\TFcerca", "left").empty());
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(prompts.Texts()[0],
             std::string("You should close the program immediately in order the reset to take effect. Proceed with the reset?"));
  }

  // ---- the e-mail set-up

  // The server's address as the mail thread takes it.
  void mailServerAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::newRow("host alone") << "mail.example.org" << 0 << false << "" << "" << "smtp://mail.example.org";
    QTest::newRow("port and TLS") << " mail.example.org " << 465 << true << "" << "" << "smtps://mail.example.org:465";
    QTest::newRow("login") << "h" << 587 << false << "me@example.org" << "p@ss:w/rd" << "smtp://me%40example.org:p%40ss%3Aw%2Frd@h:587";
    QTest::newRow("whole address kept") << "smtps://h:2465" << 25 << false << "x" << "y" << "smtps://h:2465";
    QTest::newRow("no host") << "  " << 25 << false << "x" << "y" << "";
  }
  void mailServerAddress() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, address);
    MailSettings s{"me@example.org", host.toStdString(), port, tls, login.toStdString(), password.toStdString()};
    QCOMPARE(QString::fromStdString(MailServerAddress(s)), address);
  }

  // The set-up shows what is stored but never the password: the box stays empty, says one is kept, and
  // an empty box keeps it. The password lives in a file of its own only the user may read, never in the
  // option store.
  void passwordIsNeverShown() {
    auto w = Window();
    {
      User<TFemail> user;
      user.act = [](TFemail& d) {
        QCOMPARE(d.Epassword->echoMode(), QLineEdit::Password);
        QTest::keyClicks(d.Email, "me@example.org");
        QTest::keyClicks(d.Esmtp, "smtp.example.org");
        d.Eport->setValue(587);
        QTest::keyClicks(d.Elogin, "me");
        QTest::keyClicks(d.Epassword, "s3cret-word");
      };
      w->Action(CommandId::EmailOptions)->trigger();
      QCOMPARE(user.met, 1);
    }
    QFile secret(QString::fromStdString(MailPasswordFile()));
    QVERIFY(secret.open(QIODevice::ReadOnly));
    QCOMPARE(secret.readAll(), QByteArray("s3cret-word"));
    QCOMPARE(secret.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner), QFile::Permissions());
    QFile store(QString::fromStdString(RegistryStore::Open(RegistryRoot::CurrentUser).FileName()));
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    QVERIFY(stored.contains("smtp.example.org"));
    QVERIFY(!stored.contains("s3cret"));
    QCOMPARE(ReadMailSettings().login, std::string("me"));
    QCOMPARE(ReadOption("smtpPort"), std::string("587"));

    User<TFemail> again;
    again.act = [](TFemail& d) {
      QCOMPARE(d.Email->text(), QString("me@example.org"));
      QCOMPARE(d.Eport->value(), 587);
      QVERIFY(d.Epassword->text().isEmpty());
      QVERIFY(!d.Epassword->placeholderText().isEmpty());
      QTest::keyClicks(d.Esmtp, "2");  // changed, the password left alone
    };
    w->Action(CommandId::EmailOptions)->trigger();
    QCOMPARE(ReadOption("smtp1"), std::string("smtp.example.org2"));
    QCOMPARE(ReadMailSettings().password, std::string("s3cret-word"));

    User<TFemail> forget;
    forget.act = [](TFemail& d) { d.CBforget->setChecked(true); };
    w->Action(CommandId::EmailOptions)->trigger();
    QVERIFY(!QFile::exists(QString::fromStdString(MailPasswordFile())));
    QVERIFY(!MailPasswordStored());
  }

  // Closing the set-up other than by OK writes nothing.
  void emailCancelWritesNothing() {
    WriteOption("email1", "old@example.org");
    auto w = Window();
    User<TFemail> user;
    user.ok = false;
    user.act = [](TFemail& d) {
      QCOMPARE(d.Email->text(), QString("old@example.org"));
      d.Email->setText("new@example.org");
      QTest::keyClicks(d.Epassword, "x");
    };
    w->Action(CommandId::EmailOptions)->trigger();
    QCOMPARE(ReadOption("email1"), std::string("old@example.org"));
    QVERIFY(!MailPasswordStored());
  }

  // A form mailed before the user's address is known opens the window's set-up; the mail then goes
  // through the server it names and arrives.
  void formMailReachesTheServerAfterTheSetUp() {
    testnet::LoopbackSmtpServer server;
    auto w = Window();
    ScriptedPrompts prompts;
    User<TFemail> user;
    user.act = [&](TFemail& d) {
      QTest::keyClicks(d.Email, "reader@example.org");
      QTest::keyClicks(d.Esmtp, "127.0.0.1");
      d.Eport->setValue(server.Port());
    };
    prompts.QueueAnswer(PromptAnswer::Yes);
    FormDelivery mail;
    mail.kind = FormDelivery::Mail;
    mail.address = "orders@example.org";
    mail.text = "a=1%0db=2%0d";
    DeliverForm(mail, false, "book.kdx");
    QCOMPARE(user.met, 1);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The form's data will be mailed to:\rorders@example.org\rSend it?"});
    QVERIFY(server.WaitForMails(1));
    const testnet::LoopbackSmtpServer::Mail& m = server.Mails()[0];
    QCOMPARE(m.from, QByteArray("<reader@example.org>"));
    QCOMPARE(m.recipients, QList<QByteArray>{"<orders@example.org>"});
    QCOMPARE(m.Header("Subject"), QByteArray("Email from: (book.kdx)"));
    QVERIFY(m.Body().startsWith("a=1%0db=2%0d"));

    // The set-up is asked once: the next mail goes at once.
    prompts.QueueAnswer(PromptAnswer::Yes);
    mail.address = "orders@example.org";
    mail.text = "c=3";
    DeliverForm(mail, false, "book.kdx");
    QCOMPARE(user.met, 1);
    QVERIFY(server.WaitForMails(2));
    QCOMPARE(prompts.Texts().size(), size_t(2));
  }
};

QTEST_MAIN(TstOptionDialogs)
#include "tst_optiondialogs.moc"
