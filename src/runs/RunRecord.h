#pragma once

#include "platform/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrum {

// One finished run as the program folder's run record ("runs.log") keeps it.
struct RunRecordEntry {
  QDateTime start;       // local time, to the second
  QString profile;       // the profile file's absolute path
  QString trigger;       // what started it: "window", "cli", "schedule"
  QString outcome;       // "succeeded", "failed" or "stopped"
  QString reason;        // why it failed; empty otherwise
  qint64 linesRead = -1; // -1: not known
  qint64 requests = -1;
  qint32 seconds = 0; // how long it took
  QString report;     // the report's absolute path
  friend bool operator==(const RunRecordEntry &, const RunRecordEntry &) = default;
};

// The record file of a program folder, and how many runs it keeps.
inline constexpr char kRunRecordFile[] = "runs.log";
inline constexpr int kRunRecordKeptRuns = 10000;

// One tab-separated line (no line end); tabs, line ends and backslashes in
// the texts are written as \t, \n, \r and \\.
QString RunRecordLine(const RunRecordEntry &entry);
// The entry of one line; false for a line that is not one (a comment, or
// damaged).
bool ParseRunRecordLine(const QString &line, RunRecordEntry &entry);

// Adds entry to the program folder's record, keeping the last
// kRunRecordKeptRuns runs. One writer at a time (a lock beside the file);
// the file is replaced whole, so a reader never sees half a line.
Result AppendRunRecord(const QString &programDir, const RunRecordEntry &entry);

// The latest run of profile among entries (oldest first), if it ran.
std::optional<RunRecordEntry> LastRunOf(const QList<RunRecordEntry> &entries,
                                        const QString &profile);

// The latest run of profile in words: "2026-12-13 02:30 failed: REASON",
// "never" when it did not run, "unknown (WHY)" when read says the record
// could not be read.
QString LastRunText(const QList<RunRecordEntry> &entries, const Result &read,
                    const QString &profile);

// The runs of the record, oldest first; at most its last 16 MiB are read.
// A missing record has no runs.
Result ReadRunRecord(const QString &programDir, QList<RunRecordEntry> &entries);

} // namespace kestrum
