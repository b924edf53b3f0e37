/*
 * ParseAnalyserMessages splits the analyser's standard error into messages. It drops the
 * program-name prefix, joins indented lines and "...cont..:" lines onto the message they continue,
 * and tags each message with its warning class letter and whether it is harmless.
 * ConfigurationProblems filters that list, and SummariseAnalyserOutput reads the "S:" counts, the
 * failed opens and a fatal error from the same text.
 */
#include "runs/AnalyserMessages.h"

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

// Standard error of Debian's analog 6 (called through the launcher), with its
// wrapped lines and continuation markers.
const char *kAnalogSaid =
    "/usr/bin/analog: Analog CE version 6.0.17/Unix\n"
    "/usr/bin/analog: Warning C: Bad argument in configuration command: ignoring\n"
    "  it:\n"
    "  LANGUAGE GREEK\n"
    "/usr/bin/analog: ...cont..:   (language not yet translated for version 5)\n"
    "  (For help on all errors and warnings, see /usr/share/doc/analog/docs/errors.html)\n"
    "analog: Warning C: Character i not used in REPORTORDER: adding it at end\n"
    "analog: Warning D: LOGFORMAT in configuration file /p/analog.cfg with no\n"
    "  subsequent LOGFILE\n"
    "analog: Warning F: Failed to open logfile ./x.log: ignoring it\n"
    "analog: Warning R: Turning off empty time reports\n";

TEST(AnalyserMessages, SplitsWrappedMessagesAndSortsOutConfigurationProblems) {
  const QList<AnalyserMessage> messages = ParseAnalyserMessages(QString::fromLatin1(kAnalogSaid));
  // Eleven raw lines become six messages: the version banner, the LANGUAGE warning with its two
  // wrapped lines and its continuation, REPORTORDER, the two-line LOGFORMAT warning, the logfile
  // warning and the time-report warning. The help pointer line is not kept as a message.
  ASSERT_EQ(messages.size(), 6);
  // The version banner has no "Warning X:" part, so its class is the null character.
  EXPECT_EQ(messages[0].warningClass, QChar());
  // The wrapped pieces are joined with single spaces once their indentation and the continuation
  // marker are removed; the help pointer does not appear in the text.
  EXPECT_EQ(
      messages[1].text,
      QStringLiteral("Warning C: Bad argument in configuration command: ignoring it: LANGUAGE "
                     "GREEK (language not yet translated for version 5)"));
  // The REPORTORDER warning is class C like the LANGUAGE one, but it is marked harmless.
  EXPECT_TRUE(messages[2].harmless);
  EXPECT_EQ(messages[3].warningClass, QLatin1Char('D'));
  EXPECT_EQ(messages[4].warningClass, QLatin1Char('F'));

  const QList<AnalyserMessage> problems = ConfigurationProblems(messages);
  // Only the LANGUAGE and LOGFORMAT warnings remain, in input order. The harmless class C warning,
  // the logfile (F) warning and the time-report (R) warning are all left out.
  ASSERT_EQ(problems.size(), 2);
  EXPECT_TRUE(problems[0].text.contains(QLatin1String("LANGUAGE GREEK")));
  EXPECT_TRUE(problems[1].text.startsWith(QLatin1String("Warning D: LOGFORMAT")));
}

TEST(AnalyserMessages, OtherTextIsKeptAndNothingIsLost) {
  const QList<AnalyserMessage> messages =
      ParseAnalyserMessages(QStringLiteral("sh: 1: analog: not found\r\n\r\n  stray indent\n"));
  // CR LF ends a line like LF does, and a blank line produces no message. The indented text after
  // the blank line becomes its own trimmed message rather than a continuation of the first one.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0].text, QStringLiteral("sh: 1: analog: not found"));
  EXPECT_EQ(messages[1].text, QStringLiteral("stray indent"));
  EXPECT_TRUE(ParseAnalyserMessages(QString()).isEmpty());
}

// What a run reads off the analyser's standard error: the summary of each
// log (asked for with +V+S), the logs it could not open, a fatal error.
TEST(AnalyserMessages, TheRunSummaryCountsEveryLogAndNamesWhatWentWrong) {
  // The stderr of one run over two logs: one full summary block, then a shorter CR LF one for the
  // second log.
  const QString said = QStringLiteral(
      "analog: Analog CE version 6.0.17/Unix\n"
      "S: Successful requests: 8226\n"
      "S: Redirected requests: 143\n"
      "S: Failed requests: 156\n"
      "S: Requests returning informational status code: 0\n"
      "S: Status code not given: 0\n"
      "S: Unwanted lines: 2\n"
      "S: Corrupt lines: 1\n"
      "S: Earliest entry in logfile:  1/Sep/25:0248\n"
      "S: Latest entry in logfile: 12/Oct/25:2248\n"
      "analog: Warning F: Failed to open logfile ./missing 1.log: ignoring it\n"
      "  (For help on all errors and warnings, see /usr/share/doc/analog/docs/errors.html)\n"
      "analog: Warning F: Failed to open cache file /h/Site.history/gone.cache: ignoring\n"
      "  it\n"
      "S: Successful requests: 4\r\n"
      "S: Corrupt lines: 1\r\n"
      "analog: Fatal error: failed to open output file /x/r.html for writing:\n"
      "  exiting\n");
  const AnalyserRunSummary summary = SummariseAnalyserOutput(said);
  EXPECT_TRUE(summary.counted);
  // Every non-zero count of both blocks is added: 8226+143+156+2+1 for the first log plus 4+1 for
  // the second gives 8533.
  EXPECT_EQ(summary.linesRead, 8226 + 143 + 156 + 2 + 1 + 4 + 1);
  // Only the successful requests of both logs are counted: 8230.
  EXPECT_EQ(summary.requests, 8226 + 4);
  // A cache it could not open leaves data out like a log.
  EXPECT_EQ(summary.unopenedLogs, (QStringList{QStringLiteral("./missing 1.log"),
                                               QStringLiteral("/h/Site.history/gone.cache")}));
  // The "exiting" line is joined onto the fatal error, and the program-name prefix is dropped.
  EXPECT_EQ(summary.fatalError,
            QStringLiteral("Fatal error: failed to open output file /x/r.html for writing: "
                           "exiting"));
  // The summary lines are no messages of their own.
  for (const AnalyserMessage &m : ParseAnalyserMessages(said))
    EXPECT_FALSE(m.text.startsWith(QLatin1String("S: "))) << m.text.toStdString();

  const AnalyserRunSummary nothing = SummariseAnalyserOutput(QString());
  // With no summary lines, counted stays false, so "nothing reported" can be told apart from a run
  // that counted zero lines.
  EXPECT_FALSE(nothing.counted);
  EXPECT_EQ(nothing.linesRead, 0);
  EXPECT_TRUE(nothing.unopenedLogs.isEmpty());
}

} // namespace
