// Overwriting brings local copies up to date with as few bytes as the
// change needs, against real FTP (pyftpdlib) and SFTP (sshd) servers that
// count the bytes they send: the end state is always the server's file.

#include "FetchRecorder.h"
#include "FtpTestServer.h"
#include "SecureTestServers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

constexpr qint64 kOverlap = 64 * 1024;
constexpr qint64 T0 = 1'700'000'000; // the remote log's time at the first fetch

void setModified(const QString &path, qint64 seconds) {
  const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

qint64 modified(const QString &path) {
  return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

enum class Protocol { Ftp, Sftp };

// A server of the protocol that logs the bytes of file data it sends.
class CountingSite {
public:
  CountingSite(Protocol protocol, const QString &sentLog, const QStringList &ftpOptions = {})
      : sentLog_(sentLog), sftp_(protocol == Protocol::Sftp) {
    if (sftp_)
      sftpServer_ = std::make_unique<SftpTestServer>(false, sentLog);
    else
      ftpServer_ = std::make_unique<FtpTestServer>(QStringList{"--sent-log", sentLog} + ftpOptions);
    if (sftp_ && sftpServer_->started())
      sftpServer_->trust();
  }
  bool started() const { return sftp_ ? sftpServer_->started() : ftpServer_->started(); }
  QString logs() const { return sftp_ ? sftpServer_->logs() : ftpServer_->logs(); }
  ProfileSettings settings(const QString &local) const {
    ProfileSettings s;
    s.FtpEnabled = kTrue16;
    if (sftp_) {
      s.FtpServer = QStringLiteral("sftp://127.0.0.1");
      s.FtpPort = QString::number(sftpServer_->port());
      s.FtpRemoteDir = sftpServer_->logs();
    } else {
      s.FtpServer = QStringLiteral("127.0.0.1");
      s.FtpPort = QString::number(ftpServer_->port());
      s.FtpRemoteDir = QStringLiteral("/logs/");
    }
    s.FtpRemoteFiles = QStringLiteral("*.log");
    s.FtpOverwriteLocal = kTrue16;
    s.FtpTimeout = 10;
    s.ProfileDir = local;
    return s;
  }
  // The bytes of file data sent for each transfer (a GET or a broken one)
  // since the last call, in order.
  QList<qint64> takeSent() {
    QList<qint64> sent;
    const QByteArray log = readAll(sentLog_);
    QFile::remove(sentLog_);
    static const QRegularExpression ftpLine(QStringLiteral("^\\S+ \\d+ (\\d+)$"));
    static const QRegularExpression sftpLine(QStringLiteral("close \".*\" bytes read (\\d+)"));
    for (const QByteArray &line : log.split('\n')) {
      const auto match = (sftp_ ? sftpLine : ftpLine).match(QString::fromUtf8(line));
      // sftp-server also logs the files libcurl opens only to ask their
      // size: no data is sent for those.
      if (match.hasMatch() && !(sftp_ && match.captured(1) == QLatin1String("0")))
        sent << match.captured(1).toLongLong();
    }
    return sent;
  }

private:
  QString sentLog_;
  bool sftp_;
  std::unique_ptr<FtpTestServer> ftpServer_;
  std::unique_ptr<SftpTestServer> sftpServer_;
};

class FetchChangedTest : public ::testing::TestWithParam<Protocol> {
protected:
  QTemporaryDir work;
  QString programDir() const { return work.path() + QStringLiteral("/program/"); }
  QString local() const { return work.path() + QStringLiteral("/local/"); }
  QString sentLog() const { return work.path() + QStringLiteral("/sent.log"); }

  void SetUp() override {
    if (GetParam() == Protocol::Sftp)
      if (const QString why = SftpTestServer::missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QDir(work.path()).mkpath(QStringLiteral("program"));
    QDir(work.path()).mkpath(QStringLiteral("local"));
  }

  Fetch fetch(const ProfileSettings &s) { return fetchLogs(s, programDir()); }
};

// Each change of the remote log after a first fetch, fetched again: the
// local copy ends as the server's file, with the server's time, and the
// server sent what the change needs: nothing, the last 64 KiB and the new
// bytes, or the whole file (after a resume that found other bytes).
TEST_P(FetchChangedTest, SendsOnlyWhatTheChangeNeeds) {
  const qint64 size = 300 * 1024;
  const QByteArray first = sampleBytes(size, 1);
  struct Case {
    const char *name;
    QByteArray now; // the remote log at the second fetch
    qint64 time;    // its time
    bool deleteAfter;
    QList<qint64> sent; // per transfer; -1: a resume broken off, any count
    QString line;
  };
  const QByteArray grown = sampleBytes(size + 5000, 1);
  const Case cases[] = {
      {"unchanged", first, T0, false, {}, "access.log: unchanged, not fetched"},
      {"unchanged, deleted after", first, T0, true, {}, "access.log: unchanged, not fetched"},
      {"grown", grown, T0 + 60, false, {kOverlap + 5000}, "access.log: resumed at 307200 bytes"},
      {"grown, deleted after", grown, T0 + 60, true, {kOverlap + 5000}, "access.log: resumed at"},
      {"rotated and grown past the old size",
       sampleBytes(size + 5000, 2),
       T0 + 60,
       false,
       {-1, size + 5000},
       "access.log: 304.9 KiB in"},
      {"shrunk", sampleBytes(1000, 3), T0 + 60, false, {1000}, "access.log: 1000 bytes in"},
      {"replaced, same size",
       sampleBytes(size, 4),
       T0 + 60,
       false,
       {size},
       "access.log: 300.0 KiB in"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(local() + "access.log");
    QFile::remove(sentLog());
    CountingSite site(GetParam(), sentLog());
    ASSERT_TRUE(site.started());
    const QString remote = site.logs() + "access.log";
    writeAll(remote, first);
    setModified(remote, T0);
    ProfileSettings s = site.settings(local());

    const Fetch initial = fetch(s);
    ASSERT_EQ(initial.outcome, DownloadOutcome::Finished) << initial.all().toStdString();
    ASSERT_EQ(readAll(local() + "access.log"), first);
    EXPECT_EQ(modified(local() + "access.log"), T0);
    EXPECT_EQ(site.takeSent(), QList<qint64>{size});

    writeAll(remote, c.now);
    setModified(remote, c.time);
    s.FtpDeleteAfterDownload = c.deleteAfter ? kTrue16 : kFalse16;
    const Fetch again = fetch(s);

    EXPECT_EQ(again.outcome, DownloadOutcome::Finished) << again.all().toStdString();
    EXPECT_EQ(readAll(local() + "access.log"), c.now);
    EXPECT_EQ(modified(local() + "access.log"), c.time);
    EXPECT_EQ(QFileInfo::exists(remote), !c.deleteAfter);
    const QList<qint64> sent = site.takeSent();
    ASSERT_EQ(sent.size(), c.sent.size()) << again.all().toStdString();
    for (qsizetype i = 0; i < sent.size(); ++i)
      if (c.sent[i] >= 0) {
        EXPECT_EQ(sent[i], c.sent[i]) << "transfer " << i;
      }
    EXPECT_TRUE(again.all().contains(c.line)) << again.all().toStdString();
    EXPECT_TRUE(QDir(local()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, FetchChangedTest,
                         ::testing::Values(Protocol::Ftp, Protocol::Sftp), [](const auto &info) {
                           return info.param == Protocol::Ftp ? "Ftp" : "Sftp";
                         });

// A server that lacks a command the comparison or the resume needs: the
// grown log is fetched whole, and still ends as the server's.
TEST(FetchChangedFallback, ServerWithoutSizeTimeOrRestFetchesTheWholeFile) {
  for (const char *lacking : {"MDTM", "REST", "SIZE"}) {
    SCOPED_TRACE(lacking);
    QTemporaryDir work;
    const QString local = work.path() + "/local/", sentLog = work.path() + "/sent.log";
    QDir(work.path()).mkpath("local");
    QDir(work.path()).mkpath("program");
    CountingSite site(Protocol::Ftp, sentLog, {"--without", lacking});
    ASSERT_TRUE(site.started());
    const QString remote = site.logs() + "access.log";
    writeAll(remote, sampleBytes(100000, 5));
    setModified(remote, T0);
    const ProfileSettings s = site.settings(local);
    ASSERT_EQ(fetchLogs(s, work.path() + "/program/").outcome, DownloadOutcome::Finished);
    site.takeSent();

    const QByteArray grown = sampleBytes(150000, 5);
    writeAll(remote, grown);
    setModified(remote, T0 + 60);
    const Fetch again = fetchLogs(s, work.path() + "/program/");
    EXPECT_EQ(again.outcome, DownloadOutcome::Finished) << again.all().toStdString();
    EXPECT_EQ(readAll(local + "access.log"), grown);
    EXPECT_EQ(site.takeSent(), QList<qint64>{150000});
    EXPECT_TRUE(again.all().contains("access.log: 146.5 KiB in")) << again.all().toStdString();
  }
}

// Over FTPS (vsftpd, every connection protected) a grown log is resumed
// and an unchanged one left alone as well.
TEST(FetchChangedFtps, AGrownLogIsResumedAndAnUnchangedOneLeftAlone) {
  if (const QString why = FtpsTestServer::missing(); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  QTemporaryDir work;
  const QString local = work.path() + "/local/", program = work.path() + "/program/";
  QDir(work.path()).mkpath("local");
  QDir(work.path()).mkpath("program");
  FtpsTestServer server;
  ASSERT_TRUE(server.started());
  const QString remote = server.logs() + "access.log";
  writeAll(remote, sampleBytes(100000, 7));
  setModified(remote, T0);
  ProfileSettings s;
  s.FtpEnabled = kTrue16;
  s.FtpServer = QStringLiteral("ftps://127.0.0.1");
  s.FtpPort = QString::number(server.port());
  s.FtpUser = QString::fromLatin1(FtpsTestServer::kUser);
  s.FtpPassword = QString::fromLatin1(FtpsTestServer::kPassword);
  s.FtpRemoteDir = QStringLiteral("/logs/");
  s.FtpRemoteFiles = QStringLiteral("*.log");
  s.FtpOverwriteLocal = kTrue16;
  s.FtpTimeout = 10;
  s.ProfileDir = local;
  FetchTrust trust;
  trust.acceptCertificate = true;
  ASSERT_EQ(fetchLogs(s, program, trust).outcome, DownloadOutcome::Finished);

  const QByteArray grown = sampleBytes(180000, 7);
  writeAll(remote, grown);
  setModified(remote, T0 + 60);
  const Fetch again = fetchLogs(s, program, trust);
  EXPECT_EQ(again.outcome, DownloadOutcome::Finished) << again.all().toStdString();
  EXPECT_EQ(readAll(local + "access.log"), grown);
  EXPECT_TRUE(again.all().contains("access.log: resumed at 100000 bytes, 78.1 KiB new in"))
      << again.all().toStdString();

  const Fetch unchanged = fetchLogs(s, program, trust);
  EXPECT_EQ(unchanged.outcome, DownloadOutcome::Finished);
  EXPECT_TRUE(unchanged.said("access.log: unchanged, not fetched"))
      << unchanged.all().toStdString();
  EXPECT_EQ(readAll(local + "access.log"), grown);
}

} // namespace
