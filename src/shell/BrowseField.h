#pragma once

#include "FileDialogs.h"
#include "PageTable.h"

#include <QString>

#include <optional>

namespace kestrum {

// What the "..." button beside a file or folder field does: which dialog it
// opens, where that dialog starts and what text the field gets back.
class BrowseField {
public:
  // row: a text box row with a Browse kind; programDir ends with a separator.
  BrowseField(const PageRow &row, const QString &programDir);

  // Asks through dialogs; the new text of the field, or nothing when the
  // user cancels (the field then keeps its text).
  std::optional<QString> Choose(FileDialogs &dialogs, const QString &fieldText) const;

  // The dialog for a file field: titled after the row's label, any file.
  FileDialogSpec DialogSpec() const;
  // The folder the field's text names (its file's folder for a file field)
  // when that folder exists; else the program folder. Relative text is read
  // from the program folder, where the analyser runs.
  QString StartDir(const QString &fieldText) const;
  // The chosen path, relative to the program folder when it lies inside it
  // (the analyser reads it from there); otherwise as chosen.
  QString FieldText(const QString &chosen) const;

private:
  QString title() const;

  const PageRow &row_;
  QString programDir_;
};

} // namespace kestrum
