#include "BatchRun.h"

#include "platform/FileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>

#include <csignal>
#include <sys/prctl.h>

namespace kestrum {
namespace {

// A child's run record line is one line; anything longer is not one.
constexpr qint64 kMaxOutcomeBytes = 1 << 20;
// What a child may write without a line end before it is passed on anyway.
constexpr qsizetype kMaxPendingLine = 64 << 10;

const QString kFailed = QStringLiteral("failed");
const QString kStopped = QStringLiteral("stopped");

} // namespace

Result BatchMembersOf(const QStringList &arguments, QList<BatchMember> &members) {
  members.clear();
  QStringList seen;
  const auto add = [&](const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (seen.contains(absolute))
      return;
    seen << absolute;
    members.append({absolute, QFileInfo(absolute).completeBaseName(), {}});
  };
  for (const QString &argument : arguments) {
    const QFileInfo given(argument);
    if (!given.isDir()) {
      add(argument);
    } else {
      QDir folder(argument);
      // An unreadable profile is listed too: its run fails and says why.
      const QStringList files =
          folder.entryList({QStringLiteral("*.Kestrum")}, QDir::Files, QDir::Name);
      if (files.isEmpty()) {
        BatchMember none{given.absoluteFilePath(), argument, {}};
        none.run.outcome = kFailed;
        none.run.reason = QStringLiteral("the folder %1 holds no *.Kestrum profile").arg(argument);
        members.append(none);
      }
      for (const QString &file : files)
        if (members.size() <= kMaxBatchProfiles)
          add(folder.filePath(file));
    }
    if (members.size() > kMaxBatchProfiles)
      return Result::failure(
          QStringLiteral("a batch takes at most %1 profiles").arg(kMaxBatchProfiles));
  }
  // Two profiles of the same name in different folders go by their paths.
  QHash<QString, int> uses;
  for (const BatchMember &m : std::as_const(members))
    ++uses[m.name];
  for (BatchMember &m : members)
    if (uses.value(m.name) > 1)
      m.name = m.profile;
  return Result::success();
}

struct BatchRun::Child {
  qsizetype member = 0;
  std::unique_ptr<QProcess> process;
  std::unique_ptr<QTemporaryFile> outcome;
  bool asked = false;    // the child was given the outcome file
  QByteArray pending[2]; // standard output and error not yet passed on
  QString lastError;     // the last line on standard error
  QElapsedTimer clock;
  QDateTime start;
};

BatchRun::BatchRun(QList<BatchMember> members, Options options)
    : members_(std::move(members)), options_(std::move(options)) {
  if (options_.jobs < 1)
    options_.jobs = 1;
}

BatchRun::~BatchRun() {
  for (const auto &child : running_) {
    child->process->disconnect();
    child->process->kill();
    child->process->waitForFinished(3000);
  }
}

void BatchRun::Start() {
  StartNext();
  FinishIfDone();
}

void BatchRun::Stop(int signal) {
  stopped_ = true;
  for (const auto &child : running_)
    if (const qint64 pid = child->process->processId(); pid > 0)
      ::kill(pid_t(pid), signal);
  for (qsizetype i = next_; i < members_.size(); ++i)
    if (members_[i].run.outcome.isEmpty()) {
      members_[i].run.outcome = kStopped;
      members_[i].run.reason = QStringLiteral("the batch was stopped before this run began");
    }
  next_ = members_.size();
}

void BatchRun::StartNext() {
  while (!stopped_ && qsizetype(running_.size()) < options_.jobs && next_ < members_.size()) {
    const qsizetype index = next_++;
    if (!members_[index].run.outcome.isEmpty())
      continue; // said already: a profile that cannot be read
    auto child = std::make_unique<Child>();
    child->member = index;
    child->outcome = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                      QStringLiteral("/kestrum-outcome-XXXXXX"));
    child->process = std::make_unique<QProcess>();
    Child *raw = child.get();
    QProcessEnvironment environment = options_.environment;
    if (child->outcome->open()) {
      child->outcome->close();
      child->asked = true;
      environment.insert(QLatin1String(kBatchOutcomeVariable), child->outcome->fileName());
    }
    child->process->setProcessEnvironment(environment);
    child->process->setStandardInputFile(QProcess::nullDevice());
    // A batch that is killed outright takes its runs with it: each gets
    // SIGTERM, stops its analyser and keeps its old report.
    child->process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(child->process.get(), &QProcess::readyReadStandardOutput, this,
            [this, raw] { Forward(raw, false, false); });
    connect(child->process.get(), &QProcess::readyReadStandardError, this,
            [this, raw] { Forward(raw, true, false); });
    connect(child->process.get(), &QProcess::finished, this,
            [this, raw](int code, QProcess::ExitStatus status) {
              ChildEnded(raw, code, status == QProcess::CrashExit);
            });
    connect(child->process.get(), &QProcess::errorOccurred, this,
            [this, raw](QProcess::ProcessError error) {
              if (error == QProcess::FailedToStart) {
                raw->lastError = raw->process->errorString();
                ChildEnded(raw, -1, true);
              }
            });
    child->start = QDateTime::currentDateTime();
    child->clock.start();
    running_.push_back(std::move(child));
    raw->process->start(options_.program,
                        QStringList{QStringLiteral("run"), members_[index].profile} +
                            options_.runArguments);
  }
}

// Passes a child's complete lines on, each after the profile's name; all:
// what is left at its end too.
void BatchRun::Forward(Child *child, bool errorChannel, bool all) {
  QByteArray &pending = child->pending[errorChannel ? 1 : 0];
  pending += errorChannel ? child->process->readAllStandardError()
                          : child->process->readAllStandardOutput();
  const QString &name = members_[child->member].name;
  for (;;) {
    qsizetype end = pending.indexOf('\n');
    if (end < 0 && (all || pending.size() > kMaxPendingLine))
      end = pending.size();
    if (end < 0 || pending.isEmpty())
      break;
    QString line = QString::fromUtf8(pending.left(end));
    pending.remove(0, end + 1);
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (errorChannel) {
      if (!line.trimmed().isEmpty())
        child->lastError = line;
      options_.printErr(name + QStringLiteral(": ") + line);
    } else {
      options_.printOut(name + QStringLiteral(": ") + line);
    }
  }
}

void BatchRun::ChildEnded(Child *child, int exitCode, bool crashed) {
  Forward(child, false, true);
  Forward(child, true, true);
  BatchMember &member = members_[child->member];
  QByteArray line;
  RunRecordEntry run;
  const bool recorded = child->asked &&
                        readSmallFile(child->outcome->fileName(), kMaxOutcomeBytes, line).ok() &&
                        ParseRunRecordLine(QString::fromUtf8(line).trimmed(), run);
  if (!recorded) {
    // The run ended before its pipeline did (a stop while it waited, a
    // usage error, a crash): what the child said last is why.
    run.start = child->start;
    run.profile = member.profile;
    run.seconds = qint32(child->clock.elapsed() / 1000);
    const bool signalled = exitCode == 128 + SIGTERM || exitCode == 128 + SIGINT;
    run.outcome = stopped_ && (signalled || crashed) ? kStopped : kFailed;
    QString why = child->lastError;
    if (why.startsWith(QLatin1String("kestrum-cli: ")))
      why = why.mid(13);
    if (run.outcome == kStopped)
      run.reason = QStringLiteral("the run was stopped before its analyser started");
    else if (!why.isEmpty())
      run.reason = why;
    else
      run.reason = crashed ? QStringLiteral("the run crashed")
                           : QStringLiteral("the run ended with exit code %1").arg(exitCode);
  } else if (exitCode != 0 && run.outcome == QLatin1String("succeeded")) {
    // The analyser made the report, but something on the way went wrong.
    run.outcome = kFailed;
    run.reason = child->lastError.isEmpty()
                     ? QStringLiteral("the run ended with exit code %1").arg(exitCode)
                     : child->lastError;
  }
  member.run = run;
  member.run.profile = member.profile;

  auto it = std::find_if(running_.begin(), running_.end(),
                         [child](const auto &c) { return c.get() == child; });
  if (it != running_.end()) {
    (*it)->process->disconnect(this);
    (*it)->process.release()->deleteLater();
    running_.erase(it);
  }
  StartNext();
  FinishIfDone();
}

void BatchRun::FinishIfDone() {
  if (running_.empty() && next_ >= members_.size())
    emit Finished();
}

} // namespace kestrum
