#include "ConfigCheck.h"

#include "profile/CommandReader.h"

#include <QFileInfo>
#include <QProcess>

namespace kestrum {
namespace {

// Reads the command file as a run does, keeping none of its lines.
Result readAsARunDoes(const QString &configPath) {
  CommandFile commands;
  return ReadCommandFile(configPath, commands);
}

} // namespace

Result CheckAnalogConfig(const QString &programDir, QList<AnalyserMessage> &warnings) {
  const QString analyser = programDir + QStringLiteral("analog");
  if (!QFileInfo(analyser).isExecutable())
    return Result::failure(QStringLiteral("%1 cannot be run.").arg(analyser));
  // Read as a run reads it first: includes past the reader's limits are
  // refused here with the limit named, before the analyser spends its time
  // on them.
  if (Result r = readAsARunDoes(programDir + QStringLiteral("analog.cfg")); !r.ok())
    return r;
  QProcess process;
  process.setWorkingDirectory(programDir);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(analyser, {QStringLiteral("-settings")});
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    return Result::failure(QStringLiteral("%1 -settings did not finish.").arg(analyser));
  }
  const QList<AnalyserMessage> messages =
      ParseAnalyserMessages(QString::fromLocal8Bit(process.readAllStandardError()));
  // A fatal error (too many configuration files, say) ends the analyser
  // before it has read the whole configuration: nothing is checked.
  if (process.exitCode() != 0) {
    QStringList said;
    for (const AnalyserMessage &m : messages)
      if (m.text.startsWith(QLatin1String("Fatal error")))
        said.append(m.text);
    return Result::failure(
        QStringLiteral("%1 -settings failed (exit status %2)%3")
            .arg(analyser)
            .arg(process.exitCode())
            .arg(said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said.join(u' ')));
  }
  warnings.clear();
  for (const AnalyserMessage &m : messages)
    if (m.isConfigurationWarning())
      warnings.append(m);
  return Result::success();
}

} // namespace kestrum
