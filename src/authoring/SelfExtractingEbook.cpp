// Packing of a self-extracting e-book with libzip.
#include "authoring/SelfExtractingEbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <QString>
#include <vector>

#include "authoring/packing/ZipLibrary.h"
#include "common/system/FileTree.h"
#include "platform/SafeFile.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

// For messages alone: error texts are Windows-1252, while files are opened by the unconverted
// path.
std::string Native(const std::string& path) { return FromUnicode(QString::fromStdString(path)); }

SelfExtractingEbookResult Fail(const std::string& text) { return {false, text}; }

// The error number is passed in by value, because building the message could change errno before
// strerror is reached.
SelfExtractingEbookResult OpenError(const std::string& path, int err) {
  return Fail("Cannot open file \"" + Native(path) + "\". " + std::strerror(err));
}

// Names both the document's archive entry and the document in the licence's command line, so the
// two agree.
std::string BareName(const std::string& path) { return fs::path(path).filename().string(); }

// Copies a whole file to fd; errno is kept for the message.
bool CopyFileTo(const std::string& path, int fd, int& err) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    err = errno;
    return false;
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(in, buf.data(), buf.size());
    // A read interrupted by a signal has moved no data and is simply tried again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      err = errno;
      ok = false;
      break;
    }
    if (r == 0) break;
    if (!WriteAllTo(fd, buf.data(), static_cast<size_t>(r))) {
      // Saved at once, since the close after the loop may overwrite errno.
      err = errno;
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

// Joins the two libzip callbacks: the progress callback sets stopped when the caller returns
// false, and the cancel callback reports it to libzip. libzip holds a pointer to this state, so it
// must live until the archive is closed or discarded.
struct ProgressState {
  const std::function<bool(double)>* callback;
  bool stopped = false;
};

// Makes the archive: three entries under bare names, the licence stored; libzip writes local headers
// without extra fields and, writing to a file it can seek in, without data descriptors.
SelfExtractingEbookResult MakeArchive(const std::string& archive, const std::string& reader,
                                      const std::string& licence, const std::string& documentPath,
                                      const std::function<bool(double)>& progress) {
  // Checked up front so that the message can name the file; libzip reads the contents only when
  // the archive is closed.
  for (const auto& p : {reader, documentPath}) {
    if (::access(p.c_str(), R_OK) != 0) return OpenError(p, errno);
  }
  if (!zipapi::Load()) return Fail("Cannot make the archive: " + zipapi::Error());
  int zerr = 0;
  zip_t* za = zipapi::open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) return Fail("Cannot create the archive \"" + Native(archive) + "\"");
  ProgressState state{&progress};
  // An empty std::function would throw when called, so without one neither callback is registered.
  if (progress) {
    zipapi::register_cancel_callback_with_state(
        za,
        [](zip_t*, void* ud) -> int {
          auto* s = static_cast<ProgressState*>(ud);
          return s->stopped ? 1 : 0;
        },
        nullptr, &state);
    // The step of 0.01 limits the calls to about one for each hundredth of the work.
    zipapi::register_progress_callback_with_state(
        za, 0.01,
        [](zip_t*, double done, void* ud) {
          auto* s = static_cast<ProgressState*>(ud);
          if (!(*s->callback)(done)) s->stopped = true;
        },
        nullptr, &state);
  }
  auto addFile = [&](const std::string& name, zip_source_t* src, bool stored) -> bool {
    if (!src) return false;
    const zip_int64_t idx = zipapi::file_add(za, name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (idx < 0) {
      // A successful file_add takes over the source; after a failed one it still belongs to us and
      // has to be freed.
      zipapi::source_free(src);
      return false;
    }
    return zipapi::set_file_compression(za, static_cast<zip_uint64_t>(idx), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
  };
  // The chain stops at the first entry that fails. The licence buffer is passed with 0 for its
  // free flag, so libzip neither frees nor copies it: the caller's string must stay unchanged
  // until close.
  const bool added = addFile(kReaderFileName, zipapi::source_file(za, reader.c_str(), 0, -1), false) &&
                     addFile(kLicenceFileName, zipapi::source_buffer(za, licence.data(), licence.size(), 0), true) &&
                     addFile(BareName(documentPath), zipapi::source_file(za, documentPath.c_str(), 0, -1), false);
  if (!added) {
    // The message is copied first, because discard frees the archive together with its error text.
    const std::string msg = zipapi::strerror(za);
    zipapi::discard(za);
    return Fail("Cannot make the archive: " + msg);
  }
  // Compressing and writing happen here, and so do the progress calls. A failed or cancelled close
  // leaves the archive open, which is why it still has to be discarded.
  if (zipapi::close(za) != 0) {
    const std::string msg = state.stopped ? std::string("stopped") : std::string(zipapi::strerror(za));
    zipapi::discard(za);
    return Fail("Cannot make the archive: " + msg);
  }
  return {true, {}};
}

}  // namespace

std::string EbookUtilsFolder() { return ProgramFolder() + "/EbookUtils"; }

std::string LicenceCommandLine(const std::string& documentPath) {
  return std::string("a=") + kReaderFileName + " /INIT " + BareName(documentPath);
}

// Takes off the command line that LicenceEntryText puts in front: "a=...\r\nTerms" gives "Terms".
// A text without a line feed is taken to be the command line alone and gives an empty statement.
std::string LicenceStatement(const std::string& licenceText) {
  const auto lf = licenceText.find('\n');
  return lf == std::string::npos ? std::string() : licenceText.substr(lf + 1);
}

std::string LicenceEntryText(const std::string& documentPath, const std::string& statement) {
  std::string body;
  for (size_t i = 0; i < statement.size(); ++i) {
    // Only a line feed without a carriage return before it gains one: "A\nB\r\nC" becomes
    // "A\r\nB\r\nC".
    if (statement[i] == '\n' && (i == 0 || statement[i - 1] != '\r')) body += '\r';
    body += statement[i];
  }
  return LicenceCommandLine(documentPath) + "\r\n" + body;
}

SelfExtractingEbookResult WriteSelfExtractingEbook(const std::string& ebookUtils, const std::string& documentPath,
                                                   const std::string& statement, const std::string& outputPath,
                                                   const std::function<bool(double)>& progress) {
  const std::string stub = ebookUtils + "/" + kStubFileName;
  const std::string reader = ebookUtils + "/" + kReaderFileName;
  struct stat st {};
  if (::stat(stub.c_str(), &st) != 0) return OpenError(stub, errno);
  const uint64_t stubSize = static_cast<uint64_t>(st.st_size);

  const std::string archive = PrivateTempFileName(BareName(outputPath), ".zip");
  const std::string licence = LicenceEntryText(documentPath, statement);
  SelfExtractingEbookResult result = MakeArchive(archive, reader, licence, documentPath, progress);
  // Set up after MakeArchive but before its result is looked at, so a failed attempt is removed
  // too. It refers to the archive string, which is declared earlier and therefore outlives it.
  struct ArchiveGuard {
    const std::string& path;
    ~ArchiveGuard() { ::unlink(path.c_str()); }
  } guard{archive};
  if (!result.ok) return result;
  if (::stat(archive.c_str(), &st) != 0) return OpenError(archive, errno);
  // The length counts the stub, the 8-byte field and the archive: 100000 + 8 + 50000 gives 150008.
  // It must fit in 32 bits, because only four bytes of the field are filled.
  const uint64_t total = stubSize + 8 + static_cast<uint64_t>(st.st_size);
  if (total > UINT32_MAX) return Fail("The e-book is too large for a self-extracting file (4 GB at most).");

  // A program: the packed e-book is executable, as far as the umask allows.
  int err = 0;
  try {
    // The mode is 0777 less the umask; a umask of 022 gives 0755.
    TSafeFile out(outputPath, {SafeModeRule::Masked, 0777, SafeLinkRule::Replace});
    const int fd = out.Stream().Descriptor();
    uint8_t field[8] = {};
    // Lowest byte first: 150008 is 0x000249F8 and is stored as F8 49 02 00, followed by four zero
    // bytes.
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(total >> (8 * i));
    bool ok = CopyFileTo(stub, fd, err);
    if (ok && !WriteAllTo(fd, reinterpret_cast<const char*>(field), sizeof field)) err = errno, ok = false;
    ok = ok && CopyFileTo(archive, fd, err);
    if (!ok) return Fail("Cannot write \"" + Native(outputPath) + "\". " + std::strerror(err));
    // Cleared so that a Commit that fails without setting errno is reported as EIO below, not with
    // a reason left over from an earlier call.
    errno = 0;
    out.Commit();
  } catch (const ENotAFile& e) {
    // A pipe, a device or a socket under the chosen name stays as it is; the reason is its own.
    return Fail(std::string(e.what()) + ".");
  } catch (const EStreamError&) {
    err = errno != 0 ? errno : EIO;
    return Fail("Cannot write \"" + Native(outputPath) + "\". " + std::strerror(err));
  }
  return {true, {}};
}

}  // namespace vellum
