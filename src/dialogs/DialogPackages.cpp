// The dialog packages of the authoring program, registered with the window's dialog services at start-up.
#include "dialogs/DialogPackages.h"

#include "authoring/commands/DialogServices.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/print/PrintPackage.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/files/FilesPackage.h"
#include "dialogs/options/OptionDialogs.h"
#include "dialogs/pages/TFpropTesto.h"
#include "dialogs/pages/TFslides.h"
#include "dialogs/document/TFopzHyp.h"
#include "dialogs/styles/TFInsSym.h"
#include "dialogs/styles/TFstili.h"
#include "dialogs/viewer/ViewDialogs.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/links/TFFiles.h"
#include "dialogs/links/TFLinkSpec.h"
#include "dialogs/pages/TFancora.h"
#include "dialogs/pages/TFscegliPag.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/objects/ObjectsPackage.h"
#include "dialogs/tables/TablesPackage.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/album/AlbumPackage.h"

namespace vellum {

// Registered here rather than by a static object in each package's own file: the linker takes a file of
// a static library only when something calls into it, and nothing outside a package calls its dialogs.
void RegisterDialogPackages() {
  // One line per package: AddDialogPackage(&Install<Package>);
  AddDialogPackage(&InstallSearchPackage);
  AddDialogPackage(&InstallPrintDialog);
  AddDialogPackage(&InstallExchangeDialogs);
  AddDialogPackage(&InstallFileDialogs);
  AddDialogPackage(&InstallOptionDialogs);
  AddDialogPackage(&InstallSymbolDialog);
  AddDialogPackage(&InstallStyleDialogs);
  AddDialogPackage(&InstallPageDialogs);
  AddDialogPackage(&InstallSlidesDialog);
  AddDialogPackage(&InstallHypertextOptions);
  AddDialogPackage(&InstallViewDialogs);
  AddDialogPackage(&InstallLinkDialogs);
  AddDialogPackage(&InstallStoredFileDialog);
  AddDialogPackage(&InstallSpecialLinkDialog);
  AddDialogPackage(&InstallPageChooser);
  AddDialogPackage(&InstallAnchorDialog);
  AddDialogPackage(&InstallTableDialogs);
  AddDialogPackage(&InstallObjectDialogs);
  AddDialogPackage(&InstallFrameDialogs);
  AddDialogPackage(&InstallPictureDialogs);
  AddDialogPackage(&InstallAlbumDialogs);
}

}  // namespace vellum
