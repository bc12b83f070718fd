// The seam for every message box, input box and file or folder question the programs ask.
#pragma once
#include <deque>
#include <string>
#include <vector>

namespace vellum {

enum class PromptKind { Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// Texts are Windows-1252 bytes, as the model keeps them; "\r" in a text is a line break.
struct PromptBox {
  PromptKind kind = PromptKind::Information;
  std::string caption;
  std::string text;
  PromptButtons buttons = PromptButtons::Ok;
};

struct FileQuestion {
  enum Mode { Open, Save } mode = Open;
  std::string caption;
  std::string filter;         // "Documents (*.kdx)|*.kdx|All files (*.*)|*.*"
  std::string initialFolder;  // a path, as the system spells it (UTF-8), as fileName
  std::string fileName;       // in: proposed name; out: chosen path
  std::string defaultExtension;  // "exe" or ".exe": given to a saved name typed without one
  int filterIndex = 0;        // out: the filter the user had chosen, counted from 0
};

// A file name to save under, with the default extension (given with or without its dot) added when its
// last part has none.
std::string WithDefaultExtension(const std::string& fileName, const std::string& extension);

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  virtual PromptAnswer Message(const PromptBox& box) = 0;
  // False when cancelled; value holds the proposal on entry and the answer on return.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) = 0;
  virtual bool ChooseFile(FileQuestion& question) = 0;
  // title shown above the folder list; folder holds the start folder and the answer.
  virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;
  // A colour (0x00BBGGRR) starting from color; false when cancelled (color then stays). Prompts that
  // ask no colours answer Cancel.
  virtual bool ChooseColor(uint32_t& color) { return (void)color, false; }
};

// The prompts in force: Qt dialogs unless a test installed its own.
UserPrompts& Prompts();
// Installs p (not owned); nullptr restores the Qt dialogs.
void SetPrompts(UserPrompts* p);

// The Qt implementation (task-modal boxes over the active window).
class QtPrompts : public UserPrompts {
 public:
  PromptAnswer Message(const PromptBox& box) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) override;
  bool ChooseFile(FileQuestion& question) override;
  bool ChooseFolder(const std::string& title, std::string& folder) override;
  bool ChooseColor(uint32_t& color) override;
};

// For tests: records every question and answers from queues; a question with nothing queued for it is
// recorded as unexpected and answered with Cancel or false. Boxes that need no answer (Ok only) are
// answered Ok.
//
// A test is held to the boxes it met: a box counts as looked at once the test reads Records() or
// Texts() after it appeared (an unexpected question also through UnexpectedCount()). When the double
// is cleared or goes away, every box never looked at, every question that found no answer and every
// answer still queued is reported to the failure handler, so a test fails on a box it did not expect
// without having to ask. Without a handler (fuzzing, benchmarks) nothing is reported.
class ScriptedPrompts : public UserPrompts {
 public:
  struct Record {
    enum What { Box, Input, File, Folder, Color } what;
    PromptBox box;        // for Box; caption/text also filled for Input (prompt in text)
    bool masked = false;  // for Input
    bool unexpected = false;
  };
  using FailureHandler = void (*)(const std::string& why);

  ScriptedPrompts();  // installs itself
  ~ScriptedPrompts() override;  // reports what the test left unchecked, restores the previous prompts
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  // Installs the handler of every scripted double (test programs install one that fails the running
  // test); answers the previous one.
  static FailureHandler SetFailureHandler(FailureHandler handler);

  void QueueAnswer(PromptAnswer a) { answers_.push_back(a); }
  void QueueInput(bool ok, const std::string& value) { inputs_.push_back({ok, value}); }
  void QueueFile(bool ok, const std::string& path, int filterIndex = 0) { files_.push_back({ok, path, filterIndex}); }
  void QueueFolder(bool ok, const std::string& path) { folders_.push_back({ok, path}); }
  void QueueColor(bool ok, uint32_t color) { colors_.push_back({ok, color}); }

  const std::vector<Record>& Records() const;
  std::vector<std::string> Texts() const;  // texts of every box in order
  int UnexpectedCount() const;
  bool AllAnswersUsed() const { return answers_.empty() && inputs_.empty() && files_.empty() && folders_.empty() && colors_.empty(); }
  // Reports what was left unchecked, then forgets every record and queued answer.
  void Clear();

  PromptAnswer Message(const PromptBox& box) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) override;
  bool ChooseFile(FileQuestion& question) override;
  bool ChooseFolder(const std::string& title, std::string& folder) override;
  bool ChooseColor(uint32_t& color) override;

 private:
  void Add(const Record& r);
  void ReportUnchecked();

  UserPrompts* previous_;
  std::vector<Record> records_;
  mutable std::vector<bool> seen_;  // per record: the test has looked at it
  std::deque<PromptAnswer> answers_;
  struct FileAnswer {
    bool ok;
    std::string path;
    int filterIndex;
  };
  std::deque<std::pair<bool, std::string>> inputs_, folders_;
  std::deque<FileAnswer> files_;
  std::deque<std::pair<bool, uint32_t>> colors_;
};

}  // namespace vellum
