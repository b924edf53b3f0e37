// The log download against a real FTP server, driven headless as
// kestrum-cli fetch drives it.

#include "FetchRecorder.h"
#include "FtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

// Every test gets its own temporary folder, so files left by one test never reach the next.
class FtpDownloadTest : public ::testing::Test {
protected:
  QTemporaryDir work; // holds the program folder and the local folder
  QString programDir() const { return work.path() + QStringLiteral("/program/"); }
  QString local() const { return work.path() + QStringLiteral("/local/"); }

  // Both folders must exist before a fetch: fetchLogs is given programDir(), and the profile
  // points into local().
  void SetUp() override {
    QDir(work.path()).mkpath(QStringLiteral("program"));
    QDir(work.path()).mkpath(QStringLiteral("local"));
  }

  // This is the baseline profile. It logs in anonymously because no user is set, fetches *.log
  // from /logs/ with a timeout of 10, and leaves overwrite, delete-after and proxy at their
  // defaults. Tests change single fields of the returned copy.
  static ProfileSettings settingsFor(const FtpTestServer &server, const QString &localDir) {
    ProfileSettings s;
    s.FtpEnabled = kTrue16;
    s.FtpServer = QStringLiteral("127.0.0.1");
    s.FtpPort = QString::number(server.port());
    s.FtpRemoteDir = QStringLiteral("/logs/");
    s.FtpRemoteFiles = QStringLiteral("*.log");
    s.FtpTimeout = 10;
    s.ProfileDir = localDir;
    return s;
  }

  Fetch fetch(const ProfileSettings &settings) { return fetchLogs(settings, programDir()); }

  // The listing includes hidden and system files, so a leftover temporary file beside a log makes
  // a comparison fail. Sorting by name makes comparisons with literal lists exact in order.
  QStringList localNames() const {
    return QDir(local()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
};

// Every matching log arrives byte for byte, whoever logs in and wherever
// the profile directory is given.
TEST_F(FtpDownloadTest, FetchesEveryMatchingLogByteIdentical) {
  // remoteDir defaults to "/logs/", so only the last row sets it. Empty user and password mean an
  // anonymous login.
  struct Case {
    const char *name;
    QStringList serverOptions;
    QString user, password;
    bool relativeProfileDir;
    QString remoteDir = QStringLiteral("/logs/");
  };
  const std::vector<Case> cases = {
      {"anonymous", {}, {}, {}, false},
      {"user and password",
       {"--user", "webmaster", "--password", "s3cret pass"},
       "webmaster",
       "s3cret pass",
       false},
      {"relative profile directory", {}, {}, {}, true},
      {"remote directory without a trailing slash", {}, {}, {}, false, QStringLiteral("/logs")},
  };
  // The local folder lives for the whole test, so it is emptied at the start of each case. Each
  // case also starts its own server, with that case's options.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString &name : localNames())
      QFile::remove(local() + name);
    FtpTestServer server(c.serverOptions);
    ASSERT_TRUE(server.started());
    // Four names match *.log: a 3 << 20 = 3,145,728-byte file, a small one, an empty one and one
    // with a blank in its name. The texts "receiving file 1/4" and "Downloading file 4/4"
    // therefore count four files. notes.txt does not match and must not arrive.
    const std::map<QString, QByteArray> logs = {
        {"access.log", sampleBytes(3 << 20, 1)},
        {"error.log", sampleBytes(1000, 2)},
        {"empty.log", {}},
        {"with blank.log", sampleBytes(10, 3)},
    };
    for (const auto &[name, bytes] : logs)
      server.put(name, bytes);
    server.put(QStringLiteral("notes.txt"), "not a log");

    // A relative profile directory resolves against the program folder: work/program/../local is
    // the same folder as local(), so the expected files are checked there.
    ProfileSettings s =
        settingsFor(server, c.relativeProfileDir ? QStringLiteral("../local") : local());
    s.FtpUser = c.user;
    s.FtpPassword = c.password;
    s.FtpRemoteDir = c.remoteDir;
    const Fetch f = fetch(s);

    EXPECT_EQ(f.outcome, DownloadOutcome::Finished) << f.texts.join('\n').toStdString();
    // The list is in name order because localNames() sorts by name, which puts "empty.log" before
    // "error.log".
    EXPECT_EQ(localNames(),
              QStringList({"access.log", "empty.log", "error.log", "with blank.log"}));
    for (const auto &[name, bytes] : logs)
      EXPECT_EQ(readAll(local() + name), bytes) << name.toStdString();
    // said() matches whole texts, so each of these must be shown exactly as written, not merely
    // inside a longer text.
    for (const char *text :
         {"changing to path on host", "connected", "looking for files to download",
          "receiving directory...", "receiving file 1/4...", "Downloading file 4/4", "closing..."})
      EXPECT_TRUE(f.said(text)) << text;
    EXPECT_TRUE(QFileInfo::exists(server.logs() + "access.log")); // no delete asked for
  }
}

// The only file does not match *.log. The run must still list the folder and close, finishing
// normally without fetching anything.
TEST_F(FtpDownloadTest, PatternMatchingNothingClosesWithoutFetching) {
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("access.txt"), "x");
  const Fetch f = fetch(settingsFor(server, local()));
  EXPECT_EQ(f.outcome, DownloadOutcome::Finished);
  EXPECT_TRUE(localNames().isEmpty());
  EXPECT_TRUE(f.said("looking for files to download"));
  EXPECT_TRUE(f.said("closing..."));
  EXPECT_FALSE(f.texts.join('\n').contains("receiving file"));
}

// A local file is kept unless overwriting is asked for; a kept file is not
// deleted on the server even when fetched files are, since its remote copy
// holds lines the local one lacks.
TEST_F(FtpDownloadTest, KeepsOrOverwritesLocalFilesAndDeletesOnlyFetchedOnes) {
  // keptGoneRemotely is true only when overwrite and delete are both on. Without overwrite,
  // kept.log is not fetched, so its remote copy must survive.
  struct Case {
    bool overwrite, deleteAfter;
    bool keptLocalUnchanged, fetchedGoneRemotely, keptGoneRemotely;
  };
  const Case cases[] = {
      {false, false, true, false, false},
      {true, false, false, false, false},
      {false, true, true, true, false},
      {true, true, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "overwrite " << c.overwrite << ", delete " << c.deleteAfter);
    FtpTestServer server;
    ASSERT_TRUE(server.started());
    server.put(QStringLiteral("new.log"), sampleBytes(5000, 4));
    server.put(QStringLiteral("kept.log"), sampleBytes(7000, 5));
    // kept.log has a local copy before each case. new.log is removed so that every case fetches it
    // fresh.
    writeAll(local() + "kept.log", "old local lines\n");
    QFile::remove(local() + "new.log");

    ProfileSettings s = settingsFor(server, local());
    s.FtpOverwriteLocal = c.overwrite ? kTrue16 : kFalse16;
    s.FtpDeleteAfterDownload = c.deleteAfter ? kTrue16 : kFalse16;
    const Fetch f = fetch(s);

    EXPECT_EQ(f.outcome, DownloadOutcome::Finished) << f.texts.join('\n').toStdString();
    EXPECT_EQ(readAll(local() + "new.log"), sampleBytes(5000, 4));
    EXPECT_EQ(readAll(local() + "kept.log"),
              c.keptLocalUnchanged ? QByteArray("old local lines\n") : sampleBytes(7000, 5));
    // A file that is gone remotely no longer exists, so existence must differ from the expected
    // "gone" flag.
    EXPECT_NE(QFileInfo::exists(server.logs() + "new.log"), c.fetchedGoneRemotely);
    EXPECT_NE(QFileInfo::exists(server.logs() + "kept.log"), c.keptGoneRemotely);
    if (c.deleteAfter) {
      EXPECT_TRUE(f.texts.join('\n').contains("Erasing file"));
    }
  }
}

// Overwriting replaces the local file only once the new copy is whole: a
// transfer broken halfway leaves the old file as it was, and no temporary
// file beside it.
TEST_F(FtpDownloadTest, ABrokenOverwriteKeepsTheOldLocalFile) {
  // The server dies after 1 << 20 = 1,048,576 bytes of an 8 MiB file, so the overwrite breaks
  // about an eighth of the way through.
  FtpTestServer server({"--die-after", QString::number(1 << 20)});
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("access.log"), sampleBytes(8 << 20, 8));
  writeAll(local() + "access.log", "old local lines\n");
  ProfileSettings s = settingsFor(server, local());
  s.FtpOverwriteLocal = kTrue16;
  const Fetch f = fetch(s);
  EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
  EXPECT_EQ(readAll(local() + "access.log"), "old local lines\n");
  // Listing hidden files shows any temporary copy the broken transfer might have left; only the
  // old file may remain.
  EXPECT_EQ(QDir(local()).entryList(QDir::Files | QDir::Hidden), QStringList{"access.log"});
}

// A refused login or a missing folder shows "error:" with the server's code
// and text; Cancel (pressed by the headless runner) ends the exchange the
// normal way.
TEST_F(FtpDownloadTest, ServerRefusalsShowTheCodeAndTextThenCancelEnds) {
  struct Case {
    const char *name;
    QString user, password, remoteDir, expectedStart;
  };
  const Case cases[] = {
      {"wrong password", "webmaster", "wrong", "/logs/", "error: 530 - "},
      {"missing remote directory", "webmaster", "right", "/no-such-dir/", "error: 550 - "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The server accepts only webmaster with the password "right". The first row fails at login,
    // and the second logs in but names a directory that does not exist.
    FtpTestServer server({"--user", "webmaster", "--password", "right"});
    ASSERT_TRUE(server.started());
    server.put(QStringLiteral("access.log"), "x");
    ProfileSettings s = settingsFor(server, local());
    s.FtpUser = c.user;
    s.FtpPassword = c.password;
    s.FtpRemoteDir = c.remoteDir;
    const Fetch f = fetch(s);
    EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(f.firstError().startsWith(c.expectedStart)) << f.firstError().toStdString();
    // expectedStart already ends with " - ", so any longer text proves the server's own words were
    // appended.
    EXPECT_GT(f.firstError().size(), c.expectedStart.size()); // the server's text follows
    // Either ending is accepted: "disconnected" if the run ever said it, otherwise "closing...";
    // whichever applies must be the last text shown.
    EXPECT_EQ(f.texts.last(), f.said("disconnected") ? "disconnected" : "closing...");
    EXPECT_TRUE(localNames().isEmpty());
  }
}

// The server dies while sending the second file: the first stays, the
// second leaves neither a partial file nor a temporary one, and the
// exchange ends.
TEST_F(FtpDownloadTest, ServerKilledMidTransferLeavesNoPartialFile) {
  // A 2 MiB budget is more than a.log's 1 MiB, so a.log can complete, while b.log's 8 MiB cannot.
  FtpTestServer server({"--die-after", QString::number(2 << 20)});
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("a.log"), sampleBytes(1 << 20, 6));
  server.put(QStringLiteral("b.log"), sampleBytes(8 << 20, 7));
  const Fetch f = fetch(settingsFor(server, local()));
  EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
  EXPECT_TRUE(f.firstError().startsWith("error:")) << f.texts.join('\n').toStdString();
  EXPECT_EQ(localNames(), QStringList{"a.log"});
  EXPECT_EQ(readAll(local() + "a.log"), sampleBytes(1 << 20, 6));
}

// Names that would leave the profile directory are not fetched; the
// others are.
TEST_F(FtpDownloadTest, HostileListedNamesAreNotFetched) {
  FtpTestServer server({"--hostile"});
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("good.log"), "good");
  // This path lies one level above the local folder, where a name like ../escape.log would land if
  // it were followed.
  const QString outside = QDir(local()).absoluteFilePath(QStringLiteral("../escape.log"));
  ProfileSettings s = settingsFor(server, local());
  s.FtpRemoteFiles = QString(); // the whole listing
  const Fetch f = fetch(s);
  EXPECT_EQ(f.outcome, DownloadOutcome::Finished) << f.texts.join('\n').toStdString();
  EXPECT_EQ(localNames(), QStringList{"good.log"});
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_TRUE(f.said("not fetched (unsafe name): ../escape.log"));
  EXPECT_TRUE(f.said("not fetched (unsafe name): sub/inner.log"));
}

// The muted server never answers. With a timeout of 1, the run must fail with an "error: 28" text
// well within 15 seconds, rather than hang.
TEST_F(FtpDownloadTest, SilentServerTimesOut) {
  FtpTestServer server({"--mute"});
  ASSERT_TRUE(server.started());
  ProfileSettings s = settingsFor(server, local());
  s.FtpTimeout = 1;
  QElapsedTimer clock;
  clock.start();
  const Fetch f = fetch(s);
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
  EXPECT_TRUE(f.firstError().startsWith("error: 28 - ")) << f.firstError().toStdString();
}

// FtpUseProxy takes the profile's proxy; without it the environment's
// proxy settings apply and the profile's proxy is not used. A proxy that
// cannot be reached shows which one was tried.
TEST_F(FtpDownloadTest, ProxyComesFromTheProfileOrTheEnvironment) {
  // The profile's proxy always points at port 1 on localhost, where nothing answers. Reaching the
  // server therefore proves the profile proxy was not used.
  struct Case {
    const char *name;
    bool useProxy;
    QByteArray environmentProxy;
    bool reachesServer;
  };
  const Case cases[] = {
      {"profile proxy used", true, {}, false},
      {"profile proxy ignored when not asked for", false, {}, true},
      {"environment proxy applies", false, "http://127.0.0.1:1", false},
  };
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("access.log"), "x");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(local() + "access.log");
    // ftp_proxy is set only for the row that needs it and is removed right after the fetch. This
    // keeps it from leaking into later rows or later tests in the same process.
    if (!c.environmentProxy.isEmpty())
      qputenv("ftp_proxy", c.environmentProxy);
    ProfileSettings s = settingsFor(server, local());
    s.FtpUseProxy = c.useProxy ? kTrue16 : kFalse16;
    s.FtpProxy = QStringLiteral("http://127.0.0.1:1");
    const Fetch f = fetch(s);
    qunsetenv("ftp_proxy");
    EXPECT_EQ(f.outcome, c.reachesServer ? DownloadOutcome::Finished : DownloadOutcome::Failed);
    EXPECT_EQ(QFileInfo::exists(local() + "access.log"), c.reachesServer);
    if (!c.reachesServer) {
      EXPECT_TRUE(f.firstError().startsWith("error: 7 - ")) << f.firstError().toStdString();
      // "port 1" in the error shows that the unreachable proxy, not the server, was the one tried.
      EXPECT_TRUE(f.firstError().contains("port 1")) << f.firstError().toStdString();
    }
  }
}

TEST_F(FtpDownloadTest, PortThatIsNoNumberShowsAnError) {
  // The values are a word, a number above 65535, zero and digits followed by letters. No server is
  // started, and each value must be refused with the exact same message quoting it.
  for (const char *port : {"twenty-one", "70000", "0", "21x"}) {
    SCOPED_TRACE(port);
    ProfileSettings s;
    s.FtpServer = QStringLiteral("127.0.0.1");
    s.FtpPort = QString::fromLatin1(port);
    s.ProfileDir = local();
    const Fetch f = fetch(s);
    EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
    EXPECT_EQ(f.firstError(),
              QStringLiteral("error: FtpPort \"%1\" is not a port number (1 to 65535)")
                  .arg(QString::fromLatin1(port)));
  }
}

// A profile with no FtpServer does not start a download at all, which is reported as NotStarted
// rather than Failed.
TEST_F(FtpDownloadTest, ProfileWithoutServerDoesNotStart) {
  ProfileSettings s;
  s.ProfileDir = local();
  EXPECT_EQ(fetch(s).outcome, DownloadOutcome::NotStarted);
}

// The original table held 1000 names; a longer listing is fetched whole.
TEST_F(FtpDownloadTest, FetchesMoreThanAThousandFiles) {
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  // Names are zero-padded to four digits, 0000.log to 1002.log, and each file holds its own index
  // as text. This lets the last one be checked by content.
  for (int i = 0; i < 1003; ++i)
    server.put(QStringLiteral("%1.log").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i));
  const Fetch f = fetch(settingsFor(server, local()));
  EXPECT_EQ(f.outcome, DownloadOutcome::Finished);
  EXPECT_EQ(localNames().size(), 1003);
  EXPECT_EQ(readAll(local() + "1002.log"), "1002");
}

} // namespace
