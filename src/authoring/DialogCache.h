// The most-recently-used cache of the dialogs kept alive between uses.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace vellum {

// One entry per dialog class, oldest first. A dialog pushed out of the cache is deleted; its class is
// created anew on its next use. Closing a cached dialog only hides it.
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
  std::vector<Entry> entries_;
  int limit_ = 3;
};

// The option "FormLim" read as the cache's limit: an integer, 3 when absent, unreadable or below 3.
int FormLimitFrom(const std::string& option);

}  // namespace vellum
