// Run > "Keep history of rotated logs" switches the current profile's
// history and shows whether it is kept each time the menu opens.

#include "shell/HistoryMenuEntry.h"

#include "TestServices.h"
#include "runs/HistoryLedger.h"
#include "runs/RunLock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(HistoryMenuEntry, SwitchesTheCurrentProfilesHistory) {
  QTemporaryDir dir;
  QString current = dir.filePath(QStringLiteral("Site.Kestrum"));
  QMenu menu;
  QAction *action = menu.addAction(QStringLiteral("Keep history of rotated logs"));
  testing::RecordingMessages messages;
  HistoryMenuEntry entry(
      action, [&] { return current; }, [&] { return dir.path() + QLatin1Char('/'); }, messages);
  EXPECT_TRUE(action->isCheckable());
  EXPECT_FALSE(action->isChecked());

  action->trigger();
  EXPECT_TRUE(action->isChecked());
  HistoryLedger ledger;
  ASSERT_TRUE(ReadHistoryLedger(HistoryFolderOf(current), ledger).ok());
  EXPECT_TRUE(ledger.keep);

  // Another profile becomes current: the mark follows it when the menu opens.
  const QString site = current;
  current = dir.filePath(QStringLiteral("Other.Kestrum"));
  emit menu.aboutToShow();
  EXPECT_FALSE(action->isChecked());
  current = site;
  emit menu.aboutToShow();
  EXPECT_TRUE(action->isChecked());

  // A run of the same profile (another process, say) may be writing the
  // ledger: the switch waits for it to end.
  {
    RunLock run(dir.path() + QLatin1Char('/'));
    ASSERT_EQ(run.TryTake({ClaimOn(RunResource::Profile, site)}, QStringLiteral("Other.Kestrum")),
              RunLock::Try::Taken);
    action->trigger();
    EXPECT_TRUE(action->isChecked());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Other.Kestrum is using")))
        << qPrintable(messages.shown[0].text);
  }

  action->trigger();
  EXPECT_FALSE(action->isChecked());
  ASSERT_TRUE(ReadHistoryLedger(HistoryFolderOf(current), ledger).ok());
  EXPECT_FALSE(ledger.keep);
}

TEST(HistoryMenuEntry, UnsavedProfileOrDamagedLedgerIsSaidAndNotChecked) {
  QTemporaryDir dir;
  QString current;
  QMenu menu;
  QAction *action = menu.addAction(QStringLiteral("Keep history of rotated logs"));
  testing::RecordingMessages messages;
  HistoryMenuEntry entry(
      action, [&] { return current; }, [&] { return dir.path() + QLatin1Char('/'); }, messages);
  action->trigger();
  EXPECT_FALSE(action->isChecked());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("save the profile first")));

  current = dir.filePath(QStringLiteral("Site.Kestrum"));
  const QString folder = HistoryFolderOf(current);
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile ledger(folder + QLatin1String(kHistoryLedgerFile));
  ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
  ledger.write("kestrum-history 1\nkeep on\nlog broken\n");
  ledger.close();
  action->trigger();
  EXPECT_FALSE(action->isChecked());
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("damaged")));
  ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
  EXPECT_EQ(ledger.readAll(), "kestrum-history 1\nkeep on\nlog broken\n"); // not written over
}

} // namespace
} // namespace kestrum
