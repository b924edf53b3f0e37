/*
 * Refuses a save path whose folder does not exist. MissingFolderMessage builds the refusal text,
 * and SaveFileDialog's accept shows it and keeps the dialog open instead of closing.
 */
#include "SaveFileDialog.h"

#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace kestrum {

QString MissingFolderMessage(const QString &path) {
  // absolutePath gives the folder part, e.g. "/home/u" for "/home/u/a.txt".
  const QString folder = QFileInfo(path).absolutePath();
  if (QFileInfo(folder).isDir())
    return {};
  return QStringLiteral("The folder \"%1\" does not exist. Please choose a folder that exists.")
      .arg(QDir::toNativeSeparators(folder));
}

SaveFileDialog::SaveFileDialog(const FileDialogSpec &spec, const QString &startDir,
                               Messages &messages, QWidget *parent)
    : QFileDialog(parent, spec.title, startDir, spec.filter), messages_(messages) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setDefaultSuffix(spec.defaultSuffix);
}

void SaveFileDialog::accept() {
  const QStringList chosen = selectedFiles();
  if (!chosen.isEmpty()) {
    // Only the first selected name is checked; AnyFile mode selects a single name.
    if (const QString problem = MissingFolderMessage(chosen.constFirst()); !problem.isEmpty()) {
      messages_.show(problem, MessageIcon::Exclamation, QStringLiteral("Kestrum"));
      return; // the dialog stays open
    }
  }
  // With no selection, the base class accept decides.
  QFileDialog::accept();
}

} // namespace kestrum
