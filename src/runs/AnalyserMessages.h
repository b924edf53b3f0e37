#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace kestrum {

// One message the analyser wrote to standard error: its first line after
// "analog: " with the continuation lines (the analyser wraps at about 80
// columns) joined by blanks.
struct AnalyserMessage {
  QChar warningClass; // 'C', 'D', 'F', ... for "Warning X:", else null
  QString text;
  // A warning known to be harmless for the commands Kestrum writes (see
  // docs/analyser-compatibility.md).
  bool harmless = false;

  // Classes C and D are about the configuration.
  bool isConfigurationWarning() const {
    return warningClass == QLatin1Char('C') || warningClass == QLatin1Char('D');
  }
};

// Splits the analyser's standard error into its messages. The summary
// lines that a run asks for (below) are not messages and are left out.
QList<AnalyserMessage> ParseAnalyserMessages(const QString &errorOutput);

// The configuration warnings among them that are not known to be harmless.
QList<AnalyserMessage> ConfigurationProblems(const QList<AnalyserMessage> &messages);

// The file of the program folder that keeps what a hidden analyser run
// wrote to standard error, replaced by every run.
inline constexpr const char *kAnalyserMessagesFile = "analog-messages.txt";

// What the last run wrote to standard error (empty when there is no such file).
QString LastRunOutput(const QString &programDir);
// What a run wrote to standard error into file (empty when there is none).
QString AnalyserOutputIn(const QString &file);

// The messages of the last run (none when there is no such file).
QList<AnalyserMessage> LastRunMessages(const QString &programDir);

// The analyser's command-line argument that adds its summary of each log
// ("S: Successful requests: 8226", ...) to what it writes to standard error.
inline constexpr const char *kLogSummaryArgument = "+V+S";

// What the analyser said about the logs it read, from its standard error.
struct AnalyserRunSummary {
  bool counted = false;     // summary lines were there
  qint64 linesRead = 0;     // every line of every log: requests, unwanted and corrupt lines
  qint64 requests = 0;      // successful requests
  QStringList unopenedLogs; // logs and cache files it could not open
  QString fatalError;       // "Fatal error: ..." when it gave up
};
AnalyserRunSummary SummariseAnalyserOutput(const QString &errorOutput);

// "2 configuration warnings" and the like; empty for none.
QString ConfigurationWarningCount(qsizetype warnings);

} // namespace kestrum
