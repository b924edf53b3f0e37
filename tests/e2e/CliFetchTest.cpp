// kestrum-cli fetch as a separate process against a real FTP server: the
// progress texts on standard output, exit 0 after a clean exchange, and
// exit 1 (never a hang) after an error. Also its options accepting a
// server not trusted yet, against a real SFTP server.

#include "FtpTestServer.h"
#include "ProgramFolderCopy.h"
#include "SecureTestServers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kestrum::test;

namespace {

ProgramFolderCopy::Run fetchWith(const ProgramFolderCopy &program, const FtpTestServer &server,
                                 const QString &password) {
  const QString profile = program.file("Fetch.Kestrum");
  program.cli({"new", profile});
  program.cli({"set", profile, "FtpEnabled=True", "FtpServer=127.0.0.1",
               "FtpPort=" + QString::number(server.port()), "FtpUser=webmaster",
               "FtpPassword=" + password, "FtpRemoteDir=/logs/", "FtpRemoteFiles=*.log",
               "ProfileDir=fetched/", "FtpTimeout=10"});
  return program.cli({"fetch", profile}, {30000, 0});
}

TEST(CliFetchTest, PrintsProgressAndExitsZero) {
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  FtpTestServer server({"--user", "webmaster", "--password", "right"});
  ASSERT_TRUE(server.started());
  server.put("access.log", sampleBytes(100000, 9));
  QDir(program.path()).mkdir("fetched");
  const auto run = fetchWith(program, server, "right");
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith("changing to path on host\n")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("\nreceiving file 1/1...\n"));
  // One line for the file fetched whole: name, size, time and speed; no
  // live line when standard output is no terminal.
  static const QRegularExpression fetched(
      QStringLiteral("\naccess\\.log: 97\\.7 KiB in \\d+\\.\\d s(, [0-9.]+ [KMG]?i?B/s)?\n"));
  EXPECT_TRUE(run.out.contains(fetched)) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(QLatin1Char('\r')));
  EXPECT_EQ(readAll(program.file("fetched/access.log")), sampleBytes(100000, 9));
}

TEST(CliFetchTest, ErrorIsPrintedThenCancelledWithExitOne) {
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  FtpTestServer server({"--user", "webmaster", "--password", "right"});
  ASSERT_TRUE(server.started());
  const auto run = fetchWith(program, server, "wrong");
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.contains("\nerror: 530 - ")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("\nclosing...\n"));
}

// The unknown host key's error names the profile file to accept it with;
// the option then records the key and fetches.
TEST(CliFetchTest, UnknownHostKeyIsRefusedThenAcceptedByTheOption) {
  if (const QString why = SftpTestServer::missing(); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  SftpTestServer server;
  ASSERT_TRUE(server.started());
  writeAll(server.logs() + "access.log", sampleBytes(5000, 3));
  const QString profile = program.file("Secure Fetch.Kestrum");
  program.cli({"new", profile});
  program.cli({"set", profile, "FtpServer=sftp://127.0.0.1",
               "FtpPort=" + QString::number(server.port()), "FtpRemoteDir=" + server.logs(),
               "FtpRemoteFiles=*.log", "ProfileDir=fetched/", "FtpTimeout=10"});
  QDir(program.path()).mkdir("fetched");

  const auto refused = program.cli({"fetch", profile}, {30000, 0});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.out.contains(server.hostKeyFingerprint() + " is not in "))
      << refused.out.toStdString();
  EXPECT_TRUE(refused.out.contains("kestrum-cli fetch --accept-host-key \"" + profile + "\"\n"))
      << refused.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(program.file("fetched/access.log")));

  const auto accepted = program.cli({"fetch", "--accept-host-key", profile}, {30000, 0});
  EXPECT_EQ(accepted.exitCode, 0) << accepted.out.toStdString();
  EXPECT_TRUE(accepted.out.contains(
      "accepted the host key of [127.0.0.1]:" + QString::number(server.port()) + ", ssh-ed25519 " +
      server.hostKeyFingerprint()))
      << accepted.out.toStdString();
  EXPECT_EQ(readAll(program.file("fetched/access.log")), sampleBytes(5000, 3));

  EXPECT_EQ(program.cli({"fetch", profile, "--accept-everything"}).exitCode, 2);
}

QStringList partFiles(const QString &folder) {
  return QDir(folder).entryList({".*.download-*"}, QDir::Files | QDir::Hidden);
}

// A fetch ended by a signal halfway through a file: the old copy stays
// byte for byte under its name. SIGTERM and SIGINT remove the part file on
// the way out; after SIGKILL (which nothing can catch) the next fetch
// removes it, then fetches.
TEST(CliFetchTest, SignalMidTransferNeverLeavesATruncatedFile) {
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  const QString folder = program.file("fetched");
  QDir(program.path()).mkdir("fetched");
  const QString profile = program.file("Fetch.Kestrum");
  program.cli({"new", profile});
  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    FtpTestServer slow({"--slow", "access.log"});
    ASSERT_TRUE(slow.started());
    slow.put("access.log", sampleBytes(1 << 20, 4));
    writeAll(folder + "/access.log", "old lines\n");
    program.cli({"set", profile, "FtpServer=127.0.0.1", "FtpPort=" + QString::number(slow.port()),
                 "FtpRemoteDir=/logs/", "FtpRemoteFiles=*.log", "FtpOverwriteLocal=True",
                 "ProfileDir=fetched/", "FtpTimeout=10"});
    QProcess fetch;
    program.startCli(fetch, {"fetch", profile});
    QElapsedTimer clock;
    clock.start();
    while (partFiles(folder).isEmpty() && clock.elapsed() < 10000)
      QThread::msleep(20);
    ASSERT_FALSE(partFiles(folder).isEmpty()) << "the transfer never started";
    QThread::msleep(300);
    ::kill(pid_t(fetch.processId()), signal);
    ASSERT_TRUE(fetch.waitForFinished(10000));
    EXPECT_EQ(fetch.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    EXPECT_EQ(readAll(folder + "/access.log"), "old lines\n");
    EXPECT_EQ(partFiles(folder).size(), signal == SIGKILL ? 1 : 0);

    FtpTestServer server;
    ASSERT_TRUE(server.started());
    server.put("access.log", sampleBytes(200000, 5));
    program.cli({"set", profile, "FtpPort=" + QString::number(server.port())});
    const auto next = program.cli({"fetch", profile}, {30000, 0});
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
    EXPECT_EQ(next.out.contains("removed 1 part file(s) left by an interrupted download"),
              signal == SIGKILL)
        << next.out.toStdString();
    EXPECT_EQ(readAll(folder + "/access.log"), sampleBytes(200000, 5));
    EXPECT_TRUE(partFiles(folder).isEmpty());
  }
}

void setModified(const QString &path, qint64 seconds) {
  const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Killed (SIGKILL) while it brings a grown log up to date: the part file,
// a copy of the old log with new bytes behind it, never takes the name, so
// the old copy stays whole. The next fetch removes the part file, resumes
// and says so.
TEST(CliFetchTest, KillDuringAResumedFetchLeavesTheOldCopyWhole) {
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  const QString folder = program.file("fetched");
  QDir(program.path()).mkdir("fetched");
  const QString profile = program.file("Fetch.Kestrum");
  program.cli({"new", profile});
  const qint64 t0 = 1'700'000'000;
  const QByteArray old = sampleBytes(256 << 10, 6), grown = sampleBytes((256 << 10) + (1 << 20), 6);
  writeAll(folder + "/access.log", old);
  setModified(folder + "/access.log", t0);

  FtpTestServer slow({"--slow", "access.log"});
  ASSERT_TRUE(slow.started());
  slow.put("access.log", grown);
  setModified(slow.logs() + "access.log", t0 + 60);
  program.cli({"set", profile, "FtpServer=127.0.0.1", "FtpPort=" + QString::number(slow.port()),
               "FtpRemoteDir=/logs/", "FtpRemoteFiles=*.log", "FtpOverwriteLocal=True",
               "ProfileDir=fetched/", "FtpTimeout=10"});
  QProcess fetch;
  program.startCli(fetch, {"fetch", profile});
  // The part file grows past the old log's length once the overlap matched.
  auto partSize = [&] {
    const QStringList parts = partFiles(folder);
    return parts.isEmpty() ? qint64(-1) : QFileInfo(folder + "/" + parts.first()).size();
  };
  QElapsedTimer clock;
  clock.start();
  while (partSize() <= old.size() && clock.elapsed() < 10000)
    QThread::msleep(20);
  ASSERT_GT(partSize(), old.size()) << "no resumed bytes arrived";
  ::kill(pid_t(fetch.processId()), SIGKILL);
  ASSERT_TRUE(fetch.waitForFinished(10000));
  EXPECT_EQ(readAll(folder + "/access.log"), old);
  EXPECT_EQ(QFileInfo(folder + "/access.log").lastModified().toSecsSinceEpoch(), t0);

  FtpTestServer server;
  ASSERT_TRUE(server.started());
  server.put("access.log", grown);
  setModified(server.logs() + "access.log", t0 + 60);
  program.cli({"set", profile, "FtpPort=" + QString::number(server.port())});
  const auto next = program.cli({"fetch", profile}, {30000, 0});
  EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
  EXPECT_TRUE(next.out.contains("removed 1 part file(s) left by an interrupted download"));
  EXPECT_TRUE(next.out.contains("\naccess.log: resumed at 262144 bytes, 1.0 MiB new in "))
      << next.out.toStdString();
  EXPECT_EQ(readAll(folder + "/access.log"), grown);
  EXPECT_TRUE(partFiles(folder).isEmpty());

  // Once more: nothing changed, nothing fetched, and it is said.
  const auto unchanged = program.cli({"fetch", profile}, {30000, 0});
  EXPECT_EQ(unchanged.exitCode, 0);
  EXPECT_TRUE(unchanged.out.contains("\naccess.log: unchanged, not fetched\n"))
      << unchanged.out.toStdString();
}

} // namespace
