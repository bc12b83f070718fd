// The view buttons of a dialog's file list: the icon views show the list's own entries, folder and
// selection, so switching views keeps where the user is.
#include "dialogs/files/FileListViews.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>

#include "dialogs/files/TOvFileListView.h"

namespace vellum {

// Puts a second view, a QListView, over the model and selection model of an existing file list,
// and shows one of the two at a time. Because selection and current entry are shared, only the
// root folder has to be carried over, which the two directory signals and SetStyle do. A click on
// a button runs SetStyle, which records the style, swaps visibility and moves the focus along.
// Opening entries and going up are passed back to the list, so navigation stays in one place.
FileListViews::FileListViews(TOvFileListView* list, const QString& names, QWidget* owner)
    : QObject(owner), list_(list), icons_(new QListView(owner)), buttons_(new QWidget(owner)) {
  icons_->setObjectName(list->objectName() + "Icons");
  icons_->setModel(list->model());
  // Must follow setModel, which gives the view a selection model of its own; the shared one has to
  // belong to the same model.
  icons_->setSelectionModel(list->selectionModel());
  icons_->setSelectionMode(list->selectionMode());
  icons_->setSelectionBehavior(QAbstractItemView::SelectRows);  // the list selects whole entries
  icons_->setResizeMode(QListView::Adjust);
  icons_->setEditTriggers(list->editTriggers());
  icons_->hide();
  icons_->installEventFilter(this);
  connect(icons_, &QListView::doubleClicked, list, [list](const QModelIndex& i) { list->ActivateEntry(i); });
  connect(list, &TOvFileListView::DirectoryChanged, icons_, [this] { icons_->setRootIndex(list_->rootIndex()); });
  // The root index may differ once the folder is read; comparing first avoids resetting a view
  // that is already right.
  connect(list, &TOvFileListView::DirectoryLoaded, icons_, [this] {
    if (icons_->rootIndex() != list_->rootIndex()) icons_->setRootIndex(list_->rootIndex());
  });

  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(buttons_);
  const struct {
    const char* caption;
    const char* name;
    TFileViewStyle style;
  } kinds[] = {{"Big icons", "BigIcons", TFileViewStyle::BigIcons},
               {"Small icons", "SmallIcons", TFileViewStyle::SmallIcons},
               {"List", "Details", TFileViewStyle::Details}};
  for (const auto& k : kinds) {
    auto* b = new QPushButton(k.caption, buttons_);
    b->setObjectName(names + k.name);
    b->setCheckable(true);
    group->addButton(b);
    row->addWidget(b);
    // The enum value is the index, so a new style needs a larger button_ array as well.
    button_[static_cast<int>(k.style)] = b;
    connect(b, &QPushButton::clicked, this, [this, style = k.style] { SetStyle(style); });
  }
  // setChecked does not emit clicked, so SetStyle is not run here; style_ and the hidden icon view
  // already match Details.
  button_[static_cast<int>(TFileViewStyle::Details)]->setChecked(true);
}

void ShowIconsAs(QListView& icons, bool big, const QModelIndex& root) {
  icons.setViewMode(big ? QListView::IconMode : QListView::ListMode);
  icons.setFlow(big ? QListView::LeftToRight : QListView::TopToBottom);
  icons.setWrapping(true);
  icons.setIconSize(big ? QSize(48, 48) : QSize(16, 16));
  // An empty QSize turns the fixed grid off, so small icons take the room their names need.
  icons.setGridSize(big ? QSize(96, 80) : QSize());
  icons.setWordWrap(big);
  icons.setRootIndex(root);
}

QAbstractButton* FileListViews::Button(TFileViewStyle style) const { return button_[static_cast<int>(style)]; }

QAbstractItemView* FileListViews::Shown() const {
  if (style_ == TFileViewStyle::Details) return list_;
  return icons_;
}

void FileListViews::SetStyle(TFileViewStyle style) {
  // Read before style_ changes, because Shown() answers by style_ and would then name the new
  // view.
  const bool focused = Shown()->hasFocus();
  style_ = style;
  const bool details = style == TFileViewStyle::Details;
  if (!details) {
    // The icon view is laid out on the list's present folder before it becomes visible.
    ShowIconsAs(*icons_, style == TFileViewStyle::BigIcons, list_->rootIndex());
  }
  list_->setVisible(details);
  icons_->setVisible(!details);
  Button(style)->setChecked(true);
  // Comes after the visibility change, so that the focus goes to a view that is already shown.
  if (focused) Shown()->setFocus();
  if (list_->currentIndex().isValid()) Shown()->scrollTo(list_->currentIndex());
}

bool FileListViews::eventFilter(QObject* watched, QEvent* event) {
  // The keys of the list work in its icon views too: Enter opens, Backspace goes up.
  if (watched == icons_ && event->type() == QEvent::KeyPress) {  // an edited name takes its own keys
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      list_->ActivateEntry(icons_->currentIndex());
      icons_->setFocus();
      // True ends the handling here; otherwise the icon view would act on the same key again.
      return true;
    }
    if (key == Qt::Key_Backspace) {
      list_->GoUp();
      icons_->setFocus();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vellum
