// The tip window and the program's tips.
#include "authoring/TTipForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

#include "common/OptionStore.h"

namespace vellum {

// Picks random tips out of a text block and shows them in a small dialog. The constructor builds
// the widgets and loads the built-in block through SetTips, which cuts it at "\r\n"; a caller may
// replace that list before showing the window. The tip label stays empty until showEvent, which
// makes sure the list has an entry and calls NextClick for the first draw; the Next button repeats
// that draw. The Close button goes through OkClick, which stores the check box before ending the
// dialog.
const std::string& ProgramTips() {
  static const std::string tips =
      "You may browse links using a double-click, or the F9 key.\r\n"
      "Use F3 to repeat a search or a search-and-replace.\r\n"
      "Ctrl+F3 searches the e-book by its keywords.\r\n"
      "Press F7 to check the spelling of the page you are editing.\r\n"
      "Ctrl+F11 opens the properties of the page: title, background, header, footer and timed change.\r\n"
      "In preview a click on a link follows it; while editing use Ctrl+click or F2.\r\n"
      "Drag the markers of the ruler to set the indents and margins of the selected paragraphs.\r\n"
      "Drop a web page, a text or an RTF file on the editor to import it as new pages.\r\n"
      "A special link can show its page in a separate window, a new window or a pop-up.\r\n"
      "Hypertext > Slides... chains pages that follow each other by themselves.\r\n"
      "File > Export... writes the e-book as a web site, RTF, text or a help project.\r\n"
      "Pack the e-book into one self-extracting file to give it to your readers.\r\n"
      "Words you add to the dictionary are kept for every e-book you write.\r\n"
      "Styles made from a paragraph can be applied to any other with one click.\r\n"
      "Every change to the text and the objects can be undone, step by step.\r\n"
      "Click on a picture's clickable areas to follow their links, or right-click to edit them.\r\n"
      "Help > Show demo... plays a short presentation made with the program.";
  return tips;
}

namespace {
// Cuts the block at each "\r\n" and drops empty lines, so an empty block gives an empty list. For
// "a\r\n\r\nb" (size 6) the ranges are 0 to 1, 3 to 3, which is skipped, and 5 to 6, giving "a"
// and "b".
std::vector<std::string> SplitLines(const std::string& block) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= block.size()) {
    size_t end = block.find("\r\n", at);
    // The last line needs no separator: its end is the block's size, and the step of 2 then takes
    // at past the size and ends the loop.
    if (end == std::string::npos) end = block.size();
    if (end > at) lines.push_back(block.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}
}  // namespace

TTipForm::TTipForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TipForm");
  setWindowTitle("Tips");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* top = new QVBoxLayout(this);
  header_ = new QLabel(this);
  header_->setObjectName("Header");
  QFont big = header_->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  header_->setFont(big);
  top->addWidget(header_);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  // A child widget paints no background of its own by default, so without this the paper colour
  // would not show.
  frame->setAutoFillBackground(true);
  QPalette paper = frame->palette();
  paper.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe8));
  // The text colour is fixed along with the light paper, so a dark desktop theme cannot put light
  // text on it.
  paper.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(paper);
  auto* inside = new QVBoxLayout(frame);
  auto* help = new QLabel("Did you know...?", frame);
  help->setObjectName("TipHelp");
  QFont bold = help->font();
  bold.setBold(true);
  help->setFont(bold);
  inside->addWidget(help);
  tipText_ = new QLabel(frame);
  tipText_->setObjectName("TipText");
  tipText_->setWordWrap(true);
  tipText_->setMinimumSize(360, 80);
  tipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  inside->addWidget(tipText_, 1);
  top->addWidget(frame, 1);
  auto* row = new QHBoxLayout;
  showAtStart_ = new QCheckBox("&Show on next Start of application", this);
  showAtStart_->setObjectName("ShowAtStart");
  // The box starts checked whatever the stored option says, so Close without touching it writes
  // "1".
  showAtStart_->setChecked(true);
  row->addWidget(showAtStart_, 1);
  next_ = new QPushButton("&Next >", this);
  next_->setObjectName("Next");
  closeBtn_ = new QPushButton("&Close", this);
  closeBtn_->setObjectName("CloseBtn");
  closeBtn_->setDefault(true);
  row->addWidget(next_);
  row->addWidget(closeBtn_);
  top->addLayout(row);
  connect(next_, &QPushButton::clicked, this, &TTipForm::NextClick);
  connect(closeBtn_, &QPushButton::clicked, this, &TTipForm::OkClick);
  SetTips(ProgramTips());
}

// Replaces the whole list but not the text on display; a visible window shows the new tips from
// the next draw on.
void TTipForm::SetTips(const std::string& block) { tips_ = SplitLines(block); }

void TTipForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The placeholder becomes a real entry, so Tips() returns it too and the draw below has
  // something to show.
  if (tips_.empty()) tips_.push_back("No tips available !");
  // With a single entry each draw would give the same text.
  next_->setEnabled(tips_.size() > 1);
  NextClick();
  // move() takes the top left corner, hence the subtraction: a 400 by 200 window on a 1920 by 1040
  // area at 0,0 goes to 959-199, 519-99, which is 760,420.
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TTipForm::NextClick() {
  // The guard keeps the draw from indexing an empty list; bounded(n) answers 0 to n-1.
  if (tips_.empty()) return;
  // Any tip may come again.
  const auto at = QRandomGenerator::global()->bounded(static_cast<quint32>(tips_.size()));
  // Each byte becomes one character, so tips have to be Latin-1; UTF-8 sequences would show as
  // several characters.
  tipText_->setText(QString::fromLatin1(tips_[at].c_str()));
}

void TTipForm::OkClick() {
  WriteOption("TipOfTheDay", showAtStart_->isChecked() ? "1" : "0");
  done(QDialog::Accepted);
}

}  // namespace vellum
