#pragma once

// A run's report and chart folder are written under temporary names beside
// the old ones and moved over them only when the run succeeded, so a failed
// or stopped run leaves the previous report as it was.

#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace kestrum {

struct ReportStaging {
  QString reportPath;    // the report, absolute; empty when the run cannot know it
  QString stagedReport;  // where the analyser writes it during the run; empty: not staged
  QString chartDir;      // the report's chart folder, absolute with '/'; empty: none chosen
  QString stagedCharts;  // where the analyser writes the charts during the run
  QStringList arguments; // the analyser's command-line commands that say so
};

// The staging for a run of the command file at configPath, with
// programDir the analyser's working folder. The report is not staged (and
// the run writes it as the command file says) when it goes to standard
// output or its name holds the analyser's date codes; the charts follow the
// report as ChartFolderFor decides. The staged folder is created. Fails
// when the command file (with its includes) cannot be read.
Result StageReport(const QString &configPath, const QString &programDir, ReportStaging &staging);

// Moves the staged report and charts over the old ones.
Result CommitReport(const ReportStaging &staging);

// Removes what the staged run wrote; the old report stays.
void DiscardReport(const ReportStaging &staging);

} // namespace kestrum
