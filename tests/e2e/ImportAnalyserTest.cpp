// kestrum-cli import turns a hand-written analog.cfg into a profile that
// makes the real analyser produce the same report: the original file and the
// configuration written from the imported profile give the same request
// counts and the same reports.

#include "IncludeTrees.h"
#include "ProgramFolderCopy.h"

#include <QDir>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Works on a copy because QString::remove changes the string it is called on. For example,
// "<b>Hosts</b>" becomes "Hosts".
QString withoutTags(const QString &html) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  return QString(html).remove(tag);
}

// The headings of the reports, in report order.
QStringList reportList(const QString &report) {
  // The lazy (.*?) makes each <h2>…</h2> pair a match of its own instead of one match running from
  // the first heading to the last.
  static const QRegularExpression heading(QStringLiteral("<h2>(.*?)</h2>"));
  QStringList names;
  for (const auto &match : heading.globalMatch(report))
    names.append(withoutTags(match.captured(1)));
  return names;
}

QStringList requestCounts(const QString &report) {
  static const QRegularExpression count(
      QStringLiteral("((?:Successful|Failed|Redirected) requests|Unwanted logfile entries): "
                     "[0-9,]+"));
  QStringList counts;
  // Tags are stripped before matching, so a number wrapped in markup still follows its label
  // directly. captured(0) keeps the whole "Failed requests: 12,345" text, so comparing two lists
  // compares labels and printed values together.
  for (const auto &match : count.globalMatch(withoutTags(report)))
    counts.append(match.captured(0));
  return counts;
}

bool copyData(const ProgramFolderCopy &folder, const QString &name, const QString &as = {}) {
  const QString target = folder.file(as.isEmpty() ? name : as);
  // QFile::copy does not overwrite an existing file, so any earlier copy under the target name is
  // removed first.
  QFile::remove(target);
  return QFile::copy(QStringLiteral(KESTRUM_TEST_DATA "/data/import/") + name, target);
}

TEST(ImportAnalyser, ImportedProfileGivesTheSameReportAsTheOriginal) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(copyData(folder, QStringLiteral("site.cfg")));
  // The import output below must count exactly one included file read.
  ASSERT_TRUE(copyData(folder, QStringLiteral("reports.cfg")));

  const QString profile = folder.file(QStringLiteral("Site.Kestrum"));
  const auto imported = folder.cli({QStringLiteral("import"), folder.file("site.cfg"), profile});
  ASSERT_EQ(imported.exitCode, 0) << qPrintable(imported.err);
  // A count of 0 here means every command in site.cfg was mapped to a profile setting.
  EXPECT_TRUE(imported.out.contains(
      QLatin1String("Commands kept on the Other page (unsupported settings): 0")))
      << qPrintable(imported.out);
  EXPECT_TRUE(imported.out.contains(QLatin1String("Included files read: 1")));
  EXPECT_FALSE(imported.out.contains(QLatin1String("Problem")));

  // The original, as the analyser reads it.
  ASSERT_TRUE(copyData(folder, QStringLiteral("site.cfg"), QStringLiteral("analog.cfg")));
  const auto original = folder.analyser();
  ASSERT_EQ(original.exitCode, 0) << qPrintable(original.err);
  const QString originalReport = readText(folder.file(QStringLiteral("Report.html")));
  // Removing the report means the one read after the second run can only come from that run.
  QFile::remove(folder.file(QStringLiteral("Report.html")));

  // The imported profile's own configuration, with its reporting period.
  const auto [cfg, again] =
      folder.analyse(profile, {QStringLiteral("--period"), QStringLiteral("0")});
  ASSERT_EQ(cfg.exitCode, 0) << qPrintable(cfg.err);
  ASSERT_EQ(again.exitCode, 0) << qPrintable(again.err);
  const QString importedReport = readText(folder.file(QStringLiteral("Report.html")));

  const QStringList reports = reportList(originalReport);
  EXPECT_EQ(reports.size(), 10) << qPrintable(reports.join(QLatin1String(", ")));
  // The headings must match in number and in order.
  EXPECT_EQ(reportList(importedReport), reports);
  const QStringList counts = requestCounts(originalReport);
  EXPECT_EQ(counts.size(), 4) << qPrintable(counts.join(QLatin1String(", ")));
  EXPECT_TRUE(counts.contains(QLatin1String("Unwanted logfile entries: 1,112")))
      << "the period and the exclusions apply: " << qPrintable(counts.join(QLatin1String(", ")));
  // Equal lists mean the same labels and the same numbers, in the same order.
  EXPECT_EQ(requestCounts(importedReport), counts);
  EXPECT_TRUE(importedReport.contains(QLatin1String("<title>Example Site ")));
}

TEST(ImportAnalyser, NeverReplacesAProfileUnlessForcedAndWritesNothingFromABinaryFile) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString config = folder.file(QStringLiteral("small.cfg"));
  ASSERT_TRUE(writeText(config, "HOSTNAME small\n"));
  const QString profile = folder.file(QStringLiteral("Mine.Kestrum"));
  ASSERT_TRUE(writeText(profile, "precious"));

  const auto refused = folder.cli({QStringLiteral("import"), config, profile});
  // Without --force the existing profile is refused with exit code 1, and its contents must stay
  // "precious".
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains(QLatin1String("--force"))) << qPrintable(refused.err);
  EXPECT_EQ(readText(profile), QStringLiteral("precious"));

  const auto forced =
      folder.cli({QStringLiteral("import"), config, profile, QStringLiteral("--force")});
  ASSERT_EQ(forced.exitCode, 0) << qPrintable(forced.err);
  const auto dump = folder.cli({QStringLiteral("dump"), profile});
  // The dump shows the HOSTNAME command read back as the HostName setting.
  EXPECT_TRUE(dump.out.contains(QLatin1String("\nHostName=small\n")));

  const QString binary = folder.file(QStringLiteral("binary.cfg"));
  // The length is given explicitly because the literal holds NUL bytes: "HOSTNAME x\n" is 11
  // bytes, plus two NULs and \x01, making 14.
  ASSERT_TRUE(writeText(binary, QByteArray("HOSTNAME x\n\0\0\x01", 14)));
  const QString fresh = folder.file(QStringLiteral("Fresh.Kestrum"));
  const auto bad = folder.cli({QStringLiteral("import"), binary, fresh});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains(QLatin1String("binary file"))) << qPrintable(bad.err);
  EXPECT_FALSE(QFile::exists(fresh));
}

// 11 small files, each naming the next ten times (no loop): the import
// stops at the reader's limit, at once and in little memory, says where and
// why, and writes no profile.
TEST(ImportAnalyser, FannedOutIncludesFailQuicklyAndWriteNoProfile) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("tree")));
  // Each level multiplies the files opened by ten: 1, 10, 100, then 1000. So the 1000-file limit
  // is crossed on the fourth level, long before the full fan-out of 11 levels.
  const QString first =
      kestrum::test::writeFanOutIncludes(folder.file(QStringLiteral("tree")), 11, 10);
  const QString profile = folder.file(QStringLiteral("Fanned.Kestrum"));

  // The run is given a 10 s limit and 1 << 30 bytes, which is 1 GiB of memory.
  const auto import = folder.cli({QStringLiteral("import"), first, profile},
                                 {.timeoutMs = 10000, .memoryBytes = qint64(1) << 30});
  EXPECT_FALSE(import.crashed) << "killed after 10 s or out of memory";
  EXPECT_EQ(import.exitCode, 1);
  // Only the prefix tree/f is checked, so any file of the tree may be the one named.
  EXPECT_TRUE(import.err.contains(QLatin1String("CONFIGFILE includes stop at ") +
                                  folder.file(QStringLiteral("tree/f"))))
      << qPrintable(import.err);
  EXPECT_TRUE(import.err.contains(QLatin1String(": more than 1000 files opened")))
      << qPrintable(import.err);
  // A failed import must leave no partial profile behind.
  EXPECT_FALSE(QFile::exists(profile));
}

} // namespace
