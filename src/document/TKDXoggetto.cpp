// Document objects: lifecycle, content streams, reading and writing, the serialised record, copies.
#include "document/TKDXoggetto.h"

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ByteFields.h"
#include "common/Messages.h"
#include "document/FrameSetHtml.h"
#include "document/pictures/TKDXpicture.h"
#include "document/storage/TReadAhead.h"
#include "document/TKDXset.h"
#include "document/protection/TCrypto.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"
#include "platform/RegularFile.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {

// Keeps one document object: a fixed record whose bytes are laid out by kind, and up to two
// content streams. The first content is looked for in memory, then in a range of the open document
// file, then in a file named by the path. Loading needs ReadRecord before AttachStreams, which
// takes the ranges from the record. WriteObject saves, and GoOnFromSavedRecord then moves the
// object over to the new file. ReadRecord, LoadFromStream, Assign and ResetToDefaults tell the
// owner of a registered object before they alter it.
bool RegularFileExists(const std::string& path) { return IsReadableRegularFile(path); }

// Copies count bytes from the source's position to out: false when reading fails; a failing write throws.
bool CopyReadable(TStream& source, int64_t count, TStream& out) {
  constexpr size_t kChunk = 1 << 16;
  thread_local std::unique_ptr<uint8_t[]> buf(new uint8_t[kChunk]);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(kChunk)));
    // Only the read sits in the try, so a full disk on the output side is not taken for an
    // unreadable source. Chunks written before a failed read stay in out; the callers here that
    // need them gone seek back or clear.
    try {
      source.ReadBuffer(buf.get(), n);
    } catch (const EStreamError&) {
      return false;
    }
    out.WriteBuffer(buf.get(), n);
    count -= static_cast<int64_t>(n);
  }
  return true;
}

// Copies a whole named file to out; false when it is no regular readable file or cannot be read. A
// failing write to out throws.
bool CopyNamedFile(const std::string& path, TStream& out) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return false;
  constexpr size_t kChunk = 1 << 16;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kChunk]);
  bool ok = true;
  try {
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), kChunk);
      // A read interrupted by a signal is repeated; 0 is the end of the file, and another error
      // ends the loop with ok false.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      out.WriteBuffer(buf.get(), static_cast<size_t>(n));
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return ok;
}

// A copy shares the bytes of a loaded content until one of the two changes.
std::unique_ptr<TMemoryStream> CopyOf(const TMemoryStream* s) {
  if (!s) return nullptr;
  auto copy = std::make_unique<TMemoryStream>(*s);
  copy->SetPosition(0);
  return copy;
}

// Position and length of stream 1 or 2 as a record of kind with the fields f stores them.
inline std::pair<int64_t, int64_t> RangeInRecord(const TKDXrecord& r, int kind, const StreamFields& f, int stream) {
  int64_t pos = 0, len = 0;
  if (stream == 1) {
    pos = r.I32(f.pos1);
    len = f.len1IsInt16 ? r.I16(f.len1) : r.I32(f.len1);
    // The first content of a table counts only when the int32 at 81 is not 0; otherwise its range
    // is empty whatever length is stored.
    if (kind == tabellaHtml && r.I32(81) == 0) len = 0;
  } else {
    pos = r.I32(f.pos2);
    len = r.I32(f.len2);
  }
  // Bytes a short record lacks are filled with 0xFF, which reads as -1; here that becomes an empty
  // range instead of a negative one.
  if (kind == multiMedia) {
    if (pos == -1) pos = 0;
    if (len == -1) len = 0;
  }
  return {pos, len};
}

}  // namespace

TKDXoggetto::TKDXoggetto() = default;

// Extras are allocated with the first non-empty path or picture. Until then Path and OwnPicture
// return a shared empty value, so reading them never allocates.
TKDXoggetto::Extras& TKDXoggetto::MakeExtras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const std::string& TKDXoggetto::Path() const {
  static const std::string none;
  return extras_ ? extras_->path : none;
}

void TKDXoggetto::SetPath(const std::string& p) {
  // An empty path creates no extras but still clears a path set earlier.
  if (extras_ || !p.empty()) MakeExtras().path = p;
}

const PictureRef& TKDXoggetto::OwnPicture() const {
  static const PictureRef none;
  return extras_ ? extras_->ownPicture : none;
}

void TKDXoggetto::SetOwnPicture(PictureRef picture) {
  if (extras_ || picture) MakeExtras().ownPicture = std::move(picture);
}

TKDXoggetto::~TKDXoggetto() {
  // The owner is called with this object's address, so it must still be alive when its objects are
  // destroyed.
  if (owner_) owner_->DropCachedImage(this);
}

void TKDXoggetto::SetKind(int kind) {
  // The slot is found by the old kind and index, so it is cleared before kind_ changes. The object
  // is then unregistered and needs Register again to get a slot under its new kind; one that was
  // testoHtmlRtf keeps its registration.
  if (registered_ && kind_ != testoHtmlRtf && owner_) {
    owner_->ClearSlot(kind_, index_);
    registered_ = false;
  }
  kind_ = static_cast<TOggettiHel>(kind);
}

void TKDXoggetto::NoteChange() {
  if (owner_) owner_->NoteSlotChange(this);
}

int32_t TKDXoggetto::Register(int32_t index) {
  // A second call places nothing and returns the index already held. The index kept is the one
  // PlaceObject returns, which callers should use instead of the one they asked for.
  if (!registered_ && owner_) {
    index_ = owner_->PlaceObject(kind_, index, this);
    registered_ = true;
  }
  return index_;
}

// Deletion is a status value that depends on the kind: 1 means deleted for a mappaFrame but is the
// starting status of a speclink. A status must therefore not be compared without looking at the
// kind.
bool TKDXoggetto::IsDeleted() const {
  const uint8_t s = Status();
  switch (kind_) {
    case testoHtml:
    case immagine: return s == 3;
    case internetLink:
    case genLink: return s == 5;
    case keyword: return record_.U8(0) == 1 && record_.U8(1) == '-';  // the name "-"
    case programma:
    case mappaFrame: return s == 1;
    case tabellaHtml:
    case speclink:
    case shortObj:
    case custom:
    case dbloc: return s == 0;
    default: return kind_ >= immagineNew && kind_ <= multiMedia && s == 0;
  }
}

int32_t TKDXoggetto::DocumentCounter() const { return owner_ ? owner_->SaveCounter() : 0; }

// Kinds without a version field of their own answer with the document's save counter, and
// SetVersion ignores them. The offsets in the two methods have to stay the same.
int32_t TKDXoggetto::GetVersion() const {
  switch (kind_) {
    case testoHtml: return record_.I32(196);
    case zipLink:
    case genLink: return record_.I32(89);
    case immagine:
    case mappaClic: return record_.I32(77);
    default: return DocumentCounter();
  }
}

void TKDXoggetto::SetVersion(int32_t v) {
  switch (kind_) {
    case testoHtml: record_.SetI32(196, v); break;
    case zipLink:
    case genLink: record_.SetI32(89, v); break;
    case immagine:
    case mappaClic: record_.SetI32(77, v); break;
    default: break;
  }
}

void TKDXoggetto::ReleaseSpecialLink(ObjectNumber n) {
  if (!owner_ || n < 0 || KindOfNumber(n) != speclink) return;
  TKDXoggetto* link = owner_->ObjectByNumber(n);
  // A special link holds no links itself, so the reset started here goes one level deep and cannot
  // run in a circle.
  if (link && link != this) link->ResetToDefaults();
}

// These are raw numbers out of the record: they may be negative, repeated or of another kind.
// ReleaseSpecialLink and ObjectsResetWith filter them.
std::vector<ObjectNumber> TKDXoggetto::HeldSpecialLinks() const {
  std::vector<ObjectNumber> held;
  switch (kind_) {
    case shortObj:
      if (Status() == 13) held.push_back(record_.I32(5));
      break;
    case dbloc:
      for (int off : {51, 55, 59, 63}) held.push_back(record_.I32(off));
      break;
    case immagineNew:
      // Thirty entries of 16 bytes start at 73, each beginning with a link number; the last number
      // is at 537.
      for (int i = 0; i < 30; ++i) held.push_back(record_.I32(73 + 16 * i));
      break;
    case bottoneCGI: held.push_back(record_.I32(181)); break;
    default: break;
  }
  return held;
}

// Lists what ResetToDefaults would reset along with this object, each link once, without changing
// anything. Its conditions have to match those of ReleaseSpecialLink.
std::vector<TKDXoggetto*> TKDXoggetto::ObjectsResetWith() const {
  std::vector<TKDXoggetto*> out;
  if (!owner_) return out;
  for (ObjectNumber n : HeldSpecialLinks()) {
    if (n < 0 || KindOfNumber(n) != speclink) continue;
    TKDXoggetto* link = owner_->ObjectByNumber(n);
    if (link && link != this && std::find(out.begin(), out.end(), link) == out.end()) out.push_back(link);
  }
  return out;
}

void TKDXoggetto::ResetToDefaults() {
  if (registered_) NoteChange();
  if (kind_ == immagine && owner_) owner_->DropCachedImage(this);
  // The link numbers stand in the record, so the links are released before the record is reset;
  // afterwards they could not be found.
  for (ObjectNumber n : HeldSpecialLinks()) ReleaseSpecialLink(n);
  ResetRecordOfKind();
  textDecrypted_ = false;
  if (extras_) extras_->path.clear();
  stream1_.reset();
  stream2_.reset();
  inFile_ = false;
  values_.reset();
}

void TKDXoggetto::InitContent() {
  switch (kind_) {
    case testoHtml:
    case immagine: SetStatus(0); break;
    case internetLink:
    case genLink: SetStatus(4); break;
    case mappaFrame:
    case tabellaHtml: SetStatus(2); break;
    case dbloc: SetStatus(7); break;
    case speclink:
    case shortObj:
    case custom: SetStatus(1); break;
    default:
      if (kind_ >= immagineNew && kind_ <= multiMedia) SetStatus(1);
      break;
  }
  // A new page is one paragraph header in style 0 with a closing zero byte, 8 bytes in all. The
  // length 7 is given so that the zero can be appended to a string and be counted.
  if (kind_ == testoHtml) SetFirstStreamText(std::string("<Z S0 >", 7) + '\0');
  SetVersion(DocumentCounter());
}

// ---- streams

void TKDXoggetto::SetFirstStream(std::unique_ptr<TMemoryStream> s) {
  stream1_ = std::move(s);
  // Content in memory takes the place of the file range, and values parsed from the former content
  // no longer hold.
  inFile_ = false;
  values_.reset();
}

void TKDXoggetto::SetFirstStreamText(const std::string& bytes) {
  SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

void TKDXoggetto::SetSecondStream(std::unique_ptr<TMemoryStream> s) { stream2_ = std::move(s); }

bool TKDXoggetto::FirstRangeReadable() const {
  // A range is good only for the file it was noted from: once the document's file generation
  // differs, the content counts as unreadable instead of yielding bytes of another file.
  if (!owner_ || !owner_->DocumentFile() || owner_->FileGeneration() != fileGeneration_) return false;
  // The length is compared with what is left behind the position, so no sum can overflow: in a
  // file of 1000 bytes, position 900 allows a length of 100 but not 101.
  return filePos_ >= 0 && fileLen_ >= 0 && fileLen_ <= owner_->DocumentFileSize() - filePos_;
}

int64_t TKDXoggetto::FirstStreamLength() const {
  if (stream1_) return stream1_->Size();
  // -1 tells content that cannot be read from content that is absent or empty, which gives 0.
  if (inFile_) return FirstRangeReadable() ? fileLen_ : -1;
  if ((kind_ == genLink || kind_ == immagine || kind_ == immagineNew) && RegularFileExists(Path())) {
    struct stat st;
    return ::stat(Path().c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }
  return 0;
}

// An object without content succeeds and writes nothing. After false, part of the content may
// already be in out.
bool TKDXoggetto::CopyFirstStreamTo(TStream& out) const {
  if (stream1_) {
    out.WriteBuffer(std::as_const(*stream1_).Memory(), stream1_->Length());
    return true;
  }
  if (inFile_) {
    if (!FirstRangeReadable()) return false;
    if (fileLen_ == 0) return true;
    TStreamWindow window(*owner_->DocumentFile(), filePos_, fileLen_);
    return CopyReadable(window, fileLen_, out);
  }
  if ((kind_ == genLink || kind_ == immagine || kind_ == immagineNew) && RegularFileExists(Path()))
    return CopyNamedFile(Path(), out);
  return true;
}

// ---- document file

void TKDXoggetto::ReadRecord(const uint8_t* bytes, int storedSize, bool inBlock) {
  if (registered_) NoteChange();
  // A negative size counts as 0 and a size above kRecordBytes is cut, so the copy stays inside the
  // record. UpgradeRecord still receives the size as stored.
  const int n = std::clamp(storedSize, 0, kRecordBytes);
  if (inBlock && n > 0) record_.View(bytes, n);
  else record_.Assign(bytes, n, 0xFF);  // what was not stored is 0xFF
  // The bytes just read are this record's alone until the load hands the object out: bringing them up
  // to date changes them where they lie.
  record_.ChangeViewedInPlace(true);
  UpgradeRecord(storedSize);
  KeepBareFileName();
  record_.ChangeViewedInPlace(false);
}

void TKDXoggetto::AttachStreams(TStream& file, int64_t variableStart, int64_t fileSize, uint64_t fileGeneration,
                                int64_t* memoryBudget, TContentReads* reads) {
  if (HasFirstStream()) {
    ShowError("Error: the object is not free!");
    return;
  }
  const StreamFields f = StreamFieldsOfKind(kind_);
  // Kinds without contents (keywords, web links, styles, ...) have nothing to attach.
  if ((f.pos1 < 0 && f.pos2 < 0) || IsDeleted()) return;

  // A memory copy of [variableStart + pos, + len) into target when the whole range lies inside the file.
  auto readRange = [&](std::unique_ptr<TMemoryStream>& target, int64_t pos, int64_t len) {
    target.reset();
    // An empty range or one reaching past the end of the file leaves the content null without an
    // error, so damage to one object does not stop the load.
    if (pos < 0 || len <= 0) return;
    const int64_t start = variableStart + pos;
    if (start >= fileSize || len > fileSize - start) return;
    if (memoryBudget) {
      // Going over the budget does stop the load: this throw lies outside the try below. Deferred
      // reads are charged here as well, before any memory is taken for them.
      if (len > *memoryBudget) throw EStreamError("Stream read error");
      *memoryBudget -= len;
    }
    if (reads) {
      // What is handed over is the address of the stream member, so the object has to stay where
      // it is until the reads have been carried out.
      reads->Add(&target, start, len);
      return;
    }
    target = [&]() -> std::unique_ptr<TMemoryStream> {
    try {
      auto stream = std::make_unique<TMemoryStream>();
      std::vector<uint8_t>& bytes = stream->Bytes();
      // Peek serves the range in one piece, so it is used only when the whole length fits the
      // read-ahead buffer.
      if (auto* ahead = dynamic_cast<TReadAhead*>(&file); ahead && static_cast<uint64_t>(len) <= ahead->BufferSize()) {
        // Copied straight out of the read-ahead buffer: the bytes are not zeroed first.
        const uint8_t* from = ahead->Peek(start, static_cast<size_t>(len));
        bytes.assign(from, from + len);
      } else {
        bytes.resize(static_cast<size_t>(len));
        file.Seek(start, SeekOrigin::Begin);
        file.ReadBuffer(bytes.data(), bytes.size());
      }
      return stream;
    } catch (const EStreamError&) {
      return nullptr;
    }
    }();
  };

  if (f.pos1 >= 0) {
    const auto [pos, len] = RangeInRecord(record_, kind_, f, 1);
    if (ContentStaysInFile(kind_)) {
      // Only the place is noted, unchecked and without a charge to the budget; FirstRangeReadable
      // checks it whenever the content is wanted.
      inFile_ = true;
      filePos_ = variableStart + pos;
      fileLen_ = len;
      fileGeneration_ = fileGeneration;
    } else {
      readRange(stream1_, pos, len);
    }
  }
  if (f.pos2 >= 0) {
    const auto [pos, len] = RangeInRecord(record_, kind_, f, 2);
    readRange(stream2_, pos, len);
  }
}

std::pair<int64_t, int64_t> TKDXoggetto::StoredRange(int stream) const {
  return RangeInRecord(record_, kind_, StreamFieldsOfKind(kind_), stream);
}

void TKDXoggetto::GoOnFromSavedRecord(const uint8_t* bytes, int storedSize, TStream& file, int64_t variableStart,
                                      int64_t fileSize, uint64_t fileGeneration) {
  // The object becomes what reading its record and contents from the new file would make of it.
  const int n = std::clamp(storedSize, 0, kRecordBytes);
  record_.Assign(bytes, n, 0xFF);
  UpgradeRecord(storedSize);
  KeepBareFileName();
  PrintIndex = -1;
  LocalReference = -1;
  Inactive = false;
  textDecrypted_ = false;
  values_.reset();
  extras_.reset();
  inFile_ = false;
  filePos_ = fileLen_ = 0;
  fileGeneration_ = 0;
  // The old contents are set aside first: whatever is not taken back below, as with a deleted
  // object, is freed on return.
  std::unique_ptr<TMemoryStream> written1 = std::move(stream1_), written2 = std::move(stream2_);
  if (IsDeleted()) return;
  const StreamFields f = StreamFieldsOfKind(kind_);
  // A content kept in memory is what the save wrote at its range; any other is read from the file.
  auto take = [&](std::unique_ptr<TMemoryStream>& target, std::unique_ptr<TMemoryStream>& written, int which) {
    const auto [pos, len] = StoredRange(which);
    if (pos < 0 || len <= 0) return;
    const int64_t start = variableStart + pos;
    if (start >= fileSize || len > fileSize - start) return;
    // The length decides whether the memory copy is what was saved. Content that was refused as
    // too large has length 0 in the record and has already returned above.
    if (written && written->Size() == len) {
      target = std::move(written);
      return;
    }
    try {
      auto stream = std::make_unique<TMemoryStream>();
      stream->Bytes().resize(static_cast<size_t>(len));
      file.Seek(start, SeekOrigin::Begin);
      file.ReadBuffer(stream->Bytes().data(), static_cast<size_t>(len));
      target = std::move(stream);
    } catch (const EStreamError&) {
    }
  };
  if (f.pos1 >= 0) {
    // Such a kind gives up its memory copy here and points into the new file from now on.
    if (ContentStaysInFile(kind_)) {
      const auto [pos, len] = StoredRange(1);
      inFile_ = true;
      filePos_ = variableStart + pos;
      fileLen_ = len;
      fileGeneration_ = fileGeneration;
    } else {
      take(stream1_, written1, 1);
    }
  }
  if (f.pos2 >= 0) take(stream2_, written2, 2);
}

void TKDXoggetto::WriteObject(TStream& records, TStream& variable, std::vector<std::string>* errors) {
  // The new positions go into a copy. record_ keeps the ranges of the file it was read from until
  // GoOnFromSavedRecord is given the written bytes.
  TKDXrecord out = record_;
  if (!IsDeleted()) {
    const StreamFields f = StreamFieldsOfKind(kind_);
    auto here = [&variable]() { return variable.Position(); };
    // Positions and lengths are 32-bit in the file, and a table's cell values length only 16-bit: content
    // that does not fit fails the save instead of being stored with a wrapped position or length.
    auto fits = [&](int64_t start, int64_t maxLength) {
      // A table content of 40000 bytes exceeds the 16-bit limit of 32767: the position goes back
      // to the start, so the next content overwrites it, and the record gets length 0.
      const int64_t end = variable.Position();
      if (end - start <= maxLength && end <= INT32_MAX) return true;
      if (errors) errors->push_back("Content too large: " + GetName());  // the document names it and its page
      variable.Seek(start, SeekOrigin::Begin);
      return false;
    };
    const int64_t maxLen1 = f.len1IsInt16 ? INT16_MAX : INT32_MAX;
    auto writeFirst = [&]() {
      const int64_t pos = here();
      int64_t len = 0;
      if (CopyFirstStreamTo(variable)) {
        if (fits(pos, maxLen1)) len = variable.Position() - pos;
      } else {
        if (errors) {
          const std::string name = owner_ ? owner_->KDXFileName() : std::string();
          errors->push_back("Error in file opening: " + name);
        }
        // Bytes copied before the read failed are given up by going back, and the length stays 0.
        variable.Seek(pos, SeekOrigin::Begin);
      }
      if (f.pos1 >= 0) {
        out.SetI32(f.pos1, static_cast<int32_t>(pos));
        if (f.len1IsInt16) out.SetI16(f.len1, static_cast<int16_t>(len));
        else out.SetI32(f.len1, static_cast<int32_t>(len));
      }
    };
    auto writeSecond = [&]() {
      const int64_t pos = here();
      int64_t len = 0;
      if (stream2_) {
        variable.WriteBuffer(std::as_const(*stream2_).Memory(), stream2_->Length());
        if (fits(pos, INT32_MAX)) len = static_cast<int64_t>(stream2_->Length());
      }
      out.SetI32(f.pos2, static_cast<int32_t>(pos));
      out.SetI32(f.len2, static_cast<int32_t>(len));
    };
    switch (kind_) {
      case testoHtml:
        // Old text is converted before it is enciphered, since the cipher works on the stream as
        // it stands.
        if (record_.U8(195) == 1) ConvertOldText();
        // A protected page is never stored in clear, not even in the temporary file: when it cannot be
        // enciphered its text is not written and the save fails.
        if (!EncodeProtectedText()) {
          if (!errors) throw EStreamError("Protected page not encrypted");
          errors->push_back("The protected page \"" + GetName() + "\" cannot be encrypted.");
          out = record_;
          break;
        }
        // The copy is taken again because the conversion and the enciphering may have changed
        // record_, byte 194 among others. It must come before the two writes, which put their
        // positions into out.
        out = record_;
        writeFirst();
        writeSecond();
        break;
      case mappaFrame: {
        // A frame set stores two contents: HTML generated afresh at each save, with its position
        // at 101 and its length at 97, and then its own first stream.
        const int64_t pos = here();
        WriteFrameSetHtml(*this, variable);
        const int64_t len = fits(pos, INT32_MAX) ? variable.Position() - pos : 0;
        out.SetI32(101, static_cast<int32_t>(pos));
        out.SetI32(97, static_cast<int32_t>(len));
        writeFirst();
        break;
      }
      case zipLink:
      case genLink:
      case immagine:
      case mappaClic: writeFirst(); break;
      case tabellaHtml:
        writeFirst();
        writeSecond();
        break;
      case immagineNew:
      case bottoneCGI:
      case inizioForm: writeSecond(); break;
      case speclink:
      case shortObj:
      case custom:
      case dbloc:
      case inputStat:
      case inputDin:
      case multiMedia:
        writeFirst();
        writeSecond();
        break;
      default: break;
    }
  }
  uint8_t bytes[kRecordBytes];
  // A deleted object writes its record too, only without contents, so the records after it keep
  // their places.
  const int size = RecordSizeOfKind(kind_);
  out.CopyTo(bytes, size);
  records.WriteBuffer(bytes, static_cast<size_t>(size));
}

// ---- serialised object record

void TKDXoggetto::SaveToStream(TStream& s) const {
  s.WriteI32(index_);
  s.WriteU8(kind_);
  uint8_t bytes[kRecordBytes];
  record_.CopyTo(bytes, kRecordBytes);
  s.WriteBuffer(bytes, kRecordBytes);
  s.WriteI32(static_cast<int32_t>(Path().size()));
  s.WriteBytes(Path());
  TMemoryStream first;
  // The length precedes the bytes, so the content is gathered in memory first. Unreadable content
  // is stored as empty, without the part already copied.
  if (!CopyFirstStreamTo(first)) first.Clear();
  s.WriteI32(static_cast<int32_t>(first.Size()));
  s.WriteI32(0);
  s.WriteBuffer(first.Memory(), first.Bytes().size());
  const int32_t k = stream2_ ? static_cast<int32_t>(stream2_->Size()) : 0;
  s.WriteI32(k);
  if (k > 0) s.WriteBuffer(std::as_const(*stream2_).Memory(), static_cast<size_t>(k));
}

void TKDXoggetto::LoadFromStream(TStream& s) {
  if (registered_) NoteChange();
  // Everything up to the path is read into locals, so a stream that breaks off there leaves the
  // object's fields as they were.
  const int32_t index = s.ReadI32();
  const uint8_t kind = s.ReadU8();
  if (kind >= kKindListCount) throw EStreamError("Stream read error");
  uint8_t bytes[kRecordBytes];
  s.ReadBuffer(bytes, kRecordBytes);
  TKDXrecord record;
  record.Assign(bytes, kRecordBytes, 0xFF);
  const int32_t n = s.ReadI32();
  if (n < 0 || n > s.Remaining()) throw EStreamError("Stream read error");
  std::string path = s.ReadBytes(static_cast<size_t>(n));

  // A registered object keeps its own index, because the owner knows it by that slot.
  if (!registered_) index_ = index;
  else if (kind != kind_) ShowError("In un TKDXoggetto registrato si pu\xf2 caricare solo un TKDXoggetto dello stesso tipo!");
  kind_ = static_cast<TOggettiHel>(kind);
  record_ = std::move(record);
  SetPath(path);
  KeepBareFileName();
  values_.reset();
  try {
    auto readPart = [&s]() -> std::unique_ptr<TMemoryStream> {
      const int32_t len = s.ReadI32();
      if (len < 0 || len > s.Remaining()) throw EStreamError("Stream read error");
      if (len == 0) return nullptr;
      std::vector<uint8_t> bytes(static_cast<size_t>(len));
      s.ReadBuffer(bytes.data(), bytes.size());
      return std::make_unique<TMemoryStream>(std::move(bytes));
    };
    const int32_t m = s.ReadI32();
    s.ReadI32();  // reserved
    if (m < 0 || m > s.Remaining()) throw EStreamError("Stream read error");
    if (m > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(m));
      s.ReadBuffer(bytes.data(), bytes.size());
      SetFirstStream(std::make_unique<TMemoryStream>(std::move(bytes)));
    }
    if (auto second = readPart()) stream2_ = std::move(second);
  } catch (const EStreamError&) {
    // Once the record has been replaced there is no way back: both contents are dropped so that
    // half-read ones do not stay, and the caller gets the exception.
    stream1_.reset();
    stream2_.reset();
    inFile_ = false;
    throw;
  }
}

// ---- copies and comparisons

void TKDXoggetto::Assign(const TKDXoggetto& source) {
  if (registered_) NoteChange();
  if (&source == this) return;
  // Old text is converted in the source itself, before anything is copied, so that record and
  // stream are taken over in the same form.
  if (source.kind_ == testoHtml && source.record_.U8(195) == 1 && source.registered_ && source.HasFirstStream())
    const_cast<TKDXoggetto&>(source).ConvertOldText();
  // A page whose protected text cannot be read is copied with a placeholder text; it keeps its own.
  const bool unreadable = source.kind_ == testoHtml && !DecodifIfNeeded(const_cast<TKDXoggetto&>(source));
  const bool toPlaced = source.kind_ == immagine;
  // Copying a picture gives an immagineNew that refers to the picture by its index, written at
  // byte 0 below. The picture's first content, path and own picture are therefore not taken over.
  kind_ = toPlaced ? immagineNew : source.kind_;
  values_.reset();
  if (!toPlaced) {
    stream1_ = CopyOf(source.stream1_.get());
    inFile_ = source.inFile_;
    filePos_ = source.filePos_;
    fileLen_ = source.fileLen_;
    fileGeneration_ = source.fileGeneration_;
    SetPath(source.Path());
  }
  stream2_ = CopyOf(source.stream2_.get());
  SetOwnPicture(toPlaced ? nullptr : source.OwnPicture());
  // registered_ is not copied: a new object carries the source's index without holding a slot
  // until it calls Register.
  index_ = source.index_;
  record_ = source.record_;
  textDecrypted_ = source.textDecrypted_;
  owner_ = source.owner_;
  if (source.kind_ == mappaClic) ShowError("mappaclic presente ancora! bug!");
  if (toPlaced) {
    // The values come from the source's record because the two layouts overlap: the block written
    // at 73 runs to 552 and covers the picture's fields at 85 to 89.
    const TKDXrecord& p = source.record_;
    record_.SetI32(0, source.index_);
    SetStatus(1);
    record_.SetU8(13, p.U8(89));
    record_.SetU8(14, 0);
    record_.SetU8(23, 0);
    record_.SetI16(15, p.I16(85));
    record_.SetI16(17, p.I16(87));
    record_.SetI16(19, p.I16(85));
    record_.SetI16(21, p.I16(87));
    record_.SetI32(24, 0xFF0000);
    record_.SetStr(28, 32, p.Str(5, 71));
    record_.SetI32(5, -1);
    record_.SetI32(9, -1);
    // The 480 bytes are the thirty 16-byte entries HeldSpecialLinks walks through. Filled with
    // 0xFF, each link number reads as -1, which means no link.
    if (p.I32(662) != -1 || p.U8(666) != 0) std::copy_n(p.Data() + 182, 480, record_.Data() + 73);
    else std::fill_n(record_.Data() + 73, 480, 0xFF);
    record_.SetI32(69, -1);
  }
  // The placeholder comes last, since the stream copied above would otherwise replace it.
  if (unreadable) SetFirstStreamText(std::string(kWrongPasswordText) + '\0');
}

bool TKDXoggetto::SameStyle(const TKDXoggetto& other) const {
  // Attribute bytes run from 72 to the end of the 103 stored bytes; bytes past them are not the style's.
  if (kind_ != stileParagrafo || other.kind_ != stileParagrafo || IsDeleted() || other.IsDeleted()) return false;
  return std::equal(record_.Data() + 72, record_.Data() + RecordSizeOfKind(stileParagrafo), other.record_.Data() + 72);
}

bool TKDXoggetto::SameContent(const TKDXoggetto& other) const {
  if (IsDeleted() || other.IsDeleted() || other.kind_ != kind_) return false;
  switch (kind_) {
    case internetLink:
    case keyword: return GetName() == other.GetName();
    case immagine: {
      // Comparing the sizes first spares copying both contents into memory when they differ.
      if (ContentSize() != other.ContentSize()) return false;
      TMemoryStream a, b;
      if (!CopyFirstStreamTo(a) || !other.CopyFirstStreamTo(b)) return false;
      return a.Bytes() == b.Bytes();
    }
    case stileParagrafo:
      // The text at 39 has to match too, unless this style is registered at index 0 or 1; for
      // those the attributes alone decide.
      if (!(registered_ && index_ <= 1) && record_.Str(39, 32) != other.record_.Str(39, 32)) return false;
      return SameStyle(other);
    default: return false;
  }
}

int32_t TKDXoggetto::ContentSize() const {
  switch (kind_) {
    // A page read from the file keeps its text there until it is needed: the length it has there.
    case testoHtml:
      if (stream1_) return static_cast<int32_t>(stream1_->Size());
      return inFile_ && fileLen_ > 0 && fileLen_ <= INT32_MAX ? static_cast<int32_t>(fileLen_) : 0;
    case zipLink:
    case genLink: return record_.I32(85);
    case immagine:
    case mappaClic: {
      if (stream1_) return static_cast<int32_t>(stream1_->Size());
      // A picture extracted to the work folder keeps its content in that file.
      const int64_t n = inFile_ ? 0 : FirstStreamLength();
      // When no content can be measured, the length recorded at 174 answers instead.
      return n > 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : record_.I32(174);
    }
    // Recorded lengths come from the file: their sum wraps as 32-bit values do instead of overflowing.
    case custom: return static_cast<int32_t>(static_cast<uint32_t>(record_.I32(13)) + static_cast<uint32_t>(record_.I32(76)));
    case dbloc: return static_cast<int32_t>(static_cast<uint32_t>(record_.I32(13)) + static_cast<uint32_t>(record_.I32(42)));
    default: return 0;
  }
}

// ---- name/value block

void TKDXoggetto::LoadValues() {
  if (values_) return;
  // The list is created even when there is no stream, so callers may use it at once and the text
  // is parsed only once.
  values_ = std::make_unique<std::vector<std::string>>();
  if (!stream1_) return;
  const std::string text = stream1_->AsString();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    values_->push_back(text.substr(start, end - start));
    // CR LF counts as one line end, as do a lone CR and a lone LF. "a", CR LF, "1", CR LF gives
    // the two lines "a" and "1", with no empty third.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

void TKDXoggetto::StoreValues() {
  std::string text;
  for (const std::string& line : *values_) text += line + "\r\n";
  // SetFirstStream drops values_, so the list is moved out of the way and put back afterwards.
  auto list = std::move(values_);
  SetFirstStreamText(text);
  values_ = std::move(list);
}

std::string TKDXoggetto::GetValue(const std::string& name) {
  if (kind_ != dbloc) return std::string();
  LoadValues();
  const std::string key = LowerCase1252(name);
  // Names stand at even places with their values right behind; a last name without a value is
  // passed over. Only the name asked for is lowered, so a stored name has to be in lower case to
  // be found.
  for (size_t i = 0; i + 1 < values_->size(); i += 2) {
    if ((*values_)[i] == key) {
      std::string v = (*values_)[i + 1];
      for (char& c : v) c = c == '\x02' ? '\r' : (c == '\x03' ? '\n' : c);
      return v;
    }
  }
  return std::string();
}

bool TKDXoggetto::SetValue(const std::string& name, const std::string& value) {
  if (kind_ != dbloc) return false;
  LoadValues();
  const std::string key = LowerCase1252(name);
  std::string stored = value;
  // Line breaks separate the entries, so those inside a value are stored as bytes 2 and 3 and
  // turned back by GetValue.
  for (char& c : stored) c = c == '\r' ? '\x02' : (c == '\n' ? '\x03' : c);
  size_t at = values_->size();
  for (size_t i = 0; i + 1 < values_->size(); i += 2)
    if ((*values_)[i] == key) { at = i; break; }
  if (!value.empty()) {
    if (at < values_->size()) (*values_)[at + 1] = stored;
    else { values_->push_back(key); values_->push_back(stored); }
  } else if (at < values_->size()) {
    // An empty value removes the name together with its value, which keeps the following pairs
    // aligned.
    values_->erase(values_->begin() + static_cast<long>(at), values_->begin() + static_cast<long>(at) + 2);
  }
  StoreValues();
  return true;
}

// ---- least forms of services built elsewhere

bool TKDXoggetto::EncodeProtectedText() {
  // 129..254 is a plain text in memory with password 1..126. Decoding a page of password 127 leaves 255,
  // the same byte a page without password has: that page is protected again only when its own text was
  // decrypted, so new pages are never enciphered with password 127.
  const uint8_t n = record_.U8(194);
  if (kind_ != testoHtml || n < 129 || !owner_ || !stream1_) return true;
  if (n == 255 && !textDecrypted_) return true;
  // Byte 194 holds the password number plus 128 while the text is plain in memory: 131 stands for
  // password 3.
  std::string password = ReadPagePassword(n - 128, *owner_);
  bool ok = true;
  if (!password.empty()) {
    ok = CurrentProtectedStreamEncoder()(*stream1_, password);
    if (ok) {
      // The byte goes from 131 to 3 only after the enciphering succeeded. On failure it stays, and
      // WriteObject withholds the text.
      record_.SetU8(194, n & 0x7F);
      textDecrypted_ = false;
    }
  }
  // The password is wiped explicitly, because freeing a string does not clear its memory.
  SecureZero(password.data(), password.size());
  return ok;
}

}  // namespace vellum
