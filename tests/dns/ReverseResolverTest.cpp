// ReverseResolver's giving up, with a short silence against a real DNS
// server on 127.0.0.1 that answers each query after 150 ms.

#include "dns/ReverseResolver.h"
#include "DnsTestServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kestrum::dns;
using namespace kestrum::test;

namespace {

// Look-ups one at a time, each waiting 5 s for an answer: only the 400 ms
// silence can end a run before its first time-out.
TEST(ReverseResolver, GivesUpAfterASilenceThatEveryAnswerStartsAgain) {
  struct Case {
    const char *what;
    int stopAfter;
    const char *error; // empty: the run succeeds
  };
  const Case cases[] = {
      {"answers all, the run lasts many silences", -1, ""},
      {"answers 3, then stops", 3, "the name servers stopped answering"},
      {"never answers", 0, "the name server %1 does not answer"},
  };
  for (const Case &c : cases) {
    DnsTestServer server({{"192.0.2.1", "one.example"}}, {}, 150, c.stopAfter);
    ASSERT_TRUE(server.started());
    ResolverOptions options;
    options.inFlight = 1;
    options.server = server.address();
    options.timeoutMs = 5000;
    options.tries = 1;
    options.silenceMs = 400;
    std::vector<std::string> addresses;
    for (int i = 1; i <= 8; ++i)
      addresses.push_back("192.0.2." + std::to_string(i));
    std::vector<std::string> names(addresses.size(), "not called");
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool ok = ReverseResolver(options).run(
        addresses, [&](size_t index, const std::string &name) { names[index] = name; }, [] {}, 100,
        error);
    const QString expected = QString::fromLatin1(c.error).arg(server.address());
    EXPECT_EQ(ok, expected.isEmpty()) << c.what << qPrintable(error);
    EXPECT_EQ(error, expected) << c.what;
    if (ok) {
      EXPECT_GT(clock.elapsed(), 2 * options.silenceMs) << c.what;
      EXPECT_EQ(names[0], "one.example");
      EXPECT_EQ(names[7], "") << c.what;
    }
  }
}

} // namespace
