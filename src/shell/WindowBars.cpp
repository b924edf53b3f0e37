/*
 * Builds the main window's menu bar, toolbar and status bar by walking the rows of the
 * MainWindowTables tables in order. It returns the created actions or labels in hashes keyed by
 * name, so the window can connect and update them later.
 */
#include "WindowBars.h"

#include "MainWindowTables.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace kestrum {

QString MenuEntryKey(const QString &name, int index) {
  // For example, name mnuFileQuick with index 2 gives "mnuFileQuick(2)". A negative index keeps
  // the bare name.
  return index < 0 ? name : name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

QHash<QString, QAction *> BuildMenuBar(QMenuBar *bar) {
  QHash<QString, QAction *> entries;
  // A top-level row opens a menu, and every later row goes into it until the next top-level row.
  // The table must therefore begin with a top-level row.
  QMenu *menu = nullptr;
  for (const MenuEntryDef &def : menuTable()) {
    const QString name = QString::fromLatin1(def.name);
    if (def.topLevel) {
      menu = bar->addMenu(QString::fromUtf8(def.caption));
      menu->setObjectName(name);
      menu->setToolTipsVisible(true); // the recent entries' full paths
      continue;
    }
    // A row named "-" becomes a separator and gets no action or key.
    if (name == QLatin1String("-")) {
      menu->addSeparator();
      continue;
    }
    QAction *action = menu->addAction(QString::fromUtf8(def.caption));
    action->setObjectName(MenuEntryKey(name, def.index));
    // An empty shortcut string adds no key.
    if (*def.shortcut)
      action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
    // A repeated key replaces the earlier action in the hash, while both actions stay in the menu.
    entries.insert(MenuEntryKey(name, def.index), action);
  }
  return entries;
}

QHash<QString, QAction *> BuildToolButtons(QToolBar *bar, const QHash<QString, QIcon> &images) {
  QHash<QString, QAction *> buttons;
  for (const ToolButtonDef &def : toolbarTable()) {
    const QString key = QString::fromLatin1(def.key);
    QAction *button = bar->addAction(images.value(QString::fromLatin1(def.image)), key);
    button->setObjectName(key);
    button->setToolTip(QString::fromUtf8(def.tooltip));
    buttons.insert(key, button);
    if (def.separatorAfter)
      bar->addSeparator();
  }
  return buttons;
}

QHash<QString, QLabel *> BuildStatusPanels(QStatusBar *bar) {
  QHash<QString, QLabel *> panels;
  for (const StatusPanelDef &def : statusPanelTable()) {
    auto *panel = new QLabel(QString::fromUtf8(def.text));
    panel->setObjectName(QString::fromLatin1(def.key));
    panel->setToolTip(QString::fromUtf8(def.tooltip));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(70);
    // The first panel is an ordinary widget that stretches over the spare width. The rest are
    // permanent widgets placed at the right, in table order.
    if (panels.isEmpty())
      bar->addWidget(panel, 1);
    else
      bar->addPermanentWidget(panel);
    panels.insert(QString::fromLatin1(def.key), panel);
  }
  return panels;
}

} // namespace kestrum
