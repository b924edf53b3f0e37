// kestrum-dns as the run pipeline starts it, against a real DNS server.

#include "DnsTestServer.h"
#include "dns/DnsCacheFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

using namespace kestrum::test;

namespace {

struct ResolverRun {
  int exitCode = -1;
  QString out, err;
};

// Waits up to 60 s for kestrum-dns to finish. On a time-out the process is killed and reaped, and
// the run comes back with exit code -1 and empty output.
ResolverRun runResolver(const QString &dir, const QStringList &args) {
  QProcess process;
  process.setWorkingDirectory(dir);
  process.start(QStringLiteral(KESTRUM_PROGRAM_DIR_BUILT "kestrum-dns"), args);
  ResolverRun run;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  // A crash also maps to -1, which keeps it apart from the 0, 1 and 2 exit codes the tests expect.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// One line in Common Log Format; the tests vary only the host field.
QByteArray logLine(const char *host) {
  return QByteArray(host) + " - - [10/Oct/2025:13:55:36 +0000] \"GET / HTTP/1.1\" 200 512\n";
}

// Writes a gzip file whose name matches the ./access.log* pattern in the config, so the resolver
// has to read compressed logs.
void writeGzip(const QString &path, const QByteArray &bytes) {
  gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
  gzwrite(gz, bytes.constData(), static_cast<unsigned>(bytes.size()));
  gzclose(gz);
}

// The cache's entries as address -> name (damaged lines left out); an
// address written twice shows as "twice".
std::map<std::string, std::string> cacheEntries(const QString &path) {
  std::map<std::string, std::string> entries;
  for (const QByteArray &line : readAll(path).split('\n')) {
    kestrum::dns::CacheLine entry;
    // Lines the parser rejects are skipped. Since C++17 the right side of the assignment is
    // evaluated first, so count sees the map before operator[] inserts the address. An address
    // that appears on two lines therefore maps to "twice".
    if (kestrum::dns::ParseCacheLine(line.toStdString(), entry))
      entries[entry.address] = entries.count(entry.address) ? "twice" : entry.name;
  }
  return entries;
}

QString ptr(const char *dottedQuad) {
  const QStringList parts = QString::fromLatin1(dottedQuad).split(QLatin1Char('.'));
  return parts[3] + '.' + parts[2] + '.' + parts[1] + '.' + parts[0] + ".in-addr.arpa.";
}

class KestrumDns : public ::testing::Test {
protected:
  QString file(const char *name) const { return dir_.filePath(QLatin1String(name)); }
  // Writes a CRLF config whose LOGFILE lists a wildcard plus a file that never exists, for the
  // warning check. Any extra commands are appended after DNS READ.
  void writeConfig(const QByteArray &extra = {}) {
    writeAll(file("analog.cfg"), "LOGFILE ./access.log*,./missing.log\r\n"
                                 "DNSFILE ./test.KestrumDNS\r\n"
                                 "DNS READ\r\n" +
                                     extra);
  }
  // Uses 4 threads, the test server, a 300 ms time-out and a single try. Arguments in more come
  // after these defaults; the time-out test relies on a later --timeout replacing this one.
  ResolverRun resolve(const DnsTestServer &server, const QStringList &more = {}) {
    return runResolver(dir_.path(),
                       QStringList{"/G", "analog.cfg", "/T", "4", "--server", server.address(),
                                   "--timeout", "300", "--tries", "1"} +
                           more);
  }
  QTemporaryDir dir_;
};

TEST_F(KestrumDns, WritesTheNameOrAStarForEveryAddressOfPlainAndGzipLogs) {
  DnsTestServer server({{"192.0.2.1", "one.example"}, {"2001:db8::1", "six.example"}},
                       {"192.0.2.3"});
  ASSERT_TRUE(server.started());
  writeConfig();
  writeAll(file("access.log"), logLine("192.0.2.1") + logLine("192.0.2.2") +
                                   logLine("named.example.org") + "not a log line\n" +
                                   logLine("192.0.2.1"));
  writeGzip(file("access.log.1.gz"), logLine("2001:db8::1") + logLine("192.0.2.3"));

  // Minutes since the epoch, taken before the run. The first cache line's time stamp must fall
  // between this value and two minutes later.
  const qint64 before = QDateTime::currentSecsSinceEpoch() / 60;
  const ResolverRun run = resolve(server);
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
  EXPECT_EQ(cacheEntries(file("test.KestrumDNS")),
            (std::map<std::string, std::string>{{"192.0.2.1", "one.example"},
                                                {"192.0.2.2", "*"},
                                                {"192.0.2.3", "*"},
                                                {"2001:db8::1", "six.example"}}));
  kestrum::dns::CacheLine first;
  ASSERT_TRUE(kestrum::dns::ParseCacheLine(
      readAll(file("test.KestrumDNS")).split('\n').first().toStdString(), first));
  EXPECT_GE(first.minutes, before);
  EXPECT_LE(first.minutes, before + 2);
  // Each address was asked once; the name in the host field was not.
  EXPECT_EQ(server.queries().size(), 4);
  EXPECT_TRUE(server.queries().contains(
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa."));

  EXPECT_TRUE(run.err.contains("kestrum-dns: Warning F: Failed to open logfile ./missing.log"))
      << qPrintable(run.err);
  EXPECT_TRUE(run.out.contains("read 7 log lines from 2 files: 4 unique addresses, 0 fresh in "
                               "the cache, 4 to look up"))
      << qPrintable(run.out);
  EXPECT_TRUE(run.out.contains("\n1 log line not parseable, skipped\n")) << qPrintable(run.out);
  EXPECT_TRUE(run.out.contains("resolved 4 of 4 addresses, 2 unresolved, "));
  EXPECT_TRUE(run.out.contains(QRegularExpression(
      "\ndone: 4 addresses looked up in [0-9.]+ s \\([0-9,]+ per second\\), 2 resolved, 2 "
      "unresolved; 1 log line not parseable\nDNS cache ./test.KestrumDNS written\n$")))
      << qPrintable(run.out);
}

TEST_F(KestrumDns, AsksOnlyForStaleEntriesAndNothingOnASecondRun) {
  DnsTestServer server({{"192.0.2.1", "a.example"},
                        {"192.0.2.2", "b.example"},
                        {"192.0.2.3", "c.example"},
                        {"192.0.2.4", "d.example"},
                        {"192.0.2.5", "e.example"}});
  ASSERT_TRUE(server.started());
  writeConfig("DNSGOODHOURS 24\r\nDNSBADHOURS 2\r\n");
  const long long now = QDateTime::currentSecsSinceEpoch() / 60;
  const QByteArray fresh = QByteArray::number(now - 60);
  const QByteArray old = QByteArray::number(now - 25 * 60);
  const QByteArray oldCache = fresh + " 192.0.2.1 cached-a.example\n" +          // fresh name
                              fresh + " 192.0.2.2 *\n" +                         // fresh failure
                              old + " 192.0.2.3 cached-c.example\n" +            // stale name
                              QByteArray::number(now - 180) + " 192.0.2.4 *\n" + // stale failure
                              "a damaged line\n";
  writeAll(file("test.KestrumDNS"), oldCache);
  QByteArray log;
  for (const char *host : {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5"})
    log += logLine(host);
  writeAll(file("access.log"), log);

  ResolverRun run = resolve(server);
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
  QStringList asked = server.queries();
  asked.sort();
  EXPECT_EQ(asked, (QStringList{ptr("192.0.2.3"), ptr("192.0.2.4"), ptr("192.0.2.5")}));
  const QByteArray written = readAll(file("test.KestrumDNS"));
  // The fresh entries and the damaged line are written back first, unchanged and in their old
  // order.
  EXPECT_TRUE(written.startsWith(fresh + " 192.0.2.1 cached-a.example\n" + fresh +
                                 " 192.0.2.2 *\na damaged line\n"))
      << written.toStdString();
  EXPECT_EQ(cacheEntries(file("test.KestrumDNS")),
            (std::map<std::string, std::string>{{"192.0.2.1", "cached-a.example"},
                                                {"192.0.2.2", "*"},
                                                {"192.0.2.3", "c.example"},
                                                {"192.0.2.4", "d.example"},
                                                {"192.0.2.5", "e.example"}}));

  // After the first run all five entries are fresh. The second run must send no query and leave
  // the file byte for byte as it was.
  server.forgetQueries();
  run = resolve(server);
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
  EXPECT_TRUE(server.queries().isEmpty());
  EXPECT_EQ(readAll(file("test.KestrumDNS")), written);
  EXPECT_TRUE(run.out.contains("nothing to look up")) << qPrintable(run.out);
}

TEST_F(KestrumDns, ANameServerThatCannotBeReachedLeavesTheCacheAsItWas) {
  writeConfig();
  writeAll(file("access.log"), logLine("192.0.2.1") + logLine("192.0.2.2"));
  const QByteArray oldCache = "1000 192.0.2.1 old.example\n";
  writeAll(file("test.KestrumDNS"), oldCache);

  QString closedPort;
  {
    // Scoped so the server's destructor stops it, leaving an address on a port that has just been
    // freed.
    DnsTestServer gone({});
    ASSERT_TRUE(gone.started());
    closedPort = gone.address();
  }
  DnsTestServer mute({}, {"192.0.2.1", "192.0.2.2"});
  ASSERT_TRUE(mute.started());
  // Each dead server, the closed port and the mute one, must end the run with exit 1 and leave the
  // cache untouched.
  for (const QString &server : {closedPort, mute.address()}) {
    const ResolverRun run = runResolver(
        dir_.path(), {"/G", "analog.cfg", "--server", server, "--timeout", "200", "--tries", "1"});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(server);
    EXPECT_TRUE(run.err.contains("the name server " + server +
                                 " does not answer; the DNS cache "
                                 "./test.KestrumDNS is left as it was"))
        << qPrintable(run.err);
    EXPECT_EQ(readAll(file("test.KestrumDNS")), oldCache);
  }
}

// A server that answers the first 20 queries and then nothing, before 2,000
// addresses: timing out every one would take far longer than the run may.
// Each case leaves one rule to end the run: 50 time-outs in a row (100 ms
// each), or 10 s without an answer (no look-up times out in the test's time).
TEST_F(KestrumDns, NameServersThatStopAnsweringEndTheRunAndLeaveTheCacheAsItWas) {
  writeConfig();
  QByteArray log;
  for (int i = 0; i < 2000; ++i)
    log += logLine(qPrintable(QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1)));
  writeAll(file("access.log"), log);
  // The old cache mixes CRLF and LF endings and holds a damaged line. It must survive both cases
  // byte for byte.
  const QByteArray oldCache = "1000 10.0.0.1 old.example\r\na damaged line\n1001 10.0.0.2 *\n";
  struct Case {
    const char *rule;
    const char *timeoutMs;
    qint64 atLeastMs;
  };
  // With a 100 ms time-out, the 50 time-outs in a row end the run. With 600000 ms no look-up times
  // out, so only 10 s of silence can end it, and the run must last at least 10000 ms.
  const Case cases[] = {{"time-outs in a row", "100", 0}, {"silence", "600000", 10000}};
  for (const Case &c : cases) {
    writeAll(file("test.KestrumDNS"), oldCache);
    // The server answers the first 20 queries and none after them.
    DnsTestServer server({{"10.0.0.1", "first.example"}}, {}, 0, 20);
    ASSERT_TRUE(server.started());
    QElapsedTimer clock;
    clock.start();
    const ResolverRun run = resolve(server, {"--timeout", c.timeoutMs});
    EXPECT_EQ(run.exitCode, 1) << c.rule << qPrintable(run.out) << qPrintable(run.err);
    EXPECT_GE(clock.elapsed(), c.atLeastMs) << c.rule;
    EXPECT_TRUE(run.err.endsWith("kestrum-dns: the name servers stopped answering; the DNS "
                                 "cache ./test.KestrumDNS is left as it was\n"))
        << c.rule << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("written")) << c.rule << qPrintable(run.out);
    EXPECT_EQ(readAll(file("test.KestrumDNS")), oldCache) << c.rule;
    // The 20 answered, the time-outs that ended the run and those in flight.
    EXPECT_LT(server.queries().size(), 100) << c.rule;
  }
}

// 55 addresses never get an answer, more than the 50 in a row that end a
// run, but each amid addresses answered "no such name".
TEST_F(KestrumDns, AnswersBetweenTimeOutsKeepTheRunGoing) {
  writeConfig();
  QStringList silent;
  QByteArray log;
  for (int i = 0; i < 220; ++i) {
    const QString address = QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1);
    if (i % 4 == 3)
      silent << address;
    log += logLine(qPrintable(address));
  }
  writeAll(file("access.log"), log);
  DnsTestServer server({{"10.0.0.1", "first.example"}}, silent);
  ASSERT_TRUE(server.started());

  const ResolverRun run = resolve(server, {"--timeout", "100"});
  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
  const auto entries = cacheEntries(file("test.KestrumDNS"));
  EXPECT_EQ(entries.size(), 220u);
  EXPECT_EQ(entries.at("10.0.0.1"), "first.example");
  EXPECT_EQ(entries.at(silent.first().toStdString()), "*");
  EXPECT_TRUE(run.out.contains(", 1 resolved, 219 unresolved\n")) << qPrintable(run.out);
}

// Each bad option list must exit with 2 and print the usage text on stderr. --help prints it on
// stdout and exits 0. A command file that does not exist is an ordinary failure, exit 1.
TEST(KestrumDnsUsage, BadOptionsAreUsageErrors) {
  const QStringList bad[] = {{"/T", "0"},  {"/T", "5000"}, {"-t", "x"},
                             {"/T"},       {"--bogus"},    {"--timeout", "0"},
                             {"/X", "1"},  {"--tries=0"},  {"--threads=0"},
                             {"--server"}, {"-x"},         {"/G", "a.cfg", "extra"}};
  QTemporaryDir dir;
  for (const QStringList &args : bad) {
    const ResolverRun run = runResolver(dir.path(), args);
    EXPECT_EQ(run.exitCode, 2) << qPrintable(args.join(' '));
    EXPECT_TRUE(run.err.startsWith("kestrum-dns: ")) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("Usage: kestrum-dns")) << qPrintable(run.err);
  }
  const ResolverRun help = runResolver(dir.path(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("-t, --threads N, /T N"));
  // No command file: a failure, not a usage error.
  EXPECT_EQ(runResolver(dir.path(), {"--config=none.cfg"}).exitCode, 1);
}

// The Windows, short and long forms name the same options, in any order.
TEST(KestrumDnsUsage, EveryFormOfAnOptionIsTheSame) {
  // Every form is valid and names none.cfg, which does not exist. Exit code 1 with the file named
  // in stderr shows the options were parsed, not rejected as usage errors (exit 2).
  const QStringList forms[] = {{"/G", "none.cfg"},
                               {"/g", "none.cfg", "/t", "3"},
                               {"-g", "none.cfg"},
                               {"--config", "none.cfg"},
                               {"--tries=1", "--config=none.cfg", "--threads", "3"},
                               {"--timeout", "300", "/T", "3", "/G", "none.cfg", "--tries", "1"}};
  QTemporaryDir dir;
  for (const QStringList &args : forms) {
    const ResolverRun run = runResolver(dir.path(), args);
    EXPECT_EQ(run.exitCode, 1) << qPrintable(args.join(' '));
    EXPECT_TRUE(run.err.contains("none.cfg")) << qPrintable(run.err);
  }
}

} // namespace
