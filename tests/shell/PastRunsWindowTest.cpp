// Tools > "Past runs...": the run record, newest first, failures marked.

#include "shell/PastRunsWindow.h"

#include "runs/RunRecord.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

// Two records are written into a temporary program folder, the failed one a day later. The window
// must list that failed run first.
TEST(PastRunsWindow, ShowsNewestFirstMarksFailuresAndOpensTheReport) {
  QTemporaryDir dir;
  const QString programDir = dir.path() + QLatin1Char('/');
  RunRecordEntry good{QDateTime(QDate(2026, 12, 12), QTime(2, 30)),
                      QStringLiteral("/sites/a.Kestrum"),
                      QStringLiteral("cli"),
                      QStringLiteral("succeeded"),
                      {},
                      8525,
                      8226,
                      75,
                      QStringLiteral("/sites/a.html")};
  RunRecordEntry bad = good;
  bad.start = good.start.addDays(1);
  bad.outcome = QStringLiteral("failed");
  bad.reason = QStringLiteral("the log file ./gone.log could not be opened");
  // Both counts are -1 here, and the failed row shows "-" in column 3 for them.
  bad.linesRead = bad.requests = -1;
  bad.report = QStringLiteral("/sites/b.html");
  ASSERT_TRUE(AppendRunRecord(programDir, good).ok());
  ASSERT_TRUE(AppendRunRecord(programDir, bad).ok());

  QStringList opened;
  // The callback collects every report path the window asks to open, so the double-click result
  // can be checked.
  PastRunsWindow window(programDir, [&](const QString &report) { opened << report; });
  QTableWidget *table = window.table();
  ASSERT_EQ(table->rowCount(), 2);
  const auto text = [&](int row, int column) { return table->item(row, column)->text(); };
  EXPECT_EQ(text(0, 0), QStringLiteral("2026-12-13 02:30:00 (cli)"));
  EXPECT_EQ(text(0, 1), QStringLiteral("✗ failed"));
  EXPECT_EQ(table->item(0, 1)->toolTip(), bad.reason);
  EXPECT_EQ(text(0, 3), QStringLiteral("-"));
  EXPECT_EQ(text(1, 1), QStringLiteral("succeeded"));
  // The 75 given in the good entry shows as "1 min  15 sec", with two spaces between the parts.
  EXPECT_EQ(text(1, 5), QStringLiteral("1 min  15 sec"));
  EXPECT_EQ(text(1, 7), QString());

  // Emitting the table's signal directly runs the same handler a double-click would. Row 1 holds
  // the older, successful run, so its report is the one opened.
  emit table->cellDoubleClicked(1, 2);
  EXPECT_EQ(opened, QStringList{QStringLiteral("/sites/a.html")});
}

} // namespace
