// The status panels of the control being edited.
#include "authoring/StatusPanels.h"

#include <QFontMetrics>
#include <algorithm>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/forms/TMyyBelPanel.h"
#include "views/frames/TKDXFrame.h"
#include "views/media/TMyyFloating.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

QString Quoted(const std::string& text) { return '"' + ToUnicode(text) + '"'; }

QString Size(int w, int h) { return QString::number(w) + 'x' + QString::number(h); }

const TKDXFrame* FrameOf(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<const TKDXFrame*>(w)) return frame;
  return nullptr;
}

// `Text: "name" @3/9; Frame: "main"`, and the caret's paragraph and character.
void DescribeText(const TKDXbox& box, const TKDXset& doc, bool editMode, StatusPanels& p) {
  const TKDXpage* page = box.Page();
  const TKDXoggetto* source = page ? page->SourcePage() : nullptr;
  // The page's title as edited (Page properties changes the edit copy until the page is stored).
  std::string name;
  if (page && page->EditCopy()) name = page->EditCopy()->GetName();
  else if (source) name = source->GetName();
  const QString text = "Text: " + Quoted(name);
  if (!editMode) {
    p.simpleText = text + ' ';
    return;
  }
  p.description = text;
  if (!source || (page && page->NewPage)) p.description += " (new page)";
  else p.description += " @" + QString::number(source->Index()) + '/' + QString::number(doc.LivePageCount() - 1);
  if (const TKDXFrame* frame = FrameOf(page)) {
    // A frame among others of a divided set is named alone; the only frame is called a frame.
    const std::string frameName = frame->Record().Name();
    p.description += frame->ParentFrame() ? "; " + Quoted(frameName) : "; Frame: " + Quoted(frameName);
  }
  const ParaChar at = box.SelExists ? box.GetSelStart() : box.CaretParaChar();
  p.position = QString::number(at.paragraph) + ": " + QString::number(at.character);
}

void DescribeFloating(const TMyyFloating& frame, const TKDXset& doc, StatusPanels& p) {
  const TKDXoggetto* o = frame.Model();
  if (!o) return;
  const TKDXrecord& r = o->Record();
  const QString unit = r.U8(floatrec::Percent) == 1 ? " %" : "";
  p.position = QString::number(r.I16(floatrec::Width)) + unit + 'x' + QString::number(r.I16(floatrec::Height)) + unit;
  p.description = "Independent frame. ";
  const TKDXoggetto* shown = frame.PageField() >= 0 ? doc.GetObject(testoHtml, frame.PageField()) : nullptr;
  if (!shown || shown->IsDeleted()) p.description += "(not defined)";
  else p.description += "Text: " + Quoted(shown->GetName()) + ' ';
  p.description += "; " + Quoted(o->GetName()) + ' ';
}

QString FormObjectText(const TMyyVisual& view) {
  const TKDXoggetto* o = view.Model();
  switch (o ? o->Kind() : -1) {
    case inputStat: return dynamic_cast<const TMyyBelPanel*>(&view) ? " " : "Form element. ";
    case inputDin: return "Dynamic form element. ";
    case bottoneCGI: return "Form button. ";
    case inizioForm: return "Form start. ";
    case multiMedia: return "Multimedia object. ";
    default: return " ";
  }
}

}  // namespace

StatusPanels DescribeEditedControl(const QWidget* control, const TKDXset& document, bool editMode) {
  StatusPanels p;
  if (!control) return p;
  p.known = true;
  if (auto* box = dynamic_cast<const TKDXbox*>(control)) {
    DescribeText(*box, document, editMode, p);
  } else if (auto* area = dynamic_cast<const TMyyZona*>(control)) {
    p.description = "Image ";
    p.position = Size(area->width(), area->height());
  } else if (auto* picture = dynamic_cast<const TMyyImage*>(control)) {
    p.description = "Image ";
    const QSize shown = picture->ShownSize();
    p.position = Size(shown.width(), shown.height());
    if (const TKDXoggetto* o = picture->Model()) {
      const int w = o->Record().I16(15), h = o->Record().I16(17);
      if (w > 0 && h > 0 && QSize(w, h) != shown) p.position += " (" + Size(w, h) + ')';
    }
  } else if (auto* floating = dynamic_cast<const TMyyFloating*>(control)) {
    DescribeFloating(*floating, document, p);
  } else if (dynamic_cast<const TMyyTable*>(control)) {
    p.known = false;  // a table leaves the panels to the cell being edited
  } else if (auto* view = dynamic_cast<const TMyyVisual*>(control)) {
    p.description = FormObjectText(*view);
    p.position = " ";
  } else {
    p.known = false;
  }
  return p;
}

TStatusPanel::TStatusPanel(int minimumWidth, QWidget* parent) : QLabel(parent), minimumWidth_(minimumWidth) {
  setFixedSize(SizeFor(QString()));
  // The panel fills its own ground with the colour the window shows under it: a new text repaints the
  // panel alone, not the status bar and the window behind it as well.
  setAutoFillBackground(true);
}

void TStatusPanel::SetPanelText(const QString& text) {
  if (text == this->text()) return;
  setText(text);  // the size being fixed, only the panel repaints
  const QSize size = SizeFor(text);
  if (size != minimumSize() || size != maximumSize()) setFixedSize(size);
}

void TStatusPanel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange) setFixedSize(SizeFor(text()));
}

// One line of text (the panels have no frame), measured as the label measures it; the height is a
// line's whatever the text.
QSize TStatusPanel::SizeFor(const QString& text) const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  const int extraWidth = 2 * margin() + m.left() + m.right();
  const int extraHeight = 2 * margin() + m.top() + m.bottom();
  const int textWidth = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
  return {std::max(minimumWidth_, textWidth + extraWidth), fm.height() + extraHeight};
}

}  // namespace vellum
