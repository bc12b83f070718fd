// The panel that edits a WindowDescription (the independent or pop-up window a special link opens) and
// the window's name; the special-link dialog and the comment dialog place it.
#pragma once
#include <QWidget>
#include <string>

#include "common/WindowDescription.h"

class QCheckBox;
class QLineEdit;

namespace vellum {

class TOvSpinEdit;

class TDatiFinPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TDatiFinPanel(QWidget* parent = nullptr);

  // What a new description holds: no position, a size of 400 by 300, no screen position, no flag.
  static WindowDescription Defaults();
  void SetDefaults() { Show(Defaults()); }

  // The description as the controls say: a pair left out is stored as not given.
  WindowDescription Description() const;
  // Shows a description: each "Include" box is checked when its pair is given, and only then are the
  // pair's edits set.
  void Show(const WindowDescription& d);

  // The 22-byte record into the stream (emptied first); its size.
  int SaveToStream(TStream& stream) const;
  // From the stream's start; the defaults without a stream or with a short one.
  void LoadFromStream(TStream* stream);

  // The window's name as typed, made safe (blanks, control characters, "<", "=", ">", "?" and 127 become
  // "_").
  std::string Nome() const;
  void SetNome(const std::string& name);

  QLineEdit* Enome;
  TOvSpinEdit *Eleft, *Etop, *Ewidth, *Eheight, *Ex, *Ey;
  QCheckBox *CBlt, *CBwh, *CBxy;
  QCheckBox *CBdepen, *CBfulls, *CBlocat, *CBmenub, *CBresiz, *CBscroll, *CBstatu, *CBtoolb;
};

}  // namespace vellum
