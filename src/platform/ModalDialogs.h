// The seam for a dialog shown modally: exec() normally; in tests a stand-in for the user fills its boxes
// and presses its buttons, without a modal loop.
#pragma once
#include <functional>

class QDialog;
class QPushButton;

namespace vellum {

// Plays the user's part on a dialog that is ready to be shown: sets its boxes, then accepts or rejects
// it (a dialog left open counts as cancelled).
using ModalAnswerer = std::function<void(QDialog&)>;

// Shows the dialog modally (through the answerer when one is installed); its result code.
int ExecModal(QDialog& dialog);
// Makes ok the button Enter presses wherever the focus is but on another button: every other push
// button of the dialog (file, page and colour choosers...) stops taking Enter for itself.
void MakeOkTheDefault(QDialog& dialog, QPushButton& ok);
// Installs the answerer (tests); an empty one brings back exec(). Answers the previous one.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);

}  // namespace vellum
