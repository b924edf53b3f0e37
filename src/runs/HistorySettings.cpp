#include "HistorySettings.h"

#include <QCryptographicHash>

namespace kestrum {

bool IsFrozenCommand(const QString &name) {
  return name.endsWith(QLatin1String("INCLUDE")) || name.endsWith(QLatin1String("EXCLUDE")) ||
         name.endsWith(QLatin1String("ALIAS")) || name == QLatin1String("LOGTIMEOFFSET") ||
         name == QLatin1String("FROM") || name == QLatin1String("TO");
}

FrozenSettings FrozenSettingsOf(const CommandFile &commands) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  FrozenSettings frozen;
  QString from, to;
  for (const CommandLine &line : commands.lines) {
    if (line.kind != CommandLine::Command || !IsFrozenCommand(line.name))
      continue;
    // Arguments are hashed as the analyser reads them, so blanks and
    // enclosures that do not change a command do not change the fingerprint.
    hash.addData(
        (line.name + QLatin1Char('\t') + line.arguments.join(QLatin1Char('\t')) + QLatin1Char('\n'))
            .toUtf8());
    const QString written = line.name + QLatin1Char(' ') + line.arguments.join(QLatin1Char(' '));
    if (line.name == QLatin1String("FROM"))
      from = written;
    else if (line.name == QLatin1String("TO"))
      to = written;
  }
  frozen.fingerprint = hash.result().toHex();
  for (const QString &command : {from, to})
    if (!command.isEmpty())
      frozen.fromTo << command;
  return frozen;
}

} // namespace kestrum
