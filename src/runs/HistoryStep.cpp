#include "HistoryStep.h"

#include "AnalyserMessages.h"
#include "HistoryCacheRun.h"
#include "HistoryRotation.h"
#include "HistorySettings.h"

#include "profile/ConfigWriter.h"
#include "profile/LogFileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <deque>
#include <memory>
#include <utility>

namespace kestrum {
namespace {

// Caches read one by one before they are merged into one.
constexpr qsizetype kMergeAfter = 4;
// Cache runs at once, at most (one a processor).
constexpr int kMaxParallelRuns = 4;

QString command(const char *keyword, const QString &value) {
  return QStringLiteral("+C") + QLatin1String(keyword) + QLatin1Char(' ') + AnalogArgument(value);
}

// Temporaries a killed step left behind. The run lock keeps every other
// step of this history out, so none of them is being written.
void removeTemporaries(const QString &folder) {
  const QDir dir(folder);
  for (const QString &name :
       dir.entryList({QLatin1String(kHistoryTemporaryPrefix) + QLatin1Char('*')},
                     QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(dir.filePath(name));
}

// A cache holds less than its log's text; a compressed log's text is taken
// to be at most ten times its size until it is known.
qint64 cacheSizeBound(const QString &log, qint64 textLength) {
  if (textLength >= 0)
    return textLength;
  const qint64 size = QFileInfo(log).size();
  return CompressionOfLog(log) == LogCompression::None ? size : size * 10;
}

// "S: Earliest entry in logfile:  1/Nov/26:1000" and the like: the month.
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
    QStringList unknown;     // closed logs not known by their stamps
    for (const QString &log : LogFileNames(in_.logFile, in_.programDir)) {
      if (!IsClosedLogName(QFileInfo(log).fileName()))
        live << log;
      else if (const qsizetype index = knownByStamp(log); index >= 0)
        onDisk << index;
      else
        unknown << log;
    }
    // Most of them are new logs: their cache runs start a few at a time
    // ahead of the one whose identity is being worked out; a log that turns
    // out to be known under another name stops its run.
    std::deque<std::pair<QString, std::unique_ptr<CacheRun>>> started;
    qsizetype next = 0;
    const qsizetype parallel = qBound(1, QThread::idealThreadCount(), kMaxParallelRuns);
    while (next < unknown.size() || !started.empty()) {
      if (in_.stop && in_.stop->load())
        return Result::failure(QStringLiteral("the run was stopped"));
      while (qsizetype(started.size()) < parallel && next < unknown.size()) {
        started.emplace_back(unknown[next], startCacheRun(unknown[next], -1));
        ++next;
      }
      auto [log, run] = std::move(started.front());
      started.pop_front();
      qsizetype index = -1;
      if (Result r = enter(log, std::move(run), index); !r.ok())
        return r;
      onDisk << index;
    }
    if (in_.rebuild)
      for (const qsizetype index : onDisk)
        if (ledger_.entries[index].settings != frozen_.fingerprint)
          if (Result r = makeCache(ledger_.entries[index].seenPath, index); !r.ok())
            return r;
    if (Result r = replaceMissingCaches(onDisk); !r.ok())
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
  // The entry of a log as it was last seen (renamed, not changed), or -1.
  qsizetype knownByStamp(const QString &log) {
    const FileStamp stamp = StampOf(log);
    if (!stamp.valid())
      return -1;
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i)
      if (ledger_.entries[i].seen == stamp) {
        noteSeen(i, log, stamp);
        return i;
      }
    return -1;
  }

  // Finds the entry of a closed log not known by its stamp, by its
  // identity; a new log's cache is made (run: its cache run, when started
  // already). index is its entry.
  Result enter(const QString &log, std::unique_ptr<CacheRun> run, qsizetype &index) {
    const FileStamp stamp = StampOf(log);
    LogIdentity identity;
    if (Result r = IdentifyLog(log, identity); !r.ok())
      return r;
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i)
      if (ledger_.entries[i].identity == identity) {
        index = i;
        return noteSeen(i, log, stamp);
      }
    // A server that still wrote into the log after it was rotated (and
    // kept): the same first 64 KiB (the whole text of a shorter log), more
    // text. Its cache is made again from the whole log and replaces the old
    // one, so the first part is not counted twice.
    for (qsizetype i = 0; i < ledger_.entries.size(); ++i) {
      HistoryEntry &known = ledger_.entries[i];
      if (identity.length <= known.identity.length || !grewFrom(log, identity, known.identity))
        continue;
      const QString oldCache = known.cache;
      known.identity = identity;
      known.cache = identity.cacheFileName();
      known.seen = stamp;
      known.seenPath = log;
      index = i;
      if (Result r = makeCache(log, i, std::move(run)); !r.ok())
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
    return makeCache(log, index, std::move(run));
  }

  // Whether the log (of identity) is the known one with text added. A
  // known log shorter than 64 KiB is looked for at the start of the new
  // one's text (read once per log).
  bool grewFrom(const QString &log, const LogIdentity &identity, const LogIdentity &known) {
    if (known.length >= kIdentityPrefixBytes)
      return known.prefixHash == identity.prefixHash;
    if (known.length == 0)
      return false; // every log starts with an empty one
    if (startOf_ != log) {
      startOf_ = log;
      if (!ReadTextStart(log, start_).ok())
        start_.clear();
    }
    return start_.size() >= known.length &&
           PrefixHash(start_.left(known.length)) == known.prefixHash;
  }

  // A known log under a new name or stamp: remembered so the next run knows
  // it without reading it. Only a hint, so it is written with the next
  // change of the ledger (or at the end of the step), not once per log.
  Result noteSeen(qsizetype i, const QString &log, const FileStamp &stamp) {
    HistoryEntry &entry = ledger_.entries[i];
    if (entry.seen != stamp || entry.seenPath != log) {
      entry.seen = stamp;
      entry.seenPath = log;
      seenChanged_ = true;
    }
    return Result::success();
  }

  Result writeLedger() {
    seenChanged_ = false;
    return WriteHistoryLedger(folder_, ledger_);
  }

  // The cache run of one log; null when it could not start (a second try,
  // which says why, follows when the cache is wanted).
  std::unique_ptr<CacheRun> startCacheRun(const QString &log, qint64 textLength) {
    // The launcher's first argument: the run's own command file.
    QStringList args{QStringLiteral("+g") + in_.configPath, QStringLiteral("+CLOGFILE none"),
                     command("LOGFILE", log), QStringLiteral("+CCACHEFILE none")};
    if (!in_.timeSpecs.isEmpty()) { // the run's period is no part of the history
      args << QStringLiteral("+CFROM OFF") << QStringLiteral("+CTO OFF");
      for (const QString &fromTo : frozen_.fromTo)
        args << QStringLiteral("+C") + fromTo;
    }
    auto run = std::make_unique<CacheRun>(in_.analyser, in_.programDir, folder_, in_.stop);
    lastStartFailure_ = run->Start(args, cacheSizeBound(log, textLength));
    if (!lastStartFailure_.ok())
      return nullptr;
    return run;
  }

  // Analyses log into the cache of entry index (with run, when started
  // already) and enters it. Until the ledger names it, a new entry is
  // dropped again on failure.
  Result makeCache(const QString &log, qsizetype index, std::unique_ptr<CacheRun> run = nullptr) {
    HistoryEntry &entry = ledger_.entries[index];
    const bool isNew = entry.settings.isEmpty();
    // A merged cache holding the old data of a cache made again holds it no
    // more: its caches are read one by one until the next merge.
    if (const QString merged = entry.merged; !merged.isEmpty())
      for (HistoryEntry &other : ledger_.entries)
        if (other.merged == merged)
          other.merged.clear();
    if (in_.progress)
      in_.progress(QStringLiteral("keeping history: analysing %1...").arg(log));
    if (!run)
      run = startCacheRun(log, entry.identity.length);
    Result made = run ? run->Finish(folder_ + entry.cache) : lastStartFailure_;
    if (!made.ok()) {
      if (isNew)
        ledger_.entries.removeAt(index);
      return Result::failure(
          QStringLiteral("the closed log %1 could not be kept in the history: %2")
              .arg(log, made.error));
    }
    entry.settings = frozen_.fingerprint;
    entry.requests = run->Summary().requests;
    entry.firstMonth = monthOf(run->Said(), QStringLiteral("Earliest"));
    entry.lastMonth = monthOf(run->Said(), QStringLiteral("Latest"));
    out_.madeFrom << log;
    if (Result r = writeLedger(); !r.ok())
      return r;
    removeUnusedMerged();
    return Result::success();
  }

  // Caches the ledger names that are gone (removed by hand, say). A merged
  // one is no longer read: its caches are, one by one, until the next
  // merge. A log's own cache is made again while the log is on disk; when
  // it is gone too, the run fails (its months would be missing) and a
  // rebuild forgets it, saying so.
  Result replaceMissingCaches(QList<qsizetype> &onDisk) {
    for (HistoryEntry &entry : ledger_.entries)
      if (!entry.merged.isEmpty() && !QFileInfo::exists(folder_ + entry.merged)) {
        entry.merged.clear();
        seenChanged_ = true;
      }
    for (const qsizetype index : onDisk)
      if (!QFileInfo::exists(folder_ + ledger_.entries[index].cache))
        if (Result r = makeCache(ledger_.entries[index].seenPath, index); !r.ok())
          return r;
    QStringList lost;
    for (qsizetype i = ledger_.entries.size() - 1; i >= 0; --i) {
      const HistoryEntry &entry = ledger_.entries[i];
      if (QFileInfo::exists(folder_ + entry.cache))
        continue;
      lost.prepend(QStringLiteral("%1 (%2)").arg(entry.seenPath, MonthsOf(entry)));
      if (!in_.rebuild)
        continue;
      // What its merged cache holds goes with it.
      if (const QString merged = entry.merged; !merged.isEmpty())
        for (HistoryEntry &other : ledger_.entries)
          if (other.merged == merged)
            other.merged.clear();
      ledger_.entries.removeAt(i);
      onDisk.removeAll(i);
      for (qsizetype &index : onDisk)
        if (index > i)
          --index;
    }
    if (lost.isEmpty())
      return Result::success();
    if (!in_.rebuild)
      return Result::failure(
          QStringLiteral("the history caches of %1 are missing and their logs are gone; "
                         "kestrum-cli history-keep PROFILE --rebuild forgets them")
              .arg(lost.join(QStringLiteral(", "))));
    out_.notices << QStringLiteral("forgotten, their caches and logs being gone: %1")
                        .arg(lost.join(QStringLiteral(", ")));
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
    QStringList args{QStringLiteral("+g") + in_.configPath, QStringLiteral("+CLOGFILE none"),
                     QStringLiteral("+CCACHEFILE none")};
    qint64 bound = 0; // a merged cache holds no more than its caches
    for (const QString &cache : merged + loose) {
      args << command("CACHEFILE", folder_ + cache);
      bound += QFileInfo(folder_ + cache).size() * (IsGzipFile(folder_ + cache) ? 5 : 1);
    }
    args << QStringLiteral("+CFROM OFF") << QStringLiteral("+CTO OFF");
    CacheRun run(in_.analyser, in_.programDir, folder_, in_.stop);
    Result made = run.Start(args, bound);
    if (made.ok())
      made = run.Finish(folder_ + name);
    if (!made.ok())
      return Result::failure(
          QStringLiteral("the history's caches could not be merged: %1").arg(made.error));
    for (HistoryEntry &entry : ledger_.entries)
      entry.merged = name;
    if (Result r = writeLedger(); !r.ok())
      return r;
    removeUnusedMerged();
    // The caches of single logs are read again only by a rebuild or the next
    // merge after one: kept compressed, they take a third of the room.
    for (const HistoryEntry &entry : ledger_.entries)
      if (!IsGzipFile(folder_ + entry.cache))
        if (Result r = CompressCache(folder_ + entry.cache); !r.ok())
          return r;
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
    return CheckAnalyserArguments(out_.reportArguments);
  }

  const HistoryStepInputs &in_;
  HistoryStepResult &out_;
  QString folder_;
  HistoryLedger ledger_;
  FrozenSettings frozen_;
  bool seenChanged_ = false;
  Result lastStartFailure_;
  QString startOf_; // the log whose text start_ begins
  QByteArray start_;
};

} // namespace

Result KeepHistory(const HistoryStepInputs &inputs, HistoryStepResult &result) {
  result = {};
  return HistoryStep(inputs, result).run();
}

} // namespace kestrum
