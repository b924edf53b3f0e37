#pragma once

// Which of a profile's logs are closed (rotated away by the server, never
// written again) and which are live, told by the file name alone:
//
//  - a compressed log (".gz", ".bz2", ".zip", ".xz", ".zst") is closed: a
//    server never writes into a compressed file;
//  - otherwise a log is closed when its name ends in a rotation suffix:
//    a number (".1", ".2", "-3", "_4", up to six digits), or a date stamp
//    after '-', '.' or '_' ("-20261201", "-2026120103", "-2026-12-01",
//    "-20261201-1764547200");
//  - every other log is live ("access.log", "access_log", "ex261201.log").
//
// So logrotate's numbered and dated names (with or without compression,
// with or without delaycompress) are closed, and the file the server
// writes is live.

#include <QString>
#include <QStringList>

namespace kestrum {

enum class LogCompression { None, Gzip, Bzip2, Zip, Xz, Zstd };

// The compression a log's name says (case-insensitive suffix).
LogCompression CompressionOfLog(const QString &fileName);

// The program and arguments that write a compressed log's text to standard
// output (empty for None and for the formats read in-process).
QStringList DecompressCommand(LogCompression compression);

bool IsClosedLogName(const QString &fileName);

} // namespace kestrum
