// One object's content edited by another program: a working file of our own naming in the private work
// folder, the program started from an argument list, and a watcher that hears when that process ends.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/system/ProgramRunner.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

class OutsideEdit {
 public:
  explicit OutsideEdit(TKDXset& document);
  // Stops the watch and deletes the working file.
  ~OutsideEdit();
  OutsideEdit(const OutsideEdit&) = delete;
  OutsideEdit& operator=(const OutsideEdit&) = delete;

  // Writes the object's content to a free name of our own in the work folder: a picture gets the
  // extension of its real type, a stored file that of its bare stored name (letters and digits only).
  // The document's stored name is never used as a path. False when nothing could be written.
  bool WriteWorkingFile(TKDXoggetto& object);
  // A free name in the work folder with that extension, nothing written (a program makes the file).
  void ReserveWorkingFile(const std::string& extension);
  const std::string& WorkingFile() const { return file_; }

  // Starts the program that opens files of the working file's type (the desktop entry the user chose
  // for it, or the program configured for its extension), or program with its arguments followed by the
  // working file. onEnd runs in the main thread once that process has ended, unless the watch was
  // stopped first. False when nothing was started.
  bool StartOpener(std::function<void()> onEnd);
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void()> onEnd);
  bool Running() const { return watcher_ != nullptr && !watcher_->ProcessEnded(); }
  // Stops watching (the program goes on running); onEnd is never run from then on. The watcher thread
  // is joined.
  void StopWatch();

  // The working file differs from what was written into it (or exists, when nothing was written).
  bool Changed() const;
  void RemoveWorkingFile();

 private:
  TKDXset& doc_;
  std::string file_;
  std::string written_;  // the bytes written, to tell an edit from an untouched file
  ProcessInformation info_;
  std::unique_ptr<TProcDoneThread> watcher_;
};

// The extension (with its dot) a picture of these bytes is saved under; empty when they are no picture
// this program knows.
std::string PictureExtensionOf(const std::string& bytes);

}  // namespace vellum
