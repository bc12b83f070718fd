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

bool FolderIsEmpty(const std::string& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  return !ec && it == fs::directory_iterator();
}

}  // namespace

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

TUnspool::~TUnspool() {
  if (!privateFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(privateFolder_, ec);
  }
}

bool TUnspool::MakePrivateFolder() {
  if (!privateFolder_.empty()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/unspool-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return false;
  privateFolder_ = buf.data();
  return true;
}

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

void TUnspool::ExtractArchive(Pass pass) {
  const bool listing = pass == Pass::List;
  if (!listing) {
    passOk_ = false;
    writeFailed_ = false;
  }
  const int64_t size = source_.Size();
  uint8_t lengthField[4];
  if (archiveOffset_ < 8 || source_.ReadAt(archiveOffset_ - 8, lengthField, 4) != 4 ||
      static_cast<int64_t>(Le32(lengthField)) != size) {
    questions_.Message("Error", "Error in the archive size. Please repeat the download.");
    return;
  }
  if (archiveOffset_ > size) {
    questions_.Message("Error", "Error finding attached archive.");
    return;
  }
  if (listing) {
    names_.clear();
    marked_.clear();
  }

  bool passwordStepOk = true;
  bool refused = false;
  bool stopped = false;
  size_t index = 0;
  LocalHeader h;
  for (int64_t pos = archiveOffset_; !stopped && ReadLocalHeader(pos, h); ++index) {
    if (h.nameLength == 0) {
      questions_.Message("Error", "Error retreiving filename from archive.");
      stopped = true;
      break;
    }
    std::string name(h.nameLength, '\0');
    if (source_.ReadAt(pos + 30, name.data(), name.size()) != name.size()) break;
    const int64_t dataStart = pos + 30 + h.nameLength;
    // Every step moves forward: the header and the name alone take at least 31 bytes.
    const int64_t next = dataStart + static_cast<int64_t>(h.compressedSize);
    const bool encrypted = h.flags & 0x0001;
    const std::string shownName = ArchiveTextToUtf8(name.substr(0, name.find('\0')));

    if (listing) {
      names_.push_back(shownName);
      marked_.push_back(true);
      const std::string bare = FileNamePart(name);
      if (!licenceRead_ && !encrypted && LowerAscii(bare).rfind("!!licen", 0) == 0 &&
          bare.find('\0') == std::string::npos) {
        if (!MakePrivateFolder()) {
          questions_.Message("Error Changing Dir", "temporary folder");
          stopped = true;
          break;
        }
        const std::string target = privateFolder_ + "/" + bare;
        bool crcOk = false;
        if (!ExtractEntry(h, dataStart, target, false, crcOk)) {
          stopped = true;
          break;
        }
        ReadLicenceCommand(target);
        licenceRead_ = true;
      }
      pos = next;
      continue;
    }

    if (index >= marked_.size()) {  // an extract pass without a list pass before it
      names_.push_back(shownName);
      marked_.push_back(true);
    }
    if (encrypted) {
      uint8_t header[12];
      if (h.compressedSize < 12 || source_.ReadAt(dataStart, header, 12) != 12) {
        stopped = true;  // the entry stays marked and is reported below
        break;
      }
      bool ok = !lastPassword_.empty() && CheckPassword(header, lastPassword_, h.flags, h.time, h.crc, keys_);
      for (int question = 0; !ok && question < 3; ++question) {
        lastPassword_ = Utf8ToWin1252(questions_.AskPassword()).substr(0, kPasswordLimit);
        ok = CheckPassword(header, lastPassword_, h.flags, h.time, h.crc, keys_);
      }
      if (!ok) {
        passwordStepOk = false;
        break;
      }
    }

    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(name, parts, isFolder)) {
      questions_.Message("Error", "The archive entry \"" + shownName +
                                      "\" was not extracted: its name points outside the install folder.");
      refused = true;
      marked_[index] = false;
      pos = next;
      continue;
    }
    for (auto& p : parts) p = ArchiveTextToUtf8(p);
    const std::string target = JoinPath(DestinationFolder, parts, parts.size());
    const std::string fileName = parts.back();

    if (isFolder) {
      if (!EnsureTargetFolder(DestinationFolder, parts, true)) {
        stopped = true;
        break;
      }
      marked_[index] = false;
      pos = next;
      continue;
    }

    const std::string lowerName = LowerAscii(fileName);
    if (!command_.IsSet() && lowerName.rfind("zettar", 0) == 0 &&
        (lowerName.size() <= 7 || lowerName[7] != 'r') && lowerName.size() >= 4 &&
        lowerName.compare(lowerName.size() - 4, 4, ".exe") == 0) {
      command_.program = target;
      command_.args = {"/INIT"};
    }

    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      bool overwrite = overwriteMode == OverwriteAll;
      if (overwriteMode == AskEach) {
        bool dontAskAgain = false;
        overwrite = questions_.AskOverwrite(fileName, dontAskAgain);
        if (dontAskAgain) overwriteMode = overwrite ? OverwriteAll : SkipExisting;
      }
      if (!overwrite) {
        marked_[index] = false;
        pos = next;
        continue;
      }
    }
    if (!EnsureTargetFolder(DestinationFolder, parts, false)) {
      stopped = true;
      break;
    }
    bool crcOk = false;
    if (!ExtractEntry(h, dataStart, target, encrypted, crcOk)) {
      stopped = true;
      break;
    }
    if (crcOk) marked_[index] = false;
    pos = next;
  }

  if (listing) {
    if (names_.empty()) questions_.Message("Error", "Can't read archive header");
    return;
  }
  if (passwordStepOk && AnyMarked()) {
    questions_.Message("Error", "CRC error");
    questions_.Status("CRC error");
  }
  passOk_ = passwordStepOk && !stopped && !refused && !writeFailed_ && !AnyMarked();
}

bool TUnspool::EnsureTargetFolder(const std::string& base, const std::vector<std::string>& parts,
                                  bool wholePath) {
  // Every folder below the destination must be a real folder, never a symbolic link, so that
  // nothing is written outside the destination.
  const size_t count = wholePath ? parts.size() : parts.size() - 1;
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        questions_.Message("Error Changing Dir", path);
        return false;
      }
      if (::lstat(path.c_str(), &st) != 0) {
        questions_.Message("Error Changing Dir", path);
        return false;
      }
    }
    if (!S_ISDIR(st.st_mode)) {
      questions_.Message("Error Changing Dir", path);
      return false;
    }
  }
  return true;
}

bool TUnspool::ExtractEntry(const LocalHeader& h, int64_t dataStart, const std::string& target, bool encrypted,
                            bool& crcOk) {
  crcOk = false;
  if (h.method != 0 && h.method != 8) {
    questions_.Message("Error", "Unsupported compression method");
    return false;
  }
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    questions_.Message("Couldn't open...", target);
    writeFailed_ = true;
    return true;
  }
  questions_.Status("Extracting: " + target);

  const int64_t skip = encrypted ? 12 : 0;
  int64_t readPos = dataStart + skip;
  uint64_t remaining = h.compressedSize > skip ? h.compressedSize - static_cast<uint64_t>(skip) : 0;
  // Output beyond the size the header declares is not written: the entry is then damaged anyway.
  uint64_t allowed = h.uncompressedSize;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool writeOk = true;
  bool complete = false;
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
      writeOk = false;
      return;
    }
    allowed -= n;
    crc = crc32(crc, data, static_cast<uInt>(n));
    if (!WriteAll(fd, data, n)) {
      writeOk = false;
      writeFailed_ = true;
    }
  };

  if (h.method == 0) {
    while (writeOk) {
      const size_t got = fill(in.size());
      if (got == 0) break;
      emit(in.data(), got);
    }
    complete = !shortRead;
  } else {
    std::vector<uint8_t> out(kOutputBlock);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) == Z_OK) {
      int r = Z_OK;
      while (writeOk) {
        if (z.avail_in == 0) {
          z.next_in = in.data();
          z.avail_in = static_cast<uInt>(fill(in.size()));
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = out.size() - z.avail_out;
        if (produced) emit(out.data(), produced);
        if (r == Z_STREAM_END) {
          complete = true;
          break;
        }
        if (r != Z_OK) break;                                 // damaged data or nothing left to read
        if (produced == 0 && z.avail_in == 0 && remaining == 0) break;
      }
      inflateEnd(&z);
    }
  }
  crcOk = complete && writeOk && static_cast<uint32_t>(crc) == h.crc;
  if (::close(fd) != 0) {
    questions_.Message("Error Closing...", target);
    writeFailed_ = true;
    crcOk = false;
  }
  return true;
}

void TUnspool::ReadLicenceCommand(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string bytes(kLicenceReadLimit, '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  ::close(fd);
  bytes.resize(done);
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
  commandStarted_ = false;
  const bool existed = fs::exists(fs::symlink_status(dest, ec));
  const bool wasEmpty = existed && fs::is_directory(dest, ec) && FolderIsEmpty(dest);
  fs::create_directories(dest, ec);
  if (!fs::is_directory(dest, ec)) {
    questions_.Message("Error Changing Dir", dest);
    return dest;
  }
  ExtractArchive(Pass::Extract);
  // Only a folder this installation made (or found empty) becomes one the uninstaller may delete.
  const std::string marker = dest + "/" + kInstallMarker;
  if (!existed || wasEmpty || fs::is_regular_file(fs::symlink_status(marker, ec))) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  RunCommand();
  return dest;
}

void TUnspool::RunCommand() {
  if (!passOk_ || !command_.IsSet()) return;
  std::error_code ec;
  const fs::path base = fs::canonical(DestinationFolder, ec);
  if (ec) return;
  std::string path;
  if (command_.program[0] == '/') {
    path = command_.program;
  } else {
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(command_.program, parts, isFolder) || isFolder) return;
    path = JoinPath(base.string(), parts, parts.size());
  }
  const fs::path program = fs::canonical(path, ec);
  if (ec) return;
  // The command may only start a program that this extraction put inside the destination.
  const std::string prefix = base.string() == "/" ? "/" : base.string() + "/";
  if (program.string().rfind(prefix, 0) != 0) return;
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const mode_t readBits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  ::chmod(program.c_str(), (st.st_mode & 07777) | (readBits >> 2));
  commandStarted_ = launcher_.Launch(program.string(), command_.args, base.string());
}

}  // namespace vellum::stub
