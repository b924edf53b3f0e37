/*
 * Turns scheduled runs of a profile into a systemd user timer and service, or into a crontab line,
 * and manages those units. ApplySchedule rejects paths with control characters, writes both units
 * into the user's unit folder, and enables the timer through systemctl --user when the user
 * manager answers; otherwise it returns the commands to start it by hand. EndSchedule disables the
 * timer where it can and deletes the units. ListSchedules and ScheduleOf read the units back,
 * recovering each profile from the profile key in the service. Calendar expressions are checked,
 * and their next elapse read, by running systemd-analyze.
 */
#include "Schedules.h"

#include "platform/FileIO.h"
#include "platform/UserAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace kestrum {
namespace {

// The units this code names, lists or removes all start with this prefix, and RemoveScheduleUnits
// refuses other names.
constexpr char kPrefix[] = "kestrum-run-";
// The key that names a schedule's profile in its units; systemd passes by
// keys that start with "X-".
constexpr char kProfileKey[] = "X-KestrumProfile=";
constexpr qint64 kMaxUnitBytes = 64 * 1024;
constexpr int kCalendarCheckMs = 5000;

// Runs systemd-analyze calendar; its standard output, or nothing when it
// refused the expression or is not there.
std::optional<QString> analyseCalendar(const QString &calendar) {
  QProcess analyse;
  analyse.start(QStringLiteral("systemd-analyze"), {QStringLiteral("calendar"), calendar});
  // A timeout, a crash, a non-zero exit or a missing program all count as a refused expression.
  if (!analyse.waitForFinished(kCalendarCheckMs) || analyse.exitStatus() != QProcess::NormalExit ||
      analyse.exitCode() != 0) {
    analyse.kill();
    return std::nullopt;
  }
  return QString::fromUtf8(analyse.readAllStandardOutput());
}

// One argument of ExecStart: in double quotes, with what systemd would
// expand or unquote escaped ('%' specifiers, '$' variables, '\', '"').
QString execArgument(const QString &text) {
  // A backslash or double quote gets a backslash before it, and '%' and '$' are doubled, which
  // systemd reads as a literal '%' and '$'. For example, a%b$c becomes "a%%b$$c".
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
      out += QLatin1Char('\\');
    else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
      out += c;
    out += c;
  }
  return out + QLatin1Char('"');
}

// An Environment= assignment, quoted as one word; '%' doubled.
QString environmentAssignment(const QString &name, const QString &value) {
  // Here only '%' is doubled, and the name and the value share one quoted word. For example,
  // KESTRUM_PROGRAM_DIR with /x%/ gives "KESTRUM_PROGRAM_DIR=/x%%/".
  QString quoted = QStringLiteral("\"") + name + QLatin1Char('=');
  for (const QChar c : value) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
      quoted += QLatin1Char('\\');
    else if (c == QLatin1Char('%'))
      quoted += c;
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// Free text of a unit (Description=, X- keys): '%' doubled.
QString unitText(QString text) {
  return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// A word for the shell cron runs: in single quotes; '%' escaped for cron.
QString cronWord(const QString &text) {
  // Each single quote closes the quoted word, adds an escaped quote and reopens it. '%' gets a
  // backslash because cron would otherwise turn it into a line end. For example, it's 5% becomes
  // 'it'\''s 5\%'.
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    if (c == QLatin1Char('\''))
      out += QStringLiteral("'\\''");
    else if (c == QLatin1Char('%'))
      out += QStringLiteral("\\%");
    else
      out += c;
  }
  return out + QLatin1Char('\'');
}

QString unitPath(const QString &folder, const QString &name, const char *suffix) {
  return folder + name + QLatin1String(suffix);
}

// The value of the first "key" line of a unit file ('%%' back to '%');
// empty when the file or the key is missing.
QString unitValue(const QString &unitPath, QLatin1String key) {
  QByteArray bytes;
  if (!readSmallFile(unitPath, kMaxUnitBytes, bytes).ok())
    return {};
  for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n')))
    if (line.startsWith(key))
      return line.mid(key.size()).replace(QStringLiteral("%%"), QStringLiteral("%"));
  return {};
}

// The profile a schedule's service names (empty when it names none).
QString profileOf(const QString &servicePath) {
  return unitValue(servicePath, QLatin1String(kProfileKey));
}

} // namespace

std::optional<ScheduleTime> DailyAt(const QString &hhmm) {
  // The hour may have one digit: "7:05" gives hour 7, minute 5 and the calendar "*-*-* 07:05:00",
  // while "24:00" and "7:5" do not match.
  static const QRegularExpression time(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
  const auto match = time.match(hhmm);
  if (!match.hasMatch())
    return std::nullopt;
  ScheduleTime t;
  t.hour = match.captured(1).toInt();
  t.minute = match.captured(2).toInt();
  t.calendar = QStringLiteral("*-*-* %1:%2:00")
                   .arg(t.hour, 2, 10, QLatin1Char('0'))
                   .arg(t.minute, 2, 10, QLatin1Char('0'));
  return t;
}

// hour and minute stay -1, and CrontabLine checks hourly before it uses them.
ScheduleTime Hourly() {
  ScheduleTime t;
  t.calendar = QStringLiteral("hourly");
  t.hourly = true;
  return t;
}

std::optional<ScheduleTime> AtCalendar(const QString &calendar) {
  // A newline is refused before systemd-analyze sees the text, since a unit setting must stay on
  // one line. Where systemd-analyze cannot run, every expression is refused.
  if (calendar.trimmed().isEmpty() || calendar.contains(QLatin1Char('\n')) ||
      !analyseCalendar(calendar))
    return std::nullopt;
  ScheduleTime t;
  t.calendar = calendar.trimmed();
  return t;
}

QString UserUnitFolder() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
  if (!QDir::isAbsolutePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/systemd/user/");
}

QString ScheduleNameFor(const QString &profile, const QString &folder) {
  QString base = QFileInfo(profile).completeBaseName();
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]"));
  base.replace(other, QStringLiteral("_"));
  if (base.isEmpty())
    base = QStringLiteral("profile");
  const QString stem = QLatin1String(kPrefix) + base;
  // Takes the first candidate whose service file is missing or already names this same profile, so
  // scheduling a profile again reuses its name. For example, /p/my job.yaml gives
  // kestrum-run-my_job, or kestrum-run-my_job-2 when another profile's service holds that name.
  for (int n = 1;; ++n) {
    const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
    const QString service = unitPath(folder, name, ".service");
    if (!QFileInfo::exists(service) || profileOf(service) == profile)
      return name;
  }
}

QByteArray ServiceUnit(const ScheduleJob &job) {
  // %1 appears twice: in Description and after the profile key, where unitValue later finds it for
  // ListSchedules.
  const QString text =
      QStringLiteral("[Unit]\n"
                     "Description=Kestrum run of %1\n"
                     "%2%1\n"
                     "\n"
                     "[Service]\n"
                     "Type=oneshot\n"
                     "Environment=%3 KESTRUM_RUN_TRIGGER=schedule\n"
                     "ExecStart=%4 run %5\n")
          .arg(unitText(job.profile), QLatin1String(kProfileKey),
               environmentAssignment(QStringLiteral("KESTRUM_PROGRAM_DIR"), job.programDir),
               execArgument(job.cli), execArgument(job.profile));
  return text.toUtf8();
}

QByteArray TimerUnit(const ScheduleJob &job) {
  // Persistent=true makes systemd start, at the next boot, a run that was missed while the machine
  // was off. WantedBy lets enable hook the timer into timers.target.
  const QString text = QStringLiteral("[Unit]\n"
                                      "Description=Kestrum: scheduled run of %1\n"
                                      "\n"
                                      "[Timer]\n"
                                      "OnCalendar=%2\n"
                                      "Persistent=true\n"
                                      "\n"
                                      "[Install]\n"
                                      "WantedBy=timers.target\n")
                           .arg(unitText(job.profile), unitText(job.time.calendar));
  return text.toUtf8();
}

QString CrontabLine(const ScheduleJob &job) {
  // Cron's fields are minute, then hour, so 02:30 gives "30 2 * * *"; an hourly job runs at minute
  // 0.
  const QString when = job.time.hourly
                           ? QStringLiteral("0 * * * *")
                           : QStringLiteral("%1 %2 * * *").arg(job.time.minute).arg(job.time.hour);
  // The assignments placed before the command set those variables for that command only, in the
  // shell that cron runs.
  return QStringLiteral("%1  KESTRUM_PROGRAM_DIR=%2 KESTRUM_RUN_TRIGGER=schedule %3 run %4")
      .arg(when, cronWord(job.programDir), cronWord(job.cli), cronWord(job.profile));
}

Result WriteScheduleUnits(const QString &folder, const ScheduleJob &job) {
  if (!QDir().mkpath(folder))
    return Result::failure(QStringLiteral("Cannot make the folder %1").arg(folder));
  // The service is written first, so the timer, which starts the service of its own name, never
  // exists without it.
  if (Result r = writeFileAtomically(unitPath(folder, job.name, ".service"), ServiceUnit(job));
      !r.ok())
    return r;
  return writeFileAtomically(unitPath(folder, job.name, ".timer"), TimerUnit(job));
}

QList<ScheduleListing> ListSchedules(const QString &folder) {
  QList<ScheduleListing> schedules;
  const QStringList timers = QDir(folder).entryList(
      {QLatin1String(kPrefix) + QStringLiteral("*.timer")}, QDir::Files, QDir::Name);
  for (const QString &timer : timers) {
    ScheduleListing s;
    // chopped(6) strips ".timer"; a timer without a service lists an empty profile.
    s.name = timer.chopped(6);
    s.calendar = unitValue(folder + timer, QLatin1String("OnCalendar="));
    s.profile = profileOf(unitPath(folder, s.name, ".service"));
    schedules.append(s);
  }
  return schedules;
}

Result RemoveScheduleUnits(const QString &folder, const QString &name) {
  // Limiting names to the prefix and to no '/' keeps removal within this folder's schedule units.
  if (!name.startsWith(QLatin1String(kPrefix)) || name.contains(QLatin1Char('/')))
    return Result::failure(
        QStringLiteral("%1 is not the name of a schedule (kestrum-run-...)").arg(name));
  const QString timer = unitPath(folder, name, ".timer");
  const QString service = unitPath(folder, name, ".service");
  // Fails only when both files are absent; otherwise it removes whichever files exist, timer
  // first.
  if (!QFileInfo::exists(timer) && !QFileInfo::exists(service))
    return Result::failure(QStringLiteral("there is no schedule %1 in %2").arg(name, folder));
  for (const QString &file : {timer, service})
    if (QFileInfo::exists(file) && !QFile::remove(file))
      return Result::failure(QStringLiteral("Cannot remove %1").arg(file));
  return {};
}

namespace {

// systemctl --user with args, within a bound; its error output on failure.
Result userSystemctl(const QStringList &args) {
  QProcess systemctl;
  systemctl.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + args);
  // The bound is 30 seconds. After kill, the short wait lets the process be reaped before the
  // QProcess goes.
  if (!systemctl.waitForFinished(30000)) {
    systemctl.kill();
    systemctl.waitForFinished(1000);
    return Result::failure(
        QStringLiteral("systemctl --user %1 did not answer").arg(args.join(QLatin1Char(' '))));
  }
  if (systemctl.exitStatus() != QProcess::NormalExit || systemctl.exitCode() != 0)
    return Result::failure(
        QStringLiteral("systemctl --user %1: %2")
            .arg(args.join(QLatin1Char(' ')),
                 QString::fromLocal8Bit(systemctl.readAllStandardError()).trimmed()));
  return {};
}

} // namespace

bool UserManagerRunning() {
  // show-environment changes nothing and succeeds only when the user manager answers.
  return userSystemctl({QStringLiteral("show-environment")}).ok();
}

Result EnableSchedule(const QString &name) {
  // Reloading first makes the manager see freshly written or replaced units before enable refers
  // to the timer.
  if (Result r = userSystemctl({QStringLiteral("daemon-reload")}); !r.ok())
    return r;
  return userSystemctl(
      {QStringLiteral("enable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
}

Result DisableSchedule(const QString &name) {
  if (Result r = userSystemctl(
          {QStringLiteral("disable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
      !r.ok())
    return r;
  return userSystemctl({QStringLiteral("daemon-reload")});
}

Result ApplySchedule(const ScheduleJob &job, QString &howToStart) {
  // Cleared first, so an empty howToStart after a success means the timer was started.
  howToStart.clear();
  // A unit file has one setting a line.
  static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
  for (const QString &path : {job.profile, job.cli, job.programDir})
    if (path.contains(control))
      return Result::failure(
          QStringLiteral("%1: a path with control characters cannot be scheduled").arg(path));
  const QString folder = UserUnitFolder();
  if (Result r = WriteScheduleUnits(folder, job); !r.ok())
    return r;
  // Without a manager, the units are still written and the call succeeds; only howToStart tells
  // the caller that nothing was started.
  if (UserManagerRunning())
    return EnableSchedule(job.name);
  howToStart = QStringLiteral("No user service manager answers here; the units are in %1.\n"
                              "Start the schedule with:\n"
                              "  systemctl --user daemon-reload && systemctl --user enable --now "
                              "%2.timer\n"
                              "On a server, let it run without a login: loginctl enable-linger %3")
                   .arg(folder, job.name, currentUserName());
  return {};
}

Result EndSchedule(const QString &name) {
  if (UserManagerRunning())
    if (Result r = DisableSchedule(name); !r.ok())
      qWarning("Kestrum: %s", qUtf8Printable(r.error)); // the units go all the same
  // Removal fails when neither unit file exists, even after a successful disable.
  return RemoveScheduleUnits(UserUnitFolder(), name);
}

std::optional<ScheduleListing> ScheduleOf(const QString &profile) {
  // The first match in ListSchedules' name order wins.
  for (const ScheduleListing &s : ListSchedules(UserUnitFolder()))
    if (s.profile == profile)
      return s;
  return std::nullopt;
}

QString NextElapse(const QString &calendar) {
  const auto said = analyseCalendar(calendar);
  if (!said)
    return {};
  // The value is everything after the first colon, because the time itself holds colons: "Next
  // elapse: Sat 02:30:00" gives "Sat 02:30:00".
  for (const QString &line : said->split(QLatin1Char('\n')))
    if (line.trimmed().startsWith(QLatin1String("Next elapse:")))
      return line.section(QLatin1Char(':'), 1, -1).trimmed();
  return {};
}

} // namespace kestrum
