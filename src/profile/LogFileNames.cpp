/*
 * Turns a LOGFILE value into the existing files it names. Each comma-separated part is trimmed and
 * stripped of enclosing double quotes, then made absolute by absoluteName. It is then either
 * expanded as a wildcard in its folder or kept when it is a regular file, and repeats are dropped
 * in first-seen order.
 */
#include "LogFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace kestrum {
namespace {

QString unquoted(QString name) {
  name = name.trimmed();
  // Only a pair of quotes at both ends is removed, so `""` becomes empty and is skipped by the
  // caller.
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
    name = name.mid(1, name.size() - 2);
  return name;
}

QString absoluteName(const QString &name, const QString &programDir) {
  // A bare name such as "access.log" becomes "/var/log/apache/access.log"; programDir plays no
  // part here.
  if (!name.contains(QLatin1Char('/')))
    return QLatin1String(kAnalyserLogDir) + name;
  if (QDir::isAbsolutePath(name))
    return QDir::cleanPath(name);
  return QDir::cleanPath(programDir + name);
}

} // namespace

QStringList LogFileNames(const QString &logFileValue, const QString &programDir) {
  QStringList files;
  for (const QString &part : logFileValue.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = unquoted(part);
    if (name.isEmpty() || name == QLatin1String("stdin") || name == QLatin1String("-"))
      continue;
    const QString path = absoluteName(name, programDir);
    const QFileInfo info(path);
    const QString last = info.fileName();
    // Only the last part is matched; wildcards in a folder part stay literal.
    if (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'))) {
      const QDir folder = info.dir();
      for (const QString &entry : folder.entryList({last}, QDir::Files, QDir::Name))
        if (const QString file = folder.filePath(entry); !files.contains(file))
          files << file;
    } else if (info.isFile() && !files.contains(path)) {
      files << path;
    }
  }
  return files;
}

} // namespace kestrum
