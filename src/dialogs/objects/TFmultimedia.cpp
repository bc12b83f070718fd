#include "dialogs/objects/TFmultimedia.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int min, int max) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->setMaximumWidth(80);
  return e;
}

bool IsGif(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".gif") == 0;
}

}  // namespace

TFmultimedia::TFmultimedia(QWidget* parent) : QDialog(parent) {
  setObjectName("TFmultimedia");
  setWindowTitle("Insert multimedia object");
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  page->setObjectName("TSmulti");
  Bname = new QPushButton("choose file...", page);
  auto* action = new QGroupBox("Action kind:", page);
  RBcontrols = new QRadioButton("Show controls", action);
  RBloop = new QRadioButton("Loop", action);
  auto* a = new QVBoxLayout(action);
  a->addWidget(RBcontrols);
  a->addWidget(RBloop);
  Eloop = Spin(page, 0, 32767);
  CInfiniti = new QCheckBox("Infinite loop", page);
  auto* kind = new QGroupBox("Media kind:", page);
  RBaudio = new QRadioButton("Audio", kind);
  RBvideo = new QRadioButton("Video", kind);
  auto* k = new QVBoxLayout(kind);
  k->addWidget(RBaudio);
  k->addWidget(RBvideo);
  PanelSiz = new QGroupBox("Size (X,Y):", page);
  EditX = Spin(PanelSiz, 0, 10000);
  EditY = Spin(PanelSiz, 0, 10000);
  CBpercent = new QCheckBox("%", PanelSiz);
  auto* s = new QHBoxLayout(PanelSiz);
  s->addWidget(EditX);
  s->addWidget(EditY);
  s->addWidget(CBpercent);
  s->addStretch();
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel("Choose multimedia file:", page), 0, 0);
  g->addWidget(Bname, 0, 1);
  g->addWidget(action, 1, 0);
  g->addWidget(kind, 1, 1);
  auto* loops = new QHBoxLayout;
  loops->addWidget(new QLabel("Loops:", page));
  loops->addWidget(Eloop);
  loops->addWidget(CInfiniti);
  loops->addStretch();
  g->addLayout(loops, 2, 0, 1, 2);
  g->addWidget(PanelSiz, 3, 0, 1, 2);
  g->setRowStretch(4, 1);
  tabs->addTab(page, "Multimedia object");
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tabs, 1);
  all->addLayout(buttons);
  resize(420, 330);
  Inform = [](const char* text) { ShowInfo(text); };
  connect(RBvideo, &QRadioButton::toggled, PanelSiz, &QWidget::setVisible);
  connect(Bname, &QPushButton::clicked, this, [this] { ChooseFileClick(); });
  connect(BOk, &QPushButton::clicked, this, [this] { done(Ok); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
  SetMedia(MediaValues{}, "", false);
}

void TFmultimedia::SetMedia(const MediaValues& v, const std::string& fileName, bool existing) {
  setWindowTitle(existing ? "Multimedia object properties" : "Insert multimedia object");
  (v.loop ? RBloop : RBcontrols)->setChecked(true);
  Eloop->SetValue(std::max(v.loops, 0));
  CInfiniti->setChecked(v.infinite || v.loops == -1);
  (v.video ? RBvideo : RBaudio)->setChecked(true);
  PanelSiz->setVisible(v.video);
  EditX->SetValue(v.width);
  EditY->SetValue(v.height);
  CBpercent->setChecked(v.percent);
  mediaFile_ = existing ? v.mediaFile : -1;
  ShowFileName(fileName);
}

MediaValues TFmultimedia::Media() const {
  MediaValues v;
  v.video = RBvideo->isChecked();
  v.loop = RBloop->isChecked();
  v.infinite = CInfiniti->isChecked();
  v.loops = Eloop->Value();
  v.width = EditX->Value();
  v.height = EditY->Value();
  v.percent = CBpercent->isChecked();
  v.mediaFile = mediaFile_;
  return v;
}

void TFmultimedia::ChooseFileClick() {
  if (!ChooseFile) return;
  const ChosenMediaFile chosen = ChooseFile();
  if (chosen.number == -1) return;
  if (IsGif(chosen.name)) {
    if (Inform) Inform(kUseInsertImageForGif);
    done(UseImageInstead);
    return;
  }
  mediaFile_ = chosen.number;
  ShowFileName(chosen.name);
  (IsVideoFile(chosen.name) ? RBvideo : RBaudio)->setChecked(true);
}

void TFmultimedia::ShowFileName(const std::string& name) {
  if (name.empty()) {
    Bname->setText("choose file...");
    return;
  }
  QString shown = QString::fromLocal8Bit(name.c_str());
  if (shown.size() > 30) shown = "..." + shown.right(27);
  Bname->setText(shown);
}

}  // namespace vellum
