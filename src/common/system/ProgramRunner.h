// Starting an outside program on a file (the picture editor) and hearing when it has ended.
#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vellum {

// The started program: its process id (0 when nothing was started).
struct ProcessInformation {
  long long pid = 0;
};

// Waits in a thread of its own until the process has ended, then runs the completion handler in the
// main thread (through the application's event loop). Its owner may stop it at any time: the handler is
// then never run and the thread ends at once, without waiting for the program (which goes on running).
// The destructor stops and joins it.
class TProcDoneThread {
 public:
  TProcDoneThread(long long pid, std::function<void()> onDone);
  ~TProcDoneThread();
  TProcDoneThread(const TProcDoneThread&) = delete;
  TProcDoneThread& operator=(const TProcDoneThread&) = delete;

  // Removes the handler and tells the thread to end.
  void Stop();
  // Waits until the thread has ended (after Stop, or once the process has ended).
  void Join();
  // The process ended while watched (the handler has been sent to the main thread).
  bool ProcessEnded() const { return ended_->load(); }

 private:
  void Watch(long long pid);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<bool>> ended_;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

// The program that opens files of this file's extension, by the extension's open mode (default: the
// desktop's application for its type): 0 asks the user, 1 and 2 the desktop's application (the user is
// asked when there is none), 3 the program stored for the extension; empty for any other mode.
std::string FindOpeningProgram(const std::string& file);
// "Choose application:"; the chosen file, empty when cancelled.
std::string AskForProgram();
// The desktop's default application for the file's type: the program its desktop entry starts, empty
// when the type has no application.
std::string DesktopProgramFor(const std::string& file);

// The whole command that opens the file: the program and its arguments. A desktop's application runs
// as its entry's Exec line says (quoting and field codes; the file is added at the end when the line
// names none); any other program gets the file as its one argument. Empty when there is no program.
std::vector<std::string> FindOpeningCommand(const std::string& file);
// A desktop entry's Exec line as an argument list: the key file's escapes, then words split at blanks
// outside double quotes (where \", \`, \$ and \\ stand for the character), then the field codes of
// each word: %f %F %u %U the file (a word of its own gives nothing without a file), %i "--icon" and the
// icon when there is one, %c the name, %k the entry's path, %% a "%"; other codes are dropped.
std::vector<std::string> ExecCommand(const QString& exec, const std::string& file, const QString& icon = {},
                                     const QString& name = {}, const QString& entryPath = {});

// Starts FindOpeningCommand(file) (working folder the file's), from an argument list; nullptr when
// there is no program or it cannot be started (info.pid is then 0).
std::unique_ptr<TProcDoneThread> OpenWithProgram(const std::string& file, ProcessInformation& info,
                                                 std::function<void()> onDone);
// Starts program with the arguments followed by the file, in the file's folder, when both are given;
// otherwise the program alone in its own folder. Programs are started from an argument list, never
// through a shell or a command line; nullptr when program is empty or cannot be started.
std::unique_ptr<TProcDoneThread> LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::string& file, ProcessInformation& info,
                                               std::function<void()> onDone);
// Starts program with exactly these arguments in the folder, from an argument list (never through a
// shell), watched like the above; nullptr when program is empty or cannot be started.
std::unique_ptr<TProcDoneThread> StartWatchedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                                     const std::string& folder, ProcessInformation& info,
                                                     std::function<void()> onDone);
// The command of the desktop's default application for the file's type (as FindOpeningCommand gives
// it), without asking; empty when the type has none.
std::vector<std::string> DesktopOpeningCommand(const std::string& file);
// Starts program with the arguments, from an argument list (never through a shell), in the working
// folder the running program has (it is not changed); false when it cannot be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);
// Stops the watcher (when given). True without a started process; else whether the process can still
// be asked about (it has not been reaped by the system yet). The program itself is never ended.
bool StopProgramWatch(const ProcessInformation& info, TProcDoneThread* watcher);

}  // namespace vellum
