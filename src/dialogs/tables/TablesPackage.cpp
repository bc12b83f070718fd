/*
 * Registers three functions with the dialog services, each of which builds a dialog on the stack,
 * runs it modally and copies its answers into a result. The choosers for pictures and colours are
 * plugged in here, so the dialogs themselves need no command context. Success means exactly 1 from
 * exec, as Cancel returns 2.
 */
#include "dialogs/tables/TablesPackage.h"

#include <QColorDialog>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/tables/TFaggInTab.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TFtabelle.h"
#include "document/TKDXoggetto.h"

namespace vellum {
namespace {

// The colour dialog started on a colour kept as 0x00BBGGRR.
bool ChooseColourOf(QWidget* parent, uint32_t& colour) {
  const QColor start(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(start, parent);
  // A cancelled colour dialog returns an invalid colour; the caller's value then stays as it was.
  if (!chosen.isValid()) return false;
  colour = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
           (static_cast<uint32_t>(chosen.blue()) << 16);
  return true;
}

// Null covers missing services, a cancelled choice and an empty answer alike.
TKDXoggetto* ChooseOneImage(CommandContext& c, int32_t initial) {
  if (!c.services) return nullptr;
  ImageChoiceRequest request;
  request.mode = 0;
  request.initialImage = initial;
  const ImageChoiceResult r = c.services->ChooseImages(c, request);
  return r.ok ? r.chosenImage : nullptr;
}

}  // namespace

void InstallTableDialogs(DialogServices& services) {
  services.SetNewTable([](CommandContext& c) {
    TFnewTab dialog(c.window.DialogParent());
    // Capturing references is enough, because the callback lives in the dialog and both end before
    // c does.
    dialog.ChooseImage = [&c] { return ChooseOneImage(c, -1); };
    dialog.ChooseColour = [&dialog](uint32_t& colour) { return ChooseColourOf(&dialog, colour); };
    NewTableResult result;
    result.ok = dialog.exec() == 1;
    result.values = dialog.Values();
    // Only OK moves the picture out. After Cancel it stays with the dialog, whose destructor
    // deletes it if unregistered, although the other values are filled in either way.
    if (result.ok) result.image = dialog.TakeImage();
    return result;
  });
  services.SetTableProperties([](CommandContext& c, TablePropertiesValues& values) {
    TFtabelle dialog(c.window.DialogParent());
    dialog.ChooseImage = [&c](int32_t initial) { return ChooseOneImage(c, initial); };
    dialog.ChooseColour = [&dialog](uint32_t& colour) { return ChooseColourOf(&dialog, colour); };
    dialog.SetValues(values, &c.document);
    const bool ok = dialog.exec() == 1;
    // Also on Cancel: the opener frees the pictures chosen meanwhile.
    values = dialog.Values();
    return ok;
  });
  services.SetAddInTable([](CommandContext& c) {
    TFaggInTab dialog(c.window.DialogParent());
    AddInTableResult result;
    result.ok = dialog.exec() == 1;
    result.columns = dialog.Columns();
    result.position = dialog.Position();
    result.count = dialog.Count();
    return result;
  });
}

}  // namespace vellum
