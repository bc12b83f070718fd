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
  std::string initialFolder;
  std::string fileName;       // in: proposed name; out: chosen path
  std::string defaultExtension;
};

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  virtual PromptAnswer Message(const PromptBox& box) = 0;
  // False when cancelled; value holds the proposal on entry and the answer on return.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) = 0;
  virtual bool ChooseFile(FileQuestion& question) = 0;
  // title shown above the folder list; folder holds the start folder and the answer.
  virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;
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
};

// For tests: records every question and answers from queues; a question with nothing queued for it is
// recorded as unexpected and answered with Cancel or false.
class ScriptedPrompts : public UserPrompts {
 public:
  struct Record {
    enum What { Box, Input, File, Folder } what;
    PromptBox box;        // for Box; caption/text also filled for Input (prompt in text)
    bool masked = false;  // for Input
    bool unexpected = false;
  };

  ScriptedPrompts();  // installs itself
  ~ScriptedPrompts() override;  // restores the previous prompts

  void QueueAnswer(PromptAnswer a) { answers_.push_back(a); }
  void QueueInput(bool ok, const std::string& value) { inputs_.push_back({ok, value}); }
  void QueueFile(bool ok, const std::string& path) { files_.push_back({ok, path}); }
  void QueueFolder(bool ok, const std::string& path) { folders_.push_back({ok, path}); }
  // Boxes that need no answer (Ok only) are always expected and answered Ok.

  const std::vector<Record>& Records() const { return records_; }
  std::vector<std::string> Texts() const;  // texts of every box in order
  int UnexpectedCount() const;
  bool AllAnswersUsed() const { return answers_.empty() && inputs_.empty() && files_.empty() && folders_.empty(); }
  void Clear();

  PromptAnswer Message(const PromptBox& box) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) override;
  bool ChooseFile(FileQuestion& question) override;
  bool ChooseFolder(const std::string& title, std::string& folder) override;

 private:
  UserPrompts* previous_;
  std::vector<Record> records_;
  std::deque<PromptAnswer> answers_;
  std::deque<std::pair<bool, std::string>> inputs_, files_, folders_;
};

}  // namespace vellum
