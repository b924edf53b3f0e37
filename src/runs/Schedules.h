#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrum {

// Runs of a profile at set times, kept as a systemd user timer and service
// ("kestrum-run-NAME.timer" and ".service" in the user's systemd folder),
// or, where there is no systemd, as a crontab line.

// When a schedule runs: a systemd calendar expression ("*-*-* 02:30:00").
struct ScheduleTime {
  QString calendar;
  int hour = -1, minute = -1; // a daily time, for a crontab line; -1 hourly
  bool hourly = false;
};

// "HH:MM" as a daily time; nothing for a text that is not a time of day.
std::optional<ScheduleTime> DailyAt(const QString &hhmm);
ScheduleTime Hourly();
// A calendar expression as systemd reads it; nothing when it cannot.
std::optional<ScheduleTime> AtCalendar(const QString &calendar);

// The user's systemd unit folder: $XDG_CONFIG_HOME/systemd/user/ (else
// ~/.config/systemd/user/), with its trailing '/'.
QString UserUnitFolder();

// What a schedule runs and how.
struct ScheduleJob {
  QString name;       // "kestrum-run-NAME" (the units' name without suffix)
  QString profile;    // absolute
  QString cli;        // kestrum-cli, absolute
  QString programDir; // absolute, with trailing '/'
  ScheduleTime time;
};

// The unit name for a profile: "kestrum-run-" and the file's base name, its
// characters outside [A-Za-z0-9_.-] as '_'; a name that another profile's
// schedule holds already in folder gets "-2", "-3", ...
QString ScheduleNameFor(const QString &profile, const QString &folder);

QByteArray ServiceUnit(const ScheduleJob &job);
QByteArray TimerUnit(const ScheduleJob &job);
// The crontab line of a daily or hourly job ('%' escaped, arguments quoted
// for the shell cron runs).
QString CrontabLine(const ScheduleJob &job);

// Writes the job's two units into folder (replacing those of the same name).
Result WriteScheduleUnits(const QString &folder, const ScheduleJob &job);

// A schedule as the units in folder describe it.
struct ScheduleListing {
  QString name;
  QString profile;
  QString calendar;
};
QList<ScheduleListing> ListSchedules(const QString &folder);

// Removes the units of the schedule name; fails when there is none.
Result RemoveScheduleUnits(const QString &folder, const QString &name);

// The user's service manager (systemd --user) answers.
bool UserManagerRunning();
// Makes the user's manager read the units again and starts the timer of
// the schedule name (enabled for later logins too); stops and disables it.
Result EnableSchedule(const QString &name);
Result DisableSchedule(const QString &name);

// Writes the job's units and starts its timer when the user's service
// manager answers; otherwise howToStart says how to start it (the commands
// to give, and how to let it run without a login).
Result ApplySchedule(const ScheduleJob &job, QString &howToStart);
// Stops the schedule name (when the manager answers) and removes its units.
Result EndSchedule(const QString &name);
// The schedule that runs profile, if any.
std::optional<ScheduleListing> ScheduleOf(const QString &profile);

// The next time a calendar expression elapses, as systemd says it (empty
// when it cannot say).
QString NextElapse(const QString &calendar);

} // namespace kestrum
