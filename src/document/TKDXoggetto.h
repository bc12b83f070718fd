// A document object: its kind, index, 668-byte record, content streams and serialised form.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/storage/ObjectPool.h"
#include "document/storage/TKDXrecord.h"
#include "document/ObjectKinds.h"
#include "platform/Streams.h"

namespace vellum {

class TContentReads;
class TKDXset;
class TKDXpicture;
class TKDXtesto;
using PictureRef = std::shared_ptr<TKDXpicture>;

// Objects are data. A registered object belongs to its document's list; an unregistered one belongs to
// whoever made it. Stream 1 of a stored file or picture read from the document file stays in that file
// (a recorded range read on demand); every other stream is a memory stream owned by the object.
class TKDXoggetto {
 public:
  TKDXoggetto();
  virtual ~TKDXoggetto();
  TKDXoggetto(const TKDXoggetto&) = delete;
  TKDXoggetto& operator=(const TKDXoggetto&) = delete;
  // Objects (and the kinds derived from them) live in the object pool; the virtual destructor hands
  // the size of the whole object back with it.
  static void* operator new(size_t size) { return ObjectPool::Allocate(size); }
  static void operator delete(void* p, size_t size) noexcept { ObjectPool::Release(p, size); }

  // ---- identity and lifecycle
  TOggettiHel Kind() const { return kind_; }
  int32_t Index() const { return index_; }
  void SetIndex(int32_t i) { index_ = i; }
  bool Registered() const { return registered_; }
  void MarkRegistered(bool r) { registered_ = r; }
  TKDXset* Owner() const { return owner_; }
  void SetOwner(TKDXset* owner) { owner_ = owner; }
  void SetKind(int kind);
  // Places the object in its owner's list (-1: first free slot or the end); the list then owns it.
  int32_t Register(int32_t index = -1);
  ObjectNumber Number() const { return MakeObjectNumber(kind_, index_); }
  bool IsDeleted() const;
  bool IsDocumentLink() const { return kind_ == internetLink && record_.U8(4) == 6; }
  virtual void ResetToDefaults();
  // The registered objects a reset of this one resets with it, each once and never this one: the special
  // links it holds, and for a page the inline objects and special links its text names (with theirs).
  // A deletion that is to be undone keeps copies of these too.
  virtual std::vector<TKDXoggetto*> ObjectsResetWith() const;
  void InitContent();
  int32_t GetVersion() const;
  void SetVersion(int32_t v);

  // Writable access to the record of a registered object tells the owner that the slot may have become
  // free, so that registration at the first free slot never misses it.
  TKDXrecord& Record() {
    if (registered_) NoteChange();
    return record_;
  }
  const TKDXrecord& Record() const { return record_; }
  uint8_t Status() const { return record_.U8(4); }
  void SetStatus(uint8_t s) { Record().SetU8(4, s); }

  // ---- content streams
  bool HasFirstStream() const { return stream1_ != nullptr || inFile_; }
  bool FirstStreamInFile() const { return inFile_; }
  TMemoryStream* FirstMemoryStream() const { return stream1_.get(); }
  void SetFirstStream(std::unique_ptr<TMemoryStream> s);  // nullptr: none
  void SetFirstStreamText(const std::string& bytes);
  TMemoryStream* SecondStream() const { return stream2_.get(); }
  void SetSecondStream(std::unique_ptr<TMemoryStream> s);
  // Stream 1 in the document file: absolute position and length of the range.
  int64_t FileContentPosition() const { return filePos_; }
  int64_t FileContentLength() const { return fileLen_; }
  // Copies the whole content of stream 1 (memory, the file range, or for stored files, pictures and
  // placed pictures without a stream the file named by the path) to out; false when it cannot be read,
  // while a failing write to out throws.
  bool CopyFirstStreamTo(TStream& out) const;
  // The content length CopyFirstStreamTo would give; -1 when unreadable, 0 when there is none.
  int64_t FirstStreamLength() const;
  const std::string& Path() const;
  void SetPath(const std::string& p);

  // ---- document file
  // Reads a stored record (min(size, 668) bytes over a record preset to 0xFF) and upgrades short ones.
  // With inBlock the bytes lie in a TRecordBlock: the record views them there until it changes.
  void ReadRecord(const uint8_t* bytes, int storedSize, bool inBlock = false);
  // Gives a freshly read object its streams; positions are relative to variableStart, and every range
  // is checked against fileSize before anything is allocated or read. With a budget, the bytes read into
  // memory are taken from it, and a range larger than what is left throws EStreamError: the records of a
  // file cannot make it read the same bytes over and over. With reads, the contents that go into memory
  // are handed to it (read when it reads them all) instead of being read at once.
  void AttachStreams(TStream& file, int64_t variableStart, int64_t fileSize, uint64_t fileGeneration,
                     int64_t* memoryBudget = nullptr, TContentReads* reads = nullptr);
  // Appends the content to variable (positions relative to its start) and the first RecordSizeOfKind
  // bytes of the record, with those positions and lengths, to records. The in-memory record is not
  // changed (except by EncodeProtectedText): the document copies the written records back once the
  // whole save has succeeded.
  void WriteObject(TStream& records, TStream& variable, std::vector<std::string>* errors);
  // After a save the document goes on from: the object takes its written record (bytes, storedSize) and
  // becomes what reading it from the new file would give, keeping in memory the contents the save wrote
  // from memory (file: the new file, positions relative to variableStart).
  void GoOnFromSavedRecord(const uint8_t* bytes, int storedSize, TStream& file, int64_t variableStart,
                           int64_t fileSize, uint64_t fileGeneration);

  // ---- serialised object record
  void SaveToStream(TStream& s) const;
  // Throws EStreamError when the stream is short or a length is out of range.
  void LoadFromStream(TStream& s);

  // ---- copies and comparisons
  void Assign(const TKDXoggetto& source);
  bool SameContent(const TKDXoggetto& other) const;
  bool SameStyle(const TKDXoggetto& other) const;
  int32_t ContentSize() const;

  // ---- record accessors by kind
  std::string GetName() const;
  void SetName(const std::string& name);
  std::string GetFileName() const;
  void SetFileName(const std::string& path);
  uint8_t GetAlign() const;
  TKDXoggetto* GetPictureObject() const;
  // One line for the object lists and hints: a caption, "|", then the hint (some kinds give one part).
  // pageCopy resolves page-local references (the page edit copy the object's view belongs to); hasView
  // says whether the object is shown by a view (placeholders then name what they stand for).
  std::string GetDescription(const TKDXtesto* pageCopy = nullptr, bool hasView = false) const;
  uint8_t TableAlignment() const;

  // ---- name/value block
  std::string GetValue(const std::string& name);
  bool SetValue(const std::string& name, const std::string& value);

  // ---- references between objects
  // How this object refers to number n: 0 not at all; 1 text, keyword or picture slot; 2 page
  // background; 3 table cell background; 4 header or footer; 5 timed change; 6 reference marker; 7
  // media picture; 8 floating frame field; 9 button; 10 jump; 11 picture area; 12 link marker; 13
  // custom object file; 14 media source; 15 custom-object instance; 16 name/value block. Changes
  // nothing: an old page text is read through a converted copy.
  uint8_t RefersTo(ObjectNumber n) const;
  // RefersTo for many numbers at once, reading the object's texts once: the code of each asked number
  // this object refers to (numbers it does not refer to are left out).
  std::unordered_map<ObjectNumber, uint8_t> ReferenceCodes(const std::unordered_set<ObjectNumber>& asked) const;
  // Appends the numbers of the pages, links and stored files this object leads to, each once.
  void CollectReferences(std::vector<ObjectNumber>& list) const;
  // Removes every reference to the deleted object n held by this object and by the document header.
  void DropReferencesTo(ObjectNumber n);

  // ---- attributes of the second stream (HTML attributes and form data)
  // Adds or replaces the pair name="value"; the value is escaped so it cannot end the pair.
  bool SetAttribute(const std::string& name, const std::string& value);
  // The value of an attribute (the last pair of that name), or with "allfields" the whole attribute text.
  std::string GetAttribute(const std::string& name) const;
  bool FindAttribute(const std::string& name, std::string& value) const;
  // The object's form data: name/value pairs and its attributes, as the form submission sends them.
  // viewIndex: the registry index of the object's view (UndoIndex of the view), -1 without a view.
  void WriteFieldList(TStream& stream, int32_t viewIndex = -1);
  // The name a form field is sent under; a field without a name is told apart by its view's registry
  // index, which only the views know: they pass it (-1 without a view).
  std::string GetFieldName(int32_t viewIndex = -1) const;
  // ---- page text services
  // A page of text version 1 gets its text as paragraph markup (version 2). Old stored-file markers
  // are renumbered, pictures and small form fields become the objects that now stand in texts. A
  // protected text is converted only once it can be read.
  void ConvertOldText();
  // The text of a page as paragraph markup without changing anything: a version-1 text converted in a
  // copy (its markers renumbered, no object made); empty when the text cannot be read.
  std::string MarkupTextForQuery() const;
  // The word found in the page's plain text: a1 (with a2 when given), else b1 (with b2 when given);
  // empty when none matches. Option bit 2 makes the search case-sensitive.
  std::string MatchesSearch(std::string a1, std::string a2, int options, std::string b2, std::string b1);
  // A page still titled "Untitled..." takes its first words as its title.
  void TitleFromText();
  // For a special link of sub-type 6, the page whose import name it holds; else this object.
  TKDXoggetto* PlaceholderTarget();
  // The page index before / after this one in its browse group; its own index when there is none.
  int32_t PreviousSlide() const;
  int32_t NextSlide() const;
  // A page whose text is plain in memory (password byte N + 128) and whose password N the document's
  // list holds: encrypts the text in place and sets the byte back to N; false when that fails (the text
  // and the byte stay as they were). Without the password nothing changes (true).
  bool EncodeProtectedText();
  // The page text was decrypted in memory. Only this tells a page of password 127 shown in clear (byte
  // 255) from a page that never had a password (also 255, the reset value).
  bool TextDecrypted() const { return textDecrypted_; }
  void MarkTextDecrypted(bool d) { textDecrypted_ = d; }
  // ---- pictures and stored content
  // A file holding the object's content: without a first stream its path (an outside file or an earlier
  // extraction); else the content is written to a free name in the work folder (the object's file name
  // reduced to a bare name), the first stream is dropped and the path names that file from then on.
  // Empty when the content cannot be written, after a message naming the cause (a damaged e-book, a
  // full disk, a file that cannot be made).
  std::string ExtractFile();
  // Why SaveContentToFile failed.
  enum class ContentWrite { Unreadable, DiskFull, Failed };
  // Writes the object's content to target (through a temporary file; its folder is made when missing).
  // An outside source path is read only when it is a regular readable file. False on any failure, its
  // cause in why when given.
  bool SaveContentToFile(const std::string& target, ContentWrite* why = nullptr);
  // A picture object: its loaded picture through the document's cache (extracted on first use; the
  // record takes the picture's size). A placed picture: its own picture of an outside file, else that of
  // its picture object. nullptr for other kinds or when there is no picture.
  PictureRef GetPicture();
  // Picture objects and placed pictures: the picture object's record holds the picture's size (85, 87).
  // It is measured by the first load and then read from the record as long as the document has not let
  // go of that picture (a change of its content, or of the document); a picture that only left the cache
  // to make room is not read again to learn its size.
  void MeasurePicture();
  // A placed picture's mouse-over picture; nullptr otherwise.
  PictureRef MouseOverPicture();
  bool IsOpaque();
  // A placed picture's own picture (an outside file, picture index -1); nullptr when it has none.
  const PictureRef& OwnPicture() const;
  void SetOwnPicture(PictureRef picture);
  // Pictures and placed pictures: the picture drawn on white, saved as a bitmap under target with the
  // extension ".bmp"; the picture then leaves the cache. False when there is nothing to save or writing fails.
  bool SaveImageAsBitmap(const std::string& target);
  // A picture object takes the content of source (an undo step "Modify image <name>" is recorded first
  // through the document's object-snapshot hook when registered); an unregistered source is freed.
  // Any other kind: "ReplaceContent called improperly..." and false.
  bool ReplaceImage(TKDXoggetto* source);
  // Puts the picture clip of a picture or placed picture on the clipboard with the picture itself; page
  // is the page copy a placed picture's view belongs to (its areas' links are found there). Other kinds
  // show "Allowed only for pictures".
  void CopyImageToClipboard(const TKDXtesto* page = nullptr);

 protected:
  void ResetRecordOfKind();  // fills the record and sets the kind's reset values
  void UpgradeRecord(int storedSize);
  // A live stored file or picture read from outside keeps only the last component of its file name.
  void KeepBareFileName();
  void ReleaseSpecialLink(ObjectNumber n);
  // The special links this object's record holds (numbers that may name no special link).
  std::vector<ObjectNumber> HeldSpecialLinks() const;
  int32_t DocumentCounter() const;

 private:
  // What few objects have: a path of their content outside the document, a picture of their own.
  struct Extras {
    std::string path;
    PictureRef ownPicture;
  };
  Extras& MakeExtras();
  void LoadValues();
  void StoreValues();
  void NoteChange();
  bool FirstRangeReadable() const;
  // Position and length of stream 1 or 2 as the record stores them for reading.
  std::pair<int64_t, int64_t> StoredRange(int stream) const;
  // ReferenceCodes into codes, a number found before keeping its code; named: this object is named by a
  // page's marker, which stands for no keyword.
  void AddReferenceCodes(const std::unordered_set<ObjectNumber>& asked, std::unordered_map<ObjectNumber, uint8_t>& codes,
                         bool named) const;

  // Documents hold objects by the hundred thousand: the fields are ordered so that they pack tightly.
  TKDXset* owner_ = nullptr;
  TKDXrecord record_;
  int32_t index_ = 0;

 public:
  // Run-time links kept for the page views and printing.
  int32_t PrintIndex = -1;
  int32_t LocalReference = -1;
  bool Inactive = false;

 private:
  TOggettiHel kind_ = testoHtmlRtf;
  bool registered_ = false;
  bool inFile_ = false;  // stream 1 is a range of the document file
  bool textDecrypted_ = false;
  std::unique_ptr<TMemoryStream> stream1_;
  std::unique_ptr<TMemoryStream> stream2_;
  int64_t filePos_ = 0, fileLen_ = 0;
  uint64_t fileGeneration_ = 0;  // which opening of the document file the range belongs to
  std::unique_ptr<std::vector<std::string>> values_;
  std::unique_ptr<Extras> extras_;  // made when first needed
};

}  // namespace vellum
