#include "RunPipeline.h"

#include "AnalyserMessages.h"
#include "ChartFolder.h"
#include "HistoryStep.h"
#include "NumberText.h"
#include "RunRecord.h"

#include "platform/CommandLine.h"
#include "profile/ConfigWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTime>

#include <cmath>
#include <sys/statvfs.h>

namespace kestrum {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 60 * 60;
const QString kErrorTitle = QStringLiteral("Kestrum error");

// Rounds to the nearest whole number, halves to the even neighbour.
int32_t roundHalfEven(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

// A program file in the program folder; hidden files do not count.
bool programFileExists(const QString &path) {
  const QFileInfo file(path);
  return file.isFile() && !file.fileName().startsWith(QLatin1Char('.'));
}

// How often a run that waits for another one tries the lock again.
constexpr int kLockRetryMs = 100;
// A report that ends before this many bytes is looked at for its end tag.
constexpr qint64 kReportTailBytes = 4096;

// Whether the analyser's HTML report stops before its end: a full disk or
// a killed analyser leaves it cut, mid-tag. Other output formats have no
// end mark to look for.
bool htmlReportCut(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  if (!file.read(kReportTailBytes).toLower().contains("<html"))
    return false; // not HTML (or XHTML): plain text, computer output, ...
  file.seek(qMax<qint64>(0, file.size() - kReportTailBytes));
  return !file.readAll().toLower().contains("</html>");
}

// Whether the file system holding path has no room left for this user.
bool diskFull(const QString &path) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
    return false;
  return (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

QString countsText(const AnalyserRunSummary &counts) {
  return QStringLiteral("%1 lines read, %2 successful requests")
      .arg(counts.linesRead)
      .arg(counts.requests);
}

} // namespace

double SystemRunClock::SecondsSinceMidnight() const {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

QString FormatElapsed(int32_t seconds) {
  const double minutes = std::floor(seconds / 60.0);
  const int32_t rest = seconds % 60; // truncating: keeps the sign of seconds
  return numberText(minutes) + QStringLiteral(" min ") + numberText(rest) + QStringLiteral(" sec");
}

int32_t ElapsedSince(int32_t start, double now) {
  double difference = now - start;
  // The start is rounded, so a run that just began may read up to half a
  // second below it; anything further below means the clock passed midnight.
  if (difference < -0.5)
    difference += kSecondsPerDay;
  return roundHalfEven(difference);
}

RunPipeline::RunPipeline(Profile &profile, RunServices services)
    : profile_(profile), services_(services) {
  if (!services_.download)
    services_.download = &noDownload_;
  if (!services_.clock)
    services_.clock = &systemClock_;
  lockRetry_.setInterval(kLockRetryMs);
}

// A run that goes away with its owner takes its program with it (the
// handle kills it) and leaves the old report.
RunPipeline::~RunPipeline() {
  if (historyWorker_) {
    historyStop_ = true;
    historyWorker_->wait();
  }
  if (busy_)
    DiscardReport(staging_);
}

int32_t RunPipeline::Now() const {
  return roundHalfEven(services_.clock->SecondsSinceMidnight());
}

int32_t RunPipeline::Elapsed() const {
  return ElapsedSince(runStart_, services_.clock->SecondsSinceMidnight());
}

QString RunPipeline::ConfigPath() const {
  const RunInputs inputs = services_.front->Inputs();
  return inputs.ConfigFile.isEmpty() ? inputs.ProgramDir + QStringLiteral("analog.cfg")
                                     : inputs.ConfigFile;
}

QString RunPipeline::MessagesPath() const {
  const RunInputs inputs = services_.front->Inputs();
  return inputs.MessagesFile.isEmpty() ? inputs.ProgramDir + QLatin1String(kAnalyserMessagesFile)
                                       : inputs.MessagesFile;
}

QString RunPipeline::ReportPath() const {
  const QString &outFile = profile_.Settings.OutFile;
  if (QDir::isAbsolutePath(outFile))
    return outFile;
  return services_.front->Inputs().ProgramDir + outFile;
}

void RunPipeline::SetPanels(const QString &main, const QString &status) {
  services_.front->SetPanelText(QStringLiteral("Main"), main);
  services_.front->SetPanelText(QStringLiteral("Status"), status);
}

// ---- Run menu ----------------------------------------------------------------

void RunPipeline::mnuRunAnalog_Click() {
  if (busy_)
    return; // one run at a time: the entries are disabled meanwhile
  runStart_ = Now();
  DoRun(false);
}

void RunPipeline::mnuRunResult_Click() {
  if (busy_)
    return;
  ShowResultAfterRun = true;
  mnuRunAnalog_Click();
}

void RunPipeline::mnuRunShow_Click() {
  OpenReport(ReportPath());
}

void RunPipeline::mnuRunCreate_Click() {
  if (busy_)
    return; // the running analyser reads analog.cfg
  const int32_t start = Now();
  SetPanels(QStringLiteral("creating Analog configuration file..."), QStringLiteral("creating"));
  services_.front->ReadWindowIntoProfile();
  const RunInputs inputs = services_.front->Inputs();
  MakeCFG(profile_, {inputs.ProgramDir, inputs.OfflineMode, inputs.TimeSpecs}, *services_.messages);
  services_.front->SetPanelText(
      QStringLiteral("RunTime"),
      FormatElapsed(ElapsedSince(start, services_.clock->SecondsSinceMidnight())));
  SetPanels(QStringLiteral("Analog configuration file created"), QStringLiteral("editing"));
}

void RunPipeline::mnuRunCreateRun_Click() {
  if (busy_)
    return;
  runStart_ = Now();
  DoRun(true);
}

void RunPipeline::mnuRunStop_Click() {
  if (!busy_)
    return;
  if (historyWorker_) { // the run ends as stopped when the step has ended
    stopping_ = true;
    historyStop_ = true;
    services_.front->SetPanelText(QStringLiteral("Main"), QStringLiteral("stopping Analog..."));
    return;
  }
  if (!program_) { // still waiting for the folder
    AbandonRun();
    return;
  }
  stopping_ = true;
  services_.front->SetPanelText(QStringLiteral("Main"), QStringLiteral("stopping Analog..."));
  program_->Stop(3000);
}

// ---- The run -----------------------------------------------------------------

void RunPipeline::BeginRun() {
  busy_ = true;
  runStartTime_ = QDateTime::currentDateTime();
  stopping_ = false;
  announcedWait_ = {};
  downloadFailure_.clear();
  staging_ = {};
  outcome_ = {};
  analyserFinished_ = false;
  services_.front->RunStateChanged(true);
}

// Puts everything back the way it was before the run: the folder lock, the
// current folder, the watched program.
void RunPipeline::EndRun() {
  if (outcome_.state != RunOutcome::None)
    RecordRun();
  lockRetry_.stop();
  lockRetry_.disconnect();
  if (lock_)
    lock_->Release();
  program_.reset();
  runningProgram_ = None;
  if (!savedDir_.isEmpty())
    QDir::setCurrent(savedDir_);
  busy_ = false;
  services_.front->RunStateChanged(false);
}

// Adds the run to the program folder's run record. A record that cannot be
// written does not change the run's outcome; it is said on standard error.
void RunPipeline::RecordRun() {
  static const char *const kOutcomeWords[] = {"", "succeeded", "failed", "stopped"};
  const RunInputs inputs = services_.front->Inputs();
  RunRecordEntry entry;
  entry.start = runStartTime_;
  entry.profile = inputs.ProfileName;
  entry.trigger = inputs.Trigger;
  entry.outcome = QString::fromLatin1(kOutcomeWords[outcome_.state]);
  entry.reason = outcome_.reasons.join(QStringLiteral("; "));
  if (outcome_.counts.counted) {
    entry.linesRead = outcome_.counts.linesRead;
    entry.requests = outcome_.counts.requests;
  }
  entry.seconds = Elapsed();
  entry.report = outcome_.report.isEmpty() ? QDir::cleanPath(ReportPath()) : outcome_.report;
  record_ = entry;
  if (Result r = AppendRunRecord(inputs.ProgramDir, entry); !r.ok())
    qWarning("Kestrum: the run was not recorded: %s", qUtf8Printable(r.error));
}

void RunPipeline::FailRun(const QStringList &reasons, bool announce) {
  DiscardReport(staging_);
  outcome_.state = RunOutcome::Failed;
  outcome_.reasons = reasons;
  EndRun();
  SetPanels(QStringLiteral("Analog run failed: ") + reasons.value(0), QStringLiteral("failed"));
  if (announce)
    services_.messages->show(QStringLiteral("Analog run failed:\r\n") +
                                 reasons.join(QStringLiteral("\r\n")),
                             MessageIcon::Exclamation, QStringLiteral("Kestrum"));
}

// A run stopped while it waited for the program folder.
void RunPipeline::AbandonRun() {
  outcome_.state = RunOutcome::Stopped;
  EndRun();
  SetPanels(QStringLiteral("Analog run stopped"), QStringLiteral("stopped"));
}

void RunPipeline::DoRun(bool NoCFG) {
  services_.front->ReadWindowIntoProfile();
  SetPanels(QStringLiteral("preparing to run Analog..."), QStringLiteral("running"));
  BeginRun();
  const RunInputs inputs = services_.front->Inputs();
  savedDir_ = QDir::currentPath();
  if (!services_.tellurix) {
    EndRun();
    services_.messages->show(QStringLiteral("The Tellurix control is not available, so the end of "
                                            "a run cannot be watched - no run is started."),
                             MessageIcon::Critical, kErrorTitle);
    SetPanels(QStringLiteral("Analog run not started"), QStringLiteral("editing"));
    return;
  }
  QTemporaryFile probe(inputs.ProgramDir + QStringLiteral(".kestrum-write-XXXXXX"));
  if (!probe.open()) {
    FailRun({QStringLiteral("Kestrum cannot write in the program folder %1 (%2)")
                 .arg(inputs.ProgramDir, probe.errorString())});
    return;
  }
  probe.close();
  lock_ = std::make_unique<RunLock>(inputs.ProgramDir);
  // First what the run reads and writes before the analyser's command file
  // says more: the profile (its downloads) and a shared command file.
  QList<ResourceClaim> claims;
  if (!inputs.ProfileName.isEmpty())
    claims << ClaimOn(RunResource::Profile, inputs.ProfileName);
  if (inputs.ConfigFile.isEmpty())
    claims << ClaimOn(RunResource::CommandFile, ConfigPath());
  TakeLocksThen(claims, [this, NoCFG] { RunLocked(NoCFG); });
}

// Another run (of this program or another one) that claims one of the
// same resources is waited for.
void RunPipeline::TakeLocksThen(const QList<ResourceClaim> &claims,
                                const std::function<void()> &next) {
  const RunInputs inputs = services_.front->Inputs();
  switch (lock_->TryTake(claims, inputs.ProfileName)) {
  case RunLock::Try::Taken:
    lockRetry_.stop();
    lockRetry_.disconnect();
    next();
    return;
  case RunLock::Try::Failed:
    FailRun({QStringLiteral("Kestrum cannot lock the program folder %1 (%2)")
                 .arg(inputs.ProgramDir, lock_->Error())});
    return;
  case RunLock::Try::Busy: break;
  }
  const QString holder = lock_->Holder();
  const QString other = holder.isEmpty() ? QStringLiteral("another profile") : holder;
  const ResourceClaim &blocking = lock_->Blocking();
  const bool commandFile = blocking.kind == RunResource::CommandFile;
  if (!inputs.WaitForOtherRun) {
    FailRun(
        {commandFile
             ? QStringLiteral("the run of %1 is using the program folder %2")
                   .arg(other, inputs.ProgramDir)
             : QStringLiteral("the run of %1 is using %2").arg(other, DescribeClaim(blocking))});
    return;
  }
  if (!(announcedWait_ == blocking)) {
    announcedWait_ = blocking;
    services_.front->ShowWaiting(QStringLiteral("waiting for the run of %1 to end (both use %2)")
                                     .arg(other, DescribeClaim(blocking)));
  }
  if (!lockRetry_.isActive()) {
    lockRetry_.disconnect();
    QObject::connect(&lockRetry_, &QTimer::timeout,
                     [this, claims, next] { TakeLocksThen(claims, next); });
    lockRetry_.start();
  }
}

void RunPipeline::RunLocked(bool NoCFG) {
  noCfg_ = NoCFG;
  const ProfileSettings &s = profile_.Settings;
  const RunInputs inputs = services_.front->Inputs();
  if (!inputs.OfflineMode && s.FtpEnabled != 0) {
    const DownloadResult download = services_.download->Download(profile_);
    if (download.outcome == DownloadOutcome::Cancelled)
      downloadFailure_ = QStringLiteral("the download of the log files was cancelled");
    else if (download.outcome != DownloadOutcome::Finished)
      downloadFailure_ =
          QStringLiteral("the download of the log files failed") +
          (download.error.isEmpty() ? QString()
                                    : QStringLiteral(" (") + download.error + QLatin1Char(')'));
    if (!busy_)
      return; // stopped while the download ran
  }
  if (!NoCFG) {
    ConfigInputs config{inputs.ProgramDir, inputs.OfflineMode, inputs.TimeSpecs};
    config.Path = ConfigPath();
    const Result written = MakeCFG(profile_, config, *services_.messages);
    if (!written.ok()) {
      // The writer has said why; the analyser would read an old file.
      FailRun({written.error}, false);
      return;
    }
  }
  // Then what the command file makes the run write: the report and the DNS
  // cache (which an outside resolver writes too).
  const bool resolver = s.UseExternalDns != 0 && !inputs.OfflineMode;
  QList<ResourceClaim> outputs;
  if (Result read = ClaimsOfCommandFile(ConfigPath(), inputs.ProgramDir, resolver, outputs);
      !read.ok()) {
    FailRun({read.error});
    return;
  }
  TakeLocksThen(outputs, [this] { RunWithOutputsLocked(); });
}

void RunPipeline::RunWithOutputsLocked() {
  const ProfileSettings &s = profile_.Settings;
  const RunInputs inputs = services_.front->Inputs();
  if (s.UseExternalDns == 0 || inputs.OfflineMode) {
    StartAnalog();
    return;
  }
  const QString resolver = inputs.ProgramDir + s.ExternalDnsProgram;
  if (!programFileExists(resolver)) {
    EndRun();
    services_.messages->show(QStringLiteral("External DNS resolver: ") + s.ExternalDnsProgram +
                                 QStringLiteral(" not found - please ensure it is installed "
                                                "(copied) into the Kestrum root dir!"),
                             MessageIcon::Critical, kErrorTitle);
    return;
  }
  QDir::setCurrent(inputs.ProgramDir);
  services_.front->SetPanelText(QStringLiteral("Main"),
                                QStringLiteral("running external DNS resolver..."));
  if (!StartProgram(resolver, SplitWindowsArguments(s.ExternalDnsParams), inputs.ProgramDir,
                    WindowStyleFor(s.ShowExternalDns),
                    QStringLiteral("External DNS resolver: ") + s.ExternalDnsProgram, QString()))
    return;
  Watch(resolver, Resolver);
}

void RunPipeline::StartAnalog() {
  const QString programDir = services_.front->Inputs().ProgramDir;
  const QString analyser = programDir + QLatin1String(kAnalyserFile);
  if (!programFileExists(analyser)) {
    EndRun();
    services_.messages->show(QStringLiteral("Analog logfile analyzer not found - please ensure "
                                            "it is installed (copied) into the Kestrum root dir!"),
                             MessageIcon::Critical, kErrorTitle);
    return;
  }
  QDir::setCurrent(programDir);
  services_.front->SetPanelText(QStringLiteral("Main"), QStringLiteral("running Analog..."));
  // What the analyser writes to standard error is kept for the user (and
  // read for the run's outcome); the file holds that of the last run.
  const QString messages = MessagesPath();
  QFile::remove(messages); // a terminal window keeps none: no stale ones either
  // A command file the run cannot read (its includes past the reader's
  // bounds, say) is no file to start the analyser on.
  if (Result read = StageReport(ConfigPath(), programDir, staging_); !read.ok()) {
    FailRun({read.error});
    return;
  }
  // The launcher reads the command file its first argument names instead
  // of the program folder's analog.cfg.
  QStringList arguments;
  if (!services_.front->Inputs().ConfigFile.isEmpty())
    arguments << QStringLiteral("+g") + ConfigPath();
  arguments << staging_.arguments;
  KeepHistoryThenStart(arguments);
}

void RunPipeline::StartAnalyser(QStringList arguments) {
  const QString programDir = services_.front->Inputs().ProgramDir;
  const QString analyser = programDir + QLatin1String(kAnalyserFile);
  arguments << QLatin1String(kLogSummaryArgument);
  if (!StartProgram(analyser, arguments, programDir,
                    WindowStyleFor(profile_.Settings.ShowAnalogWindow),
                    QStringLiteral("Analog logfile analyzer"), MessagesPath()))
    return;
  Watch(analyser, Analyser);
}

void RunPipeline::KeepHistoryThenStart(const QStringList &analyserArguments) {
  const RunInputs inputs = services_.front->Inputs();
  // A command file edited by hand may name other logs; a profile without a
  // history folder keeps none.
  const QString folder = HistoryFolderOf(inputs.ProfileName);
  if (noCfg_ || folder.isEmpty() || !QFileInfo(folder).isDir())
    return StartAnalyser(analyserArguments);
  HistoryStepInputs step;
  step.profilePath = inputs.ProfileName;
  step.programDir = inputs.ProgramDir;
  step.analyser = inputs.ProgramDir + QLatin1String(kAnalyserFile);
  step.logFile = profile_.Settings.LogFile;
  step.configPath = ConfigPath();
  step.timeSpecs = inputs.TimeSpecs;
  step.progress = [this](const QString &text) {
    QMetaObject::invokeMethod(
        &context_,
        [this, text] {
          if (!stopping_)
            services_.front->SetPanelText(QStringLiteral("Main"), text);
        },
        Qt::QueuedConnection);
  };
  historyStop_ = false;
  step.stop = &historyStop_;
  auto kept = std::make_shared<Result>();
  auto history = std::make_shared<HistoryStepResult>();
  historyWorker_.reset(
      QThread::create([step, kept, history] { *kept = KeepHistory(step, *history); }));
  QObject::connect(historyWorker_.get(), &QThread::finished, &context_,
                   [this, kept, history, analyserArguments] {
                     HistoryStepEnded(*kept, *history, analyserArguments);
                   });
  historyWorker_->start();
}

void RunPipeline::HistoryStepEnded(const Result &kept, const HistoryStepResult &history,
                                   QStringList arguments) {
  historyWorker_->wait();
  historyWorker_.reset();
  if (stopping_) {
    DiscardReport(staging_);
    AbandonRun();
    return;
  }
  if (!kept.ok()) {
    FailRun({kept.error});
    return;
  }
  arguments << history.reportArguments;
  outcome_.notices << history.notices;
  if (history.kept)
    services_.front->SetPanelText(QStringLiteral("Main"), QStringLiteral("running Analog..."));
  StartAnalyser(arguments);
}

// A program file that is there but cannot be started is reported like a
// missing one (same title and icon, with the reason) and the run ends.
bool RunPipeline::StartProgram(const QString &program, const QStringList &args,
                               const QString &programDir, WindowStyle style,
                               const QString &failureText, const QString &errorLog) {
  QString reason;
  program_ = services_.programs->Start(program, args, programDir, style, errorLog, &reason);
  if (program_)
    return true;
  DiscardReport(staging_);
  EndRun();
  services_.messages->show(failureText + QStringLiteral(" could not be started (") + reason +
                               QStringLiteral(") - please ensure it is an executable program "
                                              "in the Kestrum root dir!"),
                           MessageIcon::Critical, kErrorTitle);
  return false;
}

bool RunPipeline::Watch(const QString &programPath, Program program) {
  runningProgram_ = program;
  std::vector<Variant> args{Variant(programPath), Variant(kEndCheckInterval)};
  const int32_t error =
      services_.tellurix->Invoke(kCheckAppEndDispid, InvokeKind::Method, args, nullptr);
  if (error == 0)
    return true;
  // Unwatched, the run would never end: stop the program it started.
  program_->Stop(0);
  DiscardReport(staging_);
  EndRun();
  services_.messages->show(QStringLiteral("The Tellurix control could not watch the end of %1 "
                                          "(error %2) - the run is stopped.")
                               .arg(programPath)
                               .arg(error),
                           MessageIcon::Critical, kErrorTitle);
  SetPanels(QStringLiteral("Analog run stopped"), QStringLiteral("editing"));
  return false;
}

void RunPipeline::Tellurix_CheckedAppEnd() {
  RunFront &front = *services_.front;
  if (runningProgram_ != None && program_ && program_->Running()) {
    // The watch saw no process it counts, but the program this run started
    // still runs (it changed its name, say): watch it again.
    Watch(services_.front->Inputs().ProgramDir + (runningProgram_ == Analyser
                                                      ? QLatin1String(kAnalyserFile)
                                                      : profile_.Settings.ExternalDnsProgram),
          Program(runningProgram_));
    return;
  }
  if ((runningProgram_ == Resolver || runningProgram_ == Analyser) && stopping_) {
    front.SetPanelText(QStringLiteral("RunTime"),
                       QStringLiteral("Time: ") + FormatElapsed(Elapsed()));
    DiscardReport(staging_);
    outcome_.state = RunOutcome::Stopped;
    EndRun();
    SetPanels(QStringLiteral("Analog run stopped"), QStringLiteral("stopped"));
    return;
  }
  switch (runningProgram_) {
  case Resolver:
    front.SetPanelText(QStringLiteral("RunTime"),
                       QStringLiteral("Time: ") + FormatElapsed(Elapsed()));
    QDir::setCurrent(savedDir_);
    front.SetPanelText(QStringLiteral("Main"),
                       QStringLiteral("External DNS resolver finished in ") +
                           FormatElapsed(Elapsed()));
    runningProgram_ = None;
    program_.reset();
    StartAnalog();
    return;
  case Analyser: AnalyserEnded(); return;
  default:
    services_.messages->show(QStringLiteral("An Error occured in running other applications"),
                             MessageIcon::Information, QStringLiteral("Error"));
  }
}

// Why the analyser's run did not give a fresh report from the user's logs
// (empty when it did). Reads what the analyser wrote to standard error.
QStringList RunPipeline::AnalyserFailures() {
  QStringList reasons;
  if (const auto exit = program_->Exit()) {
    if (exit->signalled)
      reasons << QStringLiteral("the analyser was killed (signal %1)").arg(exit->code);
    else if (exit->code != 0)
      reasons << QStringLiteral("the analyser ended with exit code %1").arg(exit->code);
  }
  const QString output = AnalyserOutputIn(MessagesPath());
  outcome_.counts = SummariseAnalyserOutput(output);
  const AnalyserRunSummary &counts = outcome_.counts;
  if (!counts.fatalError.isEmpty())
    reasons << QStringLiteral("the analyser stopped: ") + counts.fatalError;
  for (const QString &log : counts.unopenedLogs)
    reasons << QStringLiteral("the log file %1 could not be opened").arg(log);
  // Without its messages (a run shown in a terminal) the counts are unknown.
  if (reasons.isEmpty() && !output.isEmpty() && counts.linesRead == 0)
    reasons << QStringLiteral("no log line was read");
  const QString report =
      staging_.stagedReport.isEmpty() ? staging_.reportPath : staging_.stagedReport;
  if (reasons.isEmpty() && !report.isEmpty()) {
    const QFileInfo written(report);
    if (!written.isFile() || written.size() == 0)
      reasons << QStringLiteral("the analyser wrote no report %1").arg(staging_.reportPath);
    else if (diskFull(report) || htmlReportCut(report))
      reasons << QStringLiteral("the report %1 was cut short (is the disk full?)")
                     .arg(staging_.reportPath);
  }
  if (!downloadFailure_.isEmpty())
    reasons << downloadFailure_;
  if (reasons.isEmpty())
    if (const Result committed = CommitReport(staging_); !committed.ok())
      reasons << committed.error;
  return reasons;
}

void RunPipeline::AnalyserEnded() {
  RunFront &front = *services_.front;
  front.SetPanelText(QStringLiteral("RunTime"),
                     QStringLiteral("Time: ") + FormatElapsed(Elapsed()));
  analyserFinished_ = true;
  outcome_.report = staging_.reportPath;
  // Configuration warnings are not to go unseen.
  problems_ = ConfigurationProblems(ParseAnalyserMessages(AnalyserOutputIn(MessagesPath())));
  if (const QStringList reasons = AnalyserFailures(); !reasons.isEmpty()) {
    FailRun(reasons);
    return;
  }
  outcome_.state = RunOutcome::Succeeded;
  const QString warnings = ConfigurationWarningCount(problems_.size());
  front.SetPanelText(QStringLiteral("Status"), warnings.isEmpty()
                                                   ? QStringLiteral("finished")
                                                   : QStringLiteral("finished, ") + warnings);
  EndRun();
  if (ShowResultAfterRun) {
    OpenReport(ReportPath());
    ShowResultAfterRun = false;
  }
  if (!front.Inputs().NoFinishAnnounce) {
    services_.messages->beep();
    QString notice = QStringLiteral("Analog finished running\r\nTime: ") + FormatElapsed(Elapsed());
    if (outcome_.counts.counted)
      notice += QStringLiteral("\r\n") + countsText(outcome_.counts);
    for (const QString &said : outcome_.notices)
      notice += QStringLiteral("\r\n") + said;
    services_.messages->show(notice, MessageIcon::Information, QStringLiteral("Analog finished"));
  }
  QString finished = warnings.isEmpty() ? QStringLiteral("Analog run finished")
                                        : QStringLiteral("Analog run finished with ") + warnings +
                                              QStringLiteral(" (Tools > Analyser messages...)");
  // Said also where the finish notice is switched off.
  if (!outcome_.notices.isEmpty())
    finished += QStringLiteral(" - ") + outcome_.notices.join(QStringLiteral("; "));
  SetPanels(finished, QStringLiteral("editing"));
}

// Opens the report with the desktop's program for it; when there is none
// (or it fails), says where the report is.
void RunPipeline::OpenReport(const QString &report) {
  if (!QFileInfo::exists(report)) {
    services_.messages->show(QStringLiteral("There is no report yet at\r\n") + report,
                             MessageIcon::Information, QStringLiteral("Kestrum"));
    return;
  }
  if (!services_.front->OpenWithShell(report))
    services_.messages->show(QStringLiteral("No program could open the report. It is here:\r\n") +
                                 report,
                             MessageIcon::Information, QStringLiteral("Kestrum"));
}

} // namespace kestrum
