#pragma once

#include <QString>

namespace kestrum {

// The lock that keeps two runs on one program folder apart: they share
// analog.cfg, the report and the DNS cache files. An flock on a file in the
// program folder, so it dies with the process that holds it. The holder
// writes the name of its profile into the file for those who wait.
class RunLock {
public:
  static constexpr const char *kFileName = ".kestrum-run.lock";

  explicit RunLock(QString programDir);
  ~RunLock();
  RunLock(const RunLock &) = delete;
  RunLock &operator=(const RunLock &) = delete;

  enum class Try { Taken, Busy, Failed };
  // Takes the lock without waiting. Busy: another run holds it (its profile
  // in Holder()); Failed: the lock file cannot be opened (reason in Error()).
  Try TryTake(const QString &profileName);
  void Release();
  bool Held() const { return fd_ >= 0 && held_; }

  // The profile named by the run that holds the lock (empty when unknown).
  QString Holder() const;
  QString Error() const { return error_; }

private:
  QString path_;
  int fd_ = -1;
  bool held_ = false;
  QString error_;
};

} // namespace kestrum
