// Copy, cut and paste of a page's text box through the process-wide clipboard.
#include <QGuiApplication>
#include <QImage>

#include "document/pagetext/TextClip.h"
#include "document/TKDXoggetto.h"
#include "platform/OvClipbrd.h"
#include "textbox/FrameSetLink.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"

#include "document/pictures/TKDXpicture.h"

namespace vellum {

namespace {

// The hourglass for the length of a scope.
struct BusyCursor {
  BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
  }
};

}  // namespace

bool TKDXbox::WrapperMode() const {
  FrameSetLink* fs = const_cast<TKDXbox*>(this)->GetFrameSet();
  return fs && fs->WrapperMode();
}

void TKDXbox::StylesAdded() {
  if (FrameSetLink* fs = GetFrameSet()) fs->DoAddStyle(this);
}

void TKDXbox::CopyToClipboard() {
  if (!document_) return;
  TMemoryStream clip, rtf, text;
  TKDXoggetto* picture = nullptr;
  {
    BusyCursor busy;
    UpdateLock lock(*this);
    const bool wrapper = WrapperMode();
    if (!wrapper) {
      picture = TextAttributes().WriteTextClip(clip, 0);
      TextAttributes().SaveSelectionAsRtf(rtf);
    }
    TextAttributes().SaveSelectionAsText(text);
    TOvClipboard& board = OvClipboard();
    board.Open();
    if (!wrapper && clip.Size() > 0) {
      board.PutStream(kClipObjectsFormat, clip);
      // The picture's own form goes along; a picture that cannot be had does not stop the copy.
      try {
        if (const PictureRef image = picture ? picture->GetPicture() : nullptr) board.PutPicture(image->Image());
      } catch (const std::exception&) {
      }
      // Other programs read the selection as RTF; its closing 0 byte stays out of the clipboard.
      if (rtf.Size() > 1) {
        rtf.SetSize(rtf.Size() - 1);
        board.PutStream(kRichTextFormat, rtf);
      }
    }
    board.PutText(text.AsString());
    board.Close();
  }
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
}

bool TKDXbox::CutToClipboard() {
  if (!document_ || IsReadOnly() || !SelExists) return false;
  const uint64_t before = changeMarks_;
  CopyToClipboard();
  TextAttributes().DeleteSelection();
  return changeMarks_ != before;
}

bool TKDXbox::PasteFromClipboard() {
  if (!document_ || IsReadOnly()) return false;
  const uint64_t before = changeMarks_;
  TOvClipboard& board = OvClipboard();
  TKDXTextAttributes& commands = TextAttributes();
  auto pasteText = [&]() {
    std::string text;
    if (!board.GetText(text) || text.empty()) return;
    TMemoryStream in;
    in.WriteBytes(text);
    in.SetPosition(0);
    commands.InsertPlainText(in);
  };
  if (WrapperMode()) {
    pasteText();
  } else {
    bool done = false;
    for (const QString& format : {kClipObjectsFormat, kClipPictureFormat}) {
      if (!board.HasFormat(format)) continue;
      TMemoryStream data;
      if (board.GetStream(format, data) > 0) {
        // A clip of a version this program does not write is ignored, and nothing else is pasted.
        data.SetPosition(0);
        commands.InsertTextClip(data, "Clipboard insertion", false);
        done = true;
      }
      break;
    }
    if (!done && board.HasFormat(kRichTextFormat)) {
      // RTF comes before plain text; present but empty ends the paste.
      TMemoryStream data;
      if (board.GetStream(kRichTextFormat, data) > 0) {
        data.SetPosition(0);
        commands.InsertRtf(data);
      }
      done = true;
    }
    if (!done) {
      if (board.HasText()) {
        pasteText();
      } else if (board.HasPicture()) {
        FrameSetLink* fs = GetFrameSet();
        if (auto object = fs ? fs->DoImageFromClip(this) : nullptr) commands.InsertObject(std::move(object), true);
      }
    }
  }
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  return changeMarks_ != before;
}

}  // namespace vellum
