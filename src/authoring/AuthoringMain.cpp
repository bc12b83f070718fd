// Start-up of the authoring program: the command line read into a start request, the crash guard,
// the exit action and the program block.
#include "authoring/AuthoringMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "authoring/TFabout.h"
#include "authoring/TMainForm.h"
#include "authoring/TTipForm.h"
#include "authoring/install/AuthoringRegistration.h"
#include "authoring/widgets/ToolbarPictures.h"
#include "common/OptionStore.h"
#include "common/system/AfterFirstPaint.h"
#include "common/system/BackgroundWrites.h"
#include "convert/ConvertLayer.h"
#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "textbox/TextBoxLayer.h"
#include "platform/SessionSignals.h"
#include "platform/Streams.h"

namespace vellum {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& args, size_t k) {
  std::string joined;
  for (size_t i = k; i < args.size(); ++i) {
    if (args[i].empty()) break;
    if (i > k) joined += ' ';
    joined += args[i];
  }
  return joined;
}

StartRequest ParseCommandLine(const std::vector<std::string>& args) {
  StartRequest r;
  r.hasArguments = !args.empty();
  const std::string first = args.empty() ? std::string() : Upper(args[0]);
  r.isInitSwitch = first == "/INIT";
  r.isDeinstSwitch = first == "/DEINST";
  r.isInstallSwitch = r.isInitSwitch || r.isDeinstSwitch;
  r.title = r.isInitSwitch ? "Vellumark INST" : r.isDeinstSwitch ? "Vellumark DEINST" : "Vellumark LITE!";
  if (r.isDeinstSwitch) return r;  // no window: no document either

  const bool slash = !first.empty() && first[0] == '/';
  // An absolute path is no switch: "/tmp/print" names a folder, "/book.kdx" a file (no switch word
  // holds a "." or a second "/").
  const bool path = slash && first.find_first_of("/.", 1) != std::string::npos;
  if (!slash || path) {
    r.document = JoinArguments(args, 0);
    return r;
  }
  const std::string word = first.substr(1);
  const std::string second = args.size() > 1 ? args[1] : std::string();
  if (word == "PRINT") {
    r.nextAction = naPrint;
    r.document = second;
  } else if (word == "PZETTAR") {
    r.nextAction = naPublishServer;
    r.document = second;
  } else if (word == "INIT") {
    r.quickPresentation = true;
    r.document = second;
  } else if (word == "HELP") {
    r.helpViewerMode = true;
    r.document = JoinArguments(args, 1);
  } else if (word == "PFTP") {
    r.nextAction = naPublishFtp;
    r.document = second;
  } else {
    r.document = second;  // an unknown switch
  }
  return r;
}

void MakeDocumentAbsolute(StartRequest& request, const std::string& currentFolder) {
  const std::string& d = request.document;
  if (d.empty() || d[0] == '/' || currentFolder.empty()) return;
  request.document = currentFolder + (currentFolder.back() == '/' ? "" : "/") + d;
}

ExitAction& CurrentExitAction() {
  static ExitAction action;
  return action;
}

void ApplyCrashGuard() {
  if (ReadOption("TryRun") != "1") return;
  const std::string probe = ReadOption("LastDetWordN");
  char* end = nullptr;
  long n = probe.empty() ? -8 : std::strtol(probe.c_str(), &end, 10);
  if (!probe.empty() && (end == probe.c_str() || *end != '\0')) n = -8;
  if (n == -10 || n == -8) WriteOption("LastDetWordN", "-9");
}

bool AuthoringStartup(const StartRequest& request) {
  QApplication::setApplicationDisplayName(QString::fromStdString(request.title));
  InstallProgramStyle();
  const std::string program = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
  if (request.isInitSwitch) install::DoInit(program);
  if (request.isDeinstSwitch) {
    // No window follows: nothing to guard, and nothing is written after the settings went.
    install::DoDeinst(program, CurrentExitAction());
    return true;
  }
  ApplyCrashGuard();
  // The run is marked once the first window is on the screen, beside it: writing the settings costs a
  // sync, which the window does not wait for.
  HoldUntilFirstPaint();
  AfterFirstPaint([] { WriteInBackground([] { WriteOption("TryRun", "1"); }); });
  return true;
}

void RunExitAction() {
  RunHeldWork();
  FinishBackgroundWrites();  // the run's mark is written before it is taken back
  WriteOption("TryRun", "0");
  StartExitAction();
}

void StartExitAction() {
  const ExitAction& action = CurrentExitAction();
  if (action.arguments.empty() || action.file.empty()) return;
  QStringList arguments;
  for (const std::string& a : action.arguments) arguments << QString::fromLocal8Bit(a.c_str());
  QProcess::startDetached(QString::fromLocal8Bit(action.file.c_str()), arguments);
}

namespace {

bool TipsAtStart() {
  const std::string tips = ReadOption("TipOfTheDay");
  return tips == "1" || tips.empty();
}

TTipForm* ShowTipWindow(const char* title) {
  auto* tip = new TTipForm();
  // The program ends with its main window, also while the tips are still on the screen.
  tip->setAttribute(Qt::WA_QuitOnClose, false);
  tip->setWindowTitle(title);
  tip->Header()->setText("Welcome to Vellumark!");
  tip->ShowAtStart()->setChecked(true);
  tip->show();
  tip->repaint();
  return tip;
}

}  // namespace

StartWindows ShowStartWindow(const StartRequest& request) {
  StartWindows shown;
  // A start that plays the demonstration shows it first: no start window stands in front of it or
  // behind it (the tips follow it, OpenAuthoringWindows).
  if (request.hasArguments || request.quickPresentation) return shown;
  if (TipsAtStart()) {
    shown.tip = ShowTipWindow("Loading in progress");
  } else {
    auto* about = new TFabout(false);
    about->setAttribute(Qt::WA_QuitOnClose, false);
    about->show();
    about->repaint();
    shown.splash = about;
  }
  return shown;
}

bool PlaysQuickPresentation(const StartRequest& request) {
  // Never over an e-book named on the command line (what is typed at that start belongs to it), never
  // in the help viewer; the installer's "/INIT" asks for it, else the first start plays it once.
  if (!request.document.empty() || request.helpViewerMode) return false;
  if (request.quickPresentation) return true;
  return !request.hasArguments && ReadOption("demoShown") != "1";
}

AuthoringSession::AuthoringSession() = default;
AuthoringSession::AuthoringSession(AuthoringSession&&) noexcept = default;
AuthoringSession::~AuthoringSession() {
  delete tip.data();
  delete splash.data();
  form.reset();
}

AuthoringSession OpenAuthoringWindows(StartRequest request) {
  request.quickPresentation = PlaysQuickPresentation(request);
  AuthoringSession session;
  const StartWindows start = ShowStartWindow(request);
  session.tip = start.tip;
  session.splash = start.splash;
  session.form = std::make_unique<TMainForm>(request);
  session.form->SetStartWindows(session.tip, session.splash);
  // The tips of a start that plays the demonstration come once it has ended, above the main window.
  if (request.quickPresentation && !request.hasArguments && TipsAtStart()) {
    TMainForm* form = session.form.get();
    // The tip window becomes the main window's own (SetStartWindows) and goes with it.
    form->SetAfterQuickPresentation([form] {
      if (ReadOption("AutoHideTip") != "1") form->SetStartWindows(ShowTipWindow("Tips"), nullptr);
    });
  }
  session.form->show();
  return session;
}

int RunAuthoring(int argc, char** argv) {
  SetProgramProfile(ProgramProfile::Authoring);
  IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  EndOnSessionSignals();
  RegisterTextBoxLayer();
  RegisterConvertLayer();
  const std::vector<std::string> args(argv + 1, argv + argc);
  StartRequest request = ParseCommandLine(args);
  // A name given relative to where the program was started means nothing once it is remembered.
  std::error_code ec;
  MakeDocumentAbsolute(request, std::filesystem::current_path(ec).string());
  // Held until the run's settings are written at its end: a deinstall meanwhile is refused.
  std::optional<install::AuthoringRuns> runs;
  if (!request.isDeinstSwitch) runs.emplace();
  if (!AuthoringStartup(request)) return 1;
  if (request.isDeinstSwitch) {
    StartExitAction();
    return 0;
  }
  int code = 0;
  {
    AuthoringSession session = OpenAuthoringWindows(request);
    code = app.exec();
  }
  RunExitAction();
  return code;
}

}  // namespace vellum
