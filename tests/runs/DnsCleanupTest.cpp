// The DNS cache clean-up on small caches: which records stay, the backup,
// the progress, and failures that must leave the cache as it was.

#include "runs/DnsCleanup.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrum;
using kestrum::test::readAll;
using kestrum::test::runAsUnprivilegedUser;
using kestrum::test::writeAll;

namespace {

// Each test gets its own temporary program folder, so the cache and its "Old " backup never carry
// over between tests.
class DnsCleanup : public testing::Test {
protected:
  // The trailing slash matters: DeleteUnresolvedDns takes the folder as a prefix.
  QString programDir() const { return dir_.path() + QLatin1Char('/'); }
  QString file(const char *name) const { return dir_.filePath(QLatin1String(name)); }
  QTemporaryDir dir_;
};

// Each case lists the original cache and the expected result. A record whose last field is a lone
// "*" is dropped, and every kept line is written with CR LF, whatever line ends the input had.
TEST_F(DnsCleanup, KeepsResolvedRecordsInOrderAndBacksUpTheOriginal) {
  const struct {
    const char *name;
    QByteArray cache;
    QByteArray cleaned;
  } cases[] = {
      {"mixed, LF as the analyser writes it",
       "1 192.0.2.1 *\n2 192.0.2.2 a.example\n3 192.0.2.3 *\n4 192.0.2.4 b.example\n",
       "2 192.0.2.2 a.example\r\n4 192.0.2.4 b.example\r\n"},
      {"CR LF and a last line without its end", "1 x *\r\n2 y ok\r\n3 z ok",
       "2 y ok\r\n3 z ok\r\n"},
      {"all unresolved", "1 x *\n2 y *\n", ""},
      {"empty", "", ""},
      {"a star inside a name is no mark", "1 x a*b\n", "1 x a*b\r\n"},
      {"leading blanks skipped, commas end records, quotes removed",
       "  lead\n\"q, *\",after *\n\"quoted\" tail\n", "lead\r\nquoted\r\n"},
      {"an empty line stays a line", "a\n\nb *\n", "a\r\n\r\n"},
  };
  for (const auto &c : cases) {
    writeAll(file("t.KestrumDNS"), c.cache);
    const Result r = DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS"));
    ASSERT_TRUE(r.ok()) << c.name << ": " << qPrintable(r.error);
    EXPECT_EQ(readAll(file("t.KestrumDNS")), c.cleaned) << c.name;
    // The backup is named "Old " plus the cache name and holds the original bytes unchanged, line
    // ends included.
    EXPECT_EQ(readAll(file("Old t.KestrumDNS")), c.cache) << c.name;
  }
}

// Cleaning is idempotent. The second run overwrites the backup with the already cleaned file, so
// the first original is no longer kept.
TEST_F(DnsCleanup, ASecondCleanUpChangesNothingAndBacksUpTheCleanFile) {
  writeAll(file("t.KestrumDNS"), "1 x *\n2 y ok\n");
  ASSERT_TRUE(DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS")).ok());
  const QByteArray once = readAll(file("t.KestrumDNS"));
  ASSERT_TRUE(DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS")).ok());
  EXPECT_EQ(readAll(file("t.KestrumDNS")), once);
  EXPECT_EQ(readAll(file("Old t.KestrumDNS")), once);
}

// Half of the 1000 records are unresolved, which gives enough bytes for many percent steps.
TEST_F(DnsCleanup, ProgressRisesByWholePercentsAndEndsAtAHundred) {
  QByteArray cache;
  for (int i = 0; i < 1000; ++i)
    cache += QByteArray::number(i) + (i % 2 ? " *\n" : " name\n");
  writeAll(file("t.KestrumDNS"), cache);
  QList<int> shown;
  ASSERT_TRUE(DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS"), [&](int percent) {
                shown.append(percent);
              }).ok());
  ASSERT_FALSE(shown.isEmpty());
  // Strictly rising values mean no percent is reported twice.
  for (int i = 1; i < shown.size(); ++i)
    EXPECT_GT(shown[i], shown[i - 1]);
  EXPECT_EQ(shown.last(), 100) << "the bar ends full although line ends are not counted";
}

TEST_F(DnsCleanup, CountsTheEntriesRemovedAndKept) {
  writeAll(file("t.KestrumDNS"), "1 x *\n2 y ok\n3 z *\n4 w *\n");
  DnsCleanupCounts counts;
  // An empty callback means no progress is reported; the counts pointer is optional.
  ASSERT_TRUE(DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS"), {}, &counts).ok());
  // Three of the four records end in "*" and are removed; one is kept.
  EXPECT_EQ(counts.removed, 3);
  EXPECT_EQ(counts.kept, 1);
}

// The cache is a link to a file elsewhere: the backup holds the old bytes of
// its own, the link still names the (now clean) target.
TEST_F(DnsCleanup, TheBackupOfALinkedCacheIsACopyOfItsBytes) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath(QStringLiteral("real.KestrumDNS"));
  writeAll(target, "1 x *\n2 y ok\n");
  ASSERT_TRUE(QFile::link(target, file("t.KestrumDNS")));
  ASSERT_TRUE(DeleteUnresolvedDns(programDir(), QStringLiteral("t.KestrumDNS")).ok());
  // The cleaned text is written through the link into its target rather than replacing the link.
  EXPECT_EQ(readAll(file("t.KestrumDNS")), "2 y ok\r\n");
  EXPECT_EQ(readAll(target), "2 y ok\r\n");
  EXPECT_EQ(readAll(file("Old t.KestrumDNS")), "1 x *\n2 y ok\n");
  // The backup is a regular file holding the old bytes, not a second link to the target, which now
  // holds the cleaned text.
  EXPECT_FALSE(QFileInfo(file("Old t.KestrumDNS")).isSymLink());
}

TEST_F(DnsCleanup, FailuresSayWhyAndLoseNothing) {
  writeAll(file("t.KestrumDNS"), "1 x *\n2 y ok\n");
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.KestrumDNS")));
  const struct {
    QString name;
    const char *errorHolds;
  } cases[] = {{QString(), "No DNS cache file"},
               {QStringLiteral("missing.KestrumDNS"), "missing.KestrumDNS"},
               {QStringLiteral("folder.KestrumDNS"), "a folder"},
               {QStringLiteral("../t.KestrumDNS"), "not a file of the program folder"}};
  for (const auto &c : cases) {
    const Result r = DeleteUnresolvedDns(programDir(), c.name);
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorHolds))) << qPrintable(r.error);
  }
  // None of these failures touches the cache or leaves a backup behind.
  EXPECT_EQ(readAll(file("t.KestrumDNS")), "1 x *\n2 y ok\n");
  EXPECT_FALSE(QFile::exists(file("Old t.KestrumDNS")));
}

// In a folder where no file can be made the backup cannot be written: the
// clean-up stops before it touches the cache.
TEST_F(DnsCleanup, AReadOnlyFolderStopsBeforeTheCacheIsTouched) {
  const QString folder = file("ro");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString cache = folder + QStringLiteral("/t.KestrumDNS");
  writeAll(cache, "1 x *\n2 y ok\n");
  // Root ignores folder permissions, so the parent is opened to others and the cache is handed to
  // uid 65534 before the unprivileged run.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(cache).constData(), 65534, 65534), 0);
  }
  // Mode 0555 lets files be read but not created, so the backup cannot be made.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

  // The lambda runs as a non-root user, and it must fail with the system's own reason for the
  // refused write.
  EXPECT_TRUE(runAsUnprivilegedUser([&] {
    const Result r = DeleteUnresolvedDns(folder + QLatin1Char('/'), QStringLiteral("t.KestrumDNS"));
    return !r.ok() && r.error.contains(QLatin1String("Permission denied"));
  })) << "refused with the system's reason";
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  // The folder's mode is restored above so the temporary folder can be removed; the cache still
  // holds its original bytes.
  EXPECT_EQ(readAll(cache), "1 x *\n2 y ok\n");
  // Listing hidden files as well shows that no backup or temporary file was left in the folder.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"t.KestrumDNS"});
}

} // namespace
