// The link editor's and the special-link dialog's requests and answers, and the property panels'
// reference codes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vellum {

class TKDXoggetto;

// The link editor opened in a mode: 0 to 11 choose its tabs, caption and buttons.
struct LinkEditorRequest {
  uint8_t mode = 0;
  int32_t anchor = -1;                  // the anchor shown (modes 1 to 3); -1 none
  TKDXoggetto* editedObject = nullptr;  // the current target, preselected
  // Called with the chosen object just before the editor closes with OK; empty when not needed.
  std::function<void(TKDXoggetto*)> onChoose;
  std::string pasteFile;                // mode 10: a document file and its page to preselect
  int32_t pastePage = -1;
};

struct LinkEditorResult {
  bool ok = false;                      // closed with OK; everything below is meaningful only then
  TKDXoggetto* chosenObject = nullptr;  // the page, new page, link object or stored file chosen
  bool jumpAfterOk = false;             // false after "Ok, but don't jump now"
  int32_t anchor = -1;                  // the anchor chosen (modes 1 to 3)
};

// The special-link dialog: mode 0 a new special link, 2 the link given, 5 a new shopping-cart item.
struct SpecialLinkRequest {
  uint8_t mode = 0;
  TKDXoggetto* editedLink = nullptr;  // mode 2
  // The text box (its selection) or clickable area a new link is for; nullptr: the editor's active control.
  QWidget* target = nullptr;
};

// The request codes of the property panels' reference event: a picture, or a link target (22 to 24).
enum ReferenceRequest : int { RefPicture = 21, RefLinkFirst = 22, RefLinkLast = 24 };

}  // namespace vellum
