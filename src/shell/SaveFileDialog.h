#pragma once

#include "FileDialogs.h"

#include <QFileDialog>

namespace kestrum {

class Messages;

// Why nothing can be saved at path: the folder it names does not exist (or
// is no folder). Empty when the folder is there.
QString MissingFolderMessage(const QString &path);

// The save dialog: asks before overwriting, adds the default suffix, and
// refuses a file in a folder that does not exist, staying open so that the
// user can choose again.
class SaveFileDialog : public QFileDialog {
  Q_OBJECT
public:
  SaveFileDialog(const FileDialogSpec &spec, const QString &startDir, Messages &messages,
                 QWidget *parent = nullptr);
  void accept() override;

private:
  Messages &messages_;
};

} // namespace kestrum
