// Where a run tells the analyser to write its pie charts.

#include "runs/ChartFolder.h"

#include "IncludeTrees.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// One parameter row: an analog.cfg text and the folder and chart name the run should pass for it,
// with the program folder given as "/p/".
struct ChartCase {
  const char *name;
  const char *config;   // analog.cfg as written
  const char *localDir; // expected folder; nullptr = charts left where the analyser puts them
  const char *chartDir; // the name in front of the images in the report
};

// An OUTFILE relative or bare is resolved against the program folder. Only the last extension is
// cut ("b.report.htm" gives "b.report_files/"), and the last OUTFILE wins. A CHARTDIR or
// LOCALCHARTDIR set by the user, in any letter case, means no folder is chosen, and so does
// standard output, no OUTFILE, date codes or a "#" in the name.
const ChartCase kCases[] = {
    {"TemplateReport", "OUTFILE ./Report.html\r\nOUTPUT HTML\r\n", "/p/Report_files/",
     "Report_files/"},
    {"AbsoluteReport", "OUTFILE /var/www/stats/site.html\n", "/var/www/stats/site_files/",
     "site_files/"},
    {"BareNameLikeTheAnalyser", "OUTFILE site.html\n", "/p/site_files/", "site_files/"},
    {"LastOutfileCounts", "OUTFILE ./a.html\nOUTFILE ./sub/b.report.htm\n",
     "/p/sub/b.report_files/", "b.report_files/"},
    {"BlanksInTheName", "OUTFILE \"./My Site.html\"\n", "/p/My Site_files/", "My Site_files/"},
    {"CommentedChartDirIgnored", "OUTFILE ./Report.html\n# CHARTDIR pies/\n", "/p/Report_files/",
     "Report_files/"},
    {"UsersChartDirWins", "OUTFILE ./Report.html\nchartdir pies/\n", nullptr, nullptr},
    {"UsersLocalChartDirWins", "OUTFILE ./Report.html\nLOCALCHARTDIR /srv/pies/\n", nullptr,
     nullptr},
    {"StandardOutput", "OUTFILE -\n", nullptr, nullptr},
    {"StandardOutputByName", "OUTFILE stdout\n", nullptr, nullptr},
    {"NoOutfile", "OUTPUT HTML\n", nullptr, nullptr},
    {"DateCodes", "OUTFILE ./report%Y%M.html\n", nullptr, nullptr},
    {"HashCutsTheImageAddress", "OUTFILE \"./a#b.html\"\n", nullptr, nullptr},
};

class ChartFolderCases : public testing::TestWithParam<ChartCase> {};

TEST_P(ChartFolderCases, ChoosesTheFolderBesideTheReportUnlessTheConfigurationDecides) {
  const ChartCase &c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString config = dir.filePath(QStringLiteral("analog.cfg"));
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.config);
  file.close();

  const auto folder = ChartFolderFor(config, QStringLiteral("/p/"));
  // A null localDir means the configuration itself decides, so no folder may be returned.
  if (!c.localDir) {
    // The streamed message is only built when the expectation fails, that is when a folder was
    // returned.
    EXPECT_FALSE(folder.has_value()) << folder->localDir.toStdString();
    return;
  }
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->localDir.toStdString(), c.localDir);
  // The run passes two command-line commands: CHARTDIR with the name relative to the report, and
  // LOCALCHARTDIR with the absolute folder. Both are quoted so that "My Site_files/" stays one
  // value.
  EXPECT_EQ(folder->arguments,
            (QStringList{QStringLiteral("+CCHARTDIR \"%1\"").arg(QLatin1String(c.chartDir)),
                         QStringLiteral("+CLOCALCHARTDIR \"%1\"").arg(QLatin1String(c.localDir))}));
}

// Each case's name becomes its test name, so the names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Configs, ChartFolderCases, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ChartFolderFor gives no folder for an unreadable file. FindChartFolder also reports an error
// naming the path and resets the optional even though it started out holding a value.
TEST(ChartFolder, UnreadableConfigurationLeavesTheCharts) {
  EXPECT_FALSE(ChartFolderFor(QStringLiteral("/nonexistent/analog.cfg"), QStringLiteral("/p/")));
  std::optional<ChartFolder> folder = ChartFolder{};
  const Result r =
      FindChartFolder(QStringLiteral("/nonexistent/analog.cfg"), QStringLiteral("/p/"), folder);
  EXPECT_TRUE(r.error.contains(QLatin1String("/nonexistent/analog.cfg"))) << qPrintable(r.error);
  EXPECT_FALSE(folder);
}

// analog.cfg naming (as the profile's OtherCommands may) the first of 11
// files that each name the next ten times: the reading stops at the
// reader's limit, at once, and says so.
TEST(ChartFolder, FannedOutIncludesStopTheReadingQuickly) {
  QTemporaryDir dir;
  // Eleven levels with ten includes each, far beyond the reader's file limit.
  const QString first = test::writeFanOutIncludes(dir.path(), 11, 10);
  const QString config = dir.filePath(QStringLiteral("analog.cfg"));
  // The include is written after the OUTFILE, so the OUTFILE has already been seen when the limit
  // stops the reading, and still no folder may be chosen.
  test::writeAll(config, "OUTFILE ./Report.html\r\nCONFIGFILE " + first.toLocal8Bit() + "\r\n");
  QElapsedTimer timer;
  timer.start();
  std::optional<ChartFolder> folder;
  const Result r = FindChartFolder(config, dir.path() + u'/', folder);
  EXPECT_TRUE(r.error.startsWith(QLatin1String("CONFIGFILE includes stop at ")) &&
              r.error.endsWith(QLatin1String(": more than 1000 files opened")))
      << qPrintable(r.error);
  EXPECT_FALSE(folder);
  // ChartFolderFor gives no folder here either; the timer covers both reads together.
  EXPECT_FALSE(ChartFolderFor(config, dir.path() + u'/'));
  EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
} // namespace kestrum
