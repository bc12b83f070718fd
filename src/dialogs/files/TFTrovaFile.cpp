// The find-files dialog: searches a folder tree by type or by name on a worker thread, lists what it
// finds, previews the selected e-book or picture and returns the chosen file.
#include "dialogs/files/TFTrovaFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "common/system/TFindFile.h"
#include "dialogs/files/MountPoints.h"
#include "dialogs/files/TOvDirTree.h"
#include "document/TKDXset.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// BCerca's caption doubles as the search state: Searching() compares it with kStopCaption, so
// changing the button's text also changes what SearchClick, Finished and done take the state to
// be.
constexpr const char* kSearchCaption = "&Search";
constexpr const char* kStopCaption = "&Stop";
constexpr const char* kStoppedCaption = "&Search";

// The list holds whole names and shows them shortened.
class ShortenedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only the painted text is shortened. The item's own text stays the full name, which Preview and
  // OpenClick use as the path.
  QString displayText(const QVariant& value, const QLocale&) const override {
    return QString::fromStdString(ShortenedFileName(value.toString().toStdString()));
  }
};

// The extension with its dot, in capitals. A dot before the last slash belongs to a folder:
// "/a.b/c" gives an empty string, "/a/x.kdx" gives ".KDX".
QString UpperExtension(const QString& file) {
  const int slash = file.lastIndexOf('/');
  const int dot = file.lastIndexOf('.');
  return dot > slash ? file.mid(dot).toUpper() : QString();
}

}  // namespace

std::string ShortenedFileName(const std::string& name) {
  if (name.size() <= 30) return name;
  // The result is 3 + 3 + 26 = 32 long whatever the input: of a name 40 long, the 11 after the
  // first 3 give way to the dots.
  return name.substr(0, 3) + "..." + name.substr(name.size() - 26);
}

// SetMode splits the list at "|" and takes the parts in twos, so a description must not contain
// "|" and needs a mask after it. Several masks of one entry are joined by ";".
std::string FindFileFilter(uint8_t mode) {
  switch (mode) {
    case 1:
      return "GIF images|*.GIF|JPEG images|*.JPG|BMP images|*.BMP|PCX images|*.PCX|TIF images|*.TIF|WMF images|*.WMF|"
             "EMF images|*.EMF|All files (*.*)|*.*";
    case 2: return "Prototypes library (*.cus)|*.CUS|Vellumark  Hypertext (*.kdx)|*.KDX";
    // Both endings the description names are searched.
    case 3: return "Html pages (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*";
    // Serves mode 0 and any number outside 1 to 3.
    default: return "Vellumark  ebook (*.kdx)|*.KDX|All files (*.*)|*.*";
  }
}

TFTrovaFile::TFTrovaFile(QWidget* parent)
    : QDialog(parent), finder_(std::make_unique<TFindFile>()), previewDoc_(std::make_unique<TKDXset>()) {
  setObjectName("TFTrovaFile");
  setWindowTitle("Search file");
  previewDoc_->ViewOnly = true;  // the preview only shows the e-book found
  previewDoc_->NewDocument();

  RBtutti = new QRadioButton("Search files of this type:", this);
  RBuno = new QRadioButton("Search the file:", this);
  RBtutti->setChecked(true);
  FilterComboBox1 = new QComboBox(this);
  Edit1 = new QLineEdit(this);
  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setEditable(true);
  for (const std::string& place : SearchPlaces()) DriveComboBox1->addItem(QFile::decodeName(place.c_str()));
  CheckBox1 = new QCheckBox("Search in all subdirectories", this);
  CheckBox1->setChecked(true);
  BCerca = new QPushButton(kSearchCaption, this);

  auto* settings = new QGridLayout;
  settings->addWidget(RBtutti, 0, 0);
  settings->addWidget(FilterComboBox1, 0, 1);
  settings->addWidget(RBuno, 1, 0);
  settings->addWidget(Edit1, 1, 1);
  settings->addWidget(new QLabel("Search in:", this), 2, 0);
  settings->addWidget(DriveComboBox1, 2, 1);
  BFolder = new QPushButton("...", this);
  BFolder->setToolTip("Choose the folder to search in");
  settings->addWidget(BFolder, 2, 2);
  settings->addWidget(CheckBox1, 3, 0, 1, 2);
  settings->addWidget(BCerca, 0, 2);
  settings->setColumnStretch(1, 1);

  ListBox1 = new QListWidget(this);
  // The view does not take ownership of a delegate; ListBox1 as its parent deletes it.
  ListBox1->setItemDelegate(new ShortenedDelegate(ListBox1));
  ListBox1->setUniformItemSizes(true);  // long result lists fill without measuring every line
  preview_ = new QStackedWidget(this);
  // The order of adding fixes the page numbers used by Preview and PreviewShown: 0 blank, 1 the
  // e-book viewer, 2 the picture.
  preview_->addWidget(new QWidget(preview_));
  viewer_ = new TInsiemeCornici(preview_);
  viewer_->SetSaveOnExit(false);
  viewer_->SetReadOnly(true);
  viewer_->PlaysMedia = false;
  // Links of a preview only ever show the previewed document's pages: nothing answers the others.
  viewer_->OnDoLink = nullptr;
  viewer_->SetLinkedKDXset(previewDoc_.get());
  preview_->addWidget(viewer_);
  Image1 = new QLabel(preview_);
  Image1->setAlignment(Qt::AlignCenter);
  preview_->addWidget(Image1);
  auto* split = new QSplitter(this);
  split->addWidget(ListBox1);
  split->addWidget(preview_);
  preview_->setMinimumWidth(280);
  split->setSizes({280, 460});

  BApri = new QPushButton("&Open", this);
  BChiudi = new QPushButton("C&lose", this);
  BApri->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BApri);
  buttons->addWidget(BChiudi);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  resize(760, 520);

  connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { TakeOverFilter(); });
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { TakeOverFilter(); });
  // One connection covers both radio buttons: they exclude each other, so checking RBuno unchecks
  // RBtutti and fires this too.
  connect(RBtutti, &QRadioButton::toggled, this, [this] { TakeOverFilter(); });
  connect(BCerca, &QPushButton::clicked, this, [this] { SearchClick(); });
  // The default chooser, which a caller may replace. Its Ok ends with 1; any other result becomes
  // "", which leaves the search folder as it was.
  ChooseFolder = [this](const std::string& start) {
    TFolderChooser chooser(this);
    chooser.SetStatusText("Search in:");
    chooser.SetDirectory(start);
    return chooser.exec() == 1 ? chooser.Directory() : std::string();
  };
  connect(BFolder, &QPushButton::clicked, this, [this] {
    const std::string folder = ChooseFolder ? ChooseFolder(SearchFolder()) : std::string();
    if (!folder.empty()) SetSearchFolder(folder);
  });
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { SelectionStep(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { OpenClick(); });
  connect(BApri, &QPushButton::clicked, this, [this] { OpenClick(); });
  connect(BChiudi, &QPushButton::clicked, this, [this] { done(2); });
  // Queued, so both slots run in the dialog's thread and may touch the widgets. A signal can
  // therefore arrive after its search was stopped or replaced, which is why each carries the
  // search it belongs to.
  connect(finder_.get(), &TFindFile::Found, this, &TFTrovaFile::Found, Qt::QueuedConnection);
  connect(finder_.get(), &TFindFile::Finished, this, &TFTrovaFile::Finished, Qt::QueuedConnection);

  SetMode(0);
}

TFTrovaFile::~TFTrovaFile() {
  // The viewer is a child widget, deleted only after the members, previewDoc_ among them. It must
  // let go of the document here, while that still exists.
  finder_->Stop();
  viewer_->ClosePage();
  viewer_->SetLinkedKDXset(nullptr);
}

void TFTrovaFile::SetMode(uint8_t mode) {
  mode_ = mode;
  const QStringList parts = QString::fromStdString(FindFileFilter(mode)).split('|');
  // Clearing and refilling would change the current index and run TakeOverFilter on a half-filled
  // list; it runs once at the end instead.
  FilterComboBox1->blockSignals(true);
  FilterComboBox1->clear();
  // The description is the entry's text and the mask its data: mode 3 splits into 4 parts and
  // gives 2 entries.
  for (int i = 0; i + 1 < parts.size(); i += 2) FilterComboBox1->addItem(parts[i], parts[i + 1]);
  FilterComboBox1->blockSignals(false);
  BApri->setText(mode == 0 ? "&Open" : "&Ok");
  BChiudi->setText(mode == 0 ? "C&lose" : "&Cancel");
  TakeOverFilter();
}

void TFTrovaFile::SetSearchName(const std::string& name) {
  Edit1->setText(QString::fromStdString(name));
  // The name is set first, so the filter taken over by the toggle already sees it. The call below
  // is for when RBuno was checked before and no toggle fires.
  RBuno->setChecked(true);
  TakeOverFilter();
}

void TFTrovaFile::SetSearchFolder(const std::string& folder) {
  DriveComboBox1->setEditText(QFile::decodeName(folder.c_str()));
}

std::string TFTrovaFile::SearchFolder() const { return QFile::encodeName(DriveComboBox1->currentText()).toStdString(); }

std::string TFTrovaFile::Filter() const { return filter_; }

bool TFTrovaFile::Searching() const { return BCerca->text() == kStopCaption; }

QStringList TFTrovaFile::Results() const {
  QStringList names;
  for (int i = 0; i < ListBox1->count(); ++i) names << ListBox1->item(i)->text();
  return names;
}

int TFTrovaFile::PreviewShown() const { return preview_->currentIndex(); }

void TFTrovaFile::showEvent(QShowEvent* e) {
  // A dialog shown again keeps its result list but not its choice. SelectionStep is called
  // directly because no signal comes when no row was current.
  foundFile_.clear();
  ListBox1->setCurrentRow(-1);
  SelectionStep();
  QDialog::showEvent(e);
}

void TFTrovaFile::done(int result) {
  // Closing stops the search; the thread is waited for, never killed.
  finder_->Stop();
  // Finished ignores a stopped search, so the caption has to be put back here.
  if (Searching()) BCerca->setText(kStoppedCaption);
  QDialog::done(result);
}

void TFTrovaFile::TakeOverFilter() {
  if (RBtutti->isChecked()) filter_ = FilterComboBox1->currentData().toString().toStdString();
  else filter_ = QFile::encodeName(Edit1->text().trimmed()).toStdString();
}

// One button starts and stops. The query is filled completely before Start, and a stop keeps the
// names listed so far.
void TFTrovaFile::SearchClick() {
  if (!Searching()) {
    BCerca->setText(kStopCaption);
    ListBox1->clear();
    SelectionStep();
    TakeOverFilter();
    finder_->Query.directory = SearchFolder();
    finder_->Query.filter = filter_;
    finder_->Query.recurse = CheckBox1->isChecked();
    finder_->Start();
  } else {
    finder_->Stop();
    SelectionStep();
    BCerca->setText(kStoppedCaption);
  }
}

void TFTrovaFile::Found(int search, const QStringList& names) {
  // Names a stopped search had found still count; those of an earlier search do not.
  if (search != finder_->CurrentSearch()) return;
  ListBox1->addItems(names);
}

void TFTrovaFile::Finished(int search, bool stopped) {
  // A late signal must not reset the button: when a search was stopped and another started, the
  // first one's end would otherwise show "Search" while the second still runs.
  if (stopped || search != finder_->CurrentSearch() || !Searching()) return;
  SelectionStep();
  BCerca->setText(kSearchCaption);
}

// Keeps BApri and the preview in step with the current row; without one, the button is disabled
// and the blank page shown.
void TFTrovaFile::SelectionStep() {
  QListWidgetItem* line = ListBox1->currentRow() >= 0 ? ListBox1->currentItem() : nullptr;
  BApri->setEnabled(line != nullptr);
  if (line) Preview(line->text());
  else preview_->setCurrentIndex(0);
}

void TFTrovaFile::Preview(const QString& file) {
  // The page is closed before its document is emptied, so the viewer is not left on a page of the
  // old e-book.
  viewer_->ClosePage();
  previewDoc_->NewDocument();
  Image1->clear();
  const QString ext = UpperExtension(file);
  if (ext == ".KDX") {
    preview_->setCurrentIndex(1);
    previewDoc_->SetKDXFileName(QFile::encodeName(file).toStdString());
    viewer_->ShowCoverPage();
  } else if (ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" || ext == ".BMP" || ext == ".WMF") {
    preview_->setCurrentIndex(2);
    // A picture that cannot be read leaves the image empty; it can still be chosen.
    QImageReader reader(file);
    // Turns the picture as its stored orientation says; it has to be set before read().
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
      // A label not laid out yet has no useful size: at 20 pixels wide or less, 360 x 300 is
      // assumed.
      const QSize room = Image1->size().isValid() && Image1->width() > 20 ? Image1->size() : QSize(360, 300);
      QPixmap pixmap = QPixmap::fromImage(image);
      // Pictures are only ever shrunk: in a room of 360 x 300, one of 1200 x 600 becomes 360 x 180
      // and one of 100 x 80 stays.
      if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      Image1->setPixmap(pixmap);
    }
  } else {
    // Files of other types have no preview but can still be chosen.
    preview_->setCurrentIndex(0);
  }
}

void TFTrovaFile::OpenClick() {
  QListWidgetItem* line = ListBox1->currentRow() >= 0 ? ListBox1->currentItem() : nullptr;
  if (!line) return;
  BApri->setEnabled(false);
  // Set before done(1), so a caller that gets 1 finds the name in FoundFile(). done also stops a
  // search still running.
  foundFile_ = QFile::encodeName(line->text()).toStdString();
  done(1);
}

}  // namespace vellum
