#pragma once

// Analyser command files that include one another, written into a folder.

#include "TestFiles.h"

#include <QDir>
#include <QString>

namespace kestrum::test {

// f1.cfg ... f<files>.cfg: each holds "HOSTNAME f<i>" on its first line and,
// but for the last, names the next file `fanOut` times on the lines after
// it. There is no loop, yet the first file includes fanOut^(files-1) copies
// of the last. Returns the path of f1.cfg.
inline QString writeFanOutIncludes(const QString &dir, int files, int fanOut) {
  for (int i = 1; i <= files; ++i) {
    QByteArray text = QStringLiteral("HOSTNAME f%1\n").arg(i).toLatin1();
    if (i < files)
      text += QStringLiteral("CONFIGFILE f%1.cfg\n").arg(i + 1).toLatin1().repeated(fanOut);
    writeAll(QDir(dir).filePath(QStringLiteral("f%1.cfg").arg(i)), text);
  }
  return QDir(dir).filePath(QStringLiteral("f1.cfg"));
}

} // namespace kestrum::test
