// The converter framework's shared services.
#include "convert/TKDXconv.h"

#include <algorithm>

#include <QCoreApplication>

#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Folders.h"

namespace vellum {

// Gives converters a default export target, pages to import into and progress reports. A new
// converter aims at "temp" in the private temp folder; without that folder both names stay empty.
// NewImportPage reuses a given page only when IsEmptyPage finds nothing in it. ReadProgress spaces
// out the reports of one large read, sends them through Progress and lets pending events run.
TKDXconv::TKDXconv(QObject* owner) : QObject(owner) {
  // The program's own temp folder takes the place of a fixed system folder for exports nobody aimed.
  ExportPath = PrivateTempFolder();
  ExportFileName = ExportPath.empty() ? std::string() : ExportPath + "/temp";
}

std::string TKDXconv::GetExportPrefix() const {
  if (!ExportPrefixText.empty() || !LinkedKDXset) return ExportPrefixText;
  return LinkedKDXset->ExpPrefix();
}

TKDXtesto* TKDXconv::NewImportPage() {
  if (!LinkedKDXset) return nullptr;
  TKDXtesto* page = nullptr;
  if (ImportFirstPageInto >= 0) {
    auto* into = dynamic_cast<TKDXtesto*>(LinkedKDXset->GetObject(testoHtml, ImportFirstPageInto));
    // Cleared before the page is checked, so the request is used up even when that page is deleted
    // or filled and a new one is made.
    ImportFirstPageInto = -1;
    if (into && !into->IsDeleted() && IsEmptyPage(*into)) page = into;
  }
  if (!page) {
    page = new TKDXtesto;
    page->SetOwner(LinkedKDXset);
    page->ResetToDefaults();
    page->InitContent();
    const int count = LinkedKDXset->ObjectCount(testoHtml);
    page->Register(count > 0 ? count : 0);
  }
  PageColours colours = PageColours::ReadFrom(page->Record());
  colours.background = static_cast<int32_t>(ImportBackgroundColor);
  colours.backgroundPicture = ImportBackgroundImage ? ImportBackgroundImage->Index() : -1;
  colours.WriteTo(page->Record());
  return page;
}

bool TKDXconv::IsEmptyPage(const TKDXoggetto& page) {
  TMemoryStream copy;
  const TMemoryStream* m = page.FirstMemoryStream();
  if (!m) {
    if (!page.HasFirstStream()) return true;
    // Text that cannot be copied out counts as content, so an import does not take over that page.
    if (!page.CopyFirstStreamTo(copy)) return false;
    m = &copy;
  }
  // Paragraph and character tags alone, with blanks between them; an object marker is content.
  const std::string text = m->AsString();
  for (size_t i = 0; i < text.size() && text[i] != '\0';) {
    const char c = text[i];
    if (c == '<') {
      // "<Y1> <Z2>" leaves the page empty; another tag, a letter or a tag without its ">" makes it
      // filled.
      if (text.compare(i, 2, "<Z") != 0 && text.compare(i, 2, "<Y") != 0) return false;
      const size_t end = text.find('>', i);
      if (end == std::string::npos) return false;
      i = end + 1;
    } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

void TKDXconv::Progress(int pag, int tot, int phase) {
  if (OnExpProgress) OnExpProgress(this, pag, tot, phase);
}

bool TKDXconv::ReadProgress(size_t done, size_t total, size_t& nextReport) {
  // A conversion for the clipboard runs inside a key or menu handler: no events run there.
  if (ClipboardMode != 0) return false;
  // Between reports the answer still follows StopRequested. A report at byte 300000 shows 292 KB
  // and puts the next one at 562144.
  if (done < nextReport) return StopRequested;
  nextReport = done + kReadStep;
  Progress(static_cast<int>(std::min<size_t>(done / 1024, INT32_MAX)),
           static_cast<int>(std::min<size_t>(total / 1024, INT32_MAX)), 5);
  ProcessPendingEvents();
  // Read again after the events have run, because a press of Stop is handled there.
  return StopRequested;
}

void TKDXconv::ProcessPendingEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace vellum
