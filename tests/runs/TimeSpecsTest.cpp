#include "runs/TimeSpecs.h"
#include "runs/PeriodBoxCases.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrum;
using namespace kestrum::testing;

namespace {

TEST(TimeSpecs, EachOptionGivesItsFromToLines) {
  const PeriodBoxes typed{QStringLiteral("2026"), QStringLiteral("01"), QStringLiteral("15"),
                          QStringLiteral("26"),   QStringLiteral("2"),  QStringLiteral("")};
  const struct {
    int option;
    const char *specs;
  } cases[] = {
      {0, "FROM 260115\r\nTO 262"},           {1, "FROM 260115\r\nTO 262"},
      {2, "FROM -00-00-07\r\nTO -00-00-00"},  {3, "FROM -00-00-30\r\nTO -00-00-00"},
      {4, "FROM -00-00-90\r\nTO -00-00-00"},  {5, "FROM -00-00-180\r\nTO -00-00-00"},
      {6, "FROM -00-00-360\r\nTO -00-00-00"}, {7, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TimeSpecsForOption(c.option, typed), QString::fromLatin1(c.specs)) << c.option;
}

// The status bar's words for the period: each option, dates joined as the
// analyser reads them, relative parts as typed, an open end left out.
TEST(TimeSpecs, PeriodTextSaysWhichPeriodARunCovers) {
  const struct {
    int option;
    PeriodBoxes boxes;
    const char *text;
  } cases[] = {
      {0, {"2026", "10", "01", "26", "10", "31"}, "from 26-10-01 to 26-10-31"},
      {1, {"-00", "-00", "-30", "-00", "-00", "-00"}, "from -00-00-30 to -00-00-00"},
      {0, {"26", "10", "01:1300", "", "", ""}, "from 26-10-01:1300"},
      {1, {"", "", "", "26", "09", ""}, "up to 26-09"},
      {0, {"", "", "", "", "", ""}, "whole log"},
      {2, {"26", "10", "01", "26", "10", "31"}, "last week"},
      {3, {}, "last 30 days"},
      {4, {}, "last 90 days"},
      {5, {}, "last 180 days"},
      {6, {}, "last 360 days"},
      {7, {"26", "10", "01", "26", "10", "31"}, "whole log"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PeriodText(c.option, c.boxes), QString::fromLatin1(c.text)) << c.text;
  for (int option : {-1, 8})
    EXPECT_EQ(PeriodText(option, {}), std::nullopt) << option;
}

TEST(TimeSpecs, EmptyAndRelativeBoxesPassThroughUnchanged) {
  EXPECT_EQ(TimeSpecsForOption(0, {}), QStringLiteral("FROM \r\nTO "));
  const QString m00 = QStringLiteral("-00");
  EXPECT_EQ(TimeSpecsForOption(1, {m00, m00, QStringLiteral("-30"), m00, m00, m00}),
            TimeSpecsForOption(3, {}));
}

// The analyser reads yyMMdd: a four-digit year keeps its last two digits,
// every other year box stays as typed.
TEST(TimeSpecs, YearBoxesReachTheAnalyserAsTwoDigits) {
  const struct {
    const char *from;
    const char *to;
    const char *specs;
  } cases[] = {
      {"2026", "1999", "FROM 260101\r\nTO 990101"},
      {"26", "7", "FROM 260101\r\nTO 70101"},
      {"-01", "+0", "FROM -010101\r\nTO +00101"},
      {"12026", "", "FROM 120260101\r\nTO 0101"},
  };
  for (const auto &c : cases) {
    const PeriodBoxes boxes{QLatin1String(c.from), QStringLiteral("01"), QStringLiteral("01"),
                            QLatin1String(c.to),   QStringLiteral("01"), QStringLiteral("01")};
    EXPECT_EQ(TimeSpecsForOption(0, boxes), QString::fromLatin1(c.specs)) << c.from;
  }
}

// "absolute" and "relative" refuse a box exactly when the analyser would
// ignore the FROM or TO its row gives; the message names the box as the
// dialog labels it, or, for a character no time holds, quotes the box.
TEST(TimeSpecs, BoxesTheAnalyserCannotReadAreNamed) {
  const char *const labels[] = {"From \"Year:\"", "From \"Month:\"", "From \"Day:\"",
                                "To \"Year:\"",   "To \"Month:\"",   "To \"Day:\""};
  static const QRegularExpression noTimeCharacter(QStringLiteral("[^0-9+:-]"));
  for (const PeriodBoxCase &c : kPeriodBoxCases) {
    const PeriodBoxes boxes{c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3], c.boxes[4], c.boxes[5]};
    const QString typed =
        QStringList{c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3], c.boxes[4], c.boxes[5]}.join(
            QLatin1Char('|'));
    SCOPED_TRACE(typed.toStdString());
    for (int option : {0, 1}) {
      const auto problem = CheckPeriodBoxes(option, boxes);
      if (c.refusedBox == kAccepted) {
        EXPECT_FALSE(problem) << qPrintable(problem->message);
        continue;
      }
      ASSERT_TRUE(problem);
      EXPECT_EQ(problem->box, c.refusedBox) << qPrintable(problem->message);
      const QString box = QString::fromLatin1(c.boxes[c.refusedBox]);
      const QString named = box.trimmed().contains(noTimeCharacter)
                                ? QStringLiteral("\"%1\" is not a number.").arg(box)
                                : QString::fromLatin1(labels[c.refusedBox]);
      EXPECT_TRUE(problem->message.contains(named)) << qPrintable(problem->message);
    }
  }
}

TEST(TimeSpecs, MonthAndDayOutOfRangeSayWhatTheyAre) {
  const auto month = CheckPeriodBoxes(0, {"2026", "13", "05", "", "", ""});
  ASSERT_TRUE(month);
  EXPECT_EQ(month->message,
            QStringLiteral("The From boxes give the analyser \"261305\", and the month 13 in "
                           "From \"Month:\" is no month (months run from 01 to 12): it would "
                           "ignore this FROM and analyse the whole log."));
  const auto day = CheckPeriodBoxes(1, {"", "", "", "26", "09", "40"});
  ASSERT_TRUE(day);
  EXPECT_EQ(day->message,
            QStringLiteral("The To boxes give the analyser \"260940\", and the day 40 in "
                           "To \"Day:\" is no day (days run from 01 to 31): it would ignore "
                           "this TO and analyse the whole log."));
}

// A line break would end the command line and start another: refused
// wherever it stands, as are other control characters.
TEST(TimeSpecs, LineBreaksInABoxAreRefused) {
  for (const char *box : {"05\r\nLOGFILE /etc/passwd", "05\n", "\r05", "05\x01"}) {
    const auto problem = CheckPeriodBoxes(0, {"26", "09", QLatin1String(box), "", "", ""});
    ASSERT_TRUE(problem) << box;
    EXPECT_EQ(problem->box, FY);
  }
}

// The last 7 to 360 days and "everytime" read no box: whatever the boxes
// hold, nothing is refused, and no more for an option the dialog never sets.
TEST(TimeSpecs, OptionsThatUseNoBoxesCheckNone) {
  const PeriodBoxes junk{"2026x", "13", "40", "to", "day", "05\r\nLOGFILE x"};
  for (int option : {-1, 2, 3, 4, 5, 6, 7, 8})
    EXPECT_FALSE(CheckPeriodBoxes(option, junk)) << option;
  EXPECT_TRUE(CheckPeriodBoxes(0, junk));
}

TEST(TimeSpecs, OtherOptionsLeaveTimeSpecsAlone) {
  for (int option : {-1, 8, 100})
    EXPECT_FALSE(TimeSpecsForOption(option, {}).has_value()) << option;
}

} // namespace
