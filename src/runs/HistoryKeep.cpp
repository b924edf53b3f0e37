/*
 * Operations on a profile's history: reading and switching its keep flag in the ledger, hinting
 * when `LogFile` names no rotated log, deriving the current frozen settings from the generated
 * configuration text, describing the ledger as text, and rebuilding. Switching and rebuilding
 * first take run locks without waiting, through `takeRunLocks`, so a concurrent run of the same
 * profile cannot write the ledger or `analog.cfg` meanwhile. A rebuild writes the program folder's
 * `analog.cfg` with `MakeCFG` before `KeepHistory` runs with `rebuild` set.
 */
#include "HistoryKeep.h"

#include "HistoryRotation.h"
#include "RunLock.h"
#include "RunPipeline.h"

#include "profile/ConfigWriter.h"
#include "profile/LogFileNames.h"

#include <QFileInfo>

namespace kestrum {

bool HistoryKept(const QString &profilePath) {
  HistoryLedger ledger;
  // A ledger that cannot be read counts as history not kept.
  return ReadHistoryLedger(HistoryFolderOf(profilePath), ledger).ok() && ledger.keep;
}

namespace {

// The run locks of the claims, or why they cannot be had (another run
// holds one: no waiting here).
Result takeRunLocks(RunLock &lock, const QList<ResourceClaim> &claims, const QString &profilePath,
                    const QString &programDir) {
  // `TryTake` does not wait: a busy lock fails at once, naming the holder when it is known.
  switch (lock.TryTake(claims, profilePath)) {
  case RunLock::Try::Taken: return Result::success();
  case RunLock::Try::Busy: {
    const QString other =
        lock.Holder().isEmpty() ? QStringLiteral("another profile") : lock.Holder();
    // When the blocked claim is the command file, the message names the program folder rather than
    // the claim.
    if (lock.Blocking().kind == RunResource::CommandFile)
      return Result::failure(
          QStringLiteral("the run of %1 is using the program folder %2").arg(other, programDir));
    return Result::failure(
        QStringLiteral("the run of %1 is using %2").arg(other, DescribeClaim(lock.Blocking())));
  }
  // A failure to take the lock falls through to the message with the lock's own error.
  case RunLock::Try::Failed: break;
  }
  return Result::failure(QStringLiteral("Kestrum cannot lock the program folder %1 (%2)")
                             .arg(programDir, lock.Error()));
}

} // namespace

Result SetHistoryKept(const QString &profilePath, const QString &programDir, bool keep) {
  const QString folder = HistoryFolderOf(profilePath);
  // An empty history folder means the profile has no path yet.
  if (folder.isEmpty())
    return Result::failure(QStringLiteral("the profile has no file yet: save it first"));
  // The history is the profile's: a run of it is not to write the ledger
  // back over the switch.
  RunLock lock(programDir);
  if (Result r =
          takeRunLocks(lock, {ClaimOn(RunResource::Profile, profilePath)}, profilePath, programDir);
      !r.ok())
    return r;
  HistoryLedger ledger;
  if (Result r = ReadHistoryLedger(folder, ledger); !r.ok())
    return r; // a damaged ledger is not written over
  // The ledger is rewritten when the flag is unchanged only if the ledger file does not exist yet,
  // so a first choice is still recorded on disk.
  if (ledger.keep == keep && QFileInfo::exists(folder + QLatin1String(kHistoryLedgerFile)))
    return Result::success();
  ledger.keep = keep;
  // The lock taken above stays in scope until the ledger is written.
  return WriteHistoryLedger(folder, ledger);
}

QString RotatedLogsHint(const Profile &profile, const QString &programDir) {
  // One closed-log name among the names `LogFile` yields is enough to give no hint.
  for (const QString &log : LogFileNames(profile.Settings.LogFile, programDir))
    if (IsClosedLogName(QFileInfo(log).fileName()))
      return {};
  return QStringLiteral("LogFile (%1) names no rotated log at present: history keeps the rotated "
                        "logs it names, so give a pattern that names them too, such as "
                        "./logs/access.log*")
      .arg(profile.Settings.LogFile);
}

Result CurrentFrozenSettings(const Profile &profile, const QString &programDir,
                             FrozenSettings &frozen) {
  CommandFile commands;
  // The same configuration lines a run would write are parsed as if they were the program folder's
  // `analog.cfg`, without writing any file.
  const QString text = ConfigLines(profile, {programDir, false, QString()}).join(QLatin1Char('\n'));
  if (Result r = ReadCommandText(text, programDir + QStringLiteral("analog.cfg"), commands);
      !r.ok())
    return r;
  // The period line that ConfigLines ends with is empty here.
  frozen = FrozenSettingsOf(commands);
  return Result::success();
}

QString HistorySummaryText(const QString &profilePath, const HistoryLedger &ledger,
                           const FrozenSettings &frozen) {
  const QString folder = HistoryFolderOf(profilePath);
  QString text = QStringLiteral("history of %1: %2\n")
                     .arg(profilePath, ledger.keep ? QStringLiteral("on") : QStringLiteral("off"));
  if (ledger.entries.isEmpty())
    return text + QStringLiteral("no log kept yet\n");
  QString first, last;
  qint64 bytes = 0, requests = 0;
  int other = 0;
  for (const HistoryEntry &e : ledger.entries) {
    // `first` is the smallest non-empty `firstMonth` and `last` the largest `lastMonth`. Empty
    // months show as "?".
    if (!e.firstMonth.isEmpty() && (first.isEmpty() || e.firstMonth < first))
      first = e.firstMonth;
    if (e.lastMonth > last)
      last = e.lastMonth;
    bytes += QFileInfo(folder + e.cache).size();
    requests += e.requests;
    // Each entry whose settings fingerprint differs from the current one adds 1.
    other += e.settings != frozen.fingerprint;
  }
  QStringList merged; // read by reports in place of their caches, counted once
  // A merged file shared by several entries adds its size once. For two entries with the same
  // merged file, one file size is counted.
  for (const HistoryEntry &e : ledger.entries)
    if (!e.merged.isEmpty() && !merged.contains(e.merged)) {
      merged << e.merged;
      bytes += QFileInfo(folder + e.merged).size();
    }
  text +=
      QStringLiteral("%1, months %2 to %3, %4 successful requests, %5 bytes of caches in %6\n")
          .arg(ledger.entries.size() == 1 ? QStringLiteral("1 log")
                                          : QStringLiteral("%1 logs").arg(ledger.entries.size()))
          .arg(first.isEmpty() ? QStringLiteral("?") : first,
               last.isEmpty() ? QStringLiteral("?") : last)
          .arg(requests)
          .arg(bytes)
          .arg(folder);
  for (const HistoryEntry &e : ledger.entries) {
    const bool onDisk = LogStillThere(e);
    text += QStringLiteral("  %1  %2 requests  %3 bytes  %4%5%6\n")
                .arg(MonthsOf(e), -18)
                .arg(e.requests, 10)
                .arg(QFileInfo(folder + e.cache).size(), 10)
                .arg(e.seenPath, onDisk ? QString() : QStringLiteral(" (log gone)"),
                     e.settings == frozen.fingerprint ? QString()
                                                      : QStringLiteral(" (other settings)"));
  }
  if (other > 0)
    text += QStringLiteral("%1 of them made with other exclusions: rebuild to apply them to the "
                           "logs still on disk\n")
                .arg(other);
  return text;
}

Result RebuildHistory(const Profile &profile, const QString &profilePath, const QString &programDir,
                      Messages &messages, HistoryStepResult &result) {
  if (!HistoryKept(profilePath)) {
    HistoryLedger ledger;
    // The ledger is read first so that an unreadable ledger reports its own error rather than
    // "does not keep history".
    if (Result r = ReadHistoryLedger(HistoryFolderOf(profilePath), ledger); !r.ok())
      return r;
    return Result::failure(QStringLiteral("%1 does not keep history").arg(profilePath));
  }
  // The profile's history, and the program folder's analog.cfg written here.
  const QString configPath = programDir + QStringLiteral("analog.cfg");
  RunLock lock(programDir);
  // The command-file claim is also taken because `MakeCFG` writes the program folder's
  // `analog.cfg`, which another run may be using.
  if (Result r = takeRunLocks(lock,
                              {ClaimOn(RunResource::Profile, profilePath),
                               ClaimOn(RunResource::CommandFile, configPath)},
                              profilePath, programDir);
      !r.ok())
    return r;
  // `analog.cfg` is written before the history step, which uses it through `configPath`.
  if (Result r = MakeCFG(profile, {programDir, false, QString()}, messages); !r.ok())
    return r;
  HistoryStepInputs step;
  step.profilePath = profilePath;
  step.programDir = programDir;
  step.analyser = programDir + QLatin1String(RunPipeline::kAnalyserFile);
  step.logFile = profile.Settings.LogFile;
  step.configPath = configPath;
  step.rebuild = true;
  return KeepHistory(step, result);
}

} // namespace kestrum
