#pragma once

// Switching a profile's history on and off, saying what it holds, and
// making its caches again: what Run > "Keep history of rotated logs" and
// kestrum-cli history-keep do.

#include "HistoryLedger.h"
#include "HistorySettings.h"
#include "HistoryStep.h"

#include "platform/Messages.h"
#include "platform/Result.h"
#include "profile/Profile.h"

#include <QString>

namespace kestrum {

// Whether the profile file keeps history (false also for an unreadable ledger).
bool HistoryKept(const QString &profilePath);

// Switches history on or off. Off keeps the caches and the ledger (runs
// then read the logs on disk alone); on again uses them. Takes the program
// folder's run lock for the moment, so a run's history step never writes
// the ledger back over the switch; fails while a run holds it.
Result SetHistoryKept(const QString &profilePath, const QString &programDir, bool keep);

// A word for the user when the profile's LogFile names no rotated log at
// present (so history has nothing to keep): empty otherwise.
QString RotatedLogsHint(const Profile &profile, const QString &programDir);

// The frozen settings of the profile as a run writes them.
Result CurrentFrozenSettings(const Profile &profile, const QString &programDir,
                             FrozenSettings &frozen);

// What is kept: on or off, the months covered, and each log with its
// months, requests and cache size; caches made with other settings than
// frozen's are marked.
QString HistorySummaryText(const QString &profilePath, const HistoryLedger &ledger,
                           const FrozenSettings &frozen);

// Makes the caches of the closed logs still on disk again with the
// profile's settings (and caches any closed log not kept yet), under the
// program folder's run lock; writes analog.cfg as a run does. The notices
// name the caches whose logs are gone.
Result RebuildHistory(const Profile &profile, const QString &profilePath, const QString &programDir,
                      Messages &messages, HistoryStepResult &result);

} // namespace kestrum
