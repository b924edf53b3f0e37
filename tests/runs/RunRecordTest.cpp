// The program folder's run record: its line format, its bounds, its keeper.

#include "runs/RunRecord.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

// Builds a known entry from n alone. The start second is n % 60 and the run time is n % 7, while
// the profile, the report and the counts differ for each n, so entries compare equal only when n
// matches.
RunRecordEntry entry(int n, const QString &outcome = QStringLiteral("succeeded")) {
  RunRecordEntry e;
  e.start = QDateTime(QDate(2026, 12, 13), QTime(2, 30, n % 60));
  e.profile = QStringLiteral("/sites/site %1.Kestrum").arg(n);
  e.trigger = QStringLiteral("cli");
  e.outcome = outcome;
  e.linesRead = 1000 + n;
  e.requests = 900 + n;
  e.seconds = n % 7;
  e.report = QStringLiteral("/sites/Report %1.html").arg(n);
  return e;
}

// Every text survives the line format, tabs and line ends included.
TEST(RunRecord, LinesKeepEveryField) {
  // The profile holds a tab, a backslash and a newline, the reason a CRLF, and both counts are -1.
  RunRecordEntry odd = entry(1, QStringLiteral("failed"));
  odd.profile = QStringLiteral("/a\tb/c\\d\ne.Kestrum");
  odd.reason = QStringLiteral("the log file x\r\ny could not be opened; no log line was read");
  odd.linesRead = -1;
  odd.requests = -1;
  for (const RunRecordEntry &e : {entry(7), odd}) {
    const QString line = RunRecordLine(e);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    // A line is nine fields joined by eight tabs with no newline, so tabs and line ends inside
    // texts must be escaped and come back unchanged.
    EXPECT_EQ(line.count(QLatin1Char('\t')), 8);
    RunRecordEntry back;
    ASSERT_TRUE(ParseRunRecordLine(line, back)) << qPrintable(line);
    EXPECT_EQ(back, e);
  }
}

TEST(RunRecord, DamagedLinesAreNotRuns) {
  const QString good = RunRecordLine(entry(2));
  RunRecordEntry e;
  for (const QString &line :
       {QStringLiteral("# start\tprofile"), QString(), good.section(QLatin1Char('\t'), 0, 7),
        good + QStringLiteral("\textra"), QStringLiteral("yesterday") + good.mid(19),
        good.section(QLatin1Char('\t'), 0, 6) + QStringLiteral("\tlong\t/r.html")})
    EXPECT_FALSE(ParseRunRecordLine(line, e)) << qPrintable(line);
}

// Appending keeps the runs in order, one header, and only the last
// kRunRecordKeptRuns runs.
TEST(RunRecord, KeepsTheLastRunsInOrder) {
  QTemporaryDir dir;
  const QString programDir = dir.path() + QLatin1Char('/');
  QStringList lines{QStringLiteral("# an old header")};
  // With kRunRecordKeptRuns + 5 runs plus one more appended, there are kRunRecordKeptRuns + 6 in
  // all. Keeping the last kRunRecordKeptRuns drops entries 0 to 5, so the first run kept is
  // entry(6).
  for (int n = 0; n < kRunRecordKeptRuns + 5; ++n)
    lines << RunRecordLine(entry(n));
  test::writeAll(programDir + QLatin1String(kRunRecordFile),
                 (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

  ASSERT_TRUE(AppendRunRecord(programDir, entry(99999)).ok());
  QList<RunRecordEntry> read;
  ASSERT_TRUE(ReadRunRecord(programDir, read).ok());
  ASSERT_EQ(read.size(), kRunRecordKeptRuns);
  EXPECT_EQ(read.first(), entry(6));
  EXPECT_EQ(read.last(), entry(99999));
  const QByteArray bytes = test::readAll(programDir + QLatin1String(kRunRecordFile));
  // The old header is replaced by the writer's own one, and it alone carries a '#'.
  EXPECT_TRUE(bytes.startsWith("# start\t")) << bytes.left(80).constData();
  EXPECT_EQ(bytes.count('#'), 1);
}

// A record far larger than any it writes (grown by hand, or damaged) is read
// from its end, within a bound, and the next append trims it.
TEST(RunRecord, AHugeRecordIsReadFromItsEnd) {
  QTemporaryDir dir;
  const QString programDir = dir.path() + QLatin1Char('/');
  const QString path = programDir + QLatin1String(kRunRecordFile);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This is 24 MiB of 'x' with no line end, then one valid line. Reading from the end within a
    // bound finds that line only, and the junk is no run.
    const QByteArray junk(1 << 20, 'x');
    for (int i = 0; i < 24; ++i)
      file.write(junk);
    file.write("\n" + RunRecordLine(entry(3)).toUtf8() + "\n");
  }
  QList<RunRecordEntry> read;
  ASSERT_TRUE(ReadRunRecord(programDir, read).ok());
  EXPECT_EQ(read, QList<RunRecordEntry>{entry(3)});
  ASSERT_TRUE(AppendRunRecord(programDir, entry(4)).ok());
  // The append rewrites the record, leaving it below 4096 bytes while keeping both runs.
  EXPECT_LT(QFileInfo(path).size(), 4096);
  ASSERT_TRUE(ReadRunRecord(programDir, read).ok());
  EXPECT_EQ(read, (QList<RunRecordEntry>{entry(3), entry(4)}));
}

TEST(RunRecord, AMissingRecordHasNoRunsAndAFolderIsNoRecord) {
  QTemporaryDir dir;
  const QString programDir = dir.path() + QLatin1Char('/');
  // The list starts non-empty, so the test shows that reading a missing record empties it. A
  // folder in the record's place makes both reading and appending fail.
  QList<RunRecordEntry> read{entry(1)};
  EXPECT_TRUE(ReadRunRecord(programDir, read).ok());
  EXPECT_TRUE(read.isEmpty());
  ASSERT_TRUE(QDir(programDir).mkdir(QLatin1String(kRunRecordFile)));
  EXPECT_FALSE(ReadRunRecord(programDir, read).ok());
  EXPECT_FALSE(AppendRunRecord(programDir, entry(1)).ok());
}

} // namespace
