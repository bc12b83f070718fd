// What a page object asks of the text box that shows it, and the hook through which the text box layer
// says how such a box is made (the document model includes no widget header).
#pragma once
#include <QObject>
#include <cstdint>

#include "document/undo/TKDXundoIndiciList.h"

namespace vellum {

class TextMeasurer;
class TKDXoggetto;
class TKDXtesto;

// What the page view offers the page text object it shows: its registry of boxes, cells and object
// views, the measurer, its client size and whether it is read-only. Views are made its children.
class PageViewSite : public QObject {
 public:
  explicit PageViewSite(TextMeasurer* measurer, QObject* parent = nullptr) : QObject(parent), measurer_(measurer) {}
  TKDXundoIndiciList& Registry() { return registry_; }
  TextMeasurer* Measurer() const { return measurer_; }
  int32_t ClientWidth = 600;
  int32_t ClientHeight = 400;
  bool ReadOnly = false;

 private:
  TKDXundoIndiciList registry_;
  TextMeasurer* measurer_;
};

// A view that shows a document object.
class ModelView {
 public:
  virtual ~ModelView() = default;
  virtual TKDXoggetto* ViewModel() const = 0;
  // Before its object is stored with the page: the view writes the state it keeps into the object.
  virtual void StoreViewIntoObject() {}
};

// The object shown by the view registered under index; nullptr when none.
TKDXoggetto* ModelOfRegisteredView(const TKDXundoIndiciList& registry, int32_t index);

// The text box of a page, as the page object sees it. The box is a QObject (the page holds it through
// a guarded pointer and deletes it when it makes a new one).
class PageTextView {
 public:
  virtual ~PageTextView() = default;
  // Writes the page's own paragraphs as its text.
  virtual void SaveBoxText(TKDXtesto& page) = 0;
  // The view of an inline object registered in the page view under registryIndex; nullptr when none.
  virtual ModelView* RegisteredView(int32_t registryIndex) const = 0;
};

// Makes the text box of a page's main edit copy on a page view: gives the copy's pending inline objects
// their views, then reads the text. Answers a QObject that implements PageTextView, or nullptr.
using PageTextViewFactory = PageTextView* (*)(TKDXtesto& page, PageViewSite& site);

// Set at start-up by the text box layer; nullptr (the default) makes pages that cannot be shown.
void SetPageTextViewFactory(PageTextViewFactory factory);
PageTextViewFactory CurrentPageTextViewFactory();

}  // namespace vellum
