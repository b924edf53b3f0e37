/*
 * Keeps a checkable menu action in step with whether the current profile keeps a history of
 * rotated logs. The action's mark is refreshed each time a menu holding it is about to show. A
 * trigger goes to Toggled, which writes the wish through SetHistoryKept, and Refresh then reads
 * the stored state back. The mark therefore shows what is on disk, not what was asked for. The
 * profile path and program folder come from callbacks, so each call sees the current profile.
 */
#include "HistoryMenuEntry.h"

#include "runs/HistoryKeep.h"

#include <QAction>
#include <QMenu>

namespace kestrum {

HistoryMenuEntry::HistoryMenuEntry(QAction *entry, std::function<QString()> profilePath,
                                   std::function<QString()> programDir, Messages &messages,
                                   QObject *parent)
    : QObject(parent), entry_(entry), profilePath_(std::move(profilePath)),
      programDir_(std::move(programDir)), messages_(messages) {
  entry_->setCheckable(true);
  // What a report from the history can and cannot hold, as the analyser's
  // caches define it.
  const QString limits = QStringLiteral(
      "Each rotated log is analysed once into a cache beside the profile, and reports keep the "
      "months whose logs are gone. Caches hold no last-seven-days counts and times only to five "
      "minutes; a reporting period applies to the logs on disk only.");
  entry_->setToolTip(limits);
  entry_->setStatusTip(limits);
  // Only menus that hold the action at construction are connected; a menu it joins later does not
  // refresh it.
  for (QObject *holder : entry_->associatedObjects())
    if (auto *menu = qobject_cast<QMenu *>(holder))
      connect(menu, &QMenu::aboutToShow, this, &HistoryMenuEntry::Refresh);
  // Triggering flips the mark first, so the new mark is the wish.
  connect(entry_, &QAction::triggered, this, &HistoryMenuEntry::Toggled);
  Refresh();
}

void HistoryMenuEntry::Refresh() {
  entry_->setChecked(HistoryKept(profilePath_()));
}

void HistoryMenuEntry::Toggled(bool keep) {
  const QString profile = profilePath_();
  if (profile.isEmpty()) {
    // The click has already ticked the mark, so it is cleared here because nothing was switched.
    entry_->setChecked(false);
    messages_.show(QStringLiteral("The history of rotated logs is kept beside the profile's "
                                  "file: save the profile first."),
                   MessageIcon::Information, QStringLiteral("Kestrum"));
    return;
  }
  if (const Result r = SetHistoryKept(profile, programDir_(), keep); !r.ok())
    messages_.show(QStringLiteral("The history could not be switched %1:\r\n%2")
                       .arg(keep ? QStringLiteral("on") : QStringLiteral("off"), r.error),
                   MessageIcon::Exclamation, QStringLiteral("Kestrum"));
  // Refresh runs even after a failure, so the mark falls back to the stored state.
  Refresh();
}

} // namespace kestrum
