#pragma once

#include <QString>
#include <QStringList>

namespace kestrum {

// The analyser's compiled-in folder for log names without a folder part
// (Debian's analog).
inline constexpr const char *kAnalyserLogDir = "/var/log/apache/";

// The files a LOGFILE value names, as the analyser running in programDir
// (with trailing '/') opens them: the value is a comma-separated list, a
// name may be enclosed in double quotes, a name without '/' lies in the
// analyser's log folder and any other relative name in programDir, and '*'
// and '?' in the last part of a name match files of that folder. Gives the
// regular files that exist, absolute and in name order, each once; "stdin"
// and "-" name no file.
QStringList LogFileNames(const QString &logFileValue, const QString &programDir);

} // namespace kestrum
