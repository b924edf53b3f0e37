/*
 * Tracks one download of several files. StartFile and Update hold the current file's bytes and
 * times. Each Finish call writes that file's line, and finish also adds the file's bytes and time
 * to the earlier totals. Those totals drive Rate and the time-left guess in Text, and Due limits
 * how often Text is shown.
 */
#include "TransferProgress.h"

#include <QLocale>

#include <cmath>

namespace kestrum {
namespace {

QString bytesText(qint64 bytes) {
  // The C locale keeps the separators fixed whatever the user's locale. A precision of 1 gives
  // texts such as "20.0 MiB".
  return QLocale::c().formattedDataSize(bytes, 1);
}

// "3 s", "2 min 5 s", "1 h 10 min".
QString durationText(double seconds) {
  // Seconds are rounded up: 2.1 s shows as "3 s", and 125 s as "2 min 5 s".
  const qint64 s = qint64(std::ceil(seconds));
  if (s < 60)
    return QStringLiteral("%1 s").arg(s);
  if (s < 3600)
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
  return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

} // namespace

void TransferProgress::StartFile(const QString &name, int index, int count, qint64 nowMs) {
  name_ = name;
  index_ = index;
  count_ = count;
  fileStartMs_ = nowMs_ = nowMs;
  done_ = 0;
  total_ = -1;
  lastShownMs_ = -1;
}

void TransferProgress::Update(qint64 done, qint64 total, qint64 nowMs) {
  done_ = done;
  total_ = total;
  nowMs_ = nowMs;
}

double TransferProgress::Rate() const {
  // With 10 MB earlier in 1000 ms and 5 MB now after 1000 ms, the rate is 15 MB over 2000 ms,
  // which is 7.5 MB/s.
  const qint64 ms = earlierMs_ + (nowMs_ - fileStartMs_);
  return ms > 0 ? double(earlierBytes_ + done_) * 1000.0 / double(ms) : 0.0;
}

QString TransferProgress::FinishFile(qint64 nowMs) {
  return finish(bytesText(done_), nowMs);
}

QString TransferProgress::FinishResumed(qint64 kept, qint64 received, qint64 nowMs) {
  done_ = received;
  return finish(QStringLiteral("resumed at %1 bytes, %2 new").arg(kept).arg(bytesText(received)),
                nowMs);
}

QString TransferProgress::FinishUnchanged(qint64 nowMs) {
  // The skipped file adds nothing to the earlier totals, and the next file's time starts here.
  nowMs_ = fileStartMs_ = nowMs;
  done_ = 0;
  return name_ + QStringLiteral(": unchanged, not fetched");
}

QString TransferProgress::finish(const QString &what, qint64 nowMs) {
  nowMs_ = nowMs;
  const qint64 ms = nowMs - fileStartMs_;
  // This rate covers this file alone, unlike Rate.
  const double rate = ms > 0 ? double(done_) * 1000.0 / double(ms) : 0.0;
  QString line =
      QStringLiteral("%1: %2 in %3 s").arg(name_, what).arg(double(ms) / 1000.0, 0, 'f', 1);
  if (rate > 0)
    line += QStringLiteral(", %1/s").arg(bytesText(qint64(rate)));
  earlierBytes_ += done_;
  earlierMs_ += ms;
  ++earlierFiles_;
  done_ = 0;
  fileStartMs_ = nowMs;
  return line;
}

QString TransferProgress::Text() const {
  QString text = name_ + QStringLiteral(": ") + bytesText(done_);
  if (total_ >= 0)
    text += QStringLiteral(" of ") + bytesText(total_);
  const double rate = Rate();
  if (rate <= 0)
    return text;
  text += QStringLiteral(", %1/s").arg(bytesText(qint64(rate)));
  if (total_ < 0)
    return text;
  // The files still to come are taken at the average size so far.
  const qint64 known = earlierBytes_ + total_;
  // With earlierBytes_ 40, total_ 20 and 2 earlier files, the average is 20. At index 3 of 5, 2
  // files remain, so left is 20 - done + 40.
  const double average = double(known) / double(earlierFiles_ + 1);
  const double left = double(total_ - done_) + average * double(qMax(0, count_ - index_));
  return text + QStringLiteral(", about %1 left").arg(durationText(left / rate));
}

bool TransferProgress::Due(qint64 nowMs) {
  // The first call after StartFile always passes, because lastShownMs_ is -1.
  if (lastShownMs_ >= 0 && nowMs - lastShownMs_ < 250)
    return false;
  lastShownMs_ = nowMs;
  return true;
}

} // namespace kestrum
