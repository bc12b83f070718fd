// A registry that gives controls stable indexes, so undo steps can find them again after they are rebuilt.
#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

namespace vellum {

class TKDXundoIndiciList {
 public:
  // Appends the control under a new index, never one given out or put back before.
  int32_t Register(QObject* control);
  // nullptr outside 0 .. Count() - 1, and for an entry whose control is gone.
  QObject* GetControl(int32_t index) const;
  // Stores the control under an old index, growing the list with empty entries; negative: ignored.
  void PutControl(QObject* control, int32_t index);
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  int32_t LastIndex() const { return last_; }

 private:
  std::vector<QPointer<QObject>> entries_;
  int32_t last_ = -1;
};

}  // namespace vellum
