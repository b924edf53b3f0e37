// Which files a LOGFILE value names, as the analyser running in the program
// folder opens them, and the UNCOMPRESS lines the writer adds for them.

#include "profile/LogFileNames.h"
#include "profile/ConfigWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

class LogFileNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("logs/sub dir")));
    for (const char *name :
         {"logs/access.log", "logs/access.log.1", "logs/access.log.2.gz",
          "logs/access.log-20261201.xz", "logs/other.log", "logs/sub dir/site.log.3.zst"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QString programDir() const { return dir.path() + QLatin1Char('/'); }
  QStringList names(const QString &value) const {
    QStringList found;
    for (const QString &file : LogFileNames(value, programDir()))
      found << (file.startsWith(programDir()) ? file.mid(programDir().size()) : file);
    return found;
  }
  QTemporaryDir dir;
};

TEST_F(LogFileNamesTest, NamesTheFilesTheAnalyserOpens) {
  struct Case {
    const char *value;
    QStringList files;
  };
  const Case cases[] = {
      {"./logs/access.log*",
       {"logs/access.log", "logs/access.log-20261201.xz", "logs/access.log.1",
        "logs/access.log.2.gz"}},
      {"./logs/access.log,./logs/other.log", {"logs/access.log", "logs/other.log"}},
      {"\"./logs/sub dir/*.zst\"", {"logs/sub dir/site.log.3.zst"}},
      {"./logs/access.log.?,./logs/access.log.1", {"logs/access.log.1"}}, // each once
      {"./logs/missing.log,./logs/none*", {}},
      {"./logs/", {}}, // a folder is no log
      {"stdin,-", {}}, // standard input is no file
      {"", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(names(QString::fromLatin1(c.value)), c.files) << c.value;
  // A name without a folder lies in the analyser's own log folder.
  EXPECT_EQ(LogFileNames(QStringLiteral("access.log"), programDir()),
            QFileInfo::exists(QStringLiteral("/var/log/apache/access.log"))
                ? QStringList{QStringLiteral("/var/log/apache/access.log")}
                : QStringList{});
}

TEST_F(LogFileNamesTest, UncompressLinesOnlyForXzAndZstdThatMatch) {
  const QString xz = QStringLiteral("UNCOMPRESS *.xz \"xz -dc\"");
  const QString zst = QStringLiteral("UNCOMPRESS *.zst \"zstd -dc\"");
  struct Case {
    const char *value;
    QStringList lines;
  };
  const Case cases[] = {
      {"./logs/access.log*", {xz}},
      {"./logs/access.log*,./logs/sub dir/*", {xz, zst}},
      {"./logs/access.log,./logs/access.log.2.gz", {}}, // gzip the analyser reads itself
      {"./logs/gone.xz", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(UncompressLines(QString::fromLatin1(c.value), programDir()), c.lines) << c.value;
}

} // namespace
} // namespace kestrum
