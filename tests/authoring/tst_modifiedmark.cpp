// The status bar's "HY modified" follows the e-book whatever changed it: a window of its own (the keyword
// window), a picture pasted onto a placement through its dialogs. While it shows, File > New asks to save;
// saving takes it away. A bitmap pasted onto a picture is one undo step when its dialogs end with OK and
// none when either is cancelled.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/DialogCache.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimgFromClip.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFKeywords.h"
#include "document/PageKeywordSlots.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TMyyImage.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"

using namespace vellum;

namespace {

void ClickOn(QWidget* widget, QPoint at) {
  QWidget* w = widget->window();
  const QPoint p = hand::InWindow(widget, at);
  hand::MoveTo(w, p);
  QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, p);
}

void ClickButton(QDialog& d, const QString& text) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == text) {
      b->click();
      return;
    }
  QFAIL(qPrintable("no button " + text));
}

// The placement shown on the page "Pictures and tables", selected by a click; nullptr when there is none.
TMyyImage* SelectPicture(TMainForm& w, int page) {
  w.Editor()->SetMainPageNumber(page);
  QTest::qWait(20);
  TKDXbox* box = FirstBox(w);
  TMyyImage* picture = box ? box->findChildren<TMyyImage*>().value(0) : nullptr;
  if (picture) ClickOn(picture, picture->rect().center());
  return picture;
}

// A red bitmap of another program on the clipboard.
void PutBitmap() {
  QImage image(38, 23, QImage::Format_RGB32);
  image.fill(Qt::red);
  TOvClipboard& board = OvClipboard();
  board.Open();
  board.Clear();
  board.PutPicture(image);
  board.Close();
}

}  // namespace

class TstModifiedMark : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

  std::string FreshCopy(const char* name) {
    const std::string book = home_.path().toStdString() + "/" + name;
    QFile::remove(QString::fromStdString(book));
    return QFile::copy(QString::fromStdString(sample_), QString::fromStdString(book)) ? book : std::string();
  }

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!sample_.empty());
    WriteOption("LastFile", "");
    // A keyword of the e-book's own, for the row that deletes one.
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(sample_));
    QVERIFY(FindOrAddKeyword(doc, "zyxkey"));
    QVERIFY(doc.SaveToFile(sample_));
  }

  // Each change is made as the user makes it; the mark shows once the change has ended, New asks to save
  // (cancelled here), and saving takes the mark away.
  void markFollowsTheChange_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("keyword window: New global keyword") << "new keyword";
    QTest::newRow("keyword window: Delete global keyword") << "delete keyword";
    QTest::newRow("Ctrl+V of a bitmap onto a picture, dialogs OK") << "bitmap onto picture";
  }
  void markFollowsTheChange() {
    QFETCH(QString, route);
    ScriptedPrompts prompts;
    const std::string book = FreshCopy("mark.kdx");
    QVERIFY(!book.empty());
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallSearchPackage(w->Services());
    InstallPictureDialogs(w->Services());
    TKDXoggetto* tables = PageNamed(w->Document(), "Pictures and tables");
    QVERIFY(tables);
    const int page = tables->Index();
    w->Editor()->SetMainPageNumber(page);
    QTest::qWait(20);
    QVERIFY(!w->Document().Modified && !w->State().modified);
    QTRY_VERIFY(!StatusBarTexts(*w).contains("HY modified"));

    if (route.endsWith("keyword")) {
      w->Action(CommandId::Keywords)->trigger();
      auto* f = static_cast<TFKeywords*>(w->Dialogs().Find(kKeywordsFormClass));
      QVERIFY(f && f->isVisible());
      QTest::qWait(20);
      if (route == "delete keyword") {
        // A keyword of the e-book's own, chosen in the list, then deleted with the question answered Yes.
        QVERIFY(f->GlobalList()->topLevelItemCount() > 0);
        ClickOn(f->GlobalList()->viewport(), f->GlobalList()->visualItemRect(f->GlobalList()->topLevelItem(0)).center());
        QVERIFY(f->GlobalList()->SelectedObject());
        prompts.QueueAnswer(PromptAnswer::Yes);
      }
      auto* button = f->findChild<QPushButton*>(route == "new keyword" ? "NuovaParolaGlobale" : "CancellaKeyGlob");
      QVERIFY(button);
      ClickOn(button, button->rect().center());
      if (route == "delete keyword") QCOMPARE(prompts.Texts().size(), size_t(1));
      f->close();
    } else {
      QVERIFY(SelectPicture(*w, page));
      PutBitmap();
      SetModalAnswerer([](QDialog& d) {
        QVERIFY(dynamic_cast<TFimgFromClip*>(&d) || dynamic_cast<TFPropImm*>(&d));
        ClickButton(d, "&Ok");
      });
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
      SetModalAnswerer({});
    }
    QVERIFY(w->Document().Modified || w->State().modified);
    QTRY_VERIFY(StatusBarTexts(*w).contains("HY modified"));

    // New asks to save what the mark says; Cancel keeps the e-book as it is.
    const size_t asked = prompts.Texts().size();
    prompts.QueueAnswer(PromptAnswer::Cancel);
    QVERIFY(ChooseMenuItem(*w, CommandId::FileNew));
    QTRY_COMPARE(prompts.Texts().size(), asked + 1);
    QVERIFY2(prompts.Texts().back().find("Save modifications to") == 0, prompts.Texts().back().c_str());
    QCOMPARE(w->State().currentFileName, book);

    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QVERIFY(!w->Document().Modified && !w->State().modified);
    QTRY_VERIFY(!StatusBarTexts(*w).contains("HY modified"));
  }

  // The keyword window's buttons that change the page being edited: both marks show while the window is
  // still open, Save takes them away, and the page read back holds the change.
  void pageMarkFollowsThePageKeywords_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Add keyword to page") << "AddKeyGloToPage";
    QTest::newRow("Delete selected keyword") << "CancellaParolaChiave";
  }
  void pageMarkFollowsThePageKeywords() {
    QFETCH(QString, button);
    const bool adding = button == "AddKeyGloToPage";
    const std::string book = FreshCopy("pagekeys.kdx");
    QVERIFY(!book.empty());
    int page = -1, key = -1;
    {
      // The page to delete from holds the keyword already.
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book));
      TKDXoggetto* tables = PageNamed(doc, "Pictures and tables");
      TKDXoggetto* k = FindOrAddKeyword(doc, "zyxkey");
      QVERIFY(tables && k);
      page = tables->Index();
      key = k->Index();
      if (!adding) {
        QVERIFY(AddKeywordToPage(*tables, key));
        QVERIFY(doc.SaveToFile(book));
      }
    }
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      InstallSearchPackage(w->Services());
      w->Editor()->SetMainPageNumber(page);
      QTest::qWait(20);
      ClickOn(FirstBox(*w), QPoint(20, 10));
      QTRY_VERIFY(!StatusBarTexts(*w).contains("HY modified") && !StatusBarTexts(*w).contains("P modified"));
      w->Action(CommandId::Keywords)->trigger();
      auto* f = static_cast<TFKeywords*>(w->Dialogs().Find(kKeywordsFormClass));
      QVERIFY(f && f->isVisible());
      QTest::qWait(20);
      if (adding) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < f->GlobalList()->topLevelItemCount() && !item; ++i)
          if (f->GlobalList()->topLevelItem(i)->text(0) == "zyxkey") item = f->GlobalList()->topLevelItem(i);
        QVERIFY(item);
        ClickOn(f->GlobalList()->viewport(), f->GlobalList()->visualItemRect(item).center());
      } else {
        QCOMPARE(f->KeyList()->count(), 1);
        ClickOn(f->KeyList()->viewport(), f->KeyList()->visualItemRect(f->KeyList()->item(0)).center());
      }
      auto* b = f->findChild<QPushButton*>(button);
      QVERIFY(b && b->isEnabled());
      ClickOn(b, b->rect().center());
      QCOMPARE(f->KeyList()->count(), adding ? 1 : 0);
      // The window stays open: the marks show now, not when it closes.
      QVERIFY(f->isVisible());
      QTRY_VERIFY(StatusBarTexts(*w).contains("P modified"));
      QVERIFY(StatusBarTexts(*w).contains("HY modified"));
      f->close();
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QTRY_VERIFY(!StatusBarTexts(*w).contains("HY modified") && !StatusBarTexts(*w).contains("P modified"));
    }
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    TKDXoggetto* tables = back.GetObject(testoHtml, page);
    QVERIFY(tables);
    QCOMPARE(PageKeywords::ReadFrom(tables->Record()).Holds(key), adding);
  }

  // A bitmap pasted onto the selected picture: OK in both dialogs is one undo step and a placement of
  // the bitmap's size in the saved e-book; Cancel in either leaves no step, nothing modified, and the
  // picture as it was.
  void bitmapOntoPictureStepOnlyOnOk_data() {
    QTest::addColumn<QString>("cancelIn");
    QTest::newRow("both OK") << "";
    QTest::newRow("picture from the clipboard cancelled") << "from clipboard";
    QTest::newRow("picture properties cancelled") << "properties";
  }
  void bitmapOntoPictureStepOnlyOnOk() {
    QFETCH(QString, cancelIn);
    ScriptedPrompts prompts;
    const std::string book = FreshCopy("paste.kdx");
    QVERIFY(!book.empty());
    int page = -1;
    QSize before;
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      InstallPictureDialogs(w->Services());
      TKDXoggetto* tables = PageNamed(w->Document(), "Pictures and tables");
      QVERIFY(tables);
      page = tables->Index();
      TMyyImage* picture = SelectPicture(*w, page);
      QVERIFY(picture && picture->Model() && picture->Model()->GetPictureObject());
      QTRY_VERIFY(picture->hasFocus());
      before = QSize(picture->Model()->GetPictureObject()->GetPicture()->Width(),
                     picture->Model()->GetPictureObject()->GetPicture()->Height());
      QVERIFY(before != QSize(38, 23));
      const size_t steps = w->Document().UndoHistory().UndoSteps().size();
      PutBitmap();
      int dialogs = 0;
      SetModalAnswerer([&](QDialog& d) {
        ++dialogs;
        const bool fromClip = dynamic_cast<TFimgFromClip*>(&d);
        QVERIFY(fromClip || dynamic_cast<TFPropImm*>(&d));
        const bool cancel = cancelIn == (fromClip ? "from clipboard" : "properties");
        ClickButton(d, cancel ? "&Cancel" : "&Ok");
      });
      QVERIFY(ChooseMenuItem(*w, CommandId::EditPaste));
      SetModalAnswerer({});
      QCOMPARE(dialogs, cancelIn == "from clipboard" ? 1 : 2);
      QCoreApplication::processEvents();
      const auto& undo = w->Document().UndoHistory().UndoSteps();
      if (!cancelIn.isEmpty()) {
        QCOMPARE(undo.size(), steps);
        QVERIFY(!w->Document().Modified && !w->State().modified);
        QTRY_VERIFY(!StatusBarTexts(*w).contains("HY modified"));
        TKDXoggetto* image = picture->Model()->GetPictureObject();
        QCOMPARE(QSize(image->GetPicture()->Width(), image->GetPicture()->Height()), before);
        return;
      }
      QCOMPARE(undo.size(), steps + 1);
      QCOMPARE(QString::fromStdString(undo.back().caption), QString("Clipboard insertion"));
      QTRY_VERIFY(StatusBarTexts(*w).contains("HY modified"));
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    }
    // Read back: the placement shows the pasted bitmap.
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    TMyyImage* picture = SelectPicture(*again, page);
    QVERIFY(picture && picture->Model() && picture->Model()->GetPictureObject());
    PictureRef shown = picture->Model()->GetPictureObject()->GetPicture();
    QVERIFY(shown && shown->HasGraphic());
    QCOMPARE(QSize(shown->Width(), shown->Height()), QSize(38, 23));
    QCOMPARE(shown->Image().pixelColor(2, 2).rgb(), QColor(Qt::red).rgb());
  }
};

QTEST_MAIN(TstModifiedMark)
#include "tst_modifiedmark.moc"
