// The most-recently-used cache of the dialogs kept alive between uses.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace vellum {

struct WindowState;

// The class name of the search form, which the option "CercaTop" keeps on top.
inline constexpr const char* kSearchFormClass = "TFcerca";
// The keywords window, told of page and document changes while it is alive.
inline constexpr const char* kKeywordsFormClass = "TFKeywords";
// The link explorer is no cached dialog: the window keeps it while it is open and is told of changes.
inline constexpr const char* kLinkExplorerClass = "TFricerca";

// One entry per dialog class, oldest first. A dialog pushed out of the cache is deleted; its class is
// created anew on its next use. Closing a cached dialog only hides it.
//
// A dialog that is showing (a modeless window on the screen, or a modal one inside its exec()) is never
// deleted: its opener is still working with it and reads its result once it closes. The oldest dialog
// that is not showing goes instead, and while every other one is showing the cache holds more than its
// limit; it comes back to the limit on a later use.
class DialogCache {
 public:
  explicit DialogCache(int limit = 3) { SetLimit(limit); }
  ~DialogCache() { Clear(); }
  DialogCache(const DialogCache&) = delete;
  DialogCache& operator=(const DialogCache&) = delete;

  // FormLim: never below 3.
  void SetLimit(int limit);
  int Limit() const { return limit_; }

  // The live dialog of that class, made by make when it is not alive; it becomes the newest entry.
  QWidget* Get(const std::string& dialogClass, const std::function<QWidget*()>& make);
  template <typename T>
  T* Get(const std::string& dialogClass, const std::function<T*()>& make) {
    return static_cast<T*>(Get(dialogClass, std::function<QWidget*()>([&] { return make(); })));
  }

  // The window the cache serves and its state: both take part in GetCachedDialog.
  void SetHost(QWidget* window, WindowState* state);

  // A dialog as the window's commands get it (Get, with the window's rules): the window is disabled and
  // Ready cleared while the dialog is found or made, both put back afterwards, also after an error; the
  // search form stays on top of the other windows exactly when the option "CercaTop" is "1".
  QWidget* GetCachedDialog(const std::string& dialogClass, const std::function<QWidget*()>& make);
  template <typename T>
  T* GetCachedDialog(const std::string& dialogClass, const std::function<T*()>& make) {
    return static_cast<T*>(GetCachedDialog(dialogClass, std::function<QWidget*()>([&] { return make(); })));
  }

  // The live dialog of that class, or nullptr.
  QWidget* Find(const std::string& dialogClass) const;
  // Classes oldest first.
  std::vector<std::string> Classes() const;
  // Deletes every cached dialog (at window close).
  void Clear();

 private:
  struct Entry {
    std::string dialogClass;
    QPointer<QWidget> form;
  };
  // Frees the oldest dialogs not showing until the limit holds; keep is never freed.
  void Trim(const QWidget* keep);

  std::vector<Entry> entries_;
  int limit_ = 3;
  QPointer<QWidget> window_;
  WindowState* state_ = nullptr;
};

// The option "FormLim" read as the cache's limit: an integer, 3 when absent, unreadable or below 3.
int FormLimitFrom(const std::string& option);

// Makes a window stay on top of the others or not; a window on the screen stays there.
void SetStayOnTop(QWidget* window, bool onTop);

}  // namespace vellum
