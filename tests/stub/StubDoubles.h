// Recording doubles for the stub's questions and its program launcher.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "stub/Unspool.h"

struct RecordingQuestions : vellum::stub::StubQuestions {
  std::vector<std::pair<std::string, std::string>> messages;  // caption, text
  std::vector<std::string> statuses;
  std::string licence;
  std::deque<std::string> passwords;
  int passwordQuestions = 0;
  std::deque<std::pair<bool, bool>> overwriteAnswers;  // answer, don't ask again
  std::vector<std::string> overwriteQuestions;

  void Message(const std::string& caption, const std::string& text) override { messages.push_back({caption, text}); }
  std::string AskPassword() override {
    ++passwordQuestions;
    // The question is counted even when no password is left, so a test can tell how often it was
    // asked.
    if (passwords.empty()) return "";
    std::string p = passwords.front();
    passwords.pop_front();
    return p;
  }
  bool AskOverwrite(const std::string& fileName, bool& dontAskAgain) override {
    overwriteQuestions.push_back(fileName);
    // With no answer queued the reply is no, and dontAskAgain keeps the caller's value.
    if (overwriteAnswers.empty()) return false;
    const auto a = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    dontAskAgain = a.second;
    return a.first;
  }
  std::function<void(const std::string&)> onStatus;  // runs at each status text, while the entry is written
  void Status(const std::string& text) override {
    statuses.push_back(text);
    // Runs after the text is stored, so the callback already finds it last in statuses.
    if (onStatus) onStatus(text);
  }
  void ShowLicence(const std::string& text) override { licence = text; }
  bool HasMessage(const std::string& text) const {
    for (const auto& m : messages)
      if (m.second == text) return true;
    return false;
  }
};

// Starts nothing: each call is noted in order and reported as successful.
struct RecordingLauncher : vellum::stub::StubLauncher {
  struct Call {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
  };
  std::vector<Call> calls;
  bool Launch(const std::string& program, const std::vector<std::string>& args,
              const std::string& folder) override {
    calls.push_back({program, args, folder});
    return true;
  }
};
