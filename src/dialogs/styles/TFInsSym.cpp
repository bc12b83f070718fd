// The insert-symbol dialog: the grid of codes 32 to 255 in a font, a magnifier over the chosen cell.
#include "dialogs/styles/TFInsSym.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "authoring/DialogCache.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "platform/ModalDialogs.h"
#include "platform/Win1252.h"

namespace vellum {

// Builds the empty grid and the hidden magnifier. The cells get their size and characters in
// FormShow, which has to run before the dialog is shown.
TFInsSym::TFInsSym(QWidget* parent) : QDialog(parent) {
  setObjectName("TFInsSym");
  setWindowTitle("Insert symbol");
  auto* layout = new QVBoxLayout(this);
  StringGrid1 = new QTableWidget(kRows, kColumns, this);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setFixedSize(kColumns * 22 + 4, kRows * 28 + 4);
  // An item view receives its mouse events on the viewport, so the filter that sees the button
  // released is installed there.
  StringGrid1->viewport()->installEventFilter(this);
  layout->addWidget(StringGrid1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button2 = new QPushButton("&Ok", this);
  Button1 = new QPushButton("&Cancel", this);
  Button2->setDefault(true);
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);
  Panel1 = new QLabel(this);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setAutoFillBackground(true);
  Panel1->hide();
  connect(Button2, &QPushButton::clicked, this, &TFInsSym::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(StringGrid1, &QTableWidget::cellPressed, this, &TFInsSym::ShowMagnifier);
  // A mouse press is already served by cellPressed. The visibility test keeps FormShow's
  // setCurrentCell from bringing up the magnifier before the dialog is open.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (StringGrid1->viewport()->underMouse() || !isVisible()) return;
    ShowMagnifier(row, column);  // chosen with the keys
  });
}

// Runs before each showing, since a cached dialog may come back with another SymbolFont.
void TFInsSym::FormShow() {
  Panel1->hide();
  QFont font(QString::fromStdString(SymbolFont));
  font.setPixelSize(27);
  Panel1->setFont(font);
  // The fixed grid is 708 by 200 pixels, which gives rows of 196 / 7 - 1 = 27 and columns of 704 /
  // 32 - 1 = 21. The grid font becomes 27 * 3 / 5 = 16 pixels, never under 8.
  const int rowHeight = (StringGrid1->height() - 4) / kRows - 1;
  const int columnWidth = (StringGrid1->width() - 4) / kColumns - 1;
  // The header's own minimum could be larger than these narrow cells and would then override the
  // sizes set below.
  StringGrid1->verticalHeader()->setMinimumSectionSize(1);
  StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  for (int r = 0; r < kRows; ++r) StringGrid1->setRowHeight(r, rowHeight);
  for (int c = 0; c < kColumns; ++c) StringGrid1->setColumnWidth(c, columnWidth);
  QFont gridFont(QString::fromStdString(SymbolFont));
  gridFont.setPixelSize(std::max(8, rowHeight * 3 / 5));
  StringGrid1->setFont(gridFont);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // Column 5 of row 3 is code 3 * 32 + 5 + 32 = 133; the last cell, column 31 of row 6, is
      // 255.
      const char16_t u = CharToUnicode(static_cast<unsigned char>(CodeAt(c, r)));
      // The codes Windows-1252 leaves unassigned show as an empty cell.
      const QString text = QChar(u).isPrint() || u == u' ' ? QString(QChar(u)) : QString();
      // Items are created on the first showing and reused later, when only their text is set
      // again.
      QTableWidgetItem* item = StringGrid1->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        StringGrid1->setItem(r, c, item);
      }
      item->setText(text);
    }
  // Only the first showing selects the top left cell; a cached dialog keeps the cell chosen last.
  if (!filled_) StringGrid1->setCurrentCell(0, 0);
  filled_ = true;
}

void TFInsSym::Button2Click() {
  // Without a current cell Qt answers -1; that counts as 0, so OK then gives code 32, the space.
  const int row = std::max(0, StringGrid1->currentRow()), column = std::max(0, StringGrid1->currentColumn());
  ChosenChar = static_cast<unsigned char>(CodeAt(column, row));
  accept();
}

// Places the 40 pixel panel relative to the grid's corner: for row 3, column 5 the offset is 5 *
// 22 - 13 = 97 across and 3 * 28 - 9 = 75 down. It is raised because it is a sibling of the grid
// and could lie beneath it.
void TFInsSym::ShowMagnifier(int row, int column) {
  if (row < 0 || column < 0) return;
  const QTableWidgetItem* item = StringGrid1->item(row, column);
  Panel1->setText(item ? item->text() : QString());
  const int size = 40;
  Panel1->resize(size, size);
  const QPoint grid = StringGrid1->pos();
  Panel1->move(grid.x() + column * (StringGrid1->columnWidth(0) + 1) - 13, grid.y() + row * (StringGrid1->rowHeight(0) + 1) - 9);
  Panel1->raise();
  Panel1->show();
}

// The magnifier lasts as long as the button is held. The event is passed on, so the grid still
// handles the release itself.
bool TFInsSym::eventFilter(QObject* watched, QEvent* e) {
  if (watched == StringGrid1->viewport() && e->type() == QEvent::MouseButtonRelease) Panel1->hide();
  return QDialog::eventFilter(watched, e);
}

namespace {

// Answers false on cancel and leaves chosen untouched. Font and FormShow come before ExecModal, as
// the grid is filled from SymbolFont.
bool ChooseSymbol(CommandContext& c, const std::string& font, unsigned char& chosen) {
  auto make = [&] { return new TFInsSym(c.window.DialogParent()); };
  std::unique_ptr<TFInsSym> owned;  // a window without a dialog cache makes one per use
  if (!c.dialogs) owned.reset(make());
  TFInsSym* dialog = c.dialogs ? c.dialogs->GetCachedDialog<TFInsSym>("TFInsSym", make) : owned.get();
  dialog->SymbolFont = font;
  dialog->FormShow();
  if (ExecModal(*dialog) != QDialog::Accepted) return false;
  chosen = dialog->ChosenChar;
  return true;
}

}  // namespace

void InstallSymbolDialog(DialogServices& services) { services.SetSymbolChooser(&ChooseSymbol); }

}  // namespace vellum
