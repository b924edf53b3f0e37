/*
 * Names the effective user from the password database, falling back to $USER.
 */
#include "UserAccount.h"

#include <pwd.h>
#include <unistd.h>

namespace kestrum {

QString currentUserName() {
  if (const passwd *entry = getpwuid(geteuid()))
    return QString::fromLocal8Bit(entry->pw_name);
  return qEnvironmentVariable("USER");
}

} // namespace kestrum
