// The frame set's print command: the page of a box printed as the box shows it, after the printer dialog.
#include <QApplication>

#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/ParagraphMarkup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/print/TKDXpageP.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {
// The box's paragraphs as markup (shared texts included), their inline markers naming the box's views.
class BoxPrintSource : public PrintSource {
 public:
  explicit BoxPrintSource(TKDXbox& box) : box_(box) {
    WriteMarkupStream(box.Paragraphs(), text_, mmSave);
    text_.SetPosition(0);
  }
  TMemoryStream* Own() override { return &text_; }
  TKDXoggetto* InlineObject(int32_t index) override { return box_.Objects().InlineModel(index); }

 private:
  TKDXbox& box_;
  TMemoryStream text_;
};

// The hourglass while printing, whatever way the command ends.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool TKDXCustomFrameSet::PrintPage(QWidget* source) {
  TKDXbox* box = ActiveBox();
  if (auto* b = dynamic_cast<TKDXbox*>(source)) {
    box = b;
  } else if (auto* view = dynamic_cast<TMyyVisual*>(source)) {
    TKDXbox* holder = view->ParentBox();
    TKDXpage* page = holder ? holder->Page() : nullptr;
    if (page && page->Box()) box = page->Box();
  }
  if (!box || !PageSetupDialog) return false;
  BusyCursor busy;
  BoxPrintSource text(*box);
  text.Document = LinkedKDXset();
  // The reading program prints the page without the box's background.
  if (CurrentProgramProfile() != ProgramProfile::Reading) {
    text.BackColor = box->BackColor();
    text.BackPicture = box->BackPicture();
  }
  if (TKDXpage* page = box->Page(); page && page->EditCopy()) text.Title = page->EditCopy()->GetName();

  TPageSetupDialog& setup = *PageSetupDialog;
  setup.SetIniSettings("PrinterSettings1");
  const bool ok = setup.ExecutePrinterSetup(this);
  setup.SaveSettings();
  if (!ok) return false;
  TKDXpageP job;
  job.PrintBackgrounds = false;
  job.PrintTableBackgrounds = false;
  const PrintOutcome out = job.PrintFrom(text, &setup);
  if (out.cancelled) {
  } else if (out.noPrinter) {
    ShowError(std::string(kNoPrintersMessage) + " (" + out.message + ")");
  } else if (!out.printed) {
    ShowError(out.message);
  } else if (!out.message.empty()) {
    ShowWarning(out.message);
  }
  FocusActiveControl();
  return out.printed;
}

}  // namespace vellum
