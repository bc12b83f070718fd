// Shows the open document's cover page, read-only, in the editor area until the frame-set editor takes
// that place.
#pragma once
#include <QWidget>

namespace vellum {

class TKDXset;

class CoverPageView : public QWidget {
  Q_OBJECT
 public:
  explicit CoverPageView(TKDXset& document, QWidget* parent = nullptr);
  ~CoverPageView() override;
  // Reads the cover page of the document again.
  void ShowCoverPage(bool editMode);
  // Lets go of the page before the document changes (its copy points into the document's objects).
  void Clear();
  bool Cleared() const { return !page_; }
  // The paragraphs' plain text, one line per paragraph (what the view shows).
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Page;
  void Relayout();
  TKDXset& document_;
  std::unique_ptr<Page> page_;
  bool editMode_ = false;
};

}  // namespace vellum
