/*
 * Keeps runs that touch the same files apart through flock on per-resource lock files in a folder
 * under the program directory. ClaimOn turns a path into a claim keyed by its real name,
 * ClaimsOfCommandFile derives the report and DNS cache claims a command file implies, and
 * RunLock::TryTake takes a batch of claims without waiting, keeping each lock's descriptor open in
 * held_ until Release or destruction. Claims are taken sorted by kind then path, and later batches
 * may only add claims that sort after those already held. A run that meets a held lock gets Busy,
 * and Holder() reads the name written into that lock file.
 */
#include "RunLock.h"

#include "profile/CommandReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrum {
namespace {

// Caps the holder name both written to and read from a lock file.
constexpr int kMaxHolderBytes = 4096;

// A tag in each lock file's name, so claims of different kinds on the same path use different
// files.
const char *kindName(RunResource kind) {
  switch (kind) {
  case RunResource::Profile: return "profile";
  case RunResource::CommandFile: return "config";
  case RunResource::Report: return "report";
  case RunResource::DnsCache: return "dns";
  }
  return "resource";
}

// Orders claims by kind, then path; TryTake takes locks in this order.
bool claimBefore(const ResourceClaim &a, const ResourceClaim &b) {
  if (a.kind != b.kind)
    return a.kind < b.kind;
  return a.path < b.path;
}

// The last use of the command name, with its arguments (none when absent).
QStringList lastCommand(const CommandFile &commands, QLatin1String name) {
  QStringList arguments;
  for (const CommandLine &line : commands.lines)
    if (line.kind == CommandLine::Command && line.name == name)
      arguments = line.arguments.isEmpty() ? QStringList{QString()} : line.arguments;
  return arguments;
}

} // namespace

ResourceClaim ClaimOn(RunResource kind, const QString &path, bool shared) {
  // A relative path is made absolute against the process's current folder before cleaning.
  const QFileInfo file(QDir::cleanPath(QDir().absoluteFilePath(path)));
  QString key = file.canonicalFilePath();
  // A file not yet created has no canonical name; its folder's real name plus its own file name is
  // used instead, so two spellings of one folder, e.g. through a symlink, give the same key.
  if (key.isEmpty()) { // not there yet: its folder's real name and its own
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    // If the folder is missing too, the cleaned absolute path is the key.
    key = folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
  }
  return {kind, key, shared};
}

QString DescribeClaim(const ResourceClaim &claim) {
  switch (claim.kind) {
  case RunResource::Profile: return QStringLiteral("the profile ") + claim.path;
  case RunResource::CommandFile: return QStringLiteral("the command file ") + claim.path;
  case RunResource::Report: return QStringLiteral("the report ") + claim.path;
  case RunResource::DnsCache: return QStringLiteral("the DNS cache ") + claim.path;
  }
  return claim.path;
}

Result ClaimsOfCommandFile(const QString &configPath, const QString &programDir,
                           bool resolverWrites, QList<ResourceClaim> &claims) {
  claims.clear();
  CommandFile commands;
  if (Result read = ReadCommandFile(configPath, commands); !read.ok())
    return read;
  const QDir base(programDir);
  const QString outFile = lastCommand(commands, QLatin1String("OUTFILE")).value(0);
  // "-" or "stdout" in any case means no report file to claim.
  const bool toStdout = outFile == QLatin1String("-") ||
                        outFile.compare(QLatin1String("stdout"), Qt::CaseInsensitive) == 0;
  // A name with date codes is claimed as written: runs with the same
  // pattern meet on the same files.
  if (!outFile.isEmpty() && !toStdout)
    claims << ClaimOn(RunResource::Report, base.absoluteFilePath(outFile));

  // Only the READ, LOOKUP and WRITE modes touch the cache file.
  const QString mode = lastCommand(commands, QLatin1String("DNS")).value(0).toUpper();
  const bool reads = mode == QLatin1String("READ");
  const bool writes = mode == QLatin1String("LOOKUP") || mode == QLatin1String("WRITE");
  if (resolverWrites || reads || writes) {
    QString cache = lastCommand(commands, QLatin1String("DNSFILE")).value(0);
    if (cache.isEmpty())
      cache = QStringLiteral("dnscache"); // the analyser's own default name
    // Shared only when nothing writes the cache: e.g. DNS READ with resolverWrites false gives
    // shared true; LOOKUP, WRITE or resolverWrites make it exclusive.
    claims << ClaimOn(RunResource::DnsCache, base.absoluteFilePath(cache),
                      !(resolverWrites || writes));
  }
  return Result::success();
}

struct RunLock::Held {
  ResourceClaim claim;
  int fd = -1;
};

RunLock::RunLock(QString programDir) : folder_(programDir + QLatin1String(kFolderName)) {}

RunLock::~RunLock() {
  Release();
}

QString RunLock::LockFile(const ResourceClaim &claim) const {
  // The kind plus the first 32 hex digits of the SHA-256 of the claim path give a fixed-length
  // file name whatever the path's length or characters.
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(claim.path), QCryptographicHash::Sha256)
          .toHex()
          .left(32);
  return folder_ + QLatin1Char('/') + QLatin1String(kindName(claim.kind)) + QLatin1Char('-') +
         QString::fromLatin1(hash) + QStringLiteral(".lock");
}

bool RunLock::Holds(const ResourceClaim &claim) const {
  return std::any_of(held_.begin(), held_.end(), [&](const auto &h) {
    return h->claim.kind == claim.kind && h->claim.path == claim.path;
  });
}

RunLock::Try RunLock::TryTake(QList<ResourceClaim> claims, const QString &profileName) {
  // Sorting makes every batch lock in the same order.
  std::sort(claims.begin(), claims.end(), claimBefore);
  if (!QDir().mkpath(folder_)) {
    error_ = QStringLiteral("the lock folder %1 cannot be made").arg(folder_);
    return Try::Failed;
  }
  for (const ResourceClaim &claim : std::as_const(claims)) {
    // Claims this lock already holds are skipped, so TryTake can be called again with a larger
    // set.
    if (Holds(claim))
      continue;
    // A new claim must sort after the last one held, keeping the order every run locks in;
    // otherwise the call fails.
    if (!held_.empty() && !claimBefore(held_.back()->claim, claim)) {
      error_ = QStringLiteral("%1 is claimed out of order").arg(DescribeClaim(claim));
      return Try::Failed;
    }
    const QString path = LockFile(claim);
    // O_CREAT makes the lock file on first use; O_CLOEXEC stops exec'd child processes inheriting
    // the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
      return Try::Failed;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, (claim.shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      // Locks taken earlier in this call stay in held_; the blocking claim is kept for Holder().
      if (error == EWOULDBLOCK) {
        blocking_ = claim;
        return Try::Busy;
      }
      error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
      return Try::Failed;
    }
    // Readers share the file: each writes its name over the last one's.
    const QByteArray name = profileName.toUtf8().left(kMaxHolderBytes);
    // Failing to record the name does not undo the lock.
    if (::ftruncate(fd, 0) == 0)
      (void)::pwrite(fd, name.constData(), size_t(name.size()), 0);
    held_.push_back(std::make_unique<Held>(Held{claim, fd}));
  }
  return Try::Taken;
}

void RunLock::Release() {
  for (const auto &h : held_) {
    // An exclusive holder empties the file; a shared holder leaves it, since other readers may
    // still hold it.
    if (!h->claim.shared)
      (void)::ftruncate(h->fd, 0);
    ::close(h->fd); // closing drops the flock
  }
  held_.clear();
}

QString RunLock::Holder() const {
  // Reads the name written by the last taker of the blocking claim's lock file; empty when the
  // file cannot be opened.
  QFile file(LockFile(blocking_));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.read(kMaxHolderBytes)).trimmed();
}

} // namespace kestrum
