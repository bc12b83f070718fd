// "Table properties": width, border, spacing, padding and background of a table, and for the cell
// being edited its column's size and the background of the cell, its row, its column or every other
// cell of them. The dialog shows values and gives back the edited ones; the command applies them.
#pragma once
#include <QDialog>
#include <functional>

#include "views/objects/TableRecords.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TOvSpinEdit;
class TablePreview;

class TFtabelle : public QDialog {
  Q_OBJECT
 public:
  explicit TFtabelle(QWidget* parent = nullptr);
  ~TFtabelle() override;

  // Fills the controls (the cell page only with a cell; "Table" active); the handlers stay quiet.
  void SetValues(const TablePropertiesValues& values, TKDXset* document);
  TablePropertiesValues Values() const;
  // The image chooser started on a picture (its object number, -1 none); nullptr when closed.
  std::function<TKDXoggetto*(int32_t)> ChooseImage;
  std::function<bool(uint32_t&)> ChooseColour;

  QTabWidget* PageControl = nullptr;
  QWidget* TStabella = nullptr;
  QWidget* TScasella = nullptr;
  TOvSpinEdit* Ewidth = nullptr;
  QCheckBox* cbPercent = nullptr;
  QCheckBox* CBbordo = nullptr;
  TOvSpinEdit* Ebordo = nullptr;
  TOvSpinEdit* EcellSpace = nullptr;
  TOvSpinEdit* EcellPadd = nullptr;
  QButtonGroup* RGsfondo = nullptr;
  QPushButton* BcoloreSfondo = nullptr;
  QPushButton* BVisImmagine = nullptr;
  QButtonGroup* RGsfondoC = nullptr;
  QPushButton* BColoreSfondoC = nullptr;
  QPushButton* BVisImgCas = nullptr;
  QButtonGroup* RGapplica = nullptr;
  QButtonGroup* RGdim = nullptr;
  TOvSpinEdit* EsizeCol = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

 private:
  void PickImage(bool cell);
  void PickColour(bool cell);
  void CellBackgroundChanged();
  void ShowPreviews();
  TablePropertiesValues values_;
  TKDXoggetto* initialImage_ = nullptr;
  TKDXoggetto* initialCellImage_ = nullptr;
  TablePreview* preview_ = nullptr;
  TablePreview* cellPreview_ = nullptr;
  int quiet_ = 0;  // handlers suppressed while above 0
};

}  // namespace vellum
