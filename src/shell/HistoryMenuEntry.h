#pragma once

#include "platform/Messages.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;

namespace kestrum {

// Run > "Keep history of rotated logs": a check entry for the current
// profile. Its mark is read from the profile's history folder each time the
// menu opens; choosing it switches the history on or off there. A profile
// without a file yet has no history folder: the entry says to save first.
class HistoryMenuEntry : public QObject {
public:
  HistoryMenuEntry(QAction *entry, std::function<QString()> profilePath,
                   std::function<QString()> programDir, Messages &messages,
                   QObject *parent = nullptr);

  void Refresh();
  void Toggled(bool keep);

private:
  QAction *entry_;
  std::function<QString()> profilePath_;
  std::function<QString()> programDir_;
  Messages &messages_;
};

} // namespace kestrum
