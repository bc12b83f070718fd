// The least view of an inline object in a page's text, markup's view of the page's inline objects and
// links, and what paragraphs name through them.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/pagetext/PageTextView.h"
#include "text/ParagraphMarkup.h"
#include "text/TKDXparag.h"

namespace vellum {

class TKDXbox;
class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class InlineObjectView;

// What the box asks of the control that shows an inline object on screen (an object view).
class InlineControl {
 public:
  virtual ~InlineControl() = default;
  // The room the control takes in a line of availableWidth pixels of a box in the given mode.
  virtual InlineSize ControlSize(int32_t availableWidth, bool readOnly) = 0;
  // Pixels of the room ControlSize last gave that stay free above the control (the box places the
  // control that far below the top of its room).
  virtual int32_t RoomAbove() const { return 0; }
  // The box has just placed the control where its character is (and shown it).
  virtual void Placed() {}
  // A control that asked to be placed again (it stands off the page until then).
  virtual bool PlacementPending() const { return false; }
  // The control takes the focus once, when the box next places it.
  virtual void FocusAfterPlacement() {}
  // The view's registry index changed (a page read again gives its objects back their old ones).
  virtual void SetRegistryIndex(int32_t) {}
};

// Makes the control of an inline object, a child of the box; nullptr when the object has none. The
// views layer registers it at start-up; until then objects have no control.
using InlineControlFactory = QWidget* (*)(InlineObjectView& view, TKDXbox& box);
void SetInlineControlFactory(InlineControlFactory factory);
InlineControlFactory CurrentInlineControlFactory();

// The least view of an inline object: it owns its object until the object is registered, keeps a
// table's cells and gives the object's room in its line.
class InlineObjectView : public QObject, public ModelView {
 public:
  InlineObjectView(std::unique_ptr<TKDXoggetto> model, QObject* parent);
  ~InlineObjectView() override;
  TKDXoggetto* ViewModel() const override { return model_; }
  // The control on screen keeps state of its own (a picture's areas, a table's cell backgrounds): it
  // writes that into the object before the object is stored with the page.
  void StoreViewIntoObject() override;
  InlineSize Size(int32_t availableWidth) const;
  int32_t RegistryIndex = -1;

  // The control that shows the object on screen (owned: it goes with this view), or nullptr.
  QWidget* Control() const { return control_.data(); }
  void SetControl(QWidget* control);

  // A cell's text lives here; while the cell is edited its box (a child of the table's control) works on
  // it in place. The registry index stays with the cell, so undo steps find a rebuilt cell box again.
  struct Cell {
    Cell() = default;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    ~Cell();  // the box goes before the text it edits
    std::vector<std::unique_ptr<TKDXparag>> paragraphs;
    ParagraphBox box;
    int32_t registryIndex = -1;
    QPointer<QWidget> editor;
  };
  // A table's cells, row by row (rows and columns from its record), made on first use.
  Cell* TableCell(int32_t cell, const ParagraphBox& like);
  // An empty cell whose box is made like the given one.
  static std::unique_ptr<Cell> NewCell(const ParagraphBox& like);
  int32_t TableCellCount() const;

 private:
  TKDXoggetto* model_;
  std::vector<std::unique_ptr<Cell>> cells_;
  QPointer<QWidget> control_;
  bool modeReadOnly_ = false;

 public:
  // The mode of the box the control sits in, for the sizes the control gives.
  void SetModeReadOnly(bool on) { modeReadOnly_ = on; }
  // The cells of a table, for the view that lays them out and changes their rows and columns.
  std::vector<std::unique_ptr<Cell>>& Cells() { return cells_; }
};

// Markup's view of inline objects and page-local links, through a page view's registry and the main
// edit copy of the page shown there.
class PageMarkupObjects : public MarkupObjects {
 public:
  PageMarkupObjects(TKDXundoIndiciList& registry, TKDXtesto* mainCopy) : registry_(registry), main_(mainCopy) {}
  bool FindInline(int32_t registryIndex, int32_t& kind) override;
  int32_t TableCellCount(int32_t registryIndex) override;
  std::vector<std::unique_ptr<TKDXparag>>* TableCell(int32_t registryIndex, int32_t cell, ParagraphBox*& box) override;
  InlineSize InlineObjectSize(int32_t reference, int32_t availableWidth) override;

  TKDXoggetto* InlineModel(int32_t registryIndex) const { return ModelOfRegisteredView(registry_, registryIndex); }
  ModelView* RegisteredView(int32_t registryIndex) const;
  InlineObjectView* View(int32_t registryIndex) const;
  // The object a link id of the text names: a local object of the main copy, or a document object.
  TKDXoggetto* LinkObject(int32_t linkId) const;
  // The box that table cells are made like.
  ParagraphBox* CellTemplate = nullptr;

 private:
  TKDXundoIndiciList& registry_;
  TKDXtesto* main_;
};

// ---- collecting what paragraphs name, through the page's markup objects

// The table view of a table paragraph; nullptr for any other paragraph.
InlineObjectView* ParagraphTable(const TKDXparag& paragraph);
// For a text clip: the inline objects of positions from <= i < to (to = -1: the end), the background
// pictures of tables (each once) and the objects of page-local links (each once), inside tables too.
void CollectClipObjects(const TKDXparag& paragraph, std::vector<TKDXoggetto*>& objects,
                        std::vector<TKDXoggetto*>& pictures, int32_t from, int32_t to, std::vector<TKDXoggetto*>& links);
// Every inline object and page-local link object under its lower-cased name, inside tables too; a link
// object only once.
void CollectParagraphObjectNames(const TKDXparag& paragraph, std::vector<std::pair<std::string, TKDXoggetto*>>& names);

}  // namespace vellum
