// Linked into every test program that has the platform layer. A box the running test never looked at,
// a question it queued no answer for, or an answer it queued in vain fails that test; so does any box
// shown while the test installed no prompt double at all (instead of a dialog waiting for a user).
#include <QtTest>
#include <string>

#include "platform/UserPrompts.h"

namespace {

using namespace vellum;

void FailRunningTest(const std::string& why) {
  if (!QTest::currentTestFunction()) qFatal("Prompt double outside a test function: %s", why.c_str());
  if (QTest::currentTestFailed()) return;  // the first failure says more
  QTest::qFail(why.c_str(), __FILE__, __LINE__);
}

// In force while no scripted double is: every question fails the running test and is refused.
class NoPromptsExpected : public UserPrompts {
 public:
  PromptAnswer Message(const PromptBox& box) override {
    Fail("box", box.caption + "\" / \"" + box.text);
    return box.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
  }
  bool InputBox(const std::string& caption, const std::string& prompt, std::string&, bool) override {
    Fail("input box", caption + "\" / \"" + prompt);
    return false;
  }
  bool ChooseFile(FileQuestion& question) override {
    Fail("file question", question.caption);
    return false;
  }
  bool ChooseFolder(const std::string& title, std::string&) override {
    Fail("folder question", title);
    return false;
  }
  bool ChooseColor(uint32_t&) override {
    Fail("colour question", "Color");
    return false;
  }

 private:
  static void Fail(const char* what, const std::string& shown) {
    FailRunningTest(std::string("A ") + what + " appeared while the test expected none: \"" + shown + "\"");
  }
};

NoPromptsExpected noPrompts;

const bool installed = [] {
  ScriptedPrompts::SetFailureHandler(&FailRunningTest);
  SetPrompts(&noPrompts);
  return true;
}();

}  // namespace
