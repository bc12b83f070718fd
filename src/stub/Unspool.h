// The stub's archive core: walks the archive appended to the stub, reads the licence entry and its
// command, extracts entries (stored or deflated, optionally with the traditional ZIP cipher) and runs
// the command afterwards. No widgets: questions go through StubQuestions, programs through StubLauncher.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "stub/ZipCipher.h"

namespace vellum::stub {

// Name of the marker file that makes a folder one the uninstaller may delete. The name is reserved:
// only Install writes it, by its own rule; an archive entry of that name is never extracted.
inline constexpr const char* kInstallMarker = ".vellum-install";
// The marker's first line; each further line is a path below the folder that an installation wrote
// ("\\" for a backslash, "\\n" and "\\r" for line breaks in a name).
inline constexpr const char* kInstallMarkerHeading = "# vellum install: files written here";
// The heading of a folder that held other files before the first installation into it: the uninstall
// takes away only the files listed, never the folder with the others.
inline constexpr const char* kInstallMarkerSharedHeading =
    "# vellum install: files written here; the folder held other files before";
// Lines of the marker for the folders above the install folder that an installation made ("../" for
// the folder's parent, "../../" for the one above): the uninstall takes them away when they are empty.
// Files are written under a temporary name beginning so, beside their place, and renamed into it when
// they are whole.
inline constexpr const char* kPartFilePrefix = ".vellum-part-";
// One line of the marker for a path below the install folder (without its line feed).
std::string InstallMarkerLine(const std::string& relativePath);
// What a file that could not be written lacked, in the words the report uses, by the system's error.
std::string WriteFailureCause(int err);

// Everything the stub shows or asks. Texts are UTF-8.
class StubQuestions {
 public:
  virtual ~StubQuestions() = default;
  virtual void Message(const std::string& caption, const std::string& text) = 0;
  // The password dialog; it ends only with a typed text (perhaps empty).
  virtual std::string AskPassword() = 0;
  // The overwrite question for the file-name part of an existing target; true overwrites.
  virtual bool AskOverwrite(const std::string& fileName, bool& dontAskAgain) = 0;
  // The status line; the dialog also gets the chance to repaint.
  virtual void Status(const std::string& text) = 0;
  virtual void ShowLicence(const std::string& text) = 0;
};

// Starts a program with an argument list in a working folder, never through a shell.
class StubLauncher {
 public:
  virtual ~StubLauncher() = default;
  virtual bool Launch(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingFolder) = 0;
};

// posix_spawn with the argument list; the program is not waited for.
class PosixLauncher : public StubLauncher {
 public:
  bool Launch(const std::string& program, const std::vector<std::string>& args,
              const std::string& workingFolder) override;
};

// Bytes the archive is read from: the stub's own file, or memory.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual int64_t Size() const = 0;
  // Bytes actually read at offset (0 at or after the end).
  virtual size_t ReadAt(int64_t offset, void* buffer, size_t count) const = 0;
};

class FileArchiveSource : public ArchiveSource {
 public:
  explicit FileArchiveSource(const std::string& path);
  ~FileArchiveSource() override;
  bool IsOpen() const { return fd_ >= 0; }
  // False when closing failed.
  bool Close();
  int64_t Size() const override;
  size_t ReadAt(int64_t offset, void* buffer, size_t count) const override;

 private:
  int fd_ = -1;
};

class MemoryArchiveSource : public ArchiveSource {
 public:
  MemoryArchiveSource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  int64_t Size() const override { return static_cast<int64_t>(size_); }
  size_t ReadAt(int64_t offset, void* buffer, size_t count) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

struct StubCommand {
  std::string program;  // as named: relative to the destination, or an absolute path
  std::vector<std::string> args;
  bool IsSet() const { return !program.empty(); }
};

// The install folder proposed for an e-book: a folder named after its title (else after its document
// file), below the e-books folder in the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
// Characters a folder name cannot hold, or that would hide it, become "-" or go.
std::string ProposedInstallFolder(const std::string& title, const std::string& documentName,
                                  const std::string& dataHome);
// The user's data folder after the XDG rules: $XDG_DATA_HOME when absolute, else home + "/.local/share".
std::string UserDataHome(const std::string& home);

// Splits a licence command line: the program up to the first blank; a following "/" switch is one
// argument and the rest of the line, blanks kept, is the document argument.
StubCommand ParseCommandLine(const std::string& line);

// What the first line of a licence text says.
struct LicenceLine {
  bool hasCommand = false;
  std::string command;  // bytes as stored
  std::string text;     // the licence text to show, bytes as stored
};
LicenceLine ParseLicenceText(const std::string& bytes);

struct LocalHeader {
  uint32_t signature = 0;
  uint16_t flags = 0, method = 0, time = 0, date = 0;
  uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
  uint16_t nameLength = 0, extraLength = 0;
};

// What the last extract pass did with each entry, by archive name, and why it stopped early.
struct TExtractReport {
  enum class Stop { None, ArchiveSize, ArchiveMissing, EmptyName, Password, Truncated, Folder, Method };
  std::vector<std::string> extracted;   // written whole with the right CRC
  std::vector<std::string> kept;        // existing files the user chose to keep
  std::vector<std::string> damaged;     // written, but the data were cut or their CRC did not match
  std::vector<std::string> wrongSize;   // written, but not as many bytes as the header declares
  std::vector<std::string> notWritten;  // the file could not be created, written or closed
  std::vector<int> notWrittenErrno;     // the system's reason for each of notWritten (0 when unknown)
  std::vector<std::string> outside;     // refused: the name points outside the install folder
  std::vector<std::string> reserved;    // refused: the name is the install marker's
  Stop stop = Stop::None;
  std::string stoppedAt;  // the entry the pass stopped at
  bool Clean() const {
    return stop == Stop::None && damaged.empty() && wrongSize.empty() && notWritten.empty() && outside.empty() && reserved.empty();
  }
};

class TUnspool {
 public:
  enum class Pass { List, Extract };
  enum OverwriteMode : int { OverwriteAll = 0, SkipExisting = 1, AskEach = 2 };
  // What became of the command after Install.
  enum class CommandOutcome {
    NotSet, Started, PassFailed, NoFolder, Outside, NotExtracted,
    KeptExisting,  // a file of that name was already there and the user kept it
    NotFromArchive,  // a file of that name is there, but the archive never held it
    LaunchFailed
  };

  // The archive starts at archiveOffset; the 4 bytes 8 before it hold the total length.
  TUnspool(const ArchiveSource& source, int64_t archiveOffset, StubQuestions& questions, StubLauncher& launcher);
  ~TUnspool();
  TUnspool(const TUnspool&) = delete;
  TUnspool& operator=(const TUnspool&) = delete;

  // One pass over the archive. The list pass fills the entry list and reads the licence; the extract
  // pass writes every entry below DestinationFolder.
  void ExtractArchive(Pass pass);

  // The Install button: an empty folder means the current folder (the folder used is returned); makes
  // the folder, marks it as an installation before anything is written into it (the marker names each
  // file before it is written, so that an install broken off can still be taken away), runs the extract
  // pass and runs the command when the pass succeeded. A folder that was new, empty, marked already or
  // that holds nothing but files of this archive (an install broken off before it was marked) becomes
  // the installation's own; one that held other files is marked as shared. When the command was not
  // started, or the pass went wrong, one message tells what was extracted and why.
  std::string Install(const std::string& folder);

  OverwriteMode overwriteMode = AskEach;
  std::string DestinationFolder;

  const StubCommand& Command() const { return command_; }
  // The title the e-book's document holds (UTF-8, trimmed), read by the list pass from the document
  // the command names; empty when there is none.
  const std::string& EbookTitle() const { return title_; }
  // The document file the command names (its last argument), as in the archive; empty when none.
  std::string DocumentName() const;
  const std::vector<std::string>& EntryNames() const { return names_; }
  bool AnyMarked() const;
  // The last extract pass wrote every entry with its right CRC and refused nothing.
  bool LastPassSucceeded() const { return passOk_; }
  bool CommandStarted() const { return commandOutcome_ == CommandOutcome::Started; }
  CommandOutcome LastCommandOutcome() const { return commandOutcome_; }
  const TExtractReport& Report() const { return report_; }

 private:
  // One local header with its name, as the walk meets it.
  struct ArchiveEntry {
    LocalHeader header;
    std::string name;       // bytes as stored, full length
    std::string shownName;  // cut at NUL, UTF-8
    int64_t dataStart = 0;
    int64_t next = 0;  // where the next header is looked for
    bool encrypted = false;
  };
  enum class Walk { Entry, End, EmptyName };
  enum class EntryResult { Written, Damaged, WrongSize, NotWritten, Unsupported };
  // What inflating one entry came to.
  struct Inflated {
    bool complete = false;    // the data ended where it should
    bool tooLong = false;     // more came than the header declares
    bool stopped = false;     // the sink asked to stop
    bool crcMatches = false;  // the CRC of what was handed on is the header's
    bool sizeMatches = false;  // exactly the declared number of bytes was handed on
  };

  void ListPass();
  void ExtractPass();
  // The length field and the archive's start; shows the message and returns the reason when wrong.
  TExtractReport::Stop CheckArchive();
  Walk ReadEntry(int64_t at, ArchiveEntry& e);
  bool ReadLocalHeader(int64_t at, LocalHeader& h);
  // Extract pass for one entry; false when the pass stops here.
  bool ExtractListedEntry(const ArchiveEntry& e, size_t index);
  // The password step of an encrypted entry: the remembered password, then up to three questions.
  bool PasswordStep(const ArchiveEntry& e);
  // Inflates (or copies) one entry's data into sink, which returns false to stop.
  Inflated InflateEntry(const LocalHeader& h, int64_t dataStart, bool encrypted,
                        const std::function<bool(const uint8_t*, size_t)>& sink);
  EntryResult ExtractEntry(const LocalHeader& h, int64_t dataStart, const std::string& target, bool encrypted);
  // Makes the folders of parts below base: all of them when wholePath, else all but the last.
  // Makes the folders of parts below base (all of them, or all but the last); the folders it made are
  // added to made when given. A failure removes the folders this call made again.
  bool EnsureTargetFolder(const std::string& base, const std::vector<std::string>& parts, bool wholePath,
                          std::vector<std::string>* made = nullptr);
  // The licence line and text from the first bytes of the licence entry.
  void ReadLicenceCommand(const std::string& bytes);
  // The title from the first bytes of the document entry.
  void ReadEbookTitle(const ArchiveEntry& e);
  void RunCommand();
  // The marker before the pass: the lines of an earlier installation, the heading, the folders made
  // above the install folder; kept open so that each file is named in it before it is written.
  void BeginInstallMarker(const std::string& marker, bool wasMarked, bool shared, size_t parentsMade);
  // Names a path below the destination in the open marker (nothing without one).
  void NoteInMarker(const std::string& path);
  // Rewrites the marker when the pass has ended: the earlier lines and the files this run wrote.
  void FinishInstallMarker(const std::string& marker);
  // Every file below the folder is one the archive writes there (or a part file of an earlier run).
  bool HoldsOnlyArchiveFiles(const std::string& folder);
  std::string ReportText() const;

  const ArchiveSource& source_;
  int64_t archiveOffset_;
  StubQuestions& questions_;
  StubLauncher& launcher_;

  std::string lastPassword_;  // 1252 bytes
  StubCommand command_;
  std::string title_;
  bool licenceRead_ = false;
  std::vector<std::string> names_;
  std::vector<bool> marked_;
  std::set<std::string> written_;  // the files this object wrote, as paths below the destination
  std::set<std::string> keptPaths_;  // existing files the user chose to keep, as paths below the destination
  bool passOk_ = false;
  bool folderFailed_ = false;
  int folderErrno_ = 0;
  int markerFd_ = -1;
  std::string markerPrior_;  // the marker's text before this run, heading included; empty: no list
  bool markerLists_ = false;  // the marker lists files (not an earlier build's empty one)
  int lastErrno_ = 0;  // why the last entry could not be written
  CommandOutcome commandOutcome_ = CommandOutcome::NotSet;
  TExtractReport report_;
  TZipKeys keys_;
};

}  // namespace vellum::stub
