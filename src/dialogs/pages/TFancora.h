// "Anchor": the number of an anchor, typed anew.
#pragma once
#include <QDialog>
#include <cstdint>

class QPushButton;

namespace vellum {

class DialogServices;
class TOvSpinEdit;

class TFancora : public QDialog {
  Q_OBJECT
 public:
  explicit TFancora(int32_t value, QWidget* parent = nullptr);

  // The value typed (the one given until the user changes it).
  int32_t Value() const;

  TOvSpinEdit* Eancora;
  QPushButton *BOk, *BAnnulla;
};

// Puts the anchor dialog into the window's services: OK (result 1) hands the typed value back.
void InstallAnchorDialog(DialogServices& services);

}  // namespace vellum
