/*
 * Starts other programs either as children owned through the StartedProgram interface or as
 * detached processes, with QProcess doing the work in both cases. ChildProgramStart::Start builds
 * a ChildProcess, sets up its channels from the WindowStyle and the error log, and blocks until
 * the program has started or failed. The returned object owns the QProcess: Running, Exit and Stop
 * query or signal that one process, and destroying the object kills a child that still runs. When
 * NormalFocus is given with an error log, standard error reaches the log and this process's stderr
 * only as Qt delivers readyReadStandardError and finished. ProgramStartFailure turns a failed
 * start into a short reason for both starters.
 */
#include "ProgramStart.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace kestrum {
namespace {

class ChildProcess : public StartedProgram {
public:
  ChildProcess() = default;
  // Kills a child that still runs, then waits at most 3000 ms for it to end before the QProcess
  // goes away.
  ~ChildProcess() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill(); // an owner that goes away takes its program with it
      process_.waitForFinished(3000);
    }
  }

  // Standard input is always the null device. Hidden discards standard output and sends standard
  // error to the log, truncated, or to the null device. NormalFocus without a log shares both
  // channels. NormalFocus with a log shares standard output only, and this process reads standard
  // error itself. On failure the reason goes to *error unless error is null.
  bool Start(const QString &program, const QStringList &args, const QString &workingDir,
             WindowStyle style, const QString &errorLog, QString *error) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setWorkingDirectory(workingDir);
    process_.setStandardInputFile(QProcess::nullDevice());
    if (style == WindowStyle::Hidden) {
      process_.setStandardOutputFile(QProcess::nullDevice());
      process_.setStandardErrorFile(errorLog.isEmpty() ? QProcess::nullDevice() : errorLog,
                                    QIODevice::Truncate);
    } else if (errorLog.isEmpty()) {
      process_.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
      // Shown live on this process's standard error and kept in the log.
      errorLog_.setFileName(errorLog);
      if (!errorLog_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
          *error = QStringLiteral("cannot write %1: %2").arg(errorLog, errorLog_.errorString());
        return false;
      }
      process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
      // Both handlers capture this, but the connections belong to process_, a member, so they end
      // together with the object.
      QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { copyErrors(); });
      // Copies what is still buffered before the log is closed, so the last bytes written before
      // the exit reach the log.
      QObject::connect(&process_, &QProcess::finished, [this] {
        copyErrors();
        errorLog_.close();
      });
    }
    process_.start();
    // A timeout of -1 waits without limit, so true here means the program has actually been
    // launched.
    if (process_.waitForStarted(-1))
      return true;
    if (error)
      *error = ProgramStartFailure(program, process_.errorString());
    return false;
  }

  bool Running() override {
    if (process_.state() == QProcess::NotRunning)
      return false;
    // Reaps an ended child now rather than on the next turn of the event loop.
    return !process_.waitForFinished(0);
  }

  // Asking Running first reaps a child that has ended but has not yet been noticed, so its exit is
  // reported instead of nullopt.
  std::optional<ProgramExit> Exit() override {
    if (Running())
      return std::nullopt;
    ProgramExit exit;
    exit.signalled = process_.exitStatus() == QProcess::CrashExit;
    // Qt keeps the signal of a crash in exitCode().
    exit.code = process_.exitCode();
    return exit;
  }

  void Stop(int graceMs) override {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.terminate();
    // The kill needs the event loop to run after graceMs. Because process_ is the timer's context,
    // the kill is dropped if this object is destroyed first.
    QTimer::singleShot(graceMs, &process_, [p = QPointer<QProcess>(&process_)] {
      if (p && p->state() != QProcess::NotRunning)
        p->kill();
    });
  }

private:
  // Reads all of standard error that is available, then writes and flushes it to the log first and
  // to this process's stderr second. Nothing is done when no bytes are available.
  void copyErrors() {
    const QByteArray bytes = process_.readAllStandardError();
    if (bytes.isEmpty())
      return;
    errorLog_.write(bytes);
    errorLog_.flush();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
  }

  QProcess process_;
  QFile errorLog_;
};

} // namespace

// The checks treat program as a path relative to the current directory. For example, a missing
// "/opt/x" gives "not found", and an existing regular file without execute permission gives "not
// executable". A directory, or a file that exists but failed for another reason, gets Qt's own
// message.
QString ProgramStartFailure(const QString &program, const QString &startError) {
  const QFileInfo file(program);
  if (!file.exists())
    return QStringLiteral("not found");
  if (file.isFile() && !file.isExecutable())
    return QStringLiteral("not executable");
  return startError;
}

std::unique_ptr<StartedProgram>
ChildProgramStart::Start(const QString &program, const QStringList &args, const QString &workingDir,
                         WindowStyle style, const QString &errorLog, QString *error) {
  // On failure the partly set up child is destroyed here. On success, ownership passes to the
  // caller.
  auto child = std::make_unique<ChildProcess>();
  if (!child->Start(program, args, workingDir, style, errorLog, error))
    return nullptr;
  return child;
}

bool StartDetachedProgram(const QString &program, const QStringList &args,
                          const QString &workingDir, QString *error) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  process.setWorkingDirectory(workingDir);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // The QProcess only carries the settings; the started program is not this process's child, and
  // no handle to it is kept.
  if (process.startDetached())
    return true;
  if (error)
    *error = ProgramStartFailure(program, process.errorString());
  return false;
}

} // namespace kestrum
