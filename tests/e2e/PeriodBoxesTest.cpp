// The period-box check against the real analyser: the analyser ignores a
// FROM or TO exactly when the check refuses the boxes that give it. And
// kestrum-cli's --period checks boxes only for the options that use them.

#include "ProgramFolderCopy.h"
#include "runs/ConfigCheck.h"
#include "runs/PeriodBoxCases.h"
#include "runs/TimeSpecs.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace kestrum;
using namespace kestrum::testing;

PeriodBoxes boxesOf(const PeriodBoxCase &c) {
  return {c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3], c.boxes[4], c.boxes[5]};
}

// What the analyser says against the FROM and TO lines of specs: it names
// a time it cannot read, or a line with more than one argument (whose end
// it drops). An empty FROM or TO it passes over, as if there were none.
QStringList ignoredTimes(const ProgramFolderCopy &folder, const QString &specs) {
  if (!writeText(folder.file(QStringLiteral("analog.cfg")), (specs + "\r\n").toLatin1()))
    return {QStringLiteral("analog.cfg not written")};
  QList<AnalyserMessage> warnings;
  if (Result r = CheckAnalogConfig(folder.path() + QLatin1Char('/'), warnings); !r.ok())
    return {r.error};
  static const QRegularExpression ignored(
      QStringLiteral("Invalid (FROM|TO) string|Too many arguments"));
  QStringList said;
  for (const AnalyserMessage &w : warnings)
    if (w.text.contains(ignored))
      said << w.text;
  return said;
}

TEST(PeriodBoxes, TheAnalyserIgnoresExactlyWhatTheCheckRefuses) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  for (const PeriodBoxCase &c : kPeriodBoxCases) {
    const PeriodBoxes boxes = boxesOf(c);
    const QString specs = *TimeSpecsForOption(0, boxes);
    SCOPED_TRACE(specs.toStdString());
    const QStringList said = ignoredTimes(folder, specs);
    const auto problem = CheckPeriodBoxes(0, boxes);
    EXPECT_EQ(!said.isEmpty(), problem.has_value())
        << "analyser: " << qPrintable(said.join(QLatin1String("; ")))
        << "\ncheck: " << qPrintable(problem ? problem->message : QString());
  }
}

TEST(PeriodBoxes, CfgChecksBoxesOnlyForTheOptionsThatUseThem) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString profile = folder.file(QStringLiteral("Site.Kestrum"));
  ASSERT_EQ(folder.cli({QStringLiteral("new"), profile}).exitCode, 0);
  // Left from an earlier "absolute" choice, unread by "Last 30 Days".
  const auto set = folder.cli({QStringLiteral("set"), profile, QStringLiteral("FromYear=2026"),
                               QStringLiteral("FromMonth=13"), QStringLiteral("FromDay=05"),
                               QStringLiteral("ToDay=soon"), QStringLiteral("PeriodOption=3")});
  ASSERT_EQ(set.exitCode, 0) << qPrintable(set.err);
  const QString config = folder.file(QStringLiteral("analog.cfg"));

  const struct {
    QStringList period;
    int exitCode;
    const char *written; // in analog.cfg, or what standard error names
  } cases[] = {
      {{"3"}, 0, "FROM -00-00-30\r\nTO -00-00-00\r\n"},
      {{"7"}, 0, "# Time Specs\r\n\r\n"},
      {{"0"}, 1, "in From \"Month:\""},
      {{"0", "26", "09", "05", "26", "09", "40"}, 2, "in To \"Day:\""},
      {{"1", "26", "09", "05:1200", "-00-00-00", "", ""},
       0,
       "FROM 260905:1200\r\nTO -00-00-00\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.period.join(QLatin1Char(' ')).toStdString());
    QFile::remove(config);
    const auto cfg = folder.cli(
        QStringList{QStringLiteral("cfg"), profile, QStringLiteral("--period")} + c.period);
    ASSERT_EQ(cfg.exitCode, c.exitCode) << qPrintable(cfg.err);
    const QString written = QString::fromLatin1(c.written);
    if (c.exitCode == 0)
      EXPECT_TRUE(readText(config).contains(written)) << qPrintable(readText(config));
    else {
      EXPECT_TRUE(cfg.err.contains(written)) << qPrintable(cfg.err);
      EXPECT_FALSE(QFile::exists(config));
    }
  }
}

} // namespace
