// One reading program per user: later ones hand their link to the running one over a local socket.
#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "install/ReadingWindows.h"

class QLocalServer;
class QLockFile;
class QLocalSocket;

namespace vellum::reader {

// The link a macro asks to show: "VISUALIZZA" or "SHOW" (any case) followed by a blank and a link
// text; the result is "zettar://" + the text (at most 127 characters of it). Other verbs give nothing.
std::optional<std::string> ParseShowMacro(const std::string& macro);

// Whether a link that came from another program may be shown: only links to documents (".kdx", or
// no file for a page of the open document); never programs, web pages or other files.
bool IsShowableLink(const std::string& link);

// Socket path in the user's runtime folder (never a shared folder).
QString InstanceSocketPath();
// Every reading process also answers the uninstall's questions at a socket of its own in that folder
// (the shared socket above is served by the first one only): this process's.
QString WindowSocketPath();

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;
  // Starts listening at socketPath; false when another instance already serves there.
  bool Listen(const QString& socketPath = InstanceSocketPath());
  // Starts listening at a socket only this process uses (WindowSocketPath); false when it cannot.
  bool ListenAlone(const QString& socketPath);
  QString SocketPath() const;
  // Answers "SHOWS <file>" (does the window show that e-book?) and "CLOSE <file>" (the e-book is being
  // uninstalled: the window forgets it and closes when it shows it). True when the window shows it.
  std::function<bool(const std::string& file, bool close)> ebookQuery;
  // Answers "RUNS <folder>" (does this program lie in that folder, or in one below it?) and "GOES
  // <folder>" (the folder is being deleted with the program: the window closes): the e-book the window
  // shows ("" for none) when the program lies there, the reply then "YES <e-book>"; else nothing, "NO".
  std::function<std::optional<std::string>(const std::string& folder, bool close)> programQuery;

 Q_SIGNALS:
  // A link another program asked to show (already checked with IsShowableLink).
  void ShowLink(const QString& link);

 private:
  void Accept();
  void Read(QLocalSocket* socket);

  QLocalServer* server_;
  std::unique_ptr<QLockFile> lock_;
};

// Asking the running instance and every reading window: the same routines as every uninstall's.
using install::AskEveryReadingWindow;
using install::AskRunningInstance;

// Hands a macro to a running instance; true when it was delivered.
bool SendToRunningInstance(const std::string& macro, const QString& socketPath = InstanceSocketPath(),
                           int timeoutMs = 1000);

}  // namespace vellum::reader
