// The user's outgoing mail set-up: the sender address and the SMTP server the form mails go through.
#pragma once
#include <string>

namespace vellum {

// Stored in the option store ("options\": email1, smtp1, smtpPort, smtpTls, smtpLogin); the password
// never goes there: it is kept in a file of its own that only the user may read (MailPasswordFile).
struct MailSettings {
  std::string sender;    // the user's e-mail address
  std::string host;      // the server's name; a whole smtp:// or smtps:// address is taken as it is
  int port = 0;          // 0: the protocol's own port
  bool tls = false;      // TLS from the connection's start (smtps); else STARTTLS when the server offers it
  std::string login;     // empty: no login
  std::string password;  // UTF-8, as the server takes it
};

// The settings as stored, the password included.
MailSettings ReadMailSettings();
// Writes the settings; the password only when writePassword is set (an empty one is forgotten).
void WriteMailSettings(const MailSettings& settings, bool writePassword);
// Whether a password is stored (the set-up shows that one is, never the password itself).
bool MailPasswordStored();
// $XDG_CONFIG_HOME/vellum/mail-password, written with mode 0600.
std::string MailPasswordFile();

// The server as the mail thread takes it: "smtp://" or "smtps://", the login and password
// percent-encoded, the host and the port. Empty when no host is set.
std::string MailServerAddress(const MailSettings& settings);

}  // namespace vellum
