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
#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <csignal>
#include <sys/resource.h>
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
               bool* timedOut = nullptr, bool* ranButFailed = nullptr) {
  if (timedOut) *timedOut = false;
  if (ranButFailed) *ranButFailed = false;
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
  p.setChildProcessModifier([] {
    ::setpgid(0, 0);
    // Bounded in memory as in time: an allocation past the bound fails in the office program itself.
    const rlimit bound{static_cast<rlim_t>(kOfficeMemoryLimit), static_cast<rlim_t>(kOfficeMemoryLimit)};
    ::setrlimit(RLIMIT_AS, &bound);
  });
  // What the office program leaves in its temporary folder (a run ended at its time-out leaves files
  // there) goes with the private temp folder.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (const std::string temp = PrivateTempFolder(); !temp.empty()) environment.insert("TMPDIR", Q(temp));
  p.setProcessEnvironment(environment);
  p.start(Q(program), arguments);
  if (!p.waitForStarted(10000)) {
    message = "LibreOffice could not be started.";
    return false;
  }
  // Whatever way the run ends, nothing it started keeps running, nor writes into its profile in the
  // private temp folder afterwards: the group is ended and waited for; the program's own end (a signal
  // included) ends it too, before that folder goes. The office program puts its pipe in the shared temp
  // folder whatever TMPDIR says, and removes it only when it ends by itself: ending the group removes
  // it too.
  struct EndGroup {
    pid_t group;
    ~EndGroup() {
      if (group <= 0) return;
      EndProcessGroup(group, 5000);
      ForgetEndedGroup(group);
    }
  } endGroup{static_cast<pid_t>(p.processId())};
  if (!EndGroupWithProcess(endGroup.group)) {
    p.waitForFinished(5000);
    message = "The program is ending.";
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  while (!p.waitForFinished(50)) {
    if (p.state() == QProcess::NotRunning) break;
    if (endingRuns.load()) {
      EndProcessGroup(endGroup.group, 5000);
      p.waitForFinished(5000);
      message = "The program is ending.";
      return false;
    }
    if (idle) idle();
    if (clock.elapsed() > timeoutMs) {
      EndProcessGroup(endGroup.group, 5000);
      p.waitForFinished(5000);
      if (timedOut) *timedOut = true;
      message = "The conversion took too long: LibreOffice had not finished after " + std::to_string(timeoutMs / 1000) +
                " seconds and was stopped.";
      return false;
    }
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // Whatever ended it, it was there and ran: the cause is told as it is, with the memory bound, which
    // an office program that failed to allocate met.
    const std::string bound = " (it may run with at most " + std::to_string(kOfficeMemoryLimit >> 20) +
                              " MB of memory; a file that needs more cannot be converted).";
    message = p.exitStatus() != QProcess::NormalExit ? "LibreOffice stopped while converting" + bound
                                                     : "LibreOffice ended with code " + std::to_string(p.exitCode()) + bound;
    if (ranButFailed) *ranButFailed = true;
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

namespace {

uint64_t Le(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The bytes a ZIP package's entries unpack to, by its central directory (ZIP64 sizes read too); -1 when
// it has no directory that can be read.
int64_t ZipUnpackedSize(std::ifstream& in, int64_t fileSize) {
  const int64_t tailSize = std::min<int64_t>(fileSize, 65535 + 22);
  std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
  in.seekg(fileSize - tailSize);
  if (!in.read(reinterpret_cast<char*>(tail.data()), tailSize)) return -1;
  int64_t end = -1;
  for (int64_t i = tailSize - 22; i >= 0 && end < 0; --i)
    if (Le(&tail[i], 4) == 0x06054B50u) end = i;
  if (end < 0) return -1;
  uint64_t entries = Le(&tail[end + 10], 2), dirSize = Le(&tail[end + 12], 4), dirAt = Le(&tail[end + 16], 4);
  if ((entries == 0xFFFF || dirSize == 0xFFFFFFFFu || dirAt == 0xFFFFFFFFu) && end >= 20 &&
      Le(&tail[end - 20], 4) == 0x07064B50u) {
    // The ZIP64 end record the locator points to.
    unsigned char record[56];
    in.clear();
    in.seekg(static_cast<std::streamoff>(Le(&tail[end - 20 + 8], 8)));
    if (!in.read(reinterpret_cast<char*>(record), sizeof record) || Le(record, 4) != 0x06064B50u) return -1;
    entries = Le(record + 32, 8);
    dirSize = Le(record + 40, 8);
    dirAt = Le(record + 48, 8);
  }
  if (dirSize > static_cast<uint64_t>(fileSize) || dirAt > static_cast<uint64_t>(fileSize) - dirSize) return -1;
  std::vector<unsigned char> dir(static_cast<size_t>(dirSize));
  in.clear();
  in.seekg(static_cast<std::streamoff>(dirAt));
  if (!in.read(reinterpret_cast<char*>(dir.data()), static_cast<std::streamsize>(dirSize))) return -1;
  uint64_t total = 0;
  size_t at = 0;
  for (uint64_t n = 0; n < entries && at + 46 <= dir.size(); ++n) {
    const unsigned char* e = &dir[at];
    if (Le(e, 4) != 0x02014B50u) return -1;
    uint64_t size = Le(e + 24, 4);
    const size_t nameLength = Le(e + 28, 2), extraLength = Le(e + 30, 2), commentLength = Le(e + 32, 2);
    if (at + 46 + nameLength + extraLength > dir.size()) return -1;
    if (size == 0xFFFFFFFFu) {
      // The ZIP64 field holds the real size first.
      const unsigned char* x = e + 46 + nameLength;
      for (size_t k = 0; k + 4 <= extraLength;) {
        const size_t id = Le(x + k, 2), length = Le(x + k + 2, 2);
        if (id == 1 && length >= 8 && k + 4 + 8 <= extraLength) {
          size = Le(x + k + 4, 8);
          break;
        }
        k += 4 + length;
      }
    }
    total = std::min<uint64_t>(total + std::min<uint64_t>(size, INT64_MAX / 2), INT64_MAX / 2);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return static_cast<int64_t>(total);
}

std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string OfficeInputRefusal(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec) return {};  // the copy that follows tells what cannot be read
  const int64_t fileSize = static_cast<int64_t>(size);
  char head[4] = {};
  in.read(head, 4);
  int64_t unpacked = fileSize;
  if (in && std::string(head, 4) == std::string("PK\x03\x04", 4)) {
    const int64_t listed = ZipUnpackedSize(in, fileSize);
    if (listed > unpacked) unpacked = listed;
  }
  if (unpacked <= kOfficeUnpackedLimit) return {};
  return FileNameOfPath(file) + " was not converted: " +
         (unpacked == fileSize ? "it is " + Megabytes(fileSize)
                               : "its " + Megabytes(fileSize) + " unpack to " + Megabytes(unpacked)) +
         ", more than the " + Megabytes(kOfficeUnpackedLimit) + " a document may take to convert. (" + file + ")";
}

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
  // A package that unpacks to more than a document ever holds is not converted at all.
  for (const std::string& file : files) {
    message = OfficeInputRefusal(file);
    if (!message.empty()) {
      RemoveFolderTree(work);
      return false;
    }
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
  bool timedOut = false, ranButFailed = false;
  if (!RunOffice(arguments, allowed, why, KeepEventsGoing, &timedOut, &ranButFailed)) {
    if (!timedOut && !ranButFailed) return fail(0, why);
    // The office program is there and was working: the message names the file and what happened (a
    // failed run is probed again at the next use, one stopped at its time is not).
    message = FileNameOfPath(files[0]) + (files.size() > 1 ? " and the other files" : "") +
              (timedOut ? ": " : " could not be converted: ") + why + " (" + files[0] + ")";
    RemoveFolderTree(work);
    if (ranButFailed) ForgetOfficeProbe();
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
