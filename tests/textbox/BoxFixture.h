// A box text laid out with the box measurer, for exact positions: every character 10 wide, lines 12 high.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../text/TestStyles.h"
#include "text/ParagraphMarkup.h"
#include "textbox/BoxText.h"

namespace vellum::test {

// Inline objects by registry index: 7 is a table, anything else a 20 x 12 picture.
struct FakeObjects : MarkupObjects {
  static constexpr int32_t kTable = 7;
  bool FindInline(int32_t ref, int32_t& kind) override {
    if (ref < 0) return false;
    kind = ref == kTable ? kTableObjectKind : 5;
    return true;
  }
  int32_t TableCellCount(int32_t) override { return 0; }
  std::vector<std::unique_ptr<TKDXparag>>* TableCell(int32_t, int32_t, ParagraphBox*&) override { return nullptr; }
  InlineSize InlineObjectSize(int32_t ref, int32_t available) override {
    if (ref == kTable) return {std::max(available, 0), 30, vaOnBaseline};
    return {20, 12, vaOnBaseline};
  }
};

struct ParaSpec {
  std::string text;  // "#" stands for the table's blank when it is the first character
  int32_t spaceAbove = 0;
};

struct BoxFixture {
  TestStyles styles;
  BoxTextMeasurer measurer;
  FakeObjects objects;

  BoxFixture() { stylerec::SetFontSize(styles.Rec(0), 10); }

  void Prepare(BoxText& t, int32_t width = 100) {
    ParagraphBox& b = t.Layout();
    b.measurer = &measurer;
    b.inlines = &objects;
    b.objects = &objects;
    b.styles = &styles;
    b.width = width;
    b.height = 0;
  }

  std::unique_ptr<TKDXparag> Para(BoxText& t, const ParaSpec& s) {
    auto p = t.NewParagraph();
    p->Format().SetBaseStyle(styles.Base(0));
    if (s.spaceAbove) p->Format().SetSpaceAbove(s.spaceAbove);
    if (!s.text.empty() && s.text[0] == '#') {
      p->SetPlainText("");
      p->AppendInline(FakeObjects::kTable, objects.InlineObjectSize(FakeObjects::kTable, 0));
    } else {
      p->SetPlainText(s.text);
    }
    return p;
  }

  void Fill(BoxText& t, const std::vector<ParaSpec>& specs, int32_t width = 100) {
    Prepare(t, width);
    t.Paragraphs().clear();
    for (const ParaSpec& s : specs) t.Paragraphs().push_back(Para(t, s));
    t.LayoutAll();
  }
};

// The own text of a box as markup, for byte-for-byte comparisons.
inline std::string Markup(const BoxText& t) {
  TMemoryStream s;
  for (int32_t i = t.LeadingCount; i < t.Count() - t.TrailingCount; ++i) WriteParagraph(*t.Paragraph(i), s, mmInPlace);
  return s.AsString();
}

}  // namespace vellum::test
