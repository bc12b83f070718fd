// The document: header, objects by kind, image cache, work folder, links, and its .kdx file.
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/storage/DocumentHeader.h"
#include "document/storage/FreeSlotIndex.h"
#include "document/storage/ObjectPool.h"
#include "document/pictures/TKDXpicture.h"
#include "document/TKDXsetView.h"
#include "document/ModifiedMark.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/UndoChain.h"
#include "document/protection/PagePasswords.h"
#include "document/TKDXoggetto.h"
#include "platform/Streams.h"
#include "text/FontTextMetrics.h"
#include "text/StyleRecord.h"

namespace vellum {

class TKDXundoList;
class DocumentFileLock;

// The document is the style source of its paragraphs and holds the undo history of its views.
class TKDXset : public TPasswordListSource, public StyleSource, public UndoDocument {
 public:
  TKDXset();
  ~TKDXset() override;
  TKDXset(const TKDXset&) = delete;
  TKDXset& operator=(const TKDXset&) = delete;

  // ---- properties
  const std::string& KDXFileName() const { return fileName_; }
  // Fires OnBeforeNew, then loads the file.
  void SetKDXFileName(const std::string& name);
  std::function<void()> OnBeforeNew;
  std::function<void()> OnAfterNew;
  int Version() const { return header_.Version(); }
  // The save counter, read without the rest of the header (a new document's authors stay unlooked-up).
  int32_t SaveCounter() const { return header_.DocVersion(); }
  int MaxCacheImg = 20;
  int UndoDeep() const { return undoDeep_; }
  // Passes the depth on to the undo history (the reading program only stores it).
  void SetUndoDeep(int d);
  std::string ExpPrefix() const { return header_.ExpPrefix(); }
  // Only the last component of the prefix is kept; "." and ".." give the file name's prefix.
  void SetExpPrefix(const std::string& prefix);
  TKDXset* WrapperSet = nullptr;
  ModifiedMark Modified;
  bool MakeBackup = true;
  bool AltFromName = true;
  // The page password list: "tmppass.vkp" in the work folder for a new document (named, and the work
  // folder made, the first time it is asked for: a document that is loaded at once never needs it),
  // else the file's name with ".vkp"; saving under another name copies it there.
  const std::string& PasswordListName() const;
  std::string ListName() const override { return PasswordListName(); }
  std::string DocumentFileName() const override { return fileName_; }
  std::vector<std::string> WriteErrors;

  DocumentHeader& Header() {
    if (authorsPending_) FillAuthors();
    return header_;
  }
  const DocumentHeader& Header() const {
    if (authorsPending_) const_cast<TKDXset*>(this)->FillAuthors();
    return header_;
  }
  int64_t VariableDataStart() const { return variableDataStart_; }

  // ---- lifecycle
  void ClearDocument();
  void NewDocument();
  // The open document closes for good and a new empty one takes its place, no other being read in its
  // stead: the memory that held the closed one goes back to the system but a small reserve (NewDocument
  // alone keeps it for a load that follows).
  void CloseToNewDocument();
  // Reads the file in place of the open document, which stays when the file is refused. Once the load
  // has ended, the memory the replaced document (or a part read and dropped) held goes back to the
  // system but a small reserve; blocks kept from before serve the load itself first.
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName, int16_t version = 2, uint8_t asIs = 0);
  void DetachFromFile() {}
  bool EnterTempFrameSet() { return true; }
  bool LeaveTempFrameSet() { return true; }

  // ---- views showing this document
  void RegisterView(TKDXsetView* v);
  void UnregisterView(TKDXsetView* v);
  const std::vector<TKDXsetView*>& Views() const { return views_; }

  // ---- object slots
  int ObjectCount(int kind) const;
  TKDXoggetto* GetObject(int kind, int64_t index) const;
  TKDXoggetto* ObjectByNumber(ObjectNumber number) const;
  int32_t PlaceObject(int kind, int32_t index, TKDXoggetto* object);
  void ClearSlot(int kind, int32_t index);
  void ForgetObject(TKDXoggetto*) {}
  // Told by a registered object whenever its record may have changed: it may have become a free slot.
  void NoteSlotChange(const TKDXoggetto* object);
  // The pages that are not deleted (a deleted page keeps its place in the list). Kept from one call to
  // the next: only the slots changed since the last call are looked at again.
  int LivePageCount() const;

  // ---- header shortcuts and special objects
  int32_t SummaryPageNumber() const { return header_.SummaryPage(); }
  int32_t CoverPageNumber() const { return header_.CoverPage(); }
  std::string GetEditPassword() const;
  TKDXoggetto* PageTreeObject();
  TKDXoggetto* CustomTreeObject();
  TKDXoggetto* ValuesObject();
  TKDXoggetto* PageFrameMap(int32_t page) const;

  // ---- paragraph styles
  void CreateNoStyleObjects();
  TKDXoggetto* NoStyle() const { return noStyle_; }
  TKDXoggetto* NoStyleInTab() const { return noStyleInTab_; }
  int StyleIndexByName(const std::string& name) const;
  bool NameExistsInKind(const std::string& name, int kind) const;
  bool StyleNameExists(const std::string& name) const { return NameExistsInKind(name, stileParagrafo); }
  std::string UniqueNameInKind(const std::string& name, int kind) const;
  std::string UniqueStyleName(const std::string& name) const { return UniqueNameInKind(name, stileParagrafo); }
  void MakeStyleNamesUnique();
  const std::vector<std::string>& StyleNames();
  TKDXoggetto* StyleByName(const std::string& name) const;
  int ReplaceStyle(int a, int b);
  TKDXoggetto* FindEqualStyle(const TKDXoggetto& style) const;

  // ---- other lookups
  TKDXoggetto* FindEqualObject(const TKDXoggetto& object) const;
  TKDXoggetto* FindSameNamedObject(const TKDXoggetto& object) const;
  TKDXoggetto* PageByImportName(const std::string& text) const;
  void ResolvePlaceholderLinks();
  void CustomObjectsReferring(const TKDXoggetto& object, std::vector<TKDXoggetto*>& list) const;
  // The text metrics of a font on the document's drawing surface (the font the name resolves to here).
  FontTextMetrics GetFontMetrics(const std::string& fontName) const;

  // ---- image cache (pictures of kind-5 objects, oldest first). The cache holds at most MaxCacheImg
  // pictures; pictures are shared, so one that leaves the cache lives on while a view still holds it.
  PictureRef CachedPicture(const TKDXoggetto* object) const;
  void CachePicture(TKDXoggetto* object, PictureRef picture);
  void DropCachedImage(const TKDXoggetto* object);
  void ClearImageCache();
  // Whether the picture was loaded since it last changed: its record holds its size. Leaving the cache
  // for room keeps this; DropCachedImage and ClearImageCache forget it.
  bool PictureMeasured(const TKDXoggetto* object) const { return measured_.count(object) != 0; }
  int CachedPictureCount() const { return static_cast<int>(cache_.size()); }

  // ---- work folder and file names
  std::string GetWorkFolder();
  std::string UniqueWorkFileName(const std::string& fileName);
  std::string UniqueEmbeddedFileName(const std::string& fileName) const;
  // "ed", 6 random hexadecimal digits and the extension (with its dot).
  static std::string MadeUpEmbeddedFileName(const std::string& extension);
  // Made-up file names ("ed..." and "re...") draw their numbers from here when it is set (tests make the
  // names predictable); otherwise from the process's random engine.
  std::function<uint32_t()> NameRandom;

  // ---- adding files, pictures and links (the contents are copied into the work folder)
  // Stores a copy of the file; nullptr (with a new object freed) when the copy fails.
  TKDXoggetto* AddFileObject(const std::string& fileName, TKDXoggetto* object = nullptr);
  // 0 made new without content, 1 existing object taken, 2 content copied with new stored files,
  // 3 content copied and at least one stored file reused.
  int ImportCustomObject(const TKDXoggetto& source, TKDXoggetto*& out, bool force);
  // An equal image of this document, or an unregistered copy for the caller to register; nullptr for
  // anything but a picture.
  TKDXoggetto* ImportImageObject(const TKDXoggetto& image);
  // An equal existing image, or a new unregistered one holding the file's bytes.
  TKDXoggetto* NewImageObject(const std::string& fileName, bool transparent, int width, int height);
  // A registered image made from a GIF, PNG, JPEG, WMF or EMF file (a BMP is converted to GIF, else JPEG);
  // nullptr for a missing file, another type or a failure.
  TKDXoggetto* AddImageFile(const std::string& fileName);
  // The same, unregistered for the caller to register (or an equal image already in the document).
  TKDXoggetto* NewImageFromFile(const std::string& fileName);
  TKDXoggetto* NewLinkObject(const std::string& url);
  TKDXoggetto* AddImmagineNew(TKDXoggetto* image);

  // ---- links into other documents
  bool ParseDocumentLink(const std::string& link, std::string& fileName, bool& sameDocument, int32_t& page);
  std::string ExpandCdDrivePath(const std::string& path, bool mayAsk);

  // ---- the open document file, read by objects whose content stays in it
  TStream* DocumentFile() const { return file_.get(); }
  uint64_t FileGeneration() const { return fileGeneration_; }
  // After a load that failed: true when the file was refused before the open document was let go (it is
  // still open, unchanged); false when the failure came later and left an empty document.
  bool LastLoadKeptDocument() const { return lastLoadKeptDocument_; }
  // A document opened only to be viewed (the help viewer) never writes its file: it neither takes the
  // document lock nor minds another program's.
  bool ViewOnly = false;
  // Its size when it was opened (nobody writes to it while it is open).
  int64_t DocumentFileSize() const { return fileSize_; }
  // Another program had the file open when it was loaded: this document only reads it, and saving over
  // it is refused while that program keeps it.
  bool FileInUse() const { return fileInUse_; }

  // ---- text engine and undo
  // The stored bytes of the live paragraph style with that index; nullptr when there is none.
  const uint8_t* StyleRecordBytes(int32_t styleIndex) const override;
  TKDXundoIndiciList& FrameSetRegistry() override { return frameSets_; }
  TKDXundoList& UndoHistory() override { return *undo_; }
  // Records an undo step holding a whole object before it changes (a TogBackup step unless replaced;
  // empty, nothing is recorded).
  std::function<void(TKDXoggetto& object, const std::string& caption)> RecordObjectSnapshot;

 private:
  struct CacheEntry {
    TKDXoggetto* object;
    PictureRef picture;
  };
  TKDXoggetto* SpecialShortObject(int32_t headerOffset, int kind, uint8_t subType);
  // Why a header was refused when it says more than that the file is no document.
  struct HeaderRefusal {
    std::string text;
    bool asError = false;
  };
  bool ReadDocumentHeader(TStream& file, int64_t fileSize, std::vector<KindTableEntry>& table, HeaderRefusal& refusal);
  // oldTexts receives the live pages whose text is of version 1 (to be converted once all is read).
  bool ReadObjects(TStream& file, int64_t fileSize, const std::vector<KindTableEntry>& table,
                   std::vector<TKDXoggetto*>& oldTexts);
  void ConvertVersion1();
  void ConvertOldPageTexts(const std::vector<TKDXoggetto*>& pages);
  bool WriteDocument(TStream& out, const std::string& errorFileName, std::vector<uint8_t>& fixedArea);
  void CopyBackRecords(const std::vector<uint8_t>& fixedArea);
  // After a save over fileName that wrote fixedArea: the document goes on from the new file as reading
  // it would give it, without reading it; false (nothing changed) where only reading it can do that.
  bool GoOnFromSavedFile(const std::string& fileName, const std::vector<uint8_t>& fixedArea);
  bool MakeBackupOf(const std::string& target);
  bool CopyPasswordListFor(const std::string& fileName);
  void LockDocumentFile();
  void DeleteObjects();
  uint32_t NextNameRandom() const;
  bool EmbeddedFileNameUsed(const std::string& name) const;

  DocumentHeader header_;
  // A new document's authors are the user's name, looked up the first time its header is asked for or
  // written: a document made only to load a file into never needs it, and the look-up reads the system's
  // user database (about a millisecond in a fresh process). Documents live on the main thread.
  bool authorsPending_ = false;
  void FillAuthors();
  // The objects of each kind; a large e-book's lists lie in huge pages, as its objects do.
  using ObjectList = std::vector<TKDXoggetto*, LoadListAllocator<TKDXoggetto*>>;
  std::vector<ObjectList> lists_;
  // Per kind, every slot that is empty or holds a deleted object is marked (a marked slot may also hold a
  // live object: it is checked and unmarked when registration meets it).
  std::vector<FreeSlotIndex> freeSlots_;
  void NoteSlotState(int kind, size_t slot);
  // The live page count: which slots were live when last looked at, and the slots that may have changed
  // since (noted before their change, looked at when the count is asked for). Where the lists are
  // replaced wholesale the count is made again from all pages.
  mutable std::vector<uint8_t> pageLive_;
  mutable std::vector<int32_t> pagesToRecheck_;
  mutable int livePages_ = 0;
  mutable bool pageCountValid_ = false;
  void NotePageSlot(size_t slot);
  void ForgetPageCount() {
    pageCountValid_ = false;
    pagesToRecheck_.clear();
  }
  std::vector<TKDXsetView*> views_;
  std::vector<ObjectNumber> oldNumbers_, newNumbers_;
  std::vector<std::string> styleNames_;
  TKDXoggetto* noStyle_ = nullptr;
  TKDXoggetto* noStyleInTab_ = nullptr;
  std::unique_ptr<TFileStream> file_;
  std::unique_ptr<DocumentFileLock> lock_;
  bool fileInUse_ = false;
  uint64_t fileGeneration_ = 0;
  bool lastLoadKeptDocument_ = false;
  int64_t fileSize_ = 0;
  std::string fileName_;
  int64_t variableDataStart_ = 0;
  mutable std::string passwordListName_;  // empty: a new document's, not named yet
  std::vector<CacheEntry> cache_;
  std::unordered_set<const TKDXoggetto*> measured_;
  std::string workFolder_;
  int undoDeep_ = 0;
  TKDXundoIndiciList frameSets_;
  std::unique_ptr<TKDXundoList> undo_;
  // While a file is read: the file names of its stored files and pictures loaded so far (lower-cased),
  // made when the first old record asks, so that each upgrade finds a clash without walking every object
  // read before it.
  bool loading_ = false;
  mutable std::unique_ptr<std::unordered_set<std::string>> loadingFileNames_;
  void ResetUndoHistory();
};

// Readers that look into another document file without loading it.
bool ReadOtherDocumentHeader(TStream& s, DocumentHeader& header, std::vector<KindTableEntry>& table,
                             int64_t& fixedStart);
std::string LinkedDocPageFileName(const std::string& fileName, int32_t page, const std::string& extension);
std::string LinkedDocPageTitle(const std::string& fileName, ObjectNumber number);

// Lets go for good of an e-book a window or dialog read for a look of its own (a preview, a style source,
// another e-book's pictures): the memory it was read into goes back to the system but a small reserve,
// as when the open document closes for good.
void CloseForGood(std::unique_ptr<TKDXset>& doc);

}  // namespace vellum
