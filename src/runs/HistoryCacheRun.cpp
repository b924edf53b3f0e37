/*
 * Runs the analyser to build a history cache and prepares cache files: `Start` checks disk room,
 * builds the argument list and launches the process. `Finish` waits for it, judges the outcome
 * from its exit, its standard-error summary and the cache's last byte, then renames the cache into
 * place. `Abandon`, which the destructor also calls, kills an unfinished run and removes both
 * temporary files. `Start` must come before `Finish` or `Abandon`. `CompressCache` and
 * `HistoryTemporaryName` follow the same pattern of writing under a fresh temporary name in the
 * target folder and renaming over the final name.
 */
#include "HistoryCacheRun.h"

#include "profile/ConfigWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

namespace kestrum {
namespace {

// A cache run that takes longer than this is stopped and fails.
constexpr int kCacheRunLimitMs = 12 * 60 * 60 * 1000;
// What is read back of a cache run's messages.
constexpr qint64 kMessagesTailBytes = 1 << 20;
// Room kept free beyond what a cache may take.
constexpr qint64 kRoomMargin = 1 << 20;

// Bytes this user may still write on the disk holding path (-1: unknown).
qint64 freeBytes(const QString &path) {
  // A failed `statvfs` yields -1, which callers read as "unknown" and do not treat as a full disk.
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
    return -1;
  // Root may also use the reserved blocks, so it gets `f_bfree`; other users get `f_bavail`. For
  // example, 1000 available blocks with an `f_frsize` of 4096 give 4,096,000 bytes.
  return qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * qint64(fs.f_frsize);
}

// False for an unreadable or empty file, so a zero-length cache counts as cut short.
bool endsWithLineEnd(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
    return false;
  file.seek(file.size() - 1);
  return file.read(1) == "\n";
}

QString tailOf(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // Only the last 1 MiB is kept. A 3 MiB messages file is read from offset 2 MiB on, while a
  // shorter one is read whole.
  file.seek(qMax<qint64>(0, file.size() - kMessagesTailBytes));
  return QString::fromLocal8Bit(file.readAll());
}

QString command(const char *keyword, const QString &value) {
  // Yields "+CKEYWORD value", with the value passed through `AnalogArgument` as it stands.
  return QStringLiteral("+C") + QLatin1String(keyword) + QLatin1Char(' ') + AnalogArgument(value);
}

} // namespace

QString HistoryTemporaryName(const QString &folder, const QString &suffix) {
  // Draws random 64-bit hex names until one does not exist yet.
  for (;;) {
    const QString name = folder + QLatin1String(kHistoryTemporaryPrefix) +
                         QString::number(QRandomGenerator::global()->generate64(), 16) + suffix;
    if (!QFileInfo::exists(name))
      return name;
  }
}

Result CheckAnalyserArguments(const QStringList &args) {
  // Length is measured in encoded bytes, not characters, because the analyser's limit applies to
  // what reaches its command line.
  for (const QString &arg : args)
    if (QFile::encodeName(arg).size() > kMaxAnalyserArgument)
      return Result::failure(
          QStringLiteral("the analyser takes no command longer than %1 characters, and "
                         "\"%2\" is %3: give the profile, its history folder or its logs a "
                         "shorter path")
              .arg(kMaxAnalyserArgument)
              .arg(arg.mid(2))
              .arg(QFile::encodeName(arg).size()));
  return Result::success();
}

bool IsGzipFile(const QString &path) {
  QFile file(path);
  // Checks the two-byte gzip magic number. A missing, unreadable or one-byte file gives false.
  return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\x1f\x8b", 2);
}

Result CompressCache(const QString &cache) {
  QFile in(cache);
  if (!in.open(QIODevice::ReadOnly))
    return Result::failure(QStringLiteral("%1 cannot be read").arg(cache));
  // The temporary file lies in the cache's own folder, so the final rename stays on one file
  // system.
  const QString temporary = HistoryTemporaryName(QFileInfo(cache).absolutePath() + QLatin1Char('/'),
                                                 QStringLiteral(".cache"));
  // Mode "wb1" writes with compression level 1, the fastest.
  gzFile out = gzopen(QFile::encodeName(temporary).constData(), "wb1");
  if (!out)
    return Result::failure(QStringLiteral("%1 cannot be written").arg(temporary));
  bool ok = true;
  while (ok && !in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    // An empty read before `atEnd` means a read error and stops the loop as a failure.
    ok =
        !chunk.isEmpty() && gzwrite(out, chunk.constData(), unsigned(chunk.size())) == chunk.size();
  }
  // `gzclose` is evaluated first so the gzip stream is always closed and flushed, even after a
  // failed write, and its own failure counts too.
  ok = gzclose(out) == Z_OK && ok;
  // The rename replaces the uncompressed cache only after the compressed copy was written and
  // closed without error. Otherwise the original stays and the temporary file is removed.
  if (!ok || std::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(cache).constData()) != 0) {
    QFile::remove(temporary);
    return Result::failure(QStringLiteral("%1 could not be compressed").arg(cache));
  }
  return Result::success();
}

CacheRun::CacheRun(QString analyser, QString programDir, QString folder,
                   const std::atomic<bool> *stop)
    : analyser_(std::move(analyser)), programDir_(std::move(programDir)),
      folder_(std::move(folder)), stop_(stop) {}

CacheRun::~CacheRun() {
  Abandon();
}

Result CacheRun::Start(QStringList args, qint64 sizeBound) {
  if (!QDir().mkpath(folder_))
    return Result::failure(QStringLiteral("the history folder %1 cannot be made").arg(folder_));
  // The check is skipped when the free space is unknown (-1). With `sizeBound` at 10 MiB and a 1
  // MiB margin, a disk with exactly 10 MiB free is refused, since 11 MiB is needed.
  if (const qint64 free = freeBytes(folder_); free >= 0 && free < sizeBound + kRoomMargin)
    return Result::failure(
        QStringLiteral("the disk of %1 has %2 bytes free, too few for a cache of up to %3 bytes")
            .arg(folder_)
            .arg(free)
            .arg(sizeBound + kRoomMargin));
  temporary_ = HistoryTemporaryName(folder_, QStringLiteral(".cache"));
  messages_ = HistoryTemporaryName(folder_, QStringLiteral(".messages"));
  // The arguments are checked only after these are appended, so the length check also covers the
  // temporary cache path.
  args << command("CACHEOUTFILE", temporary_) << QStringLiteral("+COUTPUT NONE")
       << QLatin1String(kLogSummaryArgument);
  if (Result r = CheckAnalyserArguments(args); !r.ok())
    return r;
  process_.setWorkingDirectory(programDir_);
  process_.setStandardInputFile(QProcess::nullDevice());
  process_.setStandardOutputFile(QProcess::nullDevice());
  // Standard error goes to a file so `Finish` can read the analyser's summary back after it ends.
  process_.setStandardErrorFile(messages_);
  // The cache run ends with the run that started it.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_.start(analyser_, args);
  // Set even if the start fails later, so that `Finish` or `Abandon` still clean up.
  started_ = true;
  return Result::success();
}

Result CacheRun::Finish(const QString &cachePath) {
  // A run started ahead may have ended already: waitForFinished answers
  // false for a process that did, so the state is what tells.
  const bool started = process_.waitForStarted() || process_.error() != QProcess::FailedToStart;
  // Waited for in short steps, so that a stop is heard.
  QElapsedTimer waited;
  waited.start();
  bool stopped = false;
  while (started && process_.state() != QProcess::NotRunning && !stopped &&
         waited.elapsed() < kCacheRunLimitMs) {
    // Each wait lasts at most 50 ms, so a stop request is noticed within that time. The loop also
    // ends after `kCacheRunLimitMs` (12 hours).
    process_.waitForFinished(50);
    stopped = stop_ && stop_->load();
  }
  // A run stopped meanwhile enters nothing more, even a cache just made.
  stopped = stop_ && stop_->load();
  // A run that hit the time limit or was stopped is still running here; it is killed and waited
  // for before its files are touched.
  const bool ended = started && process_.state() == QProcess::NotRunning;
  if (!ended && process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
  // Cleared before cleanup so the destructor's `Abandon` does nothing more for this run.
  started_ = false;
  said_ = tailOf(messages_);
  QFile::remove(messages_);
  summary_ = SummariseAnalyserOutput(said_);
  // The reasons are tried in order and only the first that applies is reported. For example, a
  // non-zero exit code hides a fatal error in the summary.
  QString why;
  if (!started)
    why = QStringLiteral("the analyser could not be started");
  else if (stopped)
    why = QStringLiteral("the run was stopped");
  else if (!ended)
    why = QStringLiteral("the analyser did not end");
  else if (process_.exitStatus() != QProcess::NormalExit)
    why = QStringLiteral("the analyser was killed");
  else if (process_.exitCode() != 0)
    why = QStringLiteral("the analyser ended with exit code %1").arg(process_.exitCode());
  else if (!summary_.fatalError.isEmpty())
    why = summary_.fatalError;
  else if (!summary_.unopenedLogs.isEmpty())
    why = QStringLiteral("the analyser could not open %1")
              .arg(summary_.unopenedLogs.join(QStringLiteral(", ")));
  else if (QFileInfo(temporary_).size() <= 0)
    why = QStringLiteral("the analyser wrote no cache");
  else if (freeBytes(folder_) == 0 || !endsWithLineEnd(temporary_))
    why = QStringLiteral("the cache was cut short (is the disk full?)");
  // The cache takes its final name only when no reason was found. On failure, `errno` from
  // `rename` is shown in words.
  if (why.isEmpty() && std::rename(QFile::encodeName(temporary_).constData(),
                                   QFile::encodeName(cachePath).constData()) != 0)
    why = QStringLiteral("the cache could not be put in place (%1)")
              .arg(QString::fromLocal8Bit(std::strerror(errno)));
  if (!why.isEmpty()) {
    // Any failure leaves no temporary cache behind, and `cachePath` keeps whatever it held before.
    QFile::remove(temporary_);
    return Result::failure(why);
  }
  return Result::success();
}

void CacheRun::Abandon() {
  // Nothing is done unless a run was started and not yet finished, so calling this twice or after
  // `Finish` has no effect.
  if (!started_)
    return;
  started_ = false;
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
  QFile::remove(temporary_);
  QFile::remove(messages_);
}

} // namespace kestrum
