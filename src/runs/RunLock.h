#pragma once

#include "platform/Result.h"

#include <QList>
#include <QString>

#include <memory>

namespace kestrum {

// What two runs of one program folder may share. Two runs wait for each
// other only when they claim the same resource: the same profile, the
// program folder's analog.cfg (with the analyser messages kept beside it),
// the same report, or the same DNS cache file. The kinds are listed in the
// order a run takes their locks.
enum class RunResource { Profile, CommandFile, Report, DnsCache };

struct ResourceClaim {
  RunResource kind = RunResource::Profile;
  QString path;        // absolute, symbolic links resolved: the lock's key
  bool shared = false; // only read: other readers may hold it at the same time
  friend bool operator==(const ResourceClaim &, const ResourceClaim &) = default;
};

// The claim on path, resolved the way the lock keys it (canonical where the
// file or its folder exists, cleaned and absolute otherwise).
ResourceClaim ClaimOn(RunResource kind, const QString &path, bool shared = false);

// "the report /p/Report.html" and the like.
QString DescribeClaim(const ResourceClaim &claim);

// The report and the DNS cache that the analyser's command file at
// configPath makes a run write (relative names count from programDir).
// The DNS cache is claimed for reading when the file says "DNS READ" and
// nothing else writes it, exclusively when the analyser looks names up or
// writes the cache, or when an outside resolver writes it first
// (resolverWrites); not at all for "DNS NONE". A report that goes to
// standard output is no claim. Fails when the file cannot be read.
Result ClaimsOfCommandFile(const QString &configPath, const QString &programDir,
                           bool resolverWrites, QList<ResourceClaim> &claims);

// The locks of one run: an flock per claimed resource on a file of the
// program folder's ".kestrum-locks" folder named after the kind and a hash
// of the resource's path, so a lock dies with the process that holds it.
// The holder writes the name of its profile into the file for those who
// wait. Claims are taken in one fixed order (kind, then path), so two runs
// that wait for each other's resources cannot both wait for ever.
class RunLock {
public:
  static constexpr const char *kFolderName = ".kestrum-locks";

  explicit RunLock(QString programDir);
  ~RunLock();
  RunLock(const RunLock &) = delete;
  RunLock &operator=(const RunLock &) = delete;

  enum class Try { Taken, Busy, Failed };
  // Takes the claims not held yet, in order, without waiting, adding them
  // to those held. Busy: another run holds one (Blocking() and Holder());
  // the claims before it stay held. Failed: a lock file cannot be opened
  // (reason in Error()), or a claim comes before one already held.
  Try TryTake(QList<ResourceClaim> claims, const QString &profileName);
  // Drops every lock held.
  void Release();
  bool Holds(const ResourceClaim &claim) const;

  // The claim another run holds, and the profile named by that run (empty
  // when unknown).
  const ResourceClaim &Blocking() const { return blocking_; }
  QString Holder() const;
  QString Error() const { return error_; }

  // The lock file of a claim.
  QString LockFile(const ResourceClaim &claim) const;

private:
  struct Held;
  QString folder_;
  std::vector<std::unique_ptr<Held>> held_;
  ResourceClaim blocking_;
  QString error_;
};

} // namespace kestrum
