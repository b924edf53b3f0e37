// kestrum-cli schedule: systemd user units that run a profile at set times,
// checked by systemd itself, listed with their next and last runs, removed.

#include "ProgramFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Schedule : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    // The units go to a folder of the test; no user service manager answers
    // (an empty runtime folder), so nothing is started on this machine.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  QString units() const { return config.path() + QStringLiteral("/systemd/user/"); }

  ProgramFolderCopy folder;
  QTemporaryDir config, runtime;
};

// A profile whose path has a blank and a '%': the units name exactly it,
// systemd reads them without a complaint, and the schedule is listed with
// its next run and, after a run the schedule started, that run.
TEST_F(Schedule, UnitsPassSystemdAndNameTheProfile) {
  if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed (package systemd)";
  const QString profile = folder.file(QStringLiteral("My Site 100%.Kestrum"));
  ASSERT_TRUE(QFile::copy(folder.defaultTemplate(), profile));

  const auto scheduled =
      folder.cli({QStringLiteral("schedule"), profile, QStringLiteral("--daily=2:30")});
  ASSERT_EQ(scheduled.exitCode, 0) << qPrintable(scheduled.err);
  EXPECT_TRUE(scheduled.out.contains(QLatin1String("systemctl --user enable --now "
                                                   "kestrum-run-My_Site_100_.timer")))
      << qPrintable(scheduled.out);
  const QString service = units() + QStringLiteral("kestrum-run-My_Site_100_.service");
  const QString timer = units() + QStringLiteral("kestrum-run-My_Site_100_.timer");
  const QString serviceText = readText(service);
  EXPECT_TRUE(serviceText.contains(
      QStringLiteral("run \"%1\"\n")
          .arg(QString(profile).replace(QStringLiteral("%"), QStringLiteral("%%")))))
      << qPrintable(serviceText);
  EXPECT_TRUE(readText(timer).contains(QLatin1String("OnCalendar=*-*-* 02:30:00\n"
                                                     "Persistent=true\n")));

  QProcess verify;
  verify.start(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), timer, service});
  ASSERT_TRUE(verify.waitForFinished(30000));
  EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().constData();
  EXPECT_EQ(verify.readAllStandardError(), QByteArray());

  // A run the schedule starts is recorded as such and shows in the list.
  qputenv("KESTRUM_RUN_TRIGGER", "schedule");
  ASSERT_EQ(folder.cli({QStringLiteral("run"), profile}).exitCode, 0);
  qunsetenv("KESTRUM_RUN_TRIGGER");
  EXPECT_TRUE(readText(folder.file(QStringLiteral("runs.log")))
                  .contains(QStringLiteral("\tschedule\tsucceeded\t")));
  const auto list = folder.cli({QStringLiteral("schedule"), QStringLiteral("--list")});
  ASSERT_EQ(list.exitCode, 0) << qPrintable(list.err);
  const QStringList lines = list.out.split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 5) << qPrintable(list.out);
  EXPECT_EQ(lines[0], QStringLiteral("kestrum-run-My_Site_100_"));
  EXPECT_EQ(lines[1], QStringLiteral("  profile:  ") + profile);
  EXPECT_EQ(lines[2], QStringLiteral("  when:     *-*-* 02:30:00"));
  EXPECT_TRUE(lines[3].contains(QLatin1String(" 02:30:00"))) << qPrintable(lines[3]);
  EXPECT_TRUE(lines[4].endsWith(QLatin1String(" succeeded"))) << qPrintable(lines[4]);

  const auto removed = folder.cli({QStringLiteral("schedule"), QStringLiteral("--remove"),
                                   QStringLiteral("kestrum-run-My_Site_100_")});
  EXPECT_EQ(removed.exitCode, 0) << qPrintable(removed.err);
  EXPECT_EQ(QDir(units()).entryList(QDir::Files), QStringList());
}

// Two profiles of one name get two schedules; scheduling one again keeps
// its name.
TEST_F(Schedule, ProfilesOfOneNameGetTheirOwnUnits) {
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("other")));
  const QString second = folder.file(QStringLiteral("other/Default.Kestrum"));
  ASSERT_TRUE(QFile::copy(folder.defaultTemplate(), second));
  for (const QString &profile : {folder.defaultTemplate(), second, folder.defaultTemplate()})
    ASSERT_EQ(
        folder.cli({QStringLiteral("schedule"), QStringLiteral("--hourly"), profile}).exitCode, 0);
  EXPECT_EQ(QDir(units()).entryList({QStringLiteral("*.timer")}, QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("kestrum-run-Default-2.timer"),
                         QStringLiteral("kestrum-run-Default.timer")}));
}

struct BadSchedule {
  const char *name;
  QStringList args; // {profile} stands for the default template
  int exitCode;
  const char *said;
};

class BadSchedules : public Schedule, public ::testing::WithParamInterface<BadSchedule> {};

TEST_P(BadSchedules, AreRefusedNamingWhatIsWrong) {
  QStringList args{QStringLiteral("schedule")};
  for (QString arg : GetParam().args)
    args << arg.replace(QStringLiteral("{profile}"), folder.defaultTemplate());
  const auto run = folder.cli(args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << qPrintable(run.err);
  EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().said))) << qPrintable(run.err);
  EXPECT_FALSE(QDir(units()).exists() && !QDir(units()).isEmpty());
}

const BadSchedule kBadSchedules[] = {
    {"NotATime", {"{profile}", "--daily", "24:00"}, 2, "not \"24:00\""},
    {"NotACalendar", {"{profile}", "--at", "someday"}, 2, "not \"someday\""},
    {"NoTime", {"{profile}"}, 2, "give one of --daily"},
    {"TwoTimes", {"{profile}", "--hourly", "--daily", "01:00"}, 2, "exclude each other"},
    {"NoProfile", {"--hourly"}, 2, "missing argument PROFILE"},
    {"ListWithAProfile", {"--list", "{profile}"}, 2, "unexpected argument"},
    {"MissingProfile", {"Nowhere.Kestrum", "--hourly"}, 1, "no such profile file"},
    {"UnknownSchedule", {"--remove", "kestrum-run-Nothing"}, 1, "there is no schedule"},
    {"NotAScheduleName", {"--remove", "../x"}, 1, "is not the name of a schedule"},
};
INSTANTIATE_TEST_SUITE_P(, BadSchedules, ::testing::ValuesIn(kBadSchedules),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
