// The download's bytes, speed and time left in words.

#include "runs/TransferProgress.h"

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// First of three files, half of it in one second: 10 MiB/s; left are the
// other half and two more files of the same size, 50 MiB in all.
TEST(TransferProgress, SaysBytesSpeedAndTheWholeDownloadsTimeLeft) {
  TransferProgress p;
  p.StartFile(QStringLiteral("access.log.1"), 1, 3, 5000);
  p.Update(10 * MiB, 20 * MiB, 6000);
  EXPECT_EQ(p.Text(),
            QStringLiteral("access.log.1: 10.0 MiB of 20.0 MiB, 10.0 MiB/s, about 5 s left"));
  p.Update(20 * MiB, 20 * MiB, 7000);
  EXPECT_EQ(p.FinishFile(7000), QStringLiteral("access.log.1: 20.0 MiB in 2.0 s, 10.0 MiB/s"));

  // The second file: the speed counts everything so far, the time left the
  // third file at the average size.
  p.StartFile(QStringLiteral("access.log"), 2, 3, 7000);
  p.Update(0, 40 * MiB, 7000);
  EXPECT_EQ(p.Text(),
            QStringLiteral("access.log: 0 bytes of 40.0 MiB, 10.0 MiB/s, about 7 s left"));
  p.Update(30 * MiB, 40 * MiB, 10000);
  EXPECT_EQ(p.Text(), QStringLiteral("access.log: 30.0 MiB of 40.0 MiB, 10.0 MiB/s, about "
                                     "4 s left"));
}

TEST(TransferProgress, WithoutASizeOrASpeedSaysWhatItKnows) {
  TransferProgress p;
  p.StartFile(QStringLiteral("x.log"), 1, 1, 0);
  EXPECT_EQ(p.Text(), QStringLiteral("x.log: 0 bytes"));
  p.Update(512, -1, 0);
  EXPECT_EQ(p.Text(), QStringLiteral("x.log: 512 bytes"));
  p.Update(2048, -1, 1000);
  EXPECT_EQ(p.Text(), QStringLiteral("x.log: 2.0 KiB, 2.0 KiB/s"));
  EXPECT_EQ(p.FinishFile(1000), QStringLiteral("x.log: 2.0 KiB in 1.0 s, 2.0 KiB/s"));
  // An instant file: no speed to say.
  p.StartFile(QStringLiteral("y.log"), 1, 1, 1000);
  EXPECT_EQ(p.FinishFile(1000), QStringLiteral("y.log: 0 bytes in 0.0 s"));
}

// A resumed file counts only its new bytes for its speed; an unchanged one
// says so and takes no time from the next file.
TEST(TransferProgress, SaysWhatWasResumedOrLeftUnchanged) {
  TransferProgress p;
  p.StartFile(QStringLiteral("access.log"), 1, 2, 0);
  EXPECT_EQ(
      p.FinishResumed(20 * MiB, 2 * MiB, 1000),
      QStringLiteral("access.log: resumed at 20971520 bytes, 2.0 MiB new in 1.0 s, 2.0 MiB/s"));
  p.StartFile(QStringLiteral("error.log"), 2, 2, 1000);
  EXPECT_EQ(p.FinishUnchanged(5000), QStringLiteral("error.log: unchanged, not fetched"));
}

TEST(TransferProgress, LongWaitsReadInMinutesAndHours) {
  TransferProgress p;
  p.StartFile(QStringLiteral("big.log"), 1, 1, 0);
  p.Update(1 * MiB, 126 * MiB, 1000); // 125 MiB left at 1 MiB/s
  EXPECT_TRUE(p.Text().endsWith(QStringLiteral("about 2 min 5 s left"))) << p.Text().toStdString();
  p.Update(1 * MiB, 4000 * MiB, 1000);
  EXPECT_TRUE(p.Text().endsWith(QStringLiteral("about 1 h 6 min left"))) << p.Text().toStdString();
}

TEST(TransferProgress, IsDueAtMostFourTimesASecond) {
  TransferProgress p;
  p.StartFile(QStringLiteral("a"), 1, 1, 0);
  EXPECT_TRUE(p.Due(0));
  EXPECT_FALSE(p.Due(100));
  EXPECT_FALSE(p.Due(249));
  EXPECT_TRUE(p.Due(250));
}

} // namespace
