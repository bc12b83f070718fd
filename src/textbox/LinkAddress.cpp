// Link addresses handed to the desktop: web and mail at once, anything else after a confirmation.
#include "textbox/LinkAddress.h"

#include <QDesktopServices>
#include <utility>

#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
DesktopOpener& Opener() {
  static DesktopOpener opener;
  return opener;
}

bool StartsWithNoCase(const QString& s, const char* prefix) { return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); }
}  // namespace

void SetDesktopOpener(DesktopOpener opener) { Opener() = std::move(opener); }

bool OpenLinkAddress(const std::string& address) {
  const QString text = ToUnicode(address).trimmed();
  if (text.isEmpty()) return false;
  const bool web = StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://") || StartsWithNoCase(text, "mailto:");
  QUrl url = web ? QUrl(text, QUrl::TolerantMode) : QUrl::fromUserInput(text);
  if (!url.isValid()) return false;
  if (!web) {
    PromptBox box;
    box.kind = PromptKind::Question;
    box.caption = "Open link";
    box.text = "The link leads to:\r" + address + "\rOpen it with the program the desktop has for it?";
    box.buttons = PromptButtons::YesNo;
    if (Prompts().Message(box) != PromptAnswer::Yes) return false;
  }
  if (Opener()) Opener()(url);
  else QDesktopServices::openUrl(url);
  return true;
}

}  // namespace vellum
