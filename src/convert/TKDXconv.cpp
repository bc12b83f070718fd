// The converter framework's shared services.
#include "convert/TKDXconv.h"

#include <QCoreApplication>

#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Folders.h"

namespace vellum {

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
  auto* page = new TKDXtesto;
  page->SetOwner(LinkedKDXset);
  page->ResetToDefaults();
  page->InitContent();
  const int count = LinkedKDXset->ObjectCount(testoHtml);
  page->Register(count > 0 ? count : 0);
  PageColours colours = PageColours::ReadFrom(page->Record());
  colours.background = static_cast<int32_t>(ImportBackgroundColor);
  colours.backgroundPicture = ImportBackgroundImage ? ImportBackgroundImage->Index() : -1;
  colours.WriteTo(page->Record());
  return page;
}

void TKDXconv::Progress(int pag, int tot, int phase) {
  if (OnExpProgress) OnExpProgress(this, pag, tot, phase);
}

void TKDXconv::ProcessPendingEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace vellum
