#pragma once

#include "platform/Result.h"
#include "profile/Profile.h"

#include <QString>

namespace kestrum {

// The account a password belongs to: what the keyring entry is stored and
// found under.
struct KeyringAccount {
  QString server; // host name without prefix, in lower case
  int port = 0;   // the port the profile's port text means for the protocol
  QString user;
  QString protocol; // "ftp", "ftps" or "sftp"

  // A text for the keyring's own listing; it never holds the password.
  QString label() const;
};

// The account of a profile's download settings; none (empty server) when
// the profile names no server, an unknown protocol or no valid port.
KeyringAccount keyringAccountOf(const ProfileSettings &settings);

// What a look-up found.
struct KeyringLookup {
  bool found = false;
  QString password;
  QString error; // the keyring could not be asked
};

// Passwords of download accounts in a keyring of the desktop. Never shows
// a password in its texts.
class PasswordKeyring {
public:
  virtual ~PasswordKeyring() = default;
  // Empty when the keyring can be used; else why not, in words.
  virtual QString Unavailable() = 0;
  virtual KeyringLookup Find(const KeyringAccount &account) = 0;
  virtual Result Store(const KeyringAccount &account, const QString &password) = 0;
  // Removing an entry that is not there succeeds.
  virtual Result Forget(const KeyringAccount &account) = 0;
};

// The desktop's Secret Service (libsecret) on the session bus.
class SecretServiceKeyring : public PasswordKeyring {
public:
  QString Unavailable() override;
  KeyringLookup Find(const KeyringAccount &account) override;
  Result Store(const KeyringAccount &account, const QString &password) override;
  Result Forget(const KeyringAccount &account) override;

private:
  bool probed_ = false;
  QString unavailable_;
};

// settings with the keyring's password filled in where the profile's
// password is empty and the keyring holds one for its account; otherwise
// settings as they are (an empty SFTP password then still means key or
// agent login).
ProfileSettings WithKeyringPassword(ProfileSettings settings, PasswordKeyring &keyring);

} // namespace kestrum
