// The process-wide clipboard: byte streams under the program's own formats, plain text and pictures.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Streams.h"

class QMimeData;

namespace vellum {

// The program's own formats, under their registered names.
extern const QString kClipObjectsFormat;  // a text clip
extern const QString kClipPictureFormat;  // a picture clip (a text clip holding one placed picture)
extern const QString kClipZoneFormat;     // a block of clickable areas
extern const QString kPlainTextFormat;    // "text/plain"
extern const QString kRichTextFormat;     // RTF of a selection ("text/rtf", what other programs offer)

// Reading a picture from a format that holds none.
class EClipboardError : public std::runtime_error {
 public:
  EClipboardError() : std::runtime_error("Invalid clipboard format") {}
};

// One instance per process (OvClipboard()). Writes between Open and Close accumulate into one content
// that Close hands to the system clipboard, so the formats of one copy arrive together; the first write
// after Open replaces whatever the clipboard held. A write outside Open and Close replaces the content
// at once. Everything does nothing (and reads find nothing) while no GUI application object exists.
class TOvClipboard {
 public:
  TOvClipboard();
  ~TOvClipboard();
  TOvClipboard(const TOvClipboard&) = delete;
  TOvClipboard& operator=(const TOvClipboard&) = delete;

  void Open();
  void Close();
  void Clear();

  // The whole content of s, from its start, under the format.
  void PutStream(const QString& format, TMemoryStream& s);
  // Appends the format's bytes to s at its position; answers their count (0 when the format is absent).
  // The position is then at the end: callers rewind.
  int64_t GetStream(const QString& format, TMemoryStream& s) const;
  bool HasFormat(const QString& format) const;
  QStringList Formats() const;

  // Plain text: Windows-1252 bytes in the model, Unicode on the clipboard; CR LF line ends become LF.
  void PutText(const std::string& text);
  // False when the clipboard holds no text.
  bool GetText(std::string& text) const;
  bool HasText() const;

  void PutPicture(const QImage& picture);
  bool HasPicture() const;
  // The picture under that format; EClipboardError when it is not a picture format or holds none.
  void GetPicture(QImage& picture, const QString& format) const;
  // The first picture format, in the clipboard's own order, that decodes (metafiles are skipped);
  // EClipboardError when there is none.
  void GetAnyPicture(QImage& picture) const;

 private:
  QMimeData* Writing();
  const QMimeData* Current() const;
  void Hand(QMimeData* data);

  int openCount_ = 0;
  std::unique_ptr<QMimeData> pending_;
};

TOvClipboard& OvClipboard();

}  // namespace vellum
