// The view of form buttons (text or picture) and what a click does: follow the button's link, reset its
// form's fields, or send them as a web address, an HTTP post or an e-mail.
#pragma once
#include <vector>

#include "views/forms/FormSubmission.h"
#include "views/forms/TMyyFieldView.h"

class QPushButton;

namespace vellum {

class TMyyButton : public TMyyFieldView {
  Q_OBJECT
 public:
  explicit TMyyButton(QWidget* parent = nullptr);

  void ObjectChanged() override;
  // A text button sized from its caption; a picture button from its picture (resizable by the handles).
  void UpdateView() override;
  // Picture buttons: a picture of a new size sets natural and shown size; the view takes the shown size.
  void SetAvailableWidth(int32_t width) override;
  bool IsOpaque() const override;
  void MoveStart() override;
  void MoveStop() override;
  // The click of the view (a picture button, or any button while editing) and of its push button.
  void Click() override;

  // Follows the link when the view is read-only or inactive, then resets or submits the button's form.
  void Submit();
  // The button's link, resolved in the page's text, activated through the frame set.
  void FollowLink();
  // The object the button's link leads to; nullptr for a button without a link.
  TKDXoggetto* LinkObject() const;

  bool IsPictureButton() const;
  QPushButton* PushButton() const { return button_; }

  // What the last submission collected from the form's fields, as the form's method encodes it (kept
  // for the tests; emptied of its values once the request has been handed on).
  struct Collected {
    FormRange form;
    std::string text;
    bool hasPassword = false;
  };
  // Lists the objects of the button's page in text order and collects its form (reset: nothing).
  Collected CollectForm();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void ResetForm();
  QPushButton* button_;
};

// Sends a collected form where its delivery says. The document names the address, so the user is
// asked first, shown where the data goes, before a post or a mail, and before a password goes to a
// plain http address. Only http, https and mailto addresses leave the program. documentFile names the
// document in a mail's subject.
void DeliverForm(FormDelivery delivery, bool hasPassword, const std::string& documentFile);

// Makes the form views (fields, buttons, icons) the views of their kinds (the views layer calls it).
void RegisterFormViews();

}  // namespace vellum
