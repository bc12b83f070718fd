// Routes through the album that tests of several windows take.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include "authoring/TMainForm.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "platform/ModalDialogs.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

// Deletes a page other than the one shown through Hypertext > Delete pages..., as the user does: the
// album opens on its pages, one is chosen, "Delete" and the confirmation's Ok.
inline void DeleteAPageByMenu(TMainForm& w) {
  const int32_t shown = w.Editor()->MainPageNumber();
  SetModalAnswerer([&](QDialog& d) {
    if (auto* album = dynamic_cast<TFalbum*>(&d)) {
      album->SetTab(TFalbum::Pages);
      for (int i = 0; i < album->List().topLevelItemCount(); ++i)
        if (album->List().ItemObject(album->List().topLevelItem(i))->Index() != shown) {
          album->List().setCurrentItem(album->List().topLevelItem(i));
          break;
        }
      album->findChild<QPushButton*>("Bcanc")->click();
      d.done(2);
    } else if (dynamic_cast<TFcancella*>(&d)) {
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "&Ok") b->click();
    }
  });
  w.Action(CommandId::DeletePages)->trigger();
  QCoreApplication::processEvents();
  SetModalAnswerer({});
}

}  // namespace vellum
