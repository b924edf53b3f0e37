#pragma once

#include "FtpDownload.h"

#include <functional>

namespace kestrum {

// The log download of a profile without a window, for kestrum-cli: prints
// every progress text through print as it changes. Where the window would
// wait for "Cancel" after an "error:" text, it cancels as a user would, so
// it never waits for anyone. An empty profile password is looked up in the
// desktop keyring first. Each file fetched whole is printed with its size,
// time and speed; live, when given, gets the running file's progress a few
// times a second. Returns when the exchange has ended.
DownloadResult FetchLogs(const ProfileSettings &settings, const QString &programDir,
                         const std::function<void(const QString &)> &print,
                         const FetchTrust &trust = {},
                         const std::function<void(const QString &)> &live = {});

} // namespace kestrum
