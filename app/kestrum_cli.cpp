// kestrum-cli: the program's profile, configuration and run operations
// without windows, for scripts and cron jobs.

#include "platform/CommandLineOptions.h"
#include "platform/FileIO.h"
#include "platform/Messages.h"
#include "platform/PasswordInput.h"
#include "platform/ProgramInfo.h"
#include "platform/UserAccount.h"
#include "profile/ConfigImport.h"
#include "profile/ConfigWriter.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"
#include "runs/BatchRun.h"
#include "runs/BatchSummary.h"
#include "runs/ConfigCheck.h"
#include "runs/DnsCleanup.h"
#include "runs/FetchLogs.h"
#include "runs/HistoryKeep.h"
#include "runs/PasswordKeyring.h"
#include "runs/RunPipeline.h"
#include "runs/RunRecord.h"
#include "runs/Schedules.h"
#include "runs/TimeSpecs.h"
#include "shell/Globals.h"
#include "shell/TellurixHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kestrum;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The date boxes --period may give: from day, month, year, to day, month, year.
constexpr int kPeriodBoxCount = 6;

// One row per command: its arguments and options parse its command line
// and give its synopsis; what its usage line, "help COMMAND", the full
// usage (--help) and the manual page (made from --help) all show.
struct Command {
  const char *name;
  CommandLineDeclaration commandLine;
  const char *description;
  int (*run)(const ParsedCommandLine &args);
};

// The commands, defined at the end of this file.
extern const std::initializer_list<Command> kCommands;

// The command being run, whose usage a usage error shows.
const Command *currentCommand = nullptr;

const Command *findCommand(const QString &name) {
  for (const Command &command : kCommands)
    if (name == QLatin1String(command.name))
      return &command;
  return nullptr;
}

QString synopsis(const Command &command) {
  return QStringLiteral("kestrum-cli %1 %2")
      .arg(QLatin1String(command.name), Synopsis(command.commandLine));
}

// The description's lines, each after indent.
QString indentedDescription(const Command &command, QLatin1String indent) {
  QString text;
  for (const QString &line : QString::fromUtf8(command.description).split(QLatin1Char('\n')))
    text += indent + line + QLatin1Char('\n');
  return text;
}

// Usage of one command: its synopsis, its description, indented, and its
// options.
QString commandUsage(const Command &command) {
  QString text = QStringLiteral("Usage: %1\n").arg(synopsis(command)) +
                 indentedDescription(command, QLatin1String("  "));
  if (const QString options = OptionList(command.commandLine); !options.isEmpty())
    text += QStringLiteral("\nOptions:\n") + options;
  return text;
}

QString fullUsage() {
  QString text = QStringLiteral("Usage: kestrum-cli COMMAND [ARGUMENT...]\n"
                                "  or:  kestrum-cli help [COMMAND]\n"
                                "Edits Kestrum profiles, writes the analyser's command file "
                                "and runs analyses\nwithout a window, for scripts and cron jobs.\n"
                                "\nCommands:\n");
  for (const Command &command : kCommands) {
    text += QStringLiteral("  %1\n").arg(synopsis(command));
    text += indentedDescription(command, QLatin1String("      "));
  }
  text +=
      QStringLiteral("\nOptions:\n"
                     "  --help       show this help and exit\n"
                     "  --version    show the program's version and exit\n"
                     "\nExit status: 0 done, 1 failed, 2 wrong usage.\n"
                     "The program folder is $KESTRUM_PROGRAM_DIR, else the folder of this program\n"
                     "when it holds Template/, else (installed) $XDG_DATA_HOME/kestrum.\n");
  return text;
}

// A usage error: the reason, then the usage of the command being run (or
// the full usage) on standard error.
int usage(const QString &why = {}) {
  if (!why.isEmpty())
    std::fprintf(stderr, "kestrum-cli: %s\n", qUtf8Printable(why));
  const QString text = currentCommand ? commandUsage(*currentCommand) : fullUsage();
  std::fputs(qUtf8Printable(text), stderr);
  return kExitUsage;
}

// "help [COMMAND]": the full usage or one command's on standard output.
int help(const ParsedCommandLine &parsed) {
  const QStringList &args = parsed.arguments();
  if (args.isEmpty()) {
    std::fputs(qUtf8Printable(fullUsage()), stdout);
    return kExitOk;
  }
  const Command *command = findCommand(args[0]);
  if (!command) {
    currentCommand = nullptr;
    return usage(QStringLiteral("unknown command \"%1\"").arg(args[0]));
  }
  std::fputs(qUtf8Printable(commandUsage(*command)), stdout);
  return kExitOk;
}

int fail(const QString &message) {
  std::fprintf(stderr, "kestrum-cli: %s\n", qUtf8Printable(message));
  return kExitFailed;
}

// Loads an existing profile file. Stricter than the window, which reads a
// missing or short file as empty: a script that names the wrong file must
// get an error, and set must never write a profile over it.
bool loadExisting(const QString &path, Profile &profile, QString &error) {
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    error = QStringLiteral("%1: no such profile file").arg(path);
    return false;
  }
  if (Result r = checkRegularFile(path, false); !r.ok()) {
    error = r.error;
    return false;
  }
  bool complete = false;
  const Result r = ReadProfileFile(path, profile, &complete);
  if (!r.ok()) {
    error = r.error;
    return false;
  }
  if (!complete) {
    error = QStringLiteral("%1 is damaged: it ends inside the profile record").arg(path);
    return false;
  }
  return true;
}

int dump(const ParsedCommandLine &args) {
  Profile profile;
  QString error;
  if (!loadExisting(args.arguments()[0], profile, error))
    return fail(error);
  for (const QString &line : DumpProfile(profile))
    std::printf("%s\n", qUtf8Printable(line));
  return kExitOk;
}

// Far more than the escaped text of the largest profile a file can hold.
constexpr qint64 kMaxAssignmentFileSize = 64 << 20;

// Name=value arguments; "@FILE" stands for the lines of FILE (empty lines
// and lines starting with '#' are skipped).
bool collectAssignments(const QStringList &args, QStringList &assignments, QString &error) {
  for (const QString &arg : args) {
    if (!arg.startsWith(QLatin1Char('@'))) {
      assignments.append(arg);
      continue;
    }
    QByteArray text;
    if (Result r = readSmallFile(arg.mid(1), kMaxAssignmentFileSize, text); !r.ok()) {
      error = r.error;
      return false;
    }
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
      if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
        assignments.append(line);
    }
  }
  return true;
}

int set(const ParsedCommandLine &args) {
  const QString path = args.arguments()[0];
  QStringList assignments;
  QString error;
  if (!collectAssignments(args.arguments().mid(1), assignments, error))
    return fail(error);

  // A missing file is refused: a mistyped name in a script must not leave a
  // stray profile behind ("new" makes profiles).
  Profile profile;
  if (!loadExisting(path, profile, error))
    return fail(error);
  for (const QString &assignment : assignments)
    if (Result r = SetProfileValue(profile, assignment); !r.ok())
      return usage(r.error);
  StampSignatureAndVersion(profile);
  if (Result r = WriteProfileFile(path, profile); !r.ok())
    return fail(r.error);
  return kExitOk;
}

// The template NAME: a file of the program folder's Template folder, with or
// without its ".Kestrum"; a NAME holding a '/' is a path.
QString templatePath(const QString &name) {
  if (name.contains(QLatin1Char('/')))
    return name;
  const QString file =
      name.endsWith(QLatin1String(".Kestrum")) ? name : name + QLatin1String(".Kestrum");
  return globals().ProgramDir + QStringLiteral("Template/") + file;
}

// Writes a new profile from a template, or with every field empty (--empty:
// what the bundled templates are built from). Never replaces a file.
int newProfile(const ParsedCommandLine &args) {
  const bool empty = args.isSet("empty");
  const QString name = args.isSet("template") ? args.value("template") : QStringLiteral("Default");
  if (name.isEmpty())
    return usage(QStringLiteral("--template takes a template name."));
  const QString path = args.arguments()[0];
  Profile profile;
  QString error;
  if (!empty && !loadExisting(templatePath(name), profile, error))
    return fail(error);
  StampSignatureAndVersion(profile);
  if (Result r = WriteProfileFile(path, profile, ProfileWrite::CreateOnly); !r.ok())
    return fail(r.error);
  return kExitOk;
}

// The values of "--period N [FD FM FY TD TM TY]" (or nothing): sets
// timeSpecs as the run dialog would for option N, from the given boxes or
// the profile's. Only options 0 and 1 read the boxes, so only they are
// refused for boxes the analyser could not read: given boxes as bad usage,
// the profile's as a failure. Returns kExitOk or the status to exit with.
int applyPeriod(const QStringList &period, const Profile &profile, QString &timeSpecs) {
  if (period.isEmpty())
    return kExitOk;
  bool ok = false;
  const int option = period[0].toInt(&ok);
  if (!ok)
    return usage(QStringLiteral("--period takes an option number 0 to 7."));
  const bool given = period.size() == 1 + kPeriodBoxCount;
  PeriodBoxes boxes;
  if (given)
    boxes = {period[1], period[2], period[3], period[4], period[5], period[6]};
  else
    boxes = {profile.Settings.FromYear, profile.Settings.FromMonth, profile.Settings.FromDay,
             profile.Settings.ToYear,   profile.Settings.ToMonth,   profile.Settings.ToDay};
  if (const auto problem = CheckPeriodBoxes(option, boxes))
    return given ? usage(problem->message) : fail(problem->message);
  if (auto specs = TimeSpecsForOption(option, boxes))
    timeSpecs = *specs;
  return kExitOk;
}

// "PROFILE ... [--period ...]" of cfg and run: loads PROFILE and sets
// TimeSpecs from --period. Returns kExitOk or the status to exit with.
int loadForAnalysis(const ParsedCommandLine &args, Profile &profile) {
  QString error;
  if (!loadExisting(args.arguments()[0], profile, error))
    return fail(error);
  return applyPeriod(args.values("period"), profile, globals().TimeSpecs);
}

// Prints what the analyser says about the analog.cfg just written: exit 0
// when it says nothing but harmless notices, 1 otherwise.
int checkConfig(const QString &programDir) {
  QList<AnalyserMessage> warnings;
  if (Result r = CheckAnalogConfig(programDir, warnings); !r.ok())
    return fail(r.error);
  for (const AnalyserMessage &w : warnings) {
    QString text = w.text;
    if (w.harmless)
      text.insert(text.indexOf(QLatin1Char(':')),
                  QStringLiteral(" (harmless, see docs/analyser-compatibility.md)"));
    std::printf("%s\n", qUtf8Printable(text));
  }
  return ConfigurationProblems(warnings).isEmpty() ? kExitOk : kExitFailed;
}

int cfg(const ParsedCommandLine &args) {
  ProgramGlobals &g = globals();
  const bool offline = args.isSet("offline"), check = args.isSet("check");
  Profile profile;
  if (const int status = loadForAnalysis(args, profile); status != kExitOk)
    return status;

  StderrMessages messages;
  if (Result r = MakeCFG(profile, {g.ProgramDir, offline, g.TimeSpecs}, messages); !r.ok())
    return fail(r.error); // the reason below the fixed message
  if (messages.shown() > 0)
    return kExitFailed;
  if (check)
    return checkConfig(g.ProgramDir);
  std::printf("%s\n", qUtf8Printable(g.ProgramDir + QStringLiteral("analog.cfg")));
  return kExitOk;
}

// The console side of a run: status texts on standard output as they
// change; the report opened with the desktop's opener when asked for.
class ConsoleRunFront : public RunFront {
public:
  explicit ConsoleRunFront(RunInputs inputs) : inputs_(std::move(inputs)) {}
  RunInputs Inputs() const override { return inputs_; }
  void SetPanelText(const QString &key, const QString &text) override {
    if (panels_.value(key) == text && panels_.contains(key))
      return;
    panels_.insert(key, text);
    std::printf("%s: %s\n", qUtf8Printable(key), qUtf8Printable(text));
    std::fflush(stdout);
  }
  bool OpenWithShell(const QString &file) override {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
  }
  void ShowWaiting(const QString &text) override {
    std::fprintf(stderr, "kestrum-cli: %s\n", qUtf8Printable(text));
  }
  void RunStateChanged(bool running) override {
    if (!running && onRunEnded)
      onRunEnded();
  }
  // Called when a run has ended, however it ended.
  std::function<void()> onRunEnded;

private:
  RunInputs inputs_;
  QHash<QString, QString> panels_;
};

// A live progress line is showing on the terminal (to be cleared before the
// next line is printed).
bool liveLineShown = false;

// Progress texts of the log download on standard output.
void printProgress(const QString &text) {
  std::printf("%s%s\n", liveLineShown ? "\r\033[K" : "", qUtf8Printable(text));
  liveLineShown = false;
  std::fflush(stdout);
}

// The running file's bytes, speed and time left, rewritten in place on a
// terminal; nothing when standard output is a file or a pipe.
void printLiveProgress(const QString &text) {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (!terminal)
    return;
  std::printf("\r\033[K%s", qUtf8Printable(text));
  liveLineShown = true;
  std::fflush(stdout);
}

// The download step of a headless run: the FTP download without a window.
class ConsoleLogDownload : public LogDownload {
public:
  DownloadResult Download(Profile &profile) override {
    return FetchLogs(profile.Settings, globals().ProgramDir, printProgress, {}, printLiveProgress);
  }
};

// Messages of a headless run on standard error, counting those that tell
// of a problem (all but notices such as the finish notice).
class RunMessages : public StderrMessages {
public:
  MessageAnswer show(const QString &text, MessageIcon icon, const QString &title,
                     MessageButtons buttons) override {
    if (icon != MessageIcon::Information)
      ++problems;
    return StderrMessages::show(text, icon, title, buttons);
  }
  int problems = 0;
};

// SIGTERM and SIGINT reach the event loop through a pipe: the run then
// stops its program and keeps the old report.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) {
  stopSignal = signal;
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
}

void catchStopSignals() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// A batch member's own command file and analyser messages: in the program
// folder, where the command file's relative names count from, hidden from
// the logs' wildcards, and removed when the run ends.
struct PrivateRunFiles {
  QTemporaryFile config, messages;
  bool create(const QString &programDir) {
    config.setFileTemplate(programDir + QStringLiteral(".analog-XXXXXX.cfg"));
    messages.setFileTemplate(programDir + QStringLiteral(".analog-messages-XXXXXX.txt"));
    if (!config.open() || !messages.open())
      return false;
    config.close();
    messages.close();
    return true;
  }
  void remove() {
    config.remove();
    messages.remove();
  }
};

int runBatch(const ParsedCommandLine &args);

// The run pipeline without windows: the control is created through the
// registry as the window creates it, and an event loop runs until the run
// has ended. Succeeds when the run did: the analyser read the logs and left
// a fresh report, and nothing went wrong on the way. Several profiles (or
// --jobs, --summary-json) make a batch.
int run(const ParsedCommandLine &args) {
  if (args.arguments().size() > 1 || QFileInfo(args.arguments()[0]).isDir() || args.isSet("jobs") ||
      args.isSet("summary-json"))
    return runBatch(args);
  ProgramGlobals &g = globals();
  const bool forceOffline = args.isSet("offline"), show = args.isSet("show"),
             noWait = args.isSet("no-wait");
  Profile profile;
  if (const int status = loadForAnalysis(args, profile); status != kExitOk)
    return status;
  QString error;
  // The program folder's settings apply as in the window (a damaged file
  // gives the defaults); the file is never written here.
  ReadSettingsFile(g.SettingsFile, g.Settings);
  const ApplicationOptions &options = g.Settings.Options;

  QObject host;
  TellurixHost tellurix(&host);
  PropertyBag bag = TellurixHost::FormPropertyBag();
  if (!tellurix.Create(bag, &error))
    return fail(QStringLiteral("the Tellurix control cannot be created (%1); "
                               "the end of the analyser could not be watched")
                    .arg(error));

  RunInputs inputs;
  inputs.ProgramDir = g.ProgramDir;
  inputs.OfflineMode = forceOffline || options.OfflineMode != 0;
  inputs.NoFinishAnnounce = options.NoFinishAnnounce != 0;
  inputs.TimeSpecs = g.TimeSpecs;
  inputs.ProfileName = QFileInfo(args.arguments()[0]).absoluteFilePath();
  // A schedule's units say so; anything else run from a command line is "cli".
  inputs.Trigger = qEnvironmentVariable("KESTRUM_RUN_TRIGGER") == QLatin1String("schedule")
                       ? QStringLiteral("schedule")
                       : QStringLiteral("cli");
  inputs.WaitForOtherRun = !noWait;
  // A member of a batch writes its own command file, so it meets the other
  // runs only on what they really share; not when an outside resolver reads
  // the program folder's analog.cfg.
  const QString outcomeFile = qEnvironmentVariable(kBatchOutcomeVariable);
  PrivateRunFiles privateFiles;
  const bool resolverReadsConfig = profile.Settings.UseExternalDns != 0 && !inputs.OfflineMode;
  // A batch that is gone cannot read this run's lines any more: writing
  // them must not end the run before it has stopped its analyser.
  if (!outcomeFile.isEmpty())
    ::signal(SIGPIPE, SIG_IGN);
  if (!outcomeFile.isEmpty() && !resolverReadsConfig) {
    if (!privateFiles.create(g.ProgramDir))
      return fail(QStringLiteral("cannot write in the program folder %1 (%2)")
                      .arg(g.ProgramDir, privateFiles.config.errorString()));
    inputs.ConfigFile = privateFiles.config.fileName();
    inputs.MessagesFile = privateFiles.messages.fileName();
  }
  ConsoleRunFront front(inputs);
  RunMessages messages;
  ChildProgramStart programs;
  ConsoleLogDownload download;
  RunServices services;
  services.download = &download;
  services.front = &front;
  services.messages = &messages;
  services.programs = &programs;
  services.tellurix = tellurix.control();
  RunPipeline pipeline(profile, services);

  QEventLoop loop;
  // A run ends with its analyser, or before it (a failure, a stop while the
  // history step or a wait for another run went on).
  front.onRunEnded = [&loop] { loop.quit(); };
  QObject::connect(&tellurix, &TellurixHost::CheckedAppEnd, &loop,
                   [&] { pipeline.Tellurix_CheckedAppEnd(); });
  catchStopSignals();
  QSocketNotifier stopRequest(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopRequest, &QSocketNotifier::activated, &loop, [&] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (pipeline.RunningProgram() == RunPipeline::None && !pipeline.HistoryStepRunning()) {
      privateFiles.remove();
      std::_Exit(128 + stopSignal); // waiting or fetching: nothing of the run to keep
    }
    pipeline.mnuRunStop_Click();
  });
  pipeline.ShowResultAfterRun = show;
  pipeline.mnuRunAnalog_Click();
  if (pipeline.Busy())
    loop.exec();

  // What the analyser said about the configuration is not kept quiet.
  for (const AnalyserMessage &problem : pipeline.ConfigurationProblemsOfLastRun())
    std::fprintf(stderr, "analog: %s\n", qUtf8Printable(problem.text));
  const RunOutcome &outcome = pipeline.LastOutcome();
  if (!outcomeFile.isEmpty() && outcome.state != RunOutcome::None)
    if (Result r = writeFileAtomically(outcomeFile, RunRecordLine(pipeline.LastRecord()).toUtf8());
        !r.ok())
      return fail(r.error);
  // Ctrl+C reaches the analyser too, which may end before the run learns
  // of the signal: a run that did not succeed after a signal was stopped.
  if (stopSignal != 0 && outcome.state != RunOutcome::Succeeded)
    return 128 + stopSignal;
  if (outcome.state != RunOutcome::Succeeded || messages.problems > 0)
    return kExitFailed;
  if (outcome.counts.counted)
    std::printf("%lld lines read, %lld successful requests\n",
                static_cast<long long>(outcome.counts.linesRead),
                static_cast<long long>(outcome.counts.requests));
  for (const QString &notice : outcome.notices)
    std::printf("%s\n", qUtf8Printable(notice));
  std::printf("%s\n",
              qUtf8Printable(outcome.report.isEmpty() ? QDir::cleanPath(pipeline.ReportPath())
                                                      : outcome.report));
  return kExitOk;
}

// The most runs a batch keeps going at once.
constexpr int kMaxJobs = 64;

// The options every run of a batch gets, as given to the batch; usage
// errors of --period are found here, once, not in every run.
bool batchRunArguments(const ParsedCommandLine &args, QStringList &forwarded, QString &why) {
  for (const char *option : {"offline", "show", "no-wait"})
    if (args.isSet(option))
      forwarded << QStringLiteral("--") + QLatin1String(option);
  const QStringList period = args.values("period");
  if (period.isEmpty())
    return true;
  bool ok = false;
  const int option = period[0].toInt(&ok);
  if (!ok) {
    why = QStringLiteral("--period takes an option number 0 to 7.");
    return false;
  }
  if (period.size() == 1 + kPeriodBoxCount)
    if (const auto problem = CheckPeriodBoxes(
            option, {period[1], period[2], period[3], period[4], period[5], period[6]})) {
      why = problem->message;
      return false;
    }
  // Last: its date boxes are taken only when nothing follows them.
  forwarded << QStringLiteral("--period") << period;
  return true;
}

// "run PROFILE... [--jobs N] [--summary-json FILE]": every profile's whole
// run in a kestrum-cli of its own, N at a time, their lines after the
// profile's name; then the summary table. A profile that cannot be read is
// a failed run (recorded as such), not the end of the batch. Exit 0 when
// every run succeeded; SIGTERM and SIGINT stop every run (exit 128 + signal).
int runBatch(const ParsedCommandLine &args) {
  int jobs = QThread::idealThreadCount();
  if (args.isSet("jobs")) {
    bool ok = false;
    jobs = args.value("jobs").toInt(&ok);
    if (!ok || jobs < 1 || jobs > kMaxJobs)
      return usage(QStringLiteral("--jobs takes the number of runs at a time, 1 to %1, not \"%2\"")
                       .arg(kMaxJobs)
                       .arg(args.value("jobs")));
  }
  const QString summaryJson = args.value("summary-json");
  if (args.isSet("summary-json") && summaryJson.isEmpty())
    return usage(QStringLiteral("--summary-json takes a file name"));
  BatchRun::Options options;
  QString why;
  if (!batchRunArguments(args, options.runArguments, why))
    return usage(why);

  QList<BatchMember> members;
  if (Result r = BatchMembersOf(args.arguments(), members); !r.ok())
    return fail(r.error);
  const QString trigger = qEnvironmentVariable("KESTRUM_RUN_TRIGGER") == QLatin1String("schedule")
                              ? QStringLiteral("schedule")
                              : QStringLiteral("cli");
  for (BatchMember &member : members) {
    if (!member.run.outcome.isEmpty())
      continue;
    Profile profile;
    QString error;
    if (loadExisting(member.profile, profile, error))
      continue;
    member.run.start = QDateTime::currentDateTime();
    member.run.profile = member.profile;
    member.run.trigger = trigger;
    member.run.outcome = QStringLiteral("failed");
    member.run.reason = error;
    std::fprintf(stderr, "%s: kestrum-cli: %s\n", qUtf8Printable(member.name),
                 qUtf8Printable(error));
    if (Result r = AppendRunRecord(globals().ProgramDir, member.run); !r.ok())
      std::fprintf(stderr, "kestrum-cli: the run was not recorded: %s\n", qUtf8Printable(r.error));
  }

  options.program = QCoreApplication::applicationFilePath();
  options.jobs = jobs;
  options.printOut = [](const QString &line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
  };
  options.printErr = [](const QString &line) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  };
  BatchRun batch(members, options);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&batch, &BatchRun::Finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  catchStopSignals();
  QSocketNotifier stopRequest(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopRequest, &QSocketNotifier::activated, &loop, [&] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    batch.Stop(stopSignal);
  });
  batch.Start();
  if (!finished)
    loop.exec();

  std::fputs(qUtf8Printable(BatchSummaryTable(batch.Members())), stdout);
  std::fflush(stdout);
  int status = BatchSucceeded(batch.Members()) ? kExitOk : kExitFailed;
  if (stopSignal != 0)
    status = 128 + stopSignal;
  if (!summaryJson.isEmpty())
    if (Result r = writeFileAtomically(summaryJson, BatchSummaryJson(batch.Members(), status));
        !r.ok())
      return stopSignal != 0 ? status : fail(r.error);
  return status;
}

// Switches the history of rotated logs of PROFILE on or off, makes its
// caches again (--rebuild), or prints what it keeps.
int historyKeep(const ParsedCommandLine &args) {
  const QString path = QFileInfo(args.arguments()[0]).absoluteFilePath();
  Profile profile;
  QString error;
  if (!loadExisting(path, profile, error))
    return fail(error);
  const QString mode = args.arguments().value(1);
  const bool rebuild = args.isSet("rebuild");
  if (!mode.isEmpty() && rebuild)
    return usage(QStringLiteral("--rebuild takes no on or off"));
  if (mode == QLatin1String("on") || mode == QLatin1String("off")) {
    if (Result r = SetHistoryKept(path, globals().ProgramDir, mode == QLatin1String("on")); !r.ok())
      return fail(r.error);
    std::printf("history of %s: %s\n", qUtf8Printable(path), qUtf8Printable(mode));
    if (const QString hint = RotatedLogsHint(profile, globals().ProgramDir);
        mode == QLatin1String("on") && !hint.isEmpty())
      std::printf("%s\n", qUtf8Printable(hint));
    return kExitOk;
  }
  if (!mode.isEmpty())
    return usage(QStringLiteral("the mode is on or off, not %1").arg(mode));
  const QString programDir = globals().ProgramDir;
  if (rebuild) {
    RunMessages messages;
    HistoryStepResult rebuilt;
    if (Result r = RebuildHistory(profile, path, programDir, messages, rebuilt); !r.ok())
      return fail(r.error);
    for (const QString &log : rebuilt.madeFrom)
      std::printf("made again: %s\n", qUtf8Printable(log));
    for (const QString &notice : rebuilt.notices)
      std::printf("%s\n", qUtf8Printable(notice));
  }
  HistoryLedger ledger;
  if (Result r = ReadHistoryLedger(HistoryFolderOf(path), ledger); !r.ok())
    return fail(r.error);
  FrozenSettings frozen;
  if (Result r = CurrentFrozenSettings(profile, programDir, frozen); !r.ok())
    return fail(r.error);
  std::fputs(qUtf8Printable(HistorySummaryText(path, ledger, frozen)), stdout);
  return kExitOk;
}

// The download of the profile's logs alone (FTP, FTPS or SFTP), printing
// the progress texts. Fails (exit 1) when an error ended it or it could not
// start. --accept-certificate pins the FTPS certificate the server shows,
// --accept-host-key adds the SFTP server's unknown host key to known_hosts;
// either is printed with its fingerprint.
int fetch(const ParsedCommandLine &args) {
  FetchTrust trust;
  trust.acceptCertificate = args.isSet("accept-certificate");
  trust.acceptHostKey = args.isSet("accept-host-key");
  const QString path = args.arguments()[0];
  Profile profile;
  QString error;
  if (!loadExisting(path, profile, error))
    return fail(error);
  trust.profileFile =
      path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
  const DownloadOutcome outcome =
      FetchLogs(profile.Settings, globals().ProgramDir, printProgress, trust, printLiveProgress)
          .outcome;
  if (outcome == DownloadOutcome::NotStarted)
    return fail(QStringLiteral("the download could not start: no FTP server in the profile"));
  return outcome == DownloadOutcome::Finished ? kExitOk : kExitFailed;
}

// "keyring PROFILE store|forget": store puts the password of the profile's
// download account into the desktop keyring, read from the terminal without
// echo or from standard input, never from the command line; a password the
// profile itself holds is then saved empty, so the keyring's is used.
// forget removes the account's entry.
int keyring(const ParsedCommandLine &args) {
  const QString path = args.arguments()[0];
  const QString action = args.arguments()[1];
  if (action != QLatin1String("store") && action != QLatin1String("forget"))
    return usage(QStringLiteral("unknown keyring action \"%1\" (store or forget)").arg(action));
  Profile profile;
  QString error;
  if (!loadExisting(path, profile, error))
    return fail(error);
  const KeyringAccount account = keyringAccountOf(profile.Settings);
  if (account.server.isEmpty())
    return fail(QStringLiteral("%1 names no download server with a valid port").arg(path));
  SecretServiceKeyring keyring;
  if (const QString why = keyring.Unavailable(); !why.isEmpty())
    return fail(why);
  const QString who =
      QStringLiteral("%1@%2:%3 (%4)")
          .arg(account.user, account.server, QString::number(account.port), account.protocol);
  if (action == QLatin1String("forget")) {
    if (Result r = keyring.Forget(account); !r.ok())
      return fail(r.error);
    std::printf("The keyring holds no password for %s now.\n", qUtf8Printable(who));
    return kExitOk;
  }
  QString password;
  if (Result r =
          ReadPasswordLine(STDIN_FILENO, QStringLiteral("Password for %1: ").arg(who), password);
      !r.ok())
    return fail(r.error);
  if (Result r = keyring.Store(account, password); !r.ok())
    return fail(r.error);
  std::printf("The password for %s is in the keyring.\n", qUtf8Printable(who));
  if (!profile.Settings.FtpPassword.isEmpty()) {
    profile.Settings.FtpPassword.clear();
    StampSignatureAndVersion(profile);
    if (Result r = WriteProfileFile(path, profile); !r.ok())
      return fail(r.error);
    std::printf("The profile's own password was removed from %s.\n", qUtf8Printable(path));
  }
  return kExitOk;
}

// Removes the unresolved entries of a DNS cache file of the program folder,
// named by its name or by a path into the program folder.
int dnsClean(const ParsedCommandLine &args) {
  const QString programDir = globals().ProgramDir;
  QString name = args.arguments()[0];
  if (name.contains(QLatin1Char('/'))) {
    const QFileInfo file(name);
    if (QDir(file.absolutePath()).canonicalPath() != QDir(programDir).canonicalPath())
      return fail(
          QStringLiteral("%1 is not a file of the program folder %2.").arg(name, programDir));
    name = file.fileName();
  }
  if (Result r = DeleteUnresolvedDns(programDir, name); !r.ok())
    return fail(r.error);
  std::printf("Unresolved DNS Data deleted\n");
  return kExitOk;
}

// The program folder's run record as a table, newest last: all runs, or
// those of PROFILE; the last N (20 unless -n says otherwise, 0 for all).
// A failed run's reason follows on its own line.
int runs(const ParsedCommandLine &args) {
  int count = 20;
  if (args.isSet("number")) {
    bool ok = false;
    count = args.value("number").toInt(&ok);
    if (!ok || count < 0)
      return usage(QStringLiteral("-n takes a number of runs (0 for all)"));
  }
  QList<RunRecordEntry> entries;
  if (Result r = ReadRunRecord(globals().ProgramDir, entries); !r.ok())
    return fail(r.error);
  if (!args.arguments().isEmpty()) {
    const QString profile = QFileInfo(args.arguments()[0]).absoluteFilePath();
    entries.removeIf([&](const RunRecordEntry &e) { return e.profile != profile; });
  }
  if (count > 0 && entries.size() > count)
    entries.remove(0, entries.size() - count);
  const auto known = [](qint64 n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
  std::printf("%-19s  %-8s  %-9s  %10s  %10s  %7s  %s\n", "START", "TRIGGER", "OUTCOME", "LINES",
              "REQUESTS", "SECONDS", "PROFILE -> REPORT");
  for (const RunRecordEntry &e : std::as_const(entries)) {
    std::printf("%-19s  %-8s  %-9s  %10s  %10s  %7d  %s -> %s\n",
                qUtf8Printable(e.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                qUtf8Printable(e.trigger), qUtf8Printable(e.outcome),
                qUtf8Printable(known(e.linesRead)), qUtf8Printable(known(e.requests)), e.seconds,
                qUtf8Printable(e.profile), qUtf8Printable(e.report));
    if (!e.reason.isEmpty())
      std::printf("    %s\n", qUtf8Printable(e.reason));
  }
  return kExitOk;
}

int listSchedules() {
  QList<RunRecordEntry> record;
  const Result read = ReadRunRecord(globals().ProgramDir, record);
  const QList<ScheduleListing> schedules = ListSchedules(UserUnitFolder());
  if (schedules.isEmpty())
    std::printf("No schedules in %s\n", qUtf8Printable(UserUnitFolder()));
  for (const ScheduleListing &s : schedules) {
    const QString next = NextElapse(s.calendar);
    std::printf("%s\n  profile:  %s\n  when:     %s\n  next run: %s\n  last run: %s\n",
                qUtf8Printable(s.name), qUtf8Printable(s.profile), qUtf8Printable(s.calendar),
                qUtf8Printable(next.isEmpty() ? QStringLiteral("-") : next),
                qUtf8Printable(LastRunText(record, read, s.profile)));
  }
  return kExitOk;
}

int removeSchedule(const QString &name) {
  if (Result r = EndSchedule(name); !r.ok())
    return fail(r.error);
  std::printf("removed the schedule %s\n", qUtf8Printable(name));
  return kExitOk;
}

// Runs of PROFILE... at set times: a systemd user timer and service per
// profile, enabled when the user's service manager runs; without systemd,
// the crontab line to add. --list shows them, --remove NAME ends one.
int schedule(const ParsedCommandLine &args) {
  const int times = int(args.isSet("daily")) + int(args.isSet("hourly")) + int(args.isSet("at"));
  const int modes = int(times > 0) + int(args.isSet("list")) + int(args.isSet("remove"));
  if (modes != 1 || times > 1)
    return usage(QStringLiteral("give one of --daily, --hourly, --at, --list or --remove"));
  if (args.isSet("list") || args.isSet("remove")) {
    if (!args.arguments().isEmpty())
      return usage(QStringLiteral("unexpected argument %1").arg(args.arguments()[0]));
    return args.isSet("list") ? listSchedules() : removeSchedule(args.value("remove"));
  }
  if (args.arguments().isEmpty())
    return usage(QStringLiteral("missing argument PROFILE"));
  std::optional<ScheduleTime> time;
  if (args.isSet("daily") && !(time = DailyAt(args.value("daily"))))
    return usage(
        QStringLiteral("--daily takes a time of day HH:MM, not \"%1\"").arg(args.value("daily")));
  if (args.isSet("at") && !(time = AtCalendar(args.value("at"))))
    return usage(QStringLiteral("--at takes a systemd calendar time (man systemd.time), not \"%1\"")
                     .arg(args.value("at")));
  if (args.isSet("hourly"))
    time = Hourly();

  const bool systemd = !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
  if (!systemd && args.isSet("at"))
    return fail(QStringLiteral("without systemd only --daily and --hourly can be scheduled"));
  const QString folder = UserUnitFolder();
  int status = kExitOk;
  for (const QString &given : args.arguments()) {
    ScheduleJob job;
    job.profile = QFileInfo(given).absoluteFilePath();
    Profile profile;
    QString error;
    if (!loadExisting(job.profile, profile, error)) {
      status = fail(error);
      continue;
    }
    job.cli = QCoreApplication::applicationFilePath();
    job.programDir = globals().ProgramDir;
    job.time = *time;
    job.name = ScheduleNameFor(job.profile, folder);
    if (!systemd) {
      std::printf("No systemd here: add this line with \"crontab -e\":\n%s\n",
                  qUtf8Printable(CrontabLine(job)));
      continue;
    }
    QString howToStart;
    if (Result r = ApplySchedule(job, howToStart); !r.ok()) {
      status = fail(r.error);
      continue;
    }
    std::printf("scheduled %s: %s at \"%s\"\n", qUtf8Printable(job.name),
                qUtf8Printable(job.profile), qUtf8Printable(job.time.calendar));
    if (!howToStart.isEmpty())
      std::printf("%s\n", qUtf8Printable(howToStart));
  }
  return status;
}

// Turns an analyser command file into a new profile made from the default
// template, printing what became of its lines. An existing profile is only
// replaced with --force; nothing is written when the file cannot be read.
int importConfig(const ParsedCommandLine &args) {
  const bool force = args.isSet("force");
  const QString &configPath = args.arguments()[0];
  const QString &profilePath = args.arguments()[1];
  Profile templateProfile;
  QString error;
  if (!loadExisting(templatePath(QStringLiteral("Default")), templateProfile, error))
    return fail(error);
  Profile profile;
  ImportSummary summary;
  if (Result r = ImportAnalogConfig(configPath, templateProfile, profile, summary); !r.ok())
    return fail(r.error);
  StampSignatureAndVersion(profile);
  if (!force && QFileInfo::exists(profilePath))
    return fail(QStringLiteral("%1 exists already (--force replaces it)").arg(profilePath));
  const ProfileWrite mode = force ? ProfileWrite::Replace : ProfileWrite::CreateOnly;
  if (Result r = WriteProfileFile(profilePath, profile, mode); !r.ok())
    return fail(r.error);
  for (const QString &line : ImportSummaryLines(summary))
    std::printf("%s\n", qUtf8Printable(line));
  return kExitOk;
}

// The period option of cfg and run: option N alone (the profile's dates)
// or with the six date boxes, taken when six more arguments follow that do
// not start with "--" (a box may hold "-00-01" or be empty).
const OptionDeclaration kPeriodOption = {.name = "period",
                                         .valueName = "N",
                                         .description = "the run dialog's period option N (0 to 7)",
                                         .extraValues = kPeriodBoxCount,
                                         .extraValuesName = "FD FM FY TD TM TY"};
const OptionDeclaration kOfflineOption = {"offline", nullptr,
                                          "work offline: no download, no resolver"};
const ArgumentDeclaration kProfileArgument = {"PROFILE"};

// clang-format off
const std::initializer_list<Command> kCommands = {
    {"dump", {{kProfileArgument}, {}},
     "Prints every field of PROFILE as Name=value lines.", dump},
    {"set",
     {{kProfileArgument, {"Name=value", Arity::OneOrMore, "Name=value... | @FILE..."}}, {}},
     "Sets fields of PROFILE and saves it; @FILE stands for the Name=value\n"
     "lines of FILE (empty lines and lines starting with # are skipped).", set},
    {"new",
     {{kProfileArgument},
      {{"template", "NAME", "the program folder's template to start from"},
       {.name = "empty", .description = "every field empty", .orPrevious = true}}},
     "Writes a new PROFILE from the program folder's template NAME (default\n"
     "Default), or with every field empty. Never replaces a file.", newProfile},
    {"cfg",
     {{kProfileArgument},
      {kOfflineOption,
       {"check", nullptr, "print what the analyser says about it"},
       kPeriodOption}},
     "Writes the analyser's command file analog.cfg into the program folder and\n"
     "prints its path; --check prints what the analyser says about it instead.\n"
     "--period sets the reporting period as the run dialog's option N (0 to 7),\n"
     "with the profile's dates or the ones given.", cfg},
    {"run",
     {{{"PROFILE", Arity::OneOrMore, "PROFILE..."}},
      {kOfflineOption, kPeriodOption,
       {"show", nullptr, "open the report after a successful run"},
       {"no-wait", nullptr, "fail at once while another run goes on"},
       {"jobs", "N", "run N profiles at a time (default: the processors)", 'j'},
       {"summary-json", "FILE", "write the summary of the runs as JSON to FILE"}}},
     "Runs the analysis of PROFILE as the window does (download, resolver,\n"
     "analyser) and prints the report's path; --show opens the report. A run\n"
     "that fails exits with 1 and says why; the old report is kept. Another\n"
     "run that uses the same profile, report, DNS cache or analog.cfg is\n"
     "waited for (--no-wait: fail at once). SIGTERM or SIGINT stops the\n"
     "analyser (exit 143 or 130).\n"
     "Several profiles (a folder stands for its *.Kestrum) run N at a time,\n"
     "each with its own command file, their lines after the profile's name,\n"
     "then a table: profile, outcome, lines read, requests, seconds, report.\n"
     "Exit 0 only when every run succeeded; a failed one does not stop the others.", run},
    {"history-keep",
     {{kProfileArgument, {"MODE", Arity::Optional, "[on|off]"}},
      {{"rebuild", nullptr, "make the caches of the logs still on disk again"}}},
     "Switches the history of rotated logs of PROFILE on or off, or prints what\n"
     "it keeps (months, logs, cache sizes). With history on, each closed log the\n"
     "profile's LogFile names is analysed once into a cache beside the profile\n"
     "(NAME.history/), and reports are made from the caches and the live log.\n"
     "--rebuild makes the caches of the logs still on disk again with the\n"
     "profile's present exclusions, aliases and time offset.", historyKeep},
    {"fetch",
     {{kProfileArgument},
      {{"accept-certificate", nullptr, "pin the certificate the FTPS server shows"},
       {"accept-host-key", nullptr, "add the SFTP server's unknown host key to known_hosts"}}},
     "Downloads the log files of PROFILE from its FTP, FTPS or SFTP server.\n"
     "--accept-certificate pins the certificate an FTPS server shows;\n"
     "--accept-host-key adds an SFTP server's unknown host key to known_hosts.", fetch},
    {"keyring",
     {{kProfileArgument, {"ACTION", Arity::One, "store|forget"}}, {}},
     "Keeps the download password of PROFILE in the desktop keyring, under its\n"
     "server, port, user and protocol: store reads it from the terminal without\n"
     "echo (or the first line of standard input) and saves the profile's own\n"
     "password empty; forget removes it from the keyring. A download whose\n"
     "profile has no password asks the keyring.", keyring},
    {"dns-clean", {{{"FILE"}}, {}},
     "Removes the unresolved entries of the DNS cache FILE of the program folder.",
     dnsClean},
    {"import",
     {{{"ANALOG.CFG"}, kProfileArgument},
      {{"force", nullptr, "replace an existing PROFILE"}}},
     "Makes PROFILE from the default template and the analyser command file\n"
     "ANALOG.CFG and prints what became of its lines; --force replaces PROFILE.",
     importConfig},
    {"runs",
     {{{"PROFILE", Arity::Optional}},
      {{"number", "N", "show the last N runs (default 20, 0 for all)", 'n'}}},
     "Prints the program folder's record of runs (runs.log), of all profiles\n"
     "or of PROFILE: start, trigger, outcome, lines read, requests, seconds,\n"
     "profile and report; a failed run's reason on the line below.", runs},
    {"schedule",
     {{{"PROFILE", Arity::Any, "PROFILE..."}},
      {{"daily", "HH:MM", "run every day at HH:MM"},
       {.name = "hourly", .description = "run every hour", .orPrevious = true},
       {.name = "at", .valueName = "CALENDAR",
        .description = "run at a systemd calendar time", .orPrevious = true},
       {"list", nullptr, "show the schedules, their next and last runs"},
       {"remove", "NAME", "end the schedule NAME"}}},
     "Runs PROFILE... at set times through a systemd user timer per profile\n"
     "(kestrum-run-NAME.timer in ~/.config/systemd/user, a missed run made up\n"
     "at the next start), started when a user service manager runs; without\n"
     "systemd, prints the crontab line. --list shows each schedule with its\n"
     "next run and the last outcome; --remove NAME ends one.", schedule},
    {"help", {{{"COMMAND", Arity::Optional}}, {}},
     "Shows the usage of COMMAND, or of all commands.", help},
};
// clang-format on

// The command line before its command word: only --help, --version or a
// usage error can come of it.
const CommandLineDeclaration kProgramLine = {{{"COMMAND"}, {"ARGUMENT", Arity::Any}}, {}};

// Where the command word stands: the first word that does not start with a
// dash, or the one after "--"; -1 when there is none.
qsizetype commandWordIndex(const QStringList &args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--"))
      return i + 1 < args.size() ? i + 1 : -1;
    if (!args[i].startsWith(QLatin1Char('-')))
      return i;
  }
  return -1;
}

} // namespace

int main(int argc, char **argv) {
  QStringList args = ProgramArguments(argc, argv);
  const qsizetype at = commandWordIndex(args);
  currentCommand = at < 0 ? nullptr : findCommand(args[at]);
  if (!currentCommand) {
    const ParsedCommandLine line = ParseCommandLine(kProgramLine, args);
    if (at < 0 || line.helpRequested() || line.versionRequested()) {
      if (const auto status = AnswerCommandLine(line, "kestrum-cli", fullUsage()))
        return *status;
      return usage();
    }
    return usage(QStringLiteral("unknown command \"%1\"").arg(args[at]));
  }
  args.removeAt(at);
  // "kestrum-cli COMMAND --help" is "kestrum-cli help COMMAND".
  const ParsedCommandLine parsed = ParseCommandLine(currentCommand->commandLine, args);
  if (const auto status = AnswerCommandLine(parsed, "kestrum-cli", commandUsage(*currentCommand)))
    return *status;
  QCoreApplication app(argc, argv);
  // Only a command that runs fills a fresh per-user program folder.
  initProgramPaths(globals());
  return currentCommand->run(parsed);
}
