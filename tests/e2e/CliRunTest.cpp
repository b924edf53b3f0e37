// kestrum-cli run: the whole pipeline without windows, for cron.

#include "ProgramFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Checks standard output line by line: the two opening lines, the status lines, a time line, the
// counts line and the report path as the last line.
TEST(CliRun, TheDefaultTemplateRunsPrintsItsStatusAndTheReportPath) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const auto run = folder.cli({QStringLiteral("run"), folder.defaultTemplate()});
  ASSERT_FALSE(run.crashed);
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);

  // trimmed drops the final newline, so last() is the path and not an empty string.
  const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
  const QString report = folder.file(QStringLiteral("Report.html"));
  EXPECT_EQ(lines.last(), report);
  // More than 1000 bytes tells a real report from an empty or stub file.
  EXPECT_TRUE(QFileInfo(report).size() > 1000);
  EXPECT_EQ(lines.first(2), (QStringList{"Main: preparing to run Analog...", "Status: running"}));
  EXPECT_TRUE(lines.contains(QStringLiteral("Main: running Analog...")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Status: finished")));
  // The time varies, so the line is matched by pattern; the two spaces after "Time:" belong to the
  // expected format.
  const qsizetype time = lines.indexOf(QRegularExpression(QStringLiteral("RunTime: Time:  .*")));
  EXPECT_GE(time, 0);
  // mid(size - 4, 2) takes the fourth- and third-last lines. With 10 lines, for example, that is
  // indexes 6 and 7, just before the counts and the path.
  EXPECT_EQ(lines.mid(lines.size() - 4, 2),
            (QStringList{"Main: Analog run finished", "Status: editing"}));
  EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("8525 lines read, 8226 successful requests"));
  // The finish notice is a message: it goes to standard error.
  EXPECT_TRUE(
      run.err.startsWith(QLatin1String("Analog finished: Analog finished running\r\nTime: ")))
      << qPrintable(run.err);
}

// Every run, succeeded or failed, is a line of the program folder's run
// record, which "kestrum-cli runs" prints (of one profile, the last N).
TEST(CliRun, EveryRunIsRecordedAndRunsPrintsTheRecord) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString profile = folder.defaultTemplate();
  ASSERT_EQ(folder.cli({QStringLiteral("run"), profile}).exitCode, 0);
  // Pointing LogFile at a file that does not exist makes the next run fail, which adds a failed
  // line to the record.
  ASSERT_EQ(
      folder.cli({QStringLiteral("set"), profile, QStringLiteral("LogFile=./gone.log")}).exitCode,
      0);
  ASSERT_EQ(folder.cli({QStringLiteral("run"), profile}).exitCode, 1);

  const QStringList record = readText(folder.file(QStringLiteral("runs.log")))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Two runs give three lines, with the runs at indexes 1 and 2 in the order they ran.
  ASSERT_EQ(record.size(), 3) << qPrintable(record.join(QLatin1Char('\n')));
  const QString report = folder.file(QStringLiteral("Report.html"));
  // Fields are tab-separated: profile, the source cli, the outcome, an empty reason, lines read
  // and successful requests. The report path is the last field.
  EXPECT_TRUE(record[1].contains(QLatin1Char('\t') + profile +
                                 QStringLiteral("\tcli\tsucceeded\t\t8525\t8226\t")))
      << qPrintable(record[1]);
  EXPECT_TRUE(record[1].endsWith(QLatin1Char('\t') + report)) << qPrintable(record[1]);
  // A failed run carries its reason in the field after the outcome.
  EXPECT_TRUE(record[2].contains(
      QStringLiteral("\tcli\tfailed\tthe log file ./gone.log could not be opened\t")))
      << qPrintable(record[2]);

  // -n 1 limits the listing to this profile's last run, the failed one.
  const auto runs =
      folder.cli({QStringLiteral("runs"), QStringLiteral("-n"), QStringLiteral("1"), profile});
  ASSERT_EQ(runs.exitCode, 0) << qPrintable(runs.err);
  const QStringList shown = runs.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Expected: a heading, the run line and one indented reason line.
  ASSERT_EQ(shown.size(), 3) << qPrintable(runs.out);
  EXPECT_TRUE(shown[1].contains(QLatin1String(" failed "))) << qPrintable(shown[1]);
  EXPECT_TRUE(shown[1].endsWith(profile + QStringLiteral(" -> ") + report)) << qPrintable(shown[1]);
  EXPECT_EQ(shown[2], QStringLiteral("    the log file ./gone.log could not be opened"));
  // A profile that never ran prints only the heading, so the output holds exactly one newline.
  EXPECT_EQ(folder.cli({QStringLiteral("runs"), folder.file(QStringLiteral("Other.Kestrum"))})
                .out.count(QLatin1Char('\n')),
            1); // the heading alone
}

// The pie charts go into a folder named after the report, beside it, and
// the report's images point there; the program folder gets no *.png.
TEST(CliRun, ChartsGoIntoAFolderBesideTheReport) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const auto run = folder.cli({QStringLiteral("run"), folder.defaultTemplate()});
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);

  // No file in the program folder may match *.png.
  EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.png")}), QStringList());
  const QString report = readText(folder.file(QStringLiteral("Report.html")));
  // Only images under Report_files/ are captured, so charts linked anywhere else do not count
  // toward the five below.
  static const QRegularExpression chart(QStringLiteral("<img src=\"(Report_files/[^\"]+\\.png)\""));
  QStringList linked;
  for (const auto &match : chart.globalMatch(report))
    linked << match.captured(1);
  ASSERT_GE(linked.size(), 5) << qPrintable(report.left(2000));
  for (const QString &image : linked)
    EXPECT_TRUE(QFileInfo(folder.file(image)).size() > 0) << qPrintable(image);
  // A chart may be linked more than once, so duplicates are dropped before comparing with the
  // folder. This way neither an unlinked extra file nor a missing one can pass.
  linked.removeDuplicates();
  EXPECT_EQ(QDir(folder.file(QStringLiteral("Report_files"))).entryList(QDir::Files).size(),
            linked.size());
}

// cron mails standard error: a configuration warning of the hidden analyser
// lands there, and the run still counts as done.
TEST(CliRun, PrintsTheAnalysersConfigurationWarningsOnStandardError) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString profile = folder.file(QStringLiteral("Greek.Kestrum"));
  ASSERT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
  // The expected warning shows the analyser rejects GREEK, yet the run must still exit 0 and
  // report one configuration warning.
  ASSERT_EQ(folder.cli({QStringLiteral("set"), profile, QStringLiteral("Language=GREEK")}).exitCode,
            0);
  const auto run = folder.cli({QStringLiteral("run"), profile});
  EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
  EXPECT_TRUE(run.err.contains(QLatin1String(
      "analog: Warning C: Bad argument in configuration command: ignoring it: LANGUAGE GREEK")))
      << qPrintable(run.err);
  EXPECT_TRUE(run.out.contains(QLatin1String("Status: finished, 1 configuration warning")));
}

TEST(CliRun, FailsWhenTheAnalyserCannotRunOrLeavesNoReportOrTheConfigurationIsOld) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  // An old report from an earlier run does not count as this run's.
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("Report.html")), "old"));
  QFile old(folder.file(QStringLiteral("Report.html")));
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  // Back-dating the old report by a day places it clearly before this run, so it cannot pass as
  // this run's output.
  ASSERT_TRUE(
      old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  old.close();

  // With the analyser binary gone, the run must fail with a not-found message.
  ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("analog"))));
  auto run = folder.cli({QStringLiteral("run"), folder.defaultTemplate()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QLatin1String("Kestrum error: Analog logfile analyzer not found")))
      << qPrintable(run.err);

  // An "analyser" that ends without writing the report.
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("analog")), "#!/bin/sh\nexit 0\n"));
  // Owner read, write and execute, so the stub script can run.
  QFile::setPermissions(folder.file(QStringLiteral("analog")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  run = folder.cli({QStringLiteral("run"), folder.defaultTemplate()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QLatin1String("wrote no report"))) << qPrintable(run.err);

  // A configuration that cannot be written: the analyser runs on the old
  // one, and the run does not count as a success.
  ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("analog"))));
  // The real analyser is restored from the build, so the next failure comes from the configuration
  // alone.
  ASSERT_TRUE(QFile::copy(ProgramFolderCopy::builtProgramDir() + QStringLiteral("analog"),
                          folder.file(QStringLiteral("analog"))));
  // cfg writes analog.cfg first; making it read-only afterwards stops the run from rewriting it.
  ASSERT_EQ(folder.cli({QStringLiteral("cfg"), folder.defaultTemplate()}).exitCode, 0);
  ASSERT_TRUE(QFile::setPermissions(folder.file(QStringLiteral("analog.cfg")), QFile::ReadOwner));
  run = folder.cli({QStringLiteral("run"), folder.defaultTemplate()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QLatin1String("Internal Error: Error creating .cfg file")))
      << qPrintable(run.err);
  EXPECT_TRUE(run.out.contains(QLatin1String("Status: failed"))) << qPrintable(run.out);

  // A missing profile gives exit 1, while a trailing --period with nothing after it gives the
  // usage code 2.
  run = folder.cli({QStringLiteral("run"), folder.file(QStringLiteral("Missing.Kestrum"))});
  EXPECT_EQ(run.exitCode, 1);
  run = folder.cli({QStringLiteral("run"), folder.defaultTemplate(), QStringLiteral("--period")});
  EXPECT_EQ(run.exitCode, 2);
}

} // namespace
