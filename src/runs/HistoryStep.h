#pragma once

// The history step of a run: each closed log the profile's LogFile names
// is analysed once into a cache of its own in the profile's history folder
// and entered in the ledger; the report is then made from all the caches
// plus the live logs, in one analyser run.
//
// A cache is written under a temporary name and entered in the ledger only
// when the analyser succeeded; the ledger is replaced at once after each
// cache. A run killed at any moment leaves caches that are either entered
// whole or not at all (temporaries are cleared by the next step, an
// unentered cache is made again). The caller holds the run lock.

#include "HistoryLedger.h"

#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace kestrum {

struct HistoryStepInputs {
  QString profilePath;  // the profile file; its history folder lies beside it
  QString programDir;   // with trailing '/'
  QString analyser;     // the analyser's launcher in the program folder
  QString logFile;      // the profile's LogFile value
  QString configPath;   // the run's analog.cfg, as written from the profile
  QString timeSpecs;    // the run's reporting period (empty: none)
  bool rebuild = false; // make the caches of the logs on disk again with today's settings
  std::function<void(const QString &)> progress; // what the step is doing, for the status line
  // Turns true when the run is stopped: the running cache runs are killed
  // (nothing of theirs is entered) and the step fails.
  const std::atomic<bool> *stop = nullptr;
};

struct HistoryStepResult {
  bool kept = false;           // the profile keeps history
  QStringList reportArguments; // the analyser's arguments that make the report from it
  QStringList notices;         // said once in the run's outcome
  QStringList madeFrom;        // the logs analysed into caches by this step
};

// What the notice says when caches were made with other frozen settings.
inline constexpr const char *kOtherSettingsNotice =
    "history was made with other exclusions; rebuild to apply them";
// What the notice says when a run with a reporting period leaves the
// history out (the analyser applies FROM and TO only to logs).
inline constexpr const char *kPeriodNotice =
    "the reporting period applies to the logs on disk only; the history of "
    "rotated-away logs is not in this report";

// "2026-11" or "2026-01 to 2026-03": the months a cache holds.
QString MonthsOf(const HistoryEntry &entry);
// Whether the log a cache was made from still lies where it was last seen.
bool LogStillThere(const HistoryEntry &entry);

// Fails (and the run must fail) when the ledger is damaged, a closed log
// cannot be read or the analyser cannot make its cache; what was entered
// before stays entered.
Result KeepHistory(const HistoryStepInputs &inputs, HistoryStepResult &result);

} // namespace kestrum
