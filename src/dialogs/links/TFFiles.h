// "Link to file": what to do with a file stored in the e-book that a followed link points to, and the
// route that applies the extension's action from the program options.
#pragma once
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace vellum {

class TKDXoggetto;

class TFFiles : public QDialog {
  Q_OBJECT
 public:
  enum Choice { Cancelled, Execute, Save };
  // advanced: the "A&dvanced..." button's action (the program options on their extensions tab); without
  // one the button is hidden (the reading program).
  TFFiles(const std::string& fileName, std::function<void()> advanced, QWidget* parent = nullptr);

  Choice Chosen() const { return chosen_; }
  QLabel* LabelFile = nullptr;
  QPushButton* Besegui = nullptr;
  QPushButton* Bsalva = nullptr;
  QPushButton* Bavanzate = nullptr;
  QPushButton* Bannulla = nullptr;

 private:
  Choice chosen_ = Cancelled;
};

// Applies the action configured for the stored file's extension: 1 save, 2 open with the desktop's
// application, 3 run the program set for the extension, else ask with TFFiles. Whatever starts a program
// asks first, showing the program and its arguments.
void OpenStoredFile(TKDXoggetto& file, QWidget* parent, std::function<void()> advanced);

// Puts the stored-file route into the window's services (its "A&dvanced..." opens the program options
// on their extensions tab).
void InstallStoredFileDialog(class DialogServices& services);

}  // namespace vellum
