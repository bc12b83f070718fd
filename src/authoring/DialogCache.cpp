// The most-recently-used cache of the dialogs kept alive between uses.
#include "authoring/DialogCache.h"

#include <algorithm>
#include <charconv>

#include "authoring/commands/CommandContext.h"
#include "common/OptionStore.h"

namespace vellum {

namespace {

// A dialog on the screen is in use by its opener: a modal one is visible for as long as its exec() runs.
bool Showing(const QWidget* form) { return form && form->isVisible(); }

// Disables the window while it lives and gives it back its own enabled state afterwards.
class DisabledWindow {
 public:
  explicit DisabledWindow(QWidget* w) : w_(w), wasDisabled_(w && w->testAttribute(Qt::WA_Disabled)) {
    if (w_) w_->setEnabled(false);
  }
  ~DisabledWindow() {
    if (w_) w_->setEnabled(!wasDisabled_);
  }
  DisabledWindow(const DisabledWindow&) = delete;
  DisabledWindow& operator=(const DisabledWindow&) = delete;

 private:
  QPointer<QWidget> w_;
  bool wasDisabled_;
};

}  // namespace

int FormLimitFrom(const std::string& option) {
  int v = 3;
  const char* end = option.data() + option.size();
  auto [p, ec] = std::from_chars(option.data(), end, v);
  if (ec != std::errc() || p != end) return 3;
  return std::max(v, 3);
}

void SetStayOnTop(QWidget* window, bool onTop) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing the flags takes the window off the screen.
  const bool shown = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) window->show();
}

void DialogCache::SetLimit(int limit) {
  limit_ = std::max(limit, 3);
  Trim(nullptr);
}

void DialogCache::Trim(const QWidget* keep) {
  // Entries whose dialog was deleted elsewhere hold nothing.
  std::erase_if(entries_, [&](const Entry& e) { return !e.form; });
  while (entries_.size() > size_t(limit_)) {
    auto victim = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.form != keep && !Showing(e.form); });
    if (victim == entries_.end()) return;
    QWidget* form = victim->form;
    entries_.erase(victim);
    delete form;
  }
}

QWidget* DialogCache::Get(const std::string& dialogClass, const std::function<QWidget*()>& make) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.dialogClass == dialogClass; });
  if (it != entries_.end() && it->form) {
    Entry e = *it;
    entries_.erase(it);
    entries_.push_back(e);
    Trim(e.form);  // back to the limit once dialogs that were showing are closed
    return e.form;
  }
  if (it != entries_.end()) entries_.erase(it);  // deleted from outside meanwhile
  QWidget* form = make();
  entries_.push_back({dialogClass, form});
  Trim(form);
  return form;
}

void DialogCache::SetHost(QWidget* window, WindowState* state) {
  window_ = window;
  state_ = state;
}

QWidget* DialogCache::GetCachedDialog(const std::string& dialogClass, const std::function<QWidget*()>& make) {
  DisabledWindow disabled(window_);
  WindowState idle;  // without a host there is no Ready to clear
  ReadyGuard ready(state_ ? *state_ : idle);
  QWidget* form = Get(dialogClass, make);
  if (dialogClass == kSearchFormClass) SetStayOnTop(form, ReadOption("CercaTop") == "1");
  return form;
}

QWidget* DialogCache::Find(const std::string& dialogClass) const {
  for (const Entry& e : entries_)
    if (e.dialogClass == dialogClass) return e.form;
  return nullptr;
}

std::vector<std::string> DialogCache::Classes() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.dialogClass);
  return out;
}

void DialogCache::Clear() {
  std::vector<Entry> entries;
  entries.swap(entries_);
  for (Entry& e : entries) delete e.form.data();
}

}  // namespace vellum
