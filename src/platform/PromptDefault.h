// The button Enter presses in a message box, for the few questions whose usual button (Yes, Ok) would
// lose something with one key.
#pragma once
#include <optional>

#include "platform/UserPrompts.h"

namespace vellum {

// While it lives, the message boxes asked through Prompts() press answer on Enter.
class DefaultAnswerScope {
 public:
  explicit DefaultAnswerScope(PromptAnswer answer);
  ~DefaultAnswerScope();
  DefaultAnswerScope(const DefaultAnswerScope&) = delete;
  DefaultAnswerScope& operator=(const DefaultAnswerScope&) = delete;

 private:
  std::optional<PromptAnswer> previous_;
};

// The default answer in force (unset: the box's usual one).
std::optional<PromptAnswer> CurrentDefaultAnswer();
// The default answer the last message box was asked with (tests look at it).
std::optional<PromptAnswer> DefaultAnswerOfLastBox();

}  // namespace vellum
