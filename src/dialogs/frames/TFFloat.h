// "free frame": an independent frame in a page showing another page, its size, margins, name and
// scrolling, with a preview of that page in which links are followed ("Back" returns). OK refuses a page
// that would show the frame's own page again, before anything is made.
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "document/InlineObjectRecords.h"
#include "views/frames/PlaceBackList.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vellum {

class TInsiemeCornici;
class TKDXset;
class TOvSpinEdit;

class TFFloat : public QDialog {
  Q_OBJECT
 public:
  explicit TFFloat(QWidget* parent = nullptr);
  ~TFFloat() override;
  // The e-book whose pages the preview shows, and the page that holds the frame (a new frame on page 0
  // starts on page 1, elsewhere on page 0). Before SetFloating.
  void SetDocument(TKDXset* document, int32_t hostPage);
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
  QPushButton* SpeedButton1 = nullptr;  // "Back"
  TInsiemeCornici* InsiemeCornici1 = nullptr;  // the preview, once there is a document
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;
  std::function<bool(uint32_t&)> ChooseColour;

 private:
  void ShowColour();
  void LowerToPercent();
  void GoBack();
  int32_t page_ = -1;
  int32_t hostPage_ = -1;
  PlaceBackList back_;  // the places shown before, for "Back"
  QVBoxLayout* previewBox_ = nullptr;
  uint32_t marginColour_ = 0xFFFFFF;
};

inline constexpr const char* kPageInSelf = "Can't insert page in self.";

}  // namespace vellum
