// The style preview over its own hidden document.
#include "views/print/TKDXstyleView.h"

#include <QRandomGenerator>

#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Streams.h"
#include "text/StyleRecord.h"

namespace vellum {

namespace {
// The sample text: three paragraphs in the preview style, two of them with a link in them.
std::string SampleText(int style) {
  // Each of the three paragraphs opens with this marker; style 3 gives "<Z S3 >". The closing zero
  // is added as a one-character std::string because a "\0" literal would append nothing.
  const std::string z = "<Z S" + std::to_string(style) + " >";
  return z + "The quick brown fox jumps over the lazy dog. The quick <$00000000>brown<%> fox jumps over the lazy dog. "
             "The quick brown fox jumps over the lazy dog." +
         z + "The quick brown fox jumps over the lazy dog. The quick brown fox <$00000000>jumps over the lazy dog. "
             "The quick brown fox jumps<%> over the lazy dog,  1234567890 times. The quick brown fox jumps over the lazy dog." +
         z + "The quick brown fox jumps over the lazy dog. The quick <$00000000>brown<%> fox jumps over the lazy dog. "
             "The quick brown fox jumps over the lazy dog." + std::string(1, '\0');
}

// Copies by writing one object to a memory stream and loading the other from it; the rewind to 0
// makes the load start at the first byte written.
void CopyObject(const TKDXoggetto& from, TKDXoggetto& to) {
  TMemoryStream s;
  from.SaveToStream(s);
  s.SetPosition(0);
  try {
    to.LoadFromStream(s);
  } catch (const EStreamError&) {
    // A damaged object changes nothing.
  }
}
}  // namespace

TKDXstyleView::TKDXstyleView(QWidget* parent) : TKDXCustomFrameSet(parent), doc_(std::make_unique<TKDXset>()) {
  SetShowNested(false);
  SetReadOnly(true);
  SetSaveOnExit(false);
  auto* style = new TKDXoggetto;
  style->SetOwner(doc_.get());
  style->SetKind(stileParagrafo);
  style->ResetToDefaults();
  style->InitContent();
  style->SetStatus(kStyleStatusLive);
  // The style is registered before the page is built because the sample markup has to name this
  // index.
  const int32_t styleIndex = style->Register(-1);
  style_ = style;
  auto* page = new TKDXtesto;
  page->SetOwner(doc_.get());
  page->ResetToDefaults();
  page->InitContent();
  page->SetFirstStreamText(SampleText(styleIndex));
  page->Register(-1);
  SetLinkedKDXset(doc_.get());
}

// Members are destroyed before the base class, so the page is closed and the link cleared while
// doc_ still exists.
TKDXstyleView::~TKDXstyleView() {
  ClosePage();
  SetLinkedKDXset(nullptr);
}

// Index and registration are saved before the load and put back after it, so the number in the
// sample markup still names this style.
void TKDXstyleView::SetStyle(const TKDXoggetto& style) {
  const int32_t index = style_->Index();
  const bool registered = style_->Registered();
  CopyObject(style, *style_);
  // The copy keeps its own place in the preview document.
  style_->SetIndex(index);
  style_->MarkRegistered(registered);
  style_->SetOwner(doc_.get());
  // With page 0 already the main page, a new layout is enough.
  if (MainPageNumber() != 0) ShowPage(0);
  else RelayoutFrames();
  if (OnStyleChange) OnStyleChange(this);
}

void TKDXstyleView::GetStyle(TKDXoggetto& style) const { CopyObject(*style_, style); }

// Resets the same object in place, so pointers from PreviewStyle() stay valid; OnStyleChange is
// not called here.
void TKDXstyleView::NewStyle() {
  style_->ResetToDefaults();
  style_->InitContent();
  style_->SetStatus(kStyleStatusLive);
  // The number runs from 0 to 9999, so names can repeat.
  style_->SetName("New style " + std::to_string(QRandomGenerator::global()->bounded(10000)));
}

}  // namespace vellum
