// The programs' side of media playing: a MediaPlayer over a backend made by the media module (loaded on
// first use) or linked into the program.
#include "platform/media/QtMediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>
#include <memory>

namespace vellum {

namespace {

// Joins the programs' MediaPlayer to a backend that comes from the media module or is linked in.
// The two Register functions install a maker, which wraps a new backend in a BackendPlayer: calls
// go down to the backend, and its events come back up as MediaPlayer signals. The backend is given
// this object as its listener, so it must not outlive it. It must not be null either, as the calls
// go straight through the pointer.
class BackendPlayer : public MediaPlayer, private MediaBackendEvents {
 public:
  explicit BackendPlayer(MediaBackendMaker maker) : backend_(maker(this)) {}
  ~BackendPlayer() override { backend_.reset(); }  // while this object can still be told

  bool Open(const std::string& path, std::string& error) override { return backend_->Open(path, error); }
  void Close() override { backend_->Close(); }
  void Play() override { backend_->Play(); }
  void Pause() override { backend_->Pause(); }
  void Stop() override { backend_->Stop(); }
  void Step(int direction) override { backend_->Step(direction); }
  Mode GetMode() const override {
    // The backend speaks in plain numbers; any number other than 1 to 3 counts as not open.
    switch (backend_->GetMode()) {
      case 1: return Mode::Stopped;
      case 2: return Mode::Playing;
      case 3: return Mode::Paused;
      default: return Mode::NotOpen;
    }
  }
  bool HasVideo() const override { return backend_->HasVideo(); }

 private:
  void OnEnded() override { Q_EMIT MediaPlayer::Ended(); }
  void OnFrame(const QImage& frame) override { Q_EMIT MediaPlayer::FrameChanged(frame); }
  void OnModeChanged() override { Q_EMIT MediaPlayer::ModeChanged(); }
  void OnFailed(const QString& message) override { Q_EMIT MediaPlayer::Failed(message); }

  std::unique_ptr<MediaBackend> backend_;
};

}  // namespace

const char* MediaModuleName() { return "libvellum_media_module.so"; }

MediaBackendMaker LoadMediaModule(std::string& why) {
  static MediaBackendMaker maker = nullptr;
  static std::string error;
  static bool tried = false;
  // The search runs once per process and its outcome is kept, failure included: a module put in
  // place later is found only after a restart. Later calls just hand back the stored maker and
  // error text.
  if (!tried) {
    tried = true;
    QStringList places{QCoreApplication::applicationDirPath()};
#ifdef VELLUM_MEDIA_MODULE_DIR
    places << QStringLiteral(VELLUM_MEDIA_MODULE_DIR);
#endif
    QString path;
    for (const QString& place : places) {
      const QString candidate = QDir(place).filePath(QString::fromLatin1(MediaModuleName()));
      // An empty place is skipped because QDir would take it as the current directory. The first
      // file found wins, and if it fails to load, no other place is tried.
      if (!place.isEmpty() && QFileInfo(candidate).isFile()) {
        path = candidate;
        break;
      }
    }
    if (path.isEmpty()) {
      error = std::string("the media module ") + MediaModuleName() + " was not found beside the program";
    } else {
      // Never unloaded: the media framework keeps threads of its own until the process ends.
      auto* library = new QLibrary(path);
      using Version = int (*)();
      // resolve() loads the library when needed and returns null if loading fails or the symbol is
      // absent, so one test below covers both.
      const auto version = reinterpret_cast<Version>(library->resolve("VellumMediaBackendVersion"));
      const auto make = reinterpret_cast<MediaBackendMaker>(library->resolve("VellumMakeMediaBackend"));
      // The version is compared before the maker is accepted, so no backend is made through an
      // interface of another shape.
      if (!version || !make) error = "the media module cannot be loaded: " + library->errorString().toStdString();
      else if (version() != kMediaBackendVersion) error = "the media module " + path.toStdString() + " belongs to another build";
      else maker = make;
    }
    if (!maker) std::fprintf(stderr, "Sound and video cannot be played: %s\n", error.c_str());
  }
  why = error;
  return maker;
}

void RegisterQtMediaPlayer() {
  SetMediaPlayerMaker([]() -> std::unique_ptr<MediaPlayer> {
    // Loading waits until a player is first asked for, not until registration. Without a module,
    // each request gets a null player.
    std::string why;
    const MediaBackendMaker maker = LoadMediaModule(why);
    if (!maker) return nullptr;
    return std::make_unique<BackendPlayer>(maker);
  });
}

void RegisterLinkedMediaPlayer(MediaBackendMaker maker) {
  // The maker is captured by value and called anew for each player; nothing is loaded and no
  // version is compared on this route.
  SetMediaPlayerMaker([maker] { return std::unique_ptr<MediaPlayer>(new BackendPlayer(maker)); });
}

}  // namespace vellum
