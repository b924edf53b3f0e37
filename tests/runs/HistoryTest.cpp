// The pieces of a kept history without the analyser: which logs are closed,
// what makes a closed log the same log, the ledger's text and the
// fingerprint of the settings a cache freezes.

#include "runs/HistoryIdentity.h"
#include "runs/HistoryLedger.h"
#include "runs/HistoryRotation.h"
#include "runs/HistorySettings.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(RotationRule, TellsClosedLogsFromLiveOnes) {
  struct Case {
    const char *name;
    bool closed;
  };
  const Case cases[] = {
      {"access.log", false},
      {"access_log", false},
      {"ex261201.log", false},
      {"error.log", false},
      {"access.log.1", true},
      {"access.log.0", true},
      {"access.log.12", true},
      {"access.log.2.gz", true},
      {"access.log.gz", true},
      {"access.log.3.bz2", true},
      {"access.log.4.xz", true},
      {"access.log.5.zst", true},
      {"access.log.zip", true},
      {"access.log-20261201", true},
      {"access.log-2026120103", true},
      {"access.log-2026-12-01", true},
      {"access.log-20261201.gz", true},
      {"access.log-20261201-1764547200", true},
      {"access.log_7", true},
      {"access.log.GZ", true},
      {"-1", false},
      {".gz", false},
      {"access.log.1234567", false},
      {"access.log.1a", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsClosedLogName(QString::fromLatin1(c.name)), c.closed) << c.name;
}

// Files are written into a temporary folder. identify() records a failure when IdentifyLog does
// not succeed, and then returns a default identity.
class LogIdentityTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString write(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    test::writeAll(path, bytes);
    return path;
  }
  // Compresses a copy of the file with program (kept beside it).
  QString compressed(const QString &plain, const QString &program, const QStringList &args,
                     const QString &suffix) {
    // An empty result means the program is missing or exited non-zero. The caller decides whether
    // that is a test failure. The compressor writes to standard output, which is captured into
    // plain + suffix, so the plain file stays beside it.
    if (QStandardPaths::findExecutable(program).isEmpty())
      return {};
    QProcess p;
    p.setStandardOutputFile(plain + suffix);
    p.start(program, args + QStringList{plain});
    p.waitForFinished();
    return p.exitCode() == 0 ? plain + suffix : QString();
  }
  LogIdentity identify(const QString &path) {
    LogIdentity identity;
    const Result r = IdentifyLog(path, identity);
    EXPECT_TRUE(r.ok()) << qPrintable(path) << ": " << qPrintable(r.error);
    return identity;
  }
  QTemporaryDir dir;
};

// Longer than the 64 KiB read for the hash, so the count goes past it.
TEST_F(LogIdentityTest, RenamedAndCompressedLogIsTheSameLog) {
  // 200000 bytes is more than 64 KiB (65536), so the length must come from reading the whole text
  // and not just the hashed start.
  const QByteArray text = test::sampleBytes(200000, 'a');
  const QString plain = write(QStringLiteral("access.log.1"), text);
  const LogIdentity identity = identify(plain);
  EXPECT_TRUE(identity.valid());
  EXPECT_EQ(identity.length, 200000);
  struct Way {
    const char *program;
    QStringList args;
    const char *suffix;
  };
  const Way ways[] = {{"gzip", {QStringLiteral("-c")}, ".gz"},
                      {"bzip2", {QStringLiteral("-c")}, ".bz2"},
                      {"xz", {QStringLiteral("-c")}, ".xz"},
                      {"zstd", {QStringLiteral("-qc")}, ".zst"}};
  // Each compressed copy must give the identity of its decompressed text, not of its file bytes. A
  // missing compressor counts as a failure here, whereas a missing zip only skips its check.
  for (const Way &way : ways) {
    const QString packed = compressed(plain, QString::fromLatin1(way.program), way.args,
                                      QString::fromLatin1(way.suffix));
    if (packed.isEmpty()) {
      ADD_FAILURE() << way.program << " is missing or failed";
      continue;
    }
    EXPECT_EQ(identify(packed), identity) << way.suffix;
  }
  // zip: the archive's one member is the text.
  if (!QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) {
    // -j stores the member without its folder path, and -q keeps zip quiet.
    QProcess::execute(QStringLiteral("zip"),
                      {QStringLiteral("-qj"), plain + QStringLiteral(".zip"), plain});
    EXPECT_EQ(identify(plain + QStringLiteral(".zip")), identity);
  }
}

// What tells a grown log from its former text: the start of its text, read
// no further than 64 KiB, hashed as an identity is.
TEST_F(LogIdentityTest, TextStartIsTheFirst64KiBHashedAsTheIdentity) {
  // 100000 bytes is longer than the prefix, so ReadTextStart must stop at kIdentityPrefixBytes.
  // The same must hold for plain, gzip and xz copies.
  const QByteArray text = test::sampleBytes(100000, 'd');
  const QString plain = write(QStringLiteral("grown.log.1"), text);
  for (const QString &path :
       {plain,
        compressed(plain, QStringLiteral("gzip"), {QStringLiteral("-c")}, QStringLiteral(".gz")),
        compressed(plain, QStringLiteral("xz"), {QStringLiteral("-c")}, QStringLiteral(".xz"))}) {
    // An empty path means compression was not possible, and there is nothing to read.
    ASSERT_FALSE(path.isEmpty());
    QByteArray start;
    ASSERT_TRUE(ReadTextStart(path, start).ok()) << qPrintable(path);
    EXPECT_EQ(start, text.left(kIdentityPrefixBytes)) << qPrintable(path);
    EXPECT_EQ(PrefixHash(start), identify(path).prefixHash) << qPrintable(path);
  }
  // A 500-byte file is shorter than the prefix, so its start is the whole text.
  const QString small = write(QStringLiteral("small.log.1"), text.left(500));
  QByteArray start;
  ASSERT_TRUE(ReadTextStart(small, start).ok());
  EXPECT_EQ(start, text.left(500));
  EXPECT_EQ(PrefixHash(start), identify(small).prefixHash);
}

// 70000 bytes is longer than the prefix. Flipping the first or the last hashed byte changes the
// hash. Adding or dropping one byte keeps the hashed start but changes the length, and that alone
// must make a different identity and cache file name.
TEST_F(LogIdentityTest, AnyChangedByteOrLengthIsAnotherLog) {
  const QByteArray text = test::sampleBytes(70000, 'b');
  const LogIdentity original = identify(write(QStringLiteral("a"), text));
  QByteArray firstByte = text;
  firstByte[0] = char(firstByte[0] ^ 1);
  QByteArray lastHashed = text;
  lastHashed[kIdentityPrefixBytes - 1] = char(lastHashed[kIdentityPrefixBytes - 1] ^ 1);
  EXPECT_NE(identify(write(QStringLiteral("b"), firstByte)), original);
  EXPECT_NE(identify(write(QStringLiteral("c"), lastHashed)), original);
  EXPECT_NE(identify(write(QStringLiteral("d"), text + "x")), original);
  EXPECT_NE(identify(write(QStringLiteral("e"), text.left(text.size() - 1))), original);
  EXPECT_NE(original.cacheFileName(),
            identify(write(QStringLiteral("f"), text + "x")).cacheFileName());
}

TEST_F(LogIdentityTest, BrokenCompressionAndMissingFilesAreErrors) {
  QByteArray gz = "\x1f\x8b\x08\x00garbage-that-is-no-deflate-stream";
  // A compression killed halfway: the text it has is not the log's.
  const QString whole =
      compressed(write(QStringLiteral("cut"), test::sampleBytes(300000, 'c')),
                 QStringLiteral("gzip"), {QStringLiteral("-c")}, QStringLiteral(".gz"));
  ASSERT_FALSE(whole.isEmpty());
  // Half of the compressed bytes is a stream that starts correctly but ends early.
  const QByteArray packed = test::readAll(whole);
  // The paths are an invalid .gz, the truncated one, a .xz holding plain text and a path that does
  // not exist. IdentifyLog must fail for each of them.
  const QString paths[] = {write(QStringLiteral("bad.gz"), gz),
                           write(QStringLiteral("cut.gz"), packed.left(packed.size() / 2)),
                           write(QStringLiteral("bad.xz"), "not xz at all"),
                           dir.filePath(QStringLiteral("missing.log"))};
  for (const QString &path : paths) {
    LogIdentity identity;
    EXPECT_FALSE(IdentifyLog(path, identity).ok()) << qPrintable(path);
  }
}

// A stamp must stay equal across a rename within the folder and change once bytes are appended. A
// folder yields an invalid stamp.
TEST_F(LogIdentityTest, StampSurvivesRenameButNotAChange) {
  const QString path = write(QStringLiteral("access.log.1"), "line\n");
  const FileStamp before = StampOf(path);
  ASSERT_TRUE(before.valid());
  ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("access.log.2"))));
  EXPECT_EQ(StampOf(dir.filePath(QStringLiteral("access.log.2"))), before);
  QFile file(dir.filePath(QStringLiteral("access.log.2")));
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("more\n");
  file.close();
  EXPECT_NE(StampOf(dir.filePath(QStringLiteral("access.log.2"))), before);
  EXPECT_FALSE(StampOf(dir.path()).valid()); // a folder is no log
}

// The seed fills the 64-byte hash and offsets the length, so 'a' gives 1234 + 97 = 1331. The cache
// name is derived from that identity, so it is consistent with it.
HistoryEntry sampleEntry(char seed, const QString &seenPath) {
  HistoryEntry e;
  e.identity = {QByteArray(64, seed), 1234 + seed};
  e.cache = e.identity.cacheFileName();
  e.settings = QByteArray(64, 'e');
  e.requests = 99;
  e.firstMonth = QStringLiteral("2026-01");
  e.lastMonth = QStringLiteral("2026-02");
  e.seen = {2049, 777, 4096, 1765000000123456789};
  e.seenPath = seenPath;
  return e;
}

// The first path holds blanks, a percent sign, a non-ASCII letter and a newline. The second entry
// has an empty path and no first month, and only the first has a merged cache. Every one of these
// must survive writing and reading back.
TEST(HistoryLedgerText, RoundTripsEveryField) {
  HistoryLedger ledger;
  ledger.keep = true;
  ledger.entries << sampleEntry('a', QStringLiteral("/var/log/web site/access log.1 %ü\n"))
                 << sampleEntry('b', QString());
  ledger.entries[1].firstMonth.clear();
  ledger.entries[0].merged = QStringLiteral("merged-0123456789abcdef.cache");
  HistoryLedger read;
  const Result r = ParseHistoryLedger(HistoryLedgerText(ledger), read);
  ASSERT_TRUE(r.ok()) << qPrintable(r.error);
  EXPECT_EQ(read, ledger);
}

TEST(HistoryLedgerText, RefusesWhatItDoesNotUnderstand) {
  const QByteArray good = HistoryLedgerText({true, {sampleEntry('a', QStringLiteral("/l/a.1"))}});
  const QByteArray entry = good.split('\n')[2];
  struct Case {
    const char *name;
    QByteArray text;
    const char *says;
  };
  QByteArray wrongCache = entry;
  // This overwrites the entry's first 20 bytes, its keyword and the start of the cache name, with
  // a name that climbs out of the history folder.
  wrongCache.replace(0, 4 + 16, "log ../../etc/passw"); // a name that leaves the folder
  QByteArray shortHash = entry;
  shortHash.replace(QByteArray(64, 'a'), QByteArray(63, 'a'));
  QByteArray badMonth = entry;
  badMonth.replace(" 2026-01 ", " 2026-13 ");
  QByteArray badMerged = entry;
  badMerged.replace(" - /l/a.1", " ../merged.cache /l/a.1");
  QByteArray negative = entry;
  negative.replace(" 99 ", " -99 ");
  // Each text is invalid in one way, and the error must contain the given fragment. Most give the
  // line number where the problem was found.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"other file", "<html>\n", "line 1"},
      {"newer version", "kestrum-history 2\nkeep on\n", "newer"},
      {"keep twice", "kestrum-history 1\nkeep on\nkeep off\n", "line 3"},
      {"keep maybe", "kestrum-history 1\nkeep maybe\n", "line 2"},
      {"unknown entry", "kestrum-history 1\nforget all\n", "unknown"},
      {"cache outside the folder", "kestrum-history 1\n" + wrongCache + "\n", "line 2"},
      {"short hash", "kestrum-history 1\n" + shortHash + "\n", "line 2"},
      {"month 13", "kestrum-history 1\n" + badMonth + "\n", "line 2"},
      {"merged cache outside the folder", "kestrum-history 1\n" + badMerged + "\n", "merged"},
      {"negative count", "kestrum-history 1\n" + negative + "\n", "line 2"},
      {"missing field", "kestrum-history 1\n" + entry.left(entry.lastIndexOf(' ')) + "\n",
       "line 2"},
      {"same log twice", "kestrum-history 1\n" + entry + "\n" + entry + "\n", "twice"},
      {"too large", QByteArray(kMaxLedgerBytes + 1, '#'), "larger"},
  };
  // The ledger starts filled, so a parse that fails partway can be caught if it wrote anything
  // into it.
  for (const Case &c : cases) {
    HistoryLedger ledger{true, {sampleEntry('z', QStringLiteral("/kept"))}};
    const HistoryLedger before = ledger;
    const Result r = ParseHistoryLedger(c.text, ledger);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << c.name << ": " << qPrintable(r.error);
    EXPECT_EQ(ledger, before) << c.name; // nothing half read
  }
}

TEST(HistoryLedgerFile, MissingMeansNoHistoryAndWritingReplacesIt) {
  QTemporaryDir dir;
  // A profile file's history folder sits beside it, with the profile's suffix replaced by
  // ".history/".
  const QString folder = HistoryFolderOf(dir.filePath(QStringLiteral("Site.Kestrum")));
  EXPECT_EQ(folder, dir.filePath(QStringLiteral("Site.history/")));
  HistoryLedger ledger{true, {}};
  // A missing ledger is not an error: reading succeeds and clears keep, although the ledger
  // started with keep set.
  ASSERT_TRUE(ReadHistoryLedger(folder, ledger).ok());
  EXPECT_FALSE(ledger.keep);
  ledger.keep = true;
  ledger.entries << sampleEntry('c', QStringLiteral("/l/c.1"));
  ASSERT_TRUE(WriteHistoryLedger(folder, ledger).ok());
  HistoryLedger read;
  ASSERT_TRUE(ReadHistoryLedger(folder, read).ok());
  EXPECT_EQ(read, ledger);
  // The keep value is invalid, so reading must report a damaged ledger. The file must also stay in
  // the folder.
  test::writeAll(folder + QLatin1String(kHistoryLedgerFile), "kestrum-history 1\nkeep sometimes\n");
  const Result damaged = ReadHistoryLedger(folder, read);
  EXPECT_TRUE(damaged.error.contains(QLatin1String("damaged"))) << qPrintable(damaged.error);
  EXPECT_TRUE(
      QDir(folder)
          .entryList(QDir::Hidden | QDir::Files)
          .contains(QLatin1String(kHistoryLedgerFile))); // a damaged ledger is not thrown away
}

// The command text is parsed as if it were read from a config file at that path. A parse failure
// is recorded, but the settings are still computed.
FrozenSettings frozenOf(const char *text) {
  CommandFile commands;
  EXPECT_TRUE(
      ReadCommandText(QString::fromLatin1(text), QStringLiteral("/nowhere/analog.cfg"), commands)
          .ok());
  return FrozenSettingsOf(commands);
}

TEST(FrozenSettings, FingerprintFollowsWhatACacheFreezesOnly) {
  const char *base = "LOGFILE ./a.log\nHOSTEXCLUDE 10.*\nFILEALIAS /a /b\nHOSTNAME site\n";
  const FrozenSettings original = frozenOf(base);
  EXPECT_EQ(original.fingerprint.size(), 64);
  struct Case {
    const char *name;
    const char *text;
    bool same;
  };
  // Changing the log, the output file or the host name, or changing blanks and quotes, must leave
  // the fingerprint as it was. Changing any exclusion, inclusion or alias, their order, the log
  // time offset or a FROM period must change it.
  const Case cases[] = {
      {"other log, report and layout",
       "LOGFILE ./b.log\nHOSTEXCLUDE 10.*\nOUTFILE x\nFILEALIAS /a /b\nHOSTNAME other\n", true},
      {"blanks and quotes", "LOGFILE ./a.log\nHOSTEXCLUDE   \"10.*\"\nFILEALIAS /a  /b\n", true},
      {"another exclusion", "LOGFILE ./a.log\nHOSTEXCLUDE 11.*\nFILEALIAS /a /b\n", false},
      {"an inclusion added",
       "LOGFILE ./a.log\nHOSTEXCLUDE 10.*\nFILEALIAS /a /b\nFILEINCLUDE /x*\n", false},
      {"an alias changed", "LOGFILE ./a.log\nHOSTEXCLUDE 10.*\nFILEALIAS /a /c\n", false},
      {"order changed", "FILEALIAS /a /b\nHOSTEXCLUDE 10.*\n", false},
      {"log time offset", "HOSTEXCLUDE 10.*\nFILEALIAS /a /b\nLOGTIMEOFFSET 60\n", false},
      {"a period", "HOSTEXCLUDE 10.*\nFILEALIAS /a /b\nFROM 260101\n", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(frozenOf(c.text).fingerprint == original.fingerprint, c.same) << c.name;
  // The later FROM replaces the earlier one. The result keeps one FROM and one TO, with FROM
  // listed first.
  EXPECT_EQ(frozenOf("FROM 250101\nTO 251231\nFROM 260101\n").fromTo,
            (QStringList{QStringLiteral("FROM 260101"), QStringLiteral("TO 251231")}));
}

} // namespace
} // namespace kestrum
