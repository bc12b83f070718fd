#include "dialogs/objects/TFcommenti.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vellum {
namespace {

// The memo's lines as the record keeps them: CR LF between lines.
std::string ToStored(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return t.toLocal8Bit().toStdString();
}

QString FromStored(const std::string& text) {
  QString t = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

}  // namespace

TFcommenti::TFcommenti(QWidget* parent) : QDialog(parent) {
  setObjectName("TFcommenti");
  setWindowTitle("Insert object");
  PageControl1 = new QTabWidget(this);
  auto* page = new QWidget;
  page->setObjectName("TSannotazione");
  Eannot = new QLineEdit(page);
  Eannot->setMaxLength(kAnnotationAuthorMax);
  MemoAnn = new QPlainTextEdit(page);
  auto* p = new QVBoxLayout(page);
  auto* author = new QHBoxLayout;
  author->addWidget(new QLabel("Author:", page));
  author->addWidget(Eannot, 1);
  p->addLayout(author);
  p->addWidget(new QLabel("Insert annotation:", page));
  p->addWidget(MemoAnn, 1);
  PageControl1->addTab(page, "Annotation");
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  BOk->setDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PageControl1, 1);
  all->addLayout(buttons);
  resize(440, 320);
  connect(BOk, &QPushButton::clicked, this, [this] { done(1); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TFcommenti::SetAnnotation(const AnnotationValues& values, bool existing) {
  setWindowTitle(existing ? "Modify annotation" : "Insert object");
  Eannot->setText(QString::fromLocal8Bit(values.author.c_str()));
  MemoAnn->setPlainText(FromStored(values.text));
  inHtml_ = values.inHtml;
  MemoAnn->setFocus();
}

AnnotationValues TFcommenti::Annotation() const {
  AnnotationValues v;
  v.author = Eannot->text().toLocal8Bit().toStdString();
  v.text = ToStored(MemoAnn->toPlainText());
  v.inHtml = inHtml_;
  return v;
}

}  // namespace vellum
