/*
 * Replaces the dialog's window flags, so any flags set earlier are lost.
 */
#include "DialogFrame.h"

#include <QWidget>

namespace kestrum {

void UseCloseButtonOnly(QWidget *dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
}

} // namespace kestrum
