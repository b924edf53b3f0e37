#pragma once

#include "platform/Result.h"
#include "profile/Profile.h"
#include "runs/PasswordKeyring.h"

namespace kestrum {

// Where the profile being edited keeps its download password: in its file,
// or in the desktop keyring under the server, port, user and protocol with
// the file's FtpPassword empty. The choice is not a field of the profile:
// it is what the file and the keyring hold (an empty FtpPassword and an
// entry for the account), so it travels with the profile and kestrum-cli
// reads it the same way. While the profile is edited, its password field
// shows the keyring's password, so it can be changed or moved back.
class PasswordKeeping {
public:
  // keyring null: there is none, the password stays in the file.
  explicit PasswordKeeping(PasswordKeyring *keyring) : keyring_(keyring) {}

  // Empty when the keyring can be chosen; else why not, in words.
  QString Unavailable();
  // The hint beside the choice when the keyring cannot be chosen.
  static QString UnavailableHint(const QString &why);

  // A profile was read from its file: fills its password from the keyring
  // when the file keeps it there. Returns the choice to show.
  bool Loaded(Profile &profile);
  // A profile that did not come from its file (an import): nothing kept.
  void Reset();

  // The profile as its file holds it under the choice keep.
  static Profile FileForm(const Profile &profile, bool keep);
  // True when the choice, or the password kept in the keyring, differs from
  // what was loaded or last saved. The file's part is compared apart.
  bool Changed(const Profile &profile, bool keep) const;

  // Before the file is written: stores the password when it is kept in the
  // keyring. A failure here must stop the save (the file would lose the
  // password).
  Result BeforeWrite(const Profile &profile, bool keep);
  // After the file was written: a choice turned off removes the entry the
  // profile had kept; the saved state becomes the new one.
  void AfterWrite(const Profile &profile, bool keep);

private:
  // A choice to keep nothing (an empty password) is no choice.
  static bool Keeps(const Profile &profile, bool keep) {
    return keep && !profile.Settings.FtpPassword.isEmpty();
  }

  PasswordKeyring *keyring_;
  bool savedKeep_ = false;
  QString savedPassword_;
  KeyringAccount savedAccount_;
};

} // namespace kestrum
