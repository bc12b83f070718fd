// A page of a document shown in a page view of a frame set that answers what boxes ask of it, for the
// tests of copying, pasting and clips.
#pragma once
#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/UndoChain.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "textbox/FrameSetLink.h"
#include "textbox/spelling/FrameSetSpeller.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

namespace kdxtest {

using namespace vellum;

// The frame set as the box and the undo history see it.
struct FrameSet : QWidget, UndoChainLink, FrameSetLink {
  TKDXset* doc;
  TKDXundoIndiciList pages;
  int32_t index = -1;
  bool wrapper = false;
  int stylesAdded = 0;
  std::function<std::unique_ptr<TKDXoggetto>()> imageFromClip;
  explicit FrameSet(TKDXset* d) : doc(d) { index = d->FrameSetRegistry().Register(this); }
  // The page views go while this is still their frame set (a focused box tells it that it stops).
  ~FrameSet() override {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  }
  UndoRole UndoChainRole() const override { return UndoRole::FrameSet; }
  int32_t UndoChainIndex() const override { return index; }
  UndoDocument* UndoLinkedDocument() const override { return doc; }
  TKDXundoIndiciList* UndoChildRegistry() override { return &pages; }
  void DoEditStart(QWidget*) override {}
  void DoEditStop(QWidget*) override {}
  bool WrapperMode() const override { return wrapper; }
  std::unique_ptr<TKDXoggetto> DoImageFromClip(QWidget*) override { return imageFromClip ? imageFromClip() : nullptr; }
  void DoAddStyle(QWidget*) override { ++stylesAdded; }

  // What the boxes' keys, mouse and menus told it.
  std::vector<TKDXoggetto*> linksFollowed;
  QStringList droppedFiles;
  QWidget* dropBox = nullptr;
  int dropCalls = 0;
  std::vector<ParaChar> spellChecks;
  FrameSetSpeller* speller = nullptr;
  QMenu* spellMenu = nullptr;
  QMenu* dropMenu = nullptr;
  void DoLinkClick(QWidget*, TKDXoggetto* link) override { linksFollowed.push_back(link); }
  void DropFiles(const QStringList& files, QWidget* box) override {
    droppedFiles = files;
    dropBox = box;
    ++dropCalls;
  }
  FrameSetSpeller* LinkedSpellChecker() const override { return speller; }
  QMenu* SpellPopup() const override { return spellMenu; }
  QMenu* DropPopup() const override { return dropMenu; }
  void SpellCheckBox(TKDXbox*, const ParaChar& at) override { spellChecks.push_back(at); }
};

// A document with one page shown in a page view of a frame set.
struct Scene {
  TKDXset doc;
  TKDXtesto* page = nullptr;
  FrameSet frame{&doc};
  TKDXpage* view = nullptr;
  BoxTextMeasurer measurer;
  // makeText puts the objects the text names into the document and answers the page's text; an empty
  // answer shows the document's first page.
  explicit Scene(const std::function<std::string(TKDXset&)>& makeText) {
    const std::string text = makeText(doc);
    if (text.empty()) {
      page = static_cast<TKDXtesto*>(doc.GetObject(testoHtml, 0));
    } else {
      page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
      page->SetFirstStreamText(text);
    }
    Show();
  }
  void Show() {
    frame.resize(500, 400);
    view = new TKDXpage(&doc, &frame, &frame, &measurer);
    view->setGeometry(0, 0, 500, 400);
    frame.show();
    view->LoadPage(page);
  }
  TKDXbox& Box() { return *view->Box(); }
  std::string OwnMarkup() {
    TMemoryStream s;
    Box().WriteOwnParagraphs(s);
    return s.AsString();
  }
  // Every inline object of the own paragraphs, in text order.
  std::vector<TKDXoggetto*> InlineObjects() {
    std::vector<TKDXoggetto*> out;
    TKDXbox& b = Box();
    for (int32_t i = b.FirstOwn(); i <= b.LastOwn(); ++i)
      for (int32_t c = 0; c < static_cast<int32_t>(b.Paragraph(i)->Text().size()); ++c)
        if (TKDXoggetto* o = b.InlineModel(b.InlineObjectAt(i, c))) out.push_back(o);
    return out;
  }
  TKDXoggetto* InlineOfKind(int kind) {
    for (TKDXoggetto* o : InlineObjects())
      if (o->Kind() == kind) return o;
    return nullptr;
  }
};

// Lets boxes find the frame set among their parents.
inline void FindFrameSetsAmongParents() {
  SetFrameSetResolver([](QWidget* control) -> FrameSetLink* {
    for (QWidget* w = control; w; w = w->parentWidget())
      if (auto* fs = dynamic_cast<FrameSetLink*>(w)) return fs;
    return nullptr;
  });
}

}  // namespace kdxtest
