// "free frame": an independent frame in a page showing another page, its size, margins, name and
// scrolling. OK refuses a page that would show the frame's own page again, before anything is made.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "document/InlineObjectRecords.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vellum {

class TOvSpinEdit;

class TFFloat : public QDialog {
  Q_OBJECT
 public:
  explicit TFFloat(QWidget* parent = nullptr);
  void SetFloating(const FloatingValues& values, bool existing);
  FloatingValues Floating() const;

  // "browse page...": the chosen page (-1 when closed) starting at the current one.
  std::function<int32_t(int32_t)> ChoosePage;
  std::function<std::string(int32_t)> PageName;
  // Whether the page would show the frame's own page again; such a page is refused on OK.
  std::function<bool(int32_t)> HoldsHost;
  std::function<void(const char*)> Warn;
  void SetPage(int32_t page);
  void OkClick();

  QPushButton* BscegliPag = nullptr;
  QLabel* LabelPag = nullptr;
  TOvSpinEdit* EditX = nullptr;
  TOvSpinEdit* EditY = nullptr;
  QCheckBox* CBpercent = nullptr;
  TOvSpinEdit* EditMH = nullptr;
  TOvSpinEdit* EditMW = nullptr;
  QPushButton* BBorderCol = nullptr;
  QLineEdit* Ename = nullptr;
  QCheckBox* CBscroll = nullptr;
  QCheckBox* CBuseframeset = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;
  std::function<bool(uint32_t&)> ChooseColour;

 private:
  void ShowColour();
  void LowerToPercent();
  int32_t page_ = -1;
  uint32_t marginColour_ = 0xFFFFFF;
};

inline constexpr const char* kPageInSelf = "Can't insert page in self.";

}  // namespace vellum
