// The help viewer is a program of its own (the authoring program with "/HELP"). One runs per user: a
// second "Help..." brings the running viewer's window to the front instead of starting another.
#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLockFile;
class QSocketNotifier;

namespace vellum {

// The running help viewer's socket, in the user's runtime folder.
QString HelpViewerSocketPath();

// Listens in the help viewer for the request to come to the front.
class HelpViewerServer : public QObject {
  Q_OBJECT
 public:
  explicit HelpViewerServer(QObject* parent = nullptr);
  ~HelpViewerServer() override;
  // False when another help viewer already serves there.
  bool Listen(const QString& socketPath = HelpViewerSocketPath());

 Q_SIGNALS:
  void RaiseRequested();

 private:
  void Accept();

  void Close();

  // A plain Unix socket (Qt's local sockets would bring the whole network module into the program).
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QString path_;
  std::unique_ptr<QLockFile> lock_;
};

// Shows the help viewer on document: the running one is asked to come to the front; when none answers
// within timeoutMs a new one is started. Returns at once; the answer is waited for in the event loop.
void RaiseOrStartHelpViewer(const std::string& document, const QString& socketPath = HelpViewerSocketPath(),
                            int timeoutMs = 1000);

// How a new help viewer is started (the program itself with "/HELP" and the document); tests put their
// own in place, an empty function restores the program's.
using HelpViewerStart = std::function<void(const std::string& document)>;
void SetHelpViewerStart(HelpViewerStart start);

}  // namespace vellum
