#include "dialogs/objects/TFmultimedia.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "common/NameText.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/RegularFile.h"
#include "views/media/TMyMediaPlayer.h"
#include "platform/Streams.h"
#include "views/lists/TOvPropList.h"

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
  PageControl1 = new QTabWidget(this);
  auto* tabs = PageControl1;
  auto* page = new QWidget;
  TSmulti = page;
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
  // The player plays the chosen file in the dialog; a video shows on the display panel.
  MediaPlayer1 = new TMyMediaPlayer(page);
  MediaPlayer1->setObjectName("MediaPlayer1");
  MediaPlayer1->setFixedSize(TMyMediaPlayer::kBarWidth, TMyMediaPlayer::kBarHeight);
  PanelDisplay = new QWidget(page);
  PanelDisplay->setObjectName("PanelDisplay");
  PanelDisplay->setMinimumHeight(60);
  MediaPlayer1->Display = PanelDisplay;
  g->addWidget(MediaPlayer1, 4, 0, Qt::AlignLeft | Qt::AlignTop);
  g->addWidget(PanelDisplay, 4, 1);
  g->setRowStretch(4, 1);
  tabs->addTab(page, "Multimedia object");

  TShtml = new QWidget;
  TShtml->setObjectName("TShtml");
  WrapperPanel = new TWrapperPanel(TShtml);
  WrapperPanel->SetKind(TWrapperKind::wkNormal);
  WrapperPanel->SetMask("*.ogg_txt;*.jav_txt;*.ocx_txt");
  WrapperPanel->SetCanInsDim(true);
  WrapperPanel->SetCanInsObj(true);
  WrapperPanel->SetCanInsText(true);
  WrapperPanel->setToolTip("Insert code for the object. You can use references to any object internal to the hypertext.");
  auto* gl = new QVBoxLayout(TShtml);
  gl->addWidget(WrapperPanel, 1);
  tabs->addTab(TShtml, "Generic object (Java / ActiveX)");

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  KDXorderedTree1 = new QTreeWidget(TabSheet1);
  KDXorderedTree1->setHeaderHidden(true);
  KDXorderedTree1->setRootIsDecorated(false);
  OvPropList1 = new TOvPropList(TabSheet1);
  OvPropList1->SetKind(pgPropEdit);
  PDimensioni = new QGroupBox("Size (X,Y):", TabSheet1);
  EDimX = Spin(PDimensioni, 1, 10000);
  EDimY = Spin(PDimensioni, 1, 10000);
  CBpercentCus = new QCheckBox("%", PDimensioni);
  auto* ds = new QHBoxLayout(PDimensioni);
  ds->addWidget(EDimX);
  ds->addWidget(EDimY);
  ds->addWidget(CBpercentCus);
  ds->addStretch();
  auto* cl = new QGridLayout(TabSheet1);
  cl->addWidget(new QLabel("Choose prototype:", TabSheet1), 0, 0);
  cl->addWidget(KDXorderedTree1, 1, 0, 2, 1);
  cl->addWidget(OvPropList1, 1, 1);
  cl->addWidget(PDimensioni, 2, 1);
  cl->setColumnStretch(1, 2);
  cl->setColumnStretch(0, 1);
  tabs->addTab(TabSheet1, "Custom");
  connect(KDXorderedTree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) SelectPrototype(KDXorderedTree1->indexOfTopLevelItem(item));
  });
  OvPropList1->OnEdit = [this](TOvPropList&, TProp& prop) {
    if (ChooseReference) ChooseReference(prop);
  };
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tabs, 1);
  all->addLayout(buttons);
  resize(560, 380);
  Inform = [](const char* text) { ShowInfo(text); };
  connect(RBvideo, &QRadioButton::toggled, PanelSiz, &QWidget::setVisible);
  connect(Bname, &QPushButton::clicked, this, [this] { ChooseFileClick(); });
  connect(BOk, &QPushButton::clicked, this, [this] { Accept(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
  SetMedia(MediaValues{}, "", false);
}

TFmultimedia::~TFmultimedia() { ClosePlayer(); }

void TFmultimedia::SetDocument(TKDXset* document) {
  document_ = document;
  WrapperPanel->SetMainKDXset(document);
}


void TFmultimedia::ClosePlayer() {
  if (MediaPlayer1) MediaPlayer1->Close();
  mediaCopy_.reset();  // the copy is removed with it
}

void TFmultimedia::LoadPlayer(int32_t fileNumber) {
  ClosePlayer();
  TKDXoggetto* file = document_ && fileNumber >= 0 ? document_->ObjectByNumber(fileNumber) : nullptr;
  if (!file || file->Kind() != genLink) return;
  const std::string source = file->ExtractFile();
  if (source.empty() || !IsReadableRegularFile(source)) return;
  // The stored file's name is the document's: the copy is named by the dialog, only its extension kept.
  const QString pattern = QString::fromLocal8Bit(document_->GetWorkFolder().c_str()) + "/media-XXXXXX" +
                          QString::fromStdString(PlainFileExtension(file->GetFileName()));
  auto copy = std::make_unique<QTemporaryFile>(pattern);
  QFile in(QString::fromLocal8Bit(source.c_str()));
  if (!copy->open() || !in.open(QIODevice::ReadOnly)) return;
  char buffer[65536];
  for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;)
    if (copy->write(buffer, n) != n) return;
  if (in.error() != QFileDevice::NoError || !copy->flush()) return;
  copy->close();
  mediaCopy_ = std::move(copy);
  MediaPlayer1->FileName = mediaCopy_->fileName().toLocal8Bit().toStdString();
  std::string error;
  MediaPlayer1->Open(error);  // a file the player cannot open plays nothing; nothing is said
}

std::string TFmultimedia::MediaCopy() const {
  return mediaCopy_ ? mediaCopy_->fileName().toLocal8Bit().toStdString() : std::string();
}

void TFmultimedia::done(int r) {
  ClosePlayer();
  QDialog::done(r);
}

void TFmultimedia::SetPrototypes(const std::vector<const TKDXoggetto*>& prototypes) {
  prototypes_.clear();
  KDXorderedTree1->clear();
  for (const TKDXoggetto* p : prototypes) {
    if (!p) continue;
    prototypes_.push_back(p);
    KDXorderedTree1->addTopLevelItem(new QTreeWidgetItem(QStringList(QString::fromLocal8Bit(p->GetName().c_str()))));
  }
}

const TKDXoggetto* TFmultimedia::ChosenPrototype() const {
  const int row = KDXorderedTree1->currentItem() ? KDXorderedTree1->indexOfTopLevelItem(KDXorderedTree1->currentItem()) : -1;
  return row >= 0 && row < static_cast<int>(prototypes_.size()) ? prototypes_[static_cast<size_t>(row)] : nullptr;
}

void TFmultimedia::SelectPrototype(int row) {
  if (row < 0 || row >= static_cast<int>(prototypes_.size())) return;
  if (KDXorderedTree1->currentItem() != KDXorderedTree1->topLevelItem(row)) {
    KDXorderedTree1->setCurrentItem(KDXorderedTree1->topLevelItem(row));  // comes back here
    return;
  }
  const TKDXoggetto& prototype = *prototypes_[static_cast<size_t>(row)];
  PDimensioni->setVisible(prototype.Status() == 2);
  OvPropList1->Clear();
  TMemoryStream definitions;
  if (PrototypeDefinitions(prototype, definitions)) {
    definitions.SetPosition(0);
    OvPropList1->LoadDefinitions(definitions);
  }
  if (!properties_.empty()) {
    TMemoryStream values;
    values.WriteBuffer(properties_.data(), properties_.size());
    values.SetPosition(0);
    OvPropList1->LoadValues(values);
  }
}

void TFmultimedia::Accept() {
  if (PageControl1->currentWidget() == TabSheet1 && !ChosenPrototype()) return;
  done(Ok);
}

void TFmultimedia::SetMedia(const MediaValues& v, const std::string& fileName, bool existing) {
  setWindowTitle(existing ? "Multimedia object properties" : "Insert multimedia object");
  code_ = v.code;
  properties_ = existing && v.kind == kPrototypeInstance ? v.properties : std::string();
  {
    TMemoryStream s;
    s.WriteBuffer(v.code.data(), v.code.size());
    s.SetPosition(0);
    WrapperPanel->LoadFromStream(v.kind == kGenericObject && !v.code.empty() ? &s : nullptr);
    WrapperPanel->SetWidthValue(v.width);
    WrapperPanel->SetHeightValue(v.height);
    WrapperPanel->SetIsPercent(v.percent);
    WrapperPanel->MainObject = v.kind == kGenericObject ? v.reference : -1;
  }
  EDimX->SetValue(existing && v.kind == kPrototypeInstance ? std::max(v.width, 1) : 15);
  EDimY->SetValue(existing && v.kind == kPrototypeInstance ? std::max(v.height, 1) : 15);
  CBpercentCus->setChecked(existing && v.kind == kPrototypeInstance && v.percent);
  PDimensioni->setVisible(false);
  OvPropList1->Clear();
  QWidget* only = nullptr;
  if (existing) only = v.kind == kGenericObject ? TShtml : v.kind == kPrototypeInstance ? TabSheet1 : TSmulti;
  const int custom = PageControl1->indexOf(TabSheet1);
  for (int i = 0; i < PageControl1->count(); ++i) {
    QWidget* w = PageControl1->widget(i);
    PageControl1->setTabVisible(i, only ? w == only : (w == TSmulti || (i == custom && CustomOffered)));
  }
  // An existing instance keeps its prototype: no list to choose from. A new one starts with none chosen.
  KDXorderedTree1->setVisible(!existing);
  KDXorderedTree1->setCurrentItem(nullptr);
  PageControl1->setCurrentWidget(only ? only : (v.kind == kPrototypeInstance && CustomOffered ? TabSheet1 : TSmulti));
  if (existing && v.kind == kPrototypeInstance && !prototypes_.empty()) SelectPrototype(0);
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
  if (existing && v.kind != kGenericObject && v.kind != kPrototypeInstance) LoadPlayer(mediaFile_);
  else ClosePlayer();
}

MediaValues TFmultimedia::Media() const {
  MediaValues v;
  QWidget* page = PageControl1->currentWidget();
  if (page == TShtml) {
    v.kind = kGenericObject;
    v.width = WrapperPanel->GetWidthValue();
    v.height = WrapperPanel->GetHeightValue();
    v.percent = WrapperPanel->IsPercent();
    v.reference = WrapperPanel->MainObject;
    v.code = code_;
    std::unique_ptr<TMemoryStream> s;
    if (WrapperPanel->Modified() && WrapperPanel->SaveToStream(s) >= 0 && s) {
      v.code = s->AsString();
      v.codeChanged = true;
    }
    return v;
  }
  if (page == TabSheet1) {
    v.kind = kPrototypeInstance;
    v.width = EDimX->Value();
    v.height = EDimY->Value();
    v.percent = CBpercentCus->isChecked();
    const TKDXoggetto* prototype = ChosenPrototype();
    v.reference = prototype ? prototype->Number() : -1;
    TMemoryStream values;
    OvPropList1->SaveValues(values);
    v.properties = values.AsString();
    return v;
  }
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
  LoadPlayer(mediaFile_);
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
