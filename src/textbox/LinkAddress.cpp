// Link addresses handed to the desktop: web and mail at once, anything else after a confirmation.
#include "textbox/LinkAddress.h"

#include <QDesktopServices>
#include <QUrlQuery>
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

// A mail link with its address and only the subject, body, cc and bcc fields of its query. A link that
// names its recipients only in "to" fields ("mailto:?to=a@b.org") gets them as its address.
QUrl PlainMailLink(const QUrl& url) {
  QUrl plain = url;
  plain.setFragment(QString());
  if (!url.hasQuery()) return plain;
  // Some mail clients take fields such as "attach" as files to add to the mail: only the fields of a
  // plain mail go on, as they were written.
  static const char* const kKept[] = {"subject", "body", "cc", "bcc"};
  const bool noAddress = url.path().trimmed().isEmpty();
  QString recipients;
  QUrlQuery kept;
  for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
    const QString key = QUrl::fromPercentEncoding(name.toLatin1()).trimmed().toLower();
    if (noAddress && key == QLatin1String("to") && !value.isEmpty())
      recipients += (recipients.isEmpty() ? QString() : QStringLiteral(",")) + value;
    for (const char* k : kKept)
      if (key == QLatin1String(k)) kept.addQueryItem(name, value);
  }
  if (!recipients.isEmpty()) plain.setPath(recipients, QUrl::TolerantMode);
  if (kept.isEmpty()) plain.setQuery(QString());
  else plain.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return plain;
}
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
  if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) url = PlainMailLink(url);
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
