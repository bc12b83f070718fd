// The .kdx file: new document, loading (checked as outside input), safe saving, and readers of other documents.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/system/FileTree.h"
#include "common/system/ProgramProfile.h"
#include "common/HexText.h"
#include "common/NameText.h"
#include "common/system/ProgramFlags.h"
#include "common/Messages.h"
#include "document/ObjectKinds.h"
#include "document/storage/DocumentFileLock.h"
#include "document/storage/TKDXrecord.h"
#include "document/storage/TReadAhead.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/ViewList.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/Win1252.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kHeaderBytes = DocumentHeader::kBytes;
constexpr int kSavedKindCount = 25;

const char kUnsupportedText[] =
    "Unsupported file.\rIt was written by a more recent release: install the latest release of Vellumark to open it.";
const char kVersion1Text[] =
    "Warning: this file was saved by a release of the program older than 0.98, which is no longer supported.";
const char kShareError[] = "Share error, readonly or out of disk space.";

int64_t FixedAreaStart(int kindCount) { return 1994 + 12 * static_cast<int64_t>(kindCount); }

// Writes to a stream in large blocks, with positions relative to where the base stood at the start.
class TOffsetStream : public TStream {
 public:
  explicit TOffsetStream(TStream& base) : base_(base), start_(base.Position()), pos_(0) { buffer_.reserve(kBlock); }
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* b, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(b);
    if (buffer_.size() + n > kBlock) Flush();
    if (n >= kBlock) base_.WriteBuffer(p, n);
    else buffer_.insert(buffer_.end(), p, p + n);
    pos_ += static_cast<int64_t>(n);
    return n;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    if (origin == SeekOrigin::Current && offset == 0) return pos_;
    Flush();
    if (origin == SeekOrigin::Begin) pos_ = base_.Seek(start_ + offset, SeekOrigin::Begin) - start_;
    else pos_ = base_.Seek(offset, origin) - start_;
    return pos_;
  }
  // Everything written so far reaches the base stream; a failing write throws.
  void Flush() {
    if (!buffer_.empty()) base_.WriteBuffer(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  TStream& base_;
  int64_t start_, pos_;
  std::vector<uint8_t> buffer_;
};

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The export prefix a file name gives: its name made safe, cut to length, lower-cased, extension removed.
std::string ExportPrefixOf(const std::string& fileName, size_t length) {
  std::string s = ToSafeName(FileNameOfPath(fileName));
  if (s.size() > length) s.resize(length);
  return ChangeFileExtension(LowerCase1252(s), "");
}

// The export prefix begins the names of exported files, so it never names a folder: only its last
// component is kept, and one that is "." or ".." (or ends in a separator) gives way to the file's prefix.
std::string SafeExportPrefix(const std::string& prefix, const std::string& fileName) {
  if (prefix.empty()) return prefix;
  std::string bare = BareFileName(prefix);
  if (bare.empty()) bare = BareFileName(ExportPrefixOf(fileName, 16));
  return bare;
}

// Reads the kind table and fixed-area size after the header; every entry is checked against the file.
bool ReadKindTable(TStream& s, int kindCount, int64_t fileSize, std::vector<KindTableEntry>& table, int64_t* fixedSize) {
  const int64_t fixedStart = FixedAreaStart(kindCount);
  if (fileSize < fixedStart) return false;
  table.assign(static_cast<size_t>(kindCount) + 1, {});
  for (KindTableEntry& e : table) {
    e.offset = s.ReadI32();
    e.size = s.ReadI32();
    e.count = s.ReadI32();
    if (e.offset < 0 || e.size < 0 || e.count < 0 || e.count > kMaxObjectIndex + 1) return false;
    const int64_t end = fixedStart + e.offset + static_cast<int64_t>(e.size) * e.count;
    if (end > fileSize) return false;
    // A slot costs at least one byte of the file, so a record size of 0 cannot claim millions of slots.
    if (e.size == 0 && e.count > fileSize - fixedStart) return false;
  }
  const int64_t f = s.ReadI32();
  if (f < 0 || f > fileSize - fixedStart) return false;
  if (fixedSize) *fixedSize = f;
  return true;
}

bool RecordsAreViewed(const KindTableEntry& e);

// The bytes of records a load reads: those of the kinds whose records are viewed where they are read.
int64_t ViewedRecordBytes(const std::vector<KindTableEntry>& table, int lastKind) {
  int64_t bytes = 0;
  for (int k = 0; k <= lastKind; ++k) {
    const KindTableEntry& e = table[static_cast<size_t>(k)];
    if (RecordsAreViewed(e)) bytes += int64_t(e.size) * e.count;
  }
  return bytes;
}

// The runs a load reads its records in, planned from the kind table: a kind's records in runs of at most
// piece bytes (and at least a record), the runs of several kinds sharing a block, each block no larger
// than what is left to read needs (a whole block's room above a sixteenth of it).
std::vector<TRunReads::Run> PlanRecordRuns(const std::vector<KindTableEntry>& table, int lastKind, int64_t fixedStart,
                                           size_t piece) {
  int64_t left = ViewedRecordBytes(table, lastKind);
  std::vector<TRunReads::Run> runs;
  uint32_t blocks = 0;
  size_t room = 0, used = 0;
  for (int k = 0; k <= lastKind; ++k) {
    const KindTableEntry& e = table[static_cast<size_t>(k)];
    if (!RecordsAreViewed(e)) continue;
    const size_t size = size_t(e.size);
    for (int32_t i = 0; i < e.count;) {
      const size_t fitting = blocks && room - used >= size ? room - used : TRecordBlock::kRoom;
      const size_t most = std::min(fitting, std::max(piece, size));
      const int32_t count = static_cast<int32_t>(std::min<size_t>(size_t(e.count - i), most / size));
      TRunReads::Run r;
      r.at = fixedStart + e.offset + int64_t(size) * i;
      r.bytes = size * size_t(count);
      if (!blocks || room - used < r.bytes) {
        r.newBlock = size_t(std::clamp<int64_t>(left, int64_t(r.bytes), int64_t(TRecordBlock::kRoom)));
        room = TRecordBlock::RoomFor(r.newBlock);
        used = 0;
        ++blocks;
      }
      r.block = blocks - 1;
      r.offset = used;
      runs.push_back(r);
      used += r.bytes;
      left -= int64_t(r.bytes);
      i += count;
    }
  }
  return runs;
}

// The stored records of a load, read straight into blocks of records that the objects then view there.
// The records of more than a block are read ahead on a thread of their own while the load makes the
// objects of the runs before.
class TRecordRuns {
 public:
  TRecordRuns(TStream& file, std::vector<TRunReads::Run> plan, bool aside) : reads_(file, std::move(plan), aside) {}
  ~TRecordRuns() {
    reads_.Stop();  // nothing is read into a block once it may be let go
    if (block_) TRecordBlock::Drop(block_, 1 + unviewed_);
  }
  TRecordRuns(const TRecordRuns&) = delete;
  TRecordRuns& operator=(const TRecordRuns&) = delete;
  // The next run, of records of size bytes: where they lie, and in count how many there are. Each is to
  // be viewed by a record (TakeView), which the block counts from here on.
  const uint8_t* Next(int size, int32_t* count) {
    const TRunReads::Run& r = reads_.Runs()[next_];
    uint8_t* at = reads_.Take(next_);
    ++next_;
    if (r.newBlock) {
      if (block_) TRecordBlock::Drop(block_, 1 + unviewed_);
      block_ = at - r.offset;
      unviewed_ = 0;
    }
    used_ = r.offset + r.bytes;
    *count = static_cast<int32_t>(r.bytes / size_t(size));
    TRecordBlock::Hold(block_, *count);
    unviewed_ += *count;
    return at;
  }
  // A record of the last run now views its bytes (and holds the block).
  void TakeView() { --unviewed_; }
  // The room the last block has left, for the load's contents: held once more for them (each content
  // block made in it holds it again, and the contents let go of this hold when they are read).
  TRecordBlock::Room Leftover() {
    if (!block_) return {};
    const size_t room = TRecordBlock::RoomOf(block_);
    if (used_ >= room) return {};
    TRecordBlock::Hold(block_);
    return {block_ + used_, room - used_};
  }

 private:
  TRunReads reads_;
  size_t next_ = 0;
  uint8_t* block_ = nullptr;
  size_t used_ = 0;
  long unviewed_ = 0;  // records read into the block and counted that no record views yet
};

// The records of a load are looked at a few objects ahead of the one being made.
constexpr int32_t kRecordsAhead = 4;

// The bytes at the start of a kind's record that a load looks at: its status, its content fields and the
// names it checks.
int LookedAtOnLoad(int kind) {
  const StreamFields f = StreamFieldsOfKind(kind);
  int end = std::max({5, f.pos1, f.len1, f.pos2, f.len2}) + 4;
  if (kind == immagine || kind == mappaClic) end = std::max(end, 94 + 76);
  if (kind == zipLink || kind == genLink) end = std::max(end, 5 + 80);
  if (kind == testoHtml) end = std::max(end, 200);
  return end;
}

// A kind's records are viewed where they are read when each is no longer than an object's record; longer
// ones (of no kind written today) are read one by one and copied.
bool RecordsAreViewed(const KindTableEntry& e) { return e.size > 0 && e.size <= kRecordBytes; }

}  // namespace

// ---- new document

void TKDXset::CloseToNewDocument() {
  NewDocument();
  GiveBackClosedEbookMemory();
}

void CloseForGood(std::unique_ptr<TKDXset>& doc) {
  if (!doc) return;
  doc.reset();
  GiveBackClosedEbookMemory();
}

void TKDXset::NewDocument() {
  if (OnBeforeNew) OnBeforeNew();
  ClearDocument();
  header_.SetNewDocumentValues("");
  authorsPending_ = true;
  variableDataStart_ = 0;
  CreateNoStyleObjects();
  if (OnAfterNew) OnAfterNew();
  TKDXoggetto* values = ValuesObject();
  values->SetValue("index", "index.htm");
  values->SetValue("cart", "js.js");
  passwordListName_.clear();
  Modified = false;
}

void TKDXset::FillAuthors() {
  authorsPending_ = false;
  header_.SetAuthors(UserName());
}

// ---- loading

bool TKDXset::ReadDocumentHeader(TStream& file, int64_t fileSize, std::vector<KindTableEntry>& table,
                                 HeaderRefusal& refusal) {
  if (fileSize < kHeaderBytes) return false;
  file.SetPosition(0);
  file.ReadBuffer(header_.Data(), static_cast<size_t>(kHeaderBytes));
  if (UpperCase1252(header_.Magic()) != "NORO") return false;
  const int version = header_.Version();
  if (version == 1) {
    if (header_.KindCount() < 8) {
      refusal = {kVersion1Text, false};
      return false;
    }
    header_.SetAuthors("");
    header_.SetCopyright("");
    header_.SetCompany("");
    header_.SetPassword("");
    header_.SetExpPrefix(ExportPrefixOf(fileName_, 8));
    header_.SetPageTree(0);
    header_.SetCustomTree(0);
    header_.SetStandardColours();
  } else if (version > 2) {
    refusal = {kUnsupportedText, true};
    return false;
  } else if (version < 1) {
    header_.SetVersion(2);
  }
  const std::string prefix = SafeExportPrefix(header_.ExpPrefix(), fileName_);
  if (prefix != header_.ExpPrefix()) header_.SetExpPrefix(prefix);
  if (header_.KindCount() > 26) {
    refusal = {kUnsupportedText, false};
    return false;
  }
  int64_t fixedSize = 0;
  if (!ReadKindTable(file, header_.KindCount(), fileSize, table, &fixedSize)) return false;
  variableDataStart_ = FixedAreaStart(header_.KindCount()) + fixedSize;
  return true;
}

bool TKDXset::ReadObjects(TStream& file, int64_t fileSize, const std::vector<KindTableEntry>& table,
                          std::vector<TKDXoggetto*>& oldTexts) {
  const int lastKind = std::min<int>(header_.KindCount(), 26);
  const bool stylesInFile = lastKind >= stileParagrafo && table[stileParagrafo].count > 0;
  if (!stylesInFile) CreateNoStyleObjects();

  // The records lie one after the other in the region after the kind table (each kind's end was checked).
  // They are read into blocks of records, where the objects view them until they change (no copy each);
  // records longer than an object's go through a buffer and are copied.
  const int64_t fixedStart = FixedAreaStart(header_.KindCount());
  // The records of more than a block are read on a thread of their own, in pieces, so that the first
  // objects are made after a short wait and the rest while the later pieces are read.
  constexpr size_t kPieceBytes = size_t(256) << 10;
  const bool aside = ViewedRecordBytes(table, lastKind) > int64_t(TRecordBlock::kRoom);
  TRecordRuns runs(file, PlanRecordRuns(table, lastKind, fixedStart, aside ? kPieceBytes : TRecordBlock::kRoom), aside);
  std::optional<TReadAhead> records;

  // Contents read into memory share one budget: the bytes of the file after the fixed area. Records that
  // name the same bytes again and again cannot make a small file fill the memory.
  int64_t memoryBudget = std::max<int64_t>(fileSize - variableDataStart_, 0);

  // The contents read into memory lie mostly one after the other: once every record is read, they are
  // read in a few long runs, and each content views its bytes in its run's block until it changes.
  // Each record of a kind with contents adds at most one range a content read into memory; every range
  // holds at least a byte of the file, so a file that claims more is held to what its size allows.
  size_t contentsToRead = 0;
  {
    int64_t most = 0;
    for (int k = 0; k <= lastKind; ++k) {
      const KindTableEntry& e = table[static_cast<size_t>(k)];
      if (e.size == 0) continue;
      const StreamFields f = StreamFieldsOfKind(k);
      most += int64_t(e.count) * ((f.pos1 >= 0 && !ContentStaysInFile(k)) + (f.pos2 >= 0));
    }
    contentsToRead = size_t(std::min({most, memoryBudget, fileSize / int64_t(TContentReads::kRangeBytes)}));
  }
  // The lists of every kind and the contents to read share one mapping (the counts were checked against
  // the file's size with the kind table; a file whose counts ask for more than any real e-book's lists
  // gets a mapping for each, made as the lists fill).
  constexpr size_t kSharedListsMost = size_t(64) << 20;
  size_t listBytes = (contentsToRead * TContentReads::kRangeBytes + 63) / 64 * 64;
  for (int k = 0; k <= lastKind; ++k)
    listBytes += ((lists_[static_cast<size_t>(k)].size() + size_t(table[static_cast<size_t>(k)].count)) *
                      sizeof(TKDXoggetto*) + 63) / 64 * 64;
  LoadListScope listMemory(listBytes <= kSharedListsMost ? listBytes : 0);
  TContentReads contents;
  contents.Reserve(contentsToRead);

  // Old records of stored files and pictures get a file name no earlier one uses: from the first such
  // record on, an index of the names read so far answers that in constant time.
  struct LoadingScope {
    TKDXset& doc;
    ~LoadingScope() {
      doc.loading_ = false;
      doc.loadingFileNames_.reset();
    }
  } loadingScope{*this};
  loading_ = true;

  for (int k = 0; k <= lastKind; ++k) {
    const KindTableEntry& e = table[static_cast<size_t>(k)];
    auto& list = lists_[static_cast<size_t>(k)];
    list.reserve(list.size() + static_cast<size_t>(e.count));
    const bool viewed = RecordsAreViewed(e);
    const int lookedAt = std::min(e.size, LookedAtOnLoad(k));
    const uint8_t* run = nullptr;  // the records [runFirst, runEnd) of the kind, read into a block
    int32_t runFirst = 0, runEnd = 0;
    ObjectRuns objects(k == testoHtml ? sizeof(TKDXtesto) : sizeof(TKDXoggetto), e.size == 0 ? 0 : e.count);
    for (int32_t i = 0; i < e.count; ++i) {
      if (e.size == 0) {
        list.push_back(nullptr);  // nothing stored: an empty slot
        freeSlots_[static_cast<size_t>(k)].Mark(list.size() - 1);
        continue;
      }
      std::unique_ptr<TKDXoggetto> owned(k == testoHtml ? objects.Make<TKDXtesto>() : objects.Make<TKDXoggetto>());
      TKDXoggetto* o = owned.get();
      o->SetKind(k);
      o->SetOwner(this);
      o->SetIndex(static_cast<int32_t>(list.size()));
      const int64_t at = fixedStart + e.offset + static_cast<int64_t>(e.size) * i;
      if (viewed) {
        if (i >= runEnd) {
          int32_t count = 0;
          run = runs.Next(e.size, &count);
          runFirst = i;
          runEnd = i + count;
        }
        runs.TakeView();
        // The read leaves a run's first records in memory but no longer in the processor's cache: the
        // part of a record the load looks at (its status, content fields and names) is fetched a few
        // objects ahead.
        if (i + kRecordsAhead < runEnd) {
          const uint8_t* ahead = run + size_t(e.size) * size_t(i + kRecordsAhead - runFirst);
          for (int line = 0; line < lookedAt; line += 64) __builtin_prefetch(ahead + line);
        }
        o->ReadRecord(run + size_t(e.size) * size_t(i - runFirst), e.size, true);
      } else {
        if (!records) records.emplace(file, fileSize);
        o->ReadRecord(records->Peek(at, static_cast<size_t>(std::min(e.size, kRecordBytes))), e.size);
      }
      o->AttachStreams(file, variableDataStart_, fileSize, fileGeneration_, &memoryBudget, &contents);
      o->MarkRegistered(true);
      list.push_back(owned.release());
      if (o->IsDeleted()) freeSlots_[static_cast<size_t>(k)].Mark(list.size() - 1);
      // Looked at while the record is at hand: pages of the old text form are few.
      else if (k == testoHtml && std::as_const(*o).Record().U8(195) < 2) oldTexts.push_back(o);
      if (loadingFileNames_ && (k == genLink || k == zipLink || k == immagine || k == mappaClic))
        loadingFileNames_->insert(LowerCase1252(o->GetFileName()));
    }
  }
  contents.ReadAll(file, runs.Leftover());
  ForgetPageCount();
  if (stylesInFile) {
    const auto& styles = lists_[stileParagrafo];
    noStyle_ = styles.size() > 0 ? styles[0] : nullptr;
    noStyleInTab_ = styles.size() > 1 ? styles[1] : nullptr;
  }
  return true;
}

void TKDXset::ConvertVersion1() {
  oldNumbers_.clear();
  newNumbers_.clear();
  auto convert = [this](int fromKind, int toKind, uint8_t freeStatus) {
    const ObjectList old = lists_[static_cast<size_t>(fromKind)];
    for (TKDXoggetto* o : old) {
      if (!o) continue;
      if (o->Status() == freeStatus) {
        o->MarkRegistered(false);
        delete o;
        continue;
      }
      const ObjectNumber oldNumber = o->Number();
      o->SetKind(toKind);
      PlaceObject(toKind, ObjectCount(toKind), o);
      if (fromKind == mappaClic) {
        o->Record().SetI32(662, IndexOfNumber(oldNumber));
        o->Record().SetU8(666, 0);
        o->Record().SetI32(77, WrapAdd(header_.DocVersion(), -1));
      }
      oldNumbers_.push_back(oldNumber);
      newNumbers_.push_back(o->Number());
    }
    lists_[static_cast<size_t>(fromKind)].clear();
    freeSlots_[static_cast<size_t>(fromKind)].Clear();
  };
  convert(mappaClic, immagine, 3);
  convert(zipLink, genLink, 5);
}

void TKDXset::ConvertOldPageTexts(const std::vector<TKDXoggetto*>& pages) {
  // Protected texts wait until their password is asked for: loading shows no password box.
  for (TKDXoggetto* p : pages) {
    const uint8_t password = p ? std::as_const(*p).Record().U8(194) : 0;
    if (p && !p->IsDeleted() && (password == 0 || password >= 129)) p->ConvertOldText();
  }
}

bool TKDXset::LoadFromFile(const std::string& fileName) {
  lastLoadKeptDocument_ = true;
  if (!FileExists(fileName)) {
    ShowWarning(fileName + " doesn't exist");
    return false;
  }
  // A refused file is said once, naming it; the open document stays as it was.
  auto refuse = [&](const HeaderRefusal& refusal) {
    if (refusal.text.empty()) ShowInfo("Error reading file: " + fileName);
    else if (refusal.asError) ShowError(refusal.text + "\r" + fileName);
    else ShowInfo(refusal.text + "\r" + fileName);
    return false;
  };
  std::unique_ptr<TFileStream> incoming;
  int64_t fileSize = 0;
  std::vector<KindTableEntry> table;
  const DocumentHeader openHeader = header_;
  const int64_t openStart = variableDataStart_;
  const std::string openName = fileName_;
  HeaderRefusal refusal;
  bool headerRead = false;
  try {
    incoming = std::make_unique<TFileStream>(fileName, FileMode::OpenRead);
    fileSize = incoming->Size();
    fileName_ = fileName;
    headerRead = ReadDocumentHeader(*incoming, fileSize, table, refusal);
  } catch (const std::exception&) {
    headerRead = false;
  }
  const DocumentHeader readHeader = header_;
  const int64_t readStart = variableDataStart_;
  header_ = openHeader;
  variableDataStart_ = openStart;
  fileName_ = openName;
  if (!headerRead) return refuse(refusal);

  // The objects are read into lists of their own while the open document's stand aside: the open
  // document is let go only once the whole file has been read. Swapping twice puts everything back.
  struct DocumentState {
    std::vector<ObjectList> lists;
    std::vector<FreeSlotIndex> freeSlots;
    TKDXoggetto* noStyle = nullptr;
    TKDXoggetto* noStyleInTab = nullptr;
    std::unique_ptr<TFileStream> file;
    uint64_t fileGeneration = 0;
    int64_t fileSize = 0;
    std::string fileName;
    DocumentHeader header;
    int64_t variableDataStart = 0;
    std::vector<ObjectNumber> oldNumbers, newNumbers;
    std::string passwordListName;
    bool authorsPending = false;  // the file's header names its own authors
  } other;
  other.lists.resize(kKindListCount);
  other.freeSlots.resize(kKindListCount);
  other.file = std::move(incoming);
  other.fileGeneration = fileGeneration_ + 1;
  other.fileSize = fileSize;
  other.fileName = fileName;
  other.header = readHeader;
  other.variableDataStart = readStart;
  other.passwordListName = ChangeFileExtension(fileName, ".vkp");
  auto swapState = [&] {
    std::swap(lists_, other.lists);
    std::swap(freeSlots_, other.freeSlots);
    std::swap(noStyle_, other.noStyle);
    std::swap(noStyleInTab_, other.noStyleInTab);
    std::swap(file_, other.file);
    std::swap(fileGeneration_, other.fileGeneration);
    std::swap(fileSize_, other.fileSize);
    std::swap(fileName_, other.fileName);
    std::swap(header_, other.header);
    std::swap(variableDataStart_, other.variableDataStart);
    std::swap(oldNumbers_, other.oldNumbers);
    std::swap(newNumbers_, other.newNumbers);
    ForgetPageCount();
    std::swap(passwordListName_, other.passwordListName);
    std::swap(authorsPending_, other.authorsPending);
  };
  const bool wasModified = Modified;
  swapState();
  bool ok = false;
  try {
    std::vector<TKDXoggetto*> oldTexts;
    ok = ReadObjects(*file_, fileSize, table, oldTexts);
    if (ok && header_.Version() == 1) ConvertVersion1();
    if (ok) ConvertOldPageTexts(oldTexts);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    DeleteObjects();
    swapState();
    Modified = wasModified;
    // What the part read took goes back to the system but a small reserve.
    GiveBackClosedEbookMemory();
    return refuse({});
  }
  // Read whole: the open document goes (its views close their pages on it) and the new one takes its place.
  swapState();
  ClearDocument();
  swapState();
  // The load took the blocks kept from an e-book closed before it; what the e-book just let go held beyond
  // them (a large one replaced by a small one) goes back to the system but a small reserve.
  GiveBackClosedEbookMemory();
  lastLoadKeptDocument_ = false;
  // Saves of this document that were cut off left their temporary copies beside it.
  RemoveStaleTemporaries(fileName);
  LockDocumentFile();
  if (OnAfterNew) OnAfterNew();
  Modified = false;
  return true;
}

// ---- saving

namespace {

constexpr const char kContentTooLarge[] = "Content too large: ";

// What a record cannot hold, named for the user: the object, and the page it is on.
std::string ContentTooLargeMessage(const TKDXset& doc, const TKDXoggetto& o) {
  const char* what = o.Kind() == tabellaHtml ? "the table" : o.Kind() == testoHtml ? "the page" : "the object";
  std::string text = std::string(kContentTooLarge) + what;
  if (!o.GetName().empty()) text += " \"" + o.GetName() + "\"";
  text += " (number " + std::to_string(o.Index()) + ")";
  if (o.Kind() != testoHtml) {
    for (int32_t p = 0; p < doc.ObjectCount(testoHtml); ++p) {
      const TKDXoggetto* page = doc.GetObject(testoHtml, p);
      if (page && !page->IsDeleted() && page->RefersTo(o.Number()) == 1) {
        text += " on page \"" + page->GetName() + "\"";
        break;
      }
    }
  }
  if (o.Kind() == tabellaHtml) text += ": a table holds at most " + std::to_string(kMaxTableCells) + " cells";
  return text + ". Make it smaller, then save again.";
}

}  // namespace

bool TKDXset::WriteDocument(TStream& out, const std::string& errorFileName, std::vector<uint8_t>& fixedArea) {
  (void)errorFileName;
  if (authorsPending_) FillAuthors();
  out.WriteBuffer(header_.Data(), static_cast<size_t>(kHeaderBytes));
  int64_t offset = 0;
  for (int k = 0; k <= kSavedKindCount; ++k) {
    const int64_t count = static_cast<int64_t>(lists_[static_cast<size_t>(k)].size()) & 0xFFFFFF;
    out.WriteI32(static_cast<int32_t>(offset));
    out.WriteI32(RecordSizeOfKind(k));
    out.WriteI32(static_cast<int32_t>(count));
    offset += count * RecordSizeOfKind(k);
  }
  out.WriteI32(static_cast<int32_t>(offset));
  const int64_t fixedStart = out.Position();
  out.Seek(fixedStart + offset, SeekOrigin::Begin);

  // Contents go straight to their place after the fixed area; the records gather in memory meanwhile.
  TMemoryStream records;
  records.Bytes().reserve(static_cast<size_t>(offset));
  TOffsetStream variable(out);
  for (int k = 0; k <= kSavedKindCount; ++k) {
    const auto& list = lists_[static_cast<size_t>(k)];
    const size_t count = list.size() & 0xFFFFFF;
    for (size_t i = 0; i < count; ++i) {
      if (list[i]) {
        const size_t errorsBefore = WriteErrors.size();
        list[i]->WriteObject(records, variable, &WriteErrors);
        for (size_t e = errorsBefore; e < WriteErrors.size(); ++e)
          if (WriteErrors[e].rfind(kContentTooLarge, 0) == 0) WriteErrors[e] = ContentTooLargeMessage(*this, *list[i]);
      } else {
        TKDXoggetto freeSlot;  // an empty slot is stored as a free slot of its kind
        freeSlot.SetKind(k);
        freeSlot.ResetToDefaults();
        freeSlot.WriteObject(records, variable, nullptr);
      }
    }
  }
  variable.Flush();
  if (!WriteErrors.empty()) return false;
  out.Seek(fixedStart, SeekOrigin::Begin);
  out.WriteBuffer(records.Memory(), records.Bytes().size());
  fixedArea = std::move(records.Bytes());
  return true;
}

void TKDXset::CopyBackRecords(const std::vector<uint8_t>& fixedArea) {
  size_t at = 0;
  for (int k = 0; k <= kSavedKindCount; ++k) {
    const auto& list = lists_[static_cast<size_t>(k)];
    const size_t size = static_cast<size_t>(RecordSizeOfKind(k));
    const size_t count = list.size() & 0xFFFFFF;
    for (size_t i = 0; i < count && at + size <= fixedArea.size(); ++i, at += size)
      if (list[i]) list[i]->Record().SetBytes(0, fixedArea.data() + at, static_cast<int>(size));
  }
}

bool TKDXset::GoOnFromSavedFile(const std::string& fileName, const std::vector<uint8_t>& fixedArea) {
  // Reading changes what a version-1 document and its old kinds hold, and leaves out the unsaved kind.
  if (header_.Version() != 2 || !lists_[zipLink].empty() || !lists_[mappaClic].empty() ||
      !lists_[kSavedKindCount + 1].empty())
    return false;
  size_t expected = 0;
  for (int k = 0; k <= kSavedKindCount; ++k)
    if (lists_[static_cast<size_t>(k)].size() > 0xFFFFFF) return false;
  for (int k = 0; k <= kSavedKindCount; ++k)
    expected += (lists_[static_cast<size_t>(k)].size() & 0xFFFFFF) * static_cast<size_t>(RecordSizeOfKind(k));
  if (expected != fixedArea.size()) return false;
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, FileMode::OpenRead);
  } catch (const std::exception&) {
    return false;
  }
  const int64_t fileSize = file->Size();
  const int64_t variableStart = FixedAreaStart(kSavedKindCount) + static_cast<int64_t>(fixedArea.size());
  if (fileSize < variableStart) return false;

  // What letting the document go would do: views close their pages, caches and undo steps go.
  LeaveTempFrameSet();
  ForEachStillListed(views_, [](TKDXsetView* v) { v->ClosePage(); });
  ClearImageCache();
  lock_.reset();
  fileInUse_ = false;
  ++fileGeneration_;
  size_t at = 0;
  for (int k = 0; k <= kSavedKindCount; ++k) {
    auto& list = lists_[static_cast<size_t>(k)];
    const int size = RecordSizeOfKind(k);
    for (size_t i = 0; i < list.size(); ++i, at += static_cast<size_t>(size)) {
      if (list[i]) {
        list[i]->GoOnFromSavedRecord(fixedArea.data() + at, size, *file, variableStart, fileSize, fileGeneration_);
      } else {
        // An empty slot was stored as a free slot of its kind, which reading makes an object of.
        std::unique_ptr<TKDXoggetto> owned(k == testoHtml ? new TKDXtesto : new TKDXoggetto);
        owned->SetKind(k);
        owned->SetOwner(this);
        owned->SetIndex(static_cast<int32_t>(i));
        owned->ReadRecord(fixedArea.data() + at, size);
        owned->AttachStreams(*file, variableStart, fileSize, fileGeneration_);
        owned->MarkRegistered(true);
        list[i] = owned.release();
      }
      if (list[i]->IsDeleted()) freeSlots_[static_cast<size_t>(k)].Mark(i);
    }
  }
  ForgetPageCount();
  file_ = std::move(file);
  fileSize_ = fileSize;
  fileName_ = fileName;
  variableDataStart_ = variableStart;
  const auto& styles = lists_[stileParagrafo];
  if (styles.empty()) {
    noStyle_ = noStyleInTab_ = nullptr;
    CreateNoStyleObjects();
  } else {
    noStyle_ = styles[0];
    noStyleInTab_ = styles.size() > 1 ? styles[1] : nullptr;
  }
  ResetUndoHistory();
  oldNumbers_.clear();
  newNumbers_.clear();
  if (!workFolder_.empty()) DeleteFolderFiles(workFolder_);
  ConvertOldPageTexts(std::vector<TKDXoggetto*>(lists_[testoHtml].begin(), lists_[testoHtml].end()));
  lastLoadKeptDocument_ = false;
  RemoveStaleTemporaries(fileName);
  LockDocumentFile();
  if (OnAfterNew) OnAfterNew();
  Modified = false;
  return true;
}

bool TKDXset::MakeBackupOf(const std::string& target) {
  if (!FileExists(target)) return true;
  // The previous contents stay under ".bak"; the target itself is never absent.
  const std::string bak = ChangeFileExtension(target, ".bak");
  std::error_code ec;
  fs::remove(bak, ec);
  if (::link(target.c_str(), bak.c_str()) == 0 || CopyFileTo(target, bak)) return true;
  // Without its backup the previous version would be gone: the user decides.
  if (AskYesNo(std::string(kShareError) + "\rThe backup copy cannot be made.\rChoose \"Yes\" to save without it.\r(" +
               bak + ")") == IDYES)
    return true;
  WriteErrors.push_back("Error writing file " + bak);
  return false;
}

bool TKDXset::CopyPasswordListFor(const std::string& fileName) {
  const std::string list = ChangeFileExtension(fileName, ".vkp");
  // A new document's list that was never named holds nothing.
  if (passwordListName_.empty() || passwordListName_ == list || !FileExists(passwordListName_)) return true;
  // The list holds passwords: its copy is readable by the owner only.
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(passwordListName_);
    TSafeFile out(list, {SafeModeRule::Exact, 0600, SafeLinkRule::Replace});
    out.Stream().WriteBuffer(bytes.data(), bytes.size());
    out.Commit();
    return true;
  } catch (const EStreamError&) {
    WriteErrors.push_back("Error writing file " + list);
    return false;
  }
}

void TKDXset::LockDocumentFile() {
  lock_.reset();
  fileInUse_ = false;
  // The reading program never writes a document: it neither takes the lock nor minds it.
  if (!file_ || ViewOnly || CurrentProgramProfile() == ProgramProfile::Reading) return;
  lock_ = DocumentFileLock::Take(file_->Descriptor());
  if (lock_) return;
  fileInUse_ = true;
  ShowWarning(std::string(kShareError) + "\rThe document is in use by another program: it is opened read-only.\r(" +
              fileName_ + ")");
}

bool TKDXset::SaveToFile(const std::string& fileName, int16_t version, uint8_t asIs) {
  WriteErrors.clear();
  if (authorsPending_) FillAuthors();  // before the header is kept for a save that fails
  if (fileName.empty()) {
    ShowError("Invalid file name!");
    return false;
  }
  std::error_code ec;
  const bool sameFile =
      !fileName_.empty() && (fileName == fileName_ || (FileExists(fileName) && fs::equivalent(fileName, fileName_, ec)));
  if (OnBeforeNew) OnBeforeNew();

  // Every view stores its page and shows none while the file is written. Leaving a page frees the frame
  // sets of its independent frames, which leave the list of views meanwhile.
  std::vector<std::pair<TKDXsetView*, int>> detached;
  if (asIs == 0) {
    ForEachStillListed(views_, [&detached](TKDXsetView* v) {
      detached.emplace_back(v, v->MainPageNumber());
      v->SetMainPageNumber(-1);
    });
  }
  fs::create_directories(FolderOf(fileName), ec);
  RemoveStaleTemporaries(fileName);

  const DocumentHeader before = header_;
  const bool modifiedBefore = Modified;
  // The document is written beside its target and renamed over it: a failed save leaves the target as
  // it was. A read-only target, or one that another program has open, is not replaced.
  std::unique_ptr<TSafeFile> out;
  for (;;) {
    // The question says which of the causes it met: another program, a read-only file or folder, a
    // full disk, or a place where no file can be made.
    std::string cause;
    try {
      if (DocumentFileLock::HeldElsewhere(FollowLinks(fileName))) {
        cause = "The file is in use by another program.\rPlease close application(s) that make access to file, then "
                "choose \"Yes\" to retry.";
        throw EStreamError("In use: " + fileName);
      }
      out = std::make_unique<TSafeFile>(fileName);
      break;
    } catch (const EDiskFull&) {
      cause = "The disk is full.\rMake room on it, then choose \"Yes\" to retry.";
    } catch (const ENotAFile&) {
      cause = "The name is taken by a device, a pipe or a socket, not a file: it is not replaced.\rChoose \"No\", then "
              "save under another name.";
    } catch (const EStreamError&) {
      if (cause.empty()) {
        if (IsReadOnlyFile(FollowLinks(fileName)))
          cause = "The file is read-only.\rMake it writable, then choose \"Yes\" to retry.";
        else if (fs::is_directory(FolderOf(FollowLinks(fileName)), ec) && ::access(FolderOf(FollowLinks(fileName)).c_str(), W_OK) != 0)
          cause = "Its folder is read-only.\rMake it writable, then choose \"Yes\" to retry.";
        else
          cause = "No file can be made there.\rChoose \"Yes\" to retry.";
      }
    }
    if (AskYesNo(cause + "\r(" + fileName + ")") != IDYES) {
      WriteErrors.push_back("Error writing file " + fileName);
      break;
    }
  }

  std::vector<uint8_t> fixedArea;
  // Held from before the rename until the document has opened its new file, so no other program can
  // take the file in between.
  std::unique_ptr<DocumentFileLock> newFileLock;
  if (out) {
    header_.SetKindCount(kSavedKindCount);
    header_.SetVersion(version);
    header_.SetDocVersion(WrapAdd(header_.DocVersion(), 1));
    header_.SetPixelsPerInch(kDocumentPixelsPerInch);
    if (header_.ExpPrefix().empty()) header_.SetExpPrefix(ExportPrefixOf(fileName, 16));
    if (header_.Title() == "Untitled") header_.SetTitle(ChangeFileExtension(FileNameOfPath(fileName), ""));
    try {
      // The password list reaches the new name before the document does: a failure leaves the document
      // bound to its old file and list, never to a new file without its passwords.
      if (WriteDocument(out->Stream(), fileName_, fixedArea) && CopyPasswordListFor(fileName) &&
          (!MakeBackup || MakeBackupOf(out->Target()))) {
        if (CurrentProgramProfile() != ProgramProfile::Reading) newFileLock = DocumentFileLock::Take(out->Stream().Descriptor());
        out->Commit();
      }
    } catch (const EDiskFull&) {
      WriteErrors.push_back("Error writing file " + fileName + ": the disk is full.");
    } catch (const std::exception&) {
      WriteErrors.push_back("Error writing file " + fileName);
    }
    out.reset();  // an uncommitted temporary file goes
    if (!WriteErrors.empty()) {
      header_ = before;  // the document stays as it was, bound to its old file
      Modified = modifiedBefore;
    }
  }

  if (WriteErrors.empty()) {
    Modified = false;
    passwordListName_ = ChangeFileExtension(fileName, ".vkp");
    // The open handle has read the old contents until now; the document continues from the new file,
    // as the save wrote it or, where only reading can tell, as it reads.
    if (sameFile || asIs != 1) {
      if (asIs != 0 || !GoOnFromSavedFile(fileName, fixedArea)) LoadFromFile(fileName);
    } else {
      CopyBackRecords(fixedArea);
    }
  }

  if (!ProgramClosing)
    for (auto& [view, page] : detached)
      if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->SetMainPageNumber(page);
  return WriteErrors.empty();
}

void TKDXset::SetExpPrefix(const std::string& prefix) { header_.SetExpPrefix(SafeExportPrefix(prefix, fileName_)); }

// ---- other documents

bool ReadOtherDocumentHeader(TStream& s, DocumentHeader& header, std::vector<KindTableEntry>& table,
                             int64_t& fixedStart) {
  try {
    const int64_t size = s.Size();
    if (size < kHeaderBytes) return false;
    s.SetPosition(0);
    s.ReadBuffer(header.Data(), static_cast<size_t>(kHeaderBytes));
    if (header.Version() > 2 || header.KindCount() > 26) return false;
    if (!ReadKindTable(s, header.KindCount(), size, table, nullptr)) return false;
    fixedStart = FixedAreaStart(header.KindCount());
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

namespace {

// Another document file opened for reading, with its header and kind table.
struct OtherDocument {
  explicit OtherDocument(const std::string& fileName) : file(fileName, FileMode::OpenRead) {}
  TFileStream file;
  DocumentHeader header;
  std::vector<KindTableEntry> table;
  int64_t fixedStart = 0;
};

// nullptr when the file is missing or its header cannot be read; a failing open throws.
std::unique_ptr<OtherDocument> OpenOtherDocument(const std::string& fileName) {
  if (!FileExists(fileName)) return nullptr;
  auto d = std::make_unique<OtherDocument>(fileName);
  if (!ReadOtherDocumentHeader(d->file, d->header, d->table, d->fixedStart)) return nullptr;
  return d;
}

}  // namespace

std::string LinkedDocPageFileName(const std::string& fileName, int32_t page, const std::string& extension) {
  if (page < 0) return std::string();
  try {
    const auto other = OpenOtherDocument(fileName);
    if (!other) return std::string();
    const DocumentHeader& h = other->header;
    if (h.Version() < 2) return "LinkToOldHypertext" + extension;
    const std::string prefix = SafeExportPrefix(h.ExpPrefix(), fileName);
    if (page == h.CoverPage()) return prefix + "_index" + extension;
    return prefix + "_" + IntToHexDigits(static_cast<uint32_t>(page), 6) + extension;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string LinkedDocPageTitle(const std::string& fileName, ObjectNumber number) {
  if (number < 0) return std::string();
  try {
    const auto other = OpenOtherDocument(fileName);
    if (!other) return std::string();
    const DocumentHeader& h = other->header;
    const int kind = (static_cast<uint32_t>(number) >> 24) & 0x7F;
    const int32_t index = IndexOfNumber(number);
    if (kind > h.KindCount()) return std::string();
    const KindTableEntry& e = other->table[static_cast<size_t>(kind)];
    if (index >= e.count || kind != testoHtml) return std::string();
    TKDXrecord r;
    const int n = std::min(e.size, kRecordBytes);
    other->file.SetPosition(other->fixedStart + e.offset + static_cast<int64_t>(e.size) * index);
    other->file.ReadBuffer(r.Data(), static_cast<size_t>(n));
    return r.Str(5, 71);
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace vellum
