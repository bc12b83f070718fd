/*
 * Copies checked paragraph styles from a second e-book into the open document. A file picked in
 * the list, typed or browsed for goes to ShowSource, which loads it into source_, lists its live
 * styles with check boxes, previews the current row and enables OK. The rows refer to slots of
 * source_, so the list and source_ have to change together. BOkClick turns each checked row into a
 * new object by way of a memory stream, and the styles added form one undo step.
 */
#include "dialogs/styles/TFimpStili.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/files/TOvFileListView.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TogBackup.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"
#include "views/print/TKDXstyleView.h"

namespace vellum {

TFimpStili::TFimpStili(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts) {
  setObjectName("TFimpStili");
  setWindowTitle("Import styles:");
  auto* v = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("Search hypertext:", this));
  EditFileAI = new QLineEdit(this);
  fileRow->addWidget(EditFileAI, 1);
  BBrowse = new QPushButton("Search file...", this);
  fileRow->addWidget(BBrowse);
  v->addLayout(fileRow);
  auto* middle = new QHBoxLayout;
  FileListAI = new TOvFileListView(this);
  FileListAI->setObjectName("FileListAI");
  FileListAI->SetMask("*.kdx;");
  FileListAI->setMinimumWidth(280);
  middle->addWidget(FileListAI, 1);
  auto* listColumn = new QVBoxLayout;
  KDXListViewAI = new QListWidget(this);
  listColumn->addWidget(KDXListViewAI, 1);
  Btutti = new QPushButton("All", this);
  Btutti->setCheckable(true);
  listColumn->addWidget(Btutti);
  middle->addLayout(listColumn);
  Preview = new TKDXstyleView(this);
  Preview->setMinimumSize(320, 200);
  middle->addWidget(Preview, 1);
  v->addLayout(middle, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BCancel = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  v->addLayout(buttons);
  resize(860, 440);
  BOk->setEnabled(false);

  // A document without a file name, or one whose folder no longer exists, starts the list in the
  // home folder.
  const QString opened = QString::fromStdString(doc_.KDXFileName());
  const QString folder = opened.isEmpty() ? QString() : QFileInfo(opened).absolutePath();
  FileListAI->SetDirectory((folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder).toStdString());
  connect(FileListAI, &TOvFileListView::SelectionChanged, this, [this] {
    const std::string chosen = FileListAI->SelectedFileName();
    if (chosen.empty() || FileListAI->SelectedIsFolder()) return;
    EditFileAI->setText(QString::fromStdString(chosen));
    ShowSource();
  });
  // Also fires when the field merely loses the focus; ShowSource then finds the name equal to
  // loaded_ and keeps the list with its checks. Setting the text from code does not fire it, so
  // the other two ways call ShowSource themselves.
  connect(EditFileAI, &QLineEdit::editingFinished, this, [this] { ShowSource(); });
  connect(BBrowse, &QPushButton::clicked, this, [this] {
    FileQuestion q;
    q.caption = "Import styles:";
    q.filter = "Ebooks (*.kdx)|*.kdx";
    q.defaultExtension = "kdx";
    q.fileName = EditFileAI->text().toStdString();  // the dialog takes and gives paths as they are spelt
    if (!prompts_.ChooseFile(q)) return;
    EditFileAI->setText(QString::fromStdString(q.fileName));
    ShowSource();
  });
  connect(Btutti, &QPushButton::clicked, this, [this] { ToggleAll(); });
  connect(KDXListViewAI, &QListWidget::itemChanged, this, [this] { ShowSource(); });
  connect(KDXListViewAI, &QListWidget::currentRowChanged, this, [this] { ShowSource(); });
  // Added is set before done() ends the dialog, so the opener can read it as soon as the dialog
  // returns.
  connect(BOk, &QPushButton::clicked, this, [this] {
    Added = BOkClick();
    done(1);
  });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TFimpStili::~TFimpStili() { CloseForGood(source_); }

// Serves both a new file name and a mere change of check or row: the e-book is loaded only when
// the name differs from loaded_, while preview and OK button are brought up to date each time.
void TFimpStili::ShowSource() {
  const std::string file = EditFileAI->text().toStdString();
  const QFileInfo info(EditFileAI->text());
  const bool valid = info.isFile() && info.suffix().toUpper() == "KDX";
  if (valid && file != loaded_) {
    // Noted before loading, so a file the loader refuses is not tried again at the next call with
    // the same name.
    loaded_ = file;
    // Setting check states would emit itemChanged and call this method again while the list is
    // half filled.
    KDXListViewAI->blockSignals(true);
    KDXListViewAI->clear();
    source_ = std::make_unique<TKDXset>();
    // A damaged e-book is refused by the loader with its message and lists nothing.
    if (source_->LoadFromFile(file)) {
      for (int i = 0; i < source_->ObjectCount(stileParagrafo); ++i) {
        const TKDXoggetto* s = source_->GetObject(stileParagrafo, i);
        if (!s || s->IsDeleted()) continue;
        auto* item = new QListWidgetItem(ToUnicode(s->GetName()), KDXListViewAI);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Row and slot differ once a deleted style is skipped: with slot 1 deleted, row 1 stands
        // for slot 2.
        item->setData(Qt::UserRole, i);
      }
    } else {
      source_.reset();
    }
    KDXListViewAI->blockSignals(false);
  } else if (!valid) {
    loaded_.clear();
    CloseForGood(source_);
    KDXListViewAI->clear();
  }
  const QListWidgetItem* current = KDXListViewAI->currentItem();
  const TKDXoggetto* shown = current && source_ ? source_->GetObject(stileParagrafo, current->data(Qt::UserRole).toInt()) : nullptr;
  // Without a current row the preview keeps the style it showed last.
  if (shown) Preview->SetStyle(*shown);
  bool checked = false;
  for (int r = 0; r < KDXListViewAI->count(); ++r) checked |= KDXListViewAI->item(r)->checkState() == Qt::Checked;
  BOk->setEnabled(checked);
}

// The button is checkable and has already changed its state when clicked arrives. Signals are held
// back so that ShowSource runs once at the end, not for each row.
void TFimpStili::ToggleAll() {
  KDXListViewAI->blockSignals(true);
  for (int r = 0; r < KDXListViewAI->count(); ++r)
    KDXListViewAI->item(r)->setCheckState(Btutti->isChecked() ? Qt::Checked : Qt::Unchecked);
  KDXListViewAI->blockSignals(false);
  ShowSource();
}

// Imports in list order and skips a row whose style cannot be read back or already exists, so the
// result can be smaller than the number of checks.
int TFimpStili::BOkClick() {
  if (!source_) return 0;
  std::vector<int32_t> added;
  for (int r = 0; r < KDXListViewAI->count(); ++r) {
    const QListWidgetItem* item = KDXListViewAI->item(r);
    const TKDXoggetto* from = item->checkState() == Qt::Checked ? source_->GetObject(stileParagrafo, item->data(Qt::UserRole).toInt()) : nullptr;
    if (!from) continue;
    TMemoryStream s;
    from->SaveToStream(s);
    // Saving leaves the position at the end of the stream; loading has to start from the
    // beginning.
    s.SetPosition(0);
    auto style = std::make_unique<TKDXoggetto>();
    style->SetOwner(&doc_);
    style->SetKind(stileParagrafo);
    style->ResetToDefaults();
    try {
      style->LoadFromStream(s);
    } catch (const EStreamError&) {
      continue;
    }
    style->SetOwner(&doc_);
    style->MarkRegistered(false);
    // Compared before the name is made unique, since the comparison should see the style as it
    // came. A style dropped here is freed by its unique_ptr.
    if (doc_.FindEqualStyle(*style)) continue;
    style->SetName(doc_.UniqueStyleName(style->GetName()).substr(0, kStyleNameMax));
    style->SetStatus(kStyleStatusLive);
    style->Register(-1);
    // Released only after Register has put the style into the document's list; until then the
    // unique_ptr frees it on every way out.
    added.push_back(style.release()->Index());  // the document's list owns it
  }
  // The styles that came in are one undo step, which deletes them again.
  AddedStylesBackup::Record(doc_, added, "Import styles");
  return static_cast<int>(added.size());
}

}  // namespace vellum
