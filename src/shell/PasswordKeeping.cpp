#include "PasswordKeeping.h"

namespace kestrum {
namespace {

bool sameAccount(const KeyringAccount &a, const KeyringAccount &b) {
  return a.server == b.server && a.port == b.port && a.user == b.user && a.protocol == b.protocol;
}

} // namespace

QString PasswordKeeping::Unavailable() {
  if (!keyring_)
    return QStringLiteral("no desktop keyring is available");
  return keyring_->Unavailable();
}

QString PasswordKeeping::UnavailableHint(const QString &why) {
  return why + QStringLiteral(" - the password stays in the profile");
}

bool PasswordKeeping::Loaded(Profile &profile) {
  Reset();
  // The keyring is asked only for a profile that names a server: a start on
  // a profile without a download does not wait for the session bus.
  if (!profile.Settings.FtpPassword.isEmpty())
    return false;
  const KeyringAccount account = keyringAccountOf(profile.Settings);
  if (account.server.isEmpty() || !Unavailable().isEmpty())
    return false;
  const KeyringLookup found = keyring_->Find(account);
  if (!found.found)
    return false;
  profile.Settings.FtpPassword = found.password;
  savedKeep_ = true;
  savedPassword_ = found.password;
  savedAccount_ = account;
  return true;
}

void PasswordKeeping::Reset() {
  savedKeep_ = false;
  savedPassword_.clear();
  savedAccount_ = {};
}

Profile PasswordKeeping::FileForm(const Profile &profile, bool keep) {
  Profile file = profile;
  if (Keeps(profile, keep))
    file.Settings.FtpPassword.clear();
  return file;
}

bool PasswordKeeping::Changed(const Profile &profile, bool keep) const {
  const bool keeps = Keeps(profile, keep);
  if (keeps != savedKeep_)
    return true;
  return keeps && (profile.Settings.FtpPassword != savedPassword_ ||
                   !sameAccount(keyringAccountOf(profile.Settings), savedAccount_));
}

Result PasswordKeeping::BeforeWrite(const Profile &profile, bool keep) {
  if (!Keeps(profile, keep))
    return Result::success();
  if (const QString why = Unavailable(); !why.isEmpty())
    return Result::failure(why);
  const KeyringAccount account = keyringAccountOf(profile.Settings);
  if (account.server.isEmpty())
    return Result::failure(
        QStringLiteral("the password cannot be kept in the keyring without a server and a port"));
  return keyring_->Store(account, profile.Settings.FtpPassword);
}

void PasswordKeeping::AfterWrite(const Profile &profile, bool keep) {
  const bool keeps = Keeps(profile, keep);
  // An entry the user let go of is removed. One of an account the profile
  // no longer names stays: another profile may use it.
  if (savedKeep_ && !keeps && keyring_)
    keyring_->Forget(savedAccount_);
  savedKeep_ = keeps;
  savedPassword_ = keeps ? profile.Settings.FtpPassword : QString();
  savedAccount_ = keeps ? keyringAccountOf(profile.Settings) : KeyringAccount{};
}

} // namespace kestrum
