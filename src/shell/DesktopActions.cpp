/*
 * Opens files or addresses through QDesktopServices and starts an editor command as a detached
 * process.
 */
#include "DesktopActions.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace kestrum {

bool QtDesktopActions::OpenWithShell(const QString &fileOrAddress) {
  const QUrl url = QUrl(fileOrAddress);
  // A scheme of two or more letters, such as http, makes the text an address; a drive letter's
  // one-letter scheme falls through to a local file.
  const bool isAddress = url.isValid() && url.scheme().size() > 1; // "C:" is no scheme
  return QDesktopServices::openUrl(isAddress ? url : QUrl::fromLocalFile(fileOrAddress));
}

void QtDesktopActions::StartEditor(const QString &argument) {
  QStringList command = QProcess::splitCommand(qEnvironmentVariable("KESTRUM_EDITOR"));
  if (command.isEmpty())
    command << QStringLiteral("xdg-open");
  const QString program = command.takeFirst();
  QProcess::startDetached(program, command << argument);
}

} // namespace kestrum
