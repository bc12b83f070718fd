// A bitmap another program put on the clipboard, pasted into a page of the authoring window: it goes
// through the picture-from-clipboard conversion and the picture properties and is placed with its own
// size and colours. Needs an X server: registered to run under Xvfb.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimgFromClip.h"
#include "document/TKDXoggetto.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyImage.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// Left half red, right half blue: colours a GIF keeps exactly.
QImage ProbePicture() {
  QImage image(38, 23, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < image.height(); ++y)
    for (int x = image.width() / 2; x < image.width(); ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  return image;
}

// The other program: puts the bitmap on the clipboard through Qt alone and serves it until its input
// closes. "ready" goes out from the running event loop.
int Probe() {
  QGuiApplication::clipboard()->setImage(ProbePicture());
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [] {
    char c;
    if (::read(STDIN_FILENO, &c, 1) <= 0) QCoreApplication::quit();
  });
  QTimer::singleShot(0, [] {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
  });
  return QCoreApplication::exec();
}

void ClickOk(QDialog& d) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == "&Ok") {
      b->click();
      return;
    }
  QFAIL("no OK button");
}

}  // namespace

class TstPictureClipboard : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void bitmapOfAnotherProgramPasted() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (runs under Xvfb)");
    QVERIFY(!StartAuthoringHomeWithSample(home_, "book.kdx").empty());
    const std::string page = home_.path().toStdString() + "/page.html";
    std::ofstream(page) << "<html><body><p>pasted here</p></body></html>";
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    InstallPictureDialogs(w.Services());
    QVERIFY(ShowWindowOnFile(w, page));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    // This program holds the clipboard first: the paste must find what the other one put there.
    QGuiApplication::clipboard()->setText("text of this program");

    QProcess owner;
    owner.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELLUM_PICTURE_PROBE", "own");
    owner.setProcessEnvironment(env);
    owner.start();
    QVERIFY(owner.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.canReadLine(), 20000);
    QCOMPARE(owner.readLine(), QByteArray("ready\n"));
    // This process learns of its lost ownership through an event of the X server: wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard() &&
                                 QGuiApplication::clipboard()->mimeData()->hasImage(),
                             10000);

    bool converted = false, placed = false;
    SetModalAnswerer([&](QDialog& d) {
      if (auto* fromClip = dynamic_cast<TFimgFromClip*>(&d)) {
        converted = true;
        QVERIFY(!fromClip->TempFile().empty());
        QCOMPARE(fromClip->FromSizeText(), QString::number(38 * 23 * 2));
        ClickOk(d);
      } else if (dynamic_cast<TFPropImm*>(&d)) {
        placed = true;
        ClickOk(d);
      } else {
        QFAIL("an unexpected dialog");
      }
    });
    box->setFocus();
    box->SelectRange({0, 6}, {0, 6});
    w.RefreshCommandState();
    w.Action(CommandId::EditPaste)->trigger();
    QCoreApplication::processEvents();
    SetModalAnswerer({});
    QVERIFY(converted && placed);

    TMyyImage* view = nullptr;
    for (TMyyImage* v : FirstBox(w)->findChildren<TMyyImage*>())
      if (v->Model()) view = v;
    QVERIFY(view);
    TKDXoggetto* image = view->Model()->GetPictureObject();
    QVERIFY(image && image->Registered());
    PictureRef picture = image->GetPicture();
    QVERIFY(picture && picture->HasGraphic());
    QCOMPARE(QSize(picture->Width(), picture->Height()), QSize(38, 23));
    QCOMPARE(picture->Image().pixelColor(2, 2).rgb(), QColor(Qt::red).rgb());
    QCOMPARE(picture->Image().pixelColor(35, 20).rgb(), QColor(Qt::blue).rgb());
    QVERIFY(w.State().modified);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!qgetenv("VELLUM_PICTURE_PROBE").isEmpty()) return Probe();
  TstPictureClipboard test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_pictureclipboard.moc"
