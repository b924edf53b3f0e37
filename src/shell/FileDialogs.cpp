/*
 * Shows the platform's open, save and folder dialogs. Ask builds a QFileDialog from the spec. When
 * a Messages object was given, save dialogs go through AskForSave instead, which repeats
 * SaveFileDialog until the chosen path's folder exists or the user cancels.
 */
#include "FileDialogs.h"

#include "SaveFileDialog.h"
#include "platform/Messages.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kestrum {

QString QtFileDialogs::Ask(const FileDialogSpec &spec, const QString &startDir) {
  if (spec.save && messages_)
    return AskForSave(spec, startDir);
  QFileDialog dialog(parent_, spec.title, startDir, spec.filter);
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(spec.defaultSuffix);
  // A spec that does not confirm overwrites turns the overwrite question off.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
  // A cancel and an accept with no selection both give the empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().constFirst();
}

// A native dialog closes without asking SaveFileDialog::accept: its choice
// is checked here, and the dialog opens again in the nearest folder.
QString QtFileDialogs::AskForSave(const FileDialogSpec &spec, const QString &startDir) {
  QString start = startDir;
  for (;;) {
    SaveFileDialog dialog(spec, start, *messages_, parent_);
    // Each pass builds a fresh dialog, and a cancel ends the loop with an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString problem = MissingFolderMessage(chosen);
    if (problem.isEmpty())
      return chosen;
    messages_->show(problem, MessageIcon::Exclamation, QStringLiteral("Kestrum"));
    // The dialog reopens in the folder it was last showing, not in the original start folder.
    start = dialog.directory().absolutePath();
  }
}

QString QtFileDialogs::AskFolder(const QString &title, const QString &startDir) {
  return QFileDialog::getExistingDirectory(parent_, title, startDir);
}

} // namespace kestrum
