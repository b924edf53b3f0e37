// kestrum-cli run's outcome can be trusted: a run that did not make a fresh
// report from the user's logs says "failed" and why and keeps the old
// report byte for byte; a run waits for its own analyser only; two runs on
// one program folder never meet; a stopped run takes its analyser with it.

#include "IncludeTrees.h"
#include "ProgramFolderCopy.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeExecutable(const QString &path) {
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A port on 127.0.0.1 with nothing listening on it: one the system just
// handed out and took back.
int unusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Staged reports and chart folders that a run left behind.
QStringList leftovers(const ProgramFolderCopy &folder) {
  return QDir(folder.path())
      .entryList({QStringLiteral(".*.part-*")}, QDir::AllEntries | QDir::Hidden);
}

class TrustedRun : public ::testing::Test {
public: // the table's cases arrange the folder through these
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    profile = folder.file(QStringLiteral("Site.Kestrum"));
    ASSERT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
  }
  ProgramFolderCopy::Run set(const QStringList &fields) {
    return folder.cli(QStringList{QStringLiteral("set"), profile} + fields);
  }
  ProgramFolderCopy::Run run(const QStringList &extra = {}) {
    return folder.cli(QStringList{QStringLiteral("run"), profile} + extra);
  }
  QString report() const { return folder.file(QStringLiteral("Report.html")); }

  ProgramFolderCopy folder;
  QString profile;
};

struct FailingRun {
  const char *name;
  std::function<void(TrustedRun &)> arrange;
  const char *reason; // on standard error
};

void PrintTo(const FailingRun &run, std::ostream *os) {
  *os << run.name;
}

class FailingRuns : public TrustedRun, public ::testing::WithParamInterface<FailingRun> {};

TEST_P(FailingRuns, SayFailedAndWhyAndKeepTheOldReport) {
  const auto good = run();
  ASSERT_EQ(good.exitCode, 0) << qPrintable(good.err);
  EXPECT_TRUE(good.out.contains(QRegularExpression(QStringLiteral("\\n\\d+ lines read, \\d+ "
                                                                  "successful requests\\n"))))
      << qPrintable(good.out);
  const QByteArray oldReport = bytesOf(report());
  const QStringList oldCharts = QDir(folder.file(QStringLiteral("Report_files"))).entryList();
  ASSERT_GT(oldReport.size(), 1000);

  GetParam().arrange(*this);
  const auto failed = run();
  EXPECT_FALSE(failed.crashed);
  EXPECT_EQ(failed.exitCode, 1) << qPrintable(failed.out) << qPrintable(failed.err);
  EXPECT_TRUE(failed.out.contains(QLatin1String("Status: failed"))) << qPrintable(failed.out);
  EXPECT_FALSE(failed.out.contains(QLatin1String("Status: finished"))) << qPrintable(failed.out);
  EXPECT_TRUE(failed.err.contains(QLatin1String("Kestrum: Analog run failed:")))
      << qPrintable(failed.err);
  EXPECT_TRUE(failed.err.contains(QLatin1String(GetParam().reason))) << qPrintable(failed.err);
  EXPECT_EQ(bytesOf(report()), oldReport);
  EXPECT_EQ(QDir(folder.file(QStringLiteral("Report_files"))).entryList(), oldCharts);
  EXPECT_EQ(leftovers(folder), QStringList());
}

const FailingRun kFailingRuns[] = {
    {"MissingLog",
     [](TrustedRun &t) { ASSERT_EQ(t.set({QStringLiteral("LogFile=./gone.log")}).exitCode, 0); },
     "the log file ./gone.log could not be opened"},
    {"EmptyLog",
     [](TrustedRun &t) {
       ASSERT_TRUE(writeText(t.folder.file(QStringLiteral("empty.log")), ""));
       ASSERT_EQ(t.set({QStringLiteral("LogFile=./empty.log")}).exitCode, 0);
     },
     "no log line was read"},
    {"AnalyserKilled",
     [](TrustedRun &t) {
       const QString analyser = t.folder.file(QStringLiteral("analog"));
       ASSERT_TRUE(QFile::remove(analyser));
       ASSERT_TRUE(writeText(analyser, "#!/bin/sh\nkill -KILL $$\n"));
       makeExecutable(analyser);
     },
     "the analyser was killed (signal 9)"},
    {"AnalyserGivesUp", // its output file cannot be opened: a folder that is a file
     [](TrustedRun &t) {
       ASSERT_EQ(t.set({QStringLiteral("OutFile=./SampleAccess.log/Report.html")}).exitCode, 0);
     },
     "the analyser stopped: Fatal error: failed to open output file"},
    {"FannedOutIncludes", // no loop, yet 10^10 files: the reader's bound stops it at once
     [](TrustedRun &t) {
       const QString first = kestrum::test::writeFanOutIncludes(t.folder.path(), 11, 10);
       ASSERT_EQ(t.set({QStringLiteral("OtherCommands=CONFIGFILE ") + first}).exitCode, 0);
     },
     "CONFIGFILE includes stop at"},
    {"DownloadRefused",
     [](TrustedRun &t) {
       ASSERT_EQ(
           t.set({QStringLiteral("FtpEnabled=True"), QStringLiteral("FtpServer=127.0.0.1"),
                  QStringLiteral("FtpPort=%1").arg(unusedPort()), QStringLiteral("FtpTimeout=5")})
               .exitCode,
           0);
     },
     "the download of the log files failed (error:"},
};

INSTANTIATE_TEST_SUITE_P(, FailingRuns, ::testing::ValuesIn(kFailingRuns),
                         [](const auto &info) { return std::string(info.param.name); });

// An absolute "Output file" is used as it stands.
TEST_F(TrustedRun, AnAbsoluteReportPathIsUsedAsItStands) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath(QStringLiteral("site.html"));
  ASSERT_EQ(set({QStringLiteral("OutFile=") + target}).exitCode, 0);
  const auto done = run();
  ASSERT_EQ(done.exitCode, 0) << qPrintable(done.err);
  EXPECT_EQ(done.out.trimmed().split(QLatin1Char('\n')).last(), target);
  EXPECT_GT(QFileInfo(target).size(), 1000);
  EXPECT_TRUE(QFileInfo(elsewhere.filePath(QStringLiteral("site_files"))).isDir());
  EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Report.html"))));
}

// Another analyser of the same user, started by someone else and blocked on
// a pipe that never delivers, does not hold this run's end back.
TEST_F(TrustedRun, AStrangersAnalyserDoesNotHoldTheRunBack) {
  const QString fifo = folder.file(QStringLiteral("never.log"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QProcess stranger;
  stranger.setWorkingDirectory(folder.path());
  stranger.start(QStringLiteral("/usr/bin/analog"),
                 {QStringLiteral("-G"), QStringLiteral("+O/dev/null"), fifo});
  ASSERT_TRUE(stranger.waitForStarted());

  QElapsedTimer clock;
  clock.start();
  const auto done = run();
  const qint64 took = clock.elapsed();
  stranger.kill();
  stranger.waitForFinished();
  ASSERT_EQ(done.exitCode, 0) << qPrintable(done.err);
  EXPECT_LT(took, 10000) << "the run waited for an analyser it did not start";
}

// Two runs on one program folder: the second waits for the first, and each
// report holds its own log.
TEST_F(TrustedRun, TwoRunsOnOneFolderWaitForEachOtherAndBothComeOutRight) {
  const QString small = folder.file(QStringLiteral("Small.Kestrum"));
  ASSERT_EQ(folder.cli({QStringLiteral("new"), small}).exitCode, 0);
  QByteArray lines;
  const QList<QByteArray> sample =
      bytesOf(folder.file(QStringLiteral("SampleAccess.log"))).split('\n');
  for (int i = 0; i < 100; ++i)
    lines += sample[i] + '\n';
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("small.log")), lines));
  ASSERT_EQ(folder
                .cli({QStringLiteral("set"), small, QStringLiteral("LogFile=./small.log"),
                      QStringLiteral("OutFile=./Small.html")})
                .exitCode,
            0);

  // Both through the built kestrum-cli at once, as two cron jobs would.
  const auto start = [&](const QString &profilePath) {
    auto *p = new QProcess;
    folder.startCli(*p, {QStringLiteral("run"), profilePath});
    return p;
  };
  std::unique_ptr<QProcess> big(start(profile)), little(start(small));
  ASSERT_TRUE(big->waitForFinished(120000));
  ASSERT_TRUE(little->waitForFinished(120000));
  const QString bigOut = QString::fromUtf8(big->readAllStandardOutput());
  const QString littleOut = QString::fromUtf8(little->readAllStandardOutput());
  const QString errors = QString::fromUtf8(big->readAllStandardError()) +
                         QString::fromUtf8(little->readAllStandardError());
  EXPECT_EQ(big->exitCode(), 0) << qPrintable(errors);
  EXPECT_EQ(little->exitCode(), 0) << qPrintable(errors);
  EXPECT_TRUE(littleOut.contains(QLatin1String("100 lines read"))) << qPrintable(littleOut);
  EXPECT_FALSE(bigOut.contains(QLatin1String("100 lines read"))) << qPrintable(bigOut);
  EXPECT_TRUE(errors.contains(QLatin1String("waiting for the run of "))) << qPrintable(errors);
  EXPECT_GT(bytesOf(folder.file(QStringLiteral("Report.html"))).size(),
            bytesOf(folder.file(QStringLiteral("Small.html"))).size());

  // --no-wait fails at once while the folder is busy.
  const QString fifo = folder.file(QStringLiteral("never.log"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_EQ(set({QStringLiteral("LogFile=./never.log")}).exitCode, 0);
  std::unique_ptr<QProcess> blocked(start(profile));
  QTest::qWait(1500);
  const auto refused = folder.cli({QStringLiteral("run"), small, QStringLiteral("--no-wait")},
                                  ProgramFolderCopy::Limits{20000, 0});
  blocked->terminate();
  blocked->waitForFinished(10000);
  EXPECT_EQ(refused.exitCode, 1) << qPrintable(refused.err);
  EXPECT_TRUE(refused.err.contains(QLatin1String("Site.Kestrum is using the program folder")))
      << qPrintable(refused.err);
}

// SIGTERM mid-run: the analyser goes too, the old report stays, exit 143.
TEST_F(TrustedRun, SigtermStopsTheAnalyserAndKeepsTheOldReport) {
  ASSERT_EQ(run().exitCode, 0);
  const QByteArray oldReport = bytesOf(report());
  const QString fifo = folder.file(QStringLiteral("never.log"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_EQ(set({QStringLiteral("LogFile=./never.log")}).exitCode, 0);

  QProcess cli;
  folder.startCli(cli, {QStringLiteral("run"), profile});
  ASSERT_TRUE(cli.waitForStarted());
  // The analyser is up once it holds the pipe open.
  QString analyserPid;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QProcess pgrep;
        pgrep.start(
            QStringLiteral("pgrep"),
            {QStringLiteral("-P"), QString::number(cli.processId()), QStringLiteral("analog")});
        pgrep.waitForFinished();
        analyserPid = QString::fromUtf8(pgrep.readAllStandardOutput()).trimmed();
        return !analyserPid.isEmpty();
      },
      20000));
  QTest::qWait(300);
  cli.terminate();
  ASSERT_TRUE(cli.waitForFinished(15000));
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 143) << cli.readAllStandardError().constData();
  EXPECT_TRUE(cli.readAllStandardOutput().contains("Status: stopped"));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + analyserPid))
      << "the analyser outlived the run";
  EXPECT_EQ(bytesOf(report()), oldReport);
  EXPECT_EQ(leftovers(folder), QStringList());
}

// A report cut short by a full disk is a failed run, and the old report
// (on the same disk) stays whole. Needs a small tmpfs, so root.
TEST_F(TrustedRun, AReportCutByAFullDiskFailsAndTheOldOneStays) {
  kestrum::test::SmallDisk mountPoint;
  if (!mountPoint.mount("96k"))
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  const QString target = mountPoint.filePath(QStringLiteral("site.html"));
  ASSERT_TRUE(writeText(target, "<html><body>the old report</body></html>\n"));
  const QByteArray old = bytesOf(target);
  ASSERT_EQ(set({QStringLiteral("OutFile=") + target}).exitCode, 0);

  const auto failed = run();
  EXPECT_EQ(failed.exitCode, 1) << qPrintable(failed.out) << qPrintable(failed.err);
  EXPECT_TRUE(failed.err.contains(QLatin1String("was cut short"))) << qPrintable(failed.err);
  EXPECT_EQ(bytesOf(target), old);
  EXPECT_EQ(QDir(mountPoint.path())
                .entryList({QStringLiteral(".*.part-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList());
}

// A program folder the user cannot write in is named with the reason.
TEST_F(TrustedRun, AReadOnlyProgramFolderIsSaidSo) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes in read-only folders";
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
  const auto failed = run();
  QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(QLatin1String("Kestrum cannot write in the program folder")))
      << qPrintable(failed.err);
}

} // namespace
