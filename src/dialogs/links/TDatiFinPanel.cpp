// The window description panel.
#include "dialogs/links/TDatiFinPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/NameText.h"

namespace vellum {

namespace {

// Lays out the controls of a window description on a grid and carries values between them and a
// WindowDescription record. Show and Description are the two directions and the stream methods are
// built on them, so a new field has to be added to both. Each of the three number pairs hangs on
// one "Include" box, and a pair left out is marked by NotGiven in its first number alone. The name
// field stands apart from the record and passes through Nome and SetNome.
TOvSpinEdit* NumberEdit(QWidget* parent, const char* name) {
  auto* e = new TOvSpinEdit(parent);
  e->setObjectName(name);
  // The limits are those of int16_t, the type to which Description casts these values.
  e->SetMinValue(-32768);
  e->SetMaxValue(32767);
  e->setFixedWidth(70);
  return e;
}

}  // namespace

TDatiFinPanel::TDatiFinPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("DatiFinPanel");
  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel("Window name:", this), 0, 0);
  Enome = new QLineEdit(this);
  Enome->setObjectName("Enome");
  Enome->setMaxLength(19);
  g->addWidget(Enome, 0, 1, 1, 4);
  Eleft = NumberEdit(this, "Eleft");
  Etop = NumberEdit(this, "Etop");
  Ewidth = NumberEdit(this, "Ewidth");
  Eheight = NumberEdit(this, "Eheight");
  Ex = NumberEdit(this, "Ex");
  Ey = NumberEdit(this, "Ey");
  CBlt = new QCheckBox("Include", this);
  CBwh = new QCheckBox("Include", this);
  CBxy = new QCheckBox("Include", this);
  // The rows copy the pointers, so the edits and the "Include" boxes have to exist before this
  // table is filled.
  struct Row {
    const char* caption;
    const char* first;
    TOvSpinEdit* a;
    const char* second;
    TOvSpinEdit* b;
    QCheckBox* include;
  } rows[] = {{"Position:", "left", Eleft, "top", Etop, CBlt},
              {"Size:", "width", Ewidth, "height", Eheight, CBwh},
              {"Screen position:", "x", Ex, "y", Ey, CBxy}};
  int r = 1;
  for (const Row& row : rows) {
    g->addWidget(new QLabel(row.caption, this), r, 0);
    g->addWidget(new QLabel(row.first, this), r, 1);
    g->addWidget(row.a, r, 2);
    g->addWidget(new QLabel(row.second, this), r, 3);
    g->addWidget(row.b, r, 4);
    g->addWidget(row.include, r, 5);
    ++r;
  }
  CBdepen = new QCheckBox("dependent", this);
  CBfulls = new QCheckBox("full screen", this);
  CBlocat = new QCheckBox("address bar", this);
  CBmenub = new QCheckBox("menu", this);
  CBresiz = new QCheckBox("resizable", this);
  CBscroll = new QCheckBox("with scroll bar", this);
  CBstatu = new QCheckBox("status bar", this);
  CBtoolb = new QCheckBox("buttons toolbar", this);
  int i = 0;
  for (QCheckBox* b : {CBdepen, CBfulls, CBlocat, CBmenub, CBresiz, CBscroll, CBstatu, CBtoolb}) {
    // Eight flags go four to a row, and column 2 is skipped after the first of each row. The loop
    // above leaves r at 4, so i = 0 lands in row 4, column 1, and i = 5 in row 5, column 1 + 1 + 1
    // = 3.
    g->addWidget(b, r + i / 4, 1 + (i % 4) * 1 + (i % 4 > 0 ? 1 : 0), 1, 1);
    ++i;
  }
  g->setColumnStretch(6, 1);
  // Show touches each check box and edit, so this call has to stay after the last control is made.
  SetDefaults();
}

WindowDescription TDatiFinPanel::Defaults() {
  WindowDescription d;
  d.left = WindowDescription::NotGiven;
  d.width = 400;
  d.height = 300;
  d.screenX = WindowDescription::NotGiven;
  return d;
}

WindowDescription TDatiFinPanel::Description() const {
  WindowDescription d;
  // An unchecked pair is stored as NotGiven in x and 0 in y, whatever numbers still stand in its
  // edits.
  auto pair = [](QCheckBox* include, TOvSpinEdit* a, TOvSpinEdit* b, int16_t& x, int16_t& y) {
    if (include->isChecked()) {
      x = static_cast<int16_t>(a->Value());
      y = static_cast<int16_t>(b->Value());
    } else {
      x = WindowDescription::NotGiven;
      y = 0;
    }
  };
  pair(CBlt, Eleft, Etop, d.left, d.top);
  pair(CBwh, Ewidth, Eheight, d.width, d.height);
  pair(CBxy, Ex, Ey, d.screenX, d.screenY);
  d.dependent = CBdepen->isChecked();
  d.fullScreen = CBfulls->isChecked();
  d.locationBar = CBlocat->isChecked();
  d.menuBar = CBmenub->isChecked();
  d.resizable = CBresiz->isChecked();
  d.scrollBars = CBscroll->isChecked();
  d.statusBar = CBstatu->isChecked();
  d.toolBar = CBtoolb->isChecked();
  return d;
}

// The edits of a pair that is not given keep their former numbers, which reappear if the user
// checks "Include" again.
void TDatiFinPanel::Show(const WindowDescription& d) {
  auto pair = [](QCheckBox* include, TOvSpinEdit* a, TOvSpinEdit* b, int16_t x, int16_t y) {
    include->setChecked(x != WindowDescription::NotGiven);
    if (x != WindowDescription::NotGiven) {
      a->SetValue(x);
      b->SetValue(y);
    }
  };
  pair(CBlt, Eleft, Etop, d.left, d.top);
  pair(CBwh, Ewidth, Eheight, d.width, d.height);
  pair(CBxy, Ex, Ey, d.screenX, d.screenY);
  CBdepen->setChecked(d.dependent);
  CBfulls->setChecked(d.fullScreen);
  CBlocat->setChecked(d.locationBar);
  CBmenub->setChecked(d.menuBar);
  CBresiz->setChecked(d.resizable);
  CBscroll->setChecked(d.scrollBars);
  CBstatu->setChecked(d.statusBar);
  CBtoolb->setChecked(d.toolBar);
}

int TDatiFinPanel::SaveToStream(TStream& stream) const {
  Description().WriteTo(stream);
  return static_cast<int>(stream.Size());
}

void TDatiFinPanel::LoadFromStream(TStream* stream) {
  WindowDescription d = Defaults();
  if (stream) d.ReadFrom(*stream);
  Show(d);
}

std::string TDatiFinPanel::Nome() const { return ToSafeName(Enome->text().toStdString()); }
// The text is shown as given, cut at the field's 19 characters; the replacement of characters
// happens in Nome when the name is read back.
void TDatiFinPanel::SetNome(const std::string& name) { Enome->setText(QString::fromStdString(name)); }

}  // namespace vellum
