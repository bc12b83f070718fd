// The process-wide clipboard on QClipboard and QMimeData.
#include "platform/OvClipbrd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include "platform/Win1252.h"

namespace vellum {

// Moves streams, text and pictures between the program and the system clipboard. Writes gather in
// pending_ while openCount_ is above zero, and the outermost Close passes them on as one
// QMimeData; outside such a pair each write builds and hands over its own. Reads go straight to
// the system clipboard, so they don't see pending writes before that Close. Pictures are
// recognised by format name first and decoded only when fetched.
const QString kClipObjectsFormat = QStringLiteral("Zettar30 objects");
const QString kClipPictureFormat = QStringLiteral("Zettar30 picture");
const QString kClipZoneFormat = QStringLiteral("Zettar30 zone");
const QString kPlainTextFormat = QStringLiteral("text/plain");
const QString kRichTextFormat = QStringLiteral("text/rtf");

namespace {

// Qt's own form of a picture inside its mime data.
const QString kQtImageFormat = QStringLiteral("application/x-qt-image");

// The cast gives null both without an application object and with a plain QCoreApplication, which
// has no clipboard to ask for.
QClipboard* System() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

bool IsMetafile(const QString& format) {
  return format.contains(QLatin1String("wmf"), Qt::CaseInsensitive) ||
         format.contains(QLatin1String("emf"), Qt::CaseInsensitive) ||
         format.contains(QLatin1String("metafile"), Qt::CaseInsensitive);
}

bool IsPictureFormat(const QString& format) {
  if (format == kQtImageFormat) return true;
  // Tested before the reader's list, so a metafile stays refused even where an image plugin
  // supports it.
  if (IsMetafile(format)) return false;
  return QImageReader::supportedMimeTypes().contains(format.toLatin1());
}

bool Decode(const QMimeData& data, const QString& format, QImage& picture) {
  if (format == kQtImageFormat) {
    picture = qvariant_cast<QImage>(data.imageData());
    return !picture.isNull();
  }
  const QByteArray bytes = data.data(format);
  if (bytes.isEmpty()) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // The bytes decide the decoder, not the format name they were offered under.
  reader.setDecideFormatFromContent(true);
  picture = reader.read();
  return !picture.isNull();
}

}  // namespace

TOvClipboard::TOvClipboard() = default;
TOvClipboard::~TOvClipboard() = default;

void TOvClipboard::Open() {
  // Only the outermost Open drops leftovers; a nested one keeps what has been gathered so far.
  if (openCount_++ == 0) pending_.reset();
}

void TOvClipboard::Close() {
  // A Close without an Open is ignored, so the count can't go negative.
  if (openCount_ == 0) return;
  // With nothing written since Open, pending_ is null and the system clipboard keeps its content.
  if (--openCount_ == 0 && pending_) Hand(pending_.release());
}

void TOvClipboard::Clear() {
  // openCount_ stays as it is: inside Open and Close, later writes start a fresh pending content.
  pending_.reset();
  if (QClipboard* c = System()) c->clear();
}

// Null means no Open is in force; the caller then makes its own QMimeData and gives it to Hand.
QMimeData* TOvClipboard::Writing() {
  if (openCount_ > 0) {
    if (!pending_) pending_ = std::make_unique<QMimeData>();
    return pending_.get();
  }
  return nullptr;
}

// Takes ownership in either case, so callers must not touch data afterwards.
void TOvClipboard::Hand(QMimeData* data) {
  if (QClipboard* c = System()) c->setMimeData(data);  // the clipboard owns it from here
  else delete data;
}

const QMimeData* TOvClipboard::Current() const {
  QClipboard* c = System();
  return c ? c->mimeData() : nullptr;
}

void TOvClipboard::PutStream(const QString& format, TMemoryStream& s) {
  const QByteArray bytes(reinterpret_cast<const char*>(s.Memory()), static_cast<qsizetype>(s.Bytes().size()));
  if (QMimeData* d = Writing()) {
    d->setData(format, bytes);
    return;
  }
  auto* d = new QMimeData;
  d->setData(format, bytes);
  Hand(d);
}

int64_t TOvClipboard::GetStream(const QString& format, TMemoryStream& s) const {
  const QMimeData* d = Current();
  // An empty stream also answers 0; HasFormat tells it from an absent format.
  if (!d || !d->hasFormat(format)) return 0;
  const QByteArray bytes = d->data(format);
  s.WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  return bytes.size();
}

bool TOvClipboard::HasFormat(const QString& format) const {
  const QMimeData* d = Current();
  return d && d->hasFormat(format);
}

QStringList TOvClipboard::Formats() const {
  const QMimeData* d = Current();
  return d ? d->formats() : QStringList();
}

void TOvClipboard::PutText(const std::string& text) {
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  const QString unicode = ToUnicode(lf);
  if (QMimeData* d = Writing()) {
    d->setText(unicode);
    return;
  }
  auto* d = new QMimeData;
  d->setText(unicode);
  Hand(d);
}

bool TOvClipboard::GetText(std::string& text) const {
  const QMimeData* d = Current();
  if (!d || !d->hasText()) return false;
  text = FromUnicode(d->text());
  return true;
}

bool TOvClipboard::HasText() const {
  const QMimeData* d = Current();
  return d && d->hasText();
}

void TOvClipboard::PutPicture(const QImage& picture) {
  if (QMimeData* d = Writing()) {
    d->setImageData(picture);
    return;
  }
  auto* d = new QMimeData;
  d->setImageData(picture);
  Hand(d);
}

// Judges by format names without decoding, so GetAnyPicture may still throw after a true answer.
bool TOvClipboard::HasPicture() const {
  const QMimeData* d = Current();
  if (!d) return false;
  if (d->hasImage()) return true;
  for (const QString& f : d->formats())
    if (IsPictureFormat(f)) return true;
  return false;
}

void TOvClipboard::GetPicture(QImage& picture, const QString& format) const {
  const QMimeData* d = Current();
  // A failed decode can leave picture null, so its former content isn't kept when this throws.
  if (!d || !IsPictureFormat(format) || !Decode(*d, format, picture)) throw EClipboardError();
}

void TOvClipboard::GetAnyPicture(QImage& picture) const {
  const QMimeData* d = Current();
  if (!d) throw EClipboardError();
  for (const QString& f : d->formats())
    if (IsPictureFormat(f) && Decode(*d, f, picture)) return;
  // Covers a clipboard that reports an image though no listed format could be decoded.
  if (d->hasImage() && Decode(*d, kQtImageFormat, picture)) return;
  throw EClipboardError();
}

TOvClipboard& OvClipboard() {
  static TOvClipboard instance;
  return instance;
}

}  // namespace vellum
