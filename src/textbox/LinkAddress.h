// Opening a link's address from a document's text with the desktop's program for it.
#pragma once
#include <QUrl>
#include <functional>
#include <string>

namespace vellum {

// Web and mail addresses (http, https, mailto) open at once; any other address, a local file or program
// among them, only after the user confirmed a question that shows the whole address. Answers whether
// it was handed to the desktop. The address is Windows-1252 text as the document stores it.
bool OpenLinkAddress(const std::string& address);

// What hands an address to the desktop (QDesktopServices by default); tests record instead.
using DesktopOpener = std::function<void(const QUrl&)>;
void SetDesktopOpener(DesktopOpener opener);
// The same, answering whether the desktop could start a program for the address (false: the user is
// told that nothing could open it).
void SetCheckedDesktopOpener(std::function<bool(const QUrl&)> opener);

}  // namespace vellum
