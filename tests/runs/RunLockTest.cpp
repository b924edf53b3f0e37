// What two runs claim and when one waits for the other: the report and the
// DNS cache a command file writes, and the locks on them.

#include "runs/RunLock.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;

// Lets googletest print QString values as quoted text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kestrum {
// Prints the claim's kind as an integer, then its path, then " shared" for a shared claim.
inline void PrintTo(const ResourceClaim &c, std::ostream *os) {
  *os << int(c.kind) << ' ' << c.path.toStdString() << (c.shared ? " shared" : "");
}
} // namespace kestrum

namespace {

class RunLockTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString programDir() const { return dir.path() + QLatin1Char('/'); }
  // Expected paths are built from the folder's canonical path, so the claims are expected to hold
  // resolved paths rather than the path as given.
  QString at(const QString &name) const { return QDir(dir.path()).canonicalPath() + '/' + name; }

  QTemporaryDir dir;
};

struct ClaimCase {
  const char *name;
  const char *commands;
  // Passed to ClaimsOfCommandFile. With it true, a DNS READ cache is claimed exclusively, not
  // shared, as the case AResolverWritesWhatTheAnalyserReads shows.
  bool resolverWrites;
  // Report path (relative to the folder, or absolute), DNS cache and how
  // it is claimed ("" for none).
  const char *report;
  const char *dnsCache;
  bool dnsShared;
};

// DNS NONE claims no cache even with a DNSFILE. READ shares it and LOOKUP claims it alone. A
// lower-case "write" with no DNSFILE claims "dnscache" in the folder. OUTFILE stdout or "-" claims
// no report. Of two OUTFILE lines the last is claimed, with its quotes removed.
const ClaimCase kClaimCases[] = {
    {"NoDnsNoCache", "OUTFILE ./r.html\nDNS NONE\nDNSFILE ./d.dns\n", false, "r.html", "", false},
    {"ReadingSharesTheCache", "OUTFILE stdout\nDNS READ\nDNSFILE ./d.dns\n", false, "", "d.dns",
     true},
    {"LookingUpWritesIt", "OUTFILE /elsewhere/x.html\nDNS LOOKUP\nDNSFILE d.dns\n", false,
     "/elsewhere/x.html", "d.dns", false},
    {"WritingWithTheAnalysersOwnName", "DNS write\nOUTFILE -\n", false, "", "dnscache", false},
    {"AResolverWritesWhatTheAnalyserReads", "DNS READ\nDNSFILE ./d.dns\n", true, "", "d.dns",
     false},
    {"TheLastOutfileCounts", "OUTFILE a.html\nOUTFILE \"b c.html\"\n", false, "b c.html", "",
     false},
};

class CommandFileClaims : public RunLockTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(CommandFileClaims, NameTheReportAndTheDnsCacheTheRunWrites) {
  const ClaimCase &c = GetParam();
  const QString config = programDir() + QStringLiteral("run.cfg");
  test::writeAll(config, c.commands);
  QList<ResourceClaim> expected;
  // Absolute names are used as given; relative ones are placed in the canonical folder.
  const auto path = [&](const char *name) {
    const QString given = QString::fromUtf8(name);
    return given.startsWith(QLatin1Char('/')) ? given : at(given);
  };
  // The expected list holds the report before the cache, and EXPECT_EQ compares whole lists, so
  // the order of the claims is part of what is checked.
  if (*c.report)
    expected << ResourceClaim{RunResource::Report, path(c.report), false};
  if (*c.dnsCache)
    expected << ResourceClaim{RunResource::DnsCache, path(c.dnsCache), c.dnsShared};
  QList<ResourceClaim> claims;
  ASSERT_TRUE(ClaimsOfCommandFile(config, programDir(), c.resolverWrites, claims).ok());
  EXPECT_EQ(claims, expected);
}

INSTANTIATE_TEST_SUITE_P(, CommandFileClaims, ::testing::ValuesIn(kClaimCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunLockTest, AnUnreadableCommandFileClaimsNothingAndSaysWhy) {
  // The list starts with a claim, so the test shows that a failed read empties it instead of
  // leaving earlier claims behind.
  QList<ResourceClaim> claims{ClaimOn(RunResource::Report, at(QStringLiteral("old")))};
  const Result read =
      ClaimsOfCommandFile(at(QStringLiteral("missing.cfg")), programDir(), false, claims);
  EXPECT_FALSE(read.ok());
  EXPECT_TRUE(read.error.contains(QLatin1String("missing.cfg"))) << qPrintable(read.error);
  EXPECT_TRUE(claims.isEmpty());
}

struct MeetingCase {
  const char *name;
  ResourceClaim first, second; // paths relative to the folder
  bool waits;
};

// Two claims collide only when their kind and resolved path match. Two shared claims on one cache
// may coexist, but a shared and an exclusive one may not, in either order.
const MeetingCase kMeetingCases[] = {
    {"TheSameReport", {RunResource::Report, "r.html"}, {RunResource::Report, "r.html"}, true},
    {"TwoReports", {RunResource::Report, "r.html"}, {RunResource::Report, "s.html"}, false},
    {"TheSameReportThroughALink",
     {RunResource::Report, "r.html"},
     {RunResource::Report, "link/r.html"},
     true},
    {"AReportAndACacheOfOneName", {RunResource::Report, "x"}, {RunResource::DnsCache, "x"}, false},
    {"TwoReadersOfACache",
     {RunResource::DnsCache, "d.dns", true},
     {RunResource::DnsCache, "d.dns", true},
     false},
    {"AWriterAfterAReader",
     {RunResource::DnsCache, "d.dns", true},
     {RunResource::DnsCache, "d.dns", false},
     true},
    {"AReaderAfterAWriter",
     {RunResource::DnsCache, "d.dns", false},
     {RunResource::DnsCache, "d.dns", true},
     true},
};

class Meetings : public RunLockTest, public ::testing::WithParamInterface<MeetingCase> {};

TEST_P(Meetings, TwoRunsWaitOnlyWhenTheyClaimTheSameThing) {
  const MeetingCase &c = GetParam();
  // The link inside the folder points back to the folder itself, so "link/r.html" names the same
  // file as "r.html".
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
  const auto claim = [&](const ResourceClaim &given) {
    return ClaimOn(given.kind, programDir() + given.path, given.shared);
  };
  // Two locks on one program folder stand for two runs that see each other's claims.
  RunLock one(programDir()), other(programDir());
  ASSERT_EQ(one.TryTake({claim(c.first)}, QStringLiteral("/p/One.Kestrum")), RunLock::Try::Taken);
  const RunLock::Try second = other.TryTake({claim(c.second)}, QStringLiteral("/p/Two.Kestrum"));
  EXPECT_EQ(second, c.waits ? RunLock::Try::Busy : RunLock::Try::Taken);
  // A busy run can tell which claim it waits on and which profile holds it, the name the holder
  // gave to TryTake.
  if (c.waits) {
    EXPECT_EQ(other.Blocking().path, claim(c.second).path);
    EXPECT_EQ(other.Holder(), QStringLiteral("/p/One.Kestrum"));
  }
  // After the first run releases, the same claim that was busy must be taken.
  one.Release();
  EXPECT_EQ(other.TryTake({claim(c.second)}, QStringLiteral("/p/Two.Kestrum")),
            RunLock::Try::Taken);
}

INSTANTIATE_TEST_SUITE_P(, Meetings, ::testing::ValuesIn(kMeetingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Claims are taken in one order whatever order they are given in, and a
// claim that would come before one held is refused: two runs then never
// hold one thing each while waiting for the other's.
TEST_F(RunLockTest, ClaimsAreTakenInOneOrderOnly) {
  const ResourceClaim profile = ClaimOn(RunResource::Profile, at(QStringLiteral("a.Kestrum")));
  const ResourceClaim report = ClaimOn(RunResource::Report, at(QStringLiteral("r.html")));
  RunLock first(programDir()), second(programDir());
  // The claims are given with the report first, yet the profile is ordered first. The second run's
  // Busy at the profile, holding no report, shows that.
  ASSERT_EQ(first.TryTake({report, profile}, QStringLiteral("first")), RunLock::Try::Taken);
  EXPECT_TRUE(first.Holds(profile));
  // The second run waits at the profile, before it has taken the report.
  EXPECT_EQ(second.TryTake({report, profile}, QStringLiteral("second")), RunLock::Try::Busy);
  EXPECT_EQ(second.Blocking(), profile);
  EXPECT_FALSE(second.Holds(report));

  // This lock already holds a cache claim, and a later report claim is refused as out of order. So
  // a report sorts before a cache, and a second TryTake on the same lock adds to what it holds.
  RunLock late(programDir());
  ASSERT_EQ(late.TryTake({ClaimOn(RunResource::DnsCache, at(QStringLiteral("d")))}, {}),
            RunLock::Try::Taken);
  EXPECT_EQ(late.TryTake({ClaimOn(RunResource::Report, at(QStringLiteral("s.html")))}, {}),
            RunLock::Try::Failed);
  EXPECT_TRUE(late.Error().contains(QLatin1String("out of order"))) << qPrintable(late.Error());
}

} // namespace
