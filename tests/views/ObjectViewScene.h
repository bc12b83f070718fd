// A page view in a frame set that the object views find (a frame-set link of our own), showing a page
// whose objects the test puts into the document: the scene of the object view and table tests.
#pragma once
#include <QMenu>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "document/undo/TKDXbackup.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/objects/TMyyVisual.h"

namespace viewtest {

using namespace vellum;

struct FrameSet : QWidget, UndoChainLink, FrameSetLink {
  TKDXset* doc;
  TKDXundoIndiciList pages;
  int32_t index = -1;
  QMenu inactiveMenu;
  std::vector<QWidget*> activeControls;
  explicit FrameSet(TKDXset* d) : doc(d) { index = d->FrameSetRegistry().Register(this); }
  // The pages go while this is still a frame set: their boxes tell it when they lose the focus.
  ~FrameSet() override {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  }
  UndoRole UndoChainRole() const override { return UndoRole::FrameSet; }
  int32_t UndoChainIndex() const override { return index; }
  UndoDocument* UndoLinkedDocument() const override { return doc; }
  TKDXundoIndiciList* UndoChildRegistry() override { return &pages; }
  void DoEditStart(QWidget*) override {}
  void DoEditStop(QWidget*) override {}
  void SetActiveControl(QWidget* c) override { activeControls.push_back(c); }
  std::vector<TKDXoggetto*> linksPosted;
  void PostLinkActivation(TKDXoggetto* link) override { linksPosted.push_back(link); }
  QMenu* PopupInactive() const override { return const_cast<QMenu*>(&inactiveMenu); }
};

inline std::string Hex8(const TKDXoggetto* o) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(o->Number()));
  return b;
}
inline std::string Marker(const TKDXoggetto* o) { return "<$" + Hex8(o) + ">"; }

// Object views are made by the factory; a control finds the scene's frame set among its parents.
inline void RegisterScene() {
  RegisterTextBoxLayer();
  RegisterObjectViewFactory();
  SetFrameSetResolver([](QWidget* control) -> FrameSetLink* {
    for (QWidget* w = control; w; w = w->parentWidget())
      if (auto* fs = dynamic_cast<FrameSet*>(w)) return fs;
    return nullptr;
  });
}

struct Scene {
  TKDXset doc;
  TKDXtesto* page = nullptr;
  FrameSet frame{&doc};
  TKDXpage* view = nullptr;
  // makeText puts the objects the text names into the document and answers the page's text.
  explicit Scene(const std::function<std::string(TKDXset&)>& makeText, QSize size = QSize(500, 400)) {
    RegisterScene();
    const std::string text = makeText(doc);
    page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
    page->SetFirstStreamText(text + std::string(1, '\0'));
    frame.resize(size);
    view = new TKDXpage(&doc, &frame, &frame, nullptr);
    view->setGeometry(QRect(QPoint(0, 0), size));
    frame.show();
    view->LoadPage(page);
  }
  TKDXbox& Box() { return *view->Box(); }
  // The view of the object shown on the page (the first when the object is shown more than once).
  template <typename V = TMyyVisual>
  V* ViewOf(const TKDXoggetto* model) {
    for (auto* v : Box().findChildren<V*>(Qt::FindDirectChildrenOnly))
      if (v->Model() == model || (model && v->Model() && v->Model()->Number() == model->Number())) return v;
    return nullptr;
  }
  // Lays out and places the views as painting does.
  void Settle() {
    Box().PlaceInlineControls();
    QCoreApplication::processEvents();
  }
};

}  // namespace viewtest
