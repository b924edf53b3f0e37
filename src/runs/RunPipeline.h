#pragma once

#include "AnalyserMessages.h"
#include "FtpDownload.h"
#include "HistoryStep.h"
#include "ReportStaging.h"
#include "RunLock.h"
#include "RunRecord.h"

#include "platform/Automation.h"
#include "platform/Messages.h"
#include "platform/ProgramStart.h"
#include "profile/Profile.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kestrum {

// The DISPID of the Tellurix control's CheckAppEnd(AppPath, CheckTime).
constexpr int32_t kCheckAppEndDispid = 0x60030071;
// Milliseconds between two checks of the end watch.
constexpr int32_t kEndCheckInterval = 1000;

// The program-wide values a run reads when it starts.
struct RunInputs {
  QString ProgramDir; // with trailing '/'
  bool OfflineMode = false;
  bool NoFinishAnnounce = false;
  QString TimeSpecs;
  QString ProfileName;         // named to a run that waits for this one
  bool WaitForOtherRun = true; // false: a run that finds a resource busy fails at once
  // The command file the run writes and the analyser reads, and the file
  // that keeps what the analyser writes to standard error. Empty: the
  // program folder's analog.cfg and analyser messages, which the run then
  // claims; a run with files of its own meets no other run on them.
  QString ConfigFile;
  QString MessagesFile;
  QString Trigger = QStringLiteral("window"); // what started the run, for the run record
};

// The side of a run that the user sees: the window, or the console of
// kestrum-cli.
class RunFront {
public:
  virtual ~RunFront() = default;
  virtual RunInputs Inputs() const = 0;
  // Copies the window's controls into the profile (ReadWriteWindow(false)).
  virtual void ReadWindowIntoProfile() {}
  // The status panels "Main", "Status" and "RunTime".
  virtual void SetPanelText(const QString &key, const QString &text) = 0;
  // Opens a document with its registered application; false when nothing
  // could open it.
  virtual bool OpenWithShell(const QString &file) = 0;
  // A run started (true) or ended (false): the window disables its Run
  // entries meanwhile.
  virtual void RunStateChanged(bool /*running*/) {}
  // The run waits for another run of the program folder to end.
  virtual void ShowWaiting(const QString &text) { SetPanelText(QStringLiteral("Main"), text); }
};

// The seconds-since-midnight clock, with fractions.
class RunClock {
public:
  virtual ~RunClock() = default;
  virtual double SecondsSinceMidnight() const = 0;
};

class SystemRunClock : public RunClock {
public:
  double SecondsSinceMidnight() const override;
};

// Fetching the log files before a run; returns when the transfer has ended,
// whatever its outcome, and tells how it ended.
class LogDownload {
public:
  virtual ~LogDownload() = default;
  virtual DownloadResult Download(Profile &profile) = 0;
};

// No transfer: the step does nothing.
class NoLogDownload : public LogDownload {
public:
  DownloadResult Download(Profile &) override { return {DownloadOutcome::Finished, {}}; }
};

// How the last run ended.
struct RunOutcome {
  enum State { None, Succeeded, Failed, Stopped } state = None;
  QStringList reasons;       // why it failed, in plain words
  AnalyserRunSummary counts; // what the analyser read
  QString report;            // the report written (absolute; empty when unknown)
  QStringList notices;       // what the user is to know about a run that succeeded
};

struct RunServices {
  RunFront *front = nullptr;
  Messages *messages = nullptr;
  ProgramStart *programs = nullptr;
  RunClock *clock = nullptr;
  LogDownload *download = nullptr;
  Dispatch *tellurix = nullptr; // the hosted control; null when it could not be created
};

// Whole seconds as " M min  S sec" (no hours; a blank before a number that
// is not negative, "-" before one that is).
QString FormatElapsed(int32_t seconds);

// Seconds from start to now on the seconds-since-midnight clock, rounded to
// the nearest whole second (halves to even). A run that spans midnight counts
// on across it instead of going negative.
int32_t ElapsedSince(int32_t start, double now);

// The analyser run: the Run menu's decisions, DoRun, StartAnalog and the end
// handler. The outside programs are started as children without waiting;
// their end comes back through the control's CheckedAppEnd event, which the
// host passes to Tellurix_CheckedAppEnd; the started program's handle then
// tells how it ended. A run waits for another one only where they would
// meet (RunLock: the profile, the command file, the report, the DNS cache);
// the report is staged and replaces the old one only when the run succeeded.
class RunPipeline {
public:
  enum Program : int32_t { None = 0, Analyser = 1, Resolver = 2 };

  static constexpr const char *kAnalyserFile = "analog";

  RunPipeline(Profile &profile, RunServices services);
  ~RunPipeline();

  // Run menu.
  void mnuRunAnalog_Click();
  void mnuRunResult_Click();
  void mnuRunShow_Click();
  void mnuRunCreate_Click();
  void mnuRunCreateRun_Click();
  // Ends the run: the started program gets SIGTERM, then SIGKILL after 3 s;
  // the old report stays.
  void mnuRunStop_Click();

  void DoRun(bool NoCFG = false);
  void StartAnalog();
  void Tellurix_CheckedAppEnd();
  // The history step just before the analyser starts (caches of the newly
  // closed logs, and the analyser's arguments that make the report from the
  // history), on a thread of its own: the window stays usable and Stop is
  // heard while a first run analyses a year of old logs. The analyser
  // starts when it is over.
  void KeepHistoryThenStart(const QStringList &analyserArguments);
  bool HistoryStepRunning() const { return historyWorker_ != nullptr; }

  // The report file: ProgramDir & OutFile, or OutFile when it is absolute.
  QString ReportPath() const;
  // Opens a report with the desktop's opener; says where it is when nothing
  // can open it, and that there is none when it is missing.
  void OpenReport(const QString &report);
  // A run is waiting for the folder or running a program.
  bool Busy() const { return busy_; }
  const RunOutcome &LastOutcome() const { return outcome_; }
  // The run record's entry of the last run that got under way.
  const RunRecordEntry &LastRecord() const { return record_; }
  // The command file and the analyser's messages file of a run.
  QString ConfigPath() const;
  QString MessagesPath() const;

  bool ShowResultAfterRun = false;
  int32_t RunningProgram() const { return runningProgram_; }
  int32_t RunStart() const { return runStart_; }
  // True once the analyser of the current run has been reported ended.
  bool AnalyserFinished() const { return analyserFinished_; }
  // The configuration warnings of the last hidden analyser run.
  const QList<AnalyserMessage> &ConfigurationProblemsOfLastRun() const { return problems_; }

private:
  void SetPanels(const QString &main, const QString &status);
  // Takes the claims (waiting for other runs as the inputs say), then goes
  // on with next.
  void TakeLocksThen(const QList<ResourceClaim> &claims, const std::function<void()> &next);
  void RunLocked(bool NoCFG);
  void RunWithOutputsLocked();
  bool Watch(const QString &programPath, Program program);
  bool StartProgram(const QString &program, const QStringList &args, const QString &programDir,
                    WindowStyle style, const QString &failureText, const QString &errorLog);
  void StartAnalyser(QStringList arguments);
  void HistoryStepEnded(const Result &kept, const HistoryStepResult &history,
                        QStringList arguments);
  void AnalyserEnded();
  QStringList AnalyserFailures();
  void BeginRun();
  void EndRun();
  void RecordRun();
  // announce: show the reasons in a message box (false: one has said them).
  void FailRun(const QStringList &reasons, bool announce = true);
  void AbandonRun();
  int32_t Elapsed() const;
  int32_t Now() const;

  Profile &profile_;
  RunServices services_;
  NoLogDownload noDownload_;
  SystemRunClock systemClock_;
  QString savedDir_;
  std::unique_ptr<RunLock> lock_;
  QTimer lockRetry_;
  std::unique_ptr<StartedProgram> program_;
  QObject context_; // receives what the history step's thread says
  std::unique_ptr<QThread> historyWorker_;
  std::atomic<bool> historyStop_ = false;
  ReportStaging staging_;
  QString downloadFailure_;
  bool busy_ = false;
  bool noCfg_ = false; // the run uses analog.cfg as it stands: no history step
  bool stopping_ = false;
  RunOutcome outcome_;
  RunRecordEntry record_;
  ResourceClaim announcedWait_;
  int32_t runStart_ = 0;
  QDateTime runStartTime_; // the wall clock's time at the start, for the run record
  int32_t runningProgram_ = None;
  bool analyserFinished_ = false;
  QList<AnalyserMessage> problems_;
};

} // namespace kestrum
