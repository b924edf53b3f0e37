/*
 * Builds a copy of the built program folder in a temporary directory, holding the analyser
 * launcher, the sample log and every *.Kestrum template, and runs kestrum-cli or the launcher
 * against it. Every run goes through runProcess, which waits up to a timeout, kills the program
 * when the timeout expires, and then collects the exit code and both output streams. The public
 * cli overloads and cliWithInput all lead into the private three-argument cli, which applies the
 * optional address-space cap and the environment from prepareCli; startCli uses the same
 * environment but does not wait. analyse runs the analyser only after a cfg run that ended
 * normally with code 0.
 */
#include "ProgramFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

namespace {

// Writes input after the start and then closes the write channel, so the child reads to end of
// input instead of waiting for more.
ProgramFolderCopy::Run runProcess(QProcess &process, const QString &program,
                                  const QStringList &args, int timeoutMs = 120000,
                                  const QByteArray *input = nullptr) {
  ProgramFolderCopy::Run run;
  process.start(program, args);
  if (input) {
    process.write(*input);
    process.closeWriteChannel();
  }
  // On timeout the process is killed and waited for again, so the exit status and the outputs
  // below come from a finished process; the run then counts as crashed.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    run.crashed = true;
  }
  // An abnormal exit status, such as death by a signal, also counts as a crash, whatever exit code
  // is read next.
  run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
  run.exitCode = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// QFile::copy does not overwrite an existing target, so the old file is removed first.
bool copyFile(const QString &from, const QString &to) {
  QFile::remove(to);
  return QFile::copy(from, to);
}

} // namespace

QString ProgramFolderCopy::builtProgramDir() {
  return QStringLiteral(KESTRUM_PROGRAM_DIR_BUILT);
}

ProgramFolderCopy::ProgramFolderCopy() {
  const QDir built(builtProgramDir());
  // ok_ is chained with &&, so the first failed step makes every later step skip its work and ok_
  // stays false.
  ok_ = dir_.isValid() && QDir(dir_.path()).mkdir(QStringLiteral("Template"));
  // The launcher keeps its execute bit through QFile::copy.
  for (const char *name : {"analog", "SampleAccess.log"})
    ok_ = ok_ && copyFile(built.filePath(QLatin1String(name)), file(QLatin1String(name)));
  const QDir templates(built.filePath(QStringLiteral("Template")));
  const QStringList names = templates.entryList({QStringLiteral("*.Kestrum")}, QDir::Files);
  // A built Template folder with no *.Kestrum files counts as a failed copy.
  ok_ = ok_ && !names.isEmpty();
  for (const QString &name : names)
    ok_ = ok_ && copyFile(templates.filePath(name), file(QStringLiteral("Template/") + name));
}

ProgramFolderCopy::Run ProgramFolderCopy::cli(const QStringList &args, const Limits &limits) const {
  return cli(args, limits, nullptr);
}

ProgramFolderCopy::Run ProgramFolderCopy::cliWithInput(const QStringList &args,
                                                       const QByteArray &input) const {
  return cli(args, Limits{}, &input);
}

ProgramFolderCopy::Run ProgramFolderCopy::cli(const QStringList &args, const Limits &limits,
                                              const QByteArray *input) const {
  QProcess process;
  // A memoryBytes of zero or below means no cap.
  if (limits.memoryBytes > 0) {
    const rlim_t bytes = rlim_t(limits.memoryBytes);
    // The modifier runs in the child after fork and before exec, so the RLIMIT_AS soft and hard
    // limits bind kestrum-cli and not the test process.
    process.setChildProcessModifier([bytes] {
      const rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  }
  prepareCli(process);
  // builtProgramDir is joined without a separator here and in prepareCli, so it must end in '/'.
  return runProcess(process, builtProgramDir() + QStringLiteral("kestrum-cli"), args,
                    limits.timeoutMs, input);
}

void ProgramFolderCopy::prepareCli(QProcess &process) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUM_PROGRAM_DIR"), path());
  // The copy has no registry of its own: the control registered in the built
  // program folder serves it.
  env.insert(QStringLiteral("KESTRUM_REGISTRY"), builtProgramDir() + QStringLiteral("registry"));
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(path());
}

void ProgramFolderCopy::startCli(QProcess &process, const QStringList &args) const {
  prepareCli(process);
  process.start(builtProgramDir() + QStringLiteral("kestrum-cli"), args);
}

ProgramFolderCopy::Run ProgramFolderCopy::analyser(const QStringList &args,
                                                   const QString &workingDir) const {
  QProcess process;
  // An empty workingDir means the copy itself is the current directory.
  process.setWorkingDirectory(workingDir.isEmpty() ? path() : workingDir);
  return runProcess(process, file(QStringLiteral("analog")), args);
}

ProgramFolderCopy::Analysis ProgramFolderCopy::analyse(const QString &profile,
                                                       const QStringList &cfgArgs,
                                                       const QStringList &analyserArgs,
                                                       const QString &workingDir) const {
  Analysis analysis;
  analysis.cfg = cli(QStringList{QStringLiteral("cfg"), profile} + cfgArgs);
  // When cfg fails or crashes, analysis.analyser stays a default Run: exit code -1 and not
  // crashed.
  if (analysis.cfg.exitCode == 0 && !analysis.cfg.crashed)
    analysis.analyser = analyser(analyserArgs, workingDir);
  return analysis;
}

// Returns an empty string when the file cannot be opened, which looks the same as an empty file;
// Latin-1 maps each byte to one character.
QString readText(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromLatin1(f.readAll());
}

bool writeText(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  // Truncates the file first and succeeds only when every byte was written.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
