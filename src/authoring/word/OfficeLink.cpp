// DOC files through LibreOffice.
#include "authoring/word/OfficeLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "common/NameText.h"
#include "common/OptionStore.h"
#include "platform/Folders.h"

namespace vellum {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString FileUrl(const std::string& path) { return "file://" + Q(path); }

// Set while the program ends: a run of the office program still going ends at once (its group killed).
std::atomic<bool> endingRuns{false};

// The office program's own profile, in the private temp folder: it never meets the user's running
// office session or a profile another process is writing. One profile serves the program's life: the
// office program starts several times faster on a profile it has made before.
std::string OfficeProfile() {
  static std::mutex lock;
  static std::string folder;
  std::lock_guard<std::mutex> hold(lock);
  if (folder.empty() || !QFileInfo(Q(folder)).isDir()) folder = MakePrivateWorkFolder("office-profile");
  return folder;
}

QStringList OfficeArguments() {
  return {"-env:UserInstallation=" + FileUrl(OfficeProfile()), "--headless", "--norestore", "--nologo"};
}


// Runs the office program with arguments, waiting at most timeoutMs. The program starts a process
// group of its own: its launcher starts the converting process, which a kill of the launcher alone
// would leave working (gigabytes, minutes on), so the whole group is ended when the run ends, in time
// or not. False with the reason; *timedOut tells a run stopped at the time-out.
bool RunOffice(const QStringList& arguments, int timeoutMs, std::string& message, const std::function<void()>& idle,
               bool* timedOut = nullptr) {
  if (timedOut) *timedOut = false;
  if (endingRuns.load()) {
    message = "The program is ending.";
    return false;
  }
  const std::string program = OfficeProgram();
  if (program.empty()) {
    message = "LibreOffice (soffice) is not installed.";
    return false;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setChildProcessModifier([] { ::setpgid(0, 0); });
  p.start(Q(program), arguments);
  if (!p.waitForStarted(10000)) {
    message = "LibreOffice could not be started.";
    return false;
  }
  // Whatever way the run ends, nothing it started keeps running.
  struct EndGroup {
    pid_t group;
    ~EndGroup() {
      if (group > 0) ::kill(-group, SIGKILL);
    }
  } endGroup{static_cast<pid_t>(p.processId())};
  QElapsedTimer clock;
  clock.start();
  while (!p.waitForFinished(50)) {
    if (p.state() == QProcess::NotRunning) break;
    if (endingRuns.load()) {
      ::kill(-endGroup.group, SIGKILL);
      p.waitForFinished(5000);
      message = "The program is ending.";
      return false;
    }
    if (idle) idle();
    if (clock.elapsed() > timeoutMs) {
      ::kill(-endGroup.group, SIGKILL);
      p.waitForFinished(5000);
      if (timedOut) *timedOut = true;
      message = "The conversion took too long: LibreOffice had not finished after " + std::to_string(timeoutMs / 1000) +
                " seconds and was stopped.";
      return false;
    }
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    message = "LibreOffice ended with code " + std::to_string(p.exitCode()) + ".";
    return false;
  }
  return true;
}

void KeepEventsGoing() {
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

}  // namespace

std::string OfficeProgram() { return QStandardPaths::findExecutable("soffice").toStdString(); }

void SetOfficeRunsEnding(bool ending) { endingRuns.store(ending); }

int ProbeOffice(int timeoutMs) {
  if (OfficeProgram().empty()) return kOfficeAbsent;
  const std::string work = MakePrivateWorkFolder("office");
  if (work.empty()) return kOfficeAbsent;
  const std::string text = work + "/testHP123.txt";
  std::ofstream(text, std::ios::binary) << "test\r\n";
  // The probe runs in a thread of its own; the caller's events go on while it waits.
  auto result = std::make_shared<std::atomic<int>>(-1);
  const QStringList arguments = OfficeArguments() << "--convert-to" << "rtf" << "--outdir" << Q(work) << Q(text);
  QThread* thread = QThread::create([work, arguments, timeoutMs, result] {
    std::string why;
    const bool ran = RunOffice(arguments, timeoutMs, why, {});
    const bool made = ran && QFileInfo(Q(work + "/testHP123.rtf")).size() > 0;
    result->store(made ? kOfficePresent : kOfficeAbsent);
  });
  thread->start();
  while (!thread->wait(20)) KeepEventsGoing();
  delete thread;
  RemoveFolderTree(work);
  return result->load() == kOfficePresent ? kOfficePresent : kOfficeAbsent;
}

namespace {
int StoredProbe() {
  const std::string stored = ReadOption("LastDetWordN");
  int kind = kOfficeNotProbed;
  if (!stored.empty()) kind = std::atoi(stored.c_str());
  return kind == kOfficeSkipped ? kOfficeNotProbed : kind;
}
}  // namespace

bool OfficeProbePending(bool helpViewerMode) { return !helpViewerMode && StoredProbe() == kOfficeNotProbed; }

bool DetectOffice(bool helpViewerMode, int timeoutMs) {
  int kind = StoredProbe();
  if (helpViewerMode || kind != kOfficeNotProbed) return kind > 0;
  kind = ProbeOffice(timeoutMs);
  WriteOption("LastDetWordN", std::to_string(kind));
  return kind > 0;
}

void ForgetOfficeProbe() { WriteOption("LastDetWordN", std::to_string(kOfficeNotProbed)); }

bool ConvertWithOffice(const std::vector<std::string>& files, const std::vector<std::string>& targets,
                       const std::string& format, std::string& message, int timeoutMs) {
  if (files.size() != targets.size()) {
    message = "Nothing to convert.";
    return false;
  }
  if (files.empty()) return true;
  const std::string work = MakePrivateWorkFolder("convert");
  if (work.empty()) {
    message = "No temporary folder for the conversion.";
    return false;
  }
  auto fail = [&](size_t i, const std::string& why) {
    message = std::string(kOfficeFailed) + " (" + FileNameOfPath(files[i]) + ": " + why + ")";
    RemoveFolderTree(work);
    ForgetOfficeProbe();
    return false;
  };
  // Copies under plain names of their own (the office program names its output after its input, so
  // files of one name never meet), converted by one start of the office program.
  QStringList arguments = OfficeArguments() << "--convert-to" << Q(format) << "--outdir" << Q(work + "/out");
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string source = work + "/in" + std::to_string(i) + FileExtensionOf(FileNameOfPath(files[i]));
    std::error_code ec;
    std::filesystem::copy_file(files[i], source, ec);
    if (ec) return fail(i, "cannot read " + files[i]);
    arguments << Q(source);
  }
  std::string why;
  const int allowed = timeoutMs + static_cast<int>(std::min<size_t>(files.size() - 1, 100)) * (timeoutMs / 2);
  bool timedOut = false;
  if (!RunOffice(arguments, allowed, why, KeepEventsGoing, &timedOut)) {
    if (!timedOut) return fail(0, why);
    // The office program is there and was working: the message says what happened, and the next use
    // does not probe for it again.
    message = why + " (" + FileNameOfPath(files[0]) + (files.size() > 1 ? " and the other files" : "") + ")";
    RemoveFolderTree(work);
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string made = work + "/out/in" + std::to_string(i) + "." + format;
    if (QFileInfo(Q(made)).size() <= 0) return fail(i, "no file was written.");
    // The target is replaced only by the complete file.
    const std::string temp = targets[i] + ".part";
    std::error_code ec;
    std::filesystem::copy_file(made, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(temp, targets[i], ec);
    if (ec) {
      std::filesystem::remove(temp, ec);
      return fail(i, "cannot write " + targets[i]);
    }
  }
  RemoveFolderTree(work);
  return true;
}

}  // namespace vellum
