// "Insert object": raw HTML or script, a program run on the web server, an annotation, or a window that
// a page object opens or closes. A new object starts on the page its opener chooses and may move to
// another; an existing one shows only its own page.
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "document/InlineObjectRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vellum {

class TDatiFinPanel;
class TKDXset;
class TWrapperPanel;
class UserPrompts;

class TFcommenti : public QDialog {
  Q_OBJECT
 public:
  // The pages a new object starts on (the opener's choice).
  enum StartPage { HtmlPage = 0, AnnotationPage = 1, WindowPage = 2 };

  explicit TFcommenti(QWidget* parent = nullptr);
  // The document whose objects the HTML may refer to.
  void SetDocument(TKDXset* document);
  // A new annotation (caption "Insert object") or an existing one ("Modify annotation").
  void SetAnnotation(const AnnotationValues& values, bool existing);
  AnnotationValues Annotation() const;
  // A new object on the start page, or an existing one (values.subType chooses its page and caption).
  // pageName names the window's page ("" none).
  void SetValues(const InsertObjectValues& values, bool existing, StartPage start, const std::string& pageName = "");
  InsertObjectValues Values() const;
  // The names offered in the window-name box (the windows the e-book opens).
  void SetWindowNames(const std::vector<std::string>& names);
  // After OK: the window's page is to be edited ("Ok, Edit").
  bool EditPageAfter() const { return editAfter_; }

  // OK: a window without a name is asked for one (Cancel on that prompt leaves the dialog open).
  void Accept();

  // A page of the e-book for the window, chosen in the link editor: number and name; number -1 when
  // nothing was chosen.
  struct ChosenPage {
    int32_t number = -1;
    std::string name;
  };
  std::function<ChosenPage()> ChoosePage;
  // The input box that asks for the window's name.
  UserPrompts* Prompts = nullptr;

  QTabWidget* PageControl1 = nullptr;
  QWidget *TShtml = nullptr, *TSProgramma = nullptr, *TSannotazione = nullptr, *TSlancia = nullptr;
  TWrapperPanel* WrapperPanel = nullptr;
  QPlainTextEdit* MemoProg = nullptr;
  QLineEdit* Eannot = nullptr;
  QPlainTextEdit* MemoAnn = nullptr;
  QTabWidget* PageWindow = nullptr;  // "Open-change window" / "Close window"
  QPushButton* BscegliPag = nullptr;
  QLabel* LabelPag = nullptr;
  QRadioButton *RBindependent = nullptr, *RBframe = nullptr;  // RGsep
  TDatiFinPanel* DatiFinPanel1 = nullptr;
  QLineEdit* EditN = nullptr;
  QComboBox* EfinNome = nullptr;
  QCheckBox* CBchiudi = nullptr;
  QRadioButton *RBsingle = nullptr, *RBframeset = nullptr;  // RGappare
  QPushButton* Bedita = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

 private:
  void ShowOnly(QWidget* page);
  void FollowTarget();
  // The window's name as the page shown says it: closing, a frame, or an independent window.
  std::string WindowName() const;
  void SetWindowName(const std::string& name);

  QLabel* labelN_ = nullptr;
  bool inHtml_ = false;
  bool existing_ = false;
  bool editAfter_ = false;
  int32_t page_ = -1;
  std::string html_;
};

}  // namespace vellum
