#include "HistoryStep.h"

#include "AnalyserMessages.h"
#include "HistoryRotation.h"
#include "HistorySettings.h"

#include "profile/ConfigWriter.h"
#include "profile/LogFileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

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

constexpr const char *kTemporaryPrefix = ".tmp-";
// Caches read one by one before they are merged into one.
constexpr qsizetype kMergeAfter = 4;
// A cache run that takes longer than this is stopped and the step fails.
constexpr int kCacheRunLimitMs = 12 * 60 * 60 * 1000;
// What is read back of a cache run's messages (its summary comes last).
constexpr qint64 kMessagesTailBytes = 1 << 20;

QString command(const char *keyword, const QString &value) {
  return QStringLiteral("+C") + QLatin1String(keyword) + QLatin1Char(' ') + AnalogArgument(value);
}

QString temporaryName(const QString &folder, const QString &suffix) {
  for (;;) {
    const QString name = folder + QLatin1String(kTemporaryPrefix) +
                         QString::number(QRandomGenerator::global()->generate64(), 16) + suffix;
    if (!QFileInfo::exists(name))
      return name;
  }
}

// Temporaries a killed step left behind. The run lock keeps every other
// step of this history out, so none of them is being written.
void removeTemporaries(const QString &folder) {
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QLatin1String(kTemporaryPrefix) + QLatin1Char('*')},
                                           QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(dir.filePath(name));
}

QString tailOf(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  file.seek(qMax<qint64>(0, file.size() - kMessagesTailBytes));
  return QString::fromLocal8Bit(file.readAll());
}

// Room kept free beyond what a cache may take.
constexpr qint64 kRoomMargin = 1 << 20;

// Bytes this user may still write on the disk holding path (-1: unknown).
qint64 freeBytes(const QString &path) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
    return -1;
  return qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * qint64(fs.f_frsize);
}

bool endsWithLineEnd(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
    return false;
  file.seek(file.size() - 1);
  return file.read(1) == "\n";
}

bool isGzip(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\x1f\x8b", 2);
}

// Compresses a cache in place (the analyser reads gzip-compressed caches
// by their content, whatever their name): written beside it under a
// temporary name and renamed over it.
Result compressCache(const QString &cache, const QString &temporary) {
  QFile in(cache);
  if (!in.open(QIODevice::ReadOnly))
    return Result::failure(QStringLiteral("%1 cannot be read").arg(cache));
  gzFile out = gzopen(QFile::encodeName(temporary).constData(), "wb1");
  if (!out)
    return Result::failure(QStringLiteral("%1 cannot be written").arg(temporary));
  bool ok = true;
  while (ok && !in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    ok =
        !chunk.isEmpty() && gzwrite(out, chunk.constData(), unsigned(chunk.size())) == chunk.size();
  }
  ok = gzclose(out) == Z_OK && ok;
  if (!ok || std::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(cache).constData()) != 0) {
    QFile::remove(temporary);
    return Result::failure(QStringLiteral("%1 could not be compressed").arg(cache));
  }
  return Result::success();
}

// "S: Earliest entry in cache file:  1/Nov/26:1000" and the like: the month.
QString monthOf(const QString &messages, const QString &which) {
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QRegularExpression re(
      QStringLiteral("S: %1 entry in logfile:\\s+\\d+/(\\w{3})/(\\d{2})").arg(which));
  const auto m = re.match(messages);
  if (!m.hasMatch())
    return {};
  for (int i = 0; i < 12; ++i)
    if (m.captured(1) == QLatin1String(kMonths[i])) {
      const int yy = m.captured(2).toInt();
      return QStringLiteral("%1-%2")
          .arg(yy < 70 ? 2000 + yy : 1900 + yy)
          .arg(i + 1, 2, 10, QLatin1Char('0'));
    }
  return {};
}

// The run's commands without its reporting period: the lines MakeCFG writes
// after "# Time Specs" belong to the run, not to the profile.
Result profileCommands(const QString &configPath, CommandFile &commands) {
  CommandFile all;
  if (Result r = ReadCommandFile(configPath, all); !r.ok())
    return r;
  commands = all;
  for (qsizetype i = all.lines.size() - 1; i >= 0; --i)
    if (all.lines[i].kind == CommandLine::Comment &&
        all.lines[i].text == QLatin1String("# Time Specs")) {
      commands.lines = all.lines.mid(0, i);
      break;
    }
  return Result::success();
}

} // namespace

QString MonthsOf(const HistoryEntry &entry) {
  const QString first = entry.firstMonth.isEmpty() ? QStringLiteral("?") : entry.firstMonth;
  const QString last = entry.lastMonth.isEmpty() ? QStringLiteral("?") : entry.lastMonth;
  return first == last ? first : first + QStringLiteral(" to ") + last;
}

bool LogStillThere(const HistoryEntry &entry) {
  return entry.seen.valid() && StampOf(entry.seenPath) == entry.seen;
}

namespace {

class HistoryStep {
public:
  HistoryStep(const HistoryStepInputs &inputs, HistoryStepResult &result)
      : in_(inputs), out_(result), folder_(HistoryFolderOf(inputs.profilePath)) {}

  Result run() {
    if (folder_.isEmpty())
      return Result::success();
    if (Result r = ReadHistoryLedger(folder_, ledger_); !r.ok())
      return r;
    if (!ledger_.keep)
      return Result::success();
    out_.kept = true;
    removeTemporaries(folder_);
    removeUnusedMerged();
    CommandFile commands;
    if (Result r = profileCommands(in_.configPath, commands); !r.ok())
      return r;
    frozen_ = FrozenSettingsOf(commands);

    QStringList live;
    QList<qsizetype> onDisk; // entries whose log is still there
    for (const QString &log : LogFileNames(in_.logFile, in_.programDir)) {
      if (!IsClosedLogName(QFileInfo(log).fileName())) {
        live << log;
        continue;
      }
      qsizetype index = -1;
      if (Result r = enter(log, index); !r.ok())
        return r;
      onDisk << index;
    }
    if (in_.rebuild)
      for (const qsizetype index : onDisk)
        if (ledger_.entries[index].settings != frozen_.fingerprint)
          if (Result r = makeCache(ledger_.entries[index].seenPath, index); !r.ok())
            return r;
    if (in_.timeSpecs.isEmpty())
      if (Result r = mergeWhenDue(); !r.ok())
        return r;
    if (seenChanged_)
      if (Result r = writeLedger(); !r.ok())
        return r;
    sayOtherSettings(onDisk);
    return reportArguments(live);
  }

private:
  // Enters a closed log that is not in the ledger yet; index is its entry.
  Result enter(const QString &log, qsizetype &index) {
    const FileStamp stamp = StampOf(log);
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i)
      if (stamp.valid() && ledger_.entries[i].seen == stamp) {
        index = i;
        return noteSeen(i, log, stamp);
      }
    LogIdentity identity;
    if (Result r = IdentifyLog(log, identity); !r.ok())
      return r;
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i)
      if (ledger_.entries[i].identity == identity) {
        index = i;
        return noteSeen(i, log, stamp);
      }
    // A server that still wrote into the log after it was rotated (and
    // kept): the same first 64 KiB, more text. Its cache is made again from
    // the whole log and replaces the old one, so the first part is not
    // counted twice.
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i) {
      HistoryEntry &known = ledger_.entries[i];
      if (known.identity.prefixHash != identity.prefixHash ||
          known.identity.length < kIdentityPrefixBytes || identity.length <= known.identity.length)
        continue;
      const QString oldCache = known.cache;
      known.identity = identity;
      known.cache = identity.cacheFileName();
      known.seen = stamp;
      known.seenPath = log;
      index = i;
      if (Result r = makeCache(log, i); !r.ok())
        return r;
      QFile::remove(folder_ + oldCache);
      return Result::success();
    }
    HistoryEntry entry;
    entry.identity = identity;
    entry.cache = identity.cacheFileName();
    entry.seen = stamp;
    entry.seenPath = log;
    ledger_.entries.append(entry);
    index = ledger_.entries.size() - 1;
    return makeCache(log, index);
  }

  // A known log under a new name or stamp: remembered so the next run knows
  // it without reading it. Only a hint, so it is written with the next
  // change of the ledger (or at the end of the step), not once per log.
  Result noteSeen(qsizetype i, const QString &log, const FileStamp &stamp) {
    HistoryEntry &entry = ledger_.entries[i];
    if (entry.seen == stamp && entry.seenPath == log)
      return Result::success();
    entry.seen = stamp;
    entry.seenPath = log;
    seenChanged_ = true;
    return Result::success();
  }

  Result writeLedger() {
    seenChanged_ = false;
    return WriteHistoryLedger(folder_, ledger_);
  }

  // Analyses log into the cache of entry index and enters it. Until the
  // ledger names it, a new entry is dropped again on failure.
  Result makeCache(const QString &log, qsizetype index) {
    const bool isNew = ledger_.entries[index].settings.isEmpty();
    // A merged cache holding the old data of a cache made again holds it no
    // more: its caches are read one by one until the next merge.
    if (const QString merged = ledger_.entries[index].merged; !merged.isEmpty())
      for (HistoryEntry &entry : ledger_.entries)
        if (entry.merged == merged)
          entry.merged.clear();
    const Result made = analyse(log, ledger_.entries[index]);
    if (!made.ok()) {
      if (isNew)
        ledger_.entries.removeAt(index);
      return made;
    }
    out_.madeFrom << log;
    if (Result r = writeLedger(); !r.ok())
      return r;
    removeUnusedMerged();
    return Result::success();
  }

  // Merged caches the ledger does not name: left by a merge or a rebuild
  // that ended before the ledger named the new one, or replaced since.
  void removeUnusedMerged() {
    const QDir dir(folder_);
    for (const QString &name :
         dir.entryList({QStringLiteral("merged-*.cache")}, QDir::Files | QDir::Hidden)) {
      bool used = false;
      for (const HistoryEntry &entry : ledger_.entries)
        used = used || entry.merged == name;
      if (!used)
        QFile::remove(dir.filePath(name));
    }
  }

  // Reading one merged cache costs a fraction of reading its caches one by
  // one. Once kMergeAfter caches are in none (or several merged caches are
  // in use), all caches are merged into one; the caches of each log stay.
  Result mergeWhenDue() {
    QStringList merged, loose, all;
    for (const HistoryEntry &entry : ledger_.entries) {
      all << entry.cache;
      if (entry.merged.isEmpty())
        loose << entry.cache;
      else if (!merged.contains(entry.merged))
        merged << entry.merged;
    }
    if (ledger_.entries.size() < 2 || (loose.size() < kMergeAfter && merged.size() <= 1))
      return Result::success();
    all.sort();
    const QString name =
        QStringLiteral("merged-") +
        QString::fromLatin1(QCryptographicHash::hash(all.join(QLatin1Char('\n')).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16)) +
        QStringLiteral(".cache");
    if (in_.progress)
      in_.progress(QStringLiteral("keeping history: merging %1 caches...").arg(all.size()));
    QStringList args{QStringLiteral("+CLOGFILE none"), QStringLiteral("+CCACHEFILE none")};
    for (const QString &cache : merged + loose)
      args << command("CACHEFILE", folder_ + cache);
    args << QStringLiteral("+CFROM OFF") << QStringLiteral("+CTO OFF");
    AnalyserRunSummary summary;
    QString said;
    qint64 bound = 0; // a merged cache holds no more than its caches
    for (const QString &cache : merged + loose)
      bound += QFileInfo(folder_ + cache).size() * (isGzip(folder_ + cache) ? 5 : 1);
    if (Result r = runAnalyser(args, folder_ + name, bound, summary, said); !r.ok())
      return Result::failure(
          QStringLiteral("the history's caches could not be merged: %1").arg(r.error));
    for (HistoryEntry &entry : ledger_.entries)
      entry.merged = name;
    if (Result r = writeLedger(); !r.ok())
      return r;
    removeUnusedMerged();
    // The caches of single logs are read again only by a rebuild or the next
    // merge after one: kept compressed, they take a third of the room.
    for (const HistoryEntry &entry : ledger_.entries)
      if (!isGzip(folder_ + entry.cache))
        if (Result r = compressCache(folder_ + entry.cache,
                                     temporaryName(folder_, QStringLiteral(".cache")));
            !r.ok())
          return r;
    return Result::success();
  }

  Result analyse(const QString &log, HistoryEntry &entry) {
    if (in_.progress)
      in_.progress(QStringLiteral("keeping history: analysing %1...").arg(log));
    QStringList args{QStringLiteral("+CLOGFILE none"), command("LOGFILE", log),
                     QStringLiteral("+CCACHEFILE none")};
    if (!in_.timeSpecs.isEmpty()) { // the run's period is no part of the history
      args << QStringLiteral("+CFROM OFF") << QStringLiteral("+CTO OFF");
      for (const QString &fromTo : frozen_.fromTo)
        args << QStringLiteral("+C") + fromTo;
    }
    AnalyserRunSummary summary;
    QString said;
    // A log's cache holds less than its text.
    if (Result r = runAnalyser(args, folder_ + entry.cache, entry.identity.length, summary, said);
        !r.ok())
      return Result::failure(
          QStringLiteral("the closed log %1 could not be kept in the history: %2")
              .arg(log, r.error));
    entry.settings = frozen_.fingerprint;
    entry.requests = summary.requests;
    entry.firstMonth = monthOf(said, QStringLiteral("Earliest"));
    entry.lastMonth = monthOf(said, QStringLiteral("Latest"));
    return Result::success();
  }

  // Runs the analyser on the run's analog.cfg with args, writing the cache
  // under a temporary name and, when it succeeded, renaming it to cache.
  // The analyser writes a cache cut short on a full disk and still ends
  // with exit code 0: the room a cache may take is made sure of first, and
  // a disk found full after the run, or a cache not ending with a whole
  // line, fails it.
  Result runAnalyser(QStringList args, const QString &cache, qint64 sizeBound,
                     AnalyserRunSummary &summary, QString &said) {
    if (!QDir().mkpath(folder_))
      return Result::failure(QStringLiteral("the history folder %1 cannot be made").arg(folder_));
    if (const qint64 free = freeBytes(folder_); free >= 0 && free < sizeBound + kRoomMargin)
      return Result::failure(
          QStringLiteral("the disk of %1 has %2 bytes free, too few for a cache of up to %3 bytes")
              .arg(folder_)
              .arg(free)
              .arg(sizeBound + kRoomMargin));
    const QString temporary = temporaryName(folder_, QStringLiteral(".cache"));
    const QString messages = temporaryName(folder_, QStringLiteral(".messages"));
    args << command("CACHEOUTFILE", temporary) << QStringLiteral("+COUTPUT NONE")
         << QLatin1String(kLogSummaryArgument);
    QProcess analyser;
    analyser.setWorkingDirectory(in_.programDir);
    analyser.setStandardInputFile(QProcess::nullDevice());
    analyser.setStandardOutputFile(QProcess::nullDevice());
    analyser.setStandardErrorFile(messages);
    // The cache run ends with the run that started it.
    analyser.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    analyser.start(in_.analyser, args);
    const bool ended = analyser.waitForStarted() && analyser.waitForFinished(kCacheRunLimitMs);
    if (!ended && analyser.state() != QProcess::NotRunning) {
      analyser.kill();
      analyser.waitForFinished();
    }
    said = tailOf(messages);
    QFile::remove(messages);
    summary = SummariseAnalyserOutput(said);
    QString why;
    if (!ended)
      why = analyser.error() == QProcess::FailedToStart
                ? QStringLiteral("the analyser could not be started")
                : QStringLiteral("the analyser did not end");
    else if (analyser.exitStatus() != QProcess::NormalExit)
      why = QStringLiteral("the analyser was killed");
    else if (analyser.exitCode() != 0)
      why = QStringLiteral("the analyser ended with exit code %1").arg(analyser.exitCode());
    else if (!summary.fatalError.isEmpty())
      why = summary.fatalError;
    else if (!summary.unopenedLogs.isEmpty())
      why = QStringLiteral("the analyser could not open %1").arg(summary.unopenedLogs.join(", "));
    else if (QFileInfo(temporary).size() <= 0)
      why = QStringLiteral("the analyser wrote no cache");
    else if (freeBytes(folder_) == 0 || !endsWithLineEnd(temporary))
      why = QStringLiteral("the cache was cut short (is the disk full?)");
    if (why.isEmpty() && std::rename(QFile::encodeName(temporary).constData(),
                                     QFile::encodeName(cache).constData()) != 0)
      why = QStringLiteral("the cache could not be put in place (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!why.isEmpty()) {
      QFile::remove(temporary);
      return Result::failure(why);
    }
    return Result::success();
  }

  void sayOtherSettings(const QList<qsizetype> &onDisk) {
    QStringList gone;
    bool otherOnDisk = false;
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i) {
      const HistoryEntry &entry = ledger_.entries[i];
      if (entry.settings == frozen_.fingerprint)
        continue;
      if (onDisk.contains(i))
        otherOnDisk = true;
      else
        gone << QStringLiteral("%1 (last seen as %2)").arg(MonthsOf(entry), entry.seenPath);
    }
    if (otherOnDisk)
      out_.notices << QLatin1String(kOtherSettingsNotice);
    if (!gone.isEmpty())
      out_.notices << QStringLiteral("the history of logs no longer on disk keeps the exclusions "
                                     "it was made with: %1")
                          .arg(gone.join(QStringLiteral(", ")));
  }

  Result reportArguments(const QStringList &live) {
    if (!in_.timeSpecs.isEmpty()) {
      if (!ledger_.entries.isEmpty())
        out_.notices << QLatin1String(kPeriodNotice);
      return Result::success(); // the logs on disk, as without history
    }
    if (live.isEmpty() && ledger_.entries.isEmpty())
      return Result::success();
    out_.reportArguments << QStringLiteral("+CLOGFILE none");
    for (const QString &log : live)
      out_.reportArguments << command("LOGFILE", log);
    QStringList caches;
    for (const HistoryEntry &entry : ledger_.entries) {
      const QString cache = folder_ + (entry.merged.isEmpty() ? entry.cache : entry.merged);
      if (caches.contains(cache))
        continue;
      if (!QFileInfo(cache).isFile())
        return Result::failure(QStringLiteral("the history cache %1 is missing").arg(cache));
      caches << cache;
      out_.reportArguments << command("CACHEFILE", cache);
    }
    return Result::success();
  }

  const HistoryStepInputs &in_;
  HistoryStepResult &out_;
  QString folder_;
  HistoryLedger ledger_;
  FrozenSettings frozen_;
  bool seenChanged_ = false;
};

} // namespace

Result KeepHistory(const HistoryStepInputs &inputs, HistoryStepResult &result) {
  result = {};
  return HistoryStep(inputs, result).run();
}

} // namespace kestrum
