// Editing an object's content with another program.
#include "dialogs/pictures/OutsideEdit.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/NameText.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

// The whole file when it is a regular file; false otherwise.
bool ReadWhole(const std::string& path, std::string& out) {
  // The error_code form makes a missing or unreadable path a plain false instead of an exception.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file is the normal way out, so only a real read error counts as
  // failure.
  return !in.bad();
}

}  // namespace

// Goes by the leading bytes and not by a name. Empty or unknown content gives an empty extension,
// which WriteWorkingFile treats as a failure for pictures.
std::string PictureExtensionOf(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  switch (SniffPictureFormat(data, bytes.size())) {
    case PictureFormat::Gif: return ".gif";
    case PictureFormat::Jpeg: return ".jpg";
    case PictureFormat::Png: return ".png";
    case PictureFormat::Bmp: return ".bmp";
    case PictureFormat::Metafile:
      // An enhanced metafile names itself " EMF" at offset 40.
      return bytes.size() >= 44 && bytes.compare(40, 4, " EMF") == 0 ? ".emf" : ".wmf";
    default: return {};
  }
}

OutsideEdit::OutsideEdit(TKDXset& document) : doc_(document) {}

OutsideEdit::~OutsideEdit() {
  // The watch ends first, so its thread is gone before the file and the members it was started
  // with.
  StopWatch();
  RemoveWorkingFile();
}

// Content is saved as edit.tmp, read back, and renamed once its type is known, a GIF to an
// "edit.gif" name. On failure the staging file is removed and no working file is set. An object
// that is no picture may go without an extension.
bool OutsideEdit::WriteWorkingFile(TKDXoggetto& object) {
  RemoveWorkingFile();
  // The content goes to a name of our own first; its type then names the working file.
  const std::string staging = doc_.UniqueWorkFileName("edit.tmp");
  std::string bytes;
  const bool saved = object.SaveContentToFile(staging) && ReadWhole(staging, bytes);
  std::string ext;
  if (saved) ext = object.Kind() == immagine ? PictureExtensionOf(bytes) : PlainFileExtension(FileNameOfPath(object.GetFileName()));
  if (!saved || (object.Kind() == immagine && ext.empty())) {
    std::error_code ec;
    fs::remove(staging, ec);
    return false;
  }
  const std::string target = doc_.UniqueWorkFileName("edit" + ext);
  std::error_code ec;
  fs::rename(staging, target, ec);
  if (ec) {
    fs::remove(staging, ec);
    return false;
  }
  file_ = target;
  // Kept as the baseline that Changed compares with.
  written_ = std::move(bytes);
  return true;
}

void OutsideEdit::ReserveWorkingFile(const std::string& extension) {
  RemoveWorkingFile();
  file_ = doc_.UniqueWorkFileName("edit" + extension);
  // With an empty baseline, any bytes the program writes count as a change.
  written_.clear();
}

bool OutsideEdit::StartOpener(std::function<void()> onEnd) {
  // One object holds one watch, so a running one is ended before the next start, even if that
  // start then fails.
  StopWatch();
  if (file_.empty()) return false;
  watcher_ = OpenWithProgram(file_, info_, std::move(onEnd));
  return watcher_ != nullptr;
}

bool OutsideEdit::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                               std::function<void()> onEnd) {
  StopWatch();
  if (file_.empty()) return false;
  // The working file always goes to the program, after its own arguments.
  std::vector<std::string> all = arguments;
  all.push_back(file_);
  watcher_ = StartWatchedProgram(program, all, doc_.GetWorkFolder(), info_, std::move(onEnd));
  return watcher_ != nullptr;
}

void OutsideEdit::StopWatch() {
  if (!watcher_) return;
  // The thread is told to stop before it is joined, as Join would otherwise wait for the program
  // to end. info_ is cleared last because the stop call needs it.
  StopProgramWatch(info_, watcher_.get());
  watcher_->Join();
  watcher_.reset();
  info_ = {};
}

// Compares the contents, not the file time: saving without an edit is no change, and a missing
// file isn't either.
bool OutsideEdit::Changed() const {
  std::string now;
  if (file_.empty() || !ReadWhole(file_, now)) return false;
  return now != written_;
}

void OutsideEdit::RemoveWorkingFile() {
  if (file_.empty()) return;
  std::error_code ec;
  // A failed delete is ignored, and the name is forgotten all the same.
  fs::remove(file_, ec);
  file_.clear();
  written_.clear();
}

}  // namespace vellum
