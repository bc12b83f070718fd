// The link dispatcher both programs' windows answer their viewer's link event with.
#include "authoring/LinkDispatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <filesystem>

#include "common/OptionStore.h"
#include "common/system/ProgramRunner.h"
#include "dialogs/links/TFFiles.h"
#include "dialogs/viewer/TFseparato.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

constexpr int kMarkerStatus = 13;  // a link marker: its record's reference names a special link of its page
constexpr int kMarkerReferenceAt = 5;

void Inform(PromptKind kind, const std::string& text) {
  PromptBox box;
  box.kind = kind;
  box.text = text;
  Prompts().Message(box);
}

FramePageView* PageViewOf(QObject* source) {
  for (auto* w = dynamic_cast<QWidget*>(source); w; w = w->parentWidget())
    if (auto* v = dynamic_cast<FramePageView*>(w)) return v;
  return nullptr;
}

// The box a link's place is measured from: the source itself, or the box holding the object view or
// area it came from; nullptr for a frame set or page.
QWidget* SourceBox(QObject* source) {
  for (auto* w = dynamic_cast<QWidget*>(source); w; w = w->parentWidget()) {
    if (dynamic_cast<TKDXbox*>(w)) return w;
    if (dynamic_cast<FramePageView*>(w) || dynamic_cast<TKDXCustomFrameSet*>(w)) return nullptr;
  }
  return nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string DocumentFolder(TKDXset& doc) {
  const std::string file = doc.KDXFileName();
  if (file.empty() || file == "Untitled") return fs::current_path().string();
  return fs::absolute(fs::path(file)).parent_path().string();
}

// The link's field list in a free file of the work folder; empty when it cannot be written.
std::string WriteParameterFile(TKDXset& doc, TKDXoggetto* link, const std::string& name) {
  try {
    const std::string path = doc.UniqueWorkFileName(name);
    TFileStream out(path, FileMode::Create);
    if (link) link->WriteFieldList(out);
    return path;
  } catch (const std::exception&) {
    return {};
  }
}

void StartAfterQuestion(const std::string& program, const std::vector<std::string>& arguments) {
  if (!AskToStartProgram(program, arguments)) return;
  if (!StartProgram(program, arguments)) Inform(PromptKind::Error, "Cannot start the program " + program);
}

}  // namespace

namespace {
struct RegisteredCommands {
  QPointer<QObject> owner;
  MainWindowCommands commands;
};
RegisteredCommands& Registered() {
  static RegisteredCommands r;
  return r;
}
}  // namespace

void SetMainWindowCommands(QObject* owner, MainWindowCommands commands) {
  Registered() = {owner, owner ? std::move(commands) : MainWindowCommands{}};
}

MainWindowCommands MainCommands() {
  RegisteredCommands& r = Registered();
  if (r.owner.isNull()) return {};
  return r.commands;
}

void LinkHost::ShowLinkSearch() {
  if (const auto search = MainCommands().keywordSearch) search();
}

void LinkHost::OpenPackedFileLink(TKDXoggetto& link) { OpenStoredFile(link, LinkWindow(), {}); }
void LinkHost::CloseForLink() { HideMainWindowForLink(LinkWindow()); }

bool AskToStartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string args;
  for (const std::string& a : arguments) args += (args.empty() ? "" : " ") + ("\"" + a + "\"");
  PromptBox box;
  box.kind = PromptKind::Warning;
  box.caption = "Start a program";
  box.text = "The link starts the program:\r" + program + "\rwith the arguments:\r" + (args.empty() ? "(none)" : args) +
             "\rStart it?";
  box.buttons = PromptButtons::YesNo;
  return Prompts().Message(box) == PromptAnswer::Yes;
}

void DispatchLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto* link) {
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  if (!viewer || !link || viewer->MainPageNumber() < 0) return;
  // Only links raised by a text box, an object view, an area, a frame set or a page are served: each of
  // them sits in a frame set.
  bool served = dynamic_cast<TKDXCustomFrameSet*>(source) != nullptr;
  for (auto* w = dynamic_cast<QWidget*>(source); w && !served; w = w->parentWidget())
    served = dynamic_cast<TKDXCustomFrameSet*>(w) != nullptr;
  if (!served) return;
  const bool wasEnabled = viewer->isEnabled();
  viewer->setEnabled(false);
  try {
    switch (link->Kind()) {
      case testoHtml:
      case internetLink:
      case zipLink:
      case genLink: FollowTarget(host, sender, link, -1); break;
      case speclink: FollowSpecialLink(host, sender, source, *link); break;
      case shortObj: {
        FramePageView* page = dynamic_cast<FramePageView*>(source);
        if (!viewer->ReadOnly() || !page || link->Status() != kMarkerStatus) break;
        TKDXtesto* text = page->EditCopy();
        TKDXoggetto* special = text ? text->ObjectByReference(link->Record().I32(kMarkerReferenceAt)) : nullptr;
        if (special && special->Kind() == speclink) FollowSpecialLink(host, sender, source, *special);
        break;
      }
      default: Inform(PromptKind::Information, "Undefined or unsupported."); break;
    }
  } catch (const std::exception&) {
  }
  if (host.LinkViewer() == viewer) {
    viewer->setEnabled(wasEnabled);
    if (!viewer->ReadOnly()) viewer->FocusActiveControl();
  }
}

void FollowTarget(LinkHost& host, QObject* sender, TKDXoggetto* target, int32_t anchor) {
  if (!target) return;
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  switch (target->Kind()) {
    case testoHtml: {
      TKDXset* doc = target->Owner();
      if (!doc || !host.EnsureDocumentOpen(doc->KDXFileName())) return;
      if (target->IsDeleted()) return;
      auto* from = dynamic_cast<TKDXCustomFrameSet*>(sender);
      TKDXCustomFrameSet* shows = from ? from : viewer;
      if (shows && shows->MainPageNumber() != target->Index()) shows->SetMainPageNumber(target->Index());
      if (shows && anchor >= 0) shows->GoToAnchor(anchor);
      break;
    }
    case internetLink: {
      const std::string text = target->GetName();
      if (StartsWith(text, "zettar:")) host.OpenLinkedDocument(text);
      else if (StartsWith(text, "run:") || StartsWith(text, "prog:")) RunLinkProgram(host.LinkDocument(), text, target);
      else if (viewer && viewer->ReadOnly()) OpenLinkAddress(text);
      else host.ShowAddressWhileEditing(text);
      break;
    }
    case genLink:
      if (!target->IsDeleted()) host.OpenPackedFileLink(*target);
      break;
    default: break;
  }
}

void FollowSpecialLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto& link) {
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  if (!viewer) return;
  const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link.Record());
  QWidget* box = SourceBox(source);
  FramePageView* page = PageViewOf(source);
  TKDXtesto* text = page ? page->EditCopy() : nullptr;
  auto resolve = [&]() -> TKDXoggetto* {
    TKDXoggetto* o = text ? text->ObjectByReference(r.target) : nullptr;
    if (!o && link.Owner() && r.target >= 0) o = link.Owner()->GetObject(testoHtml, r.target);
    return o && o->Kind() == testoHtml && !o->IsDeleted() ? o : nullptr;
  };
  switch (r.subType) {
    case SpecialLinkRecord::Jump: {
      if (r.targetWindow == SpecialLinkRecord::AnchorInPage) {
        viewer->GoToAnchor(r.anchor);
        return;
      }
      TKDXoggetto* target = resolve();
      if (!viewer->ReadOnly()) {
        FollowTarget(host, sender, target, r.anchor);
        return;
      }
      if (host.HoldLinkForEdits() || !target) return;
      switch (r.targetWindow) {
        case SpecialLinkRecord::ReplaceCurrent:
          if (sender == viewer && page) viewer->ShowInPageFrame(dynamic_cast<QWidget*>(page), target, r.anchor, r.appearAs);
          else FollowTarget(host, sender, target, r.anchor);
          break;
        case SpecialLinkRecord::NamedWindow:
          ShowInSeparateWindow(viewer, r.windowName, target, r.anchor, r.appearAs);
          for (TFseparato* w : TFseparato::All())
            if (!w->MainViewer()) w->SetMainViewer(host.MainViewer());
          break;
        case SpecialLinkRecord::IndependentWindow: {
          TFseparato* w = SeparateWindowFor(r.windowName);
          w->SetMainViewer(host.MainViewer());
          w->ToolBar()->hide();
          w->ApplyWindowDescription(link.FirstMemoryStream(), r.windowName);
          w->ShowLink(target, r.anchor, r.appearAs, TFseparato::NamedWindow);
          break;
        }
        case SpecialLinkRecord::NewBrowserWindow: {
          TFseparato* w = SeparateWindowFor(TFseparato::kNewName);
          w->SetMainViewer(host.MainViewer());
          w->ShowLink(target, r.anchor, r.appearAs, TFseparato::NewWindow);
          break;
        }
        case SpecialLinkRecord::Popup: {
          if (!box && !page) break;
          TFseparato* w = SeparateWindowFor(TFseparato::kPopName);
          w->SetMainViewer(host.MainViewer());
          w->ApplyWindowDescription(link.FirstMemoryStream(), TFseparato::kPopName);
          w->PlaceNear(box ? box : dynamic_cast<QWidget*>(page));
          w->ShowLink(target, r.anchor, r.appearAs, TFseparato::PopupWindow);
          break;
        }
        case SpecialLinkRecord::CurrentWindow: FollowTarget(host, sender, target, r.anchor); break;
        default: break;
      }
      break;
    }
    case SpecialLinkRecord::CloseWindow:
      if (r.anchor == SpecialLinkRecord::CloseMainWindow) host.CloseForLink();
      else CloseSeparateWindow(r.windowName);
      break;
    case SpecialLinkRecord::KeywordWindow: host.ShowLinkSearch(); break;
    case SpecialLinkRecord::PreviousPage:
    case SpecialLinkRecord::NextPage: {
      TKDXoggetto* shown = page ? page->PageObject() : nullptr;
      if (!shown || !shown->Owner() || !host.EnsureDocumentOpen(shown->Owner()->KDXFileName())) break;
      const int32_t to = r.subType == SpecialLinkRecord::PreviousPage ? shown->PreviousSlide() : shown->NextSlide();
      if (to >= 0 && to != viewer->MainPageNumber()) viewer->SetMainPageNumber(to);
      break;
    }
    case SpecialLinkRecord::AutoImport: {
      if (viewer->ReadOnly()) break;
      TKDXoggetto* placed = link.PlaceholderTarget();
      if (placed && placed != &link) FollowTarget(host, sender, placed, -1);
      else host.ImportLinkedFile(link);
      break;
    }
    default: break;
  }
}

void RunLinkProgram(TKDXset& doc, const std::string& text, TKDXoggetto* link) {
  if (StartsWith(text, "run:")) {
    std::string target = text.substr(4);
    if (target.empty()) return;
    if (StartsWith(Lower(target), "cddrive:")) {
      target = doc.ExpandCdDrivePath(target, true);
      const std::string stored = ReadRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive");
      if (!stored.empty() && !fs::is_directory(stored)) WriteRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive", "");
    }
    fs::path path(target);
    if (path.is_relative()) path = fs::path(DocumentFolder(doc)) / path;
    const std::string file = path.lexically_normal().string();
    const QFileInfo info(QString::fromLocal8Bit(file.c_str()));
    if (!info.exists()) {
      Inform(PromptKind::Error, "Error in file opening: " + target);
      return;
    }
    if (info.isFile() && info.isExecutable()) StartAfterQuestion(file, {});
    else OpenLinkAddress(file);
    return;
  }
  std::string rest = StartsWith(text, "prog:") ? text.substr(5) : text;
  if (rest.find('\\') != std::string::npos) {
    std::string extra;
    if (const size_t q = rest.find('?'); q != std::string::npos) {
      extra = rest.substr(q + 1);
      rest.erase(q);
    }
    const size_t cut = rest.find_last_of('\\');
    std::string key = rest.substr(0, cut + 1);
    if (key.empty() || key[0] != '\\') key = "\\" + key;
    const std::string value = rest.substr(cut + 1);
    std::string program = value.empty() ? std::string() : ReadRegistryValue(key, value);
    if (program == "notfound") program.clear();
    if (program.empty()) {
      Inform(PromptKind::Information, "The registry key is empty! (" + rest + ")");
      return;
    }
    std::vector<std::string> arguments;
    for (const QString& a : QString::fromLocal8Bit(extra.c_str()).split(' ', Qt::SkipEmptyParts))
      arguments.push_back(a.toLocal8Bit().toStdString());
    const std::string params = WriteParameterFile(doc, link, "params.txt");
    if (!params.empty()) arguments.push_back(params);
    StartAfterQuestion(program, arguments);
    return;
  }
  const std::string extension = fs::path(rest).extension().string();
  const std::string params = WriteParameterFile(doc, link, "params" + extension);
  if (!params.empty()) OpenLinkAddress(params);
}

void HideMainWindowForLink(QWidget* main) {
  if (!main) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && w->isWindow() && !w->isHidden() && qobject_cast<TFseparato*>(w)) {
      main->hide();
      return;
    }
}

}  // namespace vellum
