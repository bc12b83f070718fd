// A small undo scene for tests: a document showing one frame set with one page view holding one text
// box, whose steps log the captions they restore.
#pragma once
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/UndoChain.h"

namespace undotest {

using namespace vellum;

// The captions of the steps restored, in order.
inline std::vector<std::string> restored;

struct Doc : UndoDocument {
  TKDXundoIndiciList frames;
  TKDXundoList history{this};
  TKDXundoIndiciList& FrameSetRegistry() override { return frames; }
  TKDXundoList& UndoHistory() override { return history; }
};

struct Control : QWidget, UndoChainLink {
  UndoRole role;
  int32_t index = -1;
  Doc* doc = nullptr;
  TKDXundoIndiciList children;
  int modified = 0, selectionCleared = 0;
  Control(UndoRole r, QWidget* parent) : QWidget(parent), role(r) {}
  UndoRole UndoChainRole() const override { return role; }
  int32_t UndoChainIndex() const override { return index; }
  void MarkModifiedForUndo() override { ++modified; }
  UndoDocument* UndoLinkedDocument() const override { return doc; }
  TKDXundoIndiciList* UndoChildRegistry() override { return &children; }
  void UndoClearSelection() override { ++selectionCleared; }
};

// Restoring logs the caption and answers the control its chain leads to.
struct LogBackup : TKDXbackup {
  LogBackup(QObject* c, int32_t list, const std::string& caption) : TKDXbackup(c, list, caption) {}
  QObject* Restore() override {
    restored.push_back(caption_);
    QObject* c = ResolveChain();
    return c ? c : UndoNothingToSelect();
  }
};

// A document showing one frame set with one page view holding one text box.
struct Scene {
  Doc doc;
  QWidget window;
  Control* frame;
  Control* page;
  Control* box;
  Scene() {
    frame = new Control(UndoRole::FrameSet, &window);
    frame->doc = &doc;
    frame->index = doc.frames.Register(frame);
    page = new Control(UndoRole::PageView, frame);
    page->index = frame->children.Register(page);
    frame->children.Register(nullptr);
    box = new Control(UndoRole::TextBox, page);
    page->children.Register(nullptr);
    page->children.Register(nullptr);
    box->index = page->children.Register(box);
  }
  void Push(int n, const char* prefix = "step") {
    for (int i = 1; i <= n; ++i) RecordUndoStep<LogBackup>(box, 0, std::string(prefix) + std::to_string(i));
  }
};

inline QStringList Captions(const TKDXundoList& h) {
  QStringList out;
  for (const auto& s : h.UndoSteps()) out << QString::fromStdString(s.caption);
  return out;
}

}  // namespace undotest
