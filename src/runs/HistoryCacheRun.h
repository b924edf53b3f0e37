#pragma once

// One run of the analyser that writes a cache for the history: the run's
// analog.cfg with the given commands, OUTPUT NONE and CACHEOUTFILE a
// temporary name in the history folder, renamed to the cache's own name
// only when the analyser succeeded. The analyser writes a cache cut short
// on a full disk and still ends with exit code 0: the room a cache may take
// is made sure of before the start, and a disk found full after the run, or
// a cache that does not end with a whole line, fails it.

#include "AnalyserMessages.h"

#include "platform/Result.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>

namespace kestrum {

// Names of files a history step writes before they are complete: removed
// by the next step when a killed run left them.
inline constexpr const char *kHistoryTemporaryPrefix = ".tmp-";
// ".tmp-<random><suffix>" in folder (with trailing '/'), a name not in use.
QString HistoryTemporaryName(const QString &folder, const QString &suffix);

bool IsGzipFile(const QString &path);

// The analyser ignores (with a warning) a command-line argument longer
// than this, which would leave a log or cache out of a run unnoticed.
inline constexpr qsizetype kMaxAnalyserArgument = 255;
// Fails, naming the first one, when an argument is too long.
Result CheckAnalyserArguments(const QStringList &args);

// Compresses a cache with gzip in place (the analyser reads compressed
// caches by their content, whatever their name): written under a temporary
// name beside it and renamed over it.
Result CompressCache(const QString &cache);

class CacheRun {
public:
  // stop: when it turns true, a run being waited for is killed and fails.
  CacheRun(QString analyser, QString programDir, QString folder,
           const std::atomic<bool> *stop = nullptr);
  ~CacheRun(); // a run not finished is abandoned
  CacheRun(const CacheRun &) = delete;
  CacheRun &operator=(const CacheRun &) = delete;

  // Starts the analyser with args (analyser commands); fails at once when
  // the folder's disk has no room for sizeBound bytes and a margin.
  Result Start(QStringList args, qint64 sizeBound);
  // Waits for the end and puts the cache in place under cachePath.
  Result Finish(const QString &cachePath);
  // Stops the run and removes what it wrote.
  void Abandon();

  const AnalyserRunSummary &Summary() const { return summary_; }
  // What the analyser wrote to standard error (its summary comes last).
  const QString &Said() const { return said_; }

private:
  QString analyser_, programDir_, folder_;
  const std::atomic<bool> *stop_;
  QProcess process_;
  QString temporary_, messages_;
  bool started_ = false;
  AnalyserRunSummary summary_;
  QString said_;
};

} // namespace kestrum
