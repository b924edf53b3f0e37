#pragma once

// The end of a batch of runs: a table for people and JSON for monitoring,
// one row per profile.

#include "BatchRun.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrum {

// A heading and one row per member: profile name, outcome, lines read,
// requests, seconds, report ("-" for a count not known); a run's reason
// for failing or stopping on the line below its row, indented.
QString BatchSummaryTable(const QList<BatchMember> &members);

// {"runs": [{"name", "profile", "outcome", "reason", "start", "linesRead",
// "requests", "seconds", "report"}...], "succeeded", "failed", "stopped",
// "exitCode"}; unknown counts are null.
QByteArray BatchSummaryJson(const QList<BatchMember> &members, int exitCode);

// Whether every member's run succeeded.
bool BatchSucceeded(const QList<BatchMember> &members);

} // namespace kestrum
