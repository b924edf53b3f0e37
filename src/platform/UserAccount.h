#pragma once

#include <QString>

namespace kestrum {

// The name of the account the program runs as (its effective user), from
// the password database; $USER when the database does not know it.
QString currentUserName();

} // namespace kestrum
