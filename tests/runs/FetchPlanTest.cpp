// Which files are skipped, resumed or fetched whole, from sizes and times.

#include "runs/FetchPlan.h"

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 T = 1'700'000'000; // a time in seconds

// Each row gives the local copy's and the server's facts as {size, time}. A -1 marks a size or
// time the server did not tell, and the no-local-copy row passes a default FileFacts.
TEST(FetchPlan, DecidesFromSizeAndTime) {
  using K = FetchPlan::Kind;
  struct Case {
    const char *name;
    FileFacts local, remote;
    FetchPlan expected;
  };
  // In the large-copy row the resume starts 64 KiB before the local end, 1000 − 64 = 936 KiB, and
  // overlaps 64 KiB. A 100-byte copy is shorter than that, so it starts at 0 with all 100 bytes as
  // overlap. Rows ending in {} expect a default-constructed FetchPlan.
  const Case cases[] = {
      {"same size and time", {5000, T}, {5000, T}, {K::Skip, 0, 0}},
      {"same size, other time (replaced)", {5000, T}, {5000, T + 60}, {}},
      {"same size, older time (replaced)", {5000, T}, {5000, T - 60}, {}},
      {"grown, large copy: the last 64 KiB overlap",
       {1000 * KiB, T},
       {1100 * KiB, T + 5},
       {K::Resume, 936 * KiB, 64 * KiB}},
      {"grown, small copy: all of it overlaps", {100, T}, {300, T + 5}, {K::Resume, 0, 100}},
      {"grown within the same second", {100, T}, {300, T}, {K::Resume, 0, 100}},
      {"grown but older (a rotated log)", {100, T}, {300, T - 1}, {}},
      {"shrunk (rotated)", {5000, T}, {100, T + 5}, {}},
      {"empty local copy", {0, T}, {300, T + 5}, {}},
      {"no local copy", {}, {300, T}, {}},
      {"server tells no time", {5000, T}, {5000, -1}, {}},
      {"server tells no time, grown", {100, T}, {300, -1}, {}},
      {"server tells no size", {5000, T}, {-1, T}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const FetchPlan plan = planFetch(c.local, c.remote);
    EXPECT_EQ(int(plan.kind), int(c.expected.kind));
    EXPECT_EQ(plan.from, c.expected.from);
    EXPECT_EQ(plan.overlap, c.expected.overlap);
  }
}

} // namespace
