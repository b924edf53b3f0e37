// What a download does against servers that misbehave, and the words of its
// errors: a real FTP server (pyftpdlib) on 127.0.0.1 playing each fault.

#include "FetchRecorder.h"
#include "FtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <set>

using namespace kestrum;
using namespace kestrum::test;

namespace {

class TransferSafetyTest : public ::testing::Test {
protected:
  QTemporaryDir work;
  QString programDir() const { return work.path() + QStringLiteral("/program/"); }
  QString local() const { return work.path() + QStringLiteral("/local/"); }

  void SetUp() override {
    QDir(work.path()).mkpath(QStringLiteral("program"));
    QDir(work.path()).mkpath(QStringLiteral("local"));
  }

  ProfileSettings settingsFor(int port) const {
    ProfileSettings s;
    s.FtpEnabled = kTrue16;
    s.FtpServer = QStringLiteral("127.0.0.1");
    s.FtpPort = QString::number(port);
    s.FtpRemoteDir = QStringLiteral("/logs/");
    s.FtpRemoteFiles = QStringLiteral("*.log");
    s.FtpTimeout = 2;
    s.ProfileDir = local();
    return s;
  }

  QStringList localNames() const {
    return QDir(local()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
};

// Each fault hits b.log, between a.log and c.log. With overwrite and delete
// after download on (the riskiest settings): b's old local copy stays
// unless a complete new one arrived, b stays on the server unless it was
// fetched complete, and a and c are fetched (and deleted) all the same.
TEST_F(TransferSafetyTest, HostileServersNeverCostALine) {
  enum class B { KeptOld, Fetched, FetchedGrown };
  struct Case {
    const char *name;
    QStringList serverOptions;
    QString password;
    DownloadOutcome outcome;
    B b;
    bool othersFetched;
  };
  const QByteArray grownLine = "a line logged during the transfer\n";
  const Case cases[] = {
      {"550 on one file", {"--refuse", "b.log"}, {}, DownloadOutcome::Failed, B::KeptOld, true},
      {"stall", {"--stall", "b.log"}, {}, DownloadOutcome::Failed, B::KeptOld, true},
      {"cut data reported complete",
       {"--cut", "b.log"},
       {},
       DownloadOutcome::Failed,
       B::KeptOld,
       true},
      {"growing during the transfer",
       {"--grow", "b.log"},
       {},
       DownloadOutcome::Finished,
       B::FetchedGrown,
       true},
      {"CR LF in the password",
       {},
       "x\r\nDELE /logs/a.log",
       DownloadOutcome::Failed,
       B::KeptOld,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FtpTestServer server(c.serverOptions);
    ASSERT_TRUE(server.started());
    const QByteArray a = sampleBytes(300000, 1), b = sampleBytes(2 << 20, 2),
                     cc = sampleBytes(1000, 3);
    server.put("a.log", a);
    server.put("b.log", b);
    server.put("c.log", cc);
    for (const char *name : {"a.log", "b.log", "c.log"})
      writeAll(local() + name, QByteArray("old local copy of ") + name + '\n');

    ProfileSettings s = settingsFor(server.port());
    s.FtpOverwriteLocal = kTrue16;
    s.FtpDeleteAfterDownload = kTrue16;
    s.FtpPassword = c.password;
    QElapsedTimer clock;
    clock.start();
    const Fetch f = fetchLogs(s, programDir());

    EXPECT_EQ(f.outcome, c.outcome) << f.all().toStdString();
    EXPECT_LT(clock.elapsed(), 20000);
    switch (c.b) {
    case B::KeptOld:
      EXPECT_EQ(readAll(local() + "b.log"), "old local copy of b.log\n");
      EXPECT_EQ(readAll(server.logs() + "b.log"), b) << "deleted though not fetched";
      break;
    case B::Fetched:
    case B::FetchedGrown:
      EXPECT_EQ(readAll(local() + "b.log"), c.b == B::Fetched ? b : b + grownLine);
      EXPECT_FALSE(QFileInfo::exists(server.logs() + "b.log"));
      break;
    }
    EXPECT_EQ(readAll(local() + "a.log"),
              c.othersFetched ? a : QByteArray("old local copy of a.log\n"));
    EXPECT_EQ(readAll(local() + "c.log"),
              c.othersFetched ? cc : QByteArray("old local copy of c.log\n"));
    EXPECT_NE(QFileInfo::exists(server.logs() + "a.log"), c.othersFetched);
    EXPECT_EQ(localNames(), QStringList({"a.log", "b.log", "c.log"})) << "a part file stays";
    if (c.outcome == DownloadOutcome::Failed) {
      EXPECT_TRUE(f.firstError().startsWith("error: ")) << f.all().toStdString();
    }
  }
}

TEST_F(TransferSafetyTest, ControlCharactersInAnyFieldAreRefusedBeforeConnecting) {
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  server.put("a.log", "a");
  struct Case {
    const char *field;
    QString ProfileSettings::*member;
  };
  const Case cases[] = {{"FtpUser", &ProfileSettings::FtpUser},
                        {"FtpPassword", &ProfileSettings::FtpPassword},
                        {"FtpRemoteDir", &ProfileSettings::FtpRemoteDir},
                        {"FtpRemoteFiles", &ProfileSettings::FtpRemoteFiles}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    ProfileSettings s = settingsFor(server.port());
    s.FtpDeleteAfterDownload = kTrue16;
    s.*c.member += QStringLiteral("\r\nDELE /logs/a.log");
    const Fetch f = fetchLogs(s, programDir());
    EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(f.firstError().startsWith(
        QStringLiteral("error: %1 holds a control character").arg(QLatin1String(c.field))))
        << f.all().toStdString();
    EXPECT_FALSE(f.all().contains("DELE")) << "the field's text is not repeated";
    EXPECT_FALSE(f.said("connected"));
    EXPECT_TRUE(QFileInfo::exists(server.logs() + "a.log"));
  }
}

// A name with ".." inside is an ordinary name; only ".." itself (or a name
// with a '/') would leave the folder.
TEST_F(TransferSafetyTest, DoubleDotInsideANameIsFetched) {
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  server.put("access..log", "dots");
  const Fetch f = fetchLogs(settingsFor(server.port()), programDir());
  EXPECT_EQ(f.outcome, DownloadOutcome::Finished) << f.all().toStdString();
  EXPECT_EQ(readAll(local() + "access..log"), "dots") << f.all().toStdString();
}

// The bytes of each name in a folder, as the file system holds them.
std::set<QByteArray> namesOnDisk(const QString &folder) {
  std::set<QByteArray> names;
  if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
    while (const dirent *entry = ::readdir(listing))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
        names.insert(QByteArray(entry->d_name));
    ::closedir(listing);
  }
  return names;
}

// A name that is not UTF-8 is asked for and written by its own bytes (not
// with U+FFFD in it, which the server would not know and which would make
// two such names one local file).
TEST_F(TransferSafetyTest, NamesThatAreNotUtf8AreFetchedAndWrittenByTheirBytes) {
  FtpTestServer server;
  ASSERT_TRUE(server.started());
  const std::pair<QByteArray, const char *> files[] = {{"acc\xe9s.log", "latin-1 e acute"},
                                                       {"acc\xe8s.log", "latin-1 e grave"}};
  for (const auto &[name, text] : files) {
    FILE *raw = std::fopen((QFile::encodeName(server.logs()) + name).constData(), "wb");
    ASSERT_TRUE(raw);
    std::fputs(text, raw);
    std::fclose(raw);
  }
  const Fetch f = fetchLogs(settingsFor(server.port()), programDir());
  EXPECT_EQ(f.outcome, DownloadOutcome::Finished) << f.all().toStdString();
  EXPECT_EQ(namesOnDisk(local()), (std::set<QByteArray>{files[0].first, files[1].first}))
      << f.all().toStdString();
  for (const auto &[name, text] : files) {
    FILE *raw = std::fopen((QFile::encodeName(local()) + name).constData(), "rb");
    ASSERT_TRUE(raw) << name.toHex().toStdString();
    char read[64] = {};
    std::fread(read, 1, sizeof read - 1, raw);
    std::fclose(raw);
    EXPECT_STREQ(read, text);
  }
}

int closedPort() {
  QTcpServer listener;
  listener.listen(QHostAddress::LocalHost);
  return listener.serverPort(); // closed again when the listener goes
}

// The errors a user meets first, in words, in the "error: N - text" form.
TEST_F(TransferSafetyTest, ErrorTextsSayWhatHappened) {
  struct Case {
    const char *name;
    QStringList serverOptions; // empty name: no server at all
    bool noServer;
    QString user, password, pattern;
    int timeout;
    QString expected; // %1: the port
    bool isError;
  };
  const Case cases[] = {
      {"refused port",
       {},
       true,
       {},
       {},
       "*.log",
       5,
       "error: 7 - cannot connect to 127.0.0.1 port %1: nothing is listening there",
       true},
      {"wrong password",
       {"--user", "webmaster", "--password", "right"},
       false,
       "webmaster",
       "wrong",
       "*.log",
       5,
       "error: 530 - the server refused the password for user \"webmaster\"",
       true},
      {"no match",
       {},
       false,
       {},
       {},
       "access.log*",
       5,
       "no file on the server matches access.log*",
       false},
      {"time-out",
       {"--mute"},
       false,
       {},
       {},
       "*.log",
       1,
       "error: 28 - 127.0.0.1 port %1 did not answer within 1 second (the profile's time-out)",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FtpTestServer> server;
    int port = closedPort();
    if (!c.noServer) {
      server = std::make_unique<FtpTestServer>(c.serverOptions);
      ASSERT_TRUE(server->started());
      server->put("a.log", "a");
      port = server->port();
    }
    ProfileSettings s = settingsFor(port);
    s.FtpUser = c.user;
    s.FtpPassword = c.password;
    s.FtpRemoteFiles = c.pattern;
    s.FtpTimeout = c.timeout;
    QElapsedTimer clock;
    clock.start();
    const Fetch f = fetchLogs(s, programDir());
    const QString expected = c.expected.contains("%1") ? c.expected.arg(port) : c.expected;
    if (c.isError) {
      EXPECT_EQ(f.outcome, DownloadOutcome::Failed);
      EXPECT_TRUE(f.firstError().startsWith(expected)) << f.all().toStdString();
    } else {
      EXPECT_EQ(f.outcome, DownloadOutcome::Finished);
      EXPECT_TRUE(f.said(expected)) << f.all().toStdString();
    }
    // The time-out bounds every wait: the whole exchange ends soon after it.
    EXPECT_LT(clock.elapsed(), (c.timeout + 3) * 1000);
  }
}

} // namespace
