// The least view of an inline object in a page's text, markup's view of the page's inline objects and
// links, and what paragraphs name through them.
#pragma once
#include <QObject>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/PageTextView.h"
#include "text/ParagraphMarkup.h"
#include "text/TKDXparag.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TKDXtesto;

// The least view of an inline object: it owns its object until the object is registered, keeps a
// table's cells and gives the object's room in its line.
class InlineObjectView : public QObject, public ModelView {
 public:
  InlineObjectView(std::unique_ptr<TKDXoggetto> model, QObject* parent);
  ~InlineObjectView() override;
  TKDXoggetto* ViewModel() const override { return model_; }
  InlineSize Size(int32_t availableWidth) const;
  int32_t RegistryIndex = -1;

  struct Cell {
    std::vector<std::unique_ptr<TKDXparag>> paragraphs;
    ParagraphBox box;
  };
  // A table's cells, row by row (rows and columns from its record), made on first use.
  Cell* TableCell(int32_t cell, const ParagraphBox& like);
  int32_t TableCellCount() const;

 private:
  TKDXoggetto* model_;
  std::vector<std::unique_ptr<Cell>> cells_;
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
