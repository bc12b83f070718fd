// Link addresses handed to the desktop: web and mail at once, anything else after a confirmation.
#include "textbox/LinkAddress.h"

#include <QDesktopServices>
#include <utility>

#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

bool StartsWithNoCase(const QString& s, const char* prefix) { return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); }
}  // namespace

void SetDesktopOpener(DesktopOpener opener) {
  if (!opener) return SetCheckedDesktopOpener(nullptr);
  SetCheckedDesktopOpener([opener = std::move(opener)](const QUrl& url) {
    opener(url);
    return true;
  });
}

void SetCheckedDesktopOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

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
  const bool started = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
  if (!started) {
    PromptBox box;
    box.kind = PromptKind::Error;
    box.caption = "Open link";
    box.text = "No program could be started to open:\r" + address + (web ? "\rIs a web browser installed?" : "");
    Prompts().Message(box);
  }
  return started;
}

}  // namespace vellum
