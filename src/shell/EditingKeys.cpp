/*
 * Decides whether a key press in the focused widget is a text-editing shortcut that the widget
 * should keep for itself. fieldKind sorts the widget into no text field, read-only or editable.
 * IsTextEditingKey then admits select all and copy for any text field, and adds cut, paste, undo
 * and redo only for editable ones. Both the platform's sequences and fixed Ctrl combinations
 * count, so a binding that differs between desktops is still caught.
 */
#include "EditingKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kestrum {
namespace {

enum class Field { None, ReadOnly, Editable };

Field fieldKind(const QWidget *w) {
  const auto kind = [](bool readOnly) { return readOnly ? Field::ReadOnly : Field::Editable; };
  if (const auto *edit = qobject_cast<const QLineEdit *>(w))
    return kind(edit->isReadOnly());
  // A combo box counts only when it is editable and has a line edit, and its read-only state comes
  // from that line edit; a plain drop-down list is no text field.
  if (const auto *combo = qobject_cast<const QComboBox *>(w))
    return combo->isEditable() && combo->lineEdit() ? kind(combo->lineEdit()->isReadOnly())
                                                    : Field::None;
  if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
    return kind(spin->isReadOnly());
  if (const auto *text = qobject_cast<const QTextEdit *>(w))
    return kind(text->isReadOnly());
  if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
    return kind(plain->isReadOnly());
  return Field::None;
}

bool is(const QKeyEvent &key, QKeyCombination combination) {
  // Key and modifiers must match exactly, so Ctrl+Shift+A does not count as Ctrl+A.
  return key.keyCombination() == combination;
}

// The platform's bindings, and the usual Ctrl keys whatever the platform
// binds (redo is Ctrl+Y on some desktops, Ctrl+Shift+Z on others).
bool readingKey(const QKeyEvent &key) {
  return key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::Copy) ||
         is(key, Qt::CTRL | Qt::Key_A) || is(key, Qt::CTRL | Qt::Key_C);
}

bool writingKey(const QKeyEvent &key) {
  return key.matches(QKeySequence::Cut) || key.matches(QKeySequence::Paste) ||
         key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo) ||
         is(key, Qt::CTRL | Qt::Key_X) || is(key, Qt::CTRL | Qt::Key_V) ||
         is(key, Qt::CTRL | Qt::Key_Z) || is(key, Qt::CTRL | Qt::Key_Y) ||
         is(key, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

} // namespace

bool IsTextEditingKey(const QWidget *focus, const QKeyEvent &key) {
  switch (fieldKind(focus)) {
  case Field::None: return false;
  case Field::ReadOnly: return readingKey(key);
  case Field::Editable: return readingKey(key) || writingKey(key);
  }
  // Reached only for a Field value outside the three cases.
  return false;
}

} // namespace kestrum
