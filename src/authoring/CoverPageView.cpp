// Shows the open document's cover page, read-only, in the editor area until the frame-set editor takes
// that place.
#include "authoring/CoverPageView.h"

#include <QPainter>
#include <QPaintEvent>

#include "document/PageTextView.h"
#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "platform/Win1252.h"
#include "text/TextMeasurer.h"
#include "textbox/uKDXbox.h"

namespace vellum {

namespace {
// Blank pixels kept on each side of the text, so both width and height calculations subtract or
// add it twice.
constexpr int kMargin = 24;
}

// The edit copy of the cover page and the text box that lays it out.
struct CoverPageView::Page {
  // Members are destroyed in reverse order, so the copy goes before the site it was laid out with,
  // and the site before the measurer it points to.
  QtTextMeasurer measurer;
  PageViewSite site{&measurer};
  std::unique_ptr<TKDXtesto> copy;
  TKDXbox* box = nullptr;
  int32_t laidOutWidth = -1;
};

CoverPageView::CoverPageView(TKDXset& document, QWidget* parent) : QWidget(parent), document_(document) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
}

CoverPageView::~CoverPageView() = default;

void CoverPageView::ShowCoverPage(bool editMode) {
  editMode_ = editMode;
  // The old copy goes first, so a missing or deleted cover page leaves the view empty instead of
  // showing the previous page.
  page_.reset();
  // A negative cover number falls back to page 0.
  const int32_t cover = std::max<int32_t>(document_.CoverPageNumber(), 0);
  TKDXoggetto* page = document_.GetObject(testoHtml, cover);
  if (page && !page->IsDeleted()) {
    auto p = std::make_unique<Page>();
    p->site.ReadOnly = true;
    p->site.ClientWidth = std::max(width() - 2 * kMargin, 200);
    p->copy = MakeEditCopy(*page, 0, nullptr, nullptr);
    // A visual that is not a text box gives null here; the new Page is then dropped and the view
    // stays blank.
    if (p->copy) p->box = dynamic_cast<TKDXbox*>(p->copy->CreateVisual(p->site));
    if (p->box) page_ = std::move(p);
  }
  Relayout();
}

void CoverPageView::Clear() {
  page_.reset();
  Relayout();
}

void CoverPageView::Relayout() {
  if (page_ && page_->box) {
    // A view 848 wide lays out at 800; below 248 the width stays at 200 and the text may run past
    // the edge.
    page_->laidOutWidth = std::max(width() - 2 * kMargin, 200);
    page_->box->SetLayoutWidth(page_->laidOutWidth, 0);
    const auto& paragraphs = page_->box->Paragraphs();
    // One margin is the gap above the text that painting adds, the other the gap below it.
    setMinimumHeight(paragraphs.empty() ? 0 : paragraphs.back()->Bottom() + 2 * kMargin);
  } else {
    setMinimumHeight(0);
  }
  update();
}

QString CoverPageView::ShownText() const {
  QStringList lines;
  if (page_ && page_->box)
    for (const auto& p : page_->box->Paragraphs()) lines << ToUnicode(p->Text());
  return lines.join('\n');
}

void CoverPageView::resizeEvent(QResizeEvent*) {
  // Only a changed layout width counts: Relayout sets the minimum height, which can itself resize
  // the view.
  if (page_ && page_->box && page_->laidOutWidth != std::max(width() - 2 * kMargin, 200)) Relayout();
}

void CoverPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (!page_ || !page_->box) return;
  painter.translate(kMargin, kMargin);
  const auto& paragraphs = page_->box->Paragraphs();
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const TKDXparag& p = *paragraphs[i];
    p.Paint(painter, static_cast<int32_t>(i));
    for (const InlinePlacement& place : p.InlinePlacements()) {
      TKDXoggetto* model = page_->box->InlineModel(place.reference);
      if (!model || model->Kind() != immagineNew) continue;
      if (const PictureRef shown = model->GetPicture()) {
        const QImage* picture = &shown->Image();
        // If either stored side is zero or negative, as in 120 by 0, the picture is drawn at its
        // own size.
        const QSize size(model->Record().I16(15), model->Record().I16(17));
        painter.drawImage(QRect(QPoint(place.x, place.y), size.isEmpty() ? picture->size() : size), *picture);
      }
    }
  }
}

}  // namespace vellum
