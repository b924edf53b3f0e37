#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace kestrum {

// The main window's menu bar, toolbar and status panels, built from their
// tables (MainWindowTables). The window connects what they answer.

// The key of a menu entry: its name, "mnuFileQuick(2)" for an array member;
// also the entry's object name.
QString MenuEntryKey(const QString &name, int index);

// Adds the menus and their entries (with their shortcut keys) to bar;
// answers the entries by key.
QHash<QString, QAction *> BuildMenuBar(QMenuBar *bar);

// Adds a button per toolbar row (image from images, tooltip, separators);
// answers them by key.
QHash<QString, QAction *> BuildToolButtons(QToolBar *bar, const QHash<QString, QIcon> &images);

// Adds the keyed status panels, the first one stretching; answers them by
// key.
QHash<QString, QLabel *> BuildStatusPanels(QStatusBar *bar);

} // namespace kestrum
