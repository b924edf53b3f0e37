// The download and results windows, offscreen, against a real FTP server.

#include "FtpTestServer.h"
#include "SecureTestServers.h"
#include "TestServices.h"
#include "shell/frmDownload.h"
#include "shell/frmShowRes.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

// Builds settings that point at the local test server with the same user and password it was
// started with; ProfileDir gets a trailing slash, which is why the results folder is expected as
// local.path() + '/'.
ProfileSettings settingsFor(const FtpTestServer &server, const QString &localDir) {
  ProfileSettings s;
  s.FtpServer = QStringLiteral("127.0.0.1");
  s.FtpPort = QString::number(server.port());
  s.FtpUser = QStringLiteral("webmaster");
  s.FtpPassword = QStringLiteral("right");
  s.FtpRemoteDir = QStringLiteral("/logs/");
  s.FtpRemoteFiles = QStringLiteral("*.log");
  s.FtpTimeout = 10;
  s.ProfileDir = localDir + QLatin1Char('/');
  return s;
}

// Polls for up to 20 seconds until the window hides; on timeout it returns false, and callers turn
// that into a failed ASSERT that prints the window's current action text.
bool waitUntilClosed(frmDownload &window) {
  return QTest::qWaitFor([&] { return !window.isVisible(); }, 20000);
}

// The window runs the exchange, counts finished files on its progress bar,
// hands the listed names to the results window and closes itself.
TEST(DownloadWindowTest, FetchesShowsResultsAndClosesItself) {
  FtpTestServer server({"--user", "webmaster", "--password", "right"});
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("a.log"), "first");
  server.put(QStringLiteral("b.log"), "second");
  server.put(QStringLiteral("c.log"), "third");
  QTemporaryDir local;
  writeAll(local.path() + "/b.log", "kept"); // kept, still listed in the results
  ProfileSettings s = settingsFor(server, local.path());
  s.FtpShowDownloaded = kTrue16;

  QStringList shownFiles;
  QString shownFolder;
  int progressWhenShown = -1;
  // Declared before the window so the callback can reach its progress bar; it is filled in just
  // after construction, before show() starts the exchange that calls the callback.
  frmDownload *window = nullptr;
  frmDownload w(s, local.path(), nullptr, 0, [&](const QStringList &files, const QString &dir) {
    shownFiles = files;
    shownFolder = dir;
    // Records the bar's value at the moment the results are handed over, so the later check of 3
    // proves every file was counted before the results window was asked for.
    progressWhenShown = window->MainProgress->value();
  });
  window = &w;
  EXPECT_EQ(w.windowTitle(), "Downloading...");
  w.show();
  // If the window never closes, the message shows what it was doing when the wait ran out.
  ASSERT_TRUE(waitUntilClosed(w)) << w.CurrentAction->text().toStdString();

  EXPECT_EQ(w.Download().Outcome(), DownloadOutcome::Finished);
  EXPECT_EQ(shownFiles, QStringList({"a.log", "b.log", "c.log"}));
  EXPECT_EQ(shownFolder, local.path() + '/');
  EXPECT_EQ(progressWhenShown, 3);
  EXPECT_EQ(w.MainProgress->maximum(), 3);
  // Below the bar, the last file fetched: its name, size and time.
  EXPECT_TRUE(w.TransferText->text().startsWith("c.log: 5 bytes in "))
      << w.TransferText->text().toStdString();
  EXPECT_EQ(readAll(local.path() + "/a.log"), "first");
  // FtpOverwriteLocal is not set here, so the existing local b.log keeps its own contents even
  // though the server has another.
  EXPECT_EQ(readAll(local.path() + "/b.log"), "kept");
  EXPECT_EQ(readAll(local.path() + "/c.log"), "third");
}

// Overwriting an up-to-date copy: below the bar the window says it was
// left alone.
TEST(DownloadWindowTest, SaysAnUnchangedFileWasNotFetched) {
  FtpTestServer server({"--user", "webmaster", "--password", "right"});
  ASSERT_TRUE(server.started());
  server.put(QStringLiteral("c.log"), "third");
  QTemporaryDir local;
  writeAll(local.path() + "/c.log", "third");
  // Both copies get the same contents and the same fixed modification time, so the local copy
  // counts as up to date when overwriting is switched on.
  const QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  for (const QString &path : {server.logs() + "c.log", local.path() + "/c.log"}) {
    QFile file(path);
    // QFile::setFileTime works only on an open file, hence the ReadWrite open before setting the
    // time.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  ProfileSettings s = settingsFor(server, local.path());
  s.FtpOverwriteLocal = kTrue16;
  frmDownload w(s, local.path(), nullptr, 0);
  w.show();
  ASSERT_TRUE(waitUntilClosed(w)) << w.CurrentAction->text().toStdString();
  EXPECT_EQ(w.Download().Outcome(), DownloadOutcome::Finished);
  EXPECT_EQ(w.TransferText->text(), "c.log: unchanged, not fetched");
}

// After an error the window stays open with the text until Cancel.
TEST(DownloadWindowTest, ErrorWaitsForCancel) {
  FtpTestServer server({"--user", "webmaster", "--password", "right"});
  ASSERT_TRUE(server.started());
  QTemporaryDir local;
  ProfileSettings s = settingsFor(server, local.path());
  // A password the server does not accept; the login is refused with a 530 reply, which the window
  // shows as "error: 530 - ...".
  s.FtpPassword = QStringLiteral("wrong");
  frmDownload w(s, local.path(), nullptr, 0);
  w.show();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return w.CurrentAction->text().startsWith(QLatin1String("error: 530 - ")); }, 20000))
      << w.CurrentAction->text().toStdString();
  // The short pause shows the window stays open after the error instead of closing on its own.
  QTest::qWait(300);
  EXPECT_TRUE(w.isVisible());
  QTest::mouseClick(w.CancelBut, Qt::LeftButton);
  ASSERT_TRUE(waitUntilClosed(w));
  EXPECT_EQ(w.Download().Outcome(), DownloadOutcome::Failed);
}

// An unknown SFTP host key: the window grows until the whole text, with the
// fingerprint and how to accept it, can be read; it accepts nothing itself.
TEST(DownloadWindowTest, UnknownHostKeyErrorIsShownWhole) {
  // SftpTestServer::missing() returns a reason when the SFTP test server cannot run here, and the
  // test is skipped with that reason.
  if (const QString why = SftpTestServer::missing(); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  SftpTestServer server;
  ASSERT_TRUE(server.started());
  QTemporaryDir local;
  ProfileSettings s;
  s.FtpServer = QStringLiteral("sftp://127.0.0.1");
  s.FtpPort = QString::number(server.port());
  s.FtpRemoteDir = server.logs();
  s.FtpTimeout = 10;
  s.ProfileDir = local.path() + QLatin1Char('/');
  frmDownload w(s, local.path(), nullptr, 0);
  w.show();
  QLabel *text = w.CurrentAction;
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->text().startsWith("error: "); }, 20000))
      << text->text().toStdString();
  EXPECT_TRUE(text->text().contains(server.hostKeyFingerprint())) << text->text().toStdString();
  EXPECT_TRUE(text->text().endsWith("kestrum-cli fetch --accept-host-key PROFILE"));
  QTest::qWait(100);
  // The label must be at least as tall as its wrapped text needs, and that height must be at least
  // four lines, so the whole long message is visible.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  EXPECT_GE(text->heightForWidth(text->width()), 4 * text->fontMetrics().lineSpacing());
  // No known-hosts file appears, so the window did not accept the host key on its own.
  EXPECT_FALSE(QFileInfo::exists(server.knownHosts()));
  QTest::mouseClick(w.CancelBut, Qt::LeftButton);
  ASSERT_TRUE(waitUntilClosed(w));
}

// RecordingDesktop notes folders it is asked to open instead of opening them, so the Open button's
// effect can be checked.
TEST(DownloadWindowTest, ResultsWindowListsFilesAndOpensTheirFolder) {
  kestrum::testing::RecordingDesktop desktop;
  frmShowRes w({"a.log", "b.log"}, "/srv/logs/", desktop);
  w.show();
  EXPECT_EQ(w.windowTitle(), "Results of download");
  ASSERT_EQ(w.FList->count(), 2);
  EXPECT_EQ(w.FList->item(1)->text(), "b.log");
  QTest::mouseClick(w.ButOpen, Qt::LeftButton);
  EXPECT_EQ(desktop.opened, QStringList{"/srv/logs/"});
  QTest::mouseClick(w.OKBut, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

} // namespace
