// The format at a box's caret read through its text and paragraph commands' getters.
#include "textbox/formats/CaretFormat.h"

#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"

namespace vellum {

CaretFormat ReadCaretFormat(TKDXbox* box) {
  CaretFormat f;
  if (!box || box->ReadOnly()) return f;
  const TKDXParaAttributes* para = box->GetParaAttributes();
  const TKDXTextAttributes* chars = box->GetTextAttributes();
  if (!para || !chars || para->NoCaretParagraph()) return f;
  f.paragraph = true;
  f.alignment = para->GetAlignment();
  f.numbering = para->GetNumbering();
  f.unit = para->GetUnit();
  f.firstIndent = para->GetFirstIndent();
  f.leftMargin = para->GetLeftMargin();
  f.rightMargin = para->GetRightMargin();
  f.styleName = para->GetStyleName();
  f.text = true;
  f.selection = box->SelExists;
  // The format at the caret, pending values first, read once for its five values.
  TMyFont font;
  chars->AssignTo(font);
  f.fontName = font.Name;
  f.size = font.Size;
  f.color = font.Color;
  f.style = font.Style;
  f.position = font.Position;
  f.linkHint = "Link";
  if (TKDXoggetto* link = chars->GetLink()) {
    f.inLink = true;
    f.specialLink = link->Kind() == speclink;
    f.linkHint = "Link to: " + link->GetDescription(box->ClipPageText());
  }
  return f;
}

}  // namespace vellum
