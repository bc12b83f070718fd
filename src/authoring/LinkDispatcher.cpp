// The link dispatcher both programs' windows answer their viewer's link event with.
#include "authoring/LinkDispatcher.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <filesystem>

#include "common/OptionStore.h"
#include "common/system/ProgramRunner.h"
#include "authoring/LinkWindows.h"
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
// Where the 32-bit reference begins in the marker's record.
constexpr int kMarkerReferenceAt = 5;

void Inform(PromptKind kind, const std::string& text) {
  PromptBox box;
  box.kind = kind;
  box.text = text;
  Prompts().Message(box);
}

// Looks from source outwards through its parents and takes the nearest page view, which may be
// source itself. A null source, or one that is not a widget, gives nullptr.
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
    // The search stops at the page or frame set, so a box further out is not taken for the link's
    // own.
    if (dynamic_cast<FramePageView*>(w) || dynamic_cast<TKDXCustomFrameSet*>(w)) return nullptr;
  }
  return nullptr;
}

// Looks at the start of s only, and case counts: "RUN:x" does not start with "run:".
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be in a plain char.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The folder that relative "run:" paths start from. A document without a file name yet has none,
// so the current folder stands in.
std::string DocumentFolder(TKDXset& doc) {
  const std::string file = doc.KDXFileName();
  if (file.empty() || file == "Untitled") return fs::current_path().string();
  return fs::absolute(fs::path(file)).parent_path().string();
}

// The link's field list in a free file of the work folder; empty when it cannot be written.
std::string WriteParameterFile(TKDXset& doc, TKDXoggetto* link, const std::string& name) {
  // A failure to create or write the file becomes an empty name, and the callers then leave the
  // parameter file out.
  try {
    const std::string path = doc.UniqueWorkFileName(name);
    TFileStream out(path, FileMode::Create);
    // Without a link the file is still made, but stays empty.
    if (link) link->WriteFieldList(out);
    return path;
  } catch (const std::exception&) {
    return {};
  }
}

// Nothing is started unless the question is answered with yes; a start that then fails is reported
// to the user.
void StartAfterQuestion(const std::string& program, const std::vector<std::string>& arguments) {
  if (!AskToStartProgram(program, arguments)) return;
  if (!StartProgram(program, arguments)) Inform(PromptKind::Error, "Cannot start the program " + program);
}

}  // namespace

namespace {
// The commands may refer to the window that registered them. The QPointer turns null when that
// window is destroyed, and MainCommands then hands out none of them.
struct RegisteredCommands {
  QPointer<QObject> owner;
  MainWindowCommands commands;
};
RegisteredCommands& Registered() {
  static RegisteredCommands r;
  return r;
}
}  // namespace

// Replaces whatever was registered before; a null owner clears the commands.
void SetMainWindowCommands(QObject* owner, MainWindowCommands commands) {
  Registered() = {owner, owner ? std::move(commands) : MainWindowCommands{}};
}

// Returns a copy, in which each function may be empty, so callers test the one they want before
// calling it, as ShowLinkSearch does.
MainWindowCommands MainCommands() {
  RegisteredCommands& r = Registered();
  if (r.owner.isNull()) return {};
  return r.commands;
}

void LinkHost::ShowLinkSearch() {
  if (const auto search = MainCommands().keywordSearch) search();
}

void LinkHost::CloseForLink() { HideMainWindowForLink(LinkWindow(), Windows()); }

bool AskToStartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string args;
  // The quotes only make the arguments readable in the question: a and b c show as "a" "b c". The
  // program gets them from StartAfterQuestion as a separate list.
  for (const std::string& a : arguments) args += (args.empty() ? "" : " ") + ("\"" + a + "\"");
  PromptBox box;
  box.kind = PromptKind::Warning;
  box.caption = "Start a program";
  box.text = "The link starts the program:\r" + program + "\rwith the arguments:\r" + (args.empty() ? "(none)" : args) +
             "\rStart it?";
  box.buttons = PromptButtons::YesNo;
  // Any answer other than yes counts as a refusal.
  return Prompts().Message(box) == PromptAnswer::Yes;
}

// Entry point for a link event. It checks that the link can be served, keeps the viewer disabled
// while the link is followed, and hands plain links to FollowTarget and special links to
// FollowSpecialLink. Without a viewer, a link or a page on show it does nothing.
void DispatchLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto* link) {
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  if (!viewer || !link || viewer->MainPageNumber() < 0) return;
  // Only links raised by a text box, an object view, an area, a frame set or a page are served: each of
  // them sits in a frame set.
  bool served = dynamic_cast<TKDXCustomFrameSet*>(source) != nullptr;
  // A source that is not itself a frame set is served if one of its parents is.
  for (auto* w = dynamic_cast<QWidget*>(source); w && !served; w = w->parentWidget())
    served = dynamic_cast<TKDXCustomFrameSet*>(w) != nullptr;
  if (!served) return;
  // The earlier state is kept so that a viewer that was already disabled, for example by a link
  // still being followed, is not enabled too early.
  const bool wasEnabled = viewer->isEnabled();
  // A disabled viewer takes no clicks or keys, so no second link can be started in it while this
  // one waits for an answer to a question.
  viewer->setEnabled(false);
  // An exception thrown while following the link ends there, so the code after it still enables
  // the viewer again.
  try {
    switch (link->Kind()) {
      case testoHtml:
      case internetLink:
      case zipLink:
      // The -1 means no particular place in the page.
      case genLink: FollowTarget(host, sender, link, -1); break;
      case speclink: FollowSpecialLink(host, sender, source, *link); break;
      case shortObj: {
        FramePageView* page = dynamic_cast<FramePageView*>(source);
        // A marker works only while reading and only when the page view itself raised it; other
        // short objects do nothing.
        if (!viewer->ReadOnly() || !page || link->Status() != kMarkerStatus) break;
        TKDXtesto* text = page->EditCopy();
        // The marker holds no target of its own. Its reference is looked up in the page's text and
        // followed only when it names a special link.
        TKDXoggetto* special = text ? text->ObjectByReference(link->Record().I32(kMarkerReferenceAt)) : nullptr;
        if (special && special->Kind() == speclink) FollowSpecialLink(host, sender, source, *special);
        break;
      }
      default: Inform(PromptKind::Information, "Undefined or unsupported."); break;
    }
  } catch (const std::exception&) {
  }
  // Following the link may have given the host another viewer or none, so the old pointer is used
  // only when the host still names it.
  if (host.LinkViewer() == viewer) {
    viewer->setEnabled(wasEnabled);
    // Disabling the viewer took the keyboard focus away from it; while editing, the focus goes
    // back to the active control.
    if (!viewer->ReadOnly()) viewer->FocusActiveControl();
  }
}

// Follows a target as a plain link does. The anchor matters only for a page, and a negative one
// means none.
void FollowTarget(LinkHost& host, QObject* sender, TKDXoggetto* target, int32_t anchor) {
  if (!target) return;
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  switch (target->Kind()) {
    case testoHtml: {
      TKDXset* doc = target->Owner();
      // The page's document has to be the open one before its index can be shown; if the host
      // refuses, the link ends here.
      if (!doc || !host.EnsureDocumentOpen(doc->KDXFileName())) return;
      if (target->IsDeleted()) return;
      auto* from = dynamic_cast<TKDXCustomFrameSet*>(sender);
      // A frame set that sent the link shows the page itself, so a link clicked in a separate
      // window stays in that window. With page 4 on show and anchor 2, editing only moves to the
      // anchor, while reading shows page 4 again at it.
      TKDXCustomFrameSet* shows = from ? from : viewer;
      // The page shown already is shown again while reading: a timed change that leads to its own page
      // starts its time anew instead of ending the slides there.
      if (shows && (shows->MainPageNumber() != target->Index() || shows->ReadOnly())) shows->ShowPageAt(target->Index(), anchor);
      else if (shows && anchor >= 0) shows->GoToAnchor(anchor);
      break;
    }
    case internetLink: {
      // The start of the address decides. Another e-book and a program are handled alike in
      // reading and editing; any other address is opened only while reading, and while editing the
      // host shows it instead.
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

// Carries out a special link by its subtype. A jump finds its target and then chooses the window;
// the other subtypes close windows, open the search, turn the page or import a file.
void FollowSpecialLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto& link) {
  TKDXCustomFrameSet* viewer = host.LinkViewer();
  if (!viewer) return;
  const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link.Record());
  // The box serves to place a popup; the page is needed to look up references and to find the
  // neighbouring slides.
  QWidget* box = SourceBox(source);
  FramePageView* page = PageViewOf(source);
  TKDXtesto* text = page ? page->EditCopy() : nullptr;
  // The target: a page, an address (a web address, a program, another e-book) or a stored file.
  auto resolve = [&]() -> TKDXoggetto* {
    // The stored target is tried first as a reference in the page's text and, if that finds
    // nothing, as an object number in the link's own document. A negative value is never tried as
    // a number.
    TKDXoggetto* o = text ? text->ObjectByReference(r.target) : nullptr;
    if (!o && link.Owner() && r.target >= 0) o = link.Owner()->ObjectByNumber(r.target);
    if (!o || o->IsDeleted()) return nullptr;
    // Callers get one of these three kinds or nullptr, and rely on that when they choose between a
    // window and a plain link.
    return o->Kind() == testoHtml || o->Kind() == internetLink || o->Kind() == genLink ? o : nullptr;
  };
  switch (r.subType) {
    case SpecialLinkRecord::Jump: {
      // A jump within the page needs no target, so it is settled before one is looked up, in
      // reading and editing alike.
      if (r.targetWindow == SpecialLinkRecord::AnchorInPage) {
        viewer->GoToAnchor(r.anchor);
        return;
      }
      TKDXoggetto* target = resolve();
      // While editing, the window chosen in the link is ignored and the target is followed in
      // place. FollowTarget accepts a null target.
      if (!viewer->ReadOnly()) {
        FollowTarget(host, sender, target, r.anchor);
        return;
      }
      // The host may hold the link back because of edits; it is asked before the target is tested.
      if (host.HoldLinkForEdits() || !target) return;
      // Only a page or another e-book is shown in a window; an address or a stored file is followed as a
      // plain link to it is (the browser, the program question, the stored-file dialog).
      const bool inWindow = target->Kind() == testoHtml || (target->Kind() == internetLink && StartsWith(target->GetName(), "zettar:"));
      if (!inWindow) {
        FollowTarget(host, sender, target, r.anchor);
        return;
      }
      LinkWindows* windows = host.Windows();
      // These are the window kinds that use windows further down. The test that follows guarantees
      // it is not null there, so a new case that uses windows has to be added here too.
      const bool separate = r.targetWindow == SpecialLinkRecord::NamedWindow || r.targetWindow == SpecialLinkRecord::IndependentWindow ||
                            r.targetWindow == SpecialLinkRecord::NewBrowserWindow || r.targetWindow == SpecialLinkRecord::Popup;
      if (separate && !windows) {
        Inform(PromptKind::Information, "Separate windows are not in this version yet.");
        return;
      }
      // Shared by the independent, new and popup windows, which each add their own fields; a named
      // window gets its values as arguments instead.
      LinkWindows::Request request;
      request.target = target;
      request.anchor = r.anchor;
      request.appearAs = r.appearAs;
      request.mainViewer = host.MainViewer();
      switch (r.targetWindow) {
        case SpecialLinkRecord::ReplaceCurrent:
          // Showing inside the page's frame needs a page as target and a link that came from a
          // page of the main viewer. Anything else, such as another e-book, is followed as a plain
          // link.
          if (sender == viewer && page && target->Kind() == testoHtml) viewer->ShowInPageFrame(dynamic_cast<QWidget*>(page), target, r.anchor, r.appearAs);
          else FollowTarget(host, sender, target, r.anchor);
          break;
        case SpecialLinkRecord::NamedWindow:
          windows->ShowNamed(viewer, r.windowName, target, r.anchor, r.appearAs, host.MainViewer());
          break;
        case SpecialLinkRecord::IndependentWindow:
          request.kind = LinkWindows::Kind::Independent;
          request.name = r.windowName;
          request.description = link.FirstMemoryStream();
          windows->Show(request);
          break;
        case SpecialLinkRecord::NewBrowserWindow:
          request.kind = LinkWindows::Kind::NewWindow;
          windows->Show(request);
          break;
        case SpecialLinkRecord::Popup:
          // A popup has to stand near something, so without a box or page it is not shown.
          if (!box && !page) break;
          request.kind = LinkWindows::Kind::Popup;
          request.description = link.FirstMemoryStream();
          // The box is the closer place, so it goes before the page.
          request.placeNear = box ? box : dynamic_cast<QWidget*>(page);
          windows->Show(request);
          break;
        case SpecialLinkRecord::CurrentWindow: FollowTarget(host, sender, target, r.anchor); break;
        default: break;
      }
      break;
    }
    case SpecialLinkRecord::CloseWindow:
      // For this subtype the anchor field says what to close: the main window, or else the
      // separate window with the stored name.
      if (r.anchor == SpecialLinkRecord::CloseMainWindow) host.CloseForLink();
      else if (LinkWindows* windows = host.Windows()) windows->Close(r.windowName);
      break;
    case SpecialLinkRecord::KeywordWindow: host.ShowLinkSearch(); break;
    case SpecialLinkRecord::PreviousPage:
    case SpecialLinkRecord::NextPage: {
      // The neighbours are those of the page holding the link, which need not be the viewer's main
      // page.
      TKDXoggetto* shown = page ? page->PageObject() : nullptr;
      if (!shown || !shown->Owner() || !host.EnsureDocumentOpen(shown->Owner()->KDXFileName())) break;
      const int32_t to = r.subType == SpecialLinkRecord::PreviousPage ? shown->PreviousSlide() : shown->NextSlide();
      // A negative number means there is no slide in that direction, and the page already on show
      // is not set again.
      if (to >= 0 && to != viewer->MainPageNumber()) viewer->SetMainPageNumber(to);
      break;
    }
    case SpecialLinkRecord::AutoImport: {
      if (viewer->ReadOnly()) break;
      TKDXoggetto* placed = link.PlaceholderTarget();
      // Something already placed is followed. A link that is its own placeholder goes to the
      // import, since FollowTarget has no case for a special link.
      if (placed && placed != &link) FollowTarget(host, sender, placed, -1);
      else host.ImportLinkedFile(link);
      break;
    }
    default: break;
  }
}

// Serves two forms. "run:" names a file or folder. The other form names either a registry value
// that holds the program's path or, without a backslash, just a file type for the parameter file.
void RunLinkProgram(TKDXset& doc, const std::string& text, TKDXoggetto* link) {
  if (StartsWith(text, "run:")) {
    std::string target = text.substr(4);
    if (target.empty()) return;
    // Only the test uses lower case; target keeps its spelling, because file names may depend on
    // it.
    if (StartsWith(Lower(target), "cddrive:")) {
      target = doc.ExpandCdDrivePath(target, true);
      const std::string stored = ReadRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive");
      // A stored drive that is no longer a folder is cleared, so the outdated value is not kept.
      if (!stored.empty() && !fs::is_directory(stored)) WriteRegistryValue("\\SOFTWARE\\BR\\ZettarRD\\", "cddrive", "");
    }
    fs::path path(target);
    // With the document in /books, "tools/x" becomes /books/tools/x and "../y" becomes /y. The
    // dots are resolved by text alone, without looking at the disk.
    if (path.is_relative()) path = fs::path(DocumentFolder(doc)) / path;
    const std::string file = path.lexically_normal().string();
    const QFileInfo info(QString::fromLocal8Bit(file.c_str()));
    if (!info.exists()) {
      Inform(PromptKind::Error, "Error in file opening: " + target);
      return;
    }
    // Folders usually carry the execute permission too, hence the test for a file. Only a program
    // leads to the question; folders and other files are opened as addresses.
    if (info.isFile() && info.isExecutable()) StartAfterQuestion(file, {});
    else OpenLinkAddress(file);
    return;
  }
  std::string rest = StartsWith(text, "prog:") ? text.substr(5) : text;
  // "prog:SOFTWARE\App\path?-a b" gives the key "\SOFTWARE\App\", the value "path" and the
  // arguments "-a" and "b", with the parameter file's path added last.
  if (rest.find('\\') != std::string::npos) {
    std::string extra;
    // The arguments are cut off before the last backslash is sought, so a backslash among them
    // does not shift the key.
    if (const size_t q = rest.find('?'); q != std::string::npos) {
      extra = rest.substr(q + 1);
      rest.erase(q);
    }
    const size_t cut = rest.find_last_of('\\');
    std::string key = rest.substr(0, cut + 1);
    if (key.empty() || key[0] != '\\') key = "\\" + key;
    const std::string value = rest.substr(cut + 1);
    // A name that ends in a backslash has no value part and counts as empty, just like the stored
    // text "notfound".
    std::string program = value.empty() ? std::string() : ReadRegistryValue(key, value);
    if (program == "notfound") program.clear();
    if (program.empty()) {
      Inform(PromptKind::Information, "The registry key is empty! (" + rest + ")");
      return;
    }
    std::vector<std::string> arguments;
    // Splits at spaces and drops empty parts; quotes do not hold words together.
    for (const QString& a : QString::fromLocal8Bit(extra.c_str()).split(' ', Qt::SkipEmptyParts))
      arguments.push_back(a.toLocal8Bit().toStdString());
    const std::string params = WriteParameterFile(doc, link, "params.txt");
    // If the file could not be written, the program is still offered, without that argument.
    if (!params.empty()) arguments.push_back(params);
    StartAfterQuestion(program, arguments);
    return;
  }
  // Only the extension of the name is used: "prog:report.doc" asks for a work file named
  // params.doc, fills it with the link's fields and opens that.
  const std::string extension = fs::path(rest).extension().string();
  const std::string params = WriteParameterFile(doc, link, "params" + extension);
  if (!params.empty()) OpenLinkAddress(params);
}

namespace {

// While a link keeps the main window hidden, the end of the program (the last separate window closed)
// goes through the main window's own close, which asks about unsaved work first; refused, the main window
// shows again and the program goes on.
class HiddenMainWindowGuard : public QObject {
 public:
  // HideMainWindowForLink looks for this name among the window's children, so a window gets no
  // second guard while one is active.
  static constexpr const char* kName = "HiddenMainWindowGuard";
  // As a child of the window the guard goes when the window does; as a filter on the application
  // it sees the events of every object.
  explicit HiddenMainWindowGuard(QWidget* main) : QObject(main), main_(main) {
    setObjectName(kName);
    qApp->installEventFilter(this);
  }
  ~HiddenMainWindowGuard() override {
    // The application object may already be gone when the window is destroyed.
    if (qApp) qApp->removeEventFilter(this);
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    // The window is showing again, by whatever way, so the guard is finished; the event itself
    // goes on as usual.
    if (o == main_ && e->type() == QEvent::Show) {
      Done();
      return false;
    }
    if (o != qApp || e->type() != QEvent::Quit || !main_ || main_->isVisible()) return false;
    // Ends the guard before close() runs, so that a quit or show caused by the closing does not
    // come through here again.
    Done();
    // A close that is accepted lets the quit go on. A refused one shows the window and swallows
    // the quit by returning true.
    if (main_->close()) return false;
    main_->show();
    return true;
  }

 private:
  // Leaving the parent at once keeps a guard that waits for deletion from being found as active.
  // The deletion is put off because this runs inside the guard's own event filter.
  void Done() {
    qApp->removeEventFilter(this);
    setParent(nullptr);
    deleteLater();
  }
  QPointer<QWidget> main_;
};

}  // namespace

void HideMainWindowForLink(QWidget* main, LinkWindows* windows) {
  // The main window is hidden only when another window is showing; otherwise the user would be
  // left with none.
  if (!main || !windows || !windows->AnyShowing(main)) return;
  if (!main->findChild<QObject*>(HiddenMainWindowGuard::kName, Qt::FindDirectChildrenOnly)) new HiddenMainWindowGuard(main);
  main->hide();
}

}  // namespace vellum
