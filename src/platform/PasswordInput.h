#pragma once

#include "Result.h"

#include <QString>

namespace kestrum {

// The longest password line read; a longer one is refused, not cut.
constexpr int kMaxPasswordBytes = 4096;

// Reads one password line from the file descriptor fd. On a terminal the
// prompt goes to standard error and the typed characters are not echoed;
// from a pipe or file the first line is taken as it is. The line end (LF or
// CR LF) is not part of the password. Fails on an empty password, a line
// longer than kMaxPasswordBytes, or a control character in it.
Result ReadPasswordLine(int fd, const QString &prompt, QString &password);

} // namespace kestrum
