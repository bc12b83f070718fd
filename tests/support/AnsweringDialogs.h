// For tests: dialogs that answer from queues the test fills, in place of the real ones behind a window's
// dialog services, recording what each was asked. A dialog asked with no answer queued fails the test.
#pragma once

#include <QtTest>
#include <deque>
#include <string>
#include <vector>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"

namespace vellum {

class AnsweringDialogs {
 public:
  // Takes every slot of services except the page view.
  explicit AnsweringDialogs(DialogServices& services) {
    services.SetLinkEditor([this](CommandContext& c, const LinkEditorRequest& r) {
      linkRequests.push_back(r);
      readyWhileAsked.push_back(c.state.ready);
      return Next(linkAnswers, "link editor");
    });
    services.SetImageChooser([this](CommandContext& c, const ImageChoiceRequest& r) {
      imageRequests.push_back(r);
      readyWhileAsked.push_back(c.state.ready);
      return Next(imageAnswers, "image chooser");
    });
    services.SetPageChooser([this](CommandContext& c) {
      readyWhileAsked.push_back(c.state.ready);
      ++pageChoosers;
      return Next(pageAnswers, "page chooser");
    });
    services.SetObjectDeletion([this](CommandContext& c, const std::vector<TKDXoggetto*>& objects) {
      readyWhileAsked.push_back(c.state.ready);
      deletions.push_back(objects);
      return false;
    });
    services.SetSearchWindow([this](CommandContext& c, SearchTab tab, SearchStep step) {
      readyWhileAsked.push_back(c.state.ready);
      searchTabs.push_back(tab);
      searchSteps.push_back(step);
    });
    services.SetFileFinder([this](CommandContext& c, const FindFileRequest& r) {
      findRequests.push_back(r);
      readyWhileAsked.push_back(c.state.ready);
      return Next(findAnswers, "find-files dialog");
    });
    services.SetNewHypertext([this](CommandContext& c, const NewHypertextRequest& r) {
      newHypertextRequests.push_back(r);
      readyWhileAsked.push_back(c.state.ready);
      return Next(newHypertextAnswers, "new ebook dialog");
    });
  }

  std::deque<LinkEditorResult> linkAnswers;
  std::deque<ImageChoiceResult> imageAnswers;
  std::deque<PageChoiceResult> pageAnswers;
  std::deque<FindFileResult> findAnswers;
  std::deque<NewHypertextResult> newHypertextAnswers;

  std::vector<LinkEditorRequest> linkRequests;
  std::vector<ImageChoiceRequest> imageRequests;
  int pageChoosers = 0;
  std::vector<std::vector<TKDXoggetto*>> deletions;
  std::vector<SearchTab> searchTabs;
  std::vector<SearchStep> searchSteps;
  std::vector<FindFileRequest> findRequests;
  std::vector<NewHypertextRequest> newHypertextRequests;
  std::vector<bool> readyWhileAsked;  // the window's Ready at each question, in order

 private:
  template <typename T>
  static T Next(std::deque<T>& answers, const char* dialog) {
    if (answers.empty()) {
      QTest::qFail((std::string("The ") + dialog + " was opened with no answer queued").c_str(), __FILE__, __LINE__);
      return T{};
    }
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace vellum
