// Media views (sounds played through the media player to their end, repeats, sizes, placeholders,
// database icons) and independent frames (another page in a frame; no frame showing a page that holds it).
#include <QFile>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>
#include <cmath>

#include "document/FormRecords.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "platform/media/QtMediaPlayer.h"
#include "support/DocumentObjects.h"
#include "support/LoadedLibraries.h"
#include "support/FramePagesBook.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/media/MediaSizes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyMediaPlayer.h"
#include "views/media/TMyyFloating.h"
#include "views/media/TMyyMultimedia.h"

using namespace vellum;

namespace {

// An independent frame of 300 x 120 px showing page 1.
TKDXoggetto* AddIndependentFrame(TKDXset& doc) {
  TKDXoggetto* f = kdxtest::AddObject(doc, inputStat);
  f->SetStatus(18);
  f->Record().SetI32(floatrec::Page, 1);
  f->Record().SetI16(floatrec::Width, 300);
  f->Record().SetI16(floatrec::Height, 120);
  f->Record().SetU8(floatrec::Percent, 0);
  return f;
}

// A mono 16-bit PCM WAV of a 440 Hz tone.
std::string Wav(int milliseconds) {
  const int rate = 8000, samples = rate * milliseconds / 1000;
  std::string data(size_t(samples) * 2, '\0');
  for (int i = 0; i < samples; ++i)
    qToLittleEndian<qint16>(qint16(6000 * std::sin(2 * M_PI * 440 * i / rate)), &data[size_t(i) * 2]);
  std::string h = "RIFF....WAVEfmt ";
  auto u32 = [](std::string& s, uint32_t v) { char b[4]; qToLittleEndian(v, b); s.append(b, 4); };
  auto u16 = [](std::string& s, uint16_t v) { char b[2]; qToLittleEndian(v, b); s.append(b, 2); };
  qToLittleEndian<uint32_t>(uint32_t(36 + data.size()), &h[4]);
  u32(h, 16); u16(h, 1); u16(h, 1); u32(h, rate); u32(h, rate * 2); u16(h, 2); u16(h, 16);
  h += "data";
  u32(h, uint32_t(data.size()));
  return h + data;
}

// An uncompressed AVI of frames of one colour (24-bit, 10 frames a second) with its index.
std::string Avi(int width, int height, int frames, QRgb colour) {
  auto u32 = [](uint32_t v) { std::string s(4, '\0'); qToLittleEndian(v, &s[0]); return s; };
  auto u16 = [](uint16_t v) { std::string s(2, '\0'); qToLittleEndian(v, &s[0]); return s; };
  auto chunk = [&](const std::string& id, const std::string& body) { return id + u32(uint32_t(body.size())) + body; };
  auto list = [&](const std::string& type, const std::string& body) { return chunk("LIST", type + body); };
  const uint32_t frameBytes = uint32_t(width * height * 3);
  std::string pixels;
  for (int i = 0; i < width * height; ++i) pixels += {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
  const std::string avih = u32(100000) + u32(frameBytes * 10) + u32(0) + u32(0x10) + u32(uint32_t(frames)) + u32(0) +
                           u32(1) + u32(frameBytes) + u32(uint32_t(width)) + u32(uint32_t(height)) + std::string(16, '\0');
  const std::string strh = "vids" + std::string("DIB ") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(10) + u32(0) +
                           u32(uint32_t(frames)) + u32(frameBytes) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) +
                           u16(uint16_t(width)) + u16(uint16_t(height));
  const std::string strf = u32(40) + u32(uint32_t(width)) + u32(uint32_t(height)) + u16(1) + u16(24) + u32(0) +
                           u32(frameBytes) + std::string(16, '\0');
  std::string movi, index;
  for (int i = 0; i < frames; ++i) {
    index += "00db" + u32(0x10) + u32(uint32_t(4 + movi.size())) + u32(frameBytes);
    movi += chunk("00db", pixels);
  }
  const std::string hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
  return chunk("RIFF", "AVI " + hdrl + list("movi", movi) + chunk("idx1", index));
}

std::string Marker(const TKDXoggetto* o) {
  char b[16];
  std::snprintf(b, sizeof b, "<$%08x>", static_cast<uint32_t>(o->Number()));
  return b;
}

// A player the tests drive by hand: plays end when the test says so.
struct FakeEngine : MediaPlayer {
  static inline int opens = 0, plays = 0;
  static inline bool failOpen = false;
  Mode mode = Mode::NotOpen;
  bool Open(const std::string&, std::string& error) override {
    ++opens;
    if (failOpen) {
      error = "The media cannot be played.";
      return false;
    }
    mode = Mode::Stopped;
    return true;
  }
  void Close() override { mode = Mode::NotOpen; }
  void Play() override {
    ++plays;
    mode = Mode::Playing;
  }
  void Pause() override { mode = Mode::Paused; }
  void Stop() override { mode = Mode::Stopped; }
  void Step(int) override {}
  Mode GetMode() const override { return mode; }
  bool HasVideo() const override { return false; }
  void Finish() {
    mode = Mode::Stopped;
    Q_EMIT Ended();
  }
};

void UseFakePlayers() {
  FakeEngine::opens = FakeEngine::plays = 0;
  FakeEngine::failOpen = false;
  SetMediaPlayerMaker([] { return std::unique_ptr<MediaPlayer>(new FakeEngine); });
}

// A document whose page 0 holds one media object playing a stored sound, shown by a frame set.
struct MediaBook {
  TKDXset doc;
  TKDXoggetto* file = nullptr;
  TKDXoggetto* media = nullptr;
  TInsiemeCornici fs;
  // mode: the media object's sub-type; noControls: it plays by itself.
  MediaBook(int mode, bool noControls, int16_t repeats, QSize fields = QSize(100, 80)) {
    file = kdxtest::AddObject(doc, genLink);
    file->SetFileName("beep.wav");
    file->SetFirstStreamText(Wav(250));
    media = kdxtest::AddObject(doc, multiMedia);
    TKDXrecord& r = media->Record();
    r.SetU8(4, uint8_t(mode));
    r.SetI32(mediarec::Source, file->Number());
    r.SetU8(mediarec::Action, noControls ? 1 : 0);
    r.SetI16(mediarec::Repeats, repeats);
    r.SetI16(mediarec::Width, int16_t(fields.width()));
    r.SetI16(mediarec::Height, int16_t(fields.height()));
    r.SetU8(mediarec::Percent, 0);
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >Hear " + Marker(media) + " this" + '\0');
  }
  // Shows page 0 read-only (the reading view), or in a dialog's preview that plays no media.
  TMyyMultimedia* Show(bool preview = false, bool readOnly = true) {
    fs.resize(600, 400);
    fs.PlaysMedia = !preview;
    fs.SetReadOnly(readOnly);
    fs.SetLinkedKDXset(&doc);
    fs.show();
    fs.SetMainPageNumber(0);
    auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
    box->PlaceInlineControls();
    const auto views = box->findChildren<TMyyMultimedia*>();
    return views.isEmpty() ? nullptr : views.first();
  }
};

FakeEngine* FakeOf(TMyyMultimedia* v) { return static_cast<FakeEngine*>(v->Player()->Engine()); }

}  // namespace

class TestMediaViews : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { SetMediaPlayerMaker(nullptr); }

  // ---------------------------------------------------------------- playing through the media framework

  // Registering the player loads nothing: Qt Multimedia comes with the media module when the first
  // sound or video is shown, and then plays. First here, before any other real player of this process.
  void mediaFrameworkLoadsWithTheFirstPlayer() {
    ScriptedPrompts prompts;
    RegisterQtMediaPlayer();
    QVERIFY(!kdxtest::LibraryLoaded("libQt6Multimedia"));
    QVERIFY(!kdxtest::LibraryLoaded("libvellum_media_module"));
    MediaBook book(1, true, int16_t(1));
    TMyyMultimedia* v = book.Show();
    QVERIFY(v && v->Player() && v->Player()->HasBackend());
    QVERIFY(kdxtest::LibraryLoaded("libvellum_media_module"));
    QVERIFY(kdxtest::LibraryLoaded("libQt6Multimedia"));
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(v->Player()->PlaysEnded(), 2, 30000);
  }

  // A generated WAV plays through the system's media framework to its end; without a sound device the
  // framework plays into a null sink at the sound's pace. Repeat n plays n + 1 times, then stops.
  void generatedWavPlaysToItsEndAndRepeats_data() {
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("plays");
    QTest::newRow("once more") << 1 << 2;
    QTest::newRow("repeat 2") << 2 << 3;
  }
  void generatedWavPlaysToItsEndAndRepeats() {
    QFETCH(int, repeats);
    QFETCH(int, plays);
    ScriptedPrompts prompts;
    RegisterQtMediaPlayer();
    MediaBook book(1, true, int16_t(repeats));
    TMyyMultimedia* v = book.Show();
    QVERIFY(v && v->Player() && v->Player()->HasBackend());
    QVERIFY(v->Player()->FileName.rfind(book.doc.GetWorkFolder() + "/", 0) == 0);
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(v->Player()->PlaysEnded(), plays, 30000);
    // The last end finds no plays left: the player stays stopped.
    QTRY_COMPARE_WITH_TIMEOUT(v->RemainingPlays, int16_t(0), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::Stopped);
    QCOMPARE(v->Player()->PlaysEnded(), plays);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A sound with its player bar plays when Play is pressed and ends once, whatever its repeat count.
  void soundWithControlsPlaysOnceOnPlay() {
    ScriptedPrompts prompts;
    RegisterQtMediaPlayer();
    MediaBook book(1, false, 3);
    TMyyMultimedia* v = book.Show();
    QVERIFY(v && v->Player()->isVisibleTo(v));
    QCOMPARE(v->size(), QSize(TMyMediaPlayer::kBarWidth, TMyMediaPlayer::kBarHeight));
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::Stopped);
    auto* play = v->Player()->findChildren<QToolButton*>().value(0);
    QVERIFY(play && play->isEnabled());
    play->click();
    QTRY_COMPARE_WITH_TIMEOUT(v->Player()->PlaysEnded(), 1, 30000);
    QCoreApplication::processEvents();
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::Stopped);
  }

  // A video with its player bar plays into the view: its pictures are drawn below the bar.
  void videoPicturesAreDrawnBelowTheBar() {
    ScriptedPrompts prompts;
    RegisterQtMediaPlayer();
    MediaBook book(3, false, 0, QSize(64, 48));
    book.file->SetFileName("red.avi");
    book.file->SetFirstStreamText(Avi(32, 24, 10, qRgb(255, 0, 0)));
    TMyyMultimedia* v = book.Show();
    QVERIFY(v && v->Player()->HasBackend());
    QCOMPARE(v->DisplayRect, QRect(0, 30, 141, 48));
    v->Player()->Play();
    QTRY_VERIFY_WITH_TIMEOUT(!v->Player()->Frame().isNull(), 30000);
    const QImage shot = v->grab().toImage();
    const QColor middle = shot.pixelColor(v->DisplayRect.center());
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
    QTRY_COMPARE_WITH_TIMEOUT(v->Player()->PlaysEnded(), 1, 30000);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // ---------------------------------------------------------------- repeats and when media may play

  void repeatsCountPlaysToTheEnd_data() {
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("plays");  // with the player reporting the end of every play, ten times at most
    QTest::newRow("never by itself") << 0 << 0;
    QTest::newRow("repeat 2") << 2 << 3;
    QTest::newRow("endless") << -1 << 11;
  }
  void repeatsCountPlaysToTheEnd() {
    QFETCH(int, repeats);
    QFETCH(int, plays);
    ScriptedPrompts prompts;
    UseFakePlayers();
    MediaBook book(1, true, int16_t(repeats));
    TMyyMultimedia* v = book.Show();
    QVERIFY(v);
    for (int i = 0; i < 10; ++i) {
      if (FakeOf(v)->mode == MediaPlayer::Mode::Playing) FakeOf(v)->Finish();
      QCoreApplication::processEvents();
    }
    QCOMPARE(FakeEngine::plays, plays);
  }

  // Previews in dialogs play nothing: media there are neither opened nor played. A file the
  // document names outside the work folder is never played; a player that fails says so once.
  void mediaPlayOnlyWhereTheyMay() {
    ScriptedPrompts prompts;
    UseFakePlayers();
    {
      MediaBook preview(1, true, 2);
      TMyyMultimedia* v = preview.Show(true);
      QVERIFY(v);
      QCOMPARE(FakeEngine::opens, 0);
      QCOMPARE(FakeEngine::plays, 0);
    }
    {
      // A stored file without content whose path names a file elsewhere.
      QTemporaryDir outside;
      const QString name = outside.filePath("elsewhere.wav");
      QFile f(name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(Wav(50)));
      f.close();
      MediaBook book(1, true, 2);
      book.file->SetFirstStream(nullptr);
      book.file->SetPath(name.toStdString());
      TMyyMultimedia* v = book.Show();
      QVERIFY(v);
      QVERIFY(v->Player()->FileName.empty());
      QCOMPARE(FakeEngine::opens, 0);
    }
    {
      FakeEngine::failOpen = true;
      MediaBook book(1, true, 2);
      TMyyMultimedia* v = book.Show();
      QVERIFY(v);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"The media cannot be played."});
      QCOMPARE(v->RemainingPlays, int16_t(0));
      QCOMPARE(FakeEngine::plays, 0);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Without a media backend the view is a placeholder: nothing opens, nothing is said.
  void withoutABackendTheViewIsAPlaceholder() {
    ScriptedPrompts prompts;
    SetMediaPlayerMaker(nullptr);
    MediaBook book(3, false, 0);
    TMyyMultimedia* v = book.Show();
    QVERIFY(v && v->Player());
    QVERIFY(!v->Player()->HasBackend());
    QCOMPARE(v->Player()->Mode(), MediaPlayer::Mode::NotOpen);
    QCOMPARE(v->size(), QSize(141, 110));
    const QImage shot = v->grab().toImage();
    QCOMPARE(shot.pixelColor(70, 70), QColor(0xC0, 0xC0, 0xC0));  // the grey place of the video
    QVERIFY(prompts.Texts().empty());
  }

  // ---------------------------------------------------------------- sizes

  void mediaLayouts_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("noControls");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("display");
    QTest::addColumn<bool>("bar");
    QTest::newRow("sound icon") << 1 << true << QSize(18, 18) << QRect() << false;
    QTest::newRow("sound bar") << 2 << false << QSize(141, 30) << QRect() << true;
    QTest::newRow("video bar") << 3 << false << QSize(141, 110) << QRect(0, 30, 141, 80) << true;
    QTest::newRow("video alone") << 4 << true << QSize(100, 80) << QRect(0, 0, 100, 80) << false;
    QTest::newRow("embedded") << 5 << false << QSize(100, 80) << QRect() << false;
  }
  void mediaLayouts() {
    QFETCH(int, mode);
    QFETCH(bool, noControls);
    QFETCH(QSize, view);
    QFETCH(QRect, display);
    QFETCH(bool, bar);
    const MediaLayout l = LayoutMedia(mode, noControls, QSize(100, 80), QSize(141, 30));
    QCOMPARE(l.view, view);
    QCOMPARE(l.display, display);
    QCOMPARE(l.barShown, bar);
  }

  void percentArithmeticNeverDividesByZero() {
    QCOMPARE(PercentOf(50, 600), 300);
    QCOMPARE(PercentOf(50, 0), 0);
    QCOMPARE(PercentOf(32000, 32000), 32767);
    int16_t p = 7;
    QVERIFY(!ToPercent(300, 0, p));
    QCOMPARE(p, int16_t(7));
    QVERIFY(ToPercent(300, 600, p));
    QCOMPARE(p, int16_t(50));
  }

  // The view of a video with its bar, and after a resize by the handles the fields it stores.
  void videoViewSizeAndResize() {
    ScriptedPrompts prompts;
    UseFakePlayers();
    MediaBook book(3, false, 0);
    TMyyMultimedia* v = book.Show(false, false);
    QVERIFY(v);
    QCOMPARE(v->size(), QSize(141, 110));
    QCOMPARE(v->DisplayRect, QRect(0, 30, 141, 80));
    v->MoveStart();
    v->resize(90, 70);
    v->MoveStop();
    // Narrower than the bar: widened to it; the height less the bar's.
    QCOMPARE(v->Model()->Record().I16(mediarec::Width), int16_t(141));
    QCOMPARE(v->Model()->Record().I16(mediarec::Height), int16_t(40));
    QCOMPARE(v->width(), 141);
  }

  // ---------------------------------------------------------------- placeholders and database icons

  void databaseIconsAndHiding_data() {
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("hiddenReading");
    QTest::newRow("dbtesto") << 9 << 36 << true;
    QTest::newRow("dbrep") << 19 << 27 << true;
    QTest::newRow("dbsalto") << 21 << 36 << false;
  }
  void databaseIconsAndHiding() {
    QFETCH(int, subType);
    QFETCH(int, width);
    QFETCH(bool, hiddenReading);
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* block = kdxtest::AddObject(doc, dbloc);
    block->SetStatus(7);
    block->Record().SetU8(46, uint8_t(subType));
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >A " + Marker(block) + " b" + '\0');
    for (bool reading : {false, true}) {
      TInsiemeCornici fs;
      fs.resize(400, 300);
      fs.SetReadOnly(reading);
      fs.SetLinkedKDXset(&doc);
      fs.SetMainPageNumber(0);
      auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
      box->PlaceInlineControls();
      auto* v = box->findChild<TMyyMultimedia*>();
      QVERIFY(v);
      QVERIFY(v->Icon());
      QCOMPARE(v->size(), QSize(width, 18));
      const InlineSize room = v->ControlSize(400, reading);
      QCOMPARE(room.width == 0, reading && hiddenReading);
    }
  }

  // A custom-object instance shows the placeholder control of its prototype's kind; values go in and out.
  void placeholderControlsCarryValues_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("edit") << 3 << "some text" << "some text";
    QTest::newRow("check box") << 6 << "CHECKED" << "checked";
    QTest::newRow("radio off") << 5 << "no" << "";
    QTest::newRow("empty box") << 2 << "x" << "";
  }
  void placeholderControlsCarryValues() {
    QFETCH(int, kind);
    QFETCH(QString, in);
    QFETCH(QString, out);
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* prototype = kdxtest::AddObject(doc, custom);
    prototype->SetStatus(uint8_t(kind));
    TKDXoggetto* instance = kdxtest::AddObject(doc, multiMedia);
    instance->SetStatus(6);
    instance->Record().SetI32(mediarec::Source, prototype->Number());
    instance->Record().SetI16(mediarec::Width, 60);
    instance->Record().SetI16(mediarec::Height, 40);
    instance->Record().SetU8(mediarec::Percent, 0);
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >" + Marker(instance) + '\0');
    TInsiemeCornici fs;
    fs.resize(400, 300);
    fs.SetLinkedKDXset(&doc);
    fs.SetMainPageNumber(0);
    auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
    auto* v = box->findChild<TMyyMultimedia*>();
    QVERIFY(v);
    QCOMPARE(v->PlaceholderKind(), uint8_t(kind));
    QCOMPARE(v->Placeholder() != nullptr, kind != 2);
    if (kind == 2) QCOMPARE(v->size(), QSize(60, 40));
    v->SetValue(in.toStdString());
    QCOMPARE(QString::fromStdString(v->GetValue()), out);
  }

  // ---------------------------------------------------------------- independent frames

  // Page 0 holds a frame showing page 1; page 2 holds a frame showing itself; pages 3 and 4 hold frames
  // showing each other. A frame never shows a page on its own chain: the nesting stops after one level.
  void independentFramesShowOtherPagesAndStop() {
    ScriptedPrompts prompts;
    TKDXset doc;
    auto frameTo = [&](int page, int16_t w, int16_t h, bool percent) {
      TKDXoggetto* f = kdxtest::AddObject(doc, inputStat);
      f->SetStatus(18);
      f->Record().SetI32(floatrec::Page, page);
      f->Record().SetU8(floatrec::Percent, percent ? 1 : 0);
      f->Record().SetI16(floatrec::Width, w);
      f->Record().SetI16(floatrec::Height, h);
      return f;
    };
    const std::string pages[] = {
        "<Z S0 >Outer " + Marker(frameTo(1, 50, 40, true)) + " end",
        "<Z S0 >Shown inside",
        "<Z S0 >Self " + Marker(frameTo(2, 200, 100, false)),
        "<Z S0 >A " + Marker(frameTo(4, 300, 150, false)),
        "<Z S0 >B " + Marker(frameTo(3, 200, 100, false))};
    for (const std::string& t : pages) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(t + '\0');
    TInsiemeCornici fs;
    fs.resize(640, 480);
    fs.SetReadOnly(true);
    fs.SetLinkedKDXset(&doc);
    fs.show();
    auto floatingOf = [](TKDXCustomFrameSet& set) -> TMyyFloating* {
      auto* box = dynamic_cast<TKDXbox*>(set.FrameList().at(0)->MainBox());
      box->PlaceInlineControls();
      return box->findChild<TMyyFloating*>(QString(), Qt::FindDirectChildrenOnly);
    };

    fs.SetMainPageNumber(0);
    TMyyFloating* f = floatingOf(fs);
    QVERIFY(f && !f->Refused());
    QCOMPARE(f->Inner()->MainPageNumber(), 1);
    QCOMPARE(kdxtest::TextOf(*dynamic_cast<TKDXbox*>(f->Inner()->FrameList().at(0)->MainBox())), std::string("Shown inside"));
    // 50% of the line's width.
    const int line = f->AvailableWidth;
    QVERIFY(line > 0);
    QCOMPARE(f->width(), line / 2);

    fs.SetMainPageNumber(2);
    f = floatingOf(fs);
    QVERIFY(f && f->Refused());
    QCOMPARE(f->Inner()->MainPageNumber(), -1);
    QVERIFY(f->Inner()->FrameList().empty());

    fs.SetMainPageNumber(3);
    f = floatingOf(fs);
    QVERIFY(f && !f->Refused());
    QCOMPARE(f->Inner()->MainPageNumber(), 4);
    TMyyFloating* nested = floatingOf(*f->Inner());
    QVERIFY(nested && nested->Refused());
    QVERIFY(nested->Inner()->FrameList().empty());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The page lists the frame set of its independent frame; a frame is found by name inside it, the
  // frame set's own frame by the object's name, and can show another page there.
  void framesInsideAnIndependentFrameAreFoundByName() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* f = AddIndependentFrame(doc);
    f->SetName("Side");
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >Outer " + Marker(f) + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Inside") + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Target") + '\0');
    TInsiemeCornici fs;
    fs.resize(640, 480);
    fs.SetReadOnly(true);
    fs.SetLinkedKDXset(&doc);
    fs.show();
    fs.SetMainPageNumber(0);
    auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
    box->PlaceInlineControls();
    auto* view = box->findChild<TMyyFloating*>();
    QVERIFY(view);
    QCOMPARE(box->Page()->FloatingFrames(), (std::vector<QWidget*>{view->Inner()}));
    QCOMPARE(fs.FindFrameByName("SIDE"), view->Inner()->RootFrame());
    QVERIFY(!fs.FindFrameByName("Elsewhere"));
    QVERIFY(fs.ShowInNamedFrame("side", doc.GetObject(testoHtml, 2), -1, 0));
    QCOMPARE(kdxtest::TextOf(*dynamic_cast<TKDXbox*>(view->Inner()->FrameList().at(0)->MainBox())), std::string("Target"));
    fs.SetMainPageNumber(1);
    QVERIFY(!fs.FindFrameByName("side"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A link clicked inside an independent frame is followed by the frame set around it.
  void linksInAFrameGoToTheFrameSetAround() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* f = AddIndependentFrame(doc);
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >Outer " + Marker(f) + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Go <$00000002>there<%>") + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Target") + '\0');
    TInsiemeCornici fs;
    fs.resize(640, 480);
    fs.SetReadOnly(true);
    fs.SetAutoJump(true);
    fs.SetLinkedKDXset(&doc);
    fs.show();
    fs.SetMainPageNumber(0);
    auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
    box->PlaceInlineControls();
    auto* view = box->findChild<TMyyFloating*>();
    QVERIFY(view);
    QWidget* innerBox = view->Inner()->FrameList().at(0)->MainBox();
    view->Inner()->PostLinkActivation(innerBox, doc.GetObject(testoHtml, 2));
    QTRY_COMPARE(fs.MainPageNumber(), 2);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // ---------------------------------------------------------------- how it looks

  // A page with a video (its bar and its place), a sound icon and an independent frame, as a picture when
  // VELLUM_SHOT names a file.
  void pageWithMediaAndAFrameLooksRight() {
    ScriptedPrompts prompts;
    SetMediaPlayerMaker(nullptr);
    TKDXset doc;
    TKDXoggetto* video = kdxtest::AddObject(doc, multiMedia);
    video->SetStatus(3);
    video->Record().SetI16(mediarec::Width, 160);
    video->Record().SetI16(mediarec::Height, 90);
    video->Record().SetU8(mediarec::Percent, 0);
    video->Record().SetU8(mediarec::Action, 0);
    TKDXoggetto* sound = kdxtest::AddObject(doc, multiMedia);
    sound->SetStatus(1);
    sound->Record().SetU8(mediarec::Action, 1);
    TKDXoggetto* frame = kdxtest::AddObject(doc, inputStat);
    frame->SetStatus(18);
    frame->Record().SetI32(floatrec::Page, 1);
    frame->Record().SetI16(floatrec::Width, 260);
    frame->Record().SetI16(floatrec::Height, 110);
    frame->Record().SetU8(floatrec::Percent, 0);
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText("<Z S0 >A video " + Marker(video) + " a sound " + Marker(sound) +
                                                          " and a frame " + Marker(frame) + " on one page." + '\0');
    kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >The page inside the frame.") + '\0');
    TInsiemeCornici fs;
    fs.resize(760, 360);
    fs.SetLinkedKDXset(&doc);
    fs.show();
    fs.SetMainPageNumber(0);
    auto* box = dynamic_cast<TKDXbox*>(fs.FrameList().at(0)->MainBox());
    box->PlaceInlineControls();
    QCoreApplication::processEvents();
    QVERIFY(box->findChild<TMyyFloating*>()->isVisible());
    QCOMPARE(box->findChildren<TMyyMultimedia*>().size(), 2);
    const QImage shot = fs.grab().toImage();
    if (const QByteArray out = qgetenv("VELLUM_SHOT"); !out.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(out)));
  }
};

QTEST_MAIN(TestMediaViews)
#include "tst_mediaviews.moc"
