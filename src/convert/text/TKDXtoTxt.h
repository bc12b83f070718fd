// The plain-text converter: page texts to text files and the clipboard, text files and pasted text to pages.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "convert/TKDXconv.h"

namespace vellum {

class TKDXtoTxt : public TKDXconv {
 public:
  explicit TKDXtoTxt(QObject* owner = nullptr) : TKDXconv(owner) {}

  // Finds the object of an inline-object marker when no view registry is set (a box's own objects).
  std::function<TKDXoggetto*(int32_t)> InlineModel;

  // The text of the markup, then one 0 byte.
  void ExportTextToStream(TMemoryStream& source, TStream& dest) override;
  // The texts of the pages one after the other, a blank line between two, into ExportFileName in UTF-8, written through a temporary
  // file that replaces the target only when complete. Throws EStreamError when it cannot be written.
  void ExportPages(const std::vector<int32_t>& pages) override;
  void ExportPage(int32_t page) override;
  // Every readable file becomes a page, one paragraph per line (read as TextFileTo1252 says); unreadable
  // files are skipped. The flag is not used. Returns the first new page's index, 0 when none was made.
  int32_t ImportFiles(const std::vector<std::string>& files, uint8_t flag) override;
  // Pasted text as a text clip: one paragraph per line in the given style, or in wrapper mode in the
  // "Code" style (made when the document has none) with "!Ref..." texts turned into reference markers.
  void ImportStream(TStream& source, TStream& dest, int32_t styleNumber, uint8_t wrapper) override;

  // The plain text of paragraph markup (from the first "<" up to a 0 byte or the end), without
  // terminator; nothing when the stream holds no "<". Clears CurrentPageText afterwards.
  void MarkupToText(const TMemoryStream& source, TStream& dest);
  std::string MarkupToText(std::string_view markup);
  void AppendMarkupText(std::string_view markup, std::string& out);

 private:
  std::string MarkerText(uint32_t number, struct TableWalk& tables);
  void AppendPageText(int32_t page, std::string& out);
};

// A line of an imported text file longer than this many characters is broken into paragraphs of at
// most this many: a page never holds one paragraph of millions of characters.
constexpr size_t kImportLineLimit = 10000;

// Page markup of a text in Windows-1252: one paragraph per line (lines end as SplitTextLines says),
// lines longer than lineLimit characters broken into paragraphs of lineLimit, then the closing 0 byte.
// Made in one buffer of its final size.
std::vector<uint8_t> TextToPageMarkup(std::string_view text, size_t lineLimit);

// The Windows-1252 text in UTF-8 (as ToUnicode reads each byte), appended to out.
void AppendUtf8Of1252(std::string_view text, std::string& out);

// Lines of a text as a string list reads them: CR LF, LF and CR each end a line; a last line without
// an end counts, an empty text has none. 0 bytes are dropped (page texts end at a 0 byte).
std::vector<std::string> SplitTextLines(std::string_view text);
// The bytes of a text file as page text: UTF-8 (with or without its byte-order mark) when they are valid
// UTF-8, characters without a Windows-1252 code as "?"; any other bytes are taken as Windows-1252.
std::string TextFileTo1252(std::string_view bytes);

}  // namespace vellum
