#pragma once

#include <QString>

namespace kestrum {

// Bytes, speed and time left of a download of several files, in words for
// the download window and kestrum-cli. Times are milliseconds of one clock
// the caller chooses (tests pass their own).
class TransferProgress {
public:
  // File index (1-based) of count starts at nowMs.
  void StartFile(const QString &name, int index, int count, qint64 nowMs);
  // done bytes of total (-1: the server did not say) have arrived.
  void Update(qint64 done, qint64 total, qint64 nowMs);
  // The file arrived whole: its line ("access.log: 20.0 MiB in 0.4 s,
  // 50.0 MiB/s").
  QString FinishFile(qint64 nowMs);
  // The file was brought up to date from the kept bytes of its local copy
  // on, received new bytes arriving ("access.log: resumed at 20971520
  // bytes, 1.0 MiB new in 0.1 s, 10.0 MiB/s").
  QString FinishResumed(qint64 kept, qint64 received, qint64 nowMs);
  // The local copy was up to date ("access.log: unchanged, not fetched").
  QString FinishUnchanged(qint64 nowMs);

  // "access.log: 12.0 MiB of 20.0 MiB, 45.6 MiB/s, about 3 s left" for the
  // file being fetched; the time left counts the files still to come at the
  // average size of those fetched so far.
  QString Text() const;
  // True when Text changed enough to be shown again (at most four times a
  // second).
  bool Due(qint64 nowMs);

private:
  double Rate() const;
  QString finish(const QString &what,
                 qint64 nowMs); // bytes per second over everything fetched so far

  QString name_;
  int index_ = 0, count_ = 0;
  qint64 fileStartMs_ = 0, nowMs_ = 0, lastShownMs_ = -1;
  qint64 done_ = 0, total_ = -1;
  qint64 earlierBytes_ = 0; // of the files fetched whole before this one
  qint64 earlierMs_ = 0;    // the time they took
  int earlierFiles_ = 0;
};

} // namespace kestrum
