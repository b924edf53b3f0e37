// Run > "Schedule...": the current profile's schedule set, shown and removed
// through the dialog, with the units in a folder of the test.

#include "shell/ScheduleDialog.h"

#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace kestrum;
using namespace kestrum::testing;

namespace {

// Each test gets its own temporary config folder, which receives the systemd user units. The
// runtime folder is empty and the session bus address is removed, so no user service manager can
// be reached.
class ScheduleDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // No user service manager answers: nothing is started on this machine.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Creates an empty profile file. With an empty profile path the dialog keeps its schedule
    // controls disabled, as the last test shows.
    QFile profileFile(profile);
    ASSERT_TRUE(profileFile.open(QIODevice::WriteOnly));
  }
  QStringList units() const {
    // Only files are listed, so the test sees exactly the unit files written under the user unit
    // folder.
    return QDir(dir.filePath(QStringLiteral("config/systemd/user"))).entryList(QDir::Files);
  }

  QTemporaryDir dir, runtime;
  // The blank in the file name shows in the unit names as "My_Site".
  const QString profile = dir.filePath(QStringLiteral("My Site.Kestrum"));
  RecordingMessages messages;
};

TEST_F(ScheduleDialogTest, SetsShowsAndRemovesTheProfilesSchedule) {
  {
    ScheduleDialog first(profile, dir.path() + QLatin1Char('/'), QStringLiteral("/bin/true"),
                         messages);
    EXPECT_EQ(first.Current()->text(), QStringLiteral("Not scheduled."));
    EXPECT_FALSE(first.RemoveBut()->isEnabled());
    // With the daily option left in place, 03:15 becomes the calendar value "*-*-* 03:15:00".
    first.Time()->setTime(QTime(3, 15));
    first.ScheduleBut_Click();
    EXPECT_EQ(units(), (QStringList{QStringLiteral("kestrum-run-My_Site.service"),
                                    QStringLiteral("kestrum-run-My_Site.timer")}));
    // Exactly one message is shown, and it names the systemctl command that enables the timer.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(
        QLatin1String("systemctl --user enable --now kestrum-run-My_Site.timer")));
    EXPECT_TRUE(first.Current()->text().startsWith(
        QStringLiteral("Scheduled (kestrum-run-My_Site): *-*-* 03:15:00\nNext run: ")))
        << qPrintable(first.Current()->text());
    EXPECT_TRUE(first.Current()->text().endsWith(QStringLiteral("Last run: never")));
    EXPECT_TRUE(first.RemoveBut()->isEnabled());
  }
  // Opened again, it shows the schedule it has; changed to hourly, the same
  // units change.
  ScheduleDialog again(profile, dir.path() + QLatin1Char('/'), QStringLiteral("/bin/true"),
                       messages);
  EXPECT_TRUE(again.Daily()->isChecked());
  EXPECT_EQ(again.Time()->time(), QTime(3, 15));
  // Switching to hourly rewrites the same two units: the count stays 2 and the description becomes
  // "hourly".
  again.Hourly()->setChecked(true);
  again.ScheduleBut_Click();
  EXPECT_EQ(units().size(), 2);
  EXPECT_TRUE(again.Current()->text().contains(QLatin1String("): hourly\n")));

  // Removing deletes both unit files and disables Remove again.
  again.RemoveBut_Click();
  EXPECT_EQ(units(), QStringList());
  EXPECT_EQ(again.Current()->text(), QStringLiteral("Not scheduled."));
  EXPECT_FALSE(again.RemoveBut()->isEnabled());
}

// Without a profile file, scheduling, removing and the daily option are all disabled.
TEST_F(ScheduleDialogTest, AProfileWithoutAFileCannotBeScheduled) {
  ScheduleDialog unsaved(QString(), dir.path() + QLatin1Char('/'), QStringLiteral("/bin/true"),
                         messages);
  EXPECT_FALSE(unsaved.ScheduleBut()->isEnabled());
  EXPECT_FALSE(unsaved.RemoveBut()->isEnabled());
  EXPECT_FALSE(unsaved.Daily()->isEnabled());
}

} // namespace
