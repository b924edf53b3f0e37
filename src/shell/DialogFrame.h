#pragma once

class QWidget;

namespace kestrum {

// Gives a dialog a title bar with its title and a close button only: a
// dialog is neither minimised on its own nor maximised. Call it in the
// dialog's constructor, before it is shown.
void UseCloseButtonOnly(QWidget *dialog);

} // namespace kestrum
