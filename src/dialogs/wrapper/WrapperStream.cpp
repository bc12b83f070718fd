// The stream in which an object keeps its HTML wrapper text: a skipped block, then the text.
#include "dialogs/wrapper/WrapperStream.h"

namespace vellum {

bool ReadWrapperText(TStream& stream, std::string& text) {
  text.clear();
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  if (size < 4) return false;
  const int64_t skip = stream.ReadI32();
  // The block is skipped only when it lies within the stream: a damaged length neither moves past its
  // end nor makes anything of that size.
  if (skip < 0 || skip > size - 4) return false;
  stream.SetPosition(4 + skip);
  const int64_t left = size - 4 - skip;
  text = stream.ReadBytes(static_cast<size_t>(left));
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.erase(end);
  return true;
}

void WriteWrapperText(TStream& stream, const std::string& text) {
  stream.WriteI32(0);
  stream.WriteBytes(text);
  stream.WriteU8(0);
}

}  // namespace vellum
