// The stub's archive walk, licence command, extraction and the start of the command.
#include "stub/Unspool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "stub/StubText.h"

extern char** environ;

namespace vellum::stub {

namespace fs = std::filesystem;

namespace {

constexpr size_t kInputBlock = 64 * 1024;
constexpr size_t kOutputBlock = 128 * 1024;
constexpr size_t kLicenceReadLimit = 20000;
constexpr size_t kPasswordLimit = 79;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string JoinPath(const std::string& base, const std::vector<std::string>& parts, size_t count) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsPartFile(const std::string& relativePath) {
  const auto slash = relativePath.rfind('/');
  return relativePath.compare(slash == std::string::npos ? 0 : slash + 1, std::strlen(kPartFilePrefix), kPartFilePrefix) == 0;
}

bool FolderIsEmpty(const std::string& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  return !ec && it == fs::directory_iterator();
}

// Deletes the file at a path below the folder, each folder on the way opened without following a
// symbolic link: a link put in place of a folder cannot send the deletion anywhere else.
void UnlinkBelow(const std::string& folder, const std::string& relativePath) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = 0;
  while (fd >= 0) {
    const size_t slash = relativePath.find('/', start);
    const std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") break;
    if (slash == std::string::npos) {
      ::unlinkat(fd, part.c_str(), 0);  // a link itself is removed, never what it points to
      break;
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
    start = slash + 1;
  }
  if (fd >= 0) ::close(fd);
}

// The file the licence's command starts, below the destination (empty when the command names none
// there).
std::string CommandTarget(const StubCommand& command, const std::string& destination) {
  if (!command.IsSet()) return {};
  if (command.program[0] == '/') return command.program;
  std::vector<std::string> parts;
  bool isFolder = false;
  if (!SplitEntryName(command.program, parts, isFolder) || isFolder) return {};
  return JoinPath(destination, parts, parts.size());
}

// The program is running: it cannot be written until it ends.
bool RunningProgram(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int probe = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    return false;
  }
  return errno == ETXTBSY;
}

}  // namespace

// The cause of a write refused because something that is no file has the target's name (no error number
// says that).
constexpr int kNotAFile = -2;

std::string WriteFailureCause(int err) {
  switch (err) {
    case ETXTBSY: return "The program is running from this folder: close every reading window opened from it and install again.";
    case ENOSPC:
    case EDQUOT: return "There is no room left on the disk: make room and install again.";
    case EFBIG: return "The file is larger than the file-size limit allows.";
    case EACCES:
    case EPERM: return "You have no permission to write there.";
    case EROFS: return "The disk can only be read.";
    case kNotAFile: return "A device, a pipe or a socket has that name, not a file: it stays as it is.";
    case 0: return "The system gave no reason.";
    default: return std::strerror(err);
  }
}

// ---- sources and launcher

FileArchiveSource::FileArchiveSource(const std::string& path) { fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

FileArchiveSource::~FileArchiveSource() { Close(); }

bool FileArchiveSource::Close() {
  if (fd_ < 0) return true;
  const int r = ::close(fd_);
  fd_ = -1;
  return r == 0;
}

int64_t FileArchiveSource::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

size_t FileArchiveSource::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0 || offset < 0) return 0;
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t r = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

size_t MemoryArchiveSource::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (offset < 0 || static_cast<uint64_t>(offset) >= size_) return 0;
  const size_t n = std::min(count, size_ - static_cast<size_t>(offset));
  std::memcpy(buffer, data_ + offset, n);
  return n;
}

bool PosixLauncher::Launch(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workingFolder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0;
}

// ---- licence line

StubCommand ParseCommandLine(const std::string& line) {
  StubCommand c;
  const auto blank = line.find(' ');
  c.program = line.substr(0, blank);
  if (blank == std::string::npos) return c;
  std::string rest = line.substr(blank + 1);
  if (!rest.empty() && rest[0] == '/') {
    const auto end = rest.find(' ');
    c.args.push_back(rest.substr(0, end));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
  if (!rest.empty()) c.args.push_back(rest);
  return c;
}

LicenceLine ParseLicenceText(const std::string& bytes) {
  LicenceLine l;
  const std::string shown = bytes.substr(0, bytes.find('\0'));
  const char first = bytes.empty() ? '\0' : bytes[0];
  if (first != 'a' && first != 'e' && first != 'd') {
    l.text = shown;
    return l;
  }
  const auto lineEnd = std::min(bytes.find('\n'), bytes.find('\0'));
  const std::string line = bytes.substr(0, lineEnd);
  const auto lf = shown.find('\n');
  l.text = lf == std::string::npos ? std::string() : shown.substr(lf + 1);
  if (first == 'd' || line.size() <= 2) return l;
  l.command = line.substr(2);
  // The line normally ends with CR LF; a line with LF alone keeps its last character.
  if (!l.command.empty() && l.command.back() == '\r') l.command.pop_back();
  l.hasCommand = !l.command.empty();
  return l;
}

// ---- the walk

TUnspool::TUnspool(const ArchiveSource& source, int64_t archiveOffset, StubQuestions& questions,
                   StubLauncher& launcher)
    : source_(source), archiveOffset_(archiveOffset), questions_(questions), launcher_(launcher) {}

TUnspool::~TUnspool() = default;

bool TUnspool::AnyMarked() const { return std::find(marked_.begin(), marked_.end(), true) != marked_.end(); }

bool TUnspool::ReadLocalHeader(int64_t at, LocalHeader& h) {
  uint8_t b[30];
  if (at < 0 || source_.ReadAt(at, b, sizeof b) != sizeof b) return false;
  h.signature = Le32(b);
  if (h.signature != 0x04034B50u && h.signature != 0x50000000u) return false;
  h.flags = Le16(b + 6);
  h.method = Le16(b + 8);
  h.time = Le16(b + 10);
  h.date = Le16(b + 12);
  h.crc = Le32(b + 14);
  h.compressedSize = Le32(b + 18);
  h.uncompressedSize = Le32(b + 22);
  h.nameLength = Le16(b + 26);
  h.extraLength = Le16(b + 28);
  return true;
}

TExtractReport::Stop TUnspool::CheckArchive() {
  const int64_t size = source_.Size();
  uint8_t lengthField[4];
  if (archiveOffset_ < 8 || source_.ReadAt(archiveOffset_ - 8, lengthField, 4) != 4 ||
      static_cast<int64_t>(Le32(lengthField)) != size) {
    questions_.Message("Error", "Error in the archive size. Please repeat the download.");
    return TExtractReport::Stop::ArchiveSize;
  }
  if (archiveOffset_ > size) {
    questions_.Message("Error", "Error finding attached archive.");
    return TExtractReport::Stop::ArchiveMissing;
  }
  return TExtractReport::Stop::None;
}

TUnspool::Walk TUnspool::ReadEntry(int64_t at, ArchiveEntry& e) {
  if (!ReadLocalHeader(at, e.header)) return Walk::End;
  if (e.header.nameLength == 0) {
    questions_.Message("Error", "Error retreiving filename from archive.");
    return Walk::EmptyName;
  }
  e.name.assign(e.header.nameLength, '\0');
  if (source_.ReadAt(at + 30, e.name.data(), e.name.size()) != e.name.size()) return Walk::End;
  e.dataStart = at + 30 + e.header.nameLength;
  // Every step moves forward: the header and the name alone take at least 31 bytes.
  e.next = e.dataStart + static_cast<int64_t>(e.header.compressedSize);
  e.encrypted = e.header.flags & 0x0001;
  e.shownName = ShownArchiveName(e.name);
  return Walk::Entry;
}

void TUnspool::ExtractArchive(Pass pass) {
  if (pass == Pass::List)
    ListPass();
  else
    ExtractPass();
}

void TUnspool::ListPass() {
  if (CheckArchive() != TExtractReport::Stop::None) return;
  names_.clear();
  marked_.clear();
  ArchiveEntry e;
  for (int64_t pos = archiveOffset_;; pos = e.next) {
    if (ReadEntry(pos, e) != Walk::Entry) break;
    names_.push_back(e.shownName);
    marked_.push_back(true);
    // Only the first licence entry counts, and only as much of it as is shown is ever read.
    const std::string bare = FileNamePart(e.name);
    if (licenceRead_ || e.encrypted || LowerAscii(bare).rfind("!!licen", 0) != 0 ||
        bare.find('\0') != std::string::npos)
      continue;
    if (e.header.method != 0 && e.header.method != 8) {
      questions_.Message("Error", "Unsupported compression method");
      break;
    }
    std::string bytes;
    InflateEntry(e.header, e.dataStart, false, [&](const uint8_t* data, size_t n) {
      const size_t take = std::min(n, kLicenceReadLimit - bytes.size());
      bytes.append(reinterpret_cast<const char*>(data), take);
      return bytes.size() < kLicenceReadLimit;
    });
    ReadLicenceCommand(bytes);
    licenceRead_ = true;
  }
  if (names_.empty()) questions_.Message("Error", "Can't read archive header");
  // The document the command names gives the e-book's title (the install folder is named after it).
  title_.clear();
  const std::string document = DocumentName();
  if (document.empty()) return;
  for (int64_t pos = archiveOffset_;; pos = e.next) {
    if (ReadEntry(pos, e) != Walk::Entry) break;
    if (ArchiveTextToUtf8(e.name) == document) {
      ReadEbookTitle(e);
      break;
    }
  }
}

std::string TUnspool::DocumentName() const {
  if (command_.args.empty() || command_.args.back().empty() || command_.args.back()[0] == '/') return {};
  return command_.args.back();
}

void TUnspool::ReadEbookTitle(const ArchiveEntry& e) {
  // A document starts with "NORO" (any case), then its title: a length byte and up to 79 characters
  // of Windows-1252.
  constexpr size_t kTitleEnd = 4 + 1 + 79;
  if (e.encrypted || (e.header.method != 0 && e.header.method != 8)) return;
  std::string bytes;
  InflateEntry(e.header, e.dataStart, false, [&](const uint8_t* data, size_t n) {
    bytes.append(reinterpret_cast<const char*>(data), std::min(n, kTitleEnd - bytes.size()));
    return bytes.size() < kTitleEnd;
  });
  if (bytes.size() < 5 || LowerAscii(bytes.substr(0, 4)) != "noro") return;
  const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[4]), 79);
  std::string title = Win1252ToUtf8(bytes.substr(5, std::min(length, bytes.size() - 5)));
  const auto first = title.find_first_not_of(" \t");
  title = first == std::string::npos ? std::string() : title.substr(first, title.find_last_not_of(" \t") - first + 1);
  title_ = title;
}

std::string UserDataHome(const std::string& home) {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return StripTrailingSlashes(data);
  return StripTrailingSlashes(home) + "/.local/share";
}

std::string ProposedInstallFolder(const std::string& title, const std::string& documentName,
                                  const std::string& dataHome) {
  const auto folderName = [](const std::string& text) {
    std::string name;
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) continue;
      name += c == '/' || c == '\\' ? '-' : c;
    }
    // No leading dot (a hidden folder) or blank, no trailing blank or dot, at most 80 bytes of UTF-8.
    while (!name.empty() && (name[0] == '.' || name[0] == ' ' || name[0] == '-')) name.erase(0, 1);
    if (name.size() > 80) {
      size_t cut = 80;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name.resize(cut);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name;
  };
  std::string name = title == "Untitled" ? std::string() : folderName(title);
  if (name.empty()) {
    const std::string file = FileNamePart(documentName);
    name = folderName(file.substr(0, file.rfind('.')));
  }
  if (name.empty()) name = "E-book";
  return dataHome + "/ebooks/" + name;
}

void TUnspool::ExtractPass() {
  passOk_ = false;
  report_ = TExtractReport();
  report_.stop = CheckArchive();
  if (report_.stop != TExtractReport::Stop::None) return;

  ArchiveEntry e;
  size_t index = 0;
  for (int64_t pos = archiveOffset_;; pos = e.next, ++index) {
    const Walk w = ReadEntry(pos, e);
    if (w == Walk::End) break;
    if (w == Walk::EmptyName) {
      report_.stop = TExtractReport::Stop::EmptyName;
      break;
    }
    if (index >= marked_.size()) {  // an extract pass without a list pass before it
      names_.push_back(e.shownName);
      marked_.push_back(true);
    }
    if (!ExtractListedEntry(e, index)) break;
  }

  // The checksum box is for data the archive holds damaged; every other cause (a folder that cannot
  // be made, a name the disk refuses, a refused password) is told by the closing report alone.
  const bool damagedData = !report_.damaged.empty() || !report_.wrongSize.empty() ||
                           report_.stop == TExtractReport::Stop::Truncated;
  if (damagedData && AnyMarked()) {
    questions_.Message("Error", "CRC error");
    questions_.Status("CRC error");
  }
  passOk_ = report_.Clean() && !AnyMarked();
}

bool TUnspool::PasswordStep(const ArchiveEntry& e) {
  const LocalHeader& h = e.header;
  uint8_t header[12];
  if (h.compressedSize < 12 || source_.ReadAt(e.dataStart, header, 12) != 12) {
    report_.stop = TExtractReport::Stop::Truncated;  // the entry stays marked and counts as damaged
    return false;
  }
  bool ok = !lastPassword_.empty() && CheckPassword(header, lastPassword_, h.flags, h.time, h.crc, keys_);
  for (int question = 0; !ok && question < 3; ++question) {
    lastPassword_ = Utf8ToWin1252(questions_.AskPassword()).substr(0, kPasswordLimit);
    ok = CheckPassword(header, lastPassword_, h.flags, h.time, h.crc, keys_);
  }
  if (!ok) report_.stop = TExtractReport::Stop::Password;
  return ok;
}

namespace {
// Removes the folders, the last made first, as far as they are empty.
void RemoveMadeFolders(std::vector<std::string>& made, size_t from = 0) {
  while (made.size() > from) {
    ::rmdir(made.back().c_str());
    made.pop_back();
  }
}
}  // namespace

bool TUnspool::ExtractListedEntry(const ArchiveEntry& e, size_t index) {
  const auto stopHere = [&](TExtractReport::Stop why) {
    if (why != TExtractReport::Stop::None) report_.stop = why;
    report_.stoppedAt = e.shownName;
    return false;
  };
  if (e.encrypted && !PasswordStep(e)) return stopHere(TExtractReport::Stop::None);

  std::vector<std::string> parts;
  bool isFolder = false;
  if (!SplitEntryName(e.name, parts, isFolder)) {
    report_.outside.push_back(e.shownName);
    marked_[index] = false;
    return true;
  }
  // A marker from the archive would let the uninstaller delete a folder that held the user's files.
  // Compared without regard to case: on a case-folding file system ".VELLUM-INSTALL" is the marker.
  const std::string marker = LowerAscii(kInstallMarker);
  if (std::any_of(parts.begin(), parts.end(), [&](const std::string& p) { return LowerAscii(p) == marker; })) {
    report_.reserved.push_back(e.shownName);
    marked_[index] = false;
    return true;
  }
  for (auto& p : parts) p = ArchiveTextToUtf8(p);
  const std::string target = JoinPath(DestinationFolder, parts, parts.size());
  const std::string fileName = parts.back();

  if (isFolder) {
    if (!EnsureTargetFolder(DestinationFolder, parts, true)) return stopHere(TExtractReport::Stop::Folder);
    marked_[index] = false;
    return true;
  }

  const std::string lowerName = LowerAscii(fileName);
  if (!command_.IsSet() && lowerName.rfind("zettar", 0) == 0 && (lowerName.size() <= 7 || lowerName[7] != 'r') &&
      lowerName.size() >= 4 && lowerName.compare(lowerName.size() - 4, 4, ".exe") == 0) {
    command_.program = target;
    command_.args = {"/INIT"};
  }

  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    // A program that runs from this folder cannot be replaced: said before any question about it.
    if (RunningProgram(target)) {
      lastErrno_ = ETXTBSY;
      questions_.Message("Couldn't open...", target + "\n\n" + WriteFailureCause(ETXTBSY));
      report_.notWritten.push_back(e.shownName);
      report_.notWrittenErrno.push_back(ETXTBSY);
      return true;
    }
    // A device, a pipe or a socket of that name is never replaced by a file (every later writer to it
    // would write into the file): refused before any question about it.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) {
      lastErrno_ = kNotAFile;
      questions_.Message("Couldn't open...", target + "\n\n" + WriteFailureCause(kNotAFile));
      report_.notWritten.push_back(e.shownName);
      report_.notWrittenErrno.push_back(kNotAFile);
      return true;
    }
    bool overwrite = overwriteMode == OverwriteAll;
    if (overwriteMode == AskEach) {
      bool dontAskAgain = false;
      overwrite = questions_.AskOverwrite(fileName, dontAskAgain);
      if (dontAskAgain) overwriteMode = overwrite ? OverwriteAll : SkipExisting;
    }
    if (!overwrite) {
      report_.kept.push_back(e.shownName);
      keptPaths_.insert(target);
      marked_[index] = false;
      return true;
    }
  }
  std::vector<std::string> madeFolders;
  if (!EnsureTargetFolder(DestinationFolder, parts, false, &madeFolders)) return stopHere(TExtractReport::Stop::Folder);
  const EntryResult result = ExtractEntry(e.header, e.dataStart, target, e.encrypted);
  // A file that could not be written (its name too long, say) leaves no folder made for it.
  if (result == EntryResult::NotWritten) RemoveMadeFolders(madeFolders);
  switch (result) {
    case EntryResult::Written:
      report_.extracted.push_back(e.shownName);
      marked_[index] = false;
      return true;
    case EntryResult::Damaged:
      report_.damaged.push_back(e.shownName);
      return true;
    case EntryResult::WrongSize:
      report_.wrongSize.push_back(e.shownName);
      return true;
    case EntryResult::NotWritten:
      report_.notWritten.push_back(e.shownName);
      report_.notWrittenErrno.push_back(lastErrno_);
      return true;
    case EntryResult::Unsupported:
      break;
  }
  return stopHere(TExtractReport::Stop::Method);
}

bool TUnspool::EnsureTargetFolder(const std::string& base, const std::vector<std::string>& parts, bool wholePath,
                                  std::vector<std::string>* made) {
  // Every folder below the destination must be a real folder, never a symbolic link, so that
  // nothing is written outside the destination.
  const size_t count = wholePath ? parts.size() : parts.size() - 1;
  std::vector<std::string> mine;
  const auto fail = [&](const std::string& path) {
    questions_.Message("Error Changing Dir", path);
    RemoveMadeFolders(mine);  // a path refused part way (a name too long, say) leaves no folder behind
    return false;
  };
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      const int rc = ::mkdir(path.c_str(), 0777);
      if (rc != 0 && errno != EEXIST) return fail(path);
      if (rc == 0) mine.push_back(path);
      if (::lstat(path.c_str(), &st) != 0) return fail(path);
    }
    if (!S_ISDIR(st.st_mode)) return fail(path);
  }
  if (made) made->insert(made->end(), mine.begin(), mine.end());
  return true;
}

TUnspool::Inflated TUnspool::InflateEntry(const LocalHeader& h, int64_t dataStart, bool encrypted,
                                          const std::function<bool(const uint8_t*, size_t)>& sink) {
  Inflated out;
  const int64_t skip = encrypted ? 12 : 0;
  int64_t readPos = dataStart + skip;
  uint64_t remaining = h.compressedSize > skip ? h.compressedSize - static_cast<uint64_t>(skip) : 0;
  // Output beyond the size the header declares is not handed on: the entry is then damaged anyway.
  uint64_t allowed = h.uncompressedSize;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool shortRead = false;
  std::vector<uint8_t> in(kInputBlock);

  auto fill = [&](size_t want) -> size_t {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want, remaining));
    const size_t got = n ? source_.ReadAt(readPos, in.data(), n) : 0;
    if (encrypted) keys_.Decrypt(in.data(), got);
    readPos += static_cast<int64_t>(got);
    if (got < n) shortRead = true;
    remaining = got < n ? 0 : remaining - got;
    return got;
  };
  auto emit = [&](const uint8_t* data, size_t n) {
    if (n > allowed) {
      out.tooLong = true;
      return;
    }
    allowed -= n;
    crc = crc32(crc, data, static_cast<uInt>(n));
    if (!sink(data, n)) out.stopped = true;
  };
  const auto going = [&] { return !out.tooLong && !out.stopped; };

  if (h.method == 0) {
    while (going()) {
      const size_t got = fill(in.size());
      if (got == 0) break;
      emit(in.data(), got);
    }
    out.complete = !shortRead && !out.stopped;
  } else {
    std::vector<uint8_t> buffer(kOutputBlock);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) == Z_OK) {
      int r = Z_OK;
      while (going()) {
        if (z.avail_in == 0) {
          z.next_in = in.data();
          z.avail_in = static_cast<uInt>(fill(in.size()));
        }
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = buffer.size() - z.avail_out;
        if (produced) emit(buffer.data(), produced);
        if (r == Z_STREAM_END) {
          out.complete = !out.stopped;
          break;
        }
        if (r != Z_OK) break;  // damaged data or nothing left to read
        if (produced == 0 && z.avail_in == 0 && remaining == 0) break;
      }
      inflateEnd(&z);
    }
  }
  out.crcMatches = static_cast<uint32_t>(crc) == h.crc;
  // A checksum says nothing about bytes that are missing: the header's size must be met exactly.
  out.sizeMatches = allowed == 0 && !out.tooLong;
  return out;
}

TUnspool::EntryResult TUnspool::ExtractEntry(const LocalHeader& h, int64_t dataStart, const std::string& target,
                                             bool encrypted) {
  lastErrno_ = 0;
  if (h.method != 0 && h.method != 8) {
    questions_.Message("Error", "Unsupported compression method");
    return EntryResult::Unsupported;
  }
  // A program that runs from this folder cannot be replaced: the reader has to close it first.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const int probe = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (probe >= 0) {
      ::close(probe);
    } else if (errno == ETXTBSY) {
      lastErrno_ = ETXTBSY;
      questions_.Message("Couldn't open...", target + "\n\n" + WriteFailureCause(ETXTBSY));
      return EntryResult::NotWritten;
    }
  }
  // The data go into a part file beside the target, which takes the target's place only when it is
  // whole: a full disk or a broken-off install leaves no half file under the target's name (and an
  // earlier version of it stays as it was).
  const std::string folder = target.substr(0, target.rfind('/'));
  std::string part;
  int fd = -1;
  for (int k = 0; fd < 0 && k < 100; ++k) {
    part = folder + "/" + kPartFilePrefix + std::to_string(::getpid()) + "-" + std::to_string(k);
    NoteInMarker(part);
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    lastErrno_ = errno;
    questions_.Message("Couldn't open...", target + "\n\n" + WriteFailureCause(lastErrno_));
    return EntryResult::NotWritten;
  }
  NoteInMarker(target);
  questions_.Status("Extracting: " + target);
  int writeErrno = 0;
  const Inflated r = InflateEntry(h, dataStart, encrypted, [&](const uint8_t* data, size_t n) {
    if (WriteAll(fd, data, n)) return true;
    writeErrno = errno ? errno : EIO;
    return false;
  });
  bool writeFailed = r.stopped;
  if (!writeFailed && ::fsync(fd) != 0 && errno != EINVAL) {
    writeErrno = errno;
    writeFailed = true;
  }
  // The program the command starts is executable from the moment it has its name: an install broken
  // off after the rename leaves a program that runs.
  if (!writeFailed && r.complete && r.crcMatches && r.sizeMatches && target == CommandTarget(command_, DestinationFolder)) {
    struct stat written {};
    if (::fstat(fd, &written) == 0) {
      const mode_t readBits = written.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
      ::fchmod(fd, (written.st_mode & 07777) | (readBits >> 2));
    }
  }
  if (::close(fd) != 0 && !writeFailed) {
    writeErrno = errno;
    questions_.Message("Error Closing...", target);
    writeFailed = true;
  }
  const bool sizeRefused = !writeFailed && r.complete && r.crcMatches && !r.sizeMatches;
  // Damaged data never take the place of a file: an earlier good copy stays, and a first install
  // gets no broken file under the entry's name.
  const bool damaged = !writeFailed && !sizeRefused && (!r.complete || !r.crcMatches);
  if (writeFailed || sizeRefused || damaged) {
    // Data that are not the size the archive declares are refused whole: nothing of them stays.
    ::unlink(part.c_str());
    if (sizeRefused) return EntryResult::WrongSize;
    if (damaged) return EntryResult::Damaged;
    lastErrno_ = writeErrno;
    return EntryResult::NotWritten;
  }
  if (::rename(part.c_str(), target.c_str()) != 0) {
    lastErrno_ = errno;
    ::unlink(part.c_str());
    return EntryResult::NotWritten;
  }
  written_.insert(target);
  return EntryResult::Written;
}

void TUnspool::ReadLicenceCommand(const std::string& bytes) {
  const LicenceLine line = ParseLicenceText(bytes);
  if (line.hasCommand) command_ = ParseCommandLine(ArchiveTextToUtf8(line.command));
  questions_.ShowLicence(ArchiveTextToUtf8(line.text));
}

std::string TUnspool::Install(const std::string& folder) {
  std::error_code ec;
  std::string dest = folder.empty() ? fs::current_path(ec).string() : folder;
  dest = StripTrailingSlashes(dest);
  DestinationFolder = dest;
  passOk_ = false;
  folderFailed_ = false;
  folderErrno_ = 0;
  report_ = TExtractReport();
  commandOutcome_ = CommandOutcome::NotSet;
  written_.clear();
  keptPaths_.clear();
  bool takenBack = false;
  const std::string marker = dest + "/" + kInstallMarker;
  // The e-book's program running from the folder (its reading window open) is told before anything is
  // asked or written: nothing is installed under the open window.
  if (const std::string program = CommandTarget(command_, dest); RunningProgram(program)) {
    commandOutcome_ = CommandOutcome::PassFailed;
    questions_.Message("Couldn't open...", program + "\n\n" + WriteFailureCause(ETXTBSY) + "\n\nNothing was installed.");
    return dest;
  }
  const bool existed = fs::exists(fs::symlink_status(dest, ec));
  const bool wasEmpty = existed && fs::is_directory(dest, ec) && FolderIsEmpty(dest);
  const bool wasMarked = fs::is_regular_file(fs::symlink_status(marker, ec));
  // The folders this installation makes, deepest first: taken away again when nothing went into them.
  std::vector<fs::path> made;
  for (fs::path p = fs::path(dest); !p.empty() && p != p.parent_path() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path())
    made.push_back(p);
  fs::create_directories(dest, ec);
  if (!fs::is_directory(dest, ec)) {
    folderErrno_ = errno;
    std::error_code mk;
    fs::create_directories(dest, mk);
    if (mk) folderErrno_ = mk.value();
    questions_.Message("Error Changing Dir", dest + "\n\n" + WriteFailureCause(folderErrno_));
    folderFailed_ = true;
  } else {
    // Whether the folder is the installation's own is decided before anything is written into it.
    const bool own = !existed || wasEmpty || wasMarked || HoldsOnlyArchiveFiles(dest);
    BeginInstallMarker(marker, wasMarked, !own, made.empty() ? 0 : made.size() - 1);
    ExtractArchive(Pass::Extract);
    FinishInstallMarker(marker);
    RunCommand();
    // A first install of an e-book from a damaged download could never be opened or uninstalled from a
    // menu: what it wrote goes again, with the folders that held only that.
    const bool damagedDownload = !report_.damaged.empty() || !report_.wrongSize.empty() ||
                                 report_.stop == TExtractReport::Stop::Truncated;
    takenBack = !wasMarked && !written_.empty() && command_.IsSet() && !passOk_ && damagedDownload;
    if (takenBack) {
      const std::string prefix = dest + "/";
      for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
        if (it->rfind(prefix, 0) != 0) continue;
        const std::string relative = it->substr(prefix.size());
        UnlinkBelow(dest, relative);
        for (size_t slash = relative.rfind('/'); slash != std::string::npos && slash > 0; slash = relative.rfind('/', slash - 1))
          if (::rmdir((prefix + relative.substr(0, slash)).c_str()) != 0) break;
      }
    }
    if ((written_.empty() || takenBack) && !wasMarked) {
      // Nothing was extracted (or kept): no marker, and no empty folder, stays behind.
      fs::remove(marker, ec);
      for (const fs::path& p : made)
        if (!fs::remove(p, ec)) break;
    }
  }
  if (folderFailed_ && command_.IsSet()) commandOutcome_ = CommandOutcome::NoFolder;
  if (!CommandStarted() && (command_.IsSet() || !passOk_)) {
    std::string text = ReportText();
    if (takenBack)
      text += "\n\nThe files written were taken away again: nothing of the incomplete installation stays in " + dest + ".";
    if (!report_.damaged.empty() || !report_.wrongSize.empty() || report_.stop == TExtractReport::Stop::Truncated ||
        report_.stop == TExtractReport::Stop::ArchiveSize)
      text += "\n\nThe e-book's file is damaged (a download broken off or changed on the way): no damaged file took the "
              "place of one that was there. Please download the e-book again.";
    questions_.Message("E-book Setup", text);
  }
  return dest;
}

std::string InstallMarkerLine(const std::string& relativePath) {
  std::string line;
  for (const char c : relativePath) {
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else line += c;
  }
  return line;
}

bool TUnspool::HoldsOnlyArchiveFiles(const std::string& folder) {
  std::set<std::string> entries;
  ArchiveEntry e;
  for (int64_t pos = archiveOffset_;; pos = e.next) {
    if (ReadEntry(pos, e) != Walk::Entry) break;
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(e.name, parts, isFolder) || isFolder) continue;
    std::string path;
    for (const auto& p : parts) path += (path.empty() ? "" : "/") + ArchiveTextToUtf8(p);
    entries.insert(path);
  }
  std::error_code ec;
  size_t files = 0;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(st)) continue;
    const std::string relative = it->path().string().substr(folder.size() + 1);
    if (!fs::is_regular_file(st) || (!entries.count(relative) && !IsPartFile(relative))) return false;
    ++files;
  }
  return !ec && files > 0;
}

void TUnspool::BeginInstallMarker(const std::string& marker, bool wasMarked, bool shared, size_t parentsMade) {
  markerPrior_.clear();
  markerLists_ = true;
  if (wasMarked) {
    const int in = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in >= 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) markerPrior_.append(buffer, static_cast<size_t>(n));
      ::close(in);
    }
    // A marker of an earlier build lists nothing: the folder's files cannot be told apart, and a list
    // of this installation's files alone would count the earlier ones as the reader's.
    if (markerPrior_.empty()) {
      markerLists_ = false;
      return;
    }
    if (markerPrior_.back() != '\n') markerPrior_ += '\n';
    // Part files an install broken off left behind are its own: they go now.
    for (size_t at = markerPrior_.find('\n'); at != std::string::npos && at + 1 < markerPrior_.size();) {
      const size_t end = markerPrior_.find('\n', at + 1);
      const std::string line = markerPrior_.substr(at + 1, end - at - 1);
      if (IsPartFile(line)) UnlinkBelow(DestinationFolder, line);
      at = end;
    }
  } else {
    markerPrior_ = std::string(shared ? kInstallMarkerSharedHeading : kInstallMarkerHeading) + "\n";
    std::string up;
    for (size_t i = 0; i < parentsMade; ++i) markerPrior_ += (up += "../") + "\n";
  }
  markerFd_ = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (markerFd_ >= 0) WriteAll(markerFd_, reinterpret_cast<const uint8_t*>(markerPrior_.data()), markerPrior_.size());
}

void TUnspool::NoteInMarker(const std::string& path) {
  const std::string prefix = DestinationFolder + "/";
  if (markerFd_ < 0 || path.rfind(prefix, 0) != 0) return;
  const std::string line = InstallMarkerLine(path.substr(prefix.size())) + "\n";
  WriteAll(markerFd_, reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

void TUnspool::FinishInstallMarker(const std::string& marker) {
  // Through a part file as well: the marker never lacks a line it had.
  const std::string part = DestinationFolder + "/" + kPartFilePrefix + "marker";
  NoteInMarker(part);
  if (markerFd_ >= 0) ::close(markerFd_);
  markerFd_ = -1;
  if (!markerLists_) return;
  // The earlier lines (without part files, which are gone) and the files this run wrote, each once:
  // the lines already there are looked up in a set, so that the work grows with the entries, not with
  // their square, and the window is told now and then that the setup is still at work.
  std::string text;
  std::unordered_set<std::string> listed;
  size_t steps = 0;
  const auto answer = [&] {
    if (++steps % 4096 == 0) questions_.Status("Finishing the installation...");
  };
  for (size_t at = 0; at < markerPrior_.size();) {
    size_t end = markerPrior_.find('\n', at);
    if (end == std::string::npos) end = markerPrior_.size();
    std::string line = markerPrior_.substr(at, end - at);
    // An install broken off after replacing a file listed it once more: each line stays once.
    if (at == 0) text += line + "\n";
    else if (!IsPartFile(line) && listed.insert(line).second) text += line + "\n";
    at = end + 1;
    answer();
  }
  const std::string prefix = DestinationFolder + "/";
  for (const std::string& path : written_) {
    answer();
    std::error_code ec;
    if (path.rfind(prefix, 0) != 0 || !fs::exists(fs::symlink_status(path, ec))) continue;
    std::string line = InstallMarkerLine(path.substr(prefix.size()));
    if (!listed.insert(line).second) continue;
    text += line + "\n";
  }
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (::close(fd) == 0 && ok && ::rename(part.c_str(), marker.c_str()) == 0) return;
  ::unlink(part.c_str());
}

void TUnspool::RunCommand() {
  if (!command_.IsSet()) return;
  if (!passOk_) {
    commandOutcome_ = CommandOutcome::PassFailed;
    return;
  }
  commandOutcome_ = CommandOutcome::NotExtracted;
  std::error_code ec;
  const fs::path base = fs::canonical(DestinationFolder, ec);
  if (ec) return;
  std::string path;
  if (command_.program[0] == '/') {
    path = command_.program;
  } else {
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(command_.program, parts, isFolder) || isFolder) {
      commandOutcome_ = CommandOutcome::Outside;
      return;
    }
    path = JoinPath(base.string(), parts, parts.size());
  }
  // The command may only start a program that this extraction put inside the destination.
  const std::string prefix = base.string() == "/" ? "/" : base.string() + "/";
  const fs::path program = fs::canonical(path, ec);
  if (ec) {
    // Not there at all: outside when even its folder lies outside, else it was never extracted.
    const std::string named = fs::weakly_canonical(path, ec).string();
    if (ec || named.rfind(prefix, 0) != 0) commandOutcome_ = CommandOutcome::Outside;
    return;
  }
  if (program.string().rfind(prefix, 0) != 0) {
    commandOutcome_ = CommandOutcome::Outside;
    return;
  }
  // Only a file this installation wrote itself is made executable and started: a file of the same
  // name that was already in the folder (kept, or never in the archive) is the user's own.
  const bool ours = std::any_of(written_.begin(), written_.end(), [&](const std::string& w) {
    std::error_code wec;
    const fs::path p = fs::canonical(w, wec);
    return !wec && p == program;
  });
  if (!ours) {
    const bool kept = std::any_of(keptPaths_.begin(), keptPaths_.end(), [&](const std::string& k) {
      std::error_code kec;
      const fs::path p = fs::canonical(k, kec);
      return !kec && p == program;
    });
    commandOutcome_ = kept ? CommandOutcome::KeptExisting : CommandOutcome::NotFromArchive;
    return;
  }
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const mode_t readBits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  ::chmod(program.c_str(), (st.st_mode & 07777) | (readBits >> 2));
  commandOutcome_ = launcher_.Launch(program.string(), command_.args, base.string()) ? CommandOutcome::Started
                                                                                        : CommandOutcome::LaunchFailed;
}

namespace {

// "a", "a and b", "a, b and 3 more": names quoted, at most a handful of them.
std::string NameList(const std::vector<std::string>& names) {
  constexpr size_t kShown = 8;
  std::string out;
  const size_t shown = std::min(names.size(), kShown);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == shown && names.size() == shown ? " and " : ", ";
    out += "\"" + names[i] + "\"";
  }
  if (names.size() > shown) out += " and " + std::to_string(names.size() - shown) + " more";
  return out;
}

std::string Files(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

std::string TUnspool::ReportText() const {
  const TExtractReport& r = report_;
  using Stop = TExtractReport::Stop;
  std::string text;
  if (r.extracted.empty())
    text = "Nothing was extracted to " + DestinationFolder + ".";
  else
    text = Files(r.extracted.size()) + " extracted to " + DestinationFolder + ": " + NameList(r.extracted) + ".";
  if (!r.kept.empty()) text += "\n" + Files(r.kept.size()) + " already there kept: " + NameList(r.kept) + ".";

  text += command_.IsSet() ? "\n\nThe e-book was not opened:" : "\n\nThe installation is not complete:";
  size_t reasons = 0;
  const auto reason = [&](const std::string& line) {
    text += "\n- " + line;
    ++reasons;
  };
  if (folderFailed_) reason("the install folder could not be made. " + WriteFailureCause(folderErrno_));
  if (!r.damaged.empty()) reason("damaged in the archive (CRC error): " + NameList(r.damaged) + ".");
  if (!r.wrongSize.empty())
    reason("damaged in the archive (the data are not the size the archive declares): " + NameList(r.wrongSize) + ".");
  // Grouped by what they lacked: the running program, room on the disk...
  for (size_t i = 0; i < r.notWritten.size(); ++i) {
    const int err = i < r.notWrittenErrno.size() ? r.notWrittenErrno[i] : 0;
    bool told = false;
    for (size_t j = 0; j < i && !told; ++j) told = (j < r.notWrittenErrno.size() ? r.notWrittenErrno[j] : 0) == err;
    if (told) continue;
    std::vector<std::string> names;
    for (size_t j = i; j < r.notWritten.size(); ++j)
      if ((j < r.notWrittenErrno.size() ? r.notWrittenErrno[j] : 0) == err) names.push_back(r.notWritten[j]);
    reason("could not be written: " + NameList(names) + ". " + WriteFailureCause(err));
  }
  if (!r.outside.empty())
    reason("not extracted, the name points outside the install folder: " + NameList(r.outside) + ".");
  if (!r.reserved.empty())
    reason("not extracted, the name is reserved for the installation's own marker: " + NameList(r.reserved) + ".");
  const std::string rest = "; the entries after it were not extracted.";
  switch (r.stop) {
    case Stop::None: break;
    case Stop::ArchiveSize: reason("the archive is incomplete; please repeat the download."); break;
    case Stop::ArchiveMissing: reason("the archive could not be found."); break;
    case Stop::EmptyName: reason("the archive holds an entry without a name; the entries after it were not read."); break;
    case Stop::Password: reason("no right password was given for \"" + r.stoppedAt + "\"" + rest); break;
    case Stop::Truncated: reason("\"" + r.stoppedAt + "\" is damaged in the archive" + rest); break;
    case Stop::Folder: reason("the folder for \"" + r.stoppedAt + "\" could not be made" + rest); break;
    case Stop::Method: reason("\"" + r.stoppedAt + "\" uses an unsupported compression method" + rest); break;
  }
  const std::string program = "the program \"" + command_.program + "\"";
  switch (commandOutcome_) {
    case CommandOutcome::Outside: reason(program + " lies outside the install folder and was not started."); break;
    case CommandOutcome::NotExtracted: reason(program + " is not in the install folder."); break;
    case CommandOutcome::KeptExisting:
      reason(program + " was already in the install folder and was kept; this installation did not write it, so it was not started.");
      break;
    case CommandOutcome::NotFromArchive:
      reason(program + " in the install folder was not extracted from the archive, so it was not started.");
      break;
    case CommandOutcome::LaunchFailed: reason(program + " could not be started."); break;
    default: break;
  }
  if (reasons == 0) reason("not every entry of the archive could be extracted.");
  return text;
}

}  // namespace vellum::stub
