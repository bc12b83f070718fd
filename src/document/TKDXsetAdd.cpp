// Turning outside files, pictures, URLs and other documents' objects into objects of this document.
#include <QImage>
#include <QImageReader>
#include <QString>
#include <filesystem>
#include <memory>

#include "common/ByteFields.h"
#include "common/system/FileTree.h"
#include "common/NameText.h"
#include "common/Messages.h"
#include "document/pictures/MetafileSize.h"
#include "document/NewObject.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "document/TKDXset.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// Builds objects of this document from outside sources: files copied to the work folder, pictures
// kept as bytes inside the object, URLs, and custom or image objects of another document. A new
// object gets its owner and kind first, then its record and streams; pictures and imported objects
// are also matched against what the document already holds, so that the same content is reused.
// AddFileObject, ImportCustomObject and AddImageFile register what they make. The picture and link
// makers can return an unregistered object, which the caller must register or free.
TKDXoggetto* NewOwned(TKDXset& doc, int kind) { return NewDocumentObject(&doc, kind); }

// Both paths are made canonical first, so "..", symbolic links and relative forms cannot fake a
// match. The added slash makes the prefix end at a folder boundary: for folder /w/doc1,
// /w/doc1/a.gif matches but /w/doc10/a.gif does not. The folder itself is not inside, and an empty
// path or a failed lookup counts as outside.
bool InsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const std::string ps = p.string(), fsn = f.string() + "/";
  return ps.rfind(fsn, 0) == 0;
}

// Turns any exception from opening, writing or committing into false. Empty input skips the write
// but still commits, so it also counts as success.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    TSafeFile file(path);
    if (!bytes.empty()) file.Stream().WriteBuffer(bytes.data(), bytes.size());
    file.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string ToLowerExt(const std::string& path) { return LowerCase1252(FileExtensionOf(FileNameOfPath(path))); }

}  // namespace

// Embeds a file by copying it to a unique name in the work folder and pointing the object at the
// copy. With a null object it makes one and frees it again if the copy fails; an object passed in
// stays the caller's. A registered object keeps its place, owner and kind.
TKDXoggetto* TKDXset::AddFileObject(const std::string& fileName, TKDXoggetto* object) {
  const bool made = object == nullptr;
  if (made) object = NewOwned(*this, genLink);
  if (!object->Registered()) {
    object->SetOwner(this);
    object->SetKind(genLink);
  }
  // Read before the reset, since the old working copy can only be found through this path later.
  const std::string previous = object->Path();
  object->ResetToDefaults();
  object->InitContent();
  const std::string name = UniqueEmbeddedFileName(fileName);
  const std::string work = UniqueWorkFileName(name);
  if (!CopyFileTo(fileName, work)) {
    if (made) delete object;
    return nullptr;
  }
  // Only a working copy of this document's work folder is ever deleted: the path an object holds may
  // come from elsewhere.
  if (!previous.empty() && previous != work && previous != fileName && InsideFolder(previous, GetWorkFolder())) {
    // Removed only now that the new copy exists. A failed removal is ignored, as a leftover file
    // does not make the add fail.
    std::error_code ec;
    fs::remove(previous, ec);
  }
  object->SetPath(work);
  object->Record().SetStr(5, 79, name);
  object->SetStatus(4);
  if (!object->Registered()) object->Register(ObjectCount(object->Kind()));
  return object;
}

// Copies a custom object and the files it refers to by number. The result is 0 for a new object
// without content, 1 when the name was found and nothing was copied, 2 when content was copied,
// and 3 when at least one referenced file was already here and was reused. With force an existing
// object of that name is overwritten; without it that object is returned as it is.
int TKDXset::ImportCustomObject(const TKDXoggetto& source, TKDXoggetto*& out, bool force) {
  out = nullptr;
  int result = 0;
  const std::string wanted = source.GetName();
  for (int i = 0, n = ObjectCount(custom); i < n && !out; ++i) {
    TKDXoggetto* o = GetObject(custom, i);
    if (o && !o->IsDeleted() && SameText1252(o->GetName(), wanted)) out = o;
  }
  if (out) {
    result = 1;
    if (!force) return result;
  } else {
    out = NewOwned(*this, custom);
    out->Register(ObjectCount(custom));
  }
  const TMemoryStream* s = source.FirstMemoryStream();
  if (!s) return result;
  const auto& b = s->Bytes();
  std::vector<ObjectNumber> numbers;
  size_t rest = 0;
  bool reused = false;
  // The first stream starts with an int32 byte length, then that many bytes of object numbers,
  // then data that is copied unchanged.
  if (b.size() > 3) {
    const int64_t l = bytefield::GetI32(b.data());
    // The count is checked against the stream: numbers it does not hold are not read.
    const int64_t count = l > 3 ? std::min<int64_t>(l / 4, (static_cast<int64_t>(b.size()) - 4) / 4) : 0;
    // With a length of 8 in a 20 byte stream, count is min(2, 4) = 2 and rest is 12, so the last 8
    // bytes are carried over as they are.
    rest = 4 + static_cast<size_t>(count) * 4;
    const TKDXset* from = source.Owner();
    for (int64_t i = 0; i < count; ++i) {
      const ObjectNumber n = bytefield::GetI32(b.data() + 4 + i * 4);
      const TKDXoggetto* f = n != 0 && from ? from->ObjectByNumber(n) : nullptr;
      if (!f || f->IsDeleted()) {
        // A zero holds the place of a file that cannot be brought over, so the later numbers keep
        // their positions in the list.
        numbers.push_back(0);
        continue;
      }
      // Object numbers are valid only within their own document, so each one is replaced by the
      // number of the matching or newly copied object here.
      if (TKDXoggetto* same = FindSameNamedObject(*f)) {
        numbers.push_back(same->Number());
        reused = true;
        continue;
      }
      TMemoryStream content;
      const std::string work = UniqueWorkFileName(f->Path().empty() ? f->GetFileName() : f->Path());
      if (!f->CopyFirstStreamTo(content) || !WriteBytes(work, content.Bytes())) {
        numbers.push_back(0);
        continue;
      }
      TKDXoggetto* copy = NewOwned(*this, genLink);
      copy->SetPath(work);
      copy->Record().SetStr(5, 79, FileNameOfPath(work));
      copy->SetStatus(4);
      copy->Register(ObjectCount(genLink));
      numbers.push_back(copy->Number());
    }
    result = reused ? 3 : 2;
  } else {
    // Too short to hold the length field: nothing is carried over and the new stream gets just a
    // zero length.
    rest = b.size();
    result = 2;
  }
  std::vector<uint8_t> first(4);
  // The length is rebuilt from the numbers collected, because the stored one may have claimed more
  // than the stream held.
  bytefield::SetI32(first.data(), static_cast<int32_t>(numbers.size() * 4));
  for (ObjectNumber n : numbers) {
    uint8_t v[4];
    bytefield::SetI32(v, n);
    first.insert(first.end(), v, v + 4);
  }
  if (rest < b.size()) first.insert(first.end(), b.begin() + static_cast<long>(rest), b.end());
  out->SetFirstStream(std::make_unique<TMemoryStream>(std::move(first)));
  out->SetSecondStream(source.SecondStream() ? std::make_unique<TMemoryStream>(source.SecondStream()->Bytes())
                                             : std::make_unique<TMemoryStream>());
  // Only the first 80 bytes of the record come from the source; what lies beyond stays as it was
  // in the target.
  std::copy_n(source.Record().Data(), 80, out->Record().Data());
  return result;
}

// Copies an image by saving it to memory and loading it into a fresh object, so the two share no
// streams. Returns an equal object of this document when there is one, and nullptr for another
// kind or when loading throws.
TKDXoggetto* TKDXset::ImportImageObject(const TKDXoggetto& image) {
  if (image.Kind() != immagine) return nullptr;
  TMemoryStream serial;
  image.SaveToStream(serial);
  // Saving leaves the position at the end, and loading has to start at the first byte.
  serial.Seek(0, SeekOrigin::Begin);
  auto* copy = new TKDXoggetto;
  copy->SetOwner(this);
  copy->SetKind(immagine);
  try {
    copy->LoadFromStream(serial);
  } catch (const std::exception&) {
    delete copy;
    return nullptr;
  }
  copy->SetOwner(this);
  if (TKDXoggetto* equal = FindEqualObject(*copy)) {
    if (!copy->Registered()) delete copy;
    return equal;
  }
  return copy;
}

// Stores the whole file in the object's first stream and describes it in the record;
// "pics/photo.gif" gives the name "photo". File errors are thrown to the caller, and
// NewImageFromFile catches them.
TKDXoggetto* TKDXset::NewImageObject(const std::string& fileName, bool transparent, int width, int height) {
  TKDXoggetto* o = NewOwned(*this, immagine);
  o->SetFileName(fileName);
  const std::string base = FileNameOfPath(fileName);
  const std::string ext = FileExtensionOf(base);
  o->Record().SetStr(5, 71, base.substr(0, base.size() - ext.size()));
  o->SetStatus(LowerCase1252(ext) == ".gif" ? 0 : 1);
  o->Record().SetI32(170, transparent ? -1 : -2);
  std::vector<uint8_t> bytes;
  {
    TFileStream f(fileName, FileMode::OpenRead);
    bytes.resize(static_cast<size_t>(f.Size()));
    if (!bytes.empty()) f.ReadBuffer(bytes.data(), bytes.size());
  }
  o->Record().SetI32(174, static_cast<int32_t>(bytes.size()));
  o->SetFirstStream(std::make_unique<TMemoryStream>(std::move(bytes)));
  o->Record().SetI16(85, static_cast<int16_t>(width));
  o->Record().SetI16(87, static_cast<int16_t>(height));
  // The comparison comes last because it needs the finished record and stream. On a match the new
  // object is freed, so callers may get one that is already registered.
  if (TKDXoggetto* equal = FindEqualObject(*o)) {
    delete o;
    return equal;
  }
  return o;
}

TKDXoggetto* TKDXset::AddImageFile(const std::string& fileName) {
  TKDXoggetto* o = NewImageFromFile(fileName);
  // A duplicate comes back already registered and must not be added a second time.
  if (o && !o->Registered()) o->Register(ObjectCount(immagine));
  return o;
}

// Accepts GIF, PNG, JPEG and metafiles as they are and converts BMP first. Other extensions,
// anything that is not a regular file, and every exception give nullptr.
TKDXoggetto* TKDXset::NewImageFromFile(const std::string& fileName) {
  try {
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) return nullptr;
    const std::string ext = ToLowerExt(fileName);
    std::string source = fileName, converted;
    if (ext == ".bmp") {
      QImage bitmap;
      if (!bitmap.load(QString::fromStdString(fileName), "BMP")) return nullptr;
      std::vector<uint8_t> bytes;
      std::string newExt = ".gif";
      // GIF is tried first; JPEG at quality 90 is the fallback when the GIF encoder refuses the
      // picture.
      if (!EncodeGif(bitmap, bytes)) {
        newExt = ".jpg";
        if (!EncodeJpeg(bitmap, 90, bytes)) return nullptr;
      }
      converted = UniqueWorkFileName(ChangeFileExtension(fileName, newExt));
      if (!WriteBytes(converted, bytes)) return nullptr;
      source = converted;
    } else if (ext != ".gif" && ext != ".png" && ext != ".jpeg" && ext != ".jpg" && ext != ".wmf" && ext != ".emf") {
      return nullptr;
    }
    QImageReader reader(QString::fromStdString(source));
    QSize size = reader.size();
    if (!size.isValid() && (ext == ".wmf" || ext == ".emf")) {
      // Qt reads no metafile: the size comes from the file's header where it states one.
      uint8_t head[88] = {};
      TFileStream f(source, FileMode::OpenRead);
      const size_t got = f.Read(head, sizeof head);
      int w = 0, h = 0;
      if (MetafileSize(head, got, w, h)) size = QSize(w, h);
    }
    bool transparent = false;
    // The extension is taken from source again, because a converted BMP is now a GIF while ext
    // still says ".bmp".
    if (ToLowerExt(source) == ".gif") {
      // Its blocks tell whether the first frame is transparent; its pixels are not decoded here.
      TKDXpicture measured;
      std::vector<uint8_t> bytes;
      if (!ReadRegularFile(source, bytes, 256LL << 20) || !measured.LoadFromBytes(bytes.data(), bytes.size())) return nullptr;
      transparent = measured.GifTransparent();
      size = QSize(measured.Width(), measured.Height());
    }
    // A size that could not be found is stored as 0 by 0; the import does not fail for it.
    TKDXoggetto* o = NewImageObject(source, transparent, size.isValid() ? size.width() : 0,
                                    size.isValid() ? size.height() : 0);
    if (!converted.empty()) {
      // The temporary file can go because NewImageObject has already read its bytes into memory.
      fs::remove(converted, ec);
      // The object keeps the name the user's file had, with the new extension.
    }
    return o;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The status records the scheme, tested case-sensitively at the start of the URL. Any other URL
// keeps the status the new object came with. The object is returned unregistered.
TKDXoggetto* TKDXset::NewLinkObject(const std::string& url) {
  TKDXoggetto* o = NewOwned(*this, internetLink);
  o->Record().SetStr(5, 127, url);
  if (url.rfind("zettar:", 0) == 0) o->SetStatus(6);
  else if (url.rfind("http:", 0) == 0) o->SetStatus(7);
  else if (url.rfind("mailto:", 0) == 0) o->SetStatus(8);
  return o;
}

// Makes a placement for an image, or an empty one of 100 by 100 with index -1 when image is null.
// The image must belong to this document, because the placement refers to it by index. The
// placement itself is returned unregistered.
TKDXoggetto* TKDXset::AddImmagineNew(TKDXoggetto* image) {
  if (image && image->Owner() != this) {
    ShowError("Different KDXset in AddImmagineNew!");
    return nullptr;
  }
  TKDXoggetto* p = NewOwned(*this, immagineNew);
  TKDXrecord& r = p->Record();
  if (image) {
    if (image->Registered()) std::copy_n(image->Record().Data() + 182, 480, r.Data() + 73);
    else image->Register(ObjectCount(image->Kind()));
    r.SetI32(0, image->Index());
    r.SetStr(28, 32, AltFromName ? image->GetName() : std::string());
    r.SetU8(23, 0);
    const int16_t w = image->Record().I16(85), h = image->Record().I16(87);
    // Width and height are each written twice, so both size pairs of a new placement start out
    // equal to the image's own size.
    r.SetI16(15, w);
    r.SetI16(19, w);
    r.SetI16(17, h);
    r.SetI16(21, h);
  } else {
    r.SetI32(0, -1);
    r.SetStr(28, 32, std::string());
    r.SetU8(23, 0);
    for (int off : {15, 17, 19, 21}) r.SetI16(off, 100);
  }
  r.SetU8(13, 4);
  r.SetU8(14, 0);
  return p;
}

}  // namespace vellum
