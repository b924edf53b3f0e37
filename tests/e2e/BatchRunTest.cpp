// kestrum-cli run with many profiles: each runs as it would alone, N at a
// time, meeting the others only on what they share; the summary says how
// every one ended, and one that fails does not stop the others.

#include "ProgramFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A report's lines without the two that tell when the analyser started and
// how long it took, and without its own chart folder's name: what two runs
// of one log share.
QStringList comparable(const QString &report) {
  QString text = QString::fromLatin1(bytesOf(report));
  text.replace(QFileInfo(report).completeBaseName() + QStringLiteral("_files/"),
               QStringLiteral("CHARTS/"));
  QStringList lines = text.split(QLatin1Char('\n'));
  lines.removeIf([](const QString &line) {
    return line.startsWith(QLatin1String("Program started at ")) ||
           line.contains(QLatin1String("<b>Running time:</b>"));
  });
  return lines;
}

// The first line where two reports differ ("" when they do not).
QString firstDifference(const QStringList &a, const QStringList &b) {
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      return QStringLiteral("line %1: \"%2\" against \"%3\"")
          .arg(i + 1)
          .arg(a.value(i), b.value(i));
  return {};
}

// The summary table's row of a profile, split at its blanks.
QStringList summaryRow(const QString &out, const QString &name) {
  for (const QString &line : out.split(QLatin1Char('\n')))
    if (line.startsWith(name + QLatin1Char(' ')))
      return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return {};
}

class BatchRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    sample = bytesOf(folder.file(QStringLiteral("SampleAccess.log"))).split('\n');
    if (sample.last().isEmpty())
      sample.removeLast();
    ASSERT_GT(sample.size(), 8000);
  }

  // A profile NAME.Kestrum reading NAME.log (lines [from, to) of the sample
  // log) and writing NAME.html.
  QString makeProfile(const QString &name, qsizetype from, qsizetype to) {
    QByteArray log;
    for (qsizetype i = from; i < to; ++i)
      log += sample[i] + '\n';
    EXPECT_TRUE(writeText(folder.file(name + QStringLiteral(".log")), log));
    const QString profile = folder.file(name + QStringLiteral(".Kestrum"));
    EXPECT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
    EXPECT_EQ(set(profile, {QStringLiteral("LogFile=./%1.log").arg(name),
                            QStringLiteral("OutFile=./%1.html").arg(name)}),
              0);
    return profile;
  }
  int set(const QString &profile, const QStringList &fields) {
    return folder.cli(QStringList{QStringLiteral("set"), profile} + fields).exitCode;
  }
  QString report(const QString &name) const { return folder.file(name + QStringLiteral(".html")); }

  // kestrum-cli started on the program folder copy, not waited for.
  std::unique_ptr<QProcess> start(const QStringList &args) const {
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(folder.path());
    folder.startCli(*process, args);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // Makes NAME's log a pipe nobody writes to: its analyser waits for ever.
  void blockLog(const QString &profile, const QString &name) {
    const QString fifo = folder.file(name + QStringLiteral("-never.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(set(profile, {QStringLiteral("LogFile=./%1-never.log").arg(name)}), 0);
  }

  // Processes whose command line names the program folder copy (the
  // analysers its runs started).
  QStringList processesOnTheFolder() const {
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      QByteArray cmdline = bytesOf(QStringLiteral("/proc/%1/cmdline").arg(pid));
      if (cmdline.replace('\0', ' ').contains(QFile::encodeName(folder.path() + "/.analog-")))
        found << pid + QLatin1Char(' ') + QString::fromLocal8Bit(cmdline);
    }
    return found;
  }

  ProgramFolderCopy folder;
  QList<QByteArray> sample;
};

TEST_F(BatchRun, ThreeProfilesTwoAtATimeGiveTheReportsOfTheirRunsAlone) {
  const QStringList names{"North", "South", "West"};
  const QStringList profiles{makeProfile(names[0], 0, 3000), makeProfile(names[1], 3000, 6000),
                             makeProfile(names[2], 6000, sample.size())};
  const QString json = folder.file(QStringLiteral("summary.json"));
  const auto batch = folder.cli(QStringList{QStringLiteral("run")} + profiles +
                                QStringList{QStringLiteral("--jobs"), QStringLiteral("2"),
                                            QStringLiteral("--summary-json"), json});
  ASSERT_FALSE(batch.crashed);
  ASSERT_EQ(batch.exitCode, 0) << qPrintable(batch.out) << qPrintable(batch.err);

  // Every line before the summary says whose it is.
  const qsizetype table = batch.out.indexOf(QLatin1String("\nPROFILE "));
  ASSERT_GT(table, 0) << qPrintable(batch.out);
  static const QRegularExpression owned(QStringLiteral("^(North|South|West): "));
  for (const QString &line : batch.out.left(table).split(QLatin1Char('\n')))
    EXPECT_TRUE(owned.match(line).hasMatch()) << qPrintable(line);
  for (const QString &name : names)
    EXPECT_TRUE(batch.out.contains(name + QStringLiteral(": Main: running Analog...")));

  // The batch's command files were its own and are gone; analog.cfg was
  // never written.
  EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("analog.cfg"))));
  EXPECT_EQ(
      QDir(folder.path()).entryList({QStringLiteral(".analog-*")}, QDir::Files | QDir::Hidden),
      QStringList());

  const QString jsonText = QString::fromUtf8(bytesOf(json));
  const QJsonObject summary = QJsonDocument::fromJson(bytesOf(json)).object();
  EXPECT_EQ(summary.value(QStringLiteral("exitCode")).toInt(-1), 0) << qPrintable(jsonText);
  EXPECT_EQ(summary.value(QStringLiteral("succeeded")).toInt(), 3) << qPrintable(jsonText);
  const QJsonArray runs = summary.value(QStringLiteral("runs")).toArray();
  ASSERT_EQ(runs.size(), 3) << qPrintable(jsonText);

  QList<QStringList> batchReports;
  for (int i = 0; i < 3; ++i) {
    const QStringList row = summaryRow(batch.out, names[i]);
    ASSERT_EQ(row.size(), 6) << qPrintable(batch.out);
    EXPECT_EQ(row[1], QStringLiteral("succeeded"));
    EXPECT_EQ(row[5], report(names[i]));
    const QJsonObject run = runs[i].toObject();
    EXPECT_EQ(run.value(QStringLiteral("profile")).toString(), profiles[i]);
    EXPECT_EQ(run.value(QStringLiteral("outcome")).toString(), QStringLiteral("succeeded"));
    EXPECT_EQ(run.value(QStringLiteral("report")).toString(), report(names[i]));
    EXPECT_EQ(QString::number(run.value(QStringLiteral("linesRead")).toInteger()), row[2]);
    EXPECT_EQ(QString::number(run.value(QStringLiteral("requests")).toInteger()), row[3]);
    batchReports << comparable(report(names[i]));
  }
  // Each log's own count: no run read another one's log.
  EXPECT_EQ(summaryRow(batch.out, names[0])[2], QStringLiteral("3000"));
  EXPECT_EQ(summaryRow(batch.out, names[1])[2], QStringLiteral("3000"));
  EXPECT_EQ(summaryRow(batch.out, names[2])[2], QString::number(sample.size() - 6000));

  for (int i = 0; i < 3; ++i) {
    const auto alone = folder.cli({QStringLiteral("run"), profiles[i]});
    ASSERT_EQ(alone.exitCode, 0) << qPrintable(alone.err);
    EXPECT_EQ(firstDifference(comparable(report(names[i])), batchReports[i]), QString())
        << qPrintable(names[i]);
  }

  // One line of the run record for each run of the batch, then the three alone.
  const QStringList record = readText(folder.file(QStringLiteral("runs.log")))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 .mid(1);
  ASSERT_EQ(record.size(), 6) << qPrintable(record.join(QLatin1Char('\n')));
  for (const QString &profile : profiles)
    EXPECT_EQ(record.mid(0, 3)
                  .filter(QLatin1Char('\t') + profile + QStringLiteral("\tcli\tsucceeded\t"))
                  .size(),
              1)
        << qPrintable(profile);
}

// A log that is missing, a profile that is missing, one that is damaged
// and a folder without profiles: each is a failed row with its reason, the
// others run, and the batch exits with 1.
TEST_F(BatchRun, WhatCannotRunFailsItsOwnRowAndTheOthersRun) {
  const QString north = makeProfile(QStringLiteral("North"), 0, 100);
  const QString south = makeProfile(QStringLiteral("South"), 100, 300);
  const QString west = makeProfile(QStringLiteral("West"), 300, 400);
  ASSERT_EQ(set(west, {QStringLiteral("LogFile=./gone.log")}), 0);
  const QString damaged = folder.file(QStringLiteral("Damaged.Kestrum"));
  ASSERT_TRUE(writeText(damaged, bytesOf(north).left(200)));
  const QString missing = folder.file(QStringLiteral("Missing.Kestrum"));
  const QString empty = folder.file(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkdir(empty));
  const QString json = folder.file(QStringLiteral("summary.json"));

  const auto batch = folder.cli({QStringLiteral("run"), north, west, damaged, missing, empty, south,
                                 QStringLiteral("-j"), QStringLiteral("2"),
                                 QStringLiteral("--summary-json=") + json});
  ASSERT_FALSE(batch.crashed);
  EXPECT_EQ(batch.exitCode, 1) << qPrintable(batch.out) << qPrintable(batch.err);

  struct Row {
    QString name, outcome, reason;
  };
  const std::vector<Row> rows{
      {QStringLiteral("North"), QStringLiteral("succeeded"), {}},
      {QStringLiteral("West"), QStringLiteral("failed"),
       QStringLiteral("the log file ./gone.log could not be opened")},
      {QStringLiteral("Damaged"), QStringLiteral("failed"),
       damaged + QStringLiteral(" is damaged: it ends inside the profile record")},
      {QStringLiteral("Missing"), QStringLiteral("failed"),
       missing + QStringLiteral(": no such profile file")},
      {empty, QStringLiteral("failed"),
       QStringLiteral("the folder %1 holds no *.Kestrum profile").arg(empty)},
      {QStringLiteral("South"), QStringLiteral("succeeded"), {}},
  };
  const QJsonArray runs =
      QJsonDocument::fromJson(bytesOf(json)).object().value(QStringLiteral("runs")).toArray();
  ASSERT_EQ(runs.size(), qsizetype(rows.size())) << qPrintable(QString::fromUtf8(bytesOf(json)));
  for (size_t i = 0; i < rows.size(); ++i) {
    const QJsonObject run = runs[qsizetype(i)].toObject();
    EXPECT_EQ(run.value(QStringLiteral("name")).toString(), rows[i].name);
    EXPECT_EQ(run.value(QStringLiteral("outcome")).toString(), rows[i].outcome) << i;
    EXPECT_EQ(run.value(QStringLiteral("reason")).toString(), rows[i].reason) << i;
    // Counts a run did not learn are unknown, not zero.
    const bool counted = rows[i].outcome == QLatin1String("succeeded");
    EXPECT_EQ(run.value(QStringLiteral("linesRead")).isNull(), !counted) << i;
    const QStringList row = summaryRow(batch.out, rows[i].name);
    ASSERT_FALSE(row.isEmpty()) << qPrintable(batch.out);
    EXPECT_EQ(row[1], rows[i].outcome);
    if (!counted) {
      EXPECT_EQ(row.mid(2, 2), (QStringList{"-", "-"})) << qPrintable(batch.out);
    }
    if (!rows[i].reason.isEmpty()) {
      EXPECT_TRUE(batch.out.contains(QStringLiteral("\n    ") + rows[i].reason + QLatin1Char('\n')))
          << qPrintable(batch.out);
    }
  }
  EXPECT_TRUE(QFileInfo(report(QStringLiteral("North"))).size() > 1000);
  EXPECT_TRUE(QFileInfo(report(QStringLiteral("South"))).size() > 1000);
  EXPECT_FALSE(QFileInfo::exists(report(QStringLiteral("West"))));

  // The run record has a line for every profile that was named.
  const QString record = readText(folder.file(QStringLiteral("runs.log")));
  for (const QString &profile : {north, south})
    EXPECT_TRUE(record.contains(QLatin1Char('\t') + profile + QStringLiteral("\tcli\tsucceeded\t")))
        << qPrintable(record);
  for (const QString &profile : {west, damaged, missing})
    EXPECT_TRUE(record.contains(QLatin1Char('\t') + profile + QStringLiteral("\tcli\tfailed\t")))
        << qPrintable(record);
}

// An outside resolver reads the program folder's analog.cfg: a run that
// starts one writes that file (and waits for it like the window's runs);
// the runs beside it keep to their own command files.
TEST_F(BatchRun, ARunWithAnOutsideResolverWritesTheFoldersCommandFile) {
  const QString resolved = makeProfile(QStringLiteral("Resolved"), 0, 100);
  const QString plain = makeProfile(QStringLiteral("Plain"), 100, 200);
  const QString resolver = folder.file(QStringLiteral("resolve.sh"));
  ASSERT_TRUE(writeText(resolver, "#!/bin/sh\ncp analog.cfg resolver-saw.cfg\n"));
  ASSERT_TRUE(
      QFile::setPermissions(resolver, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_EQ(set(resolved, {QStringLiteral("UseExternalDns=True"),
                           QStringLiteral("ExternalDnsProgram=resolve.sh"),
                           QStringLiteral("ExternalDnsParams=")}),
            0);

  const auto batch = folder.cli({QStringLiteral("run"), plain, resolved});
  ASSERT_EQ(batch.exitCode, 0) << qPrintable(batch.out) << qPrintable(batch.err);
  const QString seen = readText(folder.file(QStringLiteral("resolver-saw.cfg")));
  EXPECT_TRUE(seen.contains(QLatin1String("LOGFILE ./Resolved.log\r\n"))) << qPrintable(seen);
  EXPECT_EQ(readText(folder.file(QStringLiteral("analog.cfg"))), seen);
  EXPECT_EQ(summaryRow(batch.out, QStringLiteral("Plain")).value(2), QStringLiteral("100"));
  EXPECT_EQ(summaryRow(batch.out, QStringLiteral("Resolved")).value(2), QStringLiteral("100"));
}

TEST_F(BatchRun, ABadNumberOfJobsIsAUsageError) {
  const QString north = makeProfile(QStringLiteral("North"), 0, 100);
  for (const char *jobs : {"0", "-1", "two", "65", ""}) {
    const auto run = folder.cli(
        {QStringLiteral("run"), north, north, QStringLiteral("--jobs"), QLatin1String(jobs)});
    EXPECT_EQ(run.exitCode, 2) << jobs << qPrintable(run.err);
    EXPECT_FALSE(QFileInfo::exists(report(QStringLiteral("North")))) << jobs;
  }
  const auto period = folder.cli(
      {QStringLiteral("run"), north, north, QStringLiteral("--period"), QStringLiteral("x")});
  EXPECT_EQ(period.exitCode, 2) << qPrintable(period.err);
}

// A run of the window's kind (here kestrum-cli run of one profile, which
// writes analog.cfg) hangs on its log. The batch's runs pass it by unless
// they would write its report: that one waits and says for what, or with
// --no-wait fails at once and says why.
TEST_F(BatchRun, RunsWaitForEachOtherOnlyWhereTheyMeet) {
  const QString site = makeProfile(QStringLiteral("Site"), 0, 100);
  blockLog(site, QStringLiteral("Site"));
  const QString north = makeProfile(QStringLiteral("North"), 100, 200);
  const QString same = makeProfile(QStringLiteral("Same"), 200, 300);
  ASSERT_EQ(set(same, {QStringLiteral("OutFile=./Site.html")}), 0);

  const auto blocked = start({QStringLiteral("run"), site});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return QString::fromUtf8(blocked->peek(1 << 16)).contains(QLatin1String("running Analog"));
      },
      20000));

  const auto passing = folder.cli({QStringLiteral("run"), north, same, QStringLiteral("--no-wait")},
                                  ProgramFolderCopy::Limits{30000, 0});
  EXPECT_EQ(passing.exitCode, 1) << qPrintable(passing.out) << qPrintable(passing.err);
  EXPECT_EQ(summaryRow(passing.out, QStringLiteral("North")).value(1), QStringLiteral("succeeded"))
      << qPrintable(passing.out);
  EXPECT_EQ(summaryRow(passing.out, QStringLiteral("Same")).value(1), QStringLiteral("failed"));
  const QString siteReport = QFileInfo(report(QStringLiteral("Site"))).absoluteFilePath();
  EXPECT_TRUE(passing.out.contains(
      QStringLiteral("    the run of %1 is using the report %2\n").arg(site, siteReport)))
      << qPrintable(passing.out);

  // Waiting, it names what it waits for, and goes on once that is free.
  const auto waiting = start({QStringLiteral("run"), same, QStringLiteral("--jobs=1")});
  waiting->setReadChannel(QProcess::StandardError);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QString::fromUtf8(waiting->peek(1 << 16)).contains(QLatin1String("waiting")); },
      20000));
  EXPECT_EQ(QString::fromUtf8(waiting->peek(1 << 16)).trimmed(),
            QStringLiteral("Same: kestrum-cli: waiting for the run of %1 to end (both use the "
                           "report %2)")
                .arg(site, siteReport));
  blocked->terminate();
  ASSERT_TRUE(blocked->waitForFinished(15000));
  EXPECT_EQ(blocked->exitCode(), 143);
  ASSERT_TRUE(waiting->waitForFinished(60000));
  EXPECT_EQ(waiting->exitCode(), 0) << waiting->readAllStandardError().constData();
  EXPECT_EQ(summaryRow(QString::fromUtf8(waiting->readAllStandardOutput()), QStringLiteral("Same"))
                .value(2),
            QStringLiteral("100"));
}

// SIGTERM to the batch stops every run under way (two analysers, and a run
// that waits for the report one of them writes: Twin's or North's, whichever
// came second), starts no other, keeps every old report and leaves nothing
// behind; the summary says how each stopped.
TEST_F(BatchRun, SigtermStopsEveryRunAndKeepsTheOldReports) {
  const QStringList names{"North", "South", "Twin", "West"};
  QStringList profiles;
  for (const QString &name : names)
    profiles << makeProfile(name, 0, 100);
  ASSERT_EQ(folder.cli(QStringList{QStringLiteral("run")} + profiles).exitCode, 0);
  QList<QByteArray> oldReports;
  for (const QString &name : names)
    oldReports << bytesOf(report(name));
  for (int i = 0; i < 4; ++i)
    blockLog(profiles[i], names[i]);
  ASSERT_EQ(set(profiles[2], {QStringLiteral("OutFile=./North.html")}), 0);

  const auto batch = start(QStringList{QStringLiteral("run")} + profiles +
                           QStringList{QStringLiteral("--jobs"), QStringLiteral("3")});
  static const QRegularExpression waits(QStringLiteral("^(Twin|North): kestrum-cli: waiting"),
                                        QRegularExpression::MultilineOption);
  QString waiting;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        batch->setReadChannel(QProcess::StandardError);
        waiting = waits.match(QString::fromUtf8(batch->peek(1 << 16))).captured(1);
        batch->setReadChannel(QProcess::StandardOutput);
        return !waiting.isEmpty() &&
               QString::fromUtf8(batch->peek(1 << 16)).count(QLatin1String("running Analog")) ==
                   2 &&
               processesOnTheFolder().size() >= 2;
      },
      20000))
      << qPrintable(QString::fromUtf8(batch->peek(1 << 16)));
  QTest::qWait(300);
  batch->terminate();
  ASSERT_TRUE(batch->waitForFinished(20000));
  EXPECT_EQ(batch->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(batch->exitCode(), 143);
  const QString out = QString::fromUtf8(batch->readAllStandardOutput());
  for (const QString &name : names)
    EXPECT_EQ(summaryRow(out, name).value(1), QStringLiteral("stopped")) << qPrintable(out);
  // The reason on the line below a row.
  const auto reasonOf = [&](const QString &name) {
    const qsizetype row = out.indexOf(QLatin1Char('\n') + name + QLatin1Char(' '));
    const QString below =
        out.mid(out.indexOf(QLatin1Char('\n'), row + 1) + 1).section(QLatin1Char('\n'), 0, 0);
    return below.startsWith(QLatin1String("    ")) ? below.trimmed() : QString();
  };
  EXPECT_EQ(reasonOf(waiting), QStringLiteral("the run was stopped before its analyser started"))
      << qPrintable(out);
  EXPECT_EQ(reasonOf(QStringLiteral("West")),
            QStringLiteral("the batch was stopped before this run began"));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bytesOf(report(names[i])), oldReports[i]) << qPrintable(names[i]);
  EXPECT_EQ(processesOnTheFolder(), QStringList()) << "an analyser outlived the batch";
  EXPECT_EQ(QDir(folder.path())
                .entryList({QStringLiteral(".analog-*"), QStringLiteral(".*.part-*")},
                           QDir::AllEntries | QDir::Hidden),
            QStringList());
}

// A batch killed outright (SIGKILL, no chance to pass a signal on) still
// takes its runs with it: each stops its analyser and keeps its old report.
TEST_F(BatchRun, AKilledBatchLeavesNoAnalyserRunning) {
  const QStringList names{"North", "South"};
  QStringList profiles;
  for (const QString &name : names)
    profiles << makeProfile(name, 0, 100);
  ASSERT_EQ(folder.cli(QStringList{QStringLiteral("run")} + profiles).exitCode, 0);
  QList<QByteArray> oldReports;
  for (int i = 0; i < 2; ++i) {
    oldReports << bytesOf(report(names[i]));
    blockLog(profiles[i], names[i]);
  }

  const auto batch = start(QStringList{QStringLiteral("run")} + profiles +
                           QStringList{QStringLiteral("--jobs"), QStringLiteral("2")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return processesOnTheFolder().size() == 2; }, 20000));
  batch->kill();
  ASSERT_TRUE(batch->waitForFinished(10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return processesOnTheFolder().isEmpty(); }, 10000))
      << qPrintable(processesOnTheFolder().join(QLatin1Char('\n')));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(bytesOf(report(names[i])), oldReports[i]) << qPrintable(names[i]);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return QDir(folder.path())
            .entryList({QStringLiteral(".analog-*"), QStringLiteral(".*.part-*")},
                       QDir::AllEntries | QDir::Hidden)
            .isEmpty();
      },
      5000));
}

} // namespace
