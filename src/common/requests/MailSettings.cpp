// The user's outgoing mail set-up: option values, and the password in a file only the user may read.
#include "common/requests/MailSettings.h"

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/OptionStore.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/SettingsFile.h"

namespace vellum {

namespace {

// Loads and saves the outgoing mail settings and builds the server address from them. Most values
// are options, while the password has its own file and is written separately on request. Login and
// password are percent-encoded before they enter the address, so an "@" or ":" inside them cannot
// be taken for a separator.
std::string Encoded(const std::string& text) {
  return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

}  // namespace

std::string MailPasswordFile() { return UserBaseFolder("XDG_CONFIG_HOME", "/.config") + "/mail-password"; }

MailSettings ReadMailSettings() {
  MailSettings s;
  s.sender = ReadOption("email1");
  s.host = ReadOption("smtp1");
  bool ok = false;
  const int port = QString::fromStdString(ReadOption("smtpPort")).toInt(&ok);
  // Port 0 stands for none given: "587" is kept, while "abc", "0" and "70000" all become 0.
  s.port = ok && port > 0 && port < 65536 ? port : 0;
  s.tls = ReadOption("smtpTls") == "1";
  s.login = ReadOption("smtpLogin");
  std::string password;
  if (ReadSettingsFile(MailPasswordFile(), password) == SettingsFileRead::Read) s.password = password;
  return s;
}

bool MailPasswordStored() {
  std::error_code ec;
  // On failure file_size returns the largest value, which passes the first test, so the error code
  // must be checked as well. An empty file counts as no password.
  return std::filesystem::file_size(MailPasswordFile(), ec) > 0 && !ec;
}

void WriteMailSettings(const MailSettings& s, bool writePassword) {
  WriteOption("email1", s.sender);
  WriteOption("smtp1", s.host);
  WriteOption("smtpPort", s.port > 0 ? std::to_string(s.port) : std::string());
  WriteOption("smtpTls", s.tls ? "1" : "0");
  WriteOption("smtpLogin", s.login);
  // Lets a caller save the other settings while leaving the stored password as it is.
  if (!writePassword) return;
  const std::string file = MailPasswordFile();
  std::error_code ec;
  // An empty password removes the file rather than leaving an empty one.
  if (s.password.empty()) {
    std::filesystem::remove(file, ec);
    return;
  }
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // Exactly 0600 from the temporary file's creation on; a link in its place is replaced, not followed.
  TSafeFile out(file, SafeFileOptions{SafeModeRule::Exact, 0600, SafeLinkRule::Replace});
  out.Stream().WriteBuffer(s.password.data(), s.password.size());
  out.Commit();
}

std::string MailServerAddress(const MailSettings& s) {
  std::string host = s.host;
  const size_t first = host.find_first_not_of(" \t");
  host.erase(0, first == std::string::npos ? host.size() : first);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
  if (host.empty()) return {};
  // A host that already names a scheme is returned as it stands, so the tls, login, password and
  // port settings have no effect on it.
  if (host.find("://") != std::string::npos) return host;
  std::string url = s.tls ? "smtps://" : "smtp://";
  if (!s.login.empty()) {
    url += Encoded(s.login);
    // The password is added only along with a login; "a@b" as login appears as "a%40b".
    if (!s.password.empty()) url += ":" + Encoded(s.password);
    url += "@";
  }
  url += host;
  if (s.port > 0) url += ":" + std::to_string(s.port);
  return url;
}

}  // namespace vellum
