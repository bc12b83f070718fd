// "Insert object": the annotation of a page (author and text). The HTML, server-program and window pages
// are not offered (their tabs stay hidden).
#pragma once
#include <QDialog>

#include "document/InlineObjectRecords.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vellum {

class TFcommenti : public QDialog {
  Q_OBJECT
 public:
  explicit TFcommenti(QWidget* parent = nullptr);
  // A new annotation (caption "Insert object") or an existing one ("Modify annotation").
  void SetAnnotation(const AnnotationValues& values, bool existing);
  AnnotationValues Annotation() const;

  QTabWidget* PageControl1 = nullptr;
  QLineEdit* Eannot = nullptr;
  QPlainTextEdit* MemoAnn = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

 private:
  bool inHtml_ = false;
};

}  // namespace vellum
