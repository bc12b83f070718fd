// The form that holds the HTML wrapper editor's controls; the wrapper panel shows its content panel.
#pragma once
#include <QWidget>
#include <memory>

#include "document/TKDXset.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace vellum {

class TKDXframeSet;
class TOvSpinEdit;

class TFwrapper : public QWidget {
  Q_OBJECT
 public:
  TFwrapper();
  ~TFwrapper() override;

  // The private document of the wrapper text (kept to 60 cached pictures, default undo depth).
  TKDXset KDXset1;

  QWidget* PanelWrapper;  // everything the panel shows
  QWidget* Panel2;
  QLabel* Label1;
  QWidget* PanelNormal2;
  QLabel* Label2;
  QComboBox* CBmodelli;
  QPushButton *Bcarica, *Bsalva, *BSave;
  QWidget* PanelProt;
  QPushButton *BinsPC, *BinsFC, *BinseX, *BINseY;
  QWidget* PanelNormal1;
  QPushButton *BInsImgR, *BInsImgG, *BInsLkR, *BinsLkG, *BInsPag, *Bfondamentale, *BinsOggFond;
  QWidget* PanelSiz;
  QLabel* Label6;
  QPushButton *BInsX, *BinsY;
  QCheckBox* CBpercent;
  TOvSpinEdit *EditX, *EditY;
  TKDXframeSet* EditHtml;
  QWidget* Panel4;
  QToolButton *CutButton, *CopyButton, *PasteButton, *UndoButton;
  QLabel* Lfile;

  QMenu* PopupMenuCommenti;
  QAction *Proprieta1, *TagliaC1, *CopiaC1;
  QMenu* PopupMenuCorniceFiglia;
  QMenu* Inserisci1;
  QAction *InsImgR1, *InsImgG1, *InsLkR1, *InsLkG1, *InsPag1, *InsX1, *InsY1, *InsFond1, *InsFondG1;
  QAction *InserisciSep1, *Taglia1, *Copia1, *Incolla1, *Carica1, *Salva1, *SelezionaTutto1, *Annulla1;
};

}  // namespace vellum
