// The paragraph commands of a box: alignment, numbering, unit, indents and margins, link look and
// paragraph styles over the selected paragraphs, each one undo step; and the getters of the caret's
// paragraph for the tool bars, the paragraph dialogs and the ruler.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace vellum {

class BoxText;
class TKDXoggetto;
class TKDXparag;

class TKDXParaAttributes {
 public:
  explicit TKDXParaAttributes(BoxText& box) : box_(box) {}

  // ---- setters over the paragraphs from the selection start's to the selection end's (the caret's
  // paragraph without a selection); lengths are in each paragraph's own unit
  // 0 left, 1 right, 2 centre, 3 justify; any other value changes nothing and records no step.
  void SetAlignment(uint8_t alignment);
  // 0 none, 6 numbered, 10 bullets: numbering gives a plain paragraph a hanging indent of 10 mm, and
  // taking it away gives the indent back to the left margin.
  void SetNumbering(uint8_t kind);
  // No undo step, no layout: the lengths keep their pixels and are read in the new unit.
  void SetUnit(uint8_t unit);
  void SetLineHeight(float v);
  void SetFirstIndent(float v);
  void SetLeftMargin(float v);
  void SetRightMargin(float v);
  void SetTopMargin(float v);
  void SetBottomMargin(float v);
  // Increase and Reduce indent: the selected paragraphs' left margin becomes the caret paragraph's moved
  // by that many pixels (never below 0); a margin reduced below a paragraph's first-line indent takes
  // that indent to 0. One undo step: "Left margin " and the new margin, or "Reduce indent" when a
  // first-line indent went along.
  void StepLeftMargin(int32_t pixels);
  void SetLinkColor(int32_t colour);
  void SetLinkSize(int32_t size);
  void SetLinkStyle(uint8_t bits);
  // Applies the document's paragraph style of that name (without regard to case). A paragraph that has
  // it already goes back to the plain style, its character formats included. An unknown name changes
  // nothing and records no step.
  void SetStyle(const std::string& name);

  // ---- getters of the caret's paragraph; callers test NoCaretParagraph first (the getters answer the
  // defaults of a new style when there is none)
  bool NoCaretParagraph() const;
  uint8_t GetAlignment() const;
  uint8_t GetNumbering() const;
  uint8_t GetUnit() const;
  float GetLineHeight() const;
  float GetFirstIndent() const;
  float GetLeftMargin() const;
  float GetRightMargin() const;
  float GetTopMargin() const;
  float GetBottomMargin() const;
  int32_t GetLinkColor() const;
  int32_t GetLinkSize() const;
  uint8_t GetLinkStyle() const;
  // The name of the caret paragraph's style object; empty when there is none.
  std::string GetStyleName() const;

  // A new, unregistered style object of the box's document copied from the caret paragraph's style and
  // filled with that paragraph's values; nullptr without a document or a caret paragraph. The caller
  // enters it in the document or frees it.
  std::unique_ptr<TKDXoggetto> CreateStyleFromParagraph() const;
  // The values of the source box's caret paragraph applied to this box's paragraphs, one step each,
  // the unit before the lengths.
  void Assign(const TKDXParaAttributes& source);
  void MakeUndoStep(const std::string& caption);

 private:
  const TKDXparag* CaretParagraph() const;
  // Runs change on every paragraph of the range inside the update lock, then lays the range out again
  // (reading it from its markup first when reload is set).
  template <typename Change>
  void ForRange(const std::string& caption, bool reload, Change change);

  BoxText& box_;
};

// A length as undo captions write it: rounded to two decimals, trailing zeros dropped, "." as separator.
std::string LengthCaption(float v);

}  // namespace vellum
