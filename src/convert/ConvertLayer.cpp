// Start-up of the converter layer.
#include "convert/ConvertLayer.h"

#include "convert/rtf/TKDXtortf.h"
#include "convert/text/TKDXtoTxt.h"
#include "textbox/clipboard/PlainTextConversion.h"

namespace vellum {

// Fills a set of four conversion functions and installs it with SetPlainTextConversion. Each
// function builds its own converter for the one call, links the document and runs it, so no
// converter state carries over from one copy or paste to the next. The static flag is set before
// the work starts and makes a later call return at once.
void RegisterConvertLayer() {
  static bool done = false;
  if (done) return;
  done = true;
  PlainTextConversion c;
  c.markupToText = [](TMemoryStream& markup, TKDXset* document, TKDXtesto* page,
                       const std::function<TKDXoggetto*(int32_t)>& inlineModel) {
    TKDXtoTxt converter;
    converter.LinkedKDXset = document;
    converter.CurrentPageText = page;
    converter.InlineModel = inlineModel;
    // With this mode set, ReadProgress returns at once, so it reports nothing and runs no events.
    converter.ClipboardMode = 1;
    TMemoryStream out;
    converter.MarkupToText(markup, out);
    return out.AsString();
  };
  c.textToClip = [](TStream& text, TStream& clip, TKDXset* document, int32_t style, bool wrapper) {
    TKDXtoTxt converter;
    converter.LinkedKDXset = document;
    converter.ImportStream(text, clip, style, wrapper ? 1 : 0);
  };
  c.markupToRtf = [](TMemoryStream& markup, TKDXset* document, TKDXtesto* page,
                     const std::function<TKDXoggetto*(int32_t)>& inlineModel) {
    TKDXtortf converter;
    converter.LinkedKDXset = document;
    converter.CurrentPageText = page;
    converter.InlineModel = inlineModel;
    TMemoryStream out;
    converter.ExportTextToStream(markup, out);
    return out.AsString();
  };
  c.rtfToClip = [](TStream& rtf, TStream& clip, TKDXset* document, int32_t style) {
    TKDXtortf converter;
    converter.LinkedKDXset = document;
    // This function takes no wrapper argument and passes 0.
    converter.ImportStream(rtf, clip, style, 0);
  };
  SetPlainTextConversion(std::move(c));
}

}  // namespace vellum
