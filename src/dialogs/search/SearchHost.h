// What the search window needs of the program that shows it: the authoring main window and the reading
// main window each give it their document, their editor and their status bar.
#pragma once
#include <string>

namespace vellum {

class TKDXCustomFrameSet;
class TKDXset;

class SearchHost {
 public:
  virtual ~SearchHost() = default;
  virtual TKDXset* Document() = 0;
  virtual TKDXCustomFrameSet* Editor() = 0;
  // The status bar's simple text.
  virtual void ShowStatus(const std::string& text) = 0;
  // Clears the status bar's simple text when it still shows text (something shown since stays).
  virtual void ClearStatus(const std::string& text) = 0;
  // The window's Ready flag: cleared while a search runs (the reading program keeps its own).
  virtual void SetReady(bool) {}
  // The reading program: a read-only keyword list, no replace tab, its own keyword message.
  virtual bool ReadingProgram() const { return false; }
  // Switches the display of nested frames off, as the window's nested-frames button does.
  virtual void HideNestedFrames() = 0;
  // The program's main window back to its normal size, so that a search window that does not stay on
  // top is not hidden behind it.
  virtual void RestoreWindowSize() {}
  // Whether the search window writes its options as it closes (the program's settings may have gone
  // with an uninstall that closed its window).
  virtual bool KeepsSettings() const { return true; }
};

}  // namespace vellum
