// History of rotated logs against the real analyser: whatever logrotate
// does between runs (rename, compress, delete, a kill in the middle of a
// cache), each report counts every request ever written exactly once.

#include "ProgramFolderCopy.h"
#include "TestFiles.h"

#include "runs/HistoryLedger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

using kestrum::HistoryLedger;

// Combined-format lines, one a minute from day `day` of November 2026 on,
// with every fifth a failure and every seventh a 304 (successful), so the
// successful requests differ from the lines.
QByteArray logLines(int day, int count, int seed) {
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    const int minute = i % (24 * 60);
    const int status = i % 5 == 0 ? 404 : i % 7 == 0 ? 304 : 200;
    text += QStringLiteral("10.%1.0.%2 - - [%3/Nov/2026:%4:%5:00 +0000] \"GET /p%6.html HTTP/1.1\" "
                           "%7 512 \"-\" \"Mozilla/5.0\"\n")
                .arg(seed)
                .arg(i % 50)
                .arg(day + i / (24 * 60), 2, 10, QLatin1Char('0'))
                .arg(minute / 60, 2, 10, QLatin1Char('0'))
                .arg(minute % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 9)
                .arg(status)
                .toLatin1();
  }
  return text;
}

class HistoryRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("logs")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("written")));
    profile = folder.file(QStringLiteral("Site.Kestrum"));
    ASSERT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
    ASSERT_EQ(set({QStringLiteral("LogFile=./logs/access.log*"),
                   QStringLiteral("OutFile=Report.txt"), QStringLiteral("Output=COMPUTER")})
                  .exitCode,
              0);
    const auto on = folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("on")});
    ASSERT_EQ(on.exitCode, 0) << qPrintable(on.err);
  }

  ProgramFolderCopy::Run set(const QStringList &fields) {
    return folder.cli(QStringList{QStringLiteral("set"), profile} + fields);
  }
  QString log(const QString &name) const { return folder.file(QStringLiteral("logs/") + name); }

  // Writes a log as the server does, keeping a copy of every text ever
  // written under written/NAME (the analyser alone reads those).
  void serverWrites(const QString &logName, const QString &writtenName, const QByteArray &text,
                    bool append = false) {
    QFile file(log(logName));
    ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly));
    file.write(text);
    QFile copy(folder.file(QStringLiteral("written/") + writtenName));
    ASSERT_TRUE(copy.open(append ? QIODevice::Append : QIODevice::WriteOnly));
    copy.write(text);
  }
  void rename(const QString &from, const QString &to) {
    ASSERT_TRUE(QFile::rename(log(from), log(to))) << qPrintable(from);
  }
  void gzip(const QString &name) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-n"), log(name)}), 0);
  }

  // The successful requests of the analyser alone on the files, with extra
  // commands.
  long analyserAlone(const QStringList &files, const QStringList &commands = {}) {
    QStringList args{QStringLiteral("-G"), QStringLiteral("+COUTPUT COMPUTER"),
                     QStringLiteral("+COUTFILE -"), QStringLiteral("+CDNS NONE")};
    for (const QString &file : files)
      args << QStringLiteral("+CLOGFILE ") + file;
    for (const QString &command : commands)
      args << QStringLiteral("+C") + command;
    QProcess analyser;
    analyser.start(QStringLiteral("/usr/bin/analog"), args);
    analyser.waitForFinished(60000);
    return successfulRequests(QString::fromLatin1(analyser.readAllStandardOutput()));
  }
  QStringList written(const QStringList &names) const {
    QStringList files;
    for (const QString &name : names)
      files << folder.file(QStringLiteral("written/") + name);
    return files;
  }
  static long successfulRequests(const QString &computerOutput) {
    const auto m =
        QRegularExpression(QStringLiteral("(?m)^x[\\t,]SR[\\t,](\\d+)")).match(computerOutput);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
  }
  long reportedRequests() const {
    QFile report(folder.file(QStringLiteral("Report.txt")));
    return report.open(QIODevice::ReadOnly)
               ? successfulRequests(QString::fromLatin1(report.readAll()))
               : -1;
  }
  ProgramFolderCopy::Run run() {
    ProgramFolderCopy::Run r = folder.cli({QStringLiteral("run"), profile});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err) << qPrintable(r.out);
    return r;
  }
  HistoryLedger ledger() const {
    HistoryLedger l;
    EXPECT_TRUE(kestrum::ReadHistoryLedger(historyFolder(), l).ok());
    return l;
  }
  QString historyFolder() const { return folder.file(QStringLiteral("Site.history/")); }
  QStringList temporaries() const {
    return QDir(historyFolder()).entryList({QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
  }

  ProgramFolderCopy folder;
  QString profile;
};

// logrotate with delaycompress and rotate 2, a run after each rotation.
TEST_F(HistoryRun, LogrotateSequenceCountsEveryRequestOnce) {
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(1, 1500, 1));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(3, 400, 2));
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B"})));
  EXPECT_EQ(ledger().entries.size(), 1);

  serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(4, 300, 3), true);
  rename(QStringLiteral("access.log.1"), QStringLiteral("access.log.2"));
  gzip(QStringLiteral("access.log.2"));
  rename(QStringLiteral("access.log"), QStringLiteral("access.log.1"));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(6, 500, 4));
  const auto second = run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"})));
  EXPECT_EQ(ledger().entries.size(), 2); // A kept once though renamed and compressed

  QFile::remove(log(QStringLiteral("access.log.2.gz")));
  rename(QStringLiteral("access.log.1"), QStringLiteral("access.log.2"));
  gzip(QStringLiteral("access.log.2"));
  rename(QStringLiteral("access.log"), QStringLiteral("access.log.1"));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("D"), logLines(8, 200, 5));
  run();
  const long everything = analyserAlone(written({"A", "B", "C", "D"}));
  EXPECT_EQ(reportedRequests(), everything);
  EXPECT_EQ(ledger().entries.size(), 3);
  // A run with nothing rotated in between changes nothing.
  run();
  EXPECT_EQ(reportedRequests(), everything);

  // Switched off, a run reads the logs on disk alone; the history stays.
  ASSERT_EQ(folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("off")}).exitCode,
            0);
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"B", "C", "D"})));
  EXPECT_EQ(ledger().entries.size(), 3);
  const auto shown = folder.cli({QStringLiteral("history-keep"), profile});
  EXPECT_TRUE(shown.out.contains(QStringLiteral(": off"))) << qPrintable(shown.out);
  EXPECT_TRUE(shown.out.contains(QStringLiteral("3 logs, months 2026-11 to 2026-11")))
      << qPrintable(shown.out);
  EXPECT_TRUE(shown.out.contains(QStringLiteral("(log gone)"))) << qPrintable(shown.out);
}

// A server that goes on writing into the rotated log for a while (no
// delaycompress, no reload yet): the grown log replaces its first cache,
// whether it was longer than the 64 KiB its identity reads or shorter.
TEST_F(HistoryRun, ARotatedLogThatGrowsIsCountedOnce) {
  for (const int lines : {1500, 60}) {
    SCOPED_TRACE(lines);
    QDir(historyFolder()).removeRecursively();
    ASSERT_EQ(folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("on")}).exitCode,
              0);
    serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(1, lines, 1));
    serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(3, 200, 2));
    run();
    serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(2, 40, 3), true);
    run();
    EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B"})));
    ASSERT_EQ(ledger().entries.size(), 1);
    EXPECT_EQ(QDir(historyFolder()).entryList({QStringLiteral("*.cache")}, QDir::Files).size(), 1);
  }
}

// The analyser applies FROM and TO to logs only: a run with a reporting
// period reads the logs on disk and says so, and the closed logs it caches
// meanwhile are kept whole for the runs without one.
TEST_F(HistoryRun, APeriodRunReadsTheLogsOnDiskAndCachesClosedLogsWhole) {
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(1, 2000, 1));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(3, 300, 2));
  const auto period =
      folder.cli({QStringLiteral("run"), profile, QStringLiteral("--period"), QStringLiteral("0"),
                  QStringLiteral("2026"), QStringLiteral("11"), QStringLiteral("01"),
                  QStringLiteral("2026"), QStringLiteral("11"), QStringLiteral("01")});
  ASSERT_EQ(period.exitCode, 0) << qPrintable(period.err);
  EXPECT_TRUE(
      period.out.contains(QStringLiteral("the reporting period applies to the logs on disk only")))
      << qPrintable(period.out);
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B"}), {QStringLiteral("FROM 261101"),
                                                                    QStringLiteral("TO 261101")}));
  EXPECT_EQ(ledger().entries.size(), 1);
  QFile::remove(log(QStringLiteral("access.log.1")));
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B"})));
}

// A run killed while the analyser writes a cache leaves no half history:
// the next run makes that cache again and counts each request once.
TEST_F(HistoryRun, KilledDuringCacheWriteThenRunIsExact) {
  serverWrites(QStringLiteral("access.log.2"), QStringLiteral("A"), logLines(1, 30000, 1));
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("B"), logLines(1, 30000, 2));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(25, 100, 3));
  // Kill at the first cache, then (after one run made some) at a later one.
  for (qsizetype attempt = 0; attempt < 2; ++attempt) {
    QProcess cli;
    folder.startCli(cli, {QStringLiteral("run"), profile});
    QElapsedTimer waited;
    waited.start();
    const auto writing = [&] {
      return !temporaries().filter(QStringLiteral(".cache")).isEmpty() &&
             ledger().entries.size() == attempt;
    };
    while (!writing() && waited.elapsed() < 60000 && !cli.waitForFinished(0))
      QThread::usleep(200);
    ASSERT_TRUE(writing()) << "no cache was being written: "
                           << qPrintable(QString::fromLocal8Bit(cli.readAllStandardError()));
    ::kill(pid_t(cli.processId()), SIGKILL);
    cli.waitForFinished();
    EXPECT_EQ(ledger().entries.size(), attempt); // the cache being written is not entered
    if (attempt == 0) { // the next run goes on from there: let it make one cache
      cli.start(ProgramFolderCopy::builtProgramDir() + QStringLiteral("kestrum-cli"),
                {QStringLiteral("run"), profile});
      waited.restart();
      while (ledger().entries.isEmpty() && waited.elapsed() < 60000)
        QThread::usleep(200);
      ::kill(pid_t(cli.processId()), SIGKILL);
      cli.waitForFinished();
      ASSERT_EQ(ledger().entries.size(), 1);
    }
  }
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"})));
  EXPECT_EQ(ledger().entries.size(), 2);
  EXPECT_TRUE(temporaries().isEmpty()) << qPrintable(temporaries().join(' '));
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"})));
}

// Stop (SIGTERM) while the history step makes caches: the cache runs end at
// once, none is entered, the old report stays; the next run is exact.
TEST_F(HistoryRun, StopDuringTheHistoryStepEndsItAtOnce) {
  serverWrites(QStringLiteral("access.log.2"), QStringLiteral("A"), logLines(1, 150000, 1));
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("B"), logLines(1, 150000, 2));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(25, 100, 3));
  QFile report(folder.file(QStringLiteral("Report.txt")));
  ASSERT_TRUE(report.open(QIODevice::WriteOnly));
  report.write("the old report\n");
  report.close();
  QProcess cli;
  folder.startCli(cli, {QStringLiteral("run"), profile});
  QElapsedTimer waited;
  waited.start();
  const auto writing = [&] { return !temporaries().filter(QStringLiteral(".cache")).isEmpty(); };
  while (!writing() && waited.elapsed() < 60000 && !cli.waitForFinished(0))
    QThread::usleep(200);
  ASSERT_TRUE(writing()) << "no cache was being written";
  ::kill(pid_t(cli.processId()), SIGTERM);
  ASSERT_TRUE(cli.waitForFinished(20000));
  const QString said =
      QString::fromLocal8Bit(cli.readAllStandardOutput() + cli.readAllStandardError());
  EXPECT_EQ(cli.exitCode(), 143) << qPrintable(said);
  EXPECT_TRUE(said.contains(QStringLiteral("stopped"))) << qPrintable(said);
  EXPECT_TRUE(ledger().entries.isEmpty())
      << "the step went on after the stop: " << qPrintable(said);
  EXPECT_TRUE(temporaries().isEmpty()) << qPrintable(temporaries().join(' '));
  EXPECT_EQ(kestrum::test::readAll(folder.file(QStringLiteral("Report.txt"))), "the old report\n");
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"})));
}

// A run killed while it merges the caches leaves the caches as they were
// entered: the next run merges again and counts each request once.
TEST_F(HistoryRun, KilledDuringMergeThenRunIsExact) {
  QStringList days;
  for (int day = 1; day <= 5; ++day) {
    days << QStringLiteral("day%1").arg(day);
    serverWrites(QStringLiteral("access.log.%1").arg(6 - day), days.last(),
                 logLines(day, 20000, day));
  }
  serverWrites(QStringLiteral("access.log"), QStringLiteral("live"), logLines(20, 100, 9));
  days << QStringLiteral("live");
  QProcess cli;
  folder.startCli(cli, {QStringLiteral("run"), profile});
  const auto merging = [&] {
    if (temporaries().filter(QStringLiteral(".cache")).isEmpty())
      return false;
    const HistoryLedger now = ledger();
    return now.entries.size() == 5 &&
           std::all_of(now.entries.begin(), now.entries.end(),
                       [](const kestrum::HistoryEntry &e) { return e.merged.isEmpty(); });
  };
  QElapsedTimer waited;
  waited.start();
  // waitForFinished, not a sleep: it notices the end of the program.
  while (!merging() && waited.elapsed() < 60000 && !cli.waitForFinished(0))
    QThread::usleep(100);
  ASSERT_TRUE(merging()) << "the merge was not caught: "
                         << qPrintable(QString::fromLocal8Bit(cli.readAllStandardError()));
  ::kill(pid_t(cli.processId()), SIGKILL);
  cli.waitForFinished();
  for (const kestrum::HistoryEntry &entry : ledger().entries)
    EXPECT_TRUE(entry.merged.isEmpty()); // the merge was not entered
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written(days)));
  EXPECT_FALSE(ledger().entries[0].merged.isEmpty());
  EXPECT_TRUE(temporaries().isEmpty());
}

// Caches removed by hand: one whose log is on disk is made again; one whose
// log is gone fails the run (its months would be missing) until a rebuild
// forgets it.
TEST_F(HistoryRun, MissingCachesAreMadeAgainOrFailTheRunUntilForgotten) {
  serverWrites(QStringLiteral("access.log.2"), QStringLiteral("A"), logLines(1, 900, 1));
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("B"), logLines(3, 900, 2));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(5, 300, 3));
  run();
  const HistoryLedger before = ledger();
  ASSERT_EQ(before.entries.size(), 2);
  for (const kestrum::HistoryEntry &entry : before.entries)
    ASSERT_TRUE(QFile::remove(historyFolder() + entry.cache));
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"})));
  EXPECT_EQ(ledger().entries.size(), 2);

  QFile::remove(log(QStringLiteral("access.log.2")));
  for (const kestrum::HistoryEntry &entry : ledger().entries)
    ASSERT_TRUE(QFile::remove(historyFolder() + entry.cache));
  const auto failed = folder.cli({QStringLiteral("run"), profile});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(QStringLiteral("are missing and their logs are gone")))
      << qPrintable(failed.err);
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B", "C"}))); // the old report stays

  const auto forgotten =
      folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("--rebuild")});
  EXPECT_EQ(forgotten.exitCode, 0) << qPrintable(forgotten.err);
  EXPECT_TRUE(forgotten.out.contains(QStringLiteral("forgotten"))) << qPrintable(forgotten.out);
  run();
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"B", "C"})));
  EXPECT_EQ(ledger().entries.size(), 1);
}

// Caches keep the exclusions they were made with; the run says so, and
// --rebuild applies the new ones to the logs still on disk.
TEST_F(HistoryRun, ChangedExclusionIsSaidAndRebuildAppliesIt) {
  serverWrites(QStringLiteral("access.log.2"), QStringLiteral("A"), logLines(1, 900, 1));
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("B"), logLines(3, 900, 2));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(5, 300, 3));
  const auto first = run();
  EXPECT_FALSE(first.out.contains(QStringLiteral("other exclusions")));
  QFile::remove(log(QStringLiteral("access.log.2")));

  const QString exclusion = QStringLiteral("FILEEXCLUDE /p3.html");
  ASSERT_EQ(set({QStringLiteral("Excludes[0]=") + exclusion}).exitCode, 0);
  const auto noticed = run();
  // Once in the outcome: the last status text, and the line after the counts.
  EXPECT_TRUE(noticed.out.contains(
      QStringLiteral("Main: Analog run finished - history was made with other exclusions; "
                     "rebuild to apply them")))
      << qPrintable(noticed.out);
  EXPECT_TRUE(noticed.out.contains(
      QStringLiteral("successful requests\nhistory was made with other exclusions; rebuild to "
                     "apply them\n")))
      << qPrintable(noticed.out);
  EXPECT_EQ(reportedRequests(),
            analyserAlone(written({"A", "B"})) + analyserAlone(written({"C"}), {exclusion}));

  const auto rebuilt =
      folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("--rebuild")});
  ASSERT_EQ(rebuilt.exitCode, 0) << qPrintable(rebuilt.err);
  EXPECT_TRUE(
      rebuilt.out.contains(QStringLiteral("made again: ") + log(QStringLiteral("access.log.1"))))
      << qPrintable(rebuilt.out);
  EXPECT_TRUE(rebuilt.out.contains(QStringLiteral("access.log.2"))) << "the gone log is named";
  const auto after = run();
  EXPECT_FALSE(after.out.contains(QStringLiteral("rebuild to apply them")));
  EXPECT_EQ(reportedRequests(),
            analyserAlone(written({"A"})) + analyserAlone(written({"B", "C"}), {exclusion}));
}

// A run of a batch has a command file of its own: its caches are made with
// the profile's settings, not with whatever analog.cfg the program folder
// holds from another run.
TEST_F(HistoryRun, ABatchRunMakesItsCachesWithItsOwnCommandFile) {
  const QString exclusion = QStringLiteral("FILEEXCLUDE /p3.html");
  ASSERT_EQ(set({QStringLiteral("Excludes[0]=") + exclusion}).exitCode, 0);
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(1, 900, 1));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(3, 300, 2));
  QFile other(folder.file(QStringLiteral("analog.cfg")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("FILEEXCLUDE /p1.html\nFILEEXCLUDE /p2.html\n");
  other.close();
  const auto batch =
      folder.cli({QStringLiteral("run"), profile, QStringLiteral("--jobs"), QStringLiteral("1")});
  ASSERT_EQ(batch.exitCode, 0) << qPrintable(batch.err) << qPrintable(batch.out);
  EXPECT_EQ(reportedRequests(), analyserAlone(written({"A", "B"}), {exclusion}));
  EXPECT_EQ(ledger().entries.size(), 1);
}

// Daily logs (dateext): once several caches are kept they are merged into
// one, which the report reads instead of them; a log made again with new
// exclusions leaves the merged cache, and the next merge takes it in anew.
TEST_F(HistoryRun, MergedCachesCountEveryRequestOnce) {
  const auto dated = [](int day) {
    return QStringLiteral("access.log-202611%1").arg(day, 2, 10, QLatin1Char('0'));
  };
  for (int day = 1; day <= 5; ++day)
    serverWrites(dated(day), QStringLiteral("day%1").arg(day), logLines(day, 300, day));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("day6"), logLines(6, 300, 6));
  run();
  EXPECT_EQ(reportedRequests(),
            analyserAlone(written({"day1", "day2", "day3", "day4", "day5", "day6"})));
  QStringList merged;
  for (const kestrum::HistoryEntry &entry : ledger().entries)
    merged << entry.merged;
  merged.removeDuplicates();
  ASSERT_EQ(merged.size(), 1);
  EXPECT_FALSE(merged[0].isEmpty());
  // Merged in, each log's own cache is kept compressed.
  for (const kestrum::HistoryEntry &entry : ledger().entries) {
    QFile cache(historyFolder() + entry.cache);
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.read(2), QByteArray("\x1f\x8b", 2)) << qPrintable(entry.cache);
  }

  rename(QStringLiteral("access.log"), dated(6));
  gzip(dated(6));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("day7"), logLines(7, 300, 7));
  run();
  const QStringList allDays{"day1", "day2", "day3", "day4", "day5", "day6", "day7"};
  EXPECT_EQ(reportedRequests(), analyserAlone(written(allDays)));

  QFile::remove(log(dated(1)));
  const QString exclusion = QStringLiteral("FILEEXCLUDE /p3.html");
  ASSERT_EQ(set({QStringLiteral("Excludes[0]=") + exclusion}).exitCode, 0);
  ASSERT_EQ(
      folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("--rebuild")}).exitCode,
      0);
  run();
  EXPECT_EQ(
      reportedRequests(),
      analyserAlone(written({"day1"})) +
          analyserAlone(written({"day2", "day3", "day4", "day5", "day6", "day7"}), {exclusion}));
  EXPECT_EQ(QDir(historyFolder()).entryList({QStringLiteral("merged-*")}, QDir::Files).size(), 1);
}

// The analyser writes a cache cut short on a full disk and ends as if all
// went well: a history on a disk without room for the cache fails the run
// and enters nothing.
TEST(HistoryOnFullDisk, FailsTheRunAndEntersNothing) {
  kestrum::test::SmallDisk disk;
  if (!disk.mount("2m"))
    GTEST_SKIP() << "mounting a small disk needs root";
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString profile = disk.filePath(QStringLiteral("Site.Kestrum"));
  ASSERT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("logs")));
  kestrum::test::writeAll(folder.file(QStringLiteral("logs/access.log.1")), logLines(1, 30000, 1));
  kestrum::test::writeAll(folder.file(QStringLiteral("logs/access.log")), logLines(25, 100, 2));
  ASSERT_EQ(
      folder.cli({QStringLiteral("set"), profile, QStringLiteral("LogFile=./logs/access.log*")})
          .exitCode,
      0);
  ASSERT_EQ(folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("on")}).exitCode,
            0);
  const auto failed = folder.cli({QStringLiteral("run"), profile});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(QStringLiteral("too few for a cache"))) << qPrintable(failed.err);
  kestrum::HistoryLedger ledger;
  ASSERT_TRUE(
      kestrum::ReadHistoryLedger(disk.filePath(QStringLiteral("Site.history/")), ledger).ok());
  EXPECT_TRUE(ledger.keep);
  EXPECT_TRUE(ledger.entries.isEmpty());
  EXPECT_EQ(
      QDir(disk.filePath(QStringLiteral("Site.history"))).entryList(QDir::Files | QDir::Hidden),
      QStringList{QStringLiteral("ledger.txt")});
}

// The analyser ignores a command-line argument past 255 characters, with a
// mere warning: a history whose caches it could not be told of fails the
// run instead of leaving them out of the report.
TEST_F(HistoryRun, APathTooLongForTheAnalyserFailsTheRun) {
  const QString deep = folder.file(QString(200, QLatin1Char('d')));
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString deepProfile = deep + QStringLiteral("/Site.Kestrum");
  ASSERT_TRUE(QFile::copy(profile, deepProfile));
  ASSERT_EQ(
      folder.cli({QStringLiteral("history-keep"), deepProfile, QStringLiteral("on")}).exitCode, 0);
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("A"), logLines(1, 100, 1));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("B"), logLines(2, 100, 2));
  const auto failed = folder.cli({QStringLiteral("run"), deepProfile});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(QStringLiteral("takes no command longer than 255 characters")))
      << qPrintable(failed.err);
  kestrum::HistoryLedger kept;
  ASSERT_TRUE(kestrum::ReadHistoryLedger(deep + QStringLiteral("/Site.history/"), kept).ok());
  EXPECT_TRUE(kept.entries.isEmpty());
}

// The analyser is told how to read xz and zstd logs, with history and without.
TEST_F(HistoryRun, ZstdAndXzLogsAreRead) {
  serverWrites(QStringLiteral("access.log.2"), QStringLiteral("A"), logLines(1, 700, 1));
  serverWrites(QStringLiteral("access.log.1"), QStringLiteral("B"), logLines(3, 600, 2));
  serverWrites(QStringLiteral("access.log"), QStringLiteral("C"), logLines(5, 300, 3));
  ASSERT_EQ(QProcess::execute(QStringLiteral("zstd"), {QStringLiteral("-q"), QStringLiteral("--rm"),
                                                       log(QStringLiteral("access.log.2"))}),
            0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("xz"), {log(QStringLiteral("access.log.1"))}), 0);
  const long expected = analyserAlone(written({"A", "B", "C"}));
  run();
  EXPECT_EQ(reportedRequests(), expected);
  EXPECT_EQ(ledger().entries.size(), 2);
  ASSERT_EQ(folder.cli({QStringLiteral("history-keep"), profile, QStringLiteral("off")}).exitCode,
            0);
  run();
  EXPECT_EQ(reportedRequests(), expected);
}

} // namespace
