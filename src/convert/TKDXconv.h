// The converter framework: what every conversion between a document and an outside format offers.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class TKDXundoIndiciList;

// Progress of a long conversion: sender, pages or files done, their total, phase. Phases: 1 pages
// exported or text files imported; 2 linked pages and RTF files; 3 copied files; 4 RTF pasted (pag
// wraps at 101, tot 100); 5 kilobytes of one large imported file read (pag of tot); 10 a pulse with pag
// and tot 0 (receivers must not divide by tot); kProgressEnded (pag and tot 0) the run is over and its
// report follows: what shows the progress goes, so that the report is seen.
using TMyExpProgressEvent = std::function<void(QObject* sender, int pag, int tot, int phase)>;
inline constexpr int kProgressEnded = 0;

// All work runs on the main thread; long operations report progress and let pending events run after
// each page or file.
class TKDXconv : public QObject {
 public:
  explicit TKDXconv(QObject* owner = nullptr);

  TKDXset* LinkedKDXset = nullptr;  // a plain reference
  std::string ExportFileName;       // target file of an export
  std::string ExportPath;           // target folder of an export (pictures, per-page files)
  TMyExpProgressEvent OnExpProgress;
  uint16_t Language = 0;            // kept with the converter; no conversion reads it
  std::string ExportPrefixText;     // the converter's own prefix of exported file names
  TKDXtesto* CurrentPageText = nullptr;                // resolves page-local references (top byte 0x6F)
  TKDXundoIndiciList* CurrentViewRegistry = nullptr;  // resolves inline objects (top byte 0xFF)
  uint8_t ClipboardMode = 0;        // 1 while one text is converted for the clipboard
  TKDXoggetto* ImportBackgroundImage = nullptr;
  uint32_t ImportBackgroundColor = 0xFFFFFF;
  // An empty page of the document that takes the first page an import makes (the cover of an e-book the
  // import opens as new); -1 none. Used once.
  int32_t ImportFirstPageInto = -1;
  // Set by whoever shows the progress (its Stop button): a long import ends at its next progress
  // report, keeping what was read so far, and says so among its problems.
  bool StopRequested = false;

  // ---- the five operations of a converter
  // source: paragraph markup ended by a 0 byte; dest receives the text in the converter's format.
  virtual void ExportTextToStream(TMemoryStream& source, TStream& dest) = 0;
  virtual void ExportPages(const std::vector<int32_t>& pages) = 0;
  virtual void ExportPage(int32_t page) = 0;
  // The index of the page to show afterwards, negative when nothing was imported.
  virtual int32_t ImportFiles(const std::vector<std::string>& files, uint8_t flag) = 0;
  // Writes a text clip of what source holds into dest, its paragraphs in the given style.
  virtual void ImportStream(TStream& source, TStream& dest, int32_t styleNumber, uint8_t wrapper) = 0;

  // The own prefix when set or when no document is linked, else the document's export prefix.
  std::string GetExportPrefix() const;
  // A new page of the linked document for imported text, registered at the end of the page list, with
  // the import's background colour and picture.
  TKDXtesto* NewImportPage();
  // A page whose text holds no character and no object (its paragraph tags alone).
  static bool IsEmptyPage(const TKDXoggetto& page);

  // Within one large file: reports how far reading has come (phase 5, in kilobytes) at most every
  // kReadStep bytes and lets pending events run; true when the user asked to stop.
  static constexpr size_t kReadStep = 256 * 1024;
  bool ReadProgress(size_t done, size_t total, size_t& nextReport);

 protected:
  void Progress(int pag, int tot, int phase);

  // Lets pending events run between pages or files (only when an application object exists).
  static void ProcessPendingEvents();
};

}  // namespace vellum
