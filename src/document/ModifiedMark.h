// A "has changes" mark that tells whoever shows it each time it turns on or off.
#pragma once
#include <functional>
#include <utility>

namespace vellum {

// Reads and is set as a plain bool, whatever route changes what it marks; copying one mark into another
// copies its value only.
class ModifiedMark {
 public:
  ModifiedMark() = default;
  ModifiedMark(const ModifiedMark&) = delete;
  ModifiedMark& operator=(const ModifiedMark& other) { return *this = static_cast<bool>(other); }
  ModifiedMark& operator=(bool on) {
    if (on == on_) return *this;
    on_ = on;
    if (onChange_) onChange_();
    return *this;
  }
  operator bool() const { return on_; }
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  bool on_ = false;
  std::function<void()> onChange_;
};

}  // namespace vellum
