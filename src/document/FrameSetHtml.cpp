// The frameset HTML block that a frame-layout object writes into the document before its layout.
#include "document/FrameSetHtml.h"

#include "document/TNonVisCornice.h"
#include "document/TKDXoggetto.h"

namespace vellum {

void WriteFrameSetHtml(const TKDXoggetto& frameLayout, TStream& out) {
  TMemoryStream layout;
  if (!frameLayout.CopyFirstStreamTo(layout)) return;
  layout.SetPosition(0);
  TNonVisCornice top;
  top.Document = frameLayout.Owner();
  if (!top.LoadFromStream(layout, frameLayout.Record().I32(kFrameLayoutRecordSizeField))) return;
  int32_t written = 0;
  top.WriteHtml(out, nullptr, written, nullptr);
}

}  // namespace vellum
