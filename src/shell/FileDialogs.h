#pragma once

#include <QString>

class QWidget;

namespace kestrum {

// How one of the window's file dialogs is set up.
struct FileDialogSpec {
  QString title;
  QString filter;        // "Kestrum Files (*.Kestrum);;All Files (*)"
  QString defaultSuffix; // added to a name typed without an extension
  bool save = false;     // save dialogs ask before overwriting
  // False: a save dialog that only picks a name, without that question.
  bool confirmOverwrite = true;
};

// Shows a file dialog and returns the chosen path, or an empty string when
// the user cancels.
class FileDialogs {
public:
  virtual ~FileDialogs() = default;
  virtual QString Ask(const FileDialogSpec &spec, const QString &startDir) = 0;
  // An existing folder, or an empty string when the user cancels.
  virtual QString AskFolder(const QString &title, const QString &startDir) = 0;
};

class Messages;

// The platform's file dialogs. With messages, a save dialog refuses a
// folder that does not exist and says so.
class QtFileDialogs : public FileDialogs {
public:
  explicit QtFileDialogs(QWidget *parent = nullptr, Messages *messages = nullptr)
      : parent_(parent), messages_(messages) {}
  QString Ask(const FileDialogSpec &spec, const QString &startDir) override;
  QString AskFolder(const QString &title, const QString &startDir) override;

private:
  QString AskForSave(const FileDialogSpec &spec, const QString &startDir);

  QWidget *parent_;
  Messages *messages_;
};

} // namespace kestrum
