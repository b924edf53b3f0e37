/*
 * Turns a row's Browse kind into a dialog request. Choose starts the dialog in the folder StartDir
 * derives from the field's text, asks for a folder or a file as the row says, and returns
 * FieldText of the choice, or nothing when the dialog gives back an empty path.
 */
#include "BrowseField.h"

#include <QDir>
#include <QFileInfo>

namespace kestrum {

BrowseField::BrowseField(const PageRow &row, const QString &programDir)
    : row_(row), programDir_(programDir) {}

QString BrowseField::title() const {
  QString label = QString::fromUtf8(row_.label).trimmed();
  if (label.endsWith(QLatin1Char(':')))
    label.chop(1);
  return label;
}

FileDialogSpec BrowseField::DialogSpec() const {
  FileDialogSpec spec;
  spec.title = title();
  spec.filter = QStringLiteral("All Files (*)");
  spec.save = row_.browse == Browse::SaveFile;
  // Only a name is chosen here; nothing is written yet.
  spec.confirmOverwrite = false;
  return spec;
}

QString BrowseField::StartDir(const QString &fieldText) const {
  const QString text = fieldText.trimmed();
  if (!text.isEmpty()) {
    // Relative text is resolved against the program folder: with "/opt/k/" and "logs/a.log", a
    // file row starts in "/opt/k/logs/", and a folder row only if "/opt/k/logs/a.log" is itself a
    // folder.
    const QFileInfo given(QDir(programDir_), text);
    const QString folder =
        row_.browse == Browse::Folder ? given.absoluteFilePath() : given.absolutePath();
    if (QFileInfo(folder).isDir())
      return QDir::cleanPath(folder) + QLatin1Char('/');
  }
  return programDir_;
}

QString BrowseField::FieldText(const QString &chosen) const {
  const QString program = QDir::cleanPath(programDir_) + QLatin1Char('/');
  const QString path = QDir::cleanPath(chosen);
  // Example: with program folder "/opt/k/", "/opt/k/logs/a.log" becomes "logs/a.log", while
  // "/var/a.log" stays absolute.
  if (path.startsWith(program) && path.size() > program.size())
    return path.mid(program.size());
  return path;
}

std::optional<QString> BrowseField::Choose(FileDialogs &dialogs, const QString &fieldText) const {
  const QString start = StartDir(fieldText);
  const QString chosen = row_.browse == Browse::Folder ? dialogs.AskFolder(title(), start)
                                                       : dialogs.Ask(DialogSpec(), start);
  if (chosen.isEmpty())
    return std::nullopt;
  return FieldText(chosen);
}

} // namespace kestrum
