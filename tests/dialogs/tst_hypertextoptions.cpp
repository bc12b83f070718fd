// The hypertext options (Hypertext > Current hypertext properties..., File > Password..., the page
// properties' password button): the e-book's settings stored on OK and only then, numbered page
// passwords that are never shown, kept in an owner-only list, and pages enciphered with them when saved.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <sys/stat.h>

#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "common/OptionStore.h"
#include "dialogs/document/TFopzHyp.h"
#include "dialogs/pages/TFpropTesto.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/IniFile.h"
#include "platform/KdxMessages.h"
#include "platform/ModalDialogs.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "textbox/TKDXpage.h"

using namespace vellum;

namespace {

struct RefreshCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (KdxMessageEvent::IsKdxMessage(e) && static_cast<KdxMessageEvent*>(e)->id == MSG_KDX_SHOWPAGE) ++count;
    return false;
  }
};

struct Window {
  TMainForm w;
  AnsweringDialogs answers;
  RefreshCounter refreshes;
  explicit Window(const std::string& book) : w(ParseCommandLine({book})), answers(w.Services()) {
    InstallHypertextOptions(w.Services());
    InstallPageDialogs(w.Services());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(FirstBox(w));
    w.Editor()->installEventFilter(&refreshes);
  }
  void Run(CommandId id) {
    QAction* item = w.Action(id);
    QVERIFY(item && item->isEnabled());
    item->trigger();
    QTest::qWait(20);
  }
  TKDXoggetto* Page(int i) { return w.Document().GetObject(testoHtml, i); }
  std::string List() { return w.Document().PasswordListName(); }
};

std::vector<int> PasswordNumbers(const TFopzHyp& d) {
  std::vector<int> numbers;
  for (int i = 0; i < d.ListViewPass->topLevelItemCount(); ++i) numbers.push_back(d.ListViewPass->topLevelItem(i)->text(1).toInt());
  return numbers;
}

bool FileHolds(const std::string& path, const std::string& text) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TFopzHyp* Dialog(QDialog& dialog) {
  auto* d = qobject_cast<TFopzHyp*>(&dialog);
  if (!d) QTest::qFail("not the hypertext options", __FILE__, __LINE__);
  return d;
}

}  // namespace

class TstHypertextOptions : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  int books_ = 0;

  // A fresh copy of the sample e-book for each case: some cases save it.
  std::string Book() {
    const std::string book = home_.path().toStdString() + "/book" + std::to_string(++books_) + ".kdx";
    return WriteSampleEbook(book) ? book : std::string();
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(!StartAuthoringHomeWithSample(home_, "start.kdx").empty());
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer(nullptr); }

  // The information and page settings reach the header on OK: texts cut to their widths, the export
  // prefix made safe, a new header page shows the page again and marks every page changed. Cancel,
  // even after "This background for all hypertext" was confirmed, leaves everything as it was.
  void settingsStoredOnlyOnOk() {
    Window win(Book());
    ScriptedPrompts prompts;
    TKDXset& doc = win.w.Document();
    const std::string longText(1300, 'x');
    prompts.QueueAnswer(PromptAnswer::Yes);  // "This background for all hypertext"
    const PageColours pageBefore = PageColours::ReadFrom(win.Page(2)->Record());
    const std::string titleBefore = doc.Header().Title();
    SetModalAnswerer([&](QDialog& dialog) {
      TFopzHyp* d = Dialog(dialog);
      QCOMPARE(d->PageControl1->currentIndex(), int(TFopzHyp::TabInformation));
      d->Etitolo->setText("Changed");
      d->SColSfondo2->SetColorValue(0x00112233);
      d->BAllSfondo->click();
      d->BAnnulla->click();
    });
    win.Run(CommandId::HypertextProperties);
    QCOMPARE(doc.Header().Title(), titleBefore);
    QVERIFY(PageColours::ReadFrom(win.Page(2)->Record()) == pageBefore);
    QCOMPARE(win.refreshes.count, 0);

    win.answers.linkAnswers.push_back({true, win.Page(2), true, -1});  // the header page
    prompts.QueueAnswer(PromptAnswer::Yes);
    SetModalAnswerer([&](QDialog& dialog) {
      TFopzHyp* d = Dialog(dialog);
      d->Etitolo->setText("Stored title");
      d->Eautori->setText(QString(100, 'a'));
      d->Memo1->setPlainText(QString::fromStdString(longText));
      d->Eprefix->setText("../a b?c");
      d->CBviewTOC->setChecked(true);
      d->CBallscreen->setChecked(false);
      d->SColSfondo2->SetColorValue(0x00112233);
      d->PickerBrowse[TFopzHyp::PickHeader]->click();
      QCOMPARE(d->PickerLabel[TFopzHyp::PickHeader]->text(), QString::fromStdString(win.Page(2)->GetName()));
      d->BAllSfondo->click();
      d->BOk->click();
    });
    win.Run(CommandId::HypertextProperties);
    QCOMPARE(int(win.answers.linkRequests.back().mode), 5);
    const DocumentHeader& h = doc.Header();
    QCOMPARE(h.Title(), std::string("Stored title"));
    QCOMPARE(h.Authors(), std::string(79, 'a'));
    QCOMPARE(h.Description(), longText.substr(0, 1257));
    QCOMPARE(h.ExpPrefix(), std::string("a_b_c"));
    QCOMPARE(int(h.U8(1783)), 1);
    QCOMPARE(int(h.U8(1786)), 0);
    QCOMPARE(h.HeaderPage(), int32_t(win.Page(2)->Index()));
    QCOMPARE(h.BackgroundColour(), 0x00112233);
    QCOMPARE(PageColours::ReadFrom(win.Page(2)->Record()).background, 0x00112233);
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = win.Page(i); p && !p->IsDeleted()) QVERIFY(p->GetVersion() >= h.DocVersion() - 1);
    QCOMPARE(win.refreshes.count, 1);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>(2, "Are you sure?\rYou will not undo.")));

    // Shown again as stored; "None" takes the header away.
    SetModalAnswerer([&](QDialog& dialog) {
      TFopzHyp* d = Dialog(dialog);
      QCOMPARE(d->Etitolo->text(), QString("Stored title"));
      QCOMPARE(d->Memo1->toPlainText().size(), 1257);
      QCOMPARE(d->PickerPage(TFopzHyp::PickHeader), win.Page(2));
      d->BNoHeader->click();
      d->BOk->click();
    });
    win.Run(CommandId::HypertextProperties);
    QCOMPARE(h.HeaderPage(), -1);
  }

  // Passwords 1 and 3 in the list: "Add" gives 2, between them, then 4. No password is shown: the
  // list shows a mask, the buttons and labels the number; what is typed is asked masked. Cancel leaves
  // the list file as it was.
  void newPasswordsFillTheGapsAndAreNeverShown() {
    Window win(Book());
    ScriptedPrompts prompts;
    TIniFile(win.List(), 0600).WriteString("globalpasswords", "pass1", "alpha");
    TIniFile(win.List(), 0600).WriteString("globalpasswords", "pass3", "gamma");
    const std::vector<uint8_t> listBefore = ReadWholeFile(win.List());
    prompts.QueueInput(true, "beta two");
    prompts.QueueInput(true, "delta?!");
    SetModalAnswerer([&](QDialog& dialog) {
      TFopzHyp* d = Dialog(dialog);
      QCOMPARE(d->PageControl1->currentIndex(), int(TFopzHyp::TabPassword));
      QCOMPARE(PasswordNumbers(*d), (std::vector<int>{1, 3}));
      d->BAdd->click();
      QCOMPARE(PasswordNumbers(*d), (std::vector<int>{1, 2, 3}));
      QCOMPARE(d->CurrentPassword(), 2);
      d->BAdd->click();
      QCOMPARE(PasswordNumbers(*d), (std::vector<int>{1, 2, 3, 4}));
      for (int i = 0; i < d->ListViewPass->topLevelItemCount(); ++i)
        QCOMPARE(d->ListViewPass->topLevelItem(i)->text(0), QString("********"));
      QCOMPARE(d->BAtutte->text(), QString("Apply #4 to all pages"));
      QVERIFY(d->PagesLabel->text().contains("(#4)"));
      d->BNoPass->click();
      QCOMPARE(d->BAtutte->text(), QString("Apply *none* to all pages"));
      d->BAnnulla->click();
    });
    win.Run(CommandId::Passwords);
    QCOMPARE(prompts.Records().size(), size_t(2));
    for (const auto& r : prompts.Records()) QVERIFY(r.masked);
    QCOMPARE(prompts.Records()[0].box.text, std::string("Password #2:"));
    QVERIFY(ReadWholeFile(win.List()) == listBefore);
  }

  // A page given a password on OK: the list holds it (owner-only) before the page takes it, the saved
  // file holds the page enciphered, and the e-book opened again reads the page with the list. Cancel
  // after giving pages a password leaves every page and the list as they were.
  void passwordProtectsThePageWhenSaved() {
    const std::string book = Book();
    const std::string secret = "Nobody may read this diary";
    {
      Window win(book);
      ScriptedPrompts prompts;
      TKDXoggetto* page = win.Page(2);
      page->SetFirstStreamText("<Z S0 >" + secret + '\0');
      std::vector<int> bytesBefore;
      for (int i = 0; i < win.w.Document().ObjectCount(testoHtml); ++i)
        bytesBefore.push_back(win.Page(i) ? win.Page(i)->Record().U8(194) : -1);
      prompts.QueueInput(true, "Open sesame");
      prompts.QueueAnswer(PromptAnswer::Yes);  // "Apply #1 to all pages"
      SetModalAnswerer([&](QDialog& dialog) {
        TFopzHyp* d = Dialog(dialog);
        d->PageControl1->setCurrentIndex(TFopzHyp::TabPassword);
        d->BAdd->click();
        d->BAtutte->click();
        d->BNoPass->click();  // applies the checks
        QCOMPARE(d->PageRow(page)->checkState(0), Qt::Unchecked);
        d->BAnnulla->click();
      });
      win.Run(CommandId::HypertextProperties);
      for (int i = 0; i < win.w.Document().ObjectCount(testoHtml); ++i)
        QCOMPARE(win.Page(i) ? int(win.Page(i)->Record().U8(194)) : -1, bytesBefore[size_t(i)]);
      QVERIFY(ReadPagePasswordList(win.List()).empty());
      QCOMPARE(prompts.Records().size(), size_t(2));

      prompts.QueueInput(true, "Open sesame");
      SetModalAnswerer([&](QDialog& dialog) {
        TFopzHyp* d = Dialog(dialog);
        d->BAdd->click();
        d->PageRow(page)->setCheckState(0, Qt::Checked);
        d->BOk->click();
      });
      win.Run(CommandId::Passwords);
      QCOMPARE(int(page->Record().U8(194)), 0x81);
      QCOMPARE(ReadPagePasswordList(win.List()), (std::map<int, std::string>{{1, "Open sesame"}}));
      struct stat st {};
      QCOMPARE(::stat(win.List().c_str(), &st), 0);
      QCOMPARE(int(st.st_mode & 0777), 0600);
      QCOMPARE(prompts.Records().size(), size_t(3));

      CommandContext c = win.w.Context();
      FileSave(c);
      QVERIFY(c.state.saveSucceeded);
      QVERIFY(!FileHolds(book, secret));
    }
    Window again(book);
    TKDXoggetto* page = again.Page(2);
    QCOMPARE(int(page->Record().U8(194)), 1);
    QVERIFY(DecodifIfNeeded(*page));
    QVERIFY(page->FirstMemoryStream()->AsString().find(secret) != std::string::npos);
  }

  // Deleting a password frees its pages at once; its text stays in the list while a saved file may
  // still hold pages enciphered with it, and goes once the e-book was saved without them.
  void deletedPasswordLeavesTheListOnceNoSavedPageUsesIt() {
    const std::string book = Book();
    Window win(book);
    ScriptedPrompts prompts;
    TKDXoggetto* page = win.Page(2);
    TIniFile(win.List(), 0600).WriteString("globalpasswords", "pass1", "first");
    page->Record().SetU8(194, 0x81);
    page->MarkTextDecrypted(true);
    CommandContext c = win.w.Context();
    FileSave(c);
    QVERIFY(c.state.saveSucceeded);
    page = win.Page(2);

    auto deleteFirst = [&] {
      prompts.QueueAnswer(PromptAnswer::Yes);
      SetModalAnswerer([&](QDialog& dialog) {
        TFopzHyp* d = Dialog(dialog);
        QCOMPARE(PasswordNumbers(*d), std::vector<int>{1});
        d->SelectPassword(1);
        QCOMPARE(d->PageRow(page)->checkState(0), Qt::Checked);
        d->BDelete->click();
        QCOMPARE(PasswordNumbers(*d), std::vector<int>{});
        QCOMPARE(d->PageRow(page)->checkState(0), Qt::Checked);  // now among the pages without password
        d->BOk->click();
      });
      win.Run(CommandId::Passwords);
      QCOMPARE(prompts.Texts().back(), std::string("Are you sure?\rYou will not undo."));
    };
    deleteFirst();
    QCOMPARE(int(page->Record().U8(194)), 0);
    QCOMPARE(ReadPagePasswordList(win.List()), (std::map<int, std::string>{{1, "first"}}));

    FileSave(c);
    QVERIFY(c.state.saveSucceeded);
    page = win.Page(2);
    SetModalAnswerer([&](QDialog& dialog) {
      TFopzHyp* d = Dialog(dialog);
      QCOMPARE(PasswordNumbers(*d), std::vector<int>{1});
      d->SelectPassword(1);
      QCOMPARE(d->PageRow(page)->checkState(0), Qt::Unchecked);
      prompts.QueueAnswer(PromptAnswer::Yes);
      d->BDelete->click();
      d->BOk->click();
    });
    win.Run(CommandId::Passwords);
    QVERIFY(ReadPagePasswordList(win.List()).empty());
    QCOMPARE(prompts.Texts().size(), size_t(2));
  }

  // A password that saved pages use, given a new text: Cancel changes nothing; OK keeps the old text
  // under its number for the saved file and gives the new text a number with the pages, so the e-book
  // closed without saving opens with its pages readable, and once saved its pages open with the new text.
  void renamedPasswordKeepsTheSavedPagesReadable() {
    const std::string book = Book();
    const std::string secret = "Minutes of the secret meeting";
    auto reopenReads = [&](int passwordByte) {
      ScriptedPrompts prompts;
      Window again(book);
      TKDXoggetto* page = again.Page(2);
      QCOMPARE(int(page->Record().U8(194)), passwordByte);
      QVERIFY(DecodifIfNeeded(*page));
      QVERIFY(page->FirstMemoryStream()->AsString().find(secret) != std::string::npos);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{});
    };
    {
      Window win(book);
      TIniFile(win.List(), 0600).WriteString("globalpasswords", "pass1", "first");
      win.Page(2)->SetFirstStreamText("<Z S0 >" + secret + '\0');
      win.Page(2)->Record().SetU8(194, 0x81);
      win.Page(2)->MarkTextDecrypted(true);
      CommandContext c = win.w.Context();
      FileSave(c);
      QVERIFY(c.state.saveSucceeded);
    }
    reopenReads(1);
    for (bool ok : {false, true}) {
      Window win(book);
      ScriptedPrompts prompts;
      prompts.QueueInput(true, "second");
      TKDXoggetto* page = win.Page(2);
      SetModalAnswerer([&](QDialog& dialog) {
        TFopzHyp* d = Dialog(dialog);
        d->SelectPassword(1);
        d->BChange->click();
        QCOMPARE(d->CurrentPassword(), 2);
        QCOMPARE(PasswordNumbers(*d), (std::vector<int>{1, 2}));
        QCOMPARE(d->PageRow(page)->checkState(0), Qt::Checked);
        (ok ? d->BOk : d->BAnnulla)->click();
      });
      win.Run(CommandId::Passwords);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Password #1:"});
      const std::map<int, std::string> expected =
          ok ? std::map<int, std::string>{{1, "first"}, {2, "second"}} : std::map<int, std::string>{{1, "first"}};
      QCOMPARE(ReadPagePasswordList(win.List()), expected);
      QCOMPARE(int(page->Record().U8(194)), ok ? 0x82 : 0x81);
      win.w.State().modified = false;  // closed without saving
    }
    reopenReads(1);
    int renamed = 0;
    {
      Window win(book);
      ScriptedPrompts prompts;
      prompts.QueueInput(true, "third");
      SetModalAnswerer([&](QDialog& dialog) {
        TFopzHyp* d = Dialog(dialog);
        d->SelectPassword(1);
        d->BChange->click();
        renamed = d->CurrentPassword();
        d->BOk->click();
      });
      win.Run(CommandId::Passwords);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Password #1:"});
      QVERIFY(renamed > 1);
      QCOMPARE(ReadPagePasswordList(win.List()).at(renamed), std::string("third"));
      CommandContext c = win.w.Context();
      FileSave(c);
      QVERIFY(c.state.saveSucceeded);
      QVERIFY(!FileHolds(book, secret));
    }
    reopenReads(renamed);
  }

  // Page properties' password button opens the options on their password tab; the page's caption then
  // shows the number the page took there.
  void pagePropertiesPasswordButton() {
    Window win(Book());
    ScriptedPrompts prompts;
    prompts.QueueInput(true, "cover");
    int round = 0;
    QString caption;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* p = qobject_cast<TFpropTesto*>(&dialog)) {
        QCOMPARE(p->PassLabel->text(), QString("Pass: [none]"));
        p->Bpass->click();
        caption = p->PassLabel->text();
        p->BOk->click();
        return;
      }
      ++round;
      TFopzHyp* d = Dialog(dialog);
      QCOMPARE(d->PageControl1->currentIndex(), int(TFopzHyp::TabPassword));
      d->BAdd->click();
      d->PageRow(win.Page(0))->setCheckState(0, Qt::Checked);
      d->BOk->click();
    });
    FirstBox(win.w)->setFocus();
    QTest::keyClick(FirstBox(win.w), Qt::Key_F11, Qt::ControlModifier);
    QTest::qWait(20);
    QCOMPARE(round, 1);
    QCOMPARE(caption, QString("Pass: #1"));
    QCOMPARE(prompts.Records().size(), size_t(1));
    // The shown page's copy took the password too: leaving the page keeps it.
    win.w.Editor()->SetMainPageNumber(1);
    QCOMPARE(int(win.Page(0)->Record().U8(194)), 0x81);
  }
};

QTEST_MAIN(TstHypertextOptions)
#include "tst_hypertextoptions.moc"
