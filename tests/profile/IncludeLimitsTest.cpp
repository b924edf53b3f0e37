// One read of an analyser command file, its CONFIGFILE includes together,
// opens at most kMaxFilesPerRead files and reads at most kMaxBytesPerRead
// bytes; past either it stops with a message naming the limit and the
// include it reached. Includes that fan out (no loop, no excess depth) are
// what these limits are for. It also keeps at most kMaxLinesPerRead lines.

#include "IncludeTrees.h"
#include "TestFiles.h"
#include "profile/CommandReader.h"
#include "profile/ConfigImport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

// A file read before, so that a failed read shows whether it was replaced.
CommandFile earlierRead() {
  CommandFile file;
  file.lines.append(CommandLine{});
  file.lines[0].name = QStringLiteral("EARLIER");
  return file;
}

TEST(IncludeLimits, FannedOutIncludesStopQuicklyAtTheFileLimit) {
  QTemporaryDir dir;
  const QString first = writeFanOutIncludes(dir.path(), 11, 10);
  QElapsedTimer timer;
  timer.start();

  CommandFile file = earlierRead();
  const Result read = ReadCommandFile(first, file);
  ASSERT_FALSE(read.ok());
  // The include reached, the line that names it (in the file before it) and the limit.
  const QRegularExpression message(
      QStringLiteral("^CONFIGFILE includes stop at %1/f(\\d+)\\.cfg \\(included from "
                     "%1/f(\\d+)\\.cfg:(\\d+)\\): more than 1000 files opened$")
          .arg(QRegularExpression::escape(dir.path())));
  const auto match = message.match(read.error);
  ASSERT_TRUE(match.hasMatch()) << qPrintable(read.error);
  EXPECT_EQ(match.captured(1).toInt(), match.captured(2).toInt() + 1);
  EXPECT_GE(match.captured(3).toInt(), 2); // line 1 is the HOSTNAME
  ASSERT_EQ(file.lines.size(), 1);
  EXPECT_EQ(file.lines[0].name, QStringLiteral("EARLIER")) << "a failed read changes nothing";

  Profile profile;
  profile.Settings.HostName = QStringLiteral("unchanged");
  ImportSummary summary;
  const Result imported = ImportAnalogConfig(first, Profile{}, profile, summary);
  EXPECT_EQ(imported.error, read.error);
  EXPECT_EQ(profile.Settings.HostName, QStringLiteral("unchanged"));

  EXPECT_LT(timer.elapsed(), 5000) << "both reads together";
}

// Every open counts, also of a file opened before: a file naming one leaf
// `includes` times.
TEST(IncludeLimits, EveryOpenCountsAgainstTheFileLimit) {
  struct Case {
    int includes;
    const char *stop; // the message, DIR standing for the folder; empty: read whole
  };
  const Case cases[] = {
      {kMaxFilesPerRead - 1, ""}, // with the file itself: exactly the limit
      {kMaxFilesPerRead,
       "CONFIGFILE includes stop at DIR/leaf.cfg (included from DIR/a.cfg:1000): more than 1000 "
       "files opened"},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    writeAll(dir.filePath("leaf.cfg"), "HOSTNAME leaf\n");
    writeAll(dir.filePath("a.cfg"), QByteArray("CONFIGFILE leaf.cfg\n").repeated(c.includes));
    CommandFile file;
    const Result r = ReadCommandFile(dir.filePath("a.cfg"), file);
    if (*c.stop) {
      EXPECT_EQ(r.error, QString::fromLatin1(c.stop).replace(QLatin1String("DIR"), dir.path()))
          << c.includes;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.includes << ": " << qPrintable(r.error);
    EXPECT_EQ(file.includedFiles, c.includes);
    EXPECT_EQ(file.lines.size(), c.includes);
    EXPECT_TRUE(file.problems.isEmpty());
  }
}

// Text read as if from a file opens nothing itself; its includes count.
TEST(IncludeLimits, TextWhoseIncludesGoPastTheLimitChangesNothing) {
  QTemporaryDir dir;
  writeAll(dir.filePath("leaf.cfg"), "HOSTNAME leaf\n");
  const QString text = QStringLiteral("CONFIGFILE leaf.cfg\n").repeated(kMaxFilesPerRead + 1);
  CommandFile file = earlierRead();
  const Result r = ReadCommandText(text, dir.filePath("x.cfg"), file);
  EXPECT_TRUE(r.error.endsWith(QLatin1String("x.cfg:1001): more than 1000 files opened")))
      << qPrintable(r.error);
  ASSERT_EQ(file.lines.size(), 1);
  EXPECT_EQ(file.lines[0].name, QStringLiteral("EARLIER"));
}

// A command file of exactly `size` bytes: one HOSTNAME, then blank lines.
QByteArray paddedFile(const QByteArray &hostName, qsizetype size) {
  QByteArray bytes = "HOSTNAME " + hostName + "\n";
  const QByteArray blank = QByteArray(1023, ' ') + '\n';
  while (bytes.size() < size)
    bytes += blank;
  bytes.truncate(size - 1);
  return bytes + '\n';
}

// Three files of 4 MiB, named in turn by one small file: its own bytes and
// those of every open of them count.
TEST(IncludeLimits, EveryOpenCountsAgainstTheByteLimit) {
  constexpr qint64 kPart = kMaxBytesPerRead / 16;
  struct Case {
    int includes;
    const char *stop; // the message, DIR standing for the folder; empty: read whole
    const char *lastHost;
  };
  const Case cases[] = {
      {15, "", "big3"},
      {16, // with the file's own bytes just over the limit
       "CONFIGFILE includes stop at DIR/big1.cfg (included from DIR/a.cfg:16): more than 64 MiB "
       "read",
       ""},
  };
  QTemporaryDir dir;
  for (int k = 1; k <= 3; ++k)
    writeAll(dir.filePath(QStringLiteral("big%1.cfg").arg(k)),
             paddedFile(QStringLiteral("big%1").arg(k).toLatin1(), kPart));
  for (const Case &c : cases) {
    QByteArray top;
    for (int i = 0; i < c.includes; ++i)
      top += QStringLiteral("CONFIGFILE big%1.cfg\n").arg(i % 3 + 1).toLatin1();
    writeAll(dir.filePath("a.cfg"), top);
    CommandFile file;
    const Result r = ReadCommandFile(dir.filePath("a.cfg"), file);
    if (*c.stop) {
      EXPECT_EQ(r.error, QString::fromLatin1(c.stop).replace(QLatin1String("DIR"), dir.path()))
          << c.includes;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.includes << ": " << qPrintable(r.error);
    EXPECT_EQ(file.includedFiles, c.includes);
    ASSERT_EQ(file.lines.size(), c.includes);
    EXPECT_EQ(file.lines.last().arguments, QStringList{QLatin1String(c.lastHost)});
  }
}

// Lines kept count across the includes; a comment line costs as much
// memory as a command.
TEST(IncludeLimits, LinesKeptCountAgainstTheLineLimit) {
  struct Case {
    const char *top;
    const char *stop; // the message, DIR standing for the folder; empty: read whole
  };
  const Case cases[] = {
      {"CONFIGFILE half.cfg\nCONFIGFILE half.cfg\n", ""},
      {"CONFIGFILE half.cfg\nCONFIGFILE half.cfg\n\n# one more\n",
       "Reading stops at DIR/a.cfg:4: more than 1000000 lines (the file and its CONFIGFILE "
       "includes together)"},
  };
  QTemporaryDir dir;
  writeAll(dir.filePath("half.cfg"), QByteArray("#\n").repeated(kMaxLinesPerRead / 2));
  for (const Case &c : cases) {
    writeAll(dir.filePath("a.cfg"), c.top);
    CommandFile file;
    const Result r = ReadCommandFile(dir.filePath("a.cfg"), file);
    if (*c.stop) {
      EXPECT_EQ(r.error, QString::fromLatin1(c.stop).replace(QLatin1String("DIR"), dir.path()));
      continue;
    }
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_EQ(file.lines.size(), kMaxLinesPerRead);
  }
}

// A tree that fans out within the limits is read whole, every copy of an
// included file in its place.
TEST(IncludeLimits, ATreeWithinTheLimitsIsReadWhole) {
  QTemporaryDir dir;
  const QString first = writeFanOutIncludes(dir.path(), 4, 5); // 1 + 5 + 25 + 125 files
  CommandFile file;
  ASSERT_TRUE(ReadCommandFile(first, file).ok());
  EXPECT_EQ(file.includedFiles, 155);
  EXPECT_TRUE(file.problems.isEmpty());
  QMap<QString, int> hosts;
  for (const CommandLine &line : file.lines)
    ++hosts[line.arguments.value(0)];
  const QMap<QString, int> expected{{"f1", 1}, {"f2", 5}, {"f3", 25}, {"f4", 125}};
  EXPECT_EQ(hosts, expected);
  // Depth first: the first file's HOSTNAME, then the first copy of f2 with its own includes.
  ASSERT_EQ(file.lines.size(), 156);
  EXPECT_EQ(file.lines[1].arguments.value(0), QStringLiteral("f2"));
  EXPECT_EQ(file.lines[2].arguments.value(0), QStringLiteral("f3"));
  EXPECT_EQ(file.lines[3].arguments.value(0), QStringLiteral("f4"));

  Profile profile;
  ImportSummary summary;
  ASSERT_TRUE(ImportAnalogConfig(first, Profile{}, profile, summary).ok());
  EXPECT_EQ(summary.includedFiles, 155);
  EXPECT_EQ(summary.mapped, 156);
  EXPECT_EQ(profile.Settings.HostName, QStringLiteral("f4")); // the last one read
}

} // namespace
