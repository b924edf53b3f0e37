// A run's report and charts are written under temporary names and replace
// the old ones only when the run succeeded.

#include "runs/ReportStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

class ReportStagingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The command file ends its line with CRLF, yet the first test expects the staged report path
    // to be Report.html in this folder, so the OUTFILE is read without the line end.
    write(QStringLiteral("analog.cfg"), "OUTFILE ./Report.html\r\n");
    write(QStringLiteral("Report.html"), "old report");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Report_files")));
    write(QStringLiteral("Report_files/old.png"), "old chart");
  }
  // An ASSERT failure here returns only from this helper; the test then goes on, and its later
  // checks fail instead.
  void write(const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray read(const QString &path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  }
  // Hidden entries are listed too, so a staged file left behind, whose name starts with a dot,
  // would appear in the comparisons.
  QStringList everything() const {
    QStringList names =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort(); // by code point, whatever the locale
    return names;
  }
  // The folder is passed with a trailing '/'. EXPECT rather than ASSERT is used because a helper
  // that returns a value cannot use ASSERT.
  ReportStaging stage() {
    ReportStaging staging;
    EXPECT_TRUE(StageReport(dir.filePath(QStringLiteral("analog.cfg")),
                            dir.path() + QLatin1Char('/'), staging)
                    .ok());
    return staging;
  }

  QTemporaryDir dir;
};

TEST_F(ReportStagingTest, ASucceededRunReplacesReportAndChartsAFailedOneLeavesThem) {
  ReportStaging staging = stage();
  EXPECT_EQ(staging.reportPath, dir.filePath(QStringLiteral("Report.html")));
  EXPECT_TRUE(QFileInfo(staging.stagedReport).fileName().startsWith(".Report.html.part-"));
  EXPECT_TRUE(QDir(staging.stagedCharts).exists());
  EXPECT_EQ(staging.arguments.first(), QStringLiteral("+O") + staging.stagedReport);
  EXPECT_TRUE(staging.arguments.contains(QStringLiteral("+CCHARTDIR \"Report_files/\"")));

  // Discarded: the old report and charts stay, nothing is left behind.
  QFile::copy(dir.filePath(QStringLiteral("Report.html")), staging.stagedReport);
  DiscardReport(staging);
  EXPECT_EQ(everything(), (QStringList{"Report.html", "Report_files", "analog.cfg"}));
  EXPECT_EQ(read(dir.filePath(QStringLiteral("Report_files/old.png"))), "old chart");

  // Committed: both replaced.
  staging = stage();
  // The staged report lies in the temporary folder, so writing by its file name alone fills it in.
  write(QFileInfo(staging.stagedReport).fileName(), "new report");
  QFile chart(staging.stagedCharts + QStringLiteral("new.png"));
  ASSERT_TRUE(chart.open(QIODevice::WriteOnly));
  chart.close();
  ASSERT_TRUE(CommitReport(staging).ok());
  EXPECT_EQ(read(dir.filePath(QStringLiteral("Report.html"))), "new report");
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Report_files"))).entryList(QDir::Files),
            QStringList{"new.png"});
  EXPECT_EQ(everything(), (QStringList{"Report.html", "Report_files", "analog.cfg"}));

  // A run that drew no chart keeps the charts there are.
  staging = stage();
  write(QFileInfo(staging.stagedReport).fileName(), "third report");
  ASSERT_TRUE(CommitReport(staging).ok());
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Report_files"))).entryList(QDir::Files),
            QStringList{"new.png"});
  EXPECT_EQ(everything(), (QStringList{"Report.html", "Report_files", "analog.cfg"}));
}

TEST_F(ReportStagingTest, AReportWhoseNameTheRunCannotKnowIsNotStaged) {
  // These three command files name a report with % codes, send it to "-", or give no OUTFILE at
  // all. Each must stage nothing, add no +O argument, and leave the folder untouched after the
  // discard.
  for (const char *config : {"OUTFILE ./report%Y%M.html\n", "OUTFILE -\n", "OUTPUT HTML\n"}) {
    SCOPED_TRACE(config);
    write(QStringLiteral("analog.cfg"), config);
    const ReportStaging staging = stage();
    EXPECT_TRUE(staging.stagedReport.isEmpty());
    EXPECT_FALSE(staging.arguments.join(u' ').contains(QLatin1String("+O")));
    DiscardReport(staging);
  }
  EXPECT_EQ(everything(), (QStringList{"Report.html", "Report_files", "analog.cfg"}));
}

} // namespace
} // namespace kestrum
