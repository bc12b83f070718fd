// A document whose first page is divided into two frames showing pages 1 and 2 (page 1 links to page 3),
// and a frame set showing it: the fixture of the frame-set tests with real page views.
#pragma once
#include <QPoint>
#include <string>

#include "document/TFrameRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace kdxtest {

using namespace vellum;

// Page 0 is divided into a top row showing page 1, whose text links to page 3, over a row showing page 2.
struct Book {
  TKDXset doc;
  Book() {
    const char* texts[] = {"<Z S0 >Frames", "<Z S0 >See <$00000003>there<%> now", "<Z S0 >Main text", "<Z S0 >Target"};
    for (const char* t : texts) AddObject(doc, testoHtml)->SetFirstStreamText(std::string(t) + '\0');
    kdxtest::DividePageZeroIntoTwoRows(doc, 40);
  }
  std::string Markup(int page) {
    const TMemoryStream* s = doc.GetObject(testoHtml, page)->FirstMemoryStream();
    return s ? std::string(s->Bytes().begin(), s->Bytes().end()) : std::string();
  }
};

struct Viewer {
  TInsiemeCornici fs;
  explicit Viewer(TKDXset& doc) {
    fs.resize(600, 400);
    fs.SetLinkedKDXset(&doc);
    fs.show();
  }
  TKDXbox* Box(size_t frame) {
    const auto views = fs.FrameList();
    return frame < views.size() ? dynamic_cast<TKDXbox*>(views[frame]->MainBox()) : nullptr;
  }
};

inline std::string TextOf(const TKDXbox& box) {
  std::string s;
  for (const auto& p : box.Paragraphs()) s += p->Text();
  return s;
}

// The middle of a character of the box's first paragraph.
inline QPoint PointOfChar(const TKDXbox& box, int32_t character) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{0, character});
  const TKDXtextPos next = box.MeasurePos(ParaChar{0, character + 1});
  return QPoint((pos.x + next.x) / 2, pos.y + pos.lineHeight / 2);
}

}  // namespace kdxtest
