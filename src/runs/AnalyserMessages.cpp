/*
 * Reads what the analyser wrote to standard error. ParseAnalyserMessages walks the lines once,
 * keeping one open message that continuation lines extend. When the next message begins or the
 * text ends, finished classes that message and checks whether it is harmless.
 * SummariseAnalyserOutput makes two passes: it adds up the "S:" count lines itself, then reads
 * failures from the parsed messages.
 */
#include "AnalyserMessages.h"

#include "platform/FileIO.h"

#include <QRegularExpression>

namespace kestrum {
namespace {

// The analyser starts its lines with the name it was called by
// ("analog: ", "/usr/bin/analog: ").
const QRegularExpression kStart(QStringLiteral("^\\S*analog: "));
// Marks a wrapped line; its captured length is cut off before the rest is appended.
const QRegularExpression kContinued(QStringLiteral("^\\S*analog: \\.\\.\\.cont\\.\\.:"));

// analog 6 knows more reports than the letters Kestrum writes in
// REPORTORDER; it adds the missing ones (off anyway) at the end.
bool isHarmless(const QString &text) {
  static const QRegularExpression reportOrder(
      QStringLiteral("^Warning C: Character . not used in REPORTORDER"));
  return reportOrder.match(text).hasMatch();
}

AnalyserMessage finished(AnalyserMessage message) {
  static const QRegularExpression warning(QStringLiteral("^Warning ([A-Z]):"));
  if (const auto m = warning.match(message.text); m.hasMatch())
    message.warningClass = m.captured(1).at(0);
  message.harmless = isHarmless(message.text);
  return message;
}

// "S: Successful requests: 8226": the summary of one log.
bool isSummaryLine(const QString &line) {
  return line.startsWith(QLatin1String("S: "));
}

} // namespace

QList<AnalyserMessage> ParseAnalyserMessages(const QString &errorOutput) {
  QList<AnalyserMessage> messages;
  AnalyserMessage current;
  bool open = false;
  for (QString line : errorOutput.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // Summary lines are dropped first, so they neither close an open message nor get joined to
    // one.
    if (isSummaryLine(line))
      continue;
    const auto continued = kContinued.match(line);
    // An indented line continues only while a message is open; without a marker match
    // capturedLength is 0, so the whole line is trimmed and appended.
    if (continued.hasMatch() || (open && line.startsWith(QLatin1Char(' ')))) {
      const QString rest = line.mid(continued.capturedLength()).trimmed();
      if (!rest.startsWith(QLatin1String("(For help on all errors"))) // said once per run
        current.text += QLatin1Char(' ') + rest; // the analyser wraps long lines
      continue;
    }
    // Any other line ends the open message, so it is stored before current is reset.
    if (open)
      messages.append(finished(current));
    const auto start = kStart.match(line);
    open = start.hasMatch();
    current = AnalyserMessage{};
    if (open)
      current.text = line.mid(start.capturedLength());
    else if (!line.trimmed().isEmpty()) {
      current.text = line.trimmed(); // not the analyser's form: kept as it is
      messages.append(finished(current));
    }
  }
  if (open)
    messages.append(finished(current));
  return messages;
}

QList<AnalyserMessage> ConfigurationProblems(const QList<AnalyserMessage> &messages) {
  QList<AnalyserMessage> problems;
  for (const AnalyserMessage &m : messages)
    if (m.isConfigurationWarning() && !m.harmless)
      problems.append(m);
  return problems;
}

QString LastRunOutput(const QString &programDir) {
  return AnalyserOutputIn(programDir + QLatin1String(kAnalyserMessagesFile));
}

QString AnalyserOutputIn(const QString &file) {
  QByteArray bytes;
  // When readSmallFile fails with its 4 << 20 byte limit, the text is empty and parses to no
  // messages.
  if (!readSmallFile(file, 4 << 20, bytes).ok())
    return {};
  return QString::fromLocal8Bit(bytes);
}

QList<AnalyserMessage> LastRunMessages(const QString &programDir) {
  return ParseAnalyserMessages(LastRunOutput(programDir));
}

AnalyserRunSummary SummariseAnalyserOutput(const QString &errorOutput) {
  AnalyserRunSummary summary;
  // "S: Unwanted lines: 0": every count but the two dates adds to the lines read.
  static const QRegularExpression count(QStringLiteral("^S: ([^:]+): (\\d+)\\s*$"));
  for (QString line : errorOutput.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (const auto m = count.match(line); m.hasMatch()) {
      summary.counted = true;
      const qint64 n = m.captured(2).toLongLong();
      // "S: Successful requests: 8226" and "S: Unwanted lines: 3" give linesRead 8229 and requests
      // 8226.
      summary.linesRead += n;
      if (m.captured(1) == QLatin1String("Successful requests"))
        summary.requests += n;
    }
  }
  static const QRegularExpression unopened(
      QStringLiteral("^Warning F: Failed to open (?:logfile|cache file) (.*): ignoring it"));
  for (const AnalyserMessage &message : ParseAnalyserMessages(errorOutput)) {
    if (const auto m = unopened.match(message.text); m.hasMatch())
      summary.unopenedLogs << m.captured(1);
    else if (message.text.startsWith(QLatin1String("Fatal error:")) && summary.fatalError.isEmpty())
      summary.fatalError = message.text;
  }
  return summary;
}

QString ConfigurationWarningCount(qsizetype n) {
  if (n == 0)
    return {};
  return n == 1 ? QStringLiteral("1 configuration warning")
                : QStringLiteral("%1 configuration warnings").arg(n);
}

} // namespace kestrum
