// The running reading windows, asked and told by every program that installs or removes e-books: each
// reading process answers at a socket of its own in the user's runtime folder.
#pragma once
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vellum::install {

// The user's runtime folder (never a shared folder), where the reading processes' sockets are.
QString ReadingSocketFolder();
// The start of the name of each reading process's own socket there ("<prefix><process id>.socket").
QString ReadingWindowSocketPrefix();

// Sends one line to the socket and returns the reply line (without the line feed); empty when nothing
// answered.
std::string AskRunningInstance(const std::string& line, const QString& socketPath, int timeoutMs = 1000);

// Sends the line to every reading window that runs (each reading process's own socket in folder, the
// runtime folder when empty): "YES" when one answered YES, "NO" when those that answered said NO, empty
// when none answered.
std::string AskEveryReadingWindow(const std::string& line, const QString& folder = QString(), int timeoutMs = 1000);

// What an uninstall takes off the disk, as the reading windows that run are asked and told it: the
// e-books' documents, and the folder whose programs are deleted with them ("" when they stay). A window
// showing one of the documents is left without its e-book; a window whose program lies in the folder (or
// a folder below it), whatever it shows, is left without its program. The uninstall names both kinds in
// its question and closes them.
struct Removal {
  std::vector<std::string> documents;
  std::string programFolder;
};

// The reading windows a removal closes: whether one shows one of its documents, and what each window
// left without its program shows ("" for a window that shows no e-book). Asks and changes nothing. With
// ask, each line goes through it instead (one reply, as the windows' joint answer).
struct WindowsClosed {
  bool showRemoved = false;
  std::vector<std::string> programGoes;
};
WindowsClosed ReadingWindowsClosedBy(const Removal& removal,
                                     const std::function<std::string(const std::string& line)>& ask = {},
                                     const QString& folder = QString());

// The removal happens: every reading window that runs is told about each document ("CLOSE <document>"),
// so that it forgets them in its recent files and last file, which it writes whole as it ends, and a
// window that shows one of them closes; a window whose program lies in the program folder is told that
// it goes ("GOES <folder>") and closes. Waits (at most wait) until those windows have closed, so that
// what they write as they close is on the disk before the caller takes the e-books' records away. With
// ask, each line goes through it instead (and nothing is waited for). Returns whether a window closed.
bool CloseReadingWindowsOf(const Removal& removal,
                           const std::function<std::string(const std::string& line)>& ask = {},
                           const QString& folder = QString(), std::chrono::milliseconds wait = std::chrono::seconds(10));

}  // namespace vellum::install
