// Form buttons: their view, reset and submission.
#include "views/forms/TMyyButton.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include "common/NameText.h"
#include "common/OptionStore.h"
#include "common/requests/MailSettings.h"
#include "common/system/ProgramProfile.h"
#include "common/system/ProgramFlags.h"
#include "common/Messages.h"
#include "document/FormRecords.h"
#include "document/undo/TKDXbackup.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/forms/FormPageObjects.h"
#include "views/forms/FormRequests.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/forms/TMyyBelPanel.h"
#include "views/forms/TMyyCheckedControl.h"
#include "views/forms/TMyyComboBox.h"
#include "views/forms/TMyyEdit.h"
#include "views/forms/TMyyListBox.h"
#include "views/forms/TMyyMemo.h"
#include "views/objects/TimBackup.h"

namespace vellum {

namespace {
// Shows a form button as a push button or as a picture and carries out its click. Both kinds of
// click end in Submit, which follows the link in reading mode or when inactive, then resets or
// submits according to the object's status. For a submission CollectForm encodes the fields
// between the form's bounds, PlanFormDelivery turns them into a delivery, and a queued call hands
// that to DeliverForm once the click is over. DeliverForm works only on what it was given, since
// the button may be gone by then. RegisterFormViews ties the form view classes to their makers.
constexpr uint8_t kSubmit1 = 1, kSubmit2 = 2, kReset = 3;
constexpr uint8_t kPasswordBox = 2, kHiddenField = 5, kRadio = 6, kCheckBox = 7;
}  // namespace

TMyyButton::TMyyButton(QWidget* parent) : TMyyFieldView(parent), button_(new QPushButton) {
  UndoLabel = "Modify button";
  SetInner(button_);
  // The push button's signal goes straight to Submit and does not pass through Click, which serves
  // clicks on the view itself.
  connect(button_, &QPushButton::clicked, this, [this] { Submit(); });
}

bool TMyyButton::IsPictureButton() const {
  // The reference must be set and must also resolve to an object; otherwise the button is treated
  // as a text button. SetAvailableWidth, IsOpaque and paintEvent rely on this check when they use
  // the picture object without testing it.
  return model_ && model_->Record().I32(buttonrec::Picture) != -1 && model_->GetPictureObject();
}

void TMyyButton::ObjectChanged() {
  UpdateView();
  BindKindMenu();
}

void TMyyButton::UpdateView() {
  if (!model_) return;
  const TKDXrecord& r = model_->Record();
  const std::string hint = model_->GetDescription(OwnerPageText(this), true);
  setToolTip(ToUnicode(hint).replace("\r\n", "\n"));
  if (!IsPictureButton()) {
    const std::string caption = r.Str(buttonrec::Value, 79);
    // The caption gets two characters of margin and the button at least 70 pixels. With a
    // charWidth of 8, a 3-character caption asks for 40 and gets 70, while 10 characters ask for
    // 96 and get it. The caption is still in 1252 bytes here, so its size is its number of
    // characters.
    resize(std::max(70, FormFieldMetrics().charWidth * (static_cast<int>(caption.size()) + 2)), FormFieldMetrics().lineFieldHeight);
    Group()->SetSizeMode(0);
    button_->setText(ToUnicode(caption));
    SetHint(hint);
    button_->show();
    unsetCursor();
  } else {
    // The 0 only goes to the base class; the picture and the record decide the size.
    SetAvailableWidth(0);
    Group()->SetSizeMode(2);
    button_->hide();
    setCursor(Qt::PointingHandCursor);
  }
  // This must follow the branches above, because the text branch resets the cursor and would undo
  // the hand of a linked button. A button without a link loses its tooltips in reading mode, both
  // the view's and the push button's.
  if (r.I32(buttonrec::Link) != -1) {
    setCursor(Qt::PointingHandCursor);
  } else if (IsReadOnly()) {
    setToolTip(QString());
    button_->setToolTip(QString());
  }
}

void TMyyButton::SetAvailableWidth(int32_t width) {
  TMyyVisual::SetAvailableWidth(width);
  if (!IsPictureButton()) return;
  TKDXoggetto* picture = model_->GetPictureObject();
  picture->MeasurePicture();
  const int16_t pw = picture->Record().I16(85), ph = picture->Record().I16(87);
  const TKDXrecord& r = model_->Record();
  // The natural size in the record tells a changed picture from one the user has resized. With 100
  // by 50 recorded and 200 by 100 shown, a picture still measuring 100 by 50 keeps the shown size,
  // but one now measuring 120 by 50 resets both sizes to 120 by 50.
  if (pw != r.I16(buttonrec::NaturalWidth) || ph != r.I16(buttonrec::NaturalHeight)) {
    TKDXrecord& m = model_->Record();
    m.SetI16(buttonrec::NaturalWidth, pw);
    m.SetI16(buttonrec::NaturalHeight, ph);
    m.SetI16(buttonrec::Width, pw);
    m.SetI16(buttonrec::Height, ph);
  }
  // Read after the update above, so a new picture size takes effect at once. The lower limit of 1
  // keeps a recorded 0 from making the view vanish.
  resize(std::max<int>(r.I16(buttonrec::Width), 1), std::max<int>(r.I16(buttonrec::Height), 1));
}

bool TMyyButton::IsOpaque() const {
  if (!IsPictureButton()) return true;
  return model_->GetPictureObject()->IsOpaque();
}

void TMyyButton::MoveStart() {
  TMyyVisual::MoveStart();
  // The undo step is recorded at the start of the drag, before MoveStop writes the new size into
  // the record. The reading profile records none.
  if (CurrentProgramProfile() != ProgramProfile::Reading) RecordUndoStep<TimBackup>(this, 0, "Button resize");
}

void TMyyButton::MoveStop() {
  // Only a picture button stores its dragged size, as a text button is sized from its caption. The
  // natural size is left alone, so SetAvailableWidth sees no new picture and keeps the dragged
  // size.
  if (model_ && IsPictureButton()) {
    TKDXrecord& r = model_->Record();
    r.SetI16(buttonrec::Width, static_cast<int16_t>(width()));
    r.SetI16(buttonrec::Height, static_cast<int16_t>(height()));
  }
  TMyyVisual::MoveStop();
}

void TMyyButton::paintEvent(QPaintEvent*) {
  // A text button is painted by its inner push button, so nothing is drawn here for it.
  if (!IsPictureButton()) return;
  const PictureRef picture = model_->GetPictureObject()->GetPicture();
  if (!picture || !picture->HasGraphic()) return;
  QPainter p(this);
  const TKDXrecord& r = model_->Record();
  picture->Draw(p, QRectF(0, 0, r.I16(buttonrec::Width), r.I16(buttonrec::Height)));
}

void TMyyButton::Click() {
  TMyyFieldView::Click();
  Submit();
}

// ---------------------------------------------------------------------------------------------- links

TKDXoggetto* TMyyButton::LinkObject() const {
  if (!model_) return nullptr;
  const int32_t reference = model_->Record().I32(buttonrec::Link);
  if (reference == -1) return nullptr;
  // The reference is resolved in the page's text at each call, so no pointer to the link is kept.
  // The result is also null when the button has no page text.
  TKDXtesto* page = OwnerPageText(this);
  return page ? page->ObjectByReference(reference) : nullptr;
}

void TMyyButton::FollowLink() {
  TKDXoggetto* link = LinkObject();
  if (!link) return;
  if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) fs->PostLinkActivation(this, link);
  else if (FrameSetLink* f = GetFrameSet()) f->PostLinkActivation(link);
}

// ---------------------------------------------------------------------------------------------- the form

TMyyButton::Collected TMyyButton::CollectForm() {
  Collected c;
  if (!model_) return c;
  // The two lists run in parallel: views[i] is the view of objects[i], and the range found below
  // indexes both.
  const PageObjectList page = PageObjectsOf(*this);
  const auto& objects = page.objects;
  const auto& views = page.views;
  c.form = FindFormOf(objects, model_);
  const uint8_t method = c.form.method;
  for (size_t i = c.form.first; i < c.form.last; ++i) {
    TKDXoggetto* o = objects[i];
    TMyyVisual* view = views[i];
    // Objects in the range that have no view or are not inputStat fields contribute nothing, so
    // inputDin objects are left out.
    if (!view || !o || o->Kind() != inputStat) continue;
    const uint8_t sub = o->Status();
    const std::string name = o->Record().Str(formrec::Name, 79);
    // A hidden field is shown by an icon view that has no value to enter, so its value comes from
    // the record. The other fields are asked through their views, which hold what the user
    // entered.
    if (sub == kHiddenField) {
      AppendFormPair(c.text, name, o->Record().Str(formrec::Value, 79), method, FormValueKind::AsIs);
    } else if (sub == kRadio || sub == kCheckBox) {
      const std::string value = view->GetValue();
      // An unchecked box or radio button returns an empty value and adds no pair, so of a radio
      // group only the checked button is sent.
      if (!value.empty()) AppendFormPair(c.text, name, value, method, FormValueKind::AsIs);
    } else if (sub < 10 || sub > 14) {
      std::string value = view->GetValue();
      AppendFormPair(c.text, name, value, method, FormValueKind::Plain);
      // The local copy of the password is wiped once it has been encoded. The encoded text still
      // holds it, which is why hasPassword goes along to DeliverForm and Submit wipes its copy.
      if (sub == kPasswordBox) {
        c.hasPassword = true;
        WipeText(value);
      }
    }
  }
  const std::string buttonName = model_->Record().Str(buttonrec::Name, 79);
  // The button's own pair comes last and only if it has a name, which lets the receiver tell which
  // button of the form was pressed.
  if (!buttonName.empty())
    AppendFormPair(c.text, buttonName, model_->Record().Str(buttonrec::Value, 79), method, FormValueKind::Plain, true);
  return c;
}

void TMyyButton::ResetForm() {
  const PageObjectList page = PageObjectsOf(*this);
  const FormRange form = FindFormOf(page.objects, model_);
  // UpdateView loads a field's starting state from its record again, so whatever was entered in
  // the view since is dropped.
  for (size_t i = form.first; i < form.last; ++i)
    if (page.views[i]) page.views[i]->UpdateView();
}

void TMyyButton::Submit() {
  if (!model_) return;
  // The button may be on a page the link leaves: what follows still runs on this page's views, as the
  // link is followed only once this event is over.
  if (IsReadOnly() || IsInactive()) FollowLink();
  const uint8_t action = model_->Status();
  if (action == kReset) {
    ResetForm();
    return;
  }
  // Any other status ends here, so such a button does no more than follow its link.
  if (action != kSubmit1 && action != kSubmit2) return;
  Collected c = CollectForm();
  // A button outside any form has no form start, and the planning then gets an empty action.
  const std::string formAction = c.form.formStart ? c.form.formStart->Record().Str(formstartrec::Action, 59) : std::string();
  FormDelivery delivery = PlanFormDelivery(IsReadOnly(), c.form, formAction, c.text);
  // From here on the delivery carries the data, so the collected copy is wiped even if nothing is
  // to be sent.
  WipeText(c.text);
  if (delivery.kind == FormDelivery::Nothing) return;
  // Worked out now because the queued call must not touch the button or its document.
  const std::string file = model_->Owner() ? FileNameOfPath(model_->Owner()->KDXFileName()) : std::string();
  // Sending asks questions in boxes, whose event loop may follow a link posted above and so free this
  // page, the button among it: the form is sent once this click is over, from what was collected.
  QMetaObject::invokeMethod(
      qApp, [d = std::move(delivery), password = c.hasPassword, file]() mutable { DeliverForm(std::move(d), password, file); },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------- sending

namespace {

bool AskToSend(const std::string& text) {
  PromptBox box;
  box.kind = PromptKind::Question;
  box.caption = ProgramTitle;
  box.text = text;
  box.buttons = PromptButtons::YesNo;
  // Only an explicit Yes sends; every other answer counts as a refusal.
  return Prompts().Message(box) == PromptAnswer::Yes;
}

// The address without its query: what the user is shown of where a form goes.
std::string WithoutQuery(const std::string& address) { return address.substr(0, address.find('?')); }

// The leading "\r" puts the note on a line of its own when it is appended to a question.
const char kPasswordNote[] = "\rThe form holds a password field.";

}  // namespace

void DeliverForm(FormDelivery d, bool hasPassword, const std::string& documentFile) {
  // Each case leaves by break, not by return, so that refusals and errors also reach the wiping of
  // text and address at the end.
  switch (d.kind) {
    case FormDelivery::Nothing: break;
    case FormDelivery::OpenAddress: {
      if (!IsWebAddress(d.address) && !IsMailtoAddress(d.address)) {
        ShowError("The form's address is not a web or mail address; the form was not sent.");
        break;
      }
      // Opening an address asks only when a password would travel over plain http. The question
      // shows the address up to its "?", which keeps the values in the query off the screen.
      if (hasPassword && IsPlainHttpAddress(d.address) &&
          !AskToSend("The form sends a password without encryption to:\r" + WithoutQuery(d.address) + "\rSend it?"))
        break;
      if (!OpenLinkAddress(d.address)) ShowError("Cannot access your email client or browser.");
      break;
    }
    case FormDelivery::Post: {
      if (!IsWebAddress(d.address)) {
        ShowError("The form's address is not a web address; the form was not sent.");
        break;
      }
      std::string question = "The form's data will be sent to:\r" + WithoutQuery(d.address);
      // The wording depends on the address: plain http warns of the missing encryption, https only
      // mentions the password.
      if (hasPassword) question += IsPlainHttpAddress(d.address) ? "\rIt holds a password, sent without encryption." : kPasswordNote;
      if (AskToSend(question + "\rSend it?")) FormRequests().Post(d.address, d.text);
      break;
    }
    case FormDelivery::Mail: {
      // The setup runs only while no sender address is stored. The settings are read after it, so
      // they include what was just entered, and a setup left unfinished is caught by the test for
      // an empty sender or server.
      if (ReadOption("email1").empty()) RunFormMailSetup();
      FormMailRequest mail;
      MailSettings settings = ReadMailSettings();
      mail.sender = settings.sender;
      mail.smtpHost = MailServerAddress(settings);
      // The password is needed only to build the server address, so it is wiped as soon as that is
      // done.
      WipeText(settings.password);
      if (mail.sender.empty() || mail.smtpHost.empty()) {
        ShowError("Set up your e-mail address and mail server first; the form was not sent.");
        break;
      }
      // A "mailto:" action may carry the mail's subject and the start of its body in its query.
      MailAction action = SplitMailAction(d.address);
      std::string question = "The form's data will be mailed to:\r" + action.address;
      if (hasPassword) question += kPasswordNote;
      if (!AskToSend(question + "\rSend it?")) break;
      mail.recipient = action.address;
      // The action's own subject wins. Without one, a document named "a.dat" gives "Email from:
      // (a.dat)".
      mail.subject = action.subject.empty() ? "Email from: (" + documentFile + ")" : action.subject;
      // A body given by the action comes first, with the form's data on the line after it.
      mail.body = action.body.empty() ? d.text : action.body + "\r\n" + d.text;
      FormRequests().Mail(mail);
      WipeText(mail.smtpHost);  // it may hold the login's password
      WipeText(mail.body);
      WipeText(action.body);
      break;
    }
  }
  WipeText(d.text);
  WipeText(d.address);
}

// ---------------------------------------------------------------------------------------------- registration

namespace {
// RegisterObjectViewMaker takes plain function pointers, and a constructor's address cannot be
// taken, so each view class has a small maker. The box becomes the new view's parent widget.
TMyyVisual* MakeBelPanel(TKDXbox& box) { return new TMyyBelPanel(&box); }
TMyyVisual* MakeInizioForm(TKDXbox& box) { return new TMyyInizioForm(&box); }
TMyyVisual* MakeEdit(TKDXbox& box) { return new TMyyEdit(&box); }
TMyyVisual* MakeMemo(TKDXbox& box) { return new TMyyMemo(&box); }
TMyyVisual* MakeListBox(TKDXbox& box) { return new TMyyListBox(&box); }
TMyyVisual* MakeComboBox(TKDXbox& box) { return new TMyyComboBox(&box); }
TMyyVisual* MakeRadio(TKDXbox& box) { return new TMyyRadioButton(&box); }
TMyyVisual* MakeCheckBox(TKDXbox& box) { return new TMyyCheckBox(&box); }
TMyyVisual* MakeButton(TKDXbox& box) { return new TMyyButton(&box); }
}  // namespace

void RegisterFormViews() {
  using C = ObjectViewClass;
  // TMyyInizioForm adds no behaviour to TMyyBelPanel but is a class of its own with its own key,
  // so it needs a separate entry.
  RegisterObjectViewMaker(C::BelPanel, &MakeBelPanel);
  RegisterObjectViewMaker(C::InizioForm, &MakeInizioForm);
  RegisterObjectViewMaker(C::Edit, &MakeEdit);
  RegisterObjectViewMaker(C::Memo, &MakeMemo);
  RegisterObjectViewMaker(C::ListBox, &MakeListBox);
  RegisterObjectViewMaker(C::ComboBox, &MakeComboBox);
  RegisterObjectViewMaker(C::RadioButton, &MakeRadio);
  RegisterObjectViewMaker(C::CheckBox, &MakeCheckBox);
  RegisterObjectViewMaker(C::Button, &MakeButton);
}

}  // namespace vellum
