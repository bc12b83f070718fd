// The 1978-byte header at the start of a document file, kept whole and written back byte for byte.
#pragma once
#include <cstdint>
#include <string>

#include "document/storage/TKDXrecord.h"

namespace vellum {

struct KindTableEntry {
  int32_t offset = 0;  // of the kind's first record, from the start of the fixed area
  int32_t size = 0;    // bytes of one record in this file
  int32_t count = 0;   // slots
};

class DocumentHeader : public TKDXbytes<1978> {
 public:
  static constexpr int kBytes = 1978;
  DocumentHeader() { Fill(0); }

  std::string Magic() const { return std::string(reinterpret_cast<const char*>(Data()), 4); }
  std::string Title() const { return Str(4, 79); }
  void SetTitle(const std::string& s) { SetStr(4, 79, s); }
  std::string Description() const;  // zero-terminated, ends at 1341 at the latest
  void SetDescription(const std::string& s);  // at most 1257 characters kept, then the 0
  int32_t PageTree() const { return I32(1342); }
  void SetPageTree(int32_t v) { SetI32(1342, v); }
  std::string ExpPrefix() const { return Str(1346, 16); }
  void SetExpPrefix(const std::string& s) { SetStr(1346, 16, s); }
  std::string Password() const { return Str(1363, 16); }
  void SetPassword(const std::string& s) { SetStr(1363, 16, s); }
  std::string Company() const { return Str(1380, 79); }
  void SetCompany(const std::string& s) { SetStr(1380, 79, s); }
  std::string Copyright() const { return Str(1460, 79); }
  void SetCopyright(const std::string& s) { SetStr(1460, 79, s); }
  std::string Authors() const { return Str(1540, 79); }
  void SetAuthors(const std::string& s) { SetStr(1540, 79, s); }
  uint8_t KindCount() const { return U8(1620); }
  void SetKindCount(uint8_t v) { SetU8(1620, v); }
  int16_t Version() const { return I16(1621); }
  void SetVersion(int16_t v) { SetI16(1621, v); }
  uint8_t ReadOnly() const { return U8(1623); }
  void SetReadOnly(uint8_t v) { SetU8(1623, v); }
  int32_t SummaryPage() const { return I32(1624); }
  void SetSummaryPage(int32_t v) { SetI32(1624, v); }
  int32_t CoverPage() const { return I32(1628); }
  void SetCoverPage(int32_t v) { SetI32(1628, v); }
  int32_t DocVersion() const { return I32(1632); }
  void SetDocVersion(int32_t v) { SetI32(1632, v); }
  int16_t PixelsPerInch() const { return I16(1722); }
  void SetPixelsPerInch(int16_t v) { SetI16(1722, v); }
  int32_t HeaderPage() const { return I32(1724); }
  void SetHeaderPage(int32_t v) { SetI32(1724, v); }
  int32_t FooterPage() const { return I32(1728); }
  void SetFooterPage(int32_t v) { SetI32(1728, v); }
  int32_t CustomTree() const { return I32(1732); }
  void SetCustomTree(int32_t v) { SetI32(1732, v); }
  int32_t BackgroundColour() const { return I32(1736); }
  void SetBackgroundColour(int32_t v) { SetI32(1736, v); }
  int32_t BackgroundImage() const { return I32(1740); }
  void SetBackgroundImage(int32_t v) { SetI32(1740, v); }
  uint16_t Language() const { return static_cast<uint16_t>(I16(1744)); }
  void SetLanguage(uint16_t v) { SetI16(1744, static_cast<int16_t>(v)); }
  int32_t TextColour() const { return I32(1746); }
  int32_t LinkColour() const { return I32(1750); }
  int32_t VisitedColour() const { return I32(1754); }
  // Option byte: the authoring window shows the tree of contents beside the page when it opens the file.
  bool ShowContentsTree() const { return U8(1783) == 1; }
  void SetShowContentsTree(bool on) { SetU8(1783, on ? 1 : 0); }
  // Option bytes of the reading window: pictures placed at 0,0 of their cell; a window the reader cannot
  // resize; full screen without menu, tool bars or status bar.
  bool ImagesAt00() const { return U8(1784) == 1; }
  void SetImagesAt00(bool on) { SetU8(1784, on ? 1 : 0); }
  bool ForceFullScreen() const { return U8(1785) == 1; }
  void SetForceFullScreen(bool on) { SetU8(1785, on ? 1 : 0); }
  bool OpenFullScreen() const { return U8(1786) == 1; }
  void SetOpenFullScreen(bool on) { SetU8(1786, on ? 1 : 0); }
  int32_t ValuesObject() const { return I32(1758); }
  void SetValuesObject(int32_t v) { SetI32(1758, v); }

  // Colours and language of a new document (also what a version-1 header is given).
  void SetStandardColours();
  // Zeroes everything and sets the values of a new document.
  void SetNewDocumentValues(const std::string& authors);
};

// The screen resolution documents record: lengths are pixels at a fixed 96 per inch.
constexpr int16_t kDocumentPixelsPerInch = 96;

}  // namespace vellum
