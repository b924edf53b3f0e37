#pragma once

class QKeyEvent;
class QWidget;

namespace kestrum {

// Whether key is a standard editing key of the text field focus (select all,
// copy, cut, paste, undo, redo), which the field acts on itself. Text fields
// are line edits, multi-line text boxes, editable combo boxes and spin
// boxes; a read-only one keeps select all and copy. Any other widget has no
// editing keys.
bool IsTextEditingKey(const QWidget *focus, const QKeyEvent &key);

} // namespace kestrum
