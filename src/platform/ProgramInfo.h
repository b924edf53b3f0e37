#pragma once

// The version every program reports for --version; answered with --help
// from the raw arguments before any application object exists, so that
// neither needs a display (see AnswerCommandLine in
// platform/CommandLineOptions.h).

#include "platform/Version.h"

#include <cstdio>

namespace kestrum {

// Prints "PROGRAM VERSION" on standard output.
inline void PrintVersion(const char *program) {
  std::printf("%s %s\n", program, kVersionString);
}

} // namespace kestrum
